// The attributes the filter sends only when they changed.
#include <cstring>

#include "Memory.h"
#include "gsf_Filter.h"

namespace {

// Compared with the type as the caller gave it, before it is narrowed to a byte.
constexpr LONG kDashed = 6;

// A comparison never matches while filtering is off.
bool unchanged(const GraphicsState* s, bool equal)
{
    return s->filtering != 0 && equal;
}

// A whole number in lo..hi; NaN and values out of range are not.
bool whole(float v, float lo, float hi)
{
    // The range test stands first because converting NaN or a float too large for LONG is
    // undefined; && keeps the cast from running for them. 2.5 casts to 2, which is not equal to
    // 2.5, so it is no whole number.
    return v >= lo && v <= hi && v == static_cast<float>(static_cast<LONG>(v));
}

// A one-byte attribute compared by its low byte.
template <typename Emit>
int setByte(GraphicsStateFilter* filter, LONG GraphicsState::*field, LONG value, Emit emit)
{
    if (filter == nullptr)
        return -1;
    GraphicsState* s = filter->state;
    // What is kept is 0..255, so the -1 that gst_Reset puts in these fields equals no setting and
    // the first one after a reset is sent. 0x101 after 1 counts as unchanged.
    const LONG low = value & 0xFF;
    if (unchanged(s, s->*field == low))
        return 0;
    if (emit(filter->channel, static_cast<BYTE>(low)) != 0)
        return -1;
    s->*field = low;
    return 0;
}

// A one-byte attribute compared by its 16 bits.
template <typename Emit>
int setShort(GraphicsStateFilter* filter, SHORT GraphicsState::*field, LONG value, Emit emit)
{
    if (filter == nullptr)
        return -1;
    GraphicsState* s = filter->state;
    // All 16 bits are compared though one byte is sent: 0x101 after 1 goes out again, as the byte
    // 1. A reset leaves 0 in the fields used here, so with filtering on a first setting of 0 sends
    // nothing.
    const auto v = static_cast<SHORT>(value);
    if (unchanged(s, s->*field == v))
        return 0;
    if (emit(filter->channel, static_cast<BYTE>(value)) != 0)
        return -1;
    s->*field = v;
    return 0;
}

// A float attribute: its integer form for a whole number in 0..most, else the float form.
template <typename EmitWhole, typename EmitFloat>
int setFloat(GraphicsStateFilter* filter, float GraphicsState::*field, float value, float most, EmitWhole emitWhole,
             EmitFloat emitFloat)
{
    if (filter == nullptr)
        return -1;
    GraphicsState* s = filter->state;
    // NaN equals nothing, itself included, so the NaN that gst_Reset stores as line width makes
    // the next width go out.
    if (unchanged(s, s->*field == value))
        return 0;
    // With a limit of 32767, 3.0 takes the integer form; 3.5, 40000.0, a negative value and NaN
    // take the float form.
    const int rc = whole(value, 0.0f, most) ? emitWhole(filter->channel, value) : emitFloat(filter->channel, value);
    if (rc != 0)
        return -1;
    s->*field = value;
    return 0;
}

}

int gsf_SetAxis(GraphicsStateFilter* filter, const float* matrix)
{
    if (filter == nullptr || matrix == nullptr)
        return -1;
    GraphicsState* s = filter->state;
    // The bytes are compared, not the numbers: 0.0 and -0.0 differ, and the matrix is then sent
    // again. The caller must supply as many floats as the state's matrix holds.
    if (unchanged(s, std::memcmp(s->matrix, matrix, sizeof s->matrix) == 0))
        return 0;
    if (hbc_SetAxis(filter->channel, matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]) != 0)
        return -1;
    std::memcpy(s->matrix, matrix, sizeof s->matrix);
    return 0;
}

int gsf_StoreAxis(GraphicsStateFilter* filter, const float* matrix)
{
    if (filter == nullptr || matrix == nullptr)
        return -1;
    // With filtering on, a later gsf_SetAxis with the same matrix finds it here and sends nothing.
    // So the matrix must already be in force by some other way.
    std::memcpy(filter->state->matrix, matrix, sizeof filter->state->matrix);
    return 0;
}

int gsf_SetLineWidth(GraphicsStateFilter* filter, float width)
{
    // setFloat calls the integer form just for whole widths in 0..32767, so the cast to WORD loses
    // nothing.
    return setFloat(filter, &GraphicsState::lineWidth, width, 32767.0f,
                    [](OutputChannel* ch, float w) { return hbc_SetLineWidth(ch, static_cast<WORD>(w)); },
                    hbc_SetLineWidthF);
}

int gsf_SetLineCap(GraphicsStateFilter* filter, LONG cap)
{
    return setByte(filter, &GraphicsState::lineCap, cap, hbc_SetLineCap);
}

int gsf_SetLineJoin(GraphicsStateFilter* filter, LONG join)
{
    return setByte(filter, &GraphicsState::lineJoin, join, hbc_SetLineJoin);
}

