// Replay of class A: attributes, clipping and patterns.
#include "rec_ReplayHandlers.h"

namespace {

// Float changes only how the start point is read; the rest of the layout is the same. The record
// holds packed and transparency between the two colours, while the wrapper takes them last and in
// the other order, so the reads must keep the record's order.
template <bool Float>
int hatchPattern(OutputChannel* ch, StoreReader* r)
{
    LONG x, y;
    BYTE method, frontSpace, packed, transparency, backSpace;
    DWORD front, back;
    if (rec_ReadStart<Float>(r, &x, &y) != 0 || rec_ReadU8(r, &method) != 0 || rec_ReadU8(r, &frontSpace) != 0 ||
        rec_ReadColour(r, frontSpace, &front) != 0 || rec_ReadU8(r, &packed) != 0 || rec_ReadU8(r, &transparency) != 0 ||
        rec_ReadU8(r, &backSpace) != 0 || rec_ReadColour(r, backSpace, &back) != 0)
        return -1;
    return rec_Drawn(hbb_SetHatchPattern(ch, x, y, method, frontSpace, front, backSpace, back, transparency, packed));
}

// The background it carries stays in the session for later patterns; a refused pattern does not
// stop the replay.
template <bool Float>
int maskPattern(OutputChannel* ch, StoreReader* r)
{
    LONG x, y;
    BYTE method, frontSpace, polarity, transparency, backSpace;
    DWORD front, back;
    WORD width, height;
    if (rec_ReadStart<Float>(r, &x, &y) != 0 || rec_ReadU8(r, &method) != 0 || rec_ReadU8(r, &frontSpace) != 0 ||
        rec_ReadColour(r, frontSpace, &front) != 0 || rec_ReadU8(r, &polarity) != 0 || rec_ReadU16(r, &width) != 0 ||
        rec_ReadU16(r, &height) != 0)
        return -1;
    RecScratch room(ch);
    // Each row of the mask is padded to whole bytes: a width of 10 gives 2 bytes, so a height of 3
    // makes a run of 6.
    const BYTE* bits = rec_ReadRun(r, room, ULONGLONG{(width + 7u) / 8u} * height);
    if (bits == nullptr || rec_ReadU8(r, &transparency) != 0 || rec_ReadU8(r, &backSpace) != 0 ||
        rec_ReadColour(r, backSpace, &back) != 0)
        return -1;
    // The session changes only after the last operand has been read, so a command cut short leaves
    // the old background in place.
    if (DecomposerSession* s = ch->session) {
        s->backgroundColourSpace = backSpace;
        s->backgroundTransparency = transparency;
        s->backgroundColour = back;
    }
    hbb_SetMaskPattern(ch, x, y, method, frontSpace, polarity, front, width, height, bits);
    return 0;
}

}

int rec_PlayRectangleClip(OutputChannel* ch, StoreReader* r)
{
    SHORT v[4];
    return rec_ReadShorts(r, v) != 0 ? -1 : rec_Drawn(hbb_SetRectangleClip(ch, v[0], v[1], v[2], v[3]));
}

int rec_PlayRectangleClipF(OutputChannel* ch, StoreReader* r)
{
    float v[4];
    if (rec_ReadFloats(r, v) != 0)
        return -1;
    // Fractions are dropped toward zero, so 12.9 becomes 12 and -3.7 becomes -3, and the float
    // form reaches the same wrapper as the integer one.
    return rec_Drawn(hbb_SetRectangleClip(ch, rec_Truncated<LONG>(v[0]), rec_Truncated<LONG>(v[1]), rec_Truncated<LONG>(v[2]),
                                      rec_Truncated<LONG>(v[3])));
}

int rec_PlayAdjustStroke(OutputChannel* ch, StoreReader* r)
{
    BYTE v;
    return rec_ReadU8(r, &v) != 0 ? -1 : rec_Drawn(hbb_AdjustStroke(ch, v));
}

