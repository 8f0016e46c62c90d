/*
 * Cuts a rectangle out of an engine bitmap and writes it as packed rows of colour, palette indexes
 * or mask bits. layoutOf settles from the format, the translation and the position how rows are
 * read and how many bytes they need; readRows then shifts each row to a byte boundary if necessary
 * and translates, masks or copies it. The rows land in an XltRowStore, whose block is replaced
 * only when too small. The Copy functions use a store of their own and pass its locked block to
 * the caller, who must unlock and free it.
 */
#include "xlt_Pixels.h"

#include <cstring>

#include "Memory.h"

namespace {

constexpr ULONG kWhite = 0xFFFFFF;

ULONG value24(const BYTE* p)
{
    // Lowest byte first: bytes 10 20 30 (hex) give 0x302010, and put24 writes them back in the
    // same order.
    return ULONG{p[0]} | ULONG{p[1]} << 8 | ULONG{p[2]} << 16;
}

void put24(BYTE* out, ULONG colour)
{
    out[0] = static_cast<BYTE>(colour);
    out[1] = static_cast<BYTE>(colour >> 8);
    out[2] = static_cast<BYTE>(colour >> 16);
}

LONG bitsOfFormat(ULONG format)
{
    switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    // 0 makes layoutOf turn the format down.
    default: return 0;
    }
}

// The 24-bit result a pixel of the row has through the translation.
ULONG translated(const BYTE* row, LONG x, XLATEOBJ* xlate, LONG flags, LONG bits)
{
    // The swap and copy shortcuts work on whole bytes, so a 16-bit pixel goes through the engine
    // whatever its flags.
    if (bits == 16)
        return XLATEOBJ_iXlate(xlate, ULONG{row[2 * x]} | ULONG{row[2 * x + 1]} << 8) & kWhite;
    const BYTE* p = row + static_cast<size_t>(x) * (bits == 32 ? 4 : 3);
    // The result is only compared with white, which reads the same with red and blue swapped, so
    // the swap can be left out.
    if ((flags & (kXltSwap | kXltCopy)) != 0)
        return value24(p);
    return XLATEOBJ_iXlate(xlate, value24(p)) & kWhite;
}

bool inside(const SURFOBJ* surface, LONG width, LONG height, const POINTL* point)
{
    if (surface == nullptr || point == nullptr || surface->pvScan0 == nullptr || width <= 0 || height <= 0)
        return false;
    // Added in 64 bits: a point near the end of the LONG range would otherwise wrap and seem to
    // lie inside.
    const LONGLONG right = LONGLONG{point->x} + width;
    const LONGLONG bottom = LONGLONG{point->y} + height;
    return point->x >= 0 && point->y >= 0 && right <= surface->sizlBitmap.cx && bottom <= surface->sizlBitmap.cy;
}

BYTE* newBlock(size_t bytes, HGLOBAL* handle)
{
    // A movable block of 0 bytes would come back discarded, with nothing to lock, so at least one
    // byte is asked for.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes == 0 ? 1 : bytes);
    if (block == nullptr)
        return nullptr;
    auto* data = static_cast<BYTE*>(GlobalLock(block));
    if (data == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    *handle = block;
    return data;
}

}

LONG xlt_ClassifyTranslation(XLATEOBJ* xlate, LONG bitsPerPixel)
{
    if (xlate == nullptr || bitsPerPixel < 16)
        return 0;
    // Each probe sets one byte, and the four answers stand for the whole translation. 0xFF giving
    // 0xFF0000 and 0xFF0000 giving 0xFF, with green kept and the top byte dropped, is the swap.
    const ULONG b = XLATEOBJ_iXlate(xlate, 0xFF);
    const ULONG g = XLATEOBJ_iXlate(xlate, 0xFF00);
    const ULONG r = XLATEOBJ_iXlate(xlate, 0xFF0000);
    const ULONG top = XLATEOBJ_iXlate(xlate, 0xFF000000);
    const bool keeps = b == 0xFF && g == 0xFF00 && r == 0xFF0000;
    // Only 24-bit pixels can count as untranslated here, their rows then being copied whole.
    // 32-bit pixels with unchanged colours still have to lose their fourth byte, hence the copy
    // class below.
    if (bitsPerPixel == 24 && keeps && top == 0xFF000000)
        return 0;
    if (b == 0xFF0000 && g == 0xFF00 && r == 0xFF && top == 0)
        return kXltEngine | kXltSwap;
    if (bitsPerPixel == 32 && keeps && top == 0)
        return kXltEngine | kXltCopy;
    return kXltEngine;
}

