/*
 * Turns brightness, contrast and saturation into a fixed-point matrix and a gray gain and offset,
 * then applies them to single values or spans. CST_BuildAdjust must fill the record before any of
 * the adjusting functions use it; those only read it.
 */
#include "CST_Adjust.h"

#include <algorithm>

namespace {

// Luminance weights of red, green, blue and their complements, as written.
constexpr double kLuma[3] = {0.3, 0.59, 0.11};
constexpr double kChroma[3] = {0.7, 0.41, 0.89};

// Writes the limited value back, so the caller's settings show what was really applied.
int8_t clampSetting(int8_t* value)
{
    *value = std::clamp<int8_t>(*value, -100, 100);
    return *value;
}

inline int32_t integerPart(int32_t fixed)
{
    // Rounds down, also below zero: an offset of -76.5 becomes -77.
    return fixed >> 16;
}

inline uint8_t clamp8(int64_t v)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

inline void adjustPixel(const CstAdjustMatrix* a, uint8_t blue, uint8_t green, uint8_t red, uint8_t out[3])
{
    // Times 257 spreads 0..255 over 0..65535. The coefficients keep 14 fraction bits after the
    // shift by 2, so 22 bits come off the sum: at coefficient 1.0, 255 gives 65535 x 16384 >> 22 =
    // 255.
    const int64_t r = red * 257;
    const int64_t g = green * 257;
    const int64_t b = blue * 257;
    int64_t result[3];
    for (int row = 0; row < 3; ++row) {
        int64_t sum = (a->matrix[row][0] >> 2) * r + (a->matrix[row][1] >> 2) * g + (a->matrix[row][2] >> 2) * b;
        result[row] = (sum >> 22) + integerPart(a->matrix[row][3]);
    }
    // Matrix rows run red, green, blue while the bytes run blue, green, red, hence the reversed
    // indices.
    out[2] = clamp8(result[0]);
    out[1] = clamp8(result[1]);
    out[0] = clamp8(result[2]);
}

inline uint8_t adjustGray(const CstAdjustMatrix* a, uint8_t v)
{
    return CST_GrayStep(a->grayGain, a->grayOffset, v);
}

}  // namespace

void CST_ContrastAndOffset(int brightness, int contrast, float* factor, float* offset)
{
    // Products in double, rounded to single; the rest in single, as the tables were made.
    *factor = 1.0f + static_cast<float>(contrast * 0.003);
    *offset = static_cast<float>(brightness * 0.5) + (1.0f - *factor) * 255.0f;
}

void CST_BuildAdjust(CstAdjustMatrix* adjust, CstAdjustSettings* settings)
{
    const int b = clampSetting(&settings->brightness);
    const int k = clampSetting(&settings->contrast);
    const int s = clampSetting(&settings->saturation);

    float d, o;
    CST_ContrastAndOffset(b, k, &d, &o);
    // Saturation runs from 0.5 at -100 to 2.0 at 100.
    const float sat = 1.0f + static_cast<float>(s < 0 ? s * 0.005 : s * 0.01);

    const double dd = d;
    const double ds = sat;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Luminance weights scaled by the contrast, the rest by the saturation.
            double v = row == col ? kLuma[col] * dd + kChroma[col] * ds : kLuma[col] * (dd - ds);
            adjust->matrix[row][col] = CST_Fixed16(static_cast<float>(v));
        }
        adjust->matrix[row][3] = CST_Fixed16(o);
    }
    adjust->grayGain = CST_Fixed16(d);
    adjust->grayOffset = CST_Fixed16(o);
}

void CST_AdjustColor(const CstAdjustMatrix* adjust, uint8_t* colour)
{
    adjustPixel(adjust, colour[0], colour[1], colour[2], colour);
}

uint8_t CST_AdjustGray(const CstAdjustMatrix* adjust, uint8_t value)
{
    return adjustGray(adjust, value);
}

void CST_AdjustSpan(const CstAdjustMatrix* adjust, const CstSpan* source, const CstSpan* destination)
{
    CST_ForEachRgb(source, destination, [adjust](uint8_t blue, uint8_t green, uint8_t red, uint8_t* out) {
        adjustPixel(adjust, blue, green, red, out);
    });
}

void CST_AdjustGraySpan(const CstAdjustMatrix* adjust, const CstSpan* span)
{
    // Only channel 0 is touched, at every step-th byte.
    uint8_t* p = span->channels[0];
    const size_t step = static_cast<size_t>(span->step);
    for (size_t i = 0; i < span->count; ++i)
        p[i * step] = adjustGray(adjust, p[i * step]);
}
