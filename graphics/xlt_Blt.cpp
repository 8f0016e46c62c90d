/*
 * Takes the engine's copy, stretch and bit-block calls and turns them into filter commands. The
 * entry points check their arguments and meet in xlt_BltCore, which checks the device state and
 * then picks a road by the ROP4: back to the engine, a rectangle fill, nothing at all, or
 * xlt_BltImage. That last one trims the rectangle to the source and sends it as tiles under a
 * mask, as a one-bit stencil or as an ordinary image. The roads share the filter and the image
 * queue in pdev->drawing; fills and engine calls flush the queue first so that the drawing order
 * holds.
 */
#include "xlt_Blt.h"

#include <algorithm>
#include <array>

#include "DdiBlit.h"
#include "DdiClip.h"
#include "LastError.h"
#include "clr_Front.h"
#include "gsf_Filter.h"
#include "pdev_Job.h"
#include "pdev_State.h"
#include "xlt_BltMask.h"
#include "xlt_Brush.h"
#include "xlt_Image.h"
#include "xlt_PathShape.h"
#include "xlt_Services.h"
#include "xlt_Wide.h"

namespace {

// A ROP4 is two ROP3s: the low byte applies where the mask is 1, the high byte where it is 0. With
// both bytes equal the mask has no effect.
constexpr ROP4 kSourceCopy4 = 0xCCCC;
constexpr ROP4 kBlack = 0x0000;
constexpr ROP4 kWhite = 0xFFFF;
constexpr ROP4 kNoOperation = 0xAAAA;
constexpr ROP4 kInvert = 0x5555;
constexpr ROP4 kPatternKeep = 0xAAF0; // the pattern where the mask is 1, the destination elsewhere
constexpr ROP4 kSourceKeep = 0xCCAA;  // the destination where the mask is 1, the source elsewhere
// A ROP3 ignores the source when both its hex digits are 0, 5, A or F. Of the sixteen such codes
// 00, AA and FF are left out, because xlt_BltCore handles them before it asks isPatternRop.
constexpr ROP4 kPatternRops[] = {0x0505, 0x0A0A, 0x0F0F, 0x5050, 0x5555, 0x5A5A, 0x5F5F,
                                 0xA0A0, 0xA5A5, 0xAFAF, 0xF0F0, 0xF5F5, 0xFAFA};
constexpr LONG kR2CopyPen = 13;
constexpr LONG kR2Invert = 6;
constexpr LONG kSpaceGrey = 3;
constexpr LONG kSpaceRgb = 4;
constexpr LONG kCallerBlt = 3;
// A ROP4 under a mask: the decomposer takes none, xlt_BltMaskedImage draws it.
constexpr LONG kRopModeMasked = 3;

BOOL invalid()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The pattern ROP4s by their low byte (each has the same ROP3 in both bytes); asked per blit.
constexpr std::array<bool, 256> kPatternRop3 = [] {
    std::array<bool, 256> table{};
    for (ROP4 rop4 : kPatternRops)
        table[rop4 & 0xFF] = true;
    return table;
}();

bool isPatternRop(ROP4 rop4)
{
    // 0x5A5A passes; 0xAAF0 fails the first test as its bytes differ, which is why xlt_BltCore
    // names kPatternKeep separately.
    return (rop4 >> 8) == (rop4 & 0xFF) && kPatternRop3[rop4 & 0xFF];
}

// Other drawing keeps its place after the queued images, which are converted as their run asked
// (switching the deferred mode off first would leave them without the engine's conversion).
bool flushed(PdevState* pdev)
{
    return xlt_FlushImageQueue(pdev, 1) == 0;
}

// The clip of a rectangle fill: a single rectangle that cuts a same-size fill is applied by
// cutting the rectangle itself. *cut tells the caller to do so.
bool clipFill(PdevState* pdev, const SIZEL& size, CLIPOBJ* clip, const RECTL& rect, bool* cut)
{
    *cut = xlt_ClipCutsRect(&size, clip, &rect) == 1;
    // When the rectangle itself will be cut, no clip is handed on; drawRect must then get the same
    // cut value, or the fill would spill past the clip.
    return xlt_ApplyClip(pdev, *cut ? nullptr : clip, &rect) != 0;
}

bool drawRect(PdevState* pdev, CLIPOBJ* clip, bool cut, const RECTL& dest)
{
    RECTL r = dest;
    if (cut)
        xlt_IntersectClipBounds(clip, &r, &dest);
    xlt_MakeRect(&r, r.left, r.top, r.right, r.bottom);
    GraphicsStateFilter* filter = pdev->drawing.filter;
    return gsf_SetDrawMode(filter, 2) == 0 && gsf_DrawRectangle(filter, &r) == 0;
}

// A black or white fill sent as a one-pixel image through the colour conversion, so that it gets
// the same treatment as image pixels. The queue is flushed before the clip changes, and colour,
// fill mode and ROP are all set before the rectangle is drawn.
BOOL solidFill(PdevState* pdev, const SIZEL& size, CLIPOBJ* clip, const RECTL& dest, bool white)
{
    bool cut = false;
    if (!flushed(pdev) || !clipFill(pdev, size, clip, dest, &cut))
        return FALSE;
    const BYTE pixel[3] = {BYTE(white ? 0xFF : 0), BYTE(white ? 0xFF : 0), BYTE(white ? 0xFF : 0)};
    BYTE out[3] = {};
    const int answer = clr_ConvertImage(pdev->drawing.colourRecord, static_cast<LONG*>(pdev->drawing.encoderState),
                                        pdev, pdev->devmode, pdev->printerData, pixel, out, 1, 1, kClrGraphics, 0);
    // Answer 1 means a three-byte colour and 2 a single grey byte; anything else fails the fill.
    if (answer != 1 && answer != 2)
        return FALSE;
    BYTE bytes[3] = {out[0], 0, 0};
    if (answer == 1)
        xlt_PixelToFilter(out, bytes);
    GraphicsStateFilter* filter = pdev->drawing.filter;
    if (gsf_SetSolidColor(filter, 2, answer == 2 ? kSpaceGrey : kSpaceRgb, bytes) != 0 ||
        gsf_SetFillMode(filter, 1) != 0 || gsf_SetRopMode(filter, 1, kR2CopyPen) != 0)
        return FALSE;
    return drawRect(pdev, clip, cut, dest) ? TRUE : FALSE;
}

BOOL patternFill(PdevState* pdev, const SIZEL& size, CLIPOBJ* clip, const RECTL& dest, BRUSHOBJ* brush,
                 const POINTL* brushOrigin, ROP4 rop4)
{
    bool cut = false;
    if (!flushed(pdev) || !clipFill(pdev, size, clip, dest, &cut))
        return FALSE;
    const POINTL origin = brushOrigin != nullptr ? *brushOrigin : POINTL{0, 0};
    GraphicsStateFilter* filter = pdev->drawing.filter;
    // Inverting the destination needs no brush, so only the ROP2 is set. Otherwise xlt_SelectBrush
    // gets the address of this function's own copy of the ROP4, and the caller's value stays as it
    // was.
    if (rop4 == kInvert) {
        if (gsf_SetRopMode(filter, 1, kR2Invert) != 0)
            return FALSE;
    } else if (xlt_SelectBrush(pdev, 2, &origin, brush, &rop4) != 1) {
        return FALSE;
    }
    if (gsf_SetFillMode(filter, 1) != 0)
        return FALSE;
    return drawRect(pdev, clip, cut, dest) ? TRUE : FALSE;
}

}