void xlt_TranslateRowRgb(const BYTE* source, BYTE* output, XLATEOBJ* xlate, LONG flags, LONG bitsPerPixel,
                         LONG count)
{
    if (source == nullptr || output == nullptr || count <= 0)
        return;
    if (bitsPerPixel == 16) {
        for (LONG x = 0; x < count; ++x)
            put24(output + 3 * x, XLATEOBJ_iXlate(xlate, ULONG{source[2 * x]} | ULONG{source[2 * x + 1]} << 8));
        return;
    }
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return;
    // The source advances by 3 or 4 bytes a pixel, the output by 3 in every case.
    const size_t step = bitsPerPixel == 32 ? 4 : 3;
    const BYTE* p = source;
    BYTE* out = output;
    if ((flags & kXltSwap) != 0) {
        for (LONG x = 0; x < count; ++x, p += step, out += 3) {
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
        }
    } else if ((flags & kXltCopy) != 0 && bitsPerPixel == 32) {
        for (LONG x = 0; x < count; ++x, p += 4, out += 3) {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        }
    } else {
        for (LONG x = 0; x < count; ++x, p += step, out += 3)
            put24(out, XLATEOBJ_iXlate(xlate, value24(p)));
    }
}

void xlt_TranslateRowMask(const BYTE* source, BYTE* output, XLATEOBJ* xlate, LONG flags, LONG bitsPerPixel,
                          LONG count)
{
    if (source == nullptr || output == nullptr || count <= 0)
        return;
    // Only white bits are set below, so bits left in a reused block, and the padding after the
    // last pixel, must be cleared first.
    std::memset(output, 0, (static_cast<size_t>(count) + 7) / 8);
    const bool table = xlate != nullptr && (xlate->flXlate & XO_TABLE) != 0 && xlate->pulXlate != nullptr;
    const ULONG entries = table ? xlate->cEntries : 0;
    for (LONG x = 0; x < count; ++x) {
        bool white = false;
        if ((flags & kXltEngine) != 0 && bitsPerPixel >= 16) {
            white = translated(source, x, xlate, flags, bitsPerPixel) == kWhite;
        } else if (bitsPerPixel == 4 || bitsPerPixel == 8) {
            const unsigned index = xlt_IndexAt(source, x, bitsPerPixel);
            // entries is 0 without a table, so this test also keeps a null xlate or table from
            // being read.
            white = index < entries && (xlate->pulXlate[index] & kWhite) == kWhite;
        } else if (bitsPerPixel == 24 || bitsPerPixel == 32) {
            white = value24(source + static_cast<size_t>(x) * (bitsPerPixel / 8)) == kWhite;
        } else if (bitsPerPixel == 1) {
            // The leftmost pixel is the top bit: pixel 10 is in byte 1, moved down by 5.
            white = ((source[x >> 3] >> (7 - (x & 7))) & 1) != 0;
        }
        if (white)
            output[x >> 3] |= static_cast<BYTE>(0x80u >> (x & 7));
    }
}

void xlt_ShiftRow(const BYTE* source, BYTE* output, LONG bitCount, LONG shift)
{
    if (source == nullptr || output == nullptr || bitCount <= 0 || shift < 0 || shift > 7)
        return;
    const size_t out = (static_cast<size_t>(bitCount) + 7) / 8;
    // The bytes the wanted bits really touch. With shift 3, 8 bits reach into a second byte, but 4
    // bits do not, and then no byte past the first is read.
    const size_t in = (static_cast<size_t>(bitCount) + static_cast<size_t>(shift) + 7) / 8;
    for (size_t i = 0; i < out; ++i) {
        const unsigned next = i + 1 < in ? source[i + 1] : 0;
        // The low bits of one byte join the high bits of the next: 0x12 0x34 shifted by 4 gives
        // 0x23. Bits past bitCount in the last byte are not cleared.
        output[i] = static_cast<BYTE>(shift == 0 ? source[i] : (source[i] << shift) | (next >> (8 - shift)));
    }
}

