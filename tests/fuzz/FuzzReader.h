// A reader that takes bounded values from a fuzz target's input bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Reads the input front to back; past its end every value is 0.
struct FuzzReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool done() const { return at >= size; }
    uint8_t u8() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    int32_t i32() { return int32_t(uint32_t(u16()) | uint32_t(u16()) << 16); }
    // A coordinate in quarter pixels, about +-8192: wide enough to leave the page, small enough
    // that one input cannot take minutes.
    float coordinate() { return float(int16_t(u16())) / 4.0f; }
    // Any float, NaN and infinities included.
    float raw()
    {
        const uint32_t bits = uint32_t(i32());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // The next n bytes, or fewer at the end.
    std::vector<uint8_t> bytes(size_t n)
    {
        const size_t got = at >= size ? 0 : at + n <= size ? n : size - at;
        std::vector<uint8_t> out(got);
        if (got != 0)
            std::memcpy(out.data(), data + at, got);
        at += got;
        return out;
    }
};
