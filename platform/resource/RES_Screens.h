// The halftone screens of our resource library (resource code 102, tables 3000 + n): a header
// of W, H and S (16-bit little-endian), six zero bytes, then W x H thresholds row by row.
// A pixel prints where its ink value is at least the threshold; thresholds lie in 1..255 so
// that white paper (ink 0) stays white and full ink (255) prints everywhere.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t RES_SCREEN_COUNT = 2;
constexpr int32_t RES_SCREEN_HEADER_BYTES = 12;

// The table of screen n (0 or 1) and its size in bytes, or null for another n.
//  0: 32 x 32, S = 0, clustered dot: sixteen 8 x 8 cells (75 lines per inch at 600 dpi) whose
//     dots grow from the cell centre; the cells take turns by a 4 x 4 Bayer order, giving 1024
//     steps of ink. rank(x, y) = 16 * spot(x mod 8, y mod 8) + bayer4(x div 8, y div 8), where
//     spot orders the cell's pixels by their squared distance from its centre (then by y, x).
//  1: 16 x 16, S = 0, dispersed dot: rank(x, y) = bayer16(x, y).
// In both, threshold = 1 + rank * 255 / (W * H) (integer division).
const uint8_t* RES_ScreenTable(int32_t n, size_t* size);

// bayerN(x, y) for N a power of two: 4 * bayer(N/2)(x mod N/2, y mod N/2) plus 0, 2, 3, 1 for
// the top-left, top-right, bottom-left and bottom-right quarter.
constexpr int32_t RES_Bayer(int32_t x, int32_t y, int32_t n)
{
    if (n == 1)
        return 0;
    const int32_t h = n / 2;
    constexpr int32_t quarter[2][2] = {{0, 2}, {3, 1}};
    return 4 * RES_Bayer(x % h, y % h, h) + quarter[y / h][x / h];
}