namespace {

// How a rectangle of the source becomes rows: 0 bytes when it cannot.
struct RowsLayout {
    LONG bits = 0;       // of a source pixel
    LONG flags = 0;      // kXlt*
    size_t firstBit = 0; // of the rectangle in a source row
    size_t rowBytes = 0; // of an image row
    size_t outRow = 0;   // of a row written
    bool mask = false;
    size_t bytes = 0;
};

RowsLayout layoutOf(SURFOBJ* source, LONG width, LONG height, const POINTL* point, XLATEOBJ* xlate, LONG mode)
{
    RowsLayout l;
    const LONG b = source != nullptr ? bitsOfFormat(source->iBitmapFormat) : 0;
    // The layout returned here still has bytes at 0, which the caller takes as a refusal.
    if (b == 0 || !inside(source, width, height, point))
        return l;
    LONG flags = xlt_ClassifyTranslation(xlate, b);
    // Without a translation, 32-bit pixels give their low three bytes; 16-bit ones cannot be read.
    if (flags == 0 && b == 32)
        flags = kXltEngine | kXltCopy;
    if (flags == 0 && b == 16)
        return l;
    l.bits = b;
    // A 4-bit pixel at x = 5 starts at bit 20: byte 2 of the row, with a shift of 4. Pixels of 8
    // bits or more start on a byte and need no shift.
    l.firstBit = static_cast<size_t>(b) * static_cast<size_t>(point->x);
    if (l.firstBit % 8 != 0)
        flags |= kXltShift;
    l.flags = flags;
    // Shallow pixels keep their depth and deeper ones become 24 bits: 5 pixels of 4 bits are 20
    // bits, so 3 bytes.
    l.rowBytes = (static_cast<size_t>(b <= 8 ? b : 24) * static_cast<size_t>(width) + 7) / 8;
    // One-bit sources are already in mask form and are copied instead.
    l.mask = mode == 1 && b != 1;
    l.outRow = l.mask ? (static_cast<size_t>(width) + 7) / 8 : l.rowBytes;
    l.bytes = l.outRow * static_cast<size_t>(height);
    return l;
}

// The rows of a laid-out rectangle into rows; false without memory for the shifted row.
bool readRows(SURFOBJ* source, LONG width, LONG height, const POINTL* point, XLATEOBJ* xlate, LONG mode,
              const RowsLayout& l, BYTE* rows)
{
    const size_t sourceBits = static_cast<size_t>(l.bits) * static_cast<size_t>(width);
    BYTE* shifted = nullptr;
    if ((l.flags & kXltShift) != 0) {
        // One scratch row serves the whole rectangle, as each row is consumed before the next is
        // shifted.
        shifted = static_cast<BYTE*>(GlobalAlloc(GPTR, (sourceBits + 7) / 8));
        if (shifted == nullptr)
            return false;
    }
    const auto* base = static_cast<const BYTE*>(source->pvScan0) + l.firstBit / 8;
    for (LONG y = 0; y < height; ++y) {
        // lDelta is negative for a bottom-up bitmap, so the product has to stay signed; pvScan0 is
        // the top row either way.
        const BYTE* row = base + static_cast<ptrdiff_t>(point->y + y) * source->lDelta;
        if (shifted != nullptr) {
            xlt_ShiftRow(row, shifted, static_cast<LONG>(sourceBits), static_cast<LONG>(l.firstBit % 8));
            row = shifted;
        }
        BYTE* out = rows + l.outRow * static_cast<size_t>(y);
        if (l.mask) {
            xlt_TranslateRowMask(row, out, xlate, l.flags, l.bits, width);
        } else if (mode == 0 && (l.flags & kXltEngine) != 0) {
            xlt_TranslateRowRgb(row, out, xlate, l.flags, l.bits, width);
        } else {
            // Palette indexes, one-bit rows and untranslated 24-bit rows arrive here with nothing
            // to change in their bytes.
            std::memcpy(out, row, l.rowBytes);
        }
    }
    if (shifted != nullptr)
        GlobalFree(shifted);
    return true;
}

}

