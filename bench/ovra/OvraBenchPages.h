// A4 600-dpi test pages of the OVRA benchmarks, made of a band of distinct rows that the page
// repeats: a mixed page (photo, text and flat areas side by side, white margins) and a page of
// text and line art, in four-byte (C, M, Y, K) or one-byte pixels.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace ovrabench {

inline constexpr int32_t kWidth = 4960;
inline constexpr int32_t kHeight = 7016;
inline constexpr int32_t kBand = 512; // distinct rows; the page repeats them

enum class PageKind { Mixed, Text };

// Glyph-like cells: stems, bars and bowls of a 40 x 50 cell, one of 24 shapes.
inline bool glyphInk(int32_t shape, int32_t x, int32_t y)
{
    const int32_t stem = 4 + shape % 3;
    if (x < stem && shape % 2 == 0)
        return true;
    if (x >= 30 - stem && x < 30 && shape % 3 != 1)
        return true;
    if ((y == 10 || y == 11 || y == 40 || y == 41) && x < 30 && shape % 4 != 3)
        return true;
    const int32_t dx = x - 15, dy = y - 25;
    const int32_t r2 = dx * dx + dy * dy;
    return shape % 5 == 2 && r2 > 100 && r2 < 160;
}

// One band of rows of the page kind, bytes per pixel 4 (C, M, Y, K) or 1 (grey ink).
inline std::vector<std::vector<uint8_t>> makeBand(PageKind kind, int32_t bytes)
{
    std::mt19937 rng(7);
    std::vector<std::vector<uint8_t>> band(kBand, std::vector<uint8_t>(size_t(kWidth) * size_t(bytes), 0));
    std::vector<int32_t> shapes(200);
    for (int32_t& s : shapes)
        s = int32_t(rng() % 24);
    for (int32_t y = 0; y < kBand; ++y) {
        uint8_t* row = band[size_t(y)].data();
        const int32_t textLine = y % 80;
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = row + x * bytes;
            const bool margin = x < 120 || x >= kWidth - 120;
            if (margin)
                continue;
            const bool photo = kind == PageKind::Mixed && x < 2000 && y >= 40;
            const bool flat = kind == PageKind::Mixed && x >= 4000;
            if (photo) {
                // A smooth picture with sensor noise.
                for (int32_t c = 0; c < bytes; ++c) {
                    const double v = 110 + 60 * std::sin(x * 0.011 + c) * std::cos(y * 0.017 - c) +
                                     30 * std::sin((x + y) * 0.003 * (c + 1));
                    p[c] = uint8_t(int32_t(v) + int32_t(rng() % 7) - 3);
                }
            } else if (flat) {
                const uint8_t tone = uint8_t(40 + (y / 100) * 50);
                for (int32_t c = 0; c < bytes; ++c)
                    p[c] = uint8_t(tone + c * 20);
            } else if (textLine < 50) {
                const int32_t cell = x / 40;
                const bool ink = glyphInk(shapes[size_t(cell % 200)], x % 40, textLine);
                // Rules of line art every 400 rows.
                const bool rule = kind == PageKind::Text && y % 400 == 60 && x % 1000 < 700;
                if (ink || rule)
                    p[bytes - 1] = 255;
            }
        }
    }
    return band;
}

struct PageSource {
    const std::vector<std::vector<uint8_t>>* band;
    int32_t y = 0;
    static int32_t in(uint8_t* buffer, int32_t length, void* user)
    {
        PageSource* s = static_cast<PageSource*>(user);
        const std::vector<uint8_t>& row = (*s->band)[size_t(s->y++ % kBand)];
        std::memcpy(buffer, row.data(), size_t(length));
        return length;
    }
};

}