LONG xlt_BitsPerPixel(ULONG format)
{
    // Entry 0 only fills the place of format 0, so that the format number indexes the table
    // directly.
    constexpr LONG kBits[] = {0, 1, 4, 8, 16, 24, 32};
    return format >= 1 && format <= 6 ? kBits[format] : 0;
}

// Cutting the rectangle is exact only for an unscaled fill under a DC_RECT clip. For a rectangle 0
// to 100 wide, bounds ending at 60 give 1, while bounds that contain it whole give 0, as there is
// nothing to cut.
int xlt_ClipCutsRect(const SIZEL* size, const CLIPOBJ* clip, const RECTL* rect)
{
    if (size == nullptr || clip == nullptr || rect == nullptr || clip->iDComplexity != DC_RECT)
        return 0;
    if (size->cx != int64_t{rect->right} - rect->left || size->cy != int64_t{rect->bottom} - rect->top)
        return 0;
    const RECTL& b = clip->rclBounds;
    return b.left > rect->left || b.top > rect->top || b.right < rect->right || b.bottom < rect->bottom ? 1 : 0;
}

void xlt_IntersectClipBounds(const CLIPOBJ* clip, RECTL* result, const RECTL* rect)
{
    if (clip == nullptr || result == nullptr || rect == nullptr)
        return;
    const RECTL& b = clip->rclBounds;
    *result = {std::max(rect->left, b.left), std::max(rect->top, b.top), std::min(rect->right, b.right),
               std::min(rect->bottom, b.bottom)};
}

