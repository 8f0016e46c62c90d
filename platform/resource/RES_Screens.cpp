/*
 * Computes two halftone threshold tables at compile time and hands them out by number. A rank
 * function gives each pixel its place in the filling order, makeScreen scales the ranks into bytes
 * behind the size header, and RES_ScreenTable returns pointers to the finished constants, so
 * nothing is built at run time.
 */
#include "RES_Screens.h"

#include <array>

namespace {

constexpr int32_t cell = 8;

// spot[y][x]: the place of the cell pixel in the order dots grow, nearest the centre first.
constexpr std::array<std::array<int32_t, cell>, cell> makeSpotOrder()
{
    std::array<int32_t, cell * cell> order{};
    for (int32_t i = 0; i < cell * cell; ++i)
        order[size_t(i)] = i;
    // Coordinates are doubled because the centre of an even cell lies between pixels: pixel 27 (3,
    // 3) gives 1 + 1 = 2, corner 0 gives 49 + 49 = 98.
    auto distance = [](int32_t i) {
        const int32_t dx = 2 * (i % cell) - (cell - 1);
        const int32_t dy = 2 * (i / cell) - (cell - 1);
        return dx * dx + dy * dy;
    };
    // Insertion sort by distance; equal distances keep row-major order.
    for (int32_t i = 1; i < cell * cell; ++i)
        for (int32_t j = i; j > 0 && distance(order[size_t(j)]) < distance(order[size_t(j - 1)]); --j) {
            const int32_t t = order[size_t(j)];
            order[size_t(j)] = order[size_t(j - 1)];
            order[size_t(j - 1)] = t;
        }
    // Inverts the list: order maps rank to pixel, spot maps pixel to rank.
    std::array<std::array<int32_t, cell>, cell> spot{};
    for (int32_t rank = 0; rank < cell * cell; ++rank) {
        const int32_t i = order[size_t(rank)];
        spot[size_t(i / cell)][size_t(i % cell)] = rank;
    }
    return spot;
}

constexpr auto spotOrder = makeSpotOrder();

template <int32_t W, int32_t H>
using ScreenBytes = std::array<uint8_t, RES_SCREEN_HEADER_BYTES + W * H>;

template <int32_t W, int32_t H, typename Rank>
constexpr ScreenBytes<W, H> makeScreen(Rank rank)
{
    ScreenBytes<W, H> bytes{};
    bytes[0] = uint8_t(W);
    bytes[1] = uint8_t(W >> 8);
    bytes[2] = uint8_t(H);
    bytes[3] = uint8_t(H >> 8);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            bytes[size_t(RES_SCREEN_HEADER_BYTES + y * W + x)] = uint8_t(1 + rank(x, y) * 255 / (W * H));
    return bytes;
}

// The largest rank is 16 * 63 + 15 = 1023, which makeScreen turns into 1 + 254 = 255, still a
// byte.
constexpr auto clusteredDot = makeScreen<32, 32>([](int32_t x, int32_t y) {
    return 16 * spotOrder[size_t(y % cell)][size_t(x % cell)] + RES_Bayer(x / cell, y / cell, 4);
});

constexpr auto dispersedDot = makeScreen<16, 16>([](int32_t x, int32_t y) { return RES_Bayer(x, y, 16); });

}

// For an unknown n, *size is left unwritten.
const uint8_t* RES_ScreenTable(int32_t n, size_t* size)
{
    if (n == 0) {
        *size = clusteredDot.size();
        return clusteredDot.data();
    }
    if (n == 1) {
        *size = dispersedDot.size();
        return dispersedDot.data();
    }
    return nullptr;
}
