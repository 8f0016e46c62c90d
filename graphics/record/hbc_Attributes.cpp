// Emitters of the attribute and clipping commands (class A).
#include "hbc_Emitters.h"

#include "chn_Channel.h"
#include "hbb_Calls.h"
#include "rec_Writer.h"

namespace {

// Grey and RGB are the two spaces the solid, hatch and mask emitters accept; any other is refused
// before a call or a write.
bool colourSpaceKnown(BYTE space)
{
    return space == kRecGrey || space == kRecRgb;
}

// The session's pattern background for the trailing operands of AN and AO; false when there is
// none the record could carry.
bool background(OutputChannel* ch, BYTE* transparency, BYTE* space, DWORD* colour)
{
    const DecomposerSession* s = ch->session;
    // A session whose stored space is neither grey nor RGB counts as having no background, so
    // hatch and mask patterns fail until hbc_SetPatternBackground has stored a usable one.
    if (s == nullptr || !colourSpaceKnown(s->backgroundColourSpace))
        return false;
    *transparency = s->backgroundTransparency;
    *space = s->backgroundColourSpace;
    *colour = s->backgroundColour;
    return true;
}

DWORD maskPatternBytes(WORD width, WORD height)
{
    // Rows are padded to whole bytes: 10 pixels wide and 4 high gives 17 / 8 = 2 bytes a row, 8 in
    // all.
    return (DWORD{width} + 7) / 8 * height;
}

}

int hbc_SetAxis(OutputChannel* ch, float a, float b, float c, float d, float tx, float ty)
{
    // The packet is filled before the mode is looked at, and the bridge call is only wrapped in a
    // lambda. rec_CallThenRecord then decides by the channel's mode which of the two happens. The
    // simple emitters below follow the same pattern, and the order in which fields are appended is
    // the order in the record.
    RecPacket p(kRecSetAxis);
    p.f32(a).f32(b).f32(c).f32(d).f32(tx).f32(ty);
    return rec_CallThenRecord(ch, [&] { return hbb_SetAxis(ch, a, b, c, d, tx, ty); }, p);
}

int hbc_SetRectangleClip(OutputChannel* ch, LONG x1, LONG y1, LONG x2, LONG y2)
{
    RecPacket p(kRecSetRectangleClip);
    // The casts keep the low 16 bits: -1 becomes 0xFFFF and reads back as -1 in an int16, but
    // 40000 would read back as -25536. The call still gets the full LONG values.
    p.u16(static_cast<WORD>(x1)).u16(static_cast<WORD>(y1)).u16(static_cast<WORD>(x2)).u16(static_cast<WORD>(y2));
    return rec_CallThenRecord(ch, [&] { return hbb_SetRectangleClip(ch, x1, y1, x2, y2); }, p);
}

int hbc_SetRectangleClipF(OutputChannel* ch, float x1, float y1, float x2, float y2)
{
    RecPacket p(kRecSetRectangleClipF);
    p.f32(x1).f32(y1).f32(x2).f32(y2);
    return rec_CallThenRecord(ch,
                          [&] {
                              // The bridge takes whole numbers here while the record keeps the
                              // fraction: 10.75 is recorded as a float but called as 10.
                              return hbb_SetRectangleClip(ch, rec_Truncated<LONG>(x1), rec_Truncated<LONG>(y1),
                                                          rec_Truncated<LONG>(x2), rec_Truncated<LONG>(y2));
                          },
                          p);
}

int hbc_ClipPath(OutputChannel* ch)
{
    return rec_CallThenRecord(ch, [&] { return hbb_ClipPath(ch); }, RecPacket(kRecClipPath));
}

int hbc_InitClip(OutputChannel* ch)
{
    return rec_CallThenRecord(ch, [&] { return hbb_InitClip(ch); }, RecPacket(kRecInitClip));
}

int hbc_SetLineWidth(OutputChannel* ch, WORD width)
{
    RecPacket p(kRecSetLineWidth);
    p.u16(width);
    return rec_CallThenRecord(ch, [&] { return hbb_SetLineWidth(ch, width); }, p);
}