// The source type is tested before the target type, so a source that is not a bitmap leads to an
// erase by the engine whatever the target is. The target rectangle also serves as the source
// rectangle, which makes the copy unscaled.
BOOL xlt_CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                  POINTL* sourcePoint)
{
    if (target == nullptr || source == nullptr || targetRect == nullptr)
        return invalid();
    if (source->iType != STYPE_BITMAP)
        return EngEraseSurface(target, targetRect, 0xFFFFFFFF);
    if (target->iType != STYPE_DEVICE)
        return invalid();
    return xlt_BltCore(target, source, nullptr, clip, xlate, targetRect, targetRect, sourcePoint, nullptr, nullptr,
                       nullptr, kSourceCopy4, kBltCopyBits, nullptr, 0);
}

// The source rectangle gives both the size and the starting point, and the ROP is always a plain
// source copy. The halftone origin is not used.
BOOL xlt_StretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    COLORADJUSTMENT* adjustment, POINTL*, RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint,
                    ULONG mode)
{
    if (target == nullptr || targetRect == nullptr || sourceRect == nullptr)
        return invalid();
    POINTL sourcePoint{sourceRect->left, sourceRect->top};
    return xlt_BltCore(target, source, mask, clip, xlate, targetRect, sourceRect, &sourcePoint, maskPoint, nullptr,
                       nullptr, kSourceCopy4, kBltStretch, adjustment, mode);
}

// Source, mask and brush may each be null here, since fills and inversion need no source; the road
// chosen in xlt_BltCore decides what is required.
BOOL xlt_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4)
{
    if (target == nullptr || targetRect == nullptr)
        return invalid();
    return xlt_BltCore(target, source, mask, clip, xlate, targetRect, targetRect, sourcePoint, maskPoint, brush,
                       brushOrigin, rop4, kBltBitBlt, nullptr, 0);
}

