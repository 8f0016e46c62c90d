#include "CST_Pipeline.h"

#include <algorithm>

#include "CST_Adjust.h"
#include "CST_HostTables.h"
#include "CST_IccProfile.h"
#include "CST_InputMatch.h"

namespace {

struct ClassView {
    const CstColorConverter* cv;
    int t;
    uint32_t flags;
    bool skipOutput;  // controlFlags bit 2
};

ClassView viewOf(const CstColorConverter* cv, int32_t objectClass)
{
    const int t = objectClass == 1 || objectClass == 2 ? objectClass : 0;
    return {cv, t, cv->classFlags[t], (cv->controlFlags & CST_SKIP_OUTPUT_STAGE) != 0};
}

inline bool has(uint32_t flags, uint32_t bits)
{
    return (flags & bits) != 0;
}

inline bool matches(const ClassView& v)
{
    return has(v.flags, CST_INPUT_STEPS) && has(v.flags, CST_MATCH_INPUT);
}

inline bool adjusts(const ClassView& v)
{
    return has(v.flags, CST_INPUT_STEPS) && has(v.flags, CST_ADJUST);
}

inline bool isRgb(uint16_t mode)
{
    return mode == CST_MODE_RGB || mode == CST_MODE_RGB_ALT;
}

inline bool isGray(uint16_t mode)
{
    return mode == CST_MODE_GRAY_INK || mode == CST_MODE_GRAY_LUMINANCE;
}

// Four inks, not class 2, and neutrals asked for: neutral pixels take the black-only path.
inline bool neutralAware(const ClassView& v)
{
    const uint16_t mode = v.cv->outputMode;
    return !isRgb(mode) && !isGray(mode) && v.t != 2 && has(v.flags, CST_NEUTRAL_TO_BLACK | CST_NONWHITE_TO_BLACK);
}

inline uint8_t luminance(uint8_t blue, uint8_t green, uint8_t red)
{
    return static_cast<uint8_t>((28 * blue + 151 * green + 77 * red) >> 8);
}

// The last gray step: inversion into ink, the gray curve, or nothing.
inline uint8_t grayOut(const ClassView& v, uint8_t value)
{
    const bool ink = v.cv->outputMode == CST_MODE_GRAY_INK;
    if (has(v.flags, CST_NO_CURVES))
        return ink ? static_cast<uint8_t>(255 - value) : value;
    return v.cv->curves[v.t].grayCurve[ink ? 255 - value : value];
}

// px holds a neutral (blue = green = red); it leaves as a gray with black ink only.
void neutralToBlack(const ClassView& v, uint8_t* px)
{
    uint8_t value = px[0];
    if (has(v.flags, CST_NONWHITE_TO_BLACK) && value != 255)
        value = 0;
    px[1] = px[2] = px[3] = 0;
    if (adjusts(v))
        value = CST_AdjustGray(&v.cv->adjust[v.t], value);
    if (v.skipOutput) {
        px[0] = value;
        return;
    }
    px[0] = has(v.flags, CST_NO_CURVES) ? static_cast<uint8_t>(255 - value)
                                         : v.cv->curves[v.t].grayCurve[255 - value];
}

inline void simpleInks(uint8_t* px)
{
    const uint8_t blue = px[0], green = px[1], red = px[2];
    const uint8_t k = static_cast<uint8_t>(255 - std::max({blue, green, red}));
    px[0] = k;
    px[1] = static_cast<uint8_t>(255 - blue - k);
    px[2] = static_cast<uint8_t>(255 - green - k);
    px[3] = static_cast<uint8_t>(255 - red - k);
}

// Four inks from the class's 17 x 17 x 17 grid, tetrahedrally with 4-bit fractions.
inline void gridInks(const uint8_t* table, uint8_t* px)
{
    const uint8_t i[3] = {table[CST_GRID_INPUT_CURVES + px[0]], table[CST_GRID_INPUT_CURVES + 256 + px[1]],
                          table[CST_GRID_INPUT_CURVES + 512 + px[2]]};
    // An entry's word is little-endian with black in the top byte: ink j is byte 3 - j.
    const uint8_t* entries = table + CST_GRID_ENTRIES;
    if ((i[0] & i[1] & i[2]) == 255 || (i[0] | i[1] | i[2]) == 0) {
        const uint8_t* e = entries + (i[0] == 255 ? 4 * (17 * 17 * 17 - 1) : 0);
        for (int j = 0; j < 4; ++j)
            px[j] = e[3 - j];
        return;
    }
    constexpr int32_t kStep[3] = {289 * 4, 17 * 4, 4};
    int32_t f[3];
    for (int k = 0; k < 3; ++k)
        f[k] = i[k] == 255 ? 16 : i[k] & 15;
    int a, b, c;
    CST_OrderAxes(f, &a, &b, &c);
    const uint8_t* p0 = entries + (i[0] >> 4) * kStep[0] + (i[1] >> 4) * kStep[1] + (i[2] >> 4) * kStep[2];
    const uint8_t* p1 = p0 + kStep[a];
    const uint8_t* p2 = p1 + kStep[b];
    const uint8_t* p3 = p2 + kStep[c];
    const int32_t w0 = 16 - f[a], w1 = f[a] - f[b], w2 = f[b] - f[c], w3 = f[c];
    for (int j = 0; j < 4; ++j)
        px[j] = static_cast<uint8_t>((w0 * p0[3 - j] + w1 * p1[3 - j] + w2 * p2[3 - j] + w3 * p3[3 - j]) >> 4);
}

inline void outputCurves(const ClassView& v, uint8_t* px)
{
    for (int k = 0; k < 4; ++k)
        px[k] = v.cv->curves[v.t].outputCurves[k][px[k]];
}

inline void inkStage(const ClassView& v, uint8_t* px)
{
    if (has(v.flags, CST_SIMPLE_INKS))
        simpleInks(px);
    else
        gridInks(v.cv->grid[v.t], px);
    if (!has(v.flags, CST_NO_CURVES))
        outputCurves(v, px);
}

// Matching and adjustment on a working pixel.
inline void matchAndAdjust(const ClassView& v, uint8_t* px)
{
    if (matches(v))
        CST_MatchColor(&v.cv->inputMatch[v.t], px);
    if (adjusts(v))
        CST_AdjustColor(&v.cv->adjust[v.t], px);
}

// Pixel access for span loops: channel pointers with a step, or, when the channels of a span
// are consecutive bytes, one pointer. Both give the same results.
struct Planes {
    uint8_t* p[4];
    size_t step;
    uint8_t& at(int c, size_t i) const { return p[c][i * step]; }
};

struct Packed {
    uint8_t* base;
    size_t step;
    uint8_t& at(int c, size_t i) const { return base[i * step + c]; }
};

Planes planes(const CstSpan* span, int channels)
{
    Planes out{{nullptr, nullptr, nullptr, nullptr}, static_cast<size_t>(span->step)};
    for (int c = 0; c < channels; ++c)
        out.p[c] = span->channels[c];
    return out;
}

bool consecutive(const CstSpan* span, int channels)
{
    for (int c = 1; c < channels; ++c)
        if (span->channels[c] != span->channels[0] + c)
            return false;
    return true;
}

template <class Src, class Dst>
void inkLoop(const ClassView& v, Src src, Dst dst, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint8_t px[4] = {src.at(0, i), src.at(1, i), src.at(2, i), 0};
        inkStage(v, px);
        for (int k = 0; k < 4; ++k)
            dst.at(k, i) = px[k];
    }
}

