// Engine pixels into the rows the decomposer takes: 24-bit rows (3 bytes a pixel, the engine's
// colour lowest byte first: blue, green, red on the printer's surface) or one-bit mask rows (1 for
// white, most significant bit first), shifted to byte boundaries and translated through the
// engine's colour translation where it is not the identity.
#pragma once
#include "DdiFont.h"

// Translation classes (xlt_ClassifyTranslation) and the working flags of a row.
constexpr LONG kXltShift = 0x1;  // the row does not start on a byte boundary
constexpr LONG kXltEngine = 0x2; // pixels are translated
constexpr LONG kXltSwap = 0x4;   // red and blue swapped byte-wise
constexpr LONG kXltCopy = 0x8;   // 32-bit pixels' low three bytes as they are

// Pixel x of a 4- or 8-bit row: its byte, or of byte x / 2 the high nibble for an even x and the
// low one for an odd x.
inline unsigned xlt_IndexAt(const BYTE* row, LONG x, LONG bits)
{
    if (bits == 8)
        return row[x];
    return (x & 1) != 0 ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4u;
}

// 0 none, 2 through the engine, 6 swap, 10 copy, probed with the four byte masks.
[[nodiscard]] LONG xlt_ClassifyTranslation(XLATEOBJ* xlate, LONG bitsPerPixel);
// count pixels of 16, 24 or 32 bits into 3 bytes each.
void xlt_TranslateRowRgb(const BYTE* source, BYTE* output, XLATEOBJ* xlate, LONG flags, LONG bitsPerPixel,
                         LONG count);
// count pixels into (count + 7) / 8 bytes, the bit of every white pixel set. Without translation a
// 4- or 8-bit pixel is white when its entry in the translation's table is 0xFFFFFF; a pixel past
// the table's count is not white.
void xlt_TranslateRowMask(const BYTE* source, BYTE* output, XLATEOBJ* xlate, LONG flags, LONG bitsPerPixel,
                          LONG count);
// (bitCount + 7) / 8 bytes of the row shifted left by 1 to 7 bits.
void xlt_ShiftRow(const BYTE* source, BYTE* output, LONG bitCount, LONG shift);
// The rectangle (point, width x height) of the source as rows without gaps in a new movable block,
// returned locked with its handle: mode 0 image rows (1, 4, 8 bits as they are, deeper ones as 24
// bits), mode 1 mask rows. Null (no block) for a rectangle outside the surface, a format it does
// not know or no memory.
BYTE* xlt_CopySourceRows(SURFOBJ* source, LONG width, LONG height, const POINTL* point, XLATEOBJ* xlate, LONG mode,
                         HGLOBAL* handle);
// Rows kept from one image to the next (a movable block, locked while held), so an image drawn at
// once takes no new memory once the largest has been drawn.
struct XltRowStore {
    HGLOBAL handle;
    BYTE* data;
    size_t capacity;
};
// The same rows into the store, grown when they do not fit; null as above, or without memory (the
// store is then empty).
BYTE* xlt_ReadSourceRows(SURFOBJ* source, LONG width, LONG height, const POINTL* point, XLATEOBJ* xlate, LONG mode,
                         XltRowStore* store);
// At least bytes of the store's block, its contents kept only while it does not grow; null
// without memory.
BYTE* xlt_ReserveRows(XltRowStore* store, size_t bytes);
// The block given back; the store is empty.
void xlt_FreeRows(XltRowStore* store);
// The one-bit mask's rectangle, (width + 7) / 8 bytes a row, in a new movable block, locked.
BYTE* xlt_CopyMaskRows(SURFOBJ* mask, LONG width, LONG height, const POINTL* point, HGLOBAL* handle);
// The same rows into the store, with extra bytes after them for the caller; null as above.
BYTE* xlt_ReadMaskRows(SURFOBJ* mask, LONG width, LONG height, const POINTL* point, size_t extra, XltRowStore* store);
