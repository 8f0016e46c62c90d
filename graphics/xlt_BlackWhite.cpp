// Black-and-white sources: the test that a source rectangle holds only black and white pixels,
// and its drawing as a one-bit image mask in the brush's colour.
#include <cstring>

#include "Memory.h"
#include "gsf_Filter.h"
#include "hbb_Placement.h"
#include "pdev_State.h"
#include "xlt_Blt.h"
#include "xlt_Image.h"
#include "xlt_LockedBlock.h"
#include "xlt_Pixels.h"

namespace {

constexpr ULONG kWhite = 0xFFFFFF;
// ROP3 0xB8 puts the pattern where the source bit is 0 and keeps the destination where it is 1;
// 0xE2 does the reverse. A source of pure black and white thus acts as a stencil for the brush.
constexpr LONG kRopB8 = 0xB8;
constexpr LONG kRopE2 = 0xE2;

bool blackOrWhite(ULONG colour)
{
    colour &= kWhite;
    return colour == 0 || colour == kWhite;
}

bool hasTable(const XLATEOBJ* xlate)
{
    return xlate != nullptr && (xlate->flXlate & XO_TABLE) != 0 && xlate->pulXlate != nullptr;
}

// Index -> black or white; indices past the table's count are neither.
void indexTable(const XLATEOBJ* xlate, LONG bits, bool* bw)
{
    const ULONG slots = 1u << bits;
    // Without a table the count is 0, so every slot becomes false and an indexed source fails at
    // its first pixel. A 4-bit source fills only the first 16 slots of the caller's 256.
    const ULONG count = hasTable(xlate) ? xlate->cEntries : 0;
    for (ULONG i = 0; i < slots; ++i)
        bw[i] = i < count && blackOrWhite(xlate->pulXlate[i]);
}

bool rowIndexed8(const BYTE* row, LONG width, const bool* bw)
{
    for (LONG x = 0; x < width; ++x)
        if (!bw[row[x]])
            return false;
    return true;
}

// Pixel n of the rectangle is nibble first + n of the row.
bool rowIndexed4(const BYTE* row, LONG first, LONG width, const bool* bw)
{
    for (LONG n = first; n < first + width; ++n)
        if (!bw[xlt_IndexAt(row, n, 4)])
            return false;
    return true;
}

// Three bytes all 0 or all 0xFF, bytes apart.
bool rowRaw(const BYTE* p, LONG width, size_t step)
{
    for (LONG x = 0; x < width; ++x, p += step) {
        // The order of red and blue does not matter, as only all zeros or all ones pass. With a
        // step of 4 the fourth byte is never looked at.
        const unsigned v = unsigned{p[0]} | unsigned{p[1]} << 8 | unsigned{p[2]} << 16;
        if (v != 0 && v != kWhite)
            return false;
    }
    return true;
}

// Asks the engine to translate every pixel, so it serves only the direct-colour sources that
// rowRaw cannot judge from their bytes. It stops at the first pixel that is neither black nor
// white.
bool rowTranslated(const BYTE* row, LONG width, LONG bits, XLATEOBJ* xlate)
{
    for (LONG x = 0; x < width; ++x) {
        ULONG v = 0;
        if (bits == 16) {
            v = ULONG{row[2 * x]} | ULONG{row[2 * x + 1]} << 8;
        } else {
            const BYTE* p = row + static_cast<size_t>(x) * static_cast<size_t>(bits / 8);
            v = ULONG{p[0]} | ULONG{p[1]} << 8 | ULONG{p[2]} << 16;
        }
        if (!blackOrWhite(XLATEOBJ_iXlate(xlate, v)))
            return false;
    }
    return true;
}

bool insideOf(const SURFOBJ* s, const SIZEL* size, const POINTL* point)
{
    if (s->pvScan0 == nullptr || size->cx <= 0 || size->cy <= 0 || point->x < 0 || point->y < 0)
        return false;
    // Widened before adding, so a large point plus a large size cannot wrap round and pass. Column
    // 90 with a width of 20 fails on a surface 100 wide.
    return LONGLONG{point->x} + size->cx <= s->sizlBitmap.cx && LONGLONG{point->y} + size->cy <= s->sizlBitmap.cy;
}

}