template <class Src, class Dst>
void grayLoop(const ClassView& v, Src src, Dst dst, size_t count)
{
    const bool match = matches(v);
    const bool adjust = adjusts(v);
    const bool toBlack = has(v.flags, CST_NONWHITE_TO_BLACK);
    for (size_t i = 0; i < count; ++i) {
        uint8_t px[4] = {src.at(0, i), src.at(1, i), src.at(2, i), 0};
        if (match)
            CST_MatchColor(&v.cv->inputMatch[v.t], px);
        uint8_t value = luminance(px[0], px[1], px[2]);
        if (adjust)
            value = CST_AdjustGray(&v.cv->adjust[v.t], value);
        if (toBlack && value != 255)
            value = 0;
        dst.at(0, i) = v.skipOutput ? value : grayOut(v, value);
    }
}

template <class Src, class Dst>
void neutralAwareLoop(const ClassView& v, Src src, Dst dst, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint8_t px[4] = {src.at(0, i), src.at(1, i), src.at(2, i), 0};
        if (px[0] == px[1] && px[1] == px[2]) {
            neutralToBlack(v, px);
        } else {
            matchAndAdjust(v, px);
            if (!v.skipOutput)
                inkStage(v, px);
        }
        for (int k = 0; k < 4; ++k)
            dst.at(k, i) = px[k];
    }
}

