// Dashed lines under a raster operation, from the HB call campaign (colour seed 36) with its
// points made anew: a pen 6 wide, dashes one of which is 3e38 long, and a raster operation that
// collects each line's pieces into one fill. The fill of the first line leaves the bottom of the
// display-list heap free below a block still in use, where the top cannot grow: the second
// line's list blocks then each ran a fallback that rendered and coded the whole page (ten in
// one call of 36 points), and a fallback that found no room for its pattern lost the page.
// The hostile-call benchmark (bench/Library/Decomposer/Imager/HB_HostilePathBench.cpp) draws
// them.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

struct DashedRopLines {
    float width;         // SetLineWidth
    uint8_t ropMode;     // SetRopMode's mode and code
    int32_t rop;
    uint16_t dashStyle;  // SetLineType's style, offset and dashes
    float dashOffset;
    float dashes[4];
    uint32_t seed;       // of the points
    uint16_t lines[2];   // DrawLine's points of each call
};

inline constexpr DashedRopLines kDashedRopLines{6, 2, 13, 4, 238.2f, {274.666656f, 4.875f, 3e38f, 23.3125f}, 1,
                                                {2000, 36}};

// The campaign's points: two values in three on an A4 600-dpi page (and a little beyond), the
// rest any 16-bit value. One generator draws the calls' points in turn.
template <class Point>
std::vector<Point> DashedRopLinePoints(std::mt19937& random, uint16_t lines)
{
    const auto value = [&](bool x) {
        if (random() % 3 != 0)
            return static_cast<int16_t>(static_cast<int32_t>(random() % (x ? 5200u : 7300u)) - 100);
        return static_cast<int16_t>(random());
    };
    std::vector<Point> points(static_cast<size_t>(lines) + 1);
    for (Point& p : points) {
        const int16_t x = value(true);
        p = {x, value(false)};
    }
    return points;
}