int gsf_AdjustStroke(GraphicsStateFilter* filter, LONG value)
{
    return setByte(filter, &GraphicsState::adjustStroke, value, hbc_AdjustStroke);
}

int gsf_SetMiterLimit(GraphicsStateFilter* filter, float limit)
{
    // The integer form is one byte here: 10.0 goes as 10, while 10.5 and 128.0 go as floats.
    return setFloat(filter, &GraphicsState::miterLimit, limit, 127.0f,
                    [](OutputChannel* ch, float l) { return hbc_SetMiterLimit(ch, static_cast<BYTE>(l)); },
                    hbc_SetMiterLimitF);
}

int gsf_SetFillMode(GraphicsStateFilter* filter, LONG mode)
{
    return setShort(filter, &GraphicsState::fillMode, mode, hbc_SetFillMode);
}

int gsf_SetDrawMode(GraphicsStateFilter* filter, LONG mode)
{
    return setShort(filter, &GraphicsState::drawMode, mode, hbc_SetDrawMode);
}

int gsf_SetRopMode(GraphicsStateFilter* filter, LONG modeValue, LONG rop)
{
    if (filter == nullptr)
        return -1;
    GraphicsState* s = filter->state;
    const auto value = static_cast<BYTE>(modeValue);
    // The mode is compared as the byte that is sent, the ROP with all its bits; a change in either
    // sends both.
    if (unchanged(s, s->ropModeValue == value && s->rop == rop))
        return 0;
    if (hbc_SetRopMode(filter->channel, value, static_cast<DWORD>(rop)) != 0)
        return -1;
    s->ropModeValue = value;
    s->rop = rop;
    // The decomposer takes the colour anew after a ROP change.
    gst_ForgetSolidColour(s);
    return 0;
}

int gsf_SetSolidColor(GraphicsStateFilter* filter, LONG method, LONG space, const BYTE* colour)
{
    if (colour == nullptr)
        return -1;
    // The colour becomes one number, so a single comparison covers all its bytes: grey 0x80 gives
    // 0x808080. A null filter is answered by the function called.
    return gsf_SetSolidColorValue(filter, method, space, gsf_ColourOf(space, colour));
}

int gsf_SetSolidColorValue(GraphicsStateFilter* filter, LONG method, LONG space, LONG c)
{
    if (filter == nullptr)
        return -1;
    GraphicsState* s = filter->state;
    const auto m = static_cast<BYTE>(method), sp = static_cast<BYTE>(space);
    // gst_ForgetSolidColour leaves a colour of -1, outside the 0..0xFFFFFF that gsf_ColourOf
    // gives, so the next such colour is sent even if it is the one used before.
    if (unchanged(s, s->colourDrawMethod == m && s->colourSpace == sp && s->colour == c))
        return 0;
    if (hbc_SetSolidColor(filter->channel, m, sp, static_cast<DWORD>(c)) != 0)
        return -1;
    s->colourDrawMethod = m;
    s->colourSpace = sp;
    s->colour = c;
    // Solid colour and raster pattern replace each other, so at most one is held as current.
    // Without this, going back to the earlier pattern would look unchanged and would not be sent.
    gst_FreeRasterCopy(s);
    return 0;
}

int gsf_SetRasterPattern(GraphicsStateFilter* filter, LONG x, LONG y, BYTE method, BYTE space, BYTE depth,
                         WORD width, WORD height, BYTE order, DWORD size, const BYTE* data)
{
    if (filter == nullptr || (size != 0 && data == nullptr))
        return -1;
    GraphicsState* s = filter->state;
    // A null copy means that no pattern is current; the other raster fields may then still hold
    // old values, so the pointer is tested first. The data comes last, once the sizes are known to
    // be equal, so memcmp stays inside both blocks.
    const bool same = s->rasterData != nullptr && s->rasterX == x && s->rasterY == y &&
                      s->rasterDrawMethod == method && s->rasterColourSpace == space && s->rasterDepth == depth &&
                      s->rasterWidth == width && s->rasterHeight == height && s->rasterOrder == order &&
                      s->rasterSize == size && (size == 0 || std::memcmp(s->rasterData, data, size) == 0);
    if (unchanged(s, same))
        return 0;
    // The copy is made first so that a pattern sent is always one the state can compare with.
    auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size != 0 ? size : 1));
    if (copy == nullptr)
        return -1;
    // A pattern of size 0 still gets a block of one byte, since a null pointer would mean that
    // there is no pattern.
    if (size != 0)
        std::memcpy(copy, data, size);
    if (hbc_SetRasterPattern(filter->channel, static_cast<SHORT>(x), static_cast<SHORT>(y), method, space, depth,
                             width, height, order, size, data) != 0) {
        // The state has not been touched yet and still describes the last pattern sent; only the
        // new copy has to go.
        GlobalFree(copy);
        return -1;
    }
    // Frees the old copy before its pointer is overwritten, else it would leak. From the next line
    // on the state owns the new copy.
    gst_FreeRasterCopy(s);
    s->rasterData = copy;
    s->rasterX = x;
    s->rasterY = y;
    s->rasterDrawMethod = method;
    s->rasterColourSpace = space;
    s->rasterDepth = depth;
    s->rasterWidth = width;
    s->rasterHeight = height;
    s->rasterOrder = order;
    s->rasterSize = size;
    // The counterpart of the gst_FreeRasterCopy in gsf_SetSolidColorValue: the same solid colour
    // must be sent again after a pattern.
    gst_ForgetSolidColour(s);
    return 0;
}