// The simple rule writes nothing into a destination of three bytes a pixel or fewer, and its
// curves then have no inks to work on.
void inkSpan(const ClassView& v, const CstSpan* src, const CstSpan* dst)
{
    if (has(v.flags, CST_SIMPLE_INKS) && dst->step <= 3)
        return;
    if (consecutive(src, 3) && consecutive(dst, 4))
        inkLoop(v, Packed{src->channels[0], static_cast<size_t>(src->step)},
                Packed{dst->channels[0], static_cast<size_t>(dst->step)}, src->count);
    else
        inkLoop(v, planes(src, 3), planes(dst, 4), src->count);
}

// Whether a conversion of the class reaches the grid: four inks, not by the simple rule, not
// stopped before the output stage.
bool needsGrid(const ClassView& v)
{
    const uint16_t mode = v.cv->outputMode;
    return !isGray(mode) && !isRgb(mode) && !v.skipOutput && !has(v.flags, CST_SIMPLE_INKS);
}

}  // namespace

int32_t CST_ConvertPixel(const CstColorConverter* converter, uint8_t* colour, int32_t objectClass)
{
    const ClassView v = viewOf(converter, objectClass);
    const uint16_t mode = converter->outputMode;

    if (isGray(mode)) {
        // Matching works on a copy: a gray result changes byte 0 only.
        uint8_t px[4] = {colour[0], colour[1], colour[2], 0};
        if (matches(v))
            CST_MatchColor(&converter->inputMatch[v.t], px);
        uint8_t value = luminance(px[0], px[1], px[2]);
        if (adjusts(v))
            value = CST_AdjustGray(&converter->adjust[v.t], value);
        if (has(v.flags, CST_NONWHITE_TO_BLACK) && value != 255)
            value = 0;
        colour[0] = v.skipOutput ? value : grayOut(v, value);
        return 0;
    }

    if (neutralAware(v) && colour[0] == colour[1] && colour[1] == colour[2]) {
        neutralToBlack(v, colour);
        return 0;
    }

    // Without its grid (tables not built, or their build failed) the colour stays as it was.
    if (needsGrid(v) && converter->grid[v.t] == nullptr)
        return -1;
    if (has(v.flags, CST_INPUT_STEPS)) {
        matchAndAdjust(v, colour);
        if (has(v.flags, CST_ICC_SINGLE))
            CST_IccConvertColor(converter->profile1, colour);
    }
    if (isRgb(mode) || v.skipOutput)
        return 0;
    inkStage(v, colour);
    return 0;
}

int32_t CST_ConvertSpan(const CstColorConverter* converter, const CstSpan* source, const CstSpan* destination,
                        int32_t objectClass)
{
    const ClassView v = viewOf(converter, objectClass);
    const uint16_t mode = converter->outputMode;
    const size_t count = source->count;
    if (needsGrid(v) && converter->grid[v.t] == nullptr)
        return -1;

    if (isGray(mode)) {
        grayLoop(v, planes(source, 3), planes(destination, 1), count);
        return 0;
    }
    if (neutralAware(v)) {
        if (consecutive(source, 3) && consecutive(destination, 4))
            neutralAwareLoop(v, Packed{source->channels[0], static_cast<size_t>(source->step)},
                             Packed{destination->channels[0], static_cast<size_t>(destination->step)}, count);
        else
            neutralAwareLoop(v, planes(source, 3), planes(destination, 4), count);
        return 0;
    }

    // Each input step runs from the current source into the destination, which then serves
    // as the source of the next.
    const CstSpan* current = source;
    if (has(v.flags, CST_INPUT_STEPS)) {
        if (matches(v)) {
            CST_MatchSpan(&converter->inputMatch[v.t], current, destination);
            current = destination;
        }
        if (adjusts(v)) {
            CST_AdjustSpan(&converter->adjust[v.t], current, destination);
            current = destination;
        }
        if (has(v.flags, CST_ICC_SPAN)) {
            CST_IccConvertSpan(converter->profile2, current, destination);
            current = destination;
        }
    }
    if (isRgb(mode) || v.skipOutput) {
        if (current != destination)
            CST_CopyRgb(current, destination);
        return 0;
    }
    inkSpan(v, current, destination);
    return 0;
}