int hbc_SetLineWidthF(OutputChannel* ch, float width)
{
    RecPacket p(kRecSetLineWidthF);
    p.f32(width);
    return rec_CallThenRecord(ch, [&] { return hbb_SetLineWidthF(ch, width); }, p);
}

int hbc_SetLineCap(OutputChannel* ch, BYTE cap)
{
    RecPacket p(kRecSetLineCap);
    p.u8(cap);
    return rec_CallThenRecord(ch, [&] { return hbb_SetLineCap(ch, cap); }, p);
}

int hbc_SetLineJoin(OutputChannel* ch, BYTE join)
{
    RecPacket p(kRecSetLineJoin);
    p.u8(join);
    return rec_CallThenRecord(ch, [&] { return hbb_SetLineJoin(ch, join); }, p);
}

int hbc_AdjustStroke(OutputChannel* ch, BYTE value)
{
    RecPacket p(kRecAdjustStroke);
    p.u8(value);
    return rec_CallThenRecord(ch, [&] { return hbb_AdjustStroke(ch, value); }, p);
}

int hbc_SetFillMode(OutputChannel* ch, BYTE mode)
{
    RecPacket p(kRecSetFillMode);
    p.u8(mode);
    return rec_CallThenRecord(ch, [&] { return hbb_SetFillMode(ch, mode); }, p);
}

int hbc_SetDrawMode(OutputChannel* ch, BYTE mode)
{
    RecPacket p(kRecSetDrawMode);
    p.u8(mode);
    return rec_CallThenRecord(ch, [&] { return hbb_SetDrawMode(ch, mode); }, p);
}

int hbc_SetMiterLimit(OutputChannel* ch, BYTE limit)
{
    RecPacket p(kRecSetMiterLimit);
    p.u8(limit);
    return rec_CallThenRecord(ch, [&] { return hbb_SetMiterLimit(ch, limit); }, p);
}

int hbc_SetMiterLimitF(OutputChannel* ch, float limit)
{
    RecPacket p(kRecSetMiterLimitF);
    p.f32(limit);
    return rec_CallThenRecord(ch, [&] { return hbb_SetMiterLimitF(ch, limit); }, p);
}

namespace {

// The two overloads let lineType encode word and float dashes with the same code; each must fill
// exactly sizeof its value type.
void putValue(BYTE* out, WORD v)
{
    rec_PutU16(out, v);
}

void putValue(BYTE* out, float v)
{
    rec_PutFloat(out, v);
}

// AH and Ah: the type alone, or for user dashes the start, a byte count and the lengths.
template <typename Value, typename Call>
int lineType(OutputChannel* ch, WORD opcode, BYTE type, Value start, WORD count, const Value* lengths, Call call)
{
    if (ch == nullptr)
        return -1;
    const WORD mode = ch->mode;
    if (rec_ModeIdle(mode))
        return 0;
    // Checked for every line type and for channels that only call, so the same arguments are
    // accepted or refused alike in each active mode. A null pointer is fine when count is 0.
    if (count > 255 || (count != 0 && lengths == nullptr))
        return -1;
    // The call goes first, so an operation the decomposer refused leaves nothing in the record.
    if (rec_ModeCalls(mode) && call() != 0)
        return -1;
    if (!rec_ModeRecords(mode))
        return 0;
    RecPacket p(opcode);
    p.u8(type);
    if (type != kRecLineTypeDashed)
        return rec_WritePacket(ch, p);
    // Serves twice: first for the start value, then from its beginning again for the lengths. With
    // count held to 255 above, the lengths fit in its 256 places.
    BYTE bytes[sizeof(Value) * 256];
    putValue(bytes, start);
    // The encoded start is appended byte by byte, so the packet code needs no case for the value's
    // width.
    for (DWORD i = 0; i < sizeof(Value); ++i)
        p.u8(bytes[i]);
    // Counts lengths, not bytes. Three word lengths record, after the opcode, the type, a 2-byte
    // start, the byte 3 and then 6 bytes; three float lengths take a 4-byte start and 12 bytes.
    p.u8(static_cast<BYTE>(count));
    if (rec_WritePacket(ch, p) != 0)
        return -1;
    for (WORD i = 0; i < count; ++i)
        putValue(bytes + sizeof(Value) * i, lengths[i]);
    return rec_WriteBytes(ch, static_cast<DWORD>(sizeof(Value)) * count, bytes);
}

}

