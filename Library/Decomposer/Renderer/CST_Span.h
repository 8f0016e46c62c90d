// A run of pixels handed to the colour conversion: one pointer per channel at the first
// pixel, and the byte step between consecutive pixels of a channel (interleaved pixels and
// separate planes are both described this way).
#pragma once
#include <cstddef>
#include <cstdint>

struct CstSpan {
    int16_t channelCount;      // not read by the conversion
    int16_t step;              // bytes, positive
    uint32_t count;
    uint8_t** channels;        // 0 blue, 1 green, 2 red; or 0 gray; or 0 black, 1 yellow, 2 magenta, 3 cyan
};
static_assert(sizeof(CstSpan) == 16);

// Runs op(blue, green, red, out) for every pixel of source channels 0..2 and stores out[0..2]
// in destination channels 0..2. Source and destination may be the same span.
template <class Op>
inline void CST_ForEachRgb(const CstSpan* source, const CstSpan* destination, Op op)
{
    const uint8_t* s0 = source->channels[0];
    const uint8_t* s1 = source->channels[1];
    const uint8_t* s2 = source->channels[2];
    uint8_t* d0 = destination->channels[0];
    uint8_t* d1 = destination->channels[1];
    uint8_t* d2 = destination->channels[2];
    const size_t sStep = static_cast<size_t>(source->step);
    const size_t dStep = static_cast<size_t>(destination->step);
    for (size_t i = 0; i < source->count; ++i) {
        uint8_t out[3];
        op(s0[i * sStep], s1[i * sStep], s2[i * sStep], out);
        d0[i * dStep] = out[0];
        d1[i * dStep] = out[1];
        d2[i * dStep] = out[2];
    }
}

inline void CST_CopyRgb(const CstSpan* source, const CstSpan* destination)
{
    CST_ForEachRgb(source, destination, [](uint8_t blue, uint8_t green, uint8_t red, uint8_t* out) {
        out[0] = blue;
        out[1] = green;
        out[2] = red;
    });
}

// Orders three fractions so that f[a] >= f[b] >= f[c], for tetrahedral interpolation.
template <class T>
inline void CST_OrderAxes(const T* f, int* a, int* b, int* c)
{
    int x = 0, y = 1, z = 2;
    if (f[x] < f[y]) {
        int t = x;
        x = y;
        y = t;
    }
    if (f[y] < f[z]) {
        int t = y;
        y = z;
        z = t;
    }
    if (f[x] < f[y]) {
        int t = x;
        x = y;
        y = t;
    }
    *a = x;
    *b = y;
    *c = z;
}