int rec_PlayLineType(OutputChannel* ch, StoreReader* r)
{
    BYTE type;
    if (rec_ReadU8(r, &type) != 0)
        return -1;
    // Other types have no further operands in the record; reading a start and a count here would
    // consume the next command.
    if (type != kRecLineTypeDashed)
        return rec_Drawn(hbb_SetLineType(ch, type, 0, 0, nullptr));
    WORD start;
    BYTE count;
    // The count is one byte, so 255 entries hold the longest list a command can carry.
    WORD dashes[255];
    if (rec_ReadU16(r, &start) != 0 || rec_ReadU8(r, &count) != 0 || rec_ReadU16Array(r, dashes, count) != 0)
        return -1;
    // A dashed type with a count of 0 is passed on with a null list, so the wrapper is not pointed
    // at the unfilled array.
    return rec_Drawn(hbb_SetLineType(ch, type, start, count, count != 0 ? dashes : nullptr));
}

int rec_PlayLineTypeF(OutputChannel* ch, StoreReader* r)
{
    BYTE type;
    if (rec_ReadU8(r, &type) != 0)
        return -1;
    // As in the integer form, only the dashed type goes on to read a start, a count and dashes,
    // here with the start and dashes as floats.
    if (type != kRecLineTypeDashed)
        return rec_Drawn(hbb_SetLineTypeF(ch, type, 0, 0, nullptr));
    float start;
    BYTE count;
    float dashes[255];
    if (rec_ReadFloat(r, &start) != 0 || rec_ReadU8(r, &count) != 0 || rec_ReadFloatArray(r, dashes, count) != 0)
        return -1;
    return rec_Drawn(hbb_SetLineTypeF(ch, type, start, count, count != 0 ? dashes : nullptr));
}

int rec_PlayRopMode(OutputChannel* ch, StoreReader* r)
{
    BYTE mode;
    DWORD rop;
    if (rec_ReadU8(r, &mode) != 0 || rec_ReadU32(r, &rop) != 0)
        return -1;
    return rec_Drawn(hbb_SetRopMode(ch, mode, static_cast<LONG>(rop)));
}

int rec_PlaySolidColour(OutputChannel* ch, StoreReader* r)
{
    BYTE method, space;
    DWORD colour;
    // The space must be read first, because it decides how the colour is read: one byte for grey,
    // three for RGB. Another space fails without a reader error, which rec_Replay reports as -4.
    if (rec_ReadU8(r, &method) != 0 || rec_ReadU8(r, &space) != 0 || rec_ReadColour(r, space, &colour) != 0)
        return -1;
    return rec_Drawn(hbb_SetSolidColor(ch, method, space, colour));
}

int rec_PlayRasterPattern(OutputChannel* ch, StoreReader* r)
{
    SHORT start[2];
    BYTE method, space, depth, order;
    WORD width, height;
    DWORD size;
    if (rec_ReadShorts(r, start) != 0 || rec_ReadU8(r, &method) != 0 || rec_ReadU8(r, &space) != 0 ||
        rec_ReadU8(r, &depth) != 0 || rec_ReadU16(r, &width) != 0 || rec_ReadU16(r, &height) != 0 ||
        rec_ReadU8(r, &order) != 0 || rec_ReadU32(r, &size) != 0)
        return -1;
    // The data lives in room, which is released when this handler returns, so it must stay in
    // scope until the wrapper call is done.
    RecScratch room(ch);
    const BYTE* data = rec_ReadRun(r, room, size);
    if (data == nullptr)
        return -1;
    // The wrapper's answer is not used: the whole command has been read, so the reader stands at
    // the next opcode and the replay goes on even if the pattern is refused.
    hbb_SetRasterPattern(ch, start[0], start[1], method, space, depth, width, height, order, size, data);
    return 0;
}

int rec_PlayAxis(OutputChannel* ch, StoreReader* r)
{
    float m[6];
    // All six values are read before the call, so a command cut short does not set a partial axis.
    return rec_ReadFloats(r, m) != 0 ? -1 : rec_Drawn(hbb_SetAxis(ch, m[0], m[1], m[2], m[3], m[4], m[5]));
}


// The class table needs plain functions of the RecHandler shape, so this and the next three give
// the file-local templates names it can refer to.
int rec_PlayHatchPattern(OutputChannel* ch, StoreReader* r)
{
    return hatchPattern<false>(ch, r);
}

int rec_PlayHatchPatternF(OutputChannel* ch, StoreReader* r)
{
    return hatchPattern<true>(ch, r);
}

int rec_PlayMaskPattern(OutputChannel* ch, StoreReader* r)
{
    return maskPattern<false>(ch, r);
}

int rec_PlayMaskPatternF(OutputChannel* ch, StoreReader* r)
{
    return maskPattern<true>(ch, r);
}