int hbc_SetLineType(OutputChannel* ch, BYTE type, WORD start, WORD count, const WORD* lengths)
{
    return lineType(ch, kRecSetLineType, type, start, count, lengths,
                    [&] { return hbb_SetLineType(ch, type, start, count, lengths); });
}

int hbc_SetLineTypeF(OutputChannel* ch, BYTE type, float start, WORD count, const float* lengths)
{
    return lineType(ch, kRecSetLineTypeF, type, start, count, lengths,
                    [&] { return hbb_SetLineTypeF(ch, type, start, count, lengths); });
}

int hbc_SetRopMode(OutputChannel* ch, BYTE modeValue, DWORD rop)
{
    RecPacket p(kRecSetRopMode);
    p.u8(modeValue).u32(rop);
    return rec_CallThenRecord(ch, [&] { return hbb_SetRopMode(ch, modeValue, static_cast<LONG>(rop)); }, p);
}

int hbc_SetSolidColor(OutputChannel* ch, BYTE method, BYTE space, DWORD colour)
{
    // Only a channel that would act refuses the space here. A null or idle channel passes on to
    // rec_CallThenRecord, so it answers as in the other emitters.
    if (ch != nullptr && !rec_ModeIdle(ch->mode) && !colourSpaceKnown(space))
        return -1;
    RecPacket p(kRecSetSolidColor);
    p.u8(method).u8(space).colour(space, colour);
    return rec_CallThenRecord(ch, [&] { return hbb_SetSolidColor(ch, method, space, colour); }, p);
}

namespace {

// AN and An: the start point written by the caller, then the rest.
int hatch(OutputChannel* ch, RecPacket& p, LONG x, LONG y, BYTE method, BYTE space, BYTE packed, DWORD colour)
{
    if (ch == nullptr)
        return -1;
    // Comes before the space and background checks, so an idle channel answers 0 even without a
    // session or with an unknown space.
    if (rec_ModeIdle(ch->mode))
        return 0;
    if (!colourSpaceKnown(space))
        return -1;
    BYTE transparency = 0, backSpace = 0;
    DWORD backColour = 0;
    if (!background(ch, &transparency, &backSpace, &backColour))
        return -1;
    // The packet arrives with the opcode and start point already in it, so these fields must
    // follow in record order. That order differs from the call's: the record has packed before the
    // background and the transparency ahead of its space and colour, while the call takes both
    // last.
    p.u8(method).u8(space).colour(space, colour).u8(packed);
    p.u8(transparency).u8(backSpace).colour(backSpace, backColour);
    return rec_CallThenRecord(
        ch,
        [&] {
            return hbb_SetHatchPattern(ch, x, y, method, space, colour, backSpace, backColour, transparency, packed);
        },
        p);
}

// AO and Ao: the start point written by the caller, then the rest; the bits go in their own write.
int mask(OutputChannel* ch, RecPacket& p, LONG x, LONG y, BYTE method, BYTE space, DWORD colour, WORD width,
         WORD height, const BYTE* bits)
{
    const DWORD size = maskPatternBytes(width, height);
    if (ch == nullptr)
        return -1;
    if (rec_ModeIdle(ch->mode))
        return 0;
    // A pattern with no width or no height has size 0 and may come without bits.
    if (!colourSpaceKnown(space) || (size != 0 && bits == nullptr))
        return -1;
    BYTE transparency = 0, backSpace = 0;
    DWORD backColour = 0;
    if (!background(ch, &transparency, &backSpace, &backColour))
        return -1;
    const WORD mode = ch->mode;
    // The polarity is the constant 1 here and again in the packet below; the two must stay equal,
    // or a played record would differ from the direct call.
    if (rec_ModeCalls(mode) && hbb_SetMaskPattern(ch, x, y, method, space, 1, colour, width, height, bits) != 0)
        return -1;
    if (!rec_ModeRecords(mode))
        return 0;
    p.u8(method).u8(space).colour(space, colour).u8(1).u16(width).u16(height);
    // Has no opcode: it continues the same command after the bits. The three writes run in order
    // and stop at the first failure.
    RecPacket tail;
    tail.u8(transparency).u8(backSpace).colour(backSpace, backColour);
    return rec_WritePacket(ch, p) == 0 && rec_WriteBytes(ch, size, bits) == 0 && rec_WritePacket(ch, tail) == 0
               ? 0
               : -1;
}

}