BOOL xlt_BltCore(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination,
                 RECTL* sourceRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                 ROP4 rop4, ULONG mode, COLORADJUSTMENT* adjustment, ULONG stretchMode)
{
    if (target == nullptr || destination == nullptr || sourceRect == nullptr)
        return invalid();
    // The size comes from the source rectangle and dest from the destination; xlt_BltImage derives
    // the scale from the two.
    const SIZEL size{xlt_ToLong(int64_t{sourceRect->right} - sourceRect->left),
                     xlt_ToLong(int64_t{sourceRect->bottom} - sourceRect->top)};
    RECTL dest;
    xlt_MakeRect(&dest, destination->left, destination->top, destination->right, destination->bottom);
    auto* pdev = static_cast<PdevState*>(target->dhpdev);
    if (!pdev_IsValid(pdev))
        return invalid();
    // The error flag is tested before suppression, so a failed job answers FALSE even while
    // drawing is suppressed. Both tests come before pdev_BeginDrawing, so a suppressed call
    // succeeds without starting any drawing.
    if ((pdev->ddiFlags & kDdiError) != 0)
        return FALSE;
    if ((pdev->ddiFlags & kDdiDrawingSuppressed) != 0)
        return TRUE;
    if (pdev_BeginDrawing(pdev) == -1)
        return FALSE;
    rop4 &= 0xFFFF;
    const bool plain = (rop4 >> 8) == (rop4 & 0xFF);
    const bool maskedImage = mask != nullptr && maskPoint != nullptr && xlt_IsMaskedImageRop(rop4) == 1;
    // 0xAACC with a mask and a mask point stays here as a masked image, while 0xCCF0 mixes source
    // and pattern and goes to the engine. 0xAAF0 stays only without a mask, because the rectangle
    // fill cannot follow one.
    if ((!plain && !maskedImage && rop4 != kPatternKeep && rop4 != kSourceKeep) ||
        (rop4 == kPatternKeep && mask != nullptr)) {
        if (!flushed(pdev))
            return FALSE;
        if (mode == kBltStretchRop)
            return EngStretchBltROP(target, source, mask, clip, xlate, adjustment, brushOrigin, destination,
                                    sourceRect, maskPoint, stretchMode, brush, rop4);
        return EngBitBlt(target, source, mask, clip, xlate, destination, sourcePoint, maskPoint, brush, brushOrigin,
                         rop4);
    }
    if (rop4 == kBlack || rop4 == kWhite)
        return solidFill(pdev, size, clip, dest, rop4 == kWhite);
    if (rop4 == kNoOperation)
        return flushed(pdev) ? TRUE : FALSE;
    if (isPatternRop(rop4) || rop4 == kPatternKeep)
        return patternFill(pdev, size, clip, dest, brush, brushOrigin, rop4);
    // Without a mask the foreground ROP3 0xAA applies, which leaves the destination alone, so
    // there is nothing to draw.
    if (rop4 == kSourceKeep && mask == nullptr && brush != nullptr)
        return TRUE;
    // The image road. Without a mask to choose between them a ROP4's foreground ROP3 is used.
    LONG modeValue = 2;
    LONG rop = static_cast<LONG>(rop4 & 0xFF);
    // A mask cannot change a ROP4 with equal bytes, and without a mask point it is not used
    // either. So 0xCCCC goes on as mode 2 with ROP3 0xCC, and a masked 0xAACC as mode 3 with the
    // whole ROP4.
    if (plain || maskPoint == nullptr)
        mask = nullptr;
    if (mask != nullptr) {
        modeValue = kRopModeMasked;
        rop = static_cast<LONG>(rop4);
    }
    const LONG bits = source != nullptr ? xlt_BitsPerPixel(source->iBitmapFormat) : 0;
    // Told the full size, depth and ROP before xlt_BltImage trims the rectangle and asks
    // clr_GetMode.
    clr_PrepareImage(pdev->drawing.colourRecord, pdev->drawing.imageQueue, pdev->devmode, pdev->printerData, pdev,
                     source != nullptr ? static_cast<const BYTE*>(source->pvScan0) : nullptr, size.cx, size.cy, bits,
                     modeValue, rop, kCallerBlt);
    const POINTL at = sourcePoint != nullptr ? *sourcePoint : POINTL{0, 0};
    const POINTL maskAt = maskPoint != nullptr ? *maskPoint : POINTL{0, 0};
    return xlt_BltImage(pdev, clip, source, mask, size, at, maskAt, &dest, xlate, brush, brushOrigin, modeValue, rop)
               ? TRUE
               : FALSE;
}

