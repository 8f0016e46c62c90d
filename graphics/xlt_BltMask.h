// Images drawn through a one-bit mask: a ROP4 that keeps the destination (0xAA) under one value
// of the mask and combines source and destination under the other. The decomposer takes no ROP4
// and draws no mask data of an image, so the image goes out as tiles: the rectangles of the mask
// pixels that select the source (runs of a row, merged with the same runs of the rows below),
// each a DrawImage of its part of the source under the ROP3, placed where the whole image puts
// those pixels. A tile is an ordinary image: the clip in force, the quarter turn of rotating
// jobs and the page store treat it as any other.
#pragma once
#include "DdiFont.h"

struct PdevState;

// 1 when one byte of the ROP4 is 0xAA and the other a ROP3 of source and destination alone
// that uses the source: the ROP4s xlt_BltMaskedImage draws.
[[nodiscard]] int xlt_IsMaskedImageRop(ROP4 rop4);
// The source (size pixels from point, clipped to the source already) drawn into destination
// where its mask pixels (from maskPoint) select it: bit 1 for the low byte, bit 0 for the high
// one. 1 drawn (or nothing selected), 0 failed.
int xlt_BltMaskedImage(PdevState* pdev, CLIPOBJ* clip, SURFOBJ* source, SURFOBJ* mask, SIZEL size, POINTL point,
                       POINTL maskPoint, const RECTL* destination, XLATEOBJ* xlate, ROP4 rop4);
