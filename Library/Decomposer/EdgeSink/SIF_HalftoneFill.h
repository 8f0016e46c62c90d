// Screening 8-bit values into bits against a host threshold screen: the per-pixel rule and the
// run fills that lay whole 64-bit words of a screen period instead. A pixel becomes 1 when its
// value is at least the threshold under it; bits are packed most significant first.
#pragma once
#include <cstdint>

#include "ES_LineNode.h"

// The head of a screen table as the host's resource library hands it out; W x H thresholds
// follow, row by row.
struct SIF_ScreenHeader {
    uint16_t width;  // W, thresholds per screen row
    uint16_t height; // H, screen rows
    uint16_t shift;  // S, start column of screen row r is (r x S) mod W
    uint8_t unread[6];
};
static_assert(sizeof(SIF_ScreenHeader) == 12);

struct SifScreen {
    int32_t width;
    int32_t height;
    int32_t shift;
    const uint8_t* thresholds;
};

// 0 and the screen of a host table, or -1 for a table without a threshold (W or H of 0).
int32_t SIF_ReadScreen(const void* table, SifScreen* screen);

// One output row of one plane: where its bits go and where it stands in the screen. Bits
// gather in a word and leave eight bytes at a time, so only whole bytes of the row are
// written and a byte only after its eight pixels were read.
struct SifBitWriter {
    uint8_t* out;
    uint64_t pending;      // bits not written yet, from the top
    int32_t pendingCount;  // 0..63
    const uint8_t* row;    // thresholds of the current screen row
    int32_t width;         // W
    int32_t column;        // screen column of the next pixel
    uint8_t rowMin;        // the least and greatest threshold of the screen row: a value below
    uint8_t rowMax;        // the one is all white, one at or above the other all ink
};

// Sets the writer at the start of output row y (screen row y mod H).
void SIF_Halftone_StartRow(SifBitWriter* w, const SifScreen* screen, int32_t y, uint8_t* out);
// Thresholds count pixels read stride bytes apart.
void SIF_Halftone_Pixels(SifBitWriter* w, const uint8_t* pixels, int32_t stride, int32_t count);
// count pixels of one value, pixel by pixel: the plain rule the fills are checked against.
void SIF_Halftone_Solid(SifBitWriter* w, uint8_t value, int32_t count);
// count pixels of one value: white and full ink as whole words, other values as words of the
// screen period (W up to SIF_HALFTONE_MAX_PERIOD; wider screens pixel by pixel).
void SIF_Halftone_FillRun(SifBitWriter* w, uint8_t value, int32_t count);
constexpr int32_t SIF_HALFTONE_MAX_PERIOD = 256;
// The runs of a line node for one component (pixel bytes stride apart, component's byte first
// in colour): image runs by the per-pixel rule, colour runs by FillRun. -1, with nothing
// finished, when the runs do not tile width pixels exactly.
int32_t SIF_Halftone_Runs(SifBitWriter* w, const EsLineNode* node, int32_t component, int32_t stride, int32_t width);
// Writes the bytes still pending, the last one's remaining bits 0.
void SIF_Halftone_Finish(SifBitWriter* w);
