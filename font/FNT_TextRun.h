// Text runs of the logical font: pitch values become integer advances, the run is measured and
// aligned, its clip, background and decorations are drawn, its characters recorded, and its
// glyphs drawn one by one.
#pragma once
#include <cstdint>

#include "FNT_TextCodes.h"
#include "FNT_TextDecor.h"

struct FntGdiEngine;
struct IMG_CodeText;

// Alignment codes: bits 0-1 vertical, 2-3 horizontal, 4-5 update of the current point.
constexpr int32_t FNT_ALIGN_UPDATE = 32;

// p[i] in device pixels from n pitch values in user units; false for a mode other than 1 or 2.
bool FNT_Advances(int32_t pitchMode, const float* values, int32_t n, double sx, int32_t* p);
// 0 with the run's extents, 1 for a code type outside 1 to 8.
int32_t FNT_MeasureText(FntGdiEngine* engine, const IMG_CodeText* text, const int32_t* p, FntTextExtents* out);
// Moves start to the first glyph's baseline origin and end to where the run leaves the current
// point (user units).
void FNT_AlignBaseline(const FntGdiEngine* engine, int32_t alignment, double* start, double* end,
                       const FntTextExtents& extents);
// Moves start to the top-left corner of the first character's cell (the TextOut path).
void FNT_AlignCell(const FntGdiEngine* engine, int32_t alignment, double* start, const FntTextExtents& extents);
// Records the drawn characters' cells; 0 or 1.
int32_t FNT_RegisterText(FntGdiEngine* engine, FntPoint sd, const IMG_CodeText* text, const FntTextExtents& extents,
                         const int32_t* p, const FntCharacter* characters, int32_t count);
int32_t FNT_Engine_DrawText(FntGdiEngine* engine, double* position, IMG_CodeText* text, int32_t flags,
                            const double* rectangle);
