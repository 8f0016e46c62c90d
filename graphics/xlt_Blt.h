// The bit-block transfers: copy bits, stretch blit, bit-block transfer and stretch blit with a
// ROP end in one core that picks the road by the ROP4: solid and pattern rectangle fills,
// destination inversion, image masks for black-and-white sources, and images. A ROP4 that
// combines two different ROP3s through a mask goes back to the engine, which breaks it into
// simpler calls.
#pragma once
#include "DdiFont.h"

struct PdevState;
struct BltImageInfo;

// Modes of the core, one per entry point.
constexpr ULONG kBltCopyBits = 0;
constexpr ULONG kBltStretch = 1;
constexpr ULONG kBltBitBlt = 2;
constexpr ULONG kBltStretchRop = 3;

BOOL xlt_CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                  POINTL* sourcePoint);
BOOL xlt_StretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                    POINTL* maskPoint, ULONG mode);
BOOL xlt_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
// The adjustment and the stretch mode only go back to the engine.
BOOL xlt_BltCore(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination,
                 RECTL* sourceRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                 ROP4 rop4, ULONG mode, COLORADJUSTMENT* adjustment, ULONG stretchMode);
// 1 drawn (or nothing to draw), 0 failed.
int xlt_BltImage(PdevState* pdev, CLIPOBJ* clip, SURFOBJ* source, SURFOBJ* mask, SIZEL size, POINTL sourcePoint,
                 POINTL maskPoint, const RECTL* destination, XLATEOBJ* xlate, BRUSHOBJ* brush,
                 const POINTL* brushOrigin, LONG ropModeValue, LONG rop);
// 1 when the source has the rectangle's size and a single-rectangle clip cuts the rectangle.
[[nodiscard]] int xlt_ClipCutsRect(const SIZEL* size, const CLIPOBJ* clip, const RECTL* rect);
void xlt_IntersectClipBounds(const CLIPOBJ* clip, RECTL* result, const RECTL* rect);
// 1, 4, 8, 16, 24, 32 for the engine's bitmap formats 1 to 6; 0 for any other.
[[nodiscard]] LONG xlt_BitsPerPixel(ULONG format);
// 1 when the source rectangle can go as a one-bit mask in the solid brush's colour: ROP3 0xB8 or
// 0xE2 with a solid brush and every pixel black or white. An index past the translation's table
// is neither.
[[nodiscard]] int xlt_IsBlackWhiteSource(SURFOBJ* source, const SIZEL* size, const POINTL* point, XLATEOBJ* xlate,
                                         const BRUSHOBJ* brush, const POINTL* brushOrigin, LONG ropModeValue,
                                         LONG rop);
// The source as an image mask: 1 sent, 0 failed. matrix: a, b, c, d, tx, ty.
int xlt_DrawImageMask(PdevState* pdev, SURFOBJ* source, const SIZEL* size, const POINTL* point,
                      const RECTL* destination, XLATEOBJ* xlate, const float* matrix, LONG rop,
                      const BltImageInfo* info);
