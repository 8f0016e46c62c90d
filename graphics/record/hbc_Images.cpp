// Emitters of images, image masks, their data and glyph data (Cp, Cq, raw payloads, DE).
#include "hbb_Calls.h"
#include "hbc_Emitters.h"
#include "rec_Writer.h"

namespace {

bool kindKnown(BYTE kind)
{
    return kind == kRecKindPresent || kind == kRecKindAbsent;
}

// What the recorded form can carry: known kinds, no size behind an absent part (the reader
// would not know to skip it), sizes whose sum fits 32 bits, and a palette only where the tail
// holds one.
bool imageHeaderSound(const HbImageHeader& h)
{
    if (!kindKnown(h.maskKind) || !kindKnown(h.imageKind))
        return false;
    if ((h.maskKind == kRecKindAbsent && h.maskSize != 0) || (h.imageKind == kRecKindAbsent && h.imageSize != 0))
        return false;
    // Widened before adding, since two sizes of 0x80000000 would wrap to 0 in 32 bits and pass.
    if (ULONGLONG{h.maskSize} + h.imageSize > 0xFFFFFFFFull)
        return false;
    if (h.paletteBytes != 0 && (h.palette == nullptr || !rec_SpaceHasPalette(h.colourSpace)))
        return false;
    return true;
}

// Copies field by field into the bridge's own type. The palette is handed over as a pointer, so
// the caller's bytes must stay valid during the call.
HbbImageHeader bridgeHeader(const HbImageHeader& h)
{
    HbbImageHeader b{};
    b.x = h.x;
    b.y = h.y;
    b.a = h.a;
    b.b = h.b;
    b.c = h.c;
    b.d = h.d;
    b.tx = h.tx;
    b.ty = h.ty;
    b.width = h.width;
    b.height = h.height;
    b.mask = h.maskKind;
    b.polarity = h.polarity;
    b.maskSize = h.maskSize;
    b.image = h.imageKind;
    b.colourSpace = h.colourSpace;
    b.colourDepth = h.colourDepth;
    b.paletteEntries = h.paletteEntries;
    b.paletteBytes = h.paletteBytes;
    b.palette = h.palette;
    b.order = h.order;
    b.dataDepth = h.dataDepth;
    b.compression = h.compression;
    b.imageSize = h.imageSize;
    return b;
}

DWORD glyphLength(const GlyphRecord* glyph)
{
    // Assembled from four bytes in fixed order, so it depends neither on the machine's byte order
    // nor on the block's alignment.
    return rec_GetU32LittleEndian(glyph->length);
}

}

int hbc_DrawImageMask(OutputChannel* ch, const HbMaskHeader* header)
{
    // The packet is filled from the header before the mode is known, so a null header fails even
    // on an idle channel.
    if (ch == nullptr || header == nullptr)
        return -1;
    const HbMaskHeader& m = *header;
    RecPacket p(kRecDrawImageMask);
    p.f32(m.x).f32(m.y).u16(m.width).u16(m.height).u8(m.polarity);
    p.f32(m.a).f32(m.b).f32(m.c).f32(m.d).f32(m.tx).f32(m.ty).u32(m.maskSize);
    return rec_CallThenRecord(ch,
                              [&] {
                                  const HbbMaskHeader b{m.x, m.y, m.width, m.height, m.polarity, m.a, m.b,
                                                        m.c, m.d,   m.tx,  m.ty,    m.maskSize};
                                  return hbb_DrawImageMask(ch, &b);
                              },
                              p);
}

int hbc_DrawImage(OutputChannel* ch, const HbImageHeader* header)
{
    if (ch == nullptr || header == nullptr)
        return -1;
    // Tested before the header is judged: an idle channel answers 0 for a header that an active
    // one would refuse.
    if (rec_ModeIdle(ch->mode))
        return 0;
    const HbImageHeader& h = *header;
    if (!imageHeaderSound(h))
        return -1;
    RecPacket p(kRecDrawImage);
    p.f32(h.x).f32(h.y).f32(h.a).f32(h.b).f32(h.c).f32(h.d).f32(h.tx).f32(h.ty).u16(h.width).u16(h.height);
    p.u8(h.maskKind);
    // The kind byte tells a reader whether these two fields follow, so an absent mask records the
    // kind alone.
    if (h.maskKind == kRecKindPresent)
        p.u8(h.polarity).u32(h.maskSize);
    p.u8(h.imageKind);
    const int rc = rec_CallThenRecord(
        ch,
        [&] {
            const HbbImageHeader b = bridgeHeader(h);
            return hbb_DrawImage(ch, &b);
        },
        p);
    // The tail is written only after the call and the first part succeeded. It looks at the mode
    // itself, so a channel that only calls gets 0 from it.
    return rc != 0 ? -1 : hbc_WriteImageTail(ch, header);
}

