// A glyph from the DDI call campaign: one contour through thousands of points scattered over a
// box hundreds of pixels across, as a TextOut glyph drawn from a caller's path can be. Each of
// its rows is crossed about once a column; a scan converter that sorts a row's crossings one
// by one into a list takes the square of that a row. The glyph blob fuzz seed
// (tests/fuzz/FuzzSeeds.cpp) and the glyph benchmark (bench/font/FNT_RasterizerBench.cpp)
// draw it.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

struct ScatteredGlyph {
    int32_t points;
    uint32_t width;  // pixels
    uint32_t height; // pixels
};

inline constexpr ScatteredGlyph kScatteredGlyph{2000, 1000, 400};

// Calls at(x, y) with each point of the contour, in order; the contour closes after the last.
template <typename At>
void scatteredGlyphPoints(const ScatteredGlyph& g, At at)
{
    uint32_t seed = 11;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>((seed >> 8) % below);
    };
    for (int32_t i = 0; i < g.points; ++i) {
        const float x = next(g.width);
        at(x, next(g.height));
    }
}

// The contour as DrawDataFont's outline glyph (kind 1): a 16-byte header (kind, emboldening,
// total size, size in points, point count, code count), the points as float pairs, then the
// segment codes two a byte: a move, lines, a close and the end.
inline std::vector<uint8_t> scatteredGlyphBlob(const ScatteredGlyph& g, float sizeInPoints)
{
    std::vector<float> xy;
    scatteredGlyphPoints(g, [&xy](float x, float y) {
        xy.push_back(x);
        xy.push_back(-y);
    });
    std::vector<uint8_t> codes(1, 1);
    codes.resize(static_cast<size_t>(g.points), 2);
    codes.push_back(5);
    codes.push_back(6);
    std::vector<uint8_t> b(16 + 4 * xy.size() + (codes.size() + 1) / 2, 0);
    const uint32_t total = static_cast<uint32_t>(b.size());
    const uint16_t count = static_cast<uint16_t>(g.points);
    const int16_t codeCount = static_cast<int16_t>(codes.size());
    b[0] = 1;
    std::memcpy(b.data() + 4, &total, 4);
    std::memcpy(b.data() + 8, &sizeInPoints, 4);
    std::memcpy(b.data() + 12, &count, 2);
    std::memcpy(b.data() + 14, &codeCount, 2);
    std::memcpy(b.data() + 16, xy.data(), 4 * xy.size());
    for (size_t i = 0; i < codes.size(); ++i)
        b[16 + 4 * xy.size() + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? codes[i] << 4 : codes[i]);
    return b;
}