int xlt_IsBlackWhiteSource(SURFOBJ* source, const SIZEL* size, const POINTL* point, XLATEOBJ* xlate,
                           const BRUSHOBJ* brush, const POINTL*, LONG ropModeValue, LONG rop)
{
    // A solid colour of 0xFFFFFFFF marks a brush that is not solid, and a mask can carry one
    // colour only.
    if (ropModeValue != 2 || (rop != kRopB8 && rop != kRopE2) || brush == nullptr ||
        brush->iSolidColor == 0xFFFFFFFFu || source == nullptr || size == nullptr || point == nullptr)
        return 0;
    const LONG bits = xlt_BitsPerPixel(source->iBitmapFormat);
    // One-bit sources are decided by their two table entries alone: no pixel is read, so the
    // rectangle is not checked against the surface here.
    if (bits == 1) {
        return hasTable(xlate) && xlate->cEntries >= 2 && blackOrWhite(xlate->pulXlate[0]) &&
                       blackOrWhite(xlate->pulXlate[1])
                   ? 1
                   : 0;
    }
    if (bits == 0 || !insideOf(source, size, point))
        return 0;
    bool bw[256];
    if (bits <= 8)
        indexTable(xlate, bits, bw);
    const LONG flags = bits >= 16 ? xlt_ClassifyTranslation(xlate, bits) : 0;
    // Swapping red and blue or dropping the top byte keeps black black and white white.
    const bool raw = (bits == 24 || bits == 32) && (flags == 0 || (flags & (kXltSwap | kXltCopy)) != 0);
    if (bits == 16 && flags == 0)
        return 0;
    const auto* base = static_cast<const BYTE*>(source->pvScan0);
    for (LONG y = 0; y < size->cy; ++y) {
        // lDelta is signed and negative for bottom-up bitmaps, where pvScan0 is the top row, so
        // the row offset has to be computed in a signed type.
        const BYTE* row = base + static_cast<ptrdiff_t>(point->y + y) * source->lDelta;
        bool ok = false;
        // A byte pointer cannot name an odd nibble, so the 4-bit row goes in from its start with
        // point->x as the first index; the other depths move the pointer instead.
        if (bits == 8)
            ok = rowIndexed8(row + point->x, size->cx, bw);
        else if (bits == 4)
            ok = rowIndexed4(row, point->x, size->cx, bw);
        else if (raw)
            ok = rowRaw(row + static_cast<size_t>(point->x) * static_cast<size_t>(bits / 8), size->cx,
                        static_cast<size_t>(bits / 8));
        else
            ok = rowTranslated(row + static_cast<size_t>(point->x) * static_cast<size_t>(bits / 8), size->cx, bits,
                               xlate);
        if (!ok)
            return 0;
    }
    return 1;
}

int xlt_DrawImageMask(PdevState* pdev, SURFOBJ* source, const SIZEL*, const POINTL* point, const RECTL* destination,
                      XLATEOBJ* xlate, const float* matrix, LONG rop, const BltImageInfo* info)
{
    // Width and height must fit the header's WORD fields; a larger image is refused rather than
    // cut short by the casts below.
    if (pdev == nullptr || source == nullptr || point == nullptr || destination == nullptr || matrix == nullptr ||
        info == nullptr || info->width <= 0 || info->height <= 0 || info->width > 0xFFFF || info->height > 0xFFFF)
        return 0;
    HbMaskHeader m{};
    m.x = static_cast<float>(destination->left);
    m.y = static_cast<float>(destination->top);
    m.width = static_cast<WORD>(info->width);
    m.height = static_cast<WORD>(info->height);
    // Polarity depends on both the ROP and which table entry is black. With entry 0 black, 0xB8
    // gives 1 and 0xE2 gives 0; with entry 0 not black, the two swap. Sources of other depths
    // count as having entry 0 black.
    const bool entry0NotBlack = source->iBitmapFormat == BMF_1BPP && hasTable(xlate) && xlate->cEntries >= 1 &&
                             (xlate->pulXlate[0] & kWhite) != 0;
    m.polarity = entry0NotBlack ? (rop != kRopB8 ? 1 : 0) : (rop == kRopB8 ? 1 : 0);
    hbb_SetPlacement(m, matrix);
    // Each row is padded to whole bytes: 10 x 4 pixels take 2 * 4 = 8 bytes. The same size is
    // announced in the header and sent as data, so the two must stay equal.
    m.maskSize = static_cast<DWORD>(info->height) * ((static_cast<DWORD>(info->width) + 7) / 8);
    XltLockedBlock rows;
    rows.data = xlt_ReadRowsNow(pdev, source, info->width, info->height, point, xlate, 1, &rows.handle);
    if (rows.data == nullptr)
        return 0;
    GraphicsStateFilter* filter = pdev->drawing.filter;
    // The header goes first, and the rows are sent only if it was accepted. The block in rows must
    // live until this send is over.
    return gsf_DrawImageMask(filter, &m) == 0 && gsf_SendImageData(filter, rows.data, m.maskSize) == 0 ? 1 : 0;
}
