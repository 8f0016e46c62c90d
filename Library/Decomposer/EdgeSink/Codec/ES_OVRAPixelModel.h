// What encoder and decoder of the first-generation OVRA stream agree on beyond the code words:
// the kind of page, the tag a depth code asks for, and the contents of the positions outside a
// line (left of pixel 0, right of the last pixel, and the line above line 0).
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"

enum OvraPageKind : int32_t {
    OVRA_PAGE_NONE = 0, // a colour space the codec does not code
    OVRA_PAGE_GREY = 1,
    OVRA_PAGE_THREE = 2, // three colour components
    OVRA_PAGE_FOUR = 3,
};

constexpr int32_t OVRA_DEPTH_NONE = 0;
constexpr int32_t OVRA_DEPTH_FLAGS = 255; // the tag is the run's whole flags byte

// The guard runs cover this much left of pixel 0 and right of the last pixel.
constexpr int32_t OVRA_LEFT_GUARD = 32;
constexpr int32_t OVRA_RIGHT_GUARD = 3;
// The widest line whose guard reaches still fit the runs' 16-bit positions.
constexpr int32_t OVRA_MAX_WIDTH = 32767 - OVRA_RIGHT_GUARD;

OvraPageKind ES_OVRAPageKind(int32_t colourSpace);
int32_t ES_OVRADepthCode(int32_t typeWord);  // low byte
int32_t ES_OVRAOrderFlag(int32_t typeWord);  // high byte
// The mask a level tag is cut to: 255 >> (8 - depth) for depths 1..8, else 0.
uint8_t ES_OVRATagMask(int32_t depth);
// The class of the outside positions (low two bits only).
uint8_t ES_OVRABackgroundClass(int32_t depth, OvraPageKind kind);
// 0 on grey pages; FF FF FF FF on colour pages in one stream, 00 00 00 00 per plane.
void ES_OVRAOutsideValue(OvraPageKind kind, int32_t perPlane, uint8_t value[4]);
// The byte of a four-byte colour pixel where the three colour bytes start: 1 when the format
// puts its extra byte first, else 0. Three-byte pixels always start at 0.
int32_t ES_OVRAColourOffset(const EsPixelFormat* format);

// Colour runs of the outside value in the slot before run 0 and the slot after the last run.
void ES_OVRAWriteGuards(EsLineNode* node, int32_t width, uint8_t backgroundClass, const uint8_t outside[4]);
// One colour run of the outside value over the whole line, with its guards.
void ES_OVRAMakeBlankLine(EsLineNode* node, int32_t width, uint8_t backgroundClass, const uint8_t outside[4]);

// The index of the run that holds position p, searched from the run at index i. The guard runs
// end the search on both sides for positions within their reach.
inline int32_t ES_OVRARunAt(const EsRun* runs, int32_t i, int32_t p)
{
    while (runs[i].x0 > p)
        --i;
    while (runs[i].x1 < p)
        ++i;
    return i;
}

// Moves the reference at list position (1 to 5) to the front; those before it move back one.
inline void ES_OVRAMoveToFront(int32_t references[5], int32_t position)
{
    int32_t reference = references[position - 1];
    for (int32_t p = position - 1; p > 0; --p)
        references[p] = references[p - 1];
    references[0] = reference;
}