int hbc_SetHatchPattern(OutputChannel* ch, LONG x, LONG y, BYTE method, BYTE space, BYTE packed, DWORD colour)
{
    RecPacket p(kRecSetHatchPattern);
    p.u16(static_cast<WORD>(x)).u16(static_cast<WORD>(y));
    return hatch(ch, p, x, y, method, space, packed, colour);
}

int hbc_SetHatchPatternF(OutputChannel* ch, float x, float y, BYTE method, BYTE space, BYTE packed, DWORD colour)
{
    RecPacket p(kRecSetHatchPatternF);
    p.f32(x).f32(y);
    // The integer and float forms differ only in opcode and in how the start is written. Both give
    // the call whole numbers, so the fraction survives in the record alone.
    return hatch(ch, p, rec_Truncated<LONG>(x), rec_Truncated<LONG>(y), method, space, packed, colour);
}

int hbc_SetMaskPattern(OutputChannel* ch, LONG x, LONG y, BYTE method, BYTE space, DWORD colour, WORD width,
                       WORD height, const BYTE* bits)
{
    RecPacket p(kRecSetMaskPattern);
    p.u16(static_cast<WORD>(x)).u16(static_cast<WORD>(y));
    return mask(ch, p, x, y, method, space, colour, width, height, bits);
}

int hbc_SetMaskPatternF(OutputChannel* ch, float x, float y, BYTE method, BYTE space, DWORD colour, WORD width,
                        WORD height, const BYTE* bits)
{
    RecPacket p(kRecSetMaskPatternF);
    p.f32(x).f32(y);
    return mask(ch, p, rec_Truncated<LONG>(x), rec_Truncated<LONG>(y), method, space, colour, width, height, bits);
}

int hbc_SetRasterPattern(OutputChannel* ch, SHORT x, SHORT y, BYTE method, BYTE space, BYTE depth, WORD width,
                         WORD height, BYTE order, DWORD size, const BYTE* data)
{
    if (ch == nullptr)
        return -1;
    if (rec_ModeIdle(ch->mode))
        return 0;
    // The data's length is the caller's size and is not worked out from width, height and depth,
    // so it must match what they describe.
    if (size != 0 && data == nullptr)
        return -1;
    const WORD mode = ch->mode;
    if (rec_ModeCalls(mode) &&
        hbb_SetRasterPattern(ch, x, y, method, space, depth, width, height, order, size, data) != 0)
        return -1;
    if (!rec_ModeRecords(mode))
        return 0;
    RecPacket p(kRecSetRasterPattern);
    // Unlike hatch and mask patterns, a raster pattern takes no background from the session, and
    // its space goes through as given.
    p.u16(static_cast<WORD>(x)).u16(static_cast<WORD>(y)).u8(method).u8(space).u8(depth).u16(width).u16(height);
    p.u8(order).u32(size);
    return rec_WritePacket(ch, p) == 0 && rec_WriteBytes(ch, size, data) == 0 ? 0 : -1;
}

int hbc_SetPatternBackground(OutputChannel* ch, BYTE, BYTE space, BYTE flag, DWORD colour)
{
    DecomposerSession* s = ch != nullptr ? ch->session : nullptr;
    if (s == nullptr)
        return -1;
    // Nothing is called or recorded now. The values travel in the tail of each later hatch or mask
    // record, so this has to run before the pattern it is meant for. The space is stored
    // unchecked; background() turns an unknown one down when a pattern is set.
    s->backgroundColourSpace = space;
    s->backgroundTransparency = flag == 1 ? 2 : 1;
    s->backgroundColour = colour;
    return 0;
}
