// The two plane parameter sets a band codec is created with and the one selected for the
// coming pages: its depth code (low byte of the type word) and order flag (high byte).
#pragma once
#include <cstdint>

#include "EdgeSink/ES_NullEncoder.h"

struct OvraSelection {
    EsPlaneParams set1; // selected by a non-zero select
    EsPlaneParams set0;
    int32_t selected;   // 1, 0 or ES_NO_PLANE_SELECTED
    int32_t planeBits;  // carried, not used
    int32_t depth;
    int32_t orderFlag;  // the tag comes first when non-zero
    const EsPixelFormat* format; // null when no set is selected
};

void ES_OVRAInitSelection(OvraSelection* s, int32_t planeBits1, int32_t typeWord1, const EsPixelFormat* format1,
                          int32_t planeBits0, int32_t typeWord0, const EsPixelFormat* format0);
void ES_OVRASelect(OvraSelection* s, int32_t select);
void ES_OVRAUnselect(OvraSelection* s);
