// The per-plane stream set (kind 5): one temp-file printer writer per colour plane, driven as one.
#pragma once
#include "ES_Stream.h"

struct EsPlaneStream {
    EsStream base; // the set's own target is base.target
    int32_t planeCount;
    EsStream** planes;
};

EsStream* ES_CreatePlaneStream(int32_t bufferSize, int32_t planeCount, HB_WriteFunction write,
                               HB_HostContext* context);
void ES_SetPlaneStreamOps(EsStream* stream);
// Stream i of a plane set; null for another kind or i out of range.
EsStream* ES_StreamPlane(EsStream* stream, int32_t i);
int32_t ES_StreamPlaneCount(EsStream* stream); // 0 for another kind
