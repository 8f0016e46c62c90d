// What a text run draws besides its glyphs: the clip to the caller's rectangle, the opaque
// fill of that rectangle, the background box and the underline and strike-out, in device
// pixels about the run's start point Sd (the first glyph's baseline origin).
#pragma once
#include <cstdint>

struct FntGdiEngine;

// The run as measured, in device pixels.
struct FntTextExtents {
    int32_t height;
    int32_t ascent;
    int32_t descent;
    int32_t internalLeading;
    int32_t width;
};

// A point in device pixels.
struct FntPoint {
    double x;
    double y;
};

// 0 or 1; *pushed tells whether a clip was saved and built (the caller restores it).
int32_t FNT_PrepareTextClip(FntGdiEngine* engine, const double* rectangle, bool* pushed);
int32_t FNT_FillOpaqueRect(FntGdiEngine* engine, const double* rectangle, int32_t colour);
int32_t FNT_DrawBackgroundBox(FntGdiEngine* engine, FntPoint sd, const FntTextExtents& extents, int32_t colour);
int32_t FNT_DrawUnderline(FntGdiEngine* engine, FntPoint sd, const FntTextExtents& extents);
int32_t FNT_DrawStrikeOut(FntGdiEngine* engine, FntPoint sd, const FntTextExtents& extents);
// Four corners in order; polygon: scan conversion by pixel centres, else the corners' box.
int32_t FNT_FillQuad(FntGdiEngine* engine, const FntPoint* corners, bool polygon);
// True unless θ (degrees) lies within 1e-7 of a multiple of 90.
bool FNT_QuadIsPolygon(double theta);
// (cos θ, sin θ) with the engine's constant for π.
FntPoint FNT_Along(double theta);
