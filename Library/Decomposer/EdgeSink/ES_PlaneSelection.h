// Which of a chain's two parameter sets a stage serves now, and the format check at page start.
#pragma once
#include <cstdint>

#include "ES_LineNode.h"
#include "ES_NullEncoder.h"

struct HB_HostContext;

struct EsPlaneSelection {
    int32_t selected; // 1 first set, 0 second set, ES_NO_PLANE_SELECTED
    int32_t planeBits;
    int32_t attributeCode;
    const EsPixelFormat* format; // null when none is selected
};

// select nonzero takes set1, zero set2.
void ES_SelectPlaneSet(EsPlaneSelection* selection, const EsPlaneParams* set1, const EsPlaneParams* set2,
                       int32_t select);
void ES_ClearPlaneSelection(EsPlaneSelection* selection);
// True when format equals the selected one field by field; otherwise reports the first
// difference with lines[0] (colour space), lines[1] (components) or lines[2] (the rest).
bool ES_MatchSelectedFormat(const EsPlaneSelection* selection, const EsPixelFormat* format, HB_HostContext* context,
                            const char* module, const int32_t lines[3]);
