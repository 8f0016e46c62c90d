// Runs of equal bits in a row of a 1-bit image (most significant bit first), found 64 bits at
// a time. Shared by the display-list drawing and the clipped drawing of masks and bitmaps.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

inline uint64_t PM_LoadBigEndian(const uint8_t* bytes, int32_t count)
{
    uint64_t word = 0;
    if (count >= 8) {
        std::memcpy(&word, bytes, 8);
        return __builtin_bswap64(word);
    }
    for (int32_t i = 0; i < count; ++i)
        word |= uint64_t{bytes[i]} << (56 - 8 * i);
    return word;
}

// Calls emit(first, last) for every run of bits equal to `value` in a row of `width` bits;
// stops at the first emit that fails and returns 1.
template <class Emit>
int32_t PM_ScanRuns(const uint8_t* bits, int32_t width, bool value, Emit&& emit)
{
    const int32_t rowBytes = (width + 7) / 8;
    int32_t runStart = -1;
    for (int32_t base = 0; base < width; base += 64) {
        uint64_t word = PM_LoadBigEndian(bits + base / 8, std::min(8, rowBytes - base / 8));
        if (!value)
            word = ~word;
        const int32_t n = std::min(64, width - base);
        if (n < 64)
            word &= ~uint64_t{0} << (64 - n);
        int32_t i = 0;
        while (i < n) {
            if (runStart < 0) {
                const uint64_t rest = word << i;
                if (rest == 0)
                    break;
                i += __builtin_clzll(rest);
                runStart = base + i;
            }
            const uint64_t inverted = ~(word << i);
            const int32_t ones = inverted == 0 ? 64 - i : std::min(__builtin_clzll(inverted), 64 - i);
            i += ones;
            if (i < n) {
                if (emit(runStart, base + i - 1) != 0)
                    return 1;
                runStart = -1;
            }
        }
    }
    if (runStart >= 0)
        return emit(runStart, width - 1);
    return 0;
}