int xlt_BltImage(PdevState* pdev, CLIPOBJ* clip, SURFOBJ* source, SURFOBJ* mask, SIZEL size, POINTL point,
                 POINTL maskPoint, const RECTL* destination, XLATEOBJ* xlate, BRUSHOBJ* brush,
                 const POINTL* brushOrigin, LONG ropModeValue, LONG rop)
{
    if (pdev == nullptr || destination == nullptr)
        return 0;
    if (source != nullptr) {
        // Without a translation only 24-bit pixels can be taken as colours directly.
        if (xlate == nullptr && xlt_BitsPerPixel(source->iBitmapFormat) != 24)
            return 0;
        // Columns left of the source are dropped: a start of -10 with a width of 100 becomes 0
        // with 90. The width is then limited to what the source has from there on; rows are
        // treated alike.
        if (point.x < 0) {
            size.cx = xlt_ToLong(int64_t{size.cx} + point.x);
            point.x = 0;
        }
        if (point.y < 0) {
            size.cy = xlt_ToLong(int64_t{size.cy} + point.y);
            point.y = 0;
        }
        size.cx = std::min(size.cx, xlt_ToLong(int64_t{source->sizlBitmap.cx} - point.x));
        size.cy = std::min(size.cy, xlt_ToLong(int64_t{source->sizlBitmap.cy} - point.y));
    }
    if (mask != nullptr) {
        maskPoint.x = std::max<LONG>(maskPoint.x, 0);
        maskPoint.y = std::max<LONG>(maskPoint.y, 0);
    }
    const LONG destWidth = xlt_ToLong(int64_t{destination->right} - destination->left);
    const LONG destHeight = xlt_ToLong(int64_t{destination->bottom} - destination->top);
    // Nothing of the source or of the destination is left to draw.
    if (size.cx <= 0 || size.cy <= 0 || destWidth <= 0 || destHeight <= 0)
        return 1;
    // Leaves before any ROP or clip is sent, because xlt_BltMaskedImage sends its own with the
    // first tile it draws. Here rop still holds both bytes of the ROP4.
    if (ropModeValue == kRopModeMasked)
        return xlt_BltMaskedImage(pdev, clip, source, mask, size, point, maskPoint, destination, xlate,
                                  static_cast<ROP4>(rop));
    GraphicsStateFilter* filter = pdev->drawing.filter;
    const bool blackAndWhite =
        xlt_IsBlackWhiteSource(source, &size, &point, xlate, brush, brushOrigin, ropModeValue, rop) == 1;
    // The stencil already picks the pixels to paint, so the filter gets a plain copy pen in the
    // brush's colour; the original ROP goes on to xlt_DrawImageMask, which takes the polarity from
    // it. The brush cannot be null here, as xlt_IsBlackWhiteSource answers 0 without one.
    if (blackAndWhite) {
        if (gsf_SetRopMode(filter, 1, kR2CopyPen) != 0)
            return 0;
        BYTE pixel[3];
        xlt_PixelOfColour(brush->iSolidColor, pixel);
        if (xlt_SetSolidBrush(pdev, 2, pixel) == 0)
            return 0;
    } else {
        if (gsf_SetRopMode(filter, ropModeValue, rop) != 0)
            return 0;
        if (brush != nullptr && xlt_SelectBrush(pdev, 2, brushOrigin, brush, nullptr) != 1)
            return 0;
    }
    // Mode 4 is the deferred mode, in which images wait in the queue; the clip is not sent now,
    // but xlt_DrawImage still receives it.
    if (clr_GetMode(pdev->drawing.colourRecord) != 4 && xlt_ApplyClip(pdev, clip, destination) == 0)
        return 0;
    const BltImageInfo info{size.cx, size.cy};
    // The scale runs from destination to source: 200 source columns on 100 device columns give
    // 2.0. Both extents were found positive above, so the divisions are defined.
    const float matrix[6] = {static_cast<float>(size.cx) / static_cast<float>(destWidth), 0, 0,
                             static_cast<float>(size.cy) / static_cast<float>(destHeight), 0, 0};
    if (blackAndWhite)
        return xlt_DrawImageMask(pdev, source, &size, &point, destination, xlate, matrix, rop, &info);
    const SIZEL clipped = size;
    return xlt_DrawImage(pdev, source, mask, &clipped, &point, &maskPoint, destination, xlate, matrix, clip, &info);
}