int hbc_WriteImageTail(OutputChannel* ch, const HbImageHeader* header)
{
    if (ch == nullptr || header == nullptr)
        return -1;
    const HbImageHeader& h = *header;
    if (!rec_ModeRecords(ch->mode) || h.imageKind != kRecKindPresent)
        return 0;
    RecPacket p;
    p.u8(h.colourSpace);
    if (rec_SpaceHasPalette(h.colourSpace)) {
        // Repeats part of imageHeaderSound because this function can be called directly, without
        // hbc_DrawImage having checked the header.
        if (h.paletteBytes != 0 && h.palette == nullptr)
            return -1;
        // For 256 entries in 768 bytes the tail is 6 bytes up to here, the 768 palette bytes, then
        // 7 more, 781 in all. Without a palette it is 8 bytes.
        p.u8(h.colourDepth).u16(h.paletteEntries).u16(h.paletteBytes);
        if (rec_WritePacket(ch, p) != 0 || rec_WriteBytes(ch, h.paletteBytes, h.palette) != 0)
            return -1;
        // Starts an empty packet, or the fields just written would go out a second time.
        p = RecPacket();
    }
    p.u8(h.order).u8(h.dataDepth).u8(h.compression).u32(h.imageSize);
    return rec_WritePacket(ch, p);
}

int hbc_SendImageData(OutputChannel* ch, const BYTE* bytes, DWORD length)
{
    if (ch == nullptr)
        return -1;
    const WORD mode = ch->mode;
    if (rec_ModeIdle(mode))
        return 0;
    if (bytes == nullptr && length != 0)
        return -1;
    if (rec_ModeCalls(mode) && hbb_SendImageData(ch, bytes, length) != 0)
        return -1;
    // The bytes go in bare, with no opcode or length of their own. A reader can only count them
    // off by the sizes in the image header, so the pieces sent must add up to those sizes.
    return rec_ModeRecords(mode) ? rec_WriteBytes(ch, length, bytes) : 0;
}

int hbc_DrawDataFont(OutputChannel* ch, float x, float y, DWORD count, const GlyphRecord* glyph)
{
    if (ch == nullptr)
        return -1;
    const WORD mode = ch->mode;
    if (rec_ModeIdle(mode))
        return 0;
    // The block's length counts its own 8 leading bytes, so a smaller value cannot be right;
    // exactly 8 is a block without glyph data.
    if (glyph == nullptr || glyphLength(glyph) < kRecGlyphHeadBytes)
        return -1;
    if (rec_ModeCalls(mode) && hbb_DrawDataFont(ch, x, y, static_cast<LONG>(count), glyph) != 0)
        return -1;
    if (!rec_ModeRecords(mode))
        return 0;
    RecPacket p(kRecDrawDataFont);
    p.f32(x).f32(y).u32(count);
    // The whole block is recorded, leading bytes included, so its length travels inside it and
    // needs no separate field.
    return rec_WritePacket(ch, p) == 0 && rec_WriteBytes(ch, glyphLength(glyph), glyph) == 0 ? 0 : -1;
}

int hbc_DrawDataFontAt(OutputChannel* ch, LONG x, LONG y, const GlyphRecord* glyph)
{
    // Both short forms pass a count of 0. A float holds whole numbers exactly up to 16777216, far
    // beyond the int16 range of other recorded coordinates.
    return hbc_DrawDataFont(ch, static_cast<float>(x), static_cast<float>(y), 0, glyph);
}

int hbc_DrawDataFontF(OutputChannel* ch, float x, float y, const GlyphRecord* glyph)
{
    return hbc_DrawDataFont(ch, x, y, 0, glyph);
}
