// Raster operations and brushes: a drawing call's brush becomes a solid colour, a hatch, a one-bit
// mask pattern or a 24-bit raster pattern for the decomposer, each colour tested for page colour
// and converted by the colour front end on the way. The engine's colours (0x00RRGGBB on the
// printer's surface) are blue, green, red in memory, as the front end's pixels are; the colours of
// solid, hatch and mask brushes are turned into red, green, blue once, as they are sent, while
// raster patterns go in the pixels' own order, which is the decomposer's for pattern and image
// data.
#pragma once
#include "DdiFont.h"

struct PdevState;
struct ColourRecord;

// The engine's colour 0x00RRGGBB as a front-end pixel (blue, green, red), and a front-end pixel
// as the filter's colour bytes (red, green, blue): the one turn of the road.
void xlt_PixelOfColour(ULONG colour, BYTE* pixel);
void xlt_PixelToFilter(const BYTE* pixel, BYTE* bytes);

// ROP4 of a mix: the pattern ROP3 of each of its two R2 codes.
[[nodiscard]] ROP4 xlt_MixToRop4(MIX mix);
// Background R2 code << 8 | foreground R2 code; 13 for a ROP3 that is no pattern ROP.
[[nodiscard]] ULONG xlt_Rop4ToRop2(ROP4 rop4);
// Sets the brush for the draw method (with its ROP mode first when rop4 is given): 1, or 0 when
// it cannot be drawn with.
int xlt_SelectBrush(PdevState* pdev, LONG method, const POINTL* origin, BRUSHOBJ* brush, const ROP4* rop4);
// width x height 3-byte pixels (blue, green, red) tested for page colour and converted for
// graphics into output: 1 RGB (blue, green, red), 2 grey (one byte a pixel), 0 failure.
int xlt_ConvertBrushPixels(PdevState* pdev, LONG* cell, ColourRecord* record, const BYTE* pixels, LONG width,
                           LONG height, BYTE* output);
// One colour (blue, green, red) converted and sent as the draw method's solid colour: 1 RGB, 2 grey,
// 0 failure.
int xlt_SetSolidBrush(PdevState* pdev, LONG method, const BYTE* colour);
