// The glyphs of the logical font, one at a time: TextOut into a small bitmap for fonts the
// engine cannot take outlines of, GDI glyph bitmaps, or GDI glyph outlines filled by the
// engine's own rasteriser when it must embolden or turn a glyph itself.
#pragma once
#include <cstdint>

#include "FNT_TextCodes.h"
#include "FNT_TextDecor.h"

struct FntGdiEngine;
struct FntOutlinePath;
struct MEM_Manager;

// The 2 x 2 turn of a run (a, b, c, d): the identity when θ = 0.
struct FntTurn {
    double a, b, c, d;
};
FntTurn FNT_RunTurn(double theta);

// The glyph loops from the integer start point; p: the characters' advances.
int32_t FNT_DrawGlyphsGdi(FntGdiEngine* engine, FntPoint start, int32_t codeType, const FntCharacter* characters,
                          int32_t count, const int32_t* p);
int32_t FNT_DrawGlyphsOutline(FntGdiEngine* engine, FntPoint start, int32_t codeType,
                              const FntCharacter* characters, int32_t count, const int32_t* p);
int32_t FNT_DrawGlyphTextOut(FntGdiEngine* engine, FntCharacter c, int32_t codeType, FntPoint at);
int32_t FNT_DrawGlyphBitmap(FntGdiEngine* engine, FntCharacter c, const FntTurn& r, int32_t codeType, FntPoint at);
int32_t FNT_DrawGlyphOutline(FntGdiEngine* engine, FntCharacter c, const FntTurn& r, int32_t codeType, FntPoint at);
// A GGO_NATIVE buffer as 4-bit codes and float points (16.16 / 65536) in one block from the
// pool, freed with MEM_Free(path->points). 1 for a cubic or unknown curve, a malformed buffer,
// more than 65535 codes or points, or a short pool.
int32_t FNT_ConvertNativeOutline(MEM_Manager* pool, const uint8_t* buffer, uint32_t size, FntOutlinePath* path);