BYTE* xlt_CopySourceRows(SURFOBJ* source, LONG width, LONG height, const POINTL* point, XLATEOBJ* xlate, LONG mode,
                         HGLOBAL* handle)
{
    if (handle == nullptr)
        return nullptr;
    // An empty store forces a new block. After a failure its handle is null, and so is the
    // caller's.
    XltRowStore own{};
    BYTE* rows = xlt_ReadSourceRows(source, width, height, point, xlate, mode, &own);
    *handle = own.handle;
    return rows;
}

BYTE* xlt_ReadSourceRows(SURFOBJ* source, LONG width, LONG height, const POINTL* point, XLATEOBJ* xlate, LONG mode,
                         XltRowStore* store)
{
    if (store == nullptr)
        return nullptr;
    const RowsLayout l = layoutOf(source, width, height, point, xlate, mode);
    // A refused rectangle leaves the store and its block as they were; a failure after this point
    // empties it.
    if (l.bytes == 0)
        return nullptr;
    BYTE* rows = xlt_ReserveRows(store, l.bytes);
    if (rows != nullptr && readRows(source, width, height, point, xlate, mode, l, rows))
        return rows;
    xlt_FreeRows(store);
    return nullptr;
}

BYTE* xlt_ReserveRows(XltRowStore* store, size_t bytes)
{
    if (store == nullptr)
        return nullptr;
    // A block that is large enough is reused with its old contents, so callers must overwrite what
    // they use.
    if (store->data != nullptr && store->capacity >= bytes)
        return store->data;
    // The old block goes before the larger one is requested, so the two are never held together.
    // Row pointers handed out earlier end here.
    xlt_FreeRows(store);
    HGLOBAL handle = nullptr;
    BYTE* data = newBlock(bytes, &handle);
    if (data == nullptr)
        return nullptr;
    store->handle = handle;
    store->data = data;
    store->capacity = bytes;
    return data;
}

void xlt_FreeRows(XltRowStore* store)
{
    if (store == nullptr || store->handle == nullptr)
        return;
    // Matches the single GlobalLock made in newBlock.
    GlobalUnlock(store->handle);
    GlobalFree(store->handle);
    *store = XltRowStore{};
}

BYTE* xlt_CopyMaskRows(SURFOBJ* mask, LONG width, LONG height, const POINTL* point, HGLOBAL* handle)
{
    if (handle == nullptr)
        return nullptr;
    XltRowStore own{};
    BYTE* rows = xlt_ReadMaskRows(mask, width, height, point, 0, &own);
    *handle = own.handle;
    return rows;
}

BYTE* xlt_ReadMaskRows(SURFOBJ* mask, LONG width, LONG height, const POINTL* point, size_t extra, XltRowStore* store)
{
    if (store == nullptr || mask == nullptr || mask->iBitmapFormat != BMF_1BPP || !inside(mask, width, height, point))
        return nullptr;
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    // The extra bytes are reserved with the rows, so the caller can fill them without the block
    // moving; they are not written here.
    BYTE* rows = xlt_ReserveRows(store, rowBytes * static_cast<size_t>(height) + extra);
    if (rows == nullptr)
        return nullptr;
    const auto* base = static_cast<const BYTE*>(mask->pvScan0) + point->x / 8;
    for (LONG y = 0; y < height; ++y) {
        const BYTE* row = base + static_cast<ptrdiff_t>(point->y + y) * mask->lDelta;
        // For x = 13 the base lies one byte in and the shift is 5. The last byte may carry
        // neighbouring mask pixels past width.
        xlt_ShiftRow(row, rows + rowBytes * static_cast<size_t>(y), width, point->x % 8);
    }
    return rows;
}
