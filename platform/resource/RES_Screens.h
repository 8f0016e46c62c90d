// The halftone screens of our resource library (code 102, tables 3000 + n), made from short
// formulas while compiling. A table is W, H and S (16-bit little-endian), six zero bytes, then
// W x H thresholds row by row. A pixel prints where its ink value is at least the threshold;
// thresholds lie in 1..255 so that white paper (ink 0) stays white and full ink prints
// everywhere. threshold = 1 + rank * 255 / (W * H) (integer division), rank the place of the
// pixel in the order the screen fills with ink:
// - table 3000 (screen 0): 32 x 32, S = 0, clustered dot: sixteen 8 x 8 cells (75 lines per inch
//   at 600 dpi) whose dots grow from the cell centre; the cells take turns in 4 x 4 Bayer order,
//   giving 1024 steps. rank(x, y) = 16 spot(x mod 8, y mod 8) + bayer4(x div 8, y div 8), where
//   spot orders a cell's pixels by squared distance from its centre, then row by row;
// - table 3001 (screen 1): 16 x 16, S = 0, dispersed dot: rank(x, y) = bayer16(x, y).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace res {

constexpr int32_t kScreenHeaderBytes = 12;

template <int32_t W, int32_t H>
using ScreenTable = std::array<uint8_t, kScreenHeaderBytes + W * H>;

// bayerN(x, y) for N a power of two: 4 bayer(N/2) of (x, y) mod N/2, plus 0, 2, 3, 1 for the
// top-left, top-right, bottom-left and bottom-right quarter.
constexpr int32_t bayer(int32_t x, int32_t y, int32_t n)
{
    if (n == 1)
        return 0;
    const int32_t h = n / 2;
    constexpr int32_t quarter[2][2] = {{0, 2}, {3, 1}};
    return 4 * bayer(x % h, y % h, h) + quarter[y / h][x / h];
}

// The place of each pixel of an 8 x 8 cell in the order its dot grows, nearest the centre first.
constexpr std::array<std::array<int32_t, 8>, 8> spotOrder()
{
    constexpr int32_t cell = 8;
    std::array<int32_t, cell * cell> order{};
    for (int32_t i = 0; i < cell * cell; ++i)
        order[size_t(i)] = i;
    auto distance = [](int32_t i) {
        const int32_t dx = 2 * (i % cell) - (cell - 1);
        const int32_t dy = 2 * (i / cell) - (cell - 1);
        return dx * dx + dy * dy;
    };
    // Insertion sort by distance: equal distances keep row-major order.
    for (int32_t i = 1; i < cell * cell; ++i)
        for (int32_t j = i; j > 0 && distance(order[size_t(j)]) < distance(order[size_t(j - 1)]); --j) {
            const int32_t t = order[size_t(j)];
            order[size_t(j)] = order[size_t(j - 1)];
            order[size_t(j - 1)] = t;
        }
    std::array<std::array<int32_t, cell>, cell> spot{};
    for (int32_t rank = 0; rank < cell * cell; ++rank)
        spot[size_t(order[size_t(rank)] / cell)][size_t(order[size_t(rank)] % cell)] = rank;
    return spot;
}

template <int32_t W, int32_t H, typename Rank>
constexpr ScreenTable<W, H> screen(Rank rank)
{
    ScreenTable<W, H> bytes{};
    bytes[0] = uint8_t(W);
    bytes[1] = uint8_t(W >> 8);
    bytes[2] = uint8_t(H);
    bytes[3] = uint8_t(H >> 8);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            bytes[size_t(kScreenHeaderBytes + y * W + x)] = uint8_t(1 + rank(x, y) * 255 / (W * H));
    return bytes;
}

constexpr ScreenTable<32, 32> clusteredScreen()
{
    constexpr auto spot = spotOrder();
    return screen<32, 32>([&](int32_t x, int32_t y) { return 16 * spot[size_t(y % 8)][size_t(x % 8)] + bayer(x / 8, y / 8, 4); });
}

constexpr ScreenTable<16, 16> dispersedScreen()
{
    return screen<16, 16>([](int32_t x, int32_t y) { return bayer(x, y, 16); });
}

}  // namespace res
