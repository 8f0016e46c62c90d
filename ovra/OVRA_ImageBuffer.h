// The two coded lines the references work on (current and previous, each with a leading margin
// of 32 units and a trailing one of 3) and the conversion between source lines and coded units by
// the sample pattern, with the colour transform. InImageBuffer feeds the encoder from
// callback_in, OutImageBuffer feeds callback_out from the decoder.
#pragma once
#include <cstdint>

#include "OVRA_CodeBuffer.h"

namespace ovra {

// 12-bit fixed point; chroma are signed bytes.
struct Ycc {
    uint8_t y;
    int8_t cb;
    int8_t cr;
};

inline Ycc forward_transform(uint8_t r, uint8_t g, uint8_t b)
{
    int32_t y = (1225 * r + 2404 * g + 467 * b + 2047) >> 12;
    int32_t cb = (2048 * b - 691 * r - 1357 * g + 2047) >> 12;
    int32_t cr = (2048 * r - 1715 * g - 333 * b + 2047) >> 12;
    return {uint8_t(y), int8_t(cb), int8_t(cr)};
}

inline uint8_t clamp_byte(int32_t v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline void inverse_transform(uint8_t y, int8_t cb, int8_t cr, uint8_t& r, uint8_t& g, uint8_t& b)
{
    r = clamp_byte(y + ((5743 * cr + 2047) >> 12));
    g = clamp_byte(y + ((2047 - 1410 * cb - 2925 * cr) >> 12));
    b = clamp_byte(y + ((7258 * cb + 2047) >> 12));
}

class ImageBuffer : public Buffer {
public:
    ~ImageBuffer() override = default;

    uint8_t* current() { return cur_; }
    uint8_t* previous() { return prev_; }
    const uint8_t* current() const { return cur_; }
    const uint8_t* previous() const { return prev_; }
    void swap_lines()
    {
        uint8_t* t = cur_;
        cur_ = prev_;
        prev_ = t;
    }
    // Both lines and their margins take the unit's bytes.
    void fill_lines(const uint8_t* unitBytes);
    // Every byte of the current line, padding included.
    void fill_current(uint8_t value);
    int32_t unit() const { return unit_; }
    int32_t samples() const { return info_.samples; }

protected:
    // With a separate source line of sourceBytes, else the source line is the current line.
    ImageBuffer(const Info& info, int32_t unit, bool separateSource);
    static int32_t block_size(const Info& info, int32_t unit, bool separateSource);

    int32_t unit_;
    int32_t pixel_;   // source bytes per pixel
    int32_t sourceLine_;
    int32_t pattern_;
    int32_t tagFirst_; // 1 when a tag leads every pixel and unit
    int32_t hasTag_;
    uint8_t* lineA_ = nullptr;
    uint8_t* lineB_ = nullptr;
    uint8_t* cur_ = nullptr;
    uint8_t* prev_ = nullptr;
    uint8_t* source_ = nullptr; // separate source line or null
};

class InImageBuffer : public ImageBuffer {
public:
    // The encoder's units: 1, 2, 4 or 8 bytes (info.unit).
    explicit InImageBuffer(const Info& info);
    // k: 0 or 1 within the pair (0 swaps first); below 0 repeats the last source line unread.
    // False with the failure recorded.
    bool read_line(int32_t k);

private:
    void fill(const uint8_t* src, int32_t k);
};

class OutImageBuffer : public ImageBuffer {
public:
    // The decoder's units: exactly ncomp bytes.
    explicit OutImageBuffer(const Info& info);
    // first: 1 for the first source line of a pair, else 0.
    bool write_line(int32_t first);

private:
    void build(uint8_t* dst, int32_t first);
};

}
