/*
 * Packs a glyph into one flat byte record, either as outline points with packed operations or as
 * bitmap rows. An outline takes two passes over the same walk: the first counts, the caller sizes
 * its buffer from the counts, and the second writes and checks that it met the same numbers. A
 * bitmap needs only its size computed before it is built.
 */
#include "txt_GlyphRecord.h"

#include <cstring>

namespace {

constexpr DWORD kMaxCount = 0xFFFF;

void put16(BYTE* at, DWORD v)
{
    at[0] = static_cast<BYTE>(v);
    at[1] = static_cast<BYTE>(v >> 8);
}

void put32(BYTE* at, DWORD v)
{
    put16(at, v);
    put16(at + 2, v >> 16);
}

void putFloat(BYTE* at, float f)
{
    DWORD bits;
    std::memcpy(&bits, &f, sizeof bits);
    put32(at, bits);
}

// Walks a path's records once: operations through op, points through point.
template <typename Op, typename Point>
BOOL walk(PATHOBJ* path, Op op, Point point)
{
    PATHOBJ_vEnumStart(path);
    PATHDATA data{};
    BOOL more = TRUE;
    while (more) {
        more = PATHOBJ_bEnum(path, &data);
        ULONG i = 0;
        if ((data.flags & PD_BEGINSUBPATH) != 0 && data.count > 0) {
            op(kOpMove);
            point(data.pptfx[0]);
            i = 1;
        }
        const ULONG rest = data.count - i;
        if ((data.flags & PD_BEZIERS) != 0) {
            // A Bézier takes three points, so 7 points with a move leave 6 and give two curves; a
            // remainder ends the walk before the end operation.
            if (rest % 3 != 0)
                return FALSE;
            for (ULONG b = 0; b < rest / 3; ++b)
                op(kOpBezier);
        } else {
            for (ULONG l = 0; l < rest; ++l)
                op(kOpLine);
        }
        for (; i < data.count; ++i)
            point(data.pptfx[i]);
        if ((data.flags & PD_CLOSEFIGURE) != 0)
            op(kOpClose);
    }
    op(kOpEnd);
    return TRUE;
}

}

BOOL txt_CountOutline(PATHOBJ* path, OutlineCounts* counts)
{
    *counts = OutlineCounts{};
    if (path == nullptr)
        return FALSE;
    return walk(path, [&](BYTE) { ++counts->operations; }, [&](POINTFIX) { ++counts->points; });
}

DWORD txt_OutlineRecordSize(const OutlineCounts& counts)
{
    // The 19 is the 16-byte head plus 3 for rounding up: 5 operations and 3 points need 16 + 24 +
    // 3 = 43 bytes, and 46 rounds down to 44.
    return ((counts.operations + 1) / 2 + 8 * counts.points + 19) & ~DWORD{3};
}

BOOL txt_BuildOutlineRecord(PATHOBJ* path, const OutlineCounts& counts, BYTE embolden, BYTE italic, float emPoints,
                            BYTE* out)
{
    if (path == nullptr || counts.points > kMaxCount || counts.operations > kMaxCount)
        return FALSE;
    const DWORD size = txt_OutlineRecordSize(counts);
    // The operations are ORed in as nibbles, so the bytes must start at zero; the padding stays
    // zero too.
    std::memset(out, 0, size);
    out[0] = 1;
    out[1] = embolden;
    out[2] = 0;
    out[3] = italic;
    put32(out + 4, size);
    putFloat(out + 8, emPoints);
    put16(out + 12, counts.points);
    put16(out + 14, counts.operations);
    BYTE* point = out + kOutlineHeadBytes;
    BYTE* ops = point + 8 * counts.points;
    DWORD p = 0;
    DWORD o = 0;
    const BOOL whole = walk(
        path,
        [&](BYTE op) {
            // Extra operations are counted but not written, which keeps the record within its size
            // and makes the final comparison fail. A move then a line pack as 0x12.
            if (o < counts.operations)
                ops[o / 2] |= static_cast<BYTE>((o % 2 == 0) ? op << 4 : op);
            ++o;
        },
        [&](POINTFIX pt) {
            if (p < counts.points) {
                putFloat(point + 8 * p, static_cast<float>(pt.x) / 16.0f);
                putFloat(point + 8 * p + 4, static_cast<float>(pt.y) / 16.0f);
            }
            ++p;
        });
    // A path that changed between the count and the copy is not sent.
    return whole && p == counts.points && o == counts.operations;
}

DWORD txt_BitmapRecordSize(const GLYPHBITS* bits)
{
    const LONG width = bits->sizlBitmap.cx;
    const LONG height = bits->sizlBitmap.cy;
    // The row length is stored in one byte and the height in 16 bits, so the widest glyph is 2040
    // pixels.
    if (width < 0 || height < 0 || height > 0xFFFF || (width + 7) / 8 > 0xFF)
        return 0;
    const DWORD rowBytes = static_cast<DWORD>((width + 7) / 8);
    return (rowBytes * static_cast<DWORD>(height) + 25) & ~DWORD{3};
}

void txt_BuildBitmapRecord(const GLYPHBITS* bits, BYTE* out)
{
    // Needs a glyph whose size is not 0. Ten by six pixels take 22 + 2 x 6 = 34 bytes, rounded up
    // to 36 with two fill bytes.
    const DWORD size = txt_BitmapRecordSize(bits);
    const auto rowBytes = static_cast<DWORD>((bits->sizlBitmap.cx + 7) / 8);
    const auto height = static_cast<DWORD>(bits->sizlBitmap.cy);
    put32(out, 2);
    put32(out + 4, size);
    putFloat(out + 8, static_cast<float>(bits->ptlOrigin.x));
    putFloat(out + 12, static_cast<float>(bits->ptlOrigin.y));
    put16(out + 16, height);
    put16(out + 18, static_cast<DWORD>(bits->sizlBitmap.cx));
    out[20] = static_cast<BYTE>(rowBytes);
    out[21] = 1;
    std::memcpy(out + kBitmapHeadBytes, bits->aj, rowBytes * height);
    std::memset(out + kBitmapHeadBytes + rowBytes * height, kBitmapFill, size - kBitmapHeadBytes - rowBytes * height);
}
