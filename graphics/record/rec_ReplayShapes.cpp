// Replay of classes B and C: paths, shapes and images.
#include <cstring>

#include "rec_ReplayHandlers.h"
#include "hbb_Placement.h"

namespace {

// n segments: n + 1 points of 16-bit or float values, the floats truncated to 16 bits.
template <bool Float>
int drawLine(OutputChannel* ch, StoreReader* r)
{
    // The count read here is of segments, not points, so the run that follows holds one point more
    // than n says.
    WORD n;
    if (rec_ReadU16(r, &n) != 0)
        return -1;
    // Two values per point: n = 3 gives 4 points and 8 values, and n = 65535 gives 131072, which
    // no longer fits a WORD.
    const DWORD values = (DWORD{n} + 1) * 2;
    RecScratch room(ch);
    BYTE* data;
    if constexpr (Float) {
        float* floats = rec_ReadFloatRun(r, room, values);
        if (floats == nullptr)
            return -1;
        // In place: each 16-bit value lands at or before the float it comes from.
        data = reinterpret_cast<BYTE*>(floats);
        // The index has to go up. Value i is read from bytes 4i to 4i + 3 and written to 2i and 2i
        // + 1, so the floats behind it are still intact: i = 3 reads bytes 12 to 15 and writes 6
        // and 7. Going down would overwrite floats not yet converted.
        for (DWORD i = 0; i < values; ++i) {
            float f;
            std::memcpy(&f, data + size_t{i} * 4, 4);
            const SHORT s = rec_Truncated<SHORT>(f);
            std::memcpy(data + size_t{i} * 2, &s, 2);
        }
    } else {
        if (rec_CheckRun(r, ULONGLONG{values} * 2) != 0)
            return -1;
        data = room.take(ULONGLONG{values} * 2);
        if (data == nullptr || rec_ReadU16Array(r, reinterpret_cast<WORD*>(data), values) != 0)
            return -1;
    }
    // Both forms end here with 16-bit points in data. n is passed on as the segment count, one
    // less than the points behind the pointer.
    return rec_Drawn(hbb_DrawLine(ch, n, reinterpret_cast<const HB_ShortPoint*>(data)));
}

}

// Here n counts points, unlike drawLine: n = 3 is followed by 12 bytes, 6 values.
int rec_PlayLinePath(OutputChannel* ch, StoreReader* r)
{
    WORD n;
    if (rec_ReadU16(r, &n) != 0 || rec_CheckRun(r, ULONGLONG{n} * 4) != 0)
        return -1;
    RecScratch room(ch);
    auto* values = reinterpret_cast<WORD*>(room.take(ULONGLONG{n} * 4));
    if (values == nullptr || rec_ReadU16Array(r, values, DWORD{n} * 2) != 0)
        return -1;
    // The values were read as WORD and are only viewed as SHORT, which keeps the bits: 0xFFFE
    // arrives as -2.
    return rec_Drawn(hbb_AddLinePath(ch, n, reinterpret_cast<const SHORT*>(values)));
}

int rec_PlayLinePathF(OutputChannel* ch, StoreReader* r)
{
    WORD n;
    if (rec_ReadU16(r, &n) != 0)
        return -1;
    RecScratch room(ch);
    // n is again the number of points, two floats each; they stay floats, where drawLine<true>
    // narrows them.
    const float* values = rec_ReadFloatRun(r, room, DWORD{n} * 2);
    return values == nullptr ? -1 : rec_Drawn(hbb_AddLinePathF(ch, n, reinterpret_cast<const HB_FloatPoint*>(values)));
}

int rec_PlayBezierPath(OutputChannel* ch, StoreReader* r)
{
    WORD n;
    if (rec_ReadU16(r, &n) != 0)
        return -1;
    RecScratch room(ch);
    // Six floats for each curve, so n = 2 reads 12. The record holds no start point, unlike the
    // one rec_PlayBezier reads.
    const float* values = rec_ReadFloatRun(r, room, DWORD{n} * 6);
    return values == nullptr ? -1 : rec_Drawn(hbb_AddBezierPathF(ch, n, values));
}

// Groups of three variable-length integers, read and dropped.
int rec_PlayDropTriples(OutputChannel*, StoreReader* r)
{
    WORD n;
    if (rec_ReadU16(r, &n) != 0)
        return -1;
    // The integers vary in length, so the record's size is not known from n. Each triple must be
    // decoded to find where the next begins; a single skip could not leave the reader at the
    // following command.
    for (DWORD i = 0; i < n; ++i) {
        DWORD used;
        if (rec_ReadVarTriple(r, &used) != 0)
            return -1;
    }
    return 0;
}

