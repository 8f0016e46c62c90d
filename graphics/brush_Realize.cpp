/*
 * Builds one self-contained block for a brush, so later use needs neither the pattern surface nor
 * the XLATEOBJ. pdev_RealizeBrush checks its input, sizes the block with brush_RowBytes, has it
 * allocated, zeroes it, then copies the colour table and, for a pattern, the rows through
 * copyRows. brush_RowBytes and copyRows must agree on the formats widened to 24 bits, since one
 * gives the stride and the other fills it.
 */
#include "brush_Realize.h"

#include <cstring>

#include "LastError.h"
#include "pdev_Entry.h"
#include "pdev_State.h"

namespace {

// Colour 0x00112233 becomes the bytes 33 22 11; the top byte is dropped.
void store24(BYTE* out, ULONG colour)
{
    // 0x00RRGGBB, low byte first as copied 24-bit rows are.
    out[0] = static_cast<BYTE>(colour);
    out[1] = static_cast<BYTE>(colour >> 8);
    out[2] = static_cast<BYTE>(colour >> 16);
}

void copyRows(RealizedBrush* r, SURFOBJ* pattern, XLATEOBJ* xlate, ULONG rowBytes)
{
    const ULONG format = pattern->iBitmapFormat;
    const auto* scan = static_cast<const BYTE*>(pattern->pvScan0);
    // lDelta is negative for a bottom-up surface, whose pvScan0 is still its top row, so adding it
    // goes down the picture either way.
    for (LONG y = 0; y < r->height; ++y, scan += pattern->lDelta) {
        BYTE* out = r->bits + static_cast<size_t>(y) * rowBytes;
        if (format == BMF_16BPP || format == BMF_32BPP) {
            for (LONG x = 0; x < r->width; ++x) {
                ULONG pixel = 0;
                if (format == BMF_16BPP)
                    pixel = scan[2 * x] | scan[2 * x + 1] << 8;
                else
                    std::memcpy(&pixel, scan + 4 * x, 4);
                store24(out + 3 * x, XLATEOBJ_iXlate(xlate, pixel));
            }
        } else {
            // Rows of the other formats as they are; the padding stays zero.
            const ULONG used = format == BMF_24BPP ? 3u * static_cast<ULONG>(r->width)
                                                   : (static_cast<ULONG>(r->width) * (format == BMF_1BPP ? 1 : format == BMF_4BPP ? 4 : 8) + 7) / 8;
            std::memcpy(out, scan, used);
        }
    }
}

}

ULONG brush_RowBytes(ULONG format, LONG width)
{
    // The width limit keeps the bit count within 32 bits: 65536 x 24 is 1572864.
    if (width < 0 || width > 0x10000)
        return 0;
    ULONG bitsPerPixel = 0;
    switch (format) {
    case BMF_1BPP: bitsPerPixel = 1; break;
    case BMF_4BPP: bitsPerPixel = 4; break;
    case BMF_8BPP: bitsPerPixel = 8; break;
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: bitsPerPixel = 24; break;
    default: return 0;
    }
    // Rounds up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, which take 8 units or 32
    // bytes.
    return (static_cast<ULONG>(width) * bitsPerPixel + 31) / 32 * 4;
}

BOOL pdev_RealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch)
{
    auto* pdev = target != nullptr ? static_cast<PdevState*>(target->dhpdev) : nullptr;
    if (brush == nullptr || pattern == nullptr || xlate == nullptr || !pdev_IsValid(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool isPattern = hatch >= kFirstPatternHatch;
    const LONG width = pattern->sizlBitmap.cx;
    const LONG height = pattern->sizlBitmap.cy;
    ULONG rowBytes = 0;
    ULONGLONG bitsSize = 0;
    if (isPattern) {
        rowBytes = brush_RowBytes(pattern->iBitmapFormat, width);
        // A row size of 0 is an error only when the width is not 0.
        if (rowBytes == 0 && width != 0)
            return FALSE;
        if (height < 0 || pattern->pvScan0 == nullptr)
            return FALSE;
        // Counted in 64 bits so that a huge pattern cannot wrap round before the limit check
        // below.
        bitsSize = ULONGLONG{rowBytes} * static_cast<ULONG>(height);
    }
    const ULONG colours = (xlate->flXlate & XO_TABLE) != 0 && xlate->pulXlate != nullptr ? xlate->cEntries : 0;
    const ULONGLONG total = bitsSize + 4ull * colours + kRealizedBrushHead;
    if (total > 0x7FFFFFFF)
        return FALSE;
    auto* r = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, static_cast<ULONG>(total)));
    if (r == nullptr)
        return FALSE;
    std::memset(r, 0, static_cast<size_t>(total));
    r->hatch = hatch;
    r->colourCount = colours;
    // An 8 x 8 one-bit pattern has 4-byte rows, so its table starts at 40 + 32 = 72.
    r->colourTableAt = static_cast<ULONG>(kRealizedBrushHead + bitsSize);
    if (colours != 0)
        std::memcpy(reinterpret_cast<BYTE*>(r) + r->colourTableAt, xlate->pulXlate, 4ull * colours);
    if (isPattern) {
        r->width = width;
        r->height = height;
        r->flags = pattern->fjBitmap | BMF_TOPDOWN;
        const ULONG format = pattern->iBitmapFormat;
        r->format = format == BMF_16BPP || format == BMF_32BPP ? BMF_24BPP : format;
        copyRows(r, pattern, xlate, rowBytes);
    }
    brush->pvRbrush = r;
    return TRUE;
}
