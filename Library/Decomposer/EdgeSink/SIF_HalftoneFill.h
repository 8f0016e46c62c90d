// Screening 8-bit values into bits against a host threshold screen: the per-pixel rule and the
// solid-run fills that copy whole screen periods instead. A pixel becomes 1 when its value is at
// least the threshold under it; bits are packed most significant first.
#pragma once
#include <cstdint>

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

// One output row of one plane: where its bits go and where it stands in the screen.
struct SifBitWriter {
    uint8_t* out;
    uint32_t pending;      // bits not written yet, at the top of a byte
    int32_t pendingCount;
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
// count pixels of one value, pixel by pixel.
void SIF_Halftone_Solid(SifBitWriter* w, uint8_t value, int32_t count);
// count pixels of one value: whole periods at a time for W a multiple of 8 up to 128.
void SIF_Halftone_FillRun(SifBitWriter* w, uint8_t value, int32_t count);
// The same for W = 32, the period held in one word.
void SIF_Halftone_FillRun32(SifBitWriter* w, uint8_t value, int32_t count);
// Writes the partly filled last byte, its remaining bits 0.
void SIF_Halftone_Finish(SifBitWriter* w);

using SifFillRoutine = void (*)(SifBitWriter* w, uint8_t value, int32_t count);
// FillRun32 for W = 32, else FillRun.
SifFillRoutine SIF_Halftone_ChooseFill(const SifScreen* screen);