int gsf_SetLineType(GraphicsStateFilter* filter, LONG type, float start, LONG count, const float* values)
{
    if (filter == nullptr)
        return -1;
    GraphicsState* s = filter->state;
    const auto t = static_cast<BYTE>(type);
    // For these types start, count and values are neither checked nor read, so null values are
    // accepted with any count.
    if (type != kDashed) {
        if (unchanged(s, s->lineType == t))
            return 0;
        // The record carries the type alone; the call gets no more, so a replay draws the same.
        if (hbc_SetLineType(filter->channel, t, 0, 0, nullptr) != 0)
            return -1;
        s->lineType = t;
        return 0;
    }
    // 255 is also the size of the array on the stack below, so the test must come before the
    // loops.
    if (count < 0 || count > 255 || (count != 0 && values == nullptr))
        return -1;
    // One value decides for all: dashes of 4 and 2.5 both go as floats, as does a whole dash of
    // 40000.
    bool fits = whole(start, 0.0f, 32767.0f);
    for (LONG i = 0; fits && i < count; ++i)
        fits = whole(values[i], 0.0f, 32767.0f);
    int rc;
    if (fits) {
        WORD lengths[255];
        for (LONG i = 0; i < count; ++i)
            lengths[i] = static_cast<WORD>(values[i]);
        rc = hbc_SetLineType(filter->channel, t, static_cast<WORD>(start), static_cast<WORD>(count), lengths);
    } else {
        rc = hbc_SetLineTypeF(filter->channel, t, start, static_cast<WORD>(count), values);
    }
    if (rc != 0)
        return -1;
    // User dashes are never compared: the next line type is sent again.
    s->lineType = 255;
    return 0;
}

int gsf_SetLineTypeInt(GraphicsStateFilter* filter, LONG type, LONG start, LONG count, const LONG* values)
{
    // Tested for every type, unlike in gsf_SetLineType, because the values are converted before
    // the type is looked at. Floats hold whole numbers exactly up to 16777216; larger lengths may
    // be rounded.
    if (count < 0 || count > 255 || (count != 0 && values == nullptr))
        return -1;
    float lengths[255];
    for (LONG i = 0; i < count; ++i)
        lengths[i] = static_cast<float>(values[i]);
    return gsf_SetLineType(filter, type, static_cast<float>(start), count, lengths);
}

int gsf_SetPatternBackground(GraphicsStateFilter* filter, BYTE method, BYTE space, BYTE flag, const BYTE* colour)
{
    if (filter == nullptr || colour == nullptr)
        return -1;
    GraphicsState* s = filter->state;
    const LONG c = gsf_ColourOf(space, colour);
    // A reset leaves all four fields 0, so with filtering on, a first background of method 0,
    // space 0, flag 0 and black sends nothing.
    if (unchanged(s, s->backgroundDrawMethod == method && s->backgroundColourSpace == space &&
                         s->backgroundFlag == flag && s->backgroundColour == c))
        return 0;
    if (hbc_SetPatternBackground(filter->channel, method, space, flag, static_cast<DWORD>(c)) != 0)
        return -1;
    s->backgroundDrawMethod = method;
    s->backgroundColourSpace = space;
    s->backgroundFlag = flag;
    s->backgroundColour = c;
    return 0;
}

int gsf_SetGraphicsMode(GraphicsStateFilter* filter, LONG first, LONG second)
{
    if (filter == nullptr)
        return -1;
    GraphicsState* s = filter->state;
    // The two values travel together: a change in one sends both. A reset sets both to -1.
    if (unchanged(s, s->graphicsMode[0] == first && s->graphicsMode[1] == second))
        return 0;
    if (hbc_SetGraphicsMode(filter->channel, first, second) != 0)
        return -1;
    s->graphicsMode[0] = first;
    s->graphicsMode[1] = second;
    return 0;
}

int gsf_SetPatternResolution(GraphicsStateFilter* filter, LONG selector, LONG resolution)
{
    if (filter == nullptr)
        return -1;
    GraphicsState* s = filter->state;
    // A reference, so that the test and the store below use the same slot. gst_Reset leaves these
    // slots alone; gst_ClearPatternResolution sets them to 0.
    SHORT& kept = s->patternResolution[selector == 1 ? 0 : 1];
    // Compared by the same 16 bits that are sent: 66136 (0x10258) after 600 (0x258) counts as
    // unchanged.
    const auto r = static_cast<SHORT>(resolution);
    if (unchanged(s, kept == r))
        return 0;
    if (hbc_SetPatternResolution(filter->channel, selector, static_cast<WORD>(resolution)) != 0)
        return -1;
    kept = r;
    return 0;
}
