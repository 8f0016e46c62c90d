// The Square21 parameter tables of our resource library (code 100, table 1000 + plane value),
// made while compiling. A table is four mode records of 204 bytes, one per coding mode 0 to 3,
// little-endian: line ratio (float32), page ratio (float32), level count (int32), then eight
// levels of six int32 (p0 tolerance strength, p1 fifth predictor, p2 and p3 predictor masks, p4
// reduction method, p5 block size); levels past the count are zero. A budget is the raw bytes
// over the ratio: a line of W pixels of B bytes may take W B / line ratio bytes, a page W H B /
// page ratio.
//
// Our values: every mode allows a line its raw size (ratio 1) and a page half of it (ratio 2).
// Levels go from the least to the most lossy:
// - mode 0 (lossless runs): one level, strength 0;
// - mode 1 (near matches on image pixels) and mode 2 (full raster): strengths 300, 600, 1200, 2400;
// - mode 3 (reduced raster): isolated pixels smoothed in blocks of 4 at strength 600, then block
//   averages over blocks of 2, 4 and 8 at strengths 1200, 2400, 2400.
// p1 is 1 (two pixels right on the line above) in table 1000, the colour plane (plane value 0,
// set B), and 8 (eight pixels left) in table 1001, the grey plane (plane value 1, set A): the
// predictors the first-generation decoder reads pages of either kind with.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace res {

constexpr int32_t kSquare21ModeBytes = 204;
constexpr int32_t kSquare21Modes = 4;
using Square21Table = std::array<uint8_t, kSquare21ModeBytes * kSquare21Modes>;

// Every predictor and the same-as-above shortcut.
constexpr int32_t kSquare21AllPredictors = int32_t(0x8000001F);

struct Square21Level {
    int32_t p0, p1, p2, p3, p4, p5;
};

struct Square21Mode {
    float lineRatio;
    float pageRatio;
    int32_t count;
    std::array<Square21Level, 8> levels;
};

constexpr void putWord(Square21Table& t, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        t[at + i] = uint8_t(v >> (8 * i));
}

constexpr Square21Table square21Table(const std::array<Square21Mode, kSquare21Modes>& modes)
{
    Square21Table t{};
    for (size_t m = 0; m < modes.size(); ++m) {
        const size_t at = m * kSquare21ModeBytes;
        putWord(t, at, std::bit_cast<uint32_t>(modes[m].lineRatio));
        putWord(t, at + 4, std::bit_cast<uint32_t>(modes[m].pageRatio));
        putWord(t, at + 8, uint32_t(modes[m].count));
        for (size_t l = 0; l < 8; ++l) {
            const Square21Level& v = modes[m].levels[l];
            const int32_t words[6] = {v.p0, v.p1, v.p2, v.p3, v.p4, v.p5};
            for (size_t w = 0; w < 6; ++w)
                putWord(t, at + 12 + 24 * l + 4 * w, uint32_t(words[w]));
        }
    }
    return t;
}

// A level of strength p0 with fifth predictor p1, every predictor, reduction method and block size.
constexpr Square21Level square21Level(int32_t p0, int32_t p1, int32_t method = 0, int32_t block = 1)
{
    return {p0, p1, kSquare21AllPredictors, kSquare21AllPredictors, method, block};
}

constexpr Square21Table ourSquare21Table(int32_t p1)
{
    constexpr float line = 1.0f;
    constexpr float page = 2.0f;
    const Square21Mode lossless = {line, page, 1, {square21Level(0, p1)}};
    const Square21Mode near = {line, page, 4,
                               {square21Level(300, p1), square21Level(600, p1), square21Level(1200, p1),
                                square21Level(2400, p1)}};
    const Square21Mode reduced = {line, page, 4,
                                  {square21Level(600, p1, 1, 4), square21Level(1200, p1, 2, 2),
                                   square21Level(2400, p1, 2, 4), square21Level(2400, p1, 2, 8)}};
    return square21Table({lossless, near, near, reduced});
}

}  // namespace res
