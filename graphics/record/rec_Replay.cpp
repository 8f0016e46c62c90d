#include "rec_Replay.h"

#include <array>
#include <cmath>
#include <limits>

#include "chn_Channel.h"
#include "hbb_Calls.h"
#include "rec_StoreReader.h"

namespace {

// A handler reads its command's operands and draws it: 0, or -1.
using Handler = int (*)(OutputChannel*, StoreReader*);

constexpr BYTE kGrey = 3;
constexpr BYTE kRgb = 4;
constexpr BYTE kHasData = 2; // mask and image kinds: the data follows
constexpr BYTE kDashedLine = 6;
constexpr const char* kStoreDataError = "Store Data Error";

int drawn(int rc)
{
    return rc == 0 ? 0 : -1;
}

int refused(const char* detail)
{
    hbb_Trace(kStoreDataError, detail);
    return -1;
}

// Float positions for integer calls: truncated, NaN as 0, clamped to the type's range.
template <typename T>
T truncated(float v)
{
    if (std::isnan(v))
        return 0;
    constexpr float low = static_cast<float>(std::numeric_limits<T>::min());
    constexpr float high = -low; // the first value past the maximum: a power of two
    if (v <= low)
        return std::numeric_limits<T>::min();
    if (v >= high)
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

template <size_t N>
int readFloats(StoreReader* r, float (&out)[N])
{
    for (float& v : out)
        if (rec_ReadFloat(r, &v) != 0)
            return -1;
    return 0;
}

template <size_t N>
int readShorts(StoreReader* r, SHORT (&out)[N])
{
    for (SHORT& v : out)
        if (rec_ReadS16(r, &v) != 0)
            return -1;
    return 0;
}

// A colour of a grey or RGB space as 0x00RRGGBB; -1 for another space (the reader keeps no
// error: the command is refused, not cut).
int readColour(StoreReader* r, BYTE space, DWORD* colour)
{
    if (space == kGrey)
        return rec_ReadGrey(r, colour);
    if (space == kRgb)
        return rec_ReadRgb(r, colour);
    return -1;
}

// A start point in its integer (int16) or float form, as the integer the pattern calls take.
template <bool Float>
int readStart(StoreReader* r, LONG* x, LONG* y)
{
    if constexpr (Float) {
        float p[2];
        if (readFloats(r, p) != 0)
            return -1;
        *x = truncated<LONG>(p[0]);
        *y = truncated<LONG>(p[1]);
    } else {
        SHORT p[2];
        if (readShorts(r, p) != 0)
            return -1;
        *x = p[0];
        *y = p[1];
    }
    return 0;
}

// Room for a command's data: on the stack when it is small, else from the bridge's counted
// allocations, freed when the handler returns.
class Scratch {
public:
    explicit Scratch(OutputChannel* channel) : channel_(channel) {}
    ~Scratch() { hbb_Free(channel_, &channel_->liveAllocations, block_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    // null when memory runs out.
    BYTE* take(ULONGLONG bytes)
    {
        if (bytes <= sizeof local_)
            return local_;
        if (bytes > 0xFFFFFFFFull)
            return nullptr;
        block_ = static_cast<BYTE*>(hbb_Alloc(channel_, &channel_->liveAllocations, static_cast<DWORD>(bytes)));
        return block_;
    }

private:
    OutputChannel* channel_;
    BYTE* block_ = nullptr;
    alignas(8) BYTE local_[4096];
};

// A run of bytes whose length the command gave: checked against what the page still holds,
// then read into room of its own.
BYTE* readRun(StoreReader* r, Scratch& room, ULONGLONG length)
{
    if (rec_CheckRun(r, length) != 0)
        return nullptr;
    BYTE* data = room.take(length);
    if (data == nullptr || rec_ReadBytes(r, data, static_cast<DWORD>(length)) != 0)
        return nullptr;
    return data;
}

// n big-endian floats into room of their own.
float* readFloatRun(StoreReader* r, Scratch& room, DWORD n)
{
    if (rec_CheckRun(r, ULONGLONG{n} * 4) != 0)
        return nullptr;
    auto* values = reinterpret_cast<float*>(room.take(ULONGLONG{n} * 4));
    return values != nullptr && rec_ReadFloatArray(r, values, n) == 0 ? values : nullptr;
}

// Class A: attributes and clipping.

int rectangleClip(OutputChannel* ch, StoreReader* r)
{
    SHORT v[4];
    return readShorts(r, v) != 0 ? -1 : drawn(hbb_SetRectangleClip(ch, v[0], v[1], v[2], v[3]));
}

int rectangleClipF(OutputChannel* ch, StoreReader* r)
{
    float v[4];
    if (readFloats(r, v) != 0)
        return -1;
    return drawn(hbb_SetRectangleClip(ch, truncated<LONG>(v[0]), truncated<LONG>(v[1]), truncated<LONG>(v[2]),
                                      truncated<LONG>(v[3])));
}

template <int (*Call)(OutputChannel*, WORD)>
int byteCall(OutputChannel* ch, StoreReader* r)
{
    BYTE v;
    return rec_ReadU8(r, &v) != 0 ? -1 : drawn(Call(ch, v));
}

template <int (*Call)(OutputChannel*, WORD)>
int wordCall(OutputChannel* ch, StoreReader* r)
{
    WORD v;
    return rec_ReadU16(r, &v) != 0 ? -1 : drawn(Call(ch, v));
}

template <int (*Call)(OutputChannel*, float)>
int floatCall(OutputChannel* ch, StoreReader* r)
{
    float v;
    return rec_ReadFloat(r, &v) != 0 ? -1 : drawn(Call(ch, v));
}

template <int (*Call)(OutputChannel*)>
int plainCall(OutputChannel* ch, StoreReader*)
{
    return drawn(Call(ch));
}

int adjustStroke(OutputChannel* ch, StoreReader* r)
{
    BYTE v;
    return rec_ReadU8(r, &v) != 0 ? -1 : drawn(hbb_AdjustStroke(ch, v));
}

int lineType(OutputChannel* ch, StoreReader* r)
{
    BYTE type;
    if (rec_ReadU8(r, &type) != 0)
        return -1;
    if (type != kDashedLine)
        return drawn(hbb_SetLineType(ch, type, 0, 0, nullptr));
    WORD start;
    BYTE count;
    WORD dashes[255];
    if (rec_ReadU16(r, &start) != 0 || rec_ReadU8(r, &count) != 0 || rec_ReadU16Array(r, dashes, count) != 0)
        return -1;
    return drawn(hbb_SetLineType(ch, type, start, count, count != 0 ? dashes : nullptr));
}

int lineTypeF(OutputChannel* ch, StoreReader* r)
{
    BYTE type;
    if (rec_ReadU8(r, &type) != 0)
        return -1;
    if (type != kDashedLine)
        return drawn(hbb_SetLineTypeF(ch, type, 0, 0, nullptr));
    float start;
    BYTE count;
    float dashes[255];
    if (rec_ReadFloat(r, &start) != 0 || rec_ReadU8(r, &count) != 0 || rec_ReadFloatArray(r, dashes, count) != 0)
        return -1;
    return drawn(hbb_SetLineTypeF(ch, type, start, count, count != 0 ? dashes : nullptr));
}

int ropMode(OutputChannel* ch, StoreReader* r)
{
    BYTE mode;
    DWORD rop;
    if (rec_ReadU8(r, &mode) != 0 || rec_ReadU32(r, &rop) != 0)
        return -1;
    return drawn(hbb_SetRopMode(ch, mode, static_cast<LONG>(rop)));
}

int solidColour(OutputChannel* ch, StoreReader* r)
{
    BYTE method, space;
    DWORD colour;
    if (rec_ReadU8(r, &method) != 0 || rec_ReadU8(r, &space) != 0 || readColour(r, space, &colour) != 0)
        return -1;
    return drawn(hbb_SetSolidColor(ch, method, space, colour));
}

template <bool Float>
int hatchPattern(OutputChannel* ch, StoreReader* r)
{
    LONG x, y;
    BYTE method, frontSpace, packed, transparency, backSpace;
    DWORD front, back;
    if (readStart<Float>(r, &x, &y) != 0 || rec_ReadU8(r, &method) != 0 || rec_ReadU8(r, &frontSpace) != 0 ||
        readColour(r, frontSpace, &front) != 0 || rec_ReadU8(r, &packed) != 0 || rec_ReadU8(r, &transparency) != 0 ||
        rec_ReadU8(r, &backSpace) != 0 || readColour(r, backSpace, &back) != 0)
        return -1;
    return drawn(hbb_SetHatchPattern(ch, x, y, method, frontSpace, front, backSpace, back, transparency, packed));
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
    if (readStart<Float>(r, &x, &y) != 0 || rec_ReadU8(r, &method) != 0 || rec_ReadU8(r, &frontSpace) != 0 ||
        readColour(r, frontSpace, &front) != 0 || rec_ReadU8(r, &polarity) != 0 || rec_ReadU16(r, &width) != 0 ||
        rec_ReadU16(r, &height) != 0)
        return -1;
    Scratch room(ch);
    const BYTE* bits = readRun(r, room, ULONGLONG{(width + 7u) / 8u} * height);
    if (bits == nullptr || rec_ReadU8(r, &transparency) != 0 || rec_ReadU8(r, &backSpace) != 0 ||
        readColour(r, backSpace, &back) != 0)
        return -1;
    if (DecomposerSession* s = ch->session) {
        s->backgroundColourSpace = backSpace;
        s->backgroundTransparency = transparency;
        s->backgroundColour = back;
    }
    hbb_SetMaskPattern(ch, x, y, method, frontSpace, polarity, front, width, height, bits);
    return 0;
}

int rasterPattern(OutputChannel* ch, StoreReader* r)
{
    SHORT start[2];
    BYTE method, space, depth, order;
    WORD width, height;
    DWORD size;
    if (readShorts(r, start) != 0 || rec_ReadU8(r, &method) != 0 || rec_ReadU8(r, &space) != 0 ||
        rec_ReadU8(r, &depth) != 0 || rec_ReadU16(r, &width) != 0 || rec_ReadU16(r, &height) != 0 ||
        rec_ReadU8(r, &order) != 0 || rec_ReadU32(r, &size) != 0)
        return -1;
    Scratch room(ch);
    const BYTE* data = readRun(r, room, size);
    if (data == nullptr)
        return -1;
    hbb_SetRasterPattern(ch, start[0], start[1], method, space, depth, width, height, order, size, data);
    return 0;
}

int setAxis(OutputChannel* ch, StoreReader* r)
{
    float m[6];
    return readFloats(r, m) != 0 ? -1 : drawn(hbb_SetAxis(ch, m[0], m[1], m[2], m[3], m[4], m[5]));
}

// Class B: paths.

template <int (*Call)(OutputChannel*, float, float)>
int twoShorts(OutputChannel* ch, StoreReader* r)
{
    SHORT v[2];
    return readShorts(r, v) != 0 ? -1 : drawn(Call(ch, v[0], v[1]));
}

template <int (*Call)(OutputChannel*, float, float)>
int twoFloats(OutputChannel* ch, StoreReader* r)
{
    float v[2];
    return readFloats(r, v) != 0 ? -1 : drawn(Call(ch, v[0], v[1]));
}

template <int (*Call)(OutputChannel*, float, float, float, float, float)>
int fiveFloats(OutputChannel* ch, StoreReader* r)
{
    float v[5];
    return readFloats(r, v) != 0 ? -1 : drawn(Call(ch, v[0], v[1], v[2], v[3], v[4]));
}

template <int (*Call)(OutputChannel*, float, float, float, float, float, float)>
int sixFloats(OutputChannel* ch, StoreReader* r)
{
    float v[6];
    return readFloats(r, v) != 0 ? -1 : drawn(Call(ch, v[0], v[1], v[2], v[3], v[4], v[5]));
}

int linePath(OutputChannel* ch, StoreReader* r)
{
    WORD n;
    if (rec_ReadU16(r, &n) != 0 || rec_CheckRun(r, ULONGLONG{n} * 4) != 0)
        return -1;
    Scratch room(ch);
    auto* values = reinterpret_cast<WORD*>(room.take(ULONGLONG{n} * 4));
    if (values == nullptr || rec_ReadU16Array(r, values, DWORD{n} * 2) != 0)
        return -1;
    return drawn(hbb_AddLinePath(ch, n, reinterpret_cast<const SHORT*>(values)));
}

int linePathF(OutputChannel* ch, StoreReader* r)
{
    WORD n;
    if (rec_ReadU16(r, &n) != 0)
        return -1;
    Scratch room(ch);
    const float* values = readFloatRun(r, room, DWORD{n} * 2);
    return values == nullptr ? -1 : drawn(hbb_AddLinePathF(ch, n, reinterpret_cast<const HB_FloatPoint*>(values)));
}

int bezierPath(OutputChannel* ch, StoreReader* r)
{
    WORD n;
    if (rec_ReadU16(r, &n) != 0)
        return -1;
    Scratch room(ch);
    const float* values = readFloatRun(r, room, DWORD{n} * 6);
    return values == nullptr ? -1 : drawn(hbb_AddBezierPathF(ch, n, values));
}

// Class C: drawing and images.

// Groups of three variable-length integers, read and dropped.
int dropTriples(OutputChannel*, StoreReader* r)
{
    WORD n;
    if (rec_ReadU16(r, &n) != 0)
        return -1;
    for (DWORD i = 0; i < n; ++i) {
        DWORD used;
        if (rec_ReadVarTriple(r, &used) != 0)
            return -1;
    }
    return 0;
}

// n segments: n + 1 points of 16-bit or float values, the floats truncated to 16 bits.
template <bool Float>
int drawLine(OutputChannel* ch, StoreReader* r)
{
    WORD n;
    if (rec_ReadU16(r, &n) != 0)
        return -1;
    const DWORD values = (DWORD{n} + 1) * 2;
    Scratch room(ch);
    BYTE* data;
    if constexpr (Float) {
        float* floats = readFloatRun(r, room, values);
        if (floats == nullptr)
            return -1;
        // In place: each 16-bit value lands at or before the float it comes from.
        data = reinterpret_cast<BYTE*>(floats);
        for (DWORD i = 0; i < values; ++i) {
            float f;
            std::memcpy(&f, data + size_t{i} * 4, 4);
            const SHORT s = truncated<SHORT>(f);
            std::memcpy(data + size_t{i} * 2, &s, 2);
        }
    } else {
        if (rec_CheckRun(r, ULONGLONG{values} * 2) != 0)
            return -1;
        data = room.take(ULONGLONG{values} * 2);
        if (data == nullptr || rec_ReadU16Array(r, reinterpret_cast<WORD*>(data), values) != 0)
            return -1;
    }
    return drawn(hbb_DrawLine(ch, n, reinterpret_cast<const HB_ShortPoint*>(data)));
}

template <int (*Call)(OutputChannel*, float, float, float, float)>
int fourShortsAsFloats(OutputChannel* ch, StoreReader* r)
{
    SHORT v[4];
    return readShorts(r, v) != 0 ? -1 : drawn(Call(ch, v[0], v[1], v[2], v[3]));
}

template <int (*Call)(OutputChannel*, float, float, float, float)>
int fourFloats(OutputChannel* ch, StoreReader* r)
{
    float v[4];
    return readFloats(r, v) != 0 ? -1 : drawn(Call(ch, v[0], v[1], v[2], v[3]));
}

int imageMask(OutputChannel* ch, StoreReader* r)
{
    HbbMaskHeader m{};
    float place[2], matrix[6];
    BYTE polarity;
    if (readFloats(r, place) != 0 || rec_ReadU16(r, &m.width) != 0 || rec_ReadU16(r, &m.height) != 0 ||
        rec_ReadU8(r, &polarity) != 0 || readFloats(r, matrix) != 0 || rec_ReadU32(r, &m.dataSize) != 0)
        return -1;
    m.x = place[0];
    m.y = place[1];
    m.polarity = polarity;
    m.a = matrix[0];
    m.b = matrix[1];
    m.c = matrix[2];
    m.d = matrix[3];
    m.tx = matrix[4];
    m.ty = matrix[5];
    Scratch room(ch);
    const BYTE* data = readRun(r, room, m.dataSize);
    return data == nullptr ? -1 : drawn(hbb_DrawImageMaskDirect(ch, &m, data));
}

int image(OutputChannel* ch, StoreReader* r)
{
    HbbImageHeader h{};
    float v[8];
    BYTE maskKind, imageKind;
    if (readFloats(r, v) != 0 || rec_ReadU16(r, &h.width) != 0 || rec_ReadU16(r, &h.height) != 0 ||
        rec_ReadU8(r, &maskKind) != 0)
        return -1;
    h.x = v[0];
    h.y = v[1];
    h.a = v[2];
    h.b = v[3];
    h.c = v[4];
    h.d = v[5];
    h.tx = v[6];
    h.ty = v[7];
    h.mask = maskKind;
    if (maskKind == kHasData) {
        BYTE polarity;
        if (rec_ReadU8(r, &polarity) != 0 || rec_ReadU32(r, &h.maskSize) != 0)
            return -1;
        h.polarity = polarity;
    }
    if (rec_ReadU8(r, &imageKind) != 0)
        return -1;
    // No image: its mask bytes follow all the same and are dropped; nothing is drawn.
    if (imageKind != kHasData)
        return rec_SkipBytes(r, h.maskSize);
    h.image = imageKind;
    BYTE space;
    if (rec_ReadU8(r, &space) != 0)
        return -1;
    h.colourSpace = space;
    Scratch paletteRoom(ch);
    if (space >= 8 && space <= 11) {
        BYTE depth;
        if (rec_ReadU8(r, &depth) != 0 || rec_ReadU16(r, &h.paletteEntries) != 0 ||
            rec_ReadU16(r, &h.paletteBytes) != 0)
            return -1;
        h.colourDepth = depth;
        h.palette = readRun(r, paletteRoom, h.paletteBytes);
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
    Scratch dataRoom(ch);
    const BYTE* data = readRun(r, dataRoom, ULONGLONG{h.maskSize} + h.imageSize);
    if (data == nullptr)
        return -1;
    return drawn(hbb_DrawImageDirect(ch, &h, maskKind == kHasData ? data : nullptr, data + h.maskSize));
}

int bezier(OutputChannel* ch, StoreReader* r)
{
    WORD n;
    float start[2];
    if (rec_ReadU16(r, &n) != 0 || readFloats(r, start) != 0)
        return -1;
    Scratch room(ch);
    const float* values = readFloatRun(r, room, DWORD{n} * 6);
    return values == nullptr ? -1 : drawn(hbb_DrawBezier(ch, n, start[0], start[1], values));
}

// Class D: text.

int ignorePoint(OutputChannel* ch, StoreReader* r)
{
    SHORT p[2];
    if (readShorts(r, p) != 0 || rec_SkipBytes(r, 4) != 0)
        return -1;
    return drawn(hbb_IgnorePoint(ch, p[0], p[1]));
}

int dropDA(OutputChannel*, StoreReader* r)
{
    BYTE n;
    if (rec_SkipBytes(r, 5 * 4 + 8) != 0 || rec_ReadU8(r, &n) != 0)
        return -1;
    return rec_SkipBytes(r, ULONGLONG{n} + 2);
}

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
    if ((space == kGrey ? rec_ReadGrey(r, &colour) : rec_ReadRgb(r, &colour)) != 0 || rec_SkipBytes(r, 2 + 4 * 4) != 0)
        return -1;
    if (KeepColour && ch->session != nullptr)
        ch->session->backgroundColour = colour;
    return 0;
}

// A run whose length is the low 18 bits of its first four bytes, those included.
int dropDH(OutputChannel*, StoreReader* r)
{
    DWORD head;
    if (rec_SkipBytes(r, 4) != 0 || rec_ReadU32(r, &head) != 0)
        return -1;
    const DWORD length = head & 0x3FFFF;
    return length < 4 ? -1 : rec_SkipBytes(r, length - 4);
}

// The glyph record whole: four bytes, its little-endian length (these eight included), the data.
int glyphData(OutputChannel* ch, StoreReader* r)
{
    float place[2];
    DWORD count;
    BYTE head[8];
    if (readFloats(r, place) != 0 || rec_ReadU32(r, &count) != 0 || rec_ReadBytes(r, head, sizeof head) != 0)
        return -1;
    const DWORD length = DWORD{head[4]} | DWORD{head[5]} << 8 | DWORD{head[6]} << 16 | DWORD{head[7]} << 24;
    if (length < sizeof head || rec_CheckRun(r, length - sizeof head) != 0)
        return -1;
    Scratch room(ch);
    BYTE* record = room.take(length);
    if (record == nullptr)
        return -1;
    std::memcpy(record, head, sizeof head);
    if (rec_ReadBytes(r, record + sizeof head, length - sizeof head) != 0)
        return -1;
    hbb_DrawDataFont(ch, place[0], place[1], static_cast<LONG>(count), record);
    return 0;
}

// Class E: job and page.

int startJob(OutputChannel* ch, StoreReader* r)
{
    BYTE parameters;
    WORD smoothing1, smoothing2;
    if (rec_ReadU8(r, &parameters) != 0 || rec_ReadU16(r, &smoothing1) != 0 || rec_ReadU16(r, &smoothing2) != 0)
        return -1;
    return drawn(hbb_StartJob(ch, static_cast<WORD>(parameters >> 6), smoothing1, smoothing2));
}

static_assert(sizeof(HB_PageParameter) == 48 && sizeof(HB_SpoolBlock) == 552 && sizeof(HB_PageDescriptor) == 20);

// The three blocks as they were in memory when the page was recorded.
int startPage(OutputChannel* ch, StoreReader* r)
{
    HB_PageParameter parameter;
    HB_SpoolBlock spool;
    HB_PageDescriptor descriptor;
    if (rec_ReadBytes(r, &parameter, sizeof parameter) != 0 || rec_ReadBytes(r, &spool, sizeof spool) != 0 ||
        rec_ReadBytes(r, &descriptor, sizeof descriptor) != 0)
        return -1;
    return drawn(hbb_StartPage(ch, &descriptor, &spool, &parameter));
}

// Class F: page and modes.

int graphicsMode(OutputChannel* ch, StoreReader* r)
{
    BYTE bits;
    return rec_ReadU8(r, &bits) != 0 ? -1 : drawn(hbb_SetGraphicsMode(ch, (bits >> 2) & 1, bits & 1));
}

int patternResolution(OutputChannel* ch, StoreReader* r)
{
    BYTE selector;
    WORD resolution;
    if (rec_ReadU8(r, &selector) != 0 || rec_ReadU16(r, &resolution) != 0)
        return -1;
    return drawn(hbb_SetPatternResolution(ch, resolution));
}

// Dispatch: the first byte gives the class, the second the slot in the class's letter table; a
// slot's row holds the letter that leads to it and its handler.
struct Row {
    char letter;
    Handler handler;
};

constexpr Row kClassA[] = {
    {'B', rectangleClip},
    {'C', plainCall<hbb_ClipPath>},
    {'D', wordCall<hbb_SetLineWidth>},
    {'E', byteCall<hbb_SetLineCap>},
    {'F', byteCall<hbb_SetLineJoin>},
    {'G', byteCall<hbb_SetMiterLimit>},
    {'I', adjustStroke},
    {'J', byteCall<hbb_SetFillMode>},
    {'K', byteCall<hbb_SetDrawMode>},
    {'L', ropMode},
    {'M', solidColour},
    {'N', hatchPattern<false>},
    {'O', maskPattern<false>},
    {'P', rasterPattern},
    {'Q', [](OutputChannel*, StoreReader*) { return refused("BC Command"); }},
    {'R', plainCall<hbb_InitClip>},
    {'a', setAxis},
    {'h', lineTypeF},
    {'H', lineType},
    {'b', rectangleClipF},
    {'d', floatCall<hbb_SetLineWidthF>},
    {'g', floatCall<hbb_SetMiterLimitF>},
    {'n', hatchPattern<true>},
    {'o', maskPattern<true>},
};

constexpr Row kClassB[] = {
    {'A', plainCall<hbb_InitPath>},
    {'C', plainCall<hbb_ClosePath>},
    {'D', plainCall<hbb_DrawPath>},
    {'b', twoFloats<hbb_MovePoint>},
    {'p', linePathF},
    {'v', twoFloats<hbb_AddRectanglePath>},
    {'B', twoShorts<hbb_MovePoint>},
    {'0', [](OutputChannel*, StoreReader*) { return -1; }},
    {'P', linePath},
    {'V', twoShorts<hbb_AddRectanglePath>},
    {'r', sixFloats<hbb_AddEllipseArcPath>},
    {'s', sixFloats<hbb_AddEllipseChordPath>},
    {'o', sixFloats<hbb_AddEllipsePiePath>},
    {'u', bezierPath},
    {'w', sixFloats<hbb_AddRoundRectanglePath>},
};

constexpr Row kClassC[] = {
    {',', dropTriples},
    {'A', drawLine<false>},
    {'G', fourShortsAsFloats<hbb_DrawRectangle>},
    {'p', imageMask},
    {'q', image},
    {'!', [](OutputChannel*, StoreReader*) { return refused("LR Command"); }},
    {'b', fiveFloats<hbb_DrawCircleArc>},
    {'c', sixFloats<hbb_DrawEllipseArc>},
    {'d', sixFloats<hbb_DrawEllipseChord>},
    {'e', fiveFloats<hbb_DrawCirclePie>},
    {'f', bezier},
    {'g', fourFloats<hbb_DrawRectangle>},
    {'h', sixFloats<hbb_DrawRoundRectangle>},
    {'j', sixFloats<hbb_DrawEllipsePie>},
    {'a', drawLine<true>},
};

constexpr Row kClassD[] = {
    {'I', ignorePoint},
    {'A', dropDA},
    {'b', [](OutputChannel*, StoreReader*) { return refused("EF Command"); }},
    {'C', textBackground<true>},
    {'L', [](OutputChannel*, StoreReader*) { return refused("HL Command"); }},
    {'M', [](OutputChannel*, StoreReader*) { return refused("HS Command"); }},
    {'D', textBackground<false>},
    {'H', dropDH},
    {'E', glyphData},
    {'F', [](OutputChannel*, StoreReader*) { return refused("FE Command"); }},
};

constexpr Row kClassE[] = {
    {'A', startJob},
    {'B', plainCall<hbb_EndJob>},
    {'D', plainCall<hbb_EndPage>},
    {'c', startPage},
};

constexpr Row kClassF[] = {
    {'B', plainCall<hbb_ShowPage>},
    {'F', graphicsMode},
    {'a', [](OutputChannel*, StoreReader*) { return refused("PR Command"); }},
    {'A', patternResolution},
};

struct LetterClass {
    const Row* rows;
    std::array<BYTE, 256> slots; // second byte -> slot (row + 1), 0 for none
};

template <size_t N>
constexpr LetterClass letterClass(const Row (&rows)[N])
{
    LetterClass c{rows, {}};
    for (size_t i = 0; i < N; ++i)
        c.slots[static_cast<BYTE>(rows[i].letter)] = static_cast<BYTE>(i + 1);
    return c;
}

// Each letter leads back to its own row: no letter is listed twice in a class.
template <size_t N>
constexpr bool lettersLeadToTheirRows(const Row (&rows)[N])
{
    const LetterClass c = letterClass(rows);
    for (size_t i = 0; i < N; ++i)
        if (c.slots[static_cast<BYTE>(rows[i].letter)] != i + 1)
            return false;
    return true;
}
static_assert(lettersLeadToTheirRows(kClassA) && lettersLeadToTheirRows(kClassB) && lettersLeadToTheirRows(kClassC) &&
              lettersLeadToTheirRows(kClassD) && lettersLeadToTheirRows(kClassE) && lettersLeadToTheirRows(kClassF));

enum : BYTE { kNoClass = 0, kZeroByte = 1 };

constexpr LetterClass kLetters[8] = {{},
                                     {},
                                     letterClass(kClassA),
                                     letterClass(kClassB),
                                     letterClass(kClassC),
                                     letterClass(kClassD),
                                     letterClass(kClassE),
                                     letterClass(kClassF)};

constexpr std::array<BYTE, 256> kClassOf = [] {
    std::array<BYTE, 256> t{};
    t[0] = kZeroByte;
    for (BYTE c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<BYTE>(c - 'A' + 2);
    return t;
}();

// The result when the data ran out: its end is a clean stop, a failed read is not.
int exhausted(const StoreReader& r)
{
    return r.error == kReaderEnd ? 0 : r.error;
}

}

int rec_Replay(OutputChannel* channel, DWORD length, BYTE* buffer)
{
    if (channel == nullptr || buffer == nullptr || length < kReplayMinBlockSize)
        return -1;
    StoreReader r;
    rec_InitReader(&r, channel, buffer, length);
    for (;;) {
        const BYTE* first = rec_Take(&r, 1);
        if (first == nullptr)
            return exhausted(r);
        const BYTE kind = kClassOf[*first];
        if (kind == kZeroByte)
            continue;
        if (kind == kNoClass)
            return -3;
        const BYTE* second = rec_Take(&r, 1);
        if (second == nullptr)
            return exhausted(r);
        const LetterClass& letters = kLetters[kind];
        const BYTE slot = letters.slots[*second];
        if (slot == 0)
            return -3;
        if (letters.rows[slot - 1].handler(channel, &r) < 0)
            return r.error == kReaderOk ? -4 : r.error == kReaderEnd ? -3 : r.error;
    }
}
