// Pages made by code for the JBIG and halftone tests and benchmarks: a synthetic photograph of
// ink values, and bi-level pages of (width + 7) / 8 bytes per row, most significant bit first.
#pragma once
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace test_pages {

// Ink values (0 white .. 255 full) of a photograph-like page: soft shading, a few discs with
// hard edges, and a white margin. The shading is separable, so it is tabled per row and column.
class Photo {
public:
    Photo(uint32_t width, uint32_t height) : width_(width), height_(height), sx_(width), s2x_(width),
                                             c2x_(width), cy_(height), s2y_(height), c2y_(height)
    {
        for (uint32_t x = 0; x < width; ++x) {
            sx_[x] = std::sin(x / 310.0);
            s2x_[x] = std::sin(x / 97.0);
            c2x_[x] = std::cos(x / 97.0);
        }
        for (uint32_t y = 0; y < height; ++y) {
            cy_[y] = std::cos(y / 420.0);
            s2y_[y] = std::sin(2.0 * y / 97.0);
            c2y_[y] = std::cos(2.0 * y / 97.0);
        }
    }

    uint8_t ink(uint32_t x, uint32_t y) const
    {
        const uint32_t margin = width_ / 40;
        if (x < margin || y < margin || x >= width_ - margin || y >= height_ - margin)
            return 0;
        double v = 110 + 90 * sx_[x] * cy_[y] + 40 * (s2x_[x] * c2y_[y] + c2x_[x] * s2y_[y]);
        for (int i = 0; i < 5; ++i) {
            const double cx = width_ * (0.2 + 0.15 * i), cy = height_ * (0.15 + 0.17 * i), r = width_ * 0.06;
            const double dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy < r * r)
                v = 40.0 * i + 20;
        }
        return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
    }

private:
    uint32_t width_, height_;
    std::vector<double> sx_, s2x_, c2x_, cy_, s2y_, c2y_;
};

enum class Kind { Blank, Checkerboard, Random, Halftoned, Text };

// Text-like ink: lines of glyph cells at 600 dpi (about 10 pt), each glyph a stem or two and a
// bar or two, words split by spaces, inside page margins.
inline void paintText(std::vector<uint8_t>& bits, uint32_t width, uint32_t height)
{
    const uint32_t rowBytes = (width + 7) / 8;
    std::mt19937 random(271828);
    const auto fill = [&](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
        for (uint32_t y = y0; y < y0 + h && y < height; ++y)
            for (uint32_t x = x0; x < x0 + w && x < width; ++x)
                bits[size_t(y) * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    };
    const uint32_t margin = width / 12, pitch = 84, cell = 40, xHeight = 44, stroke = 7;
    for (uint32_t top = margin; top + pitch < height - margin; top += pitch) {
        const uint32_t lineEnd = width - margin - cell * (random() % 12);
        for (uint32_t x = margin; x + cell < lineEnd; x += cell) {
            if (random() % 6 == 0)
                continue;
            const uint32_t w = cell - 8 - random() % 8;
            const bool tall = random() % 3 == 0;
            const uint32_t y = tall ? top : top + 20, h = tall ? xHeight + 20 : xHeight;
            fill(x, y, stroke, h);
            if (random() % 2 == 0)
                fill(x + w - stroke, top + 20, stroke, xHeight);
            fill(x, top + 20 + (random() % 2) * (xHeight - stroke), w, stroke);
            if (random() % 3 == 0)
                fill(x, top + 20 + xHeight / 2, w, stroke);
        }
    }
}

// A bi-level page; Halftoned screens the photograph with the given thresholds (W x H, shift 0).
inline std::vector<uint8_t> bitmap(Kind kind, uint32_t width, uint32_t height, const uint8_t* screen = nullptr,
                                   uint32_t screenWidth = 1, uint32_t screenHeight = 1)
{
    const uint32_t rowBytes = (width + 7) / 8;
    std::vector<uint8_t> bits(size_t(rowBytes) * height);
    std::mt19937 random(12345);
    const Photo photo(kind == Kind::Halftoned ? width : 1, kind == Kind::Halftoned ? height : 1);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            bool on = false;
            switch (kind) {
            case Kind::Blank:
                break;
            case Kind::Checkerboard:
                on = ((x ^ y) & 1) != 0;
                break;
            case Kind::Random:
                on = (random() & 1) != 0;
                break;
            case Kind::Halftoned:
                on = photo.ink(x, y) >= screen[(y % screenHeight) * screenWidth + x % screenWidth];
                break;
            case Kind::Text:
                break;
            }
            if (on)
                bits[size_t(y) * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    if (kind == Kind::Text)
        paintText(bits, width, height);
    return bits;
}

}