int rec_PlayImageMask(OutputChannel* ch, StoreReader* r)
{
    HbbMaskHeader m{};
    float place[2], matrix[6];
    BYTE polarity;
    // The chain runs left to right and stops at the first failure, so its order is the layout of
    // the record. Swapping two reads would shift every field after them.
    if (rec_ReadFloats(r, place) != 0 || rec_ReadU16(r, &m.width) != 0 || rec_ReadU16(r, &m.height) != 0 ||
        rec_ReadU8(r, &polarity) != 0 || rec_ReadFloats(r, matrix) != 0 || rec_ReadU32(r, &m.dataSize) != 0)
        return -1;
    m.x = place[0];
    m.y = place[1];
    m.polarity = polarity;
    hbb_SetPlacement(m, matrix);
    RecScratch room(ch);
    const BYTE* data = rec_ReadRun(r, room, m.dataSize);
    return data == nullptr ? -1 : rec_Drawn(hbb_DrawImageMaskDirect(ch, &m, data));
}

int rec_PlayImage(OutputChannel* ch, StoreReader* r)
{
    // The zeroed header matters: maskSize stays 0 and palette null when their optional parts are
    // absent, and the reads below rely on that.
    HbbImageHeader h{};
    // The first two floats are the position, the other six the matrix given to hbb_SetPlacement.
    float v[8];
    BYTE maskKind, imageKind;
    if (rec_ReadFloats(r, v) != 0 || rec_ReadU16(r, &h.width) != 0 || rec_ReadU16(r, &h.height) != 0 ||
        rec_ReadU8(r, &maskKind) != 0)
        return -1;
    h.x = v[0];
    h.y = v[1];
    hbb_SetPlacement(h, v + 2);
    h.mask = maskKind;
    // Polarity and mask size are stored only for this kind. For any other, the next byte is
    // already the image kind.
    if (maskKind == kRecKindPresent) {
        BYTE polarity;
        if (rec_ReadU8(r, &polarity) != 0 || rec_ReadU32(r, &h.maskSize) != 0)
            return -1;
        h.polarity = polarity;
    }
    if (rec_ReadU8(r, &imageKind) != 0)
        return -1;
    // No image: its mask bytes follow all the same and are dropped; nothing is drawn.
    if (imageKind != kRecKindPresent)
        return rec_SkipBytes(r, h.maskSize);
    h.image = imageKind;
    BYTE space;
    if (rec_ReadU8(r, &space) != 0)
        return -1;
    h.colourSpace = space;
    // The palette gets a scratch of its own, because h.palette must still point at it when the
    // image data has been read into dataRoom and the image is drawn.
    RecScratch paletteRoom(ch);
    if (rec_SpaceHasPalette(space)) {
        BYTE depth;
        if (rec_ReadU8(r, &depth) != 0 || rec_ReadU16(r, &h.paletteEntries) != 0 ||
            rec_ReadU16(r, &h.paletteBytes) != 0)
            return -1;
        h.colourDepth = depth;
        h.palette = rec_ReadRun(r, paletteRoom, h.paletteBytes);
        if (h.palette == nullptr)
            return -1;
    }
    BYTE order, dataDepth, compression;
    if (rec_ReadU8(r, &order) != 0 || rec_ReadU8(r, &dataDepth) != 0 || rec_ReadU8(r, &compression) != 0 ||
        rec_ReadU32(r, &h.imageSize) != 0)
        return -1;
    h.order = order;
    h.dataDepth = dataDepth;
    h.compression = compression;
    RecScratch dataRoom(ch);
    // The sum is formed in 64 bits, so two large 32-bit sizes cannot wrap to a small run. With a
    // mask of 100 bytes and an image of 400, one run of 500 is read and the image starts at data +
    // 100.
    const BYTE* data = rec_ReadRun(r, dataRoom, ULONGLONG{h.maskSize} + h.imageSize);
    if (data == nullptr)
        return -1;
    // Mask bytes first, image bytes behind them in one block, as the immediate path gives them.
    return rec_Drawn(hbb_DrawImageDirect(ch, &h, data, data + h.maskSize));
}

int rec_PlayBezier(OutputChannel* ch, StoreReader* r)
{
    WORD n;
    float start[2];
    // The start point lies between the count and the curves: n = 2 is followed by 2 floats and
    // then 12 more.
    if (rec_ReadU16(r, &n) != 0 || rec_ReadFloats(r, start) != 0)
        return -1;
    RecScratch room(ch);
    const float* values = rec_ReadFloatRun(r, room, DWORD{n} * 6);
    return values == nullptr ? -1 : rec_Drawn(hbb_DrawBezier(ch, n, start[0], start[1], values));
}


int rec_PlayLine(OutputChannel* ch, StoreReader* r)
{
    return drawLine<false>(ch, r);
}

int rec_PlayLineF(OutputChannel* ch, StoreReader* r)
{
    // Fractions are lost on this path, since the floats reach the same 16-bit call as those of
    // rec_PlayLine.
    return drawLine<true>(ch, r);
}
