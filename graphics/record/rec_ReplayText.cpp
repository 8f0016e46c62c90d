// Replay of class D: text.
#include <cstring>

#include "rec_ReplayHandlers.h"

namespace {

// DC and DD share a layout; DC's colour becomes the pattern background colour.
template <bool KeepColour>
int textBackground(OutputChannel* ch, StoreReader* r)
{
    WORD n, m, space;
    DWORD colour;
    if (rec_SkipBytes(r, 4 + 4 + 1) != 0 || rec_ReadU16(r, &n) != 0 || rec_SkipBytes(r, ULONGLONG{n} * 4) != 0 ||
        rec_ReadU16(r, &m) != 0 || rec_SkipBytes(r, m) != 0 || rec_SkipBytes(r, 1 + 2 + 2) != 0 ||
        rec_ReadU16(r, &space) != 0)
        return -1;
    if ((space == kRecGrey ? rec_ReadGrey(r, &colour) : rec_ReadRgb(r, &colour)) != 0 || rec_SkipBytes(r, 2 + 4 * 4) != 0)
        return -1;
    if (KeepColour && ch->session != nullptr)
        ch->session->backgroundColour = colour;
    return 0;
}

}

int rec_PlayIgnorePoint(OutputChannel* ch, StoreReader* r)
{
    SHORT p[2];
    if (rec_ReadShorts(r, p) != 0 || rec_SkipBytes(r, 4) != 0)
        return -1;
    return rec_Drawn(hbb_IgnorePoint(ch, p[0], p[1]));
}

int rec_PlayDropDA(OutputChannel*, StoreReader* r)
{
    BYTE n;
    if (rec_SkipBytes(r, 5 * 4 + 8) != 0 || rec_ReadU8(r, &n) != 0)
        return -1;
    return rec_SkipBytes(r, ULONGLONG{n} + 2);
}

// A run whose length is the low 18 bits of its first four bytes, those included.
int rec_PlayDropDH(OutputChannel*, StoreReader* r)
{
    DWORD head;
    if (rec_SkipBytes(r, 4) != 0 || rec_ReadU32(r, &head) != 0)
        return -1;
    const DWORD length = head & 0x3FFFF;
    return length < 4 ? -1 : rec_SkipBytes(r, length - 4);
}

// The glyph record whole: four bytes, its little-endian length (these eight included), the data.
int rec_PlayGlyphData(OutputChannel* ch, StoreReader* r)
{
    float place[2];
    DWORD count;
    BYTE head[kRecGlyphHeadBytes];
    if (rec_ReadFloats(r, place) != 0 || rec_ReadU32(r, &count) != 0 || rec_ReadBytes(r, head, sizeof head) != 0)
        return -1;
    const DWORD length = rec_GetU32LittleEndian(head + 4);
    if (length < sizeof head || rec_CheckRun(r, length - sizeof head) != 0)
        return -1;
    RecScratch room(ch);
    BYTE* record = room.take(length);
    if (record == nullptr)
        return -1;
    std::memcpy(record, head, sizeof head);
    if (rec_ReadBytes(r, record + sizeof head, length - sizeof head) != 0)
        return -1;
    hbb_DrawDataFont(ch, place[0], place[1], static_cast<LONG>(count), record);
    return 0;
}


int rec_PlayTextBackground(OutputChannel* ch, StoreReader* r)
{
    return textBackground<true>(ch, r);
}

int rec_PlayDropDD(OutputChannel* ch, StoreReader* r)
{
    return textBackground<false>(ch, r);
}
