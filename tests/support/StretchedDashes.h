// A dashed path under an axis stretched 1e20 times up and down, from the HB call campaign (colour
// seed 7, calls 354 and 359) with its points made anew: width 1, round caps, dashes of half a
// pixel and gaps of two. Each cap is a disc a pixel wide and 1e20 tall, a column of the page,
// and the path, crossing the page's first thousand columns back and forth hundreds of times,
// lays tens of thousands of them on each column; each was flattened and filled through the edge
// table. The HB script fuzz seeds (tests/fuzz/FuzzSeeds.cpp) and the hostile-call benchmark
// (bench/Library/Decomposer/Imager/HB_HostilePathBench.cpp) draw it.
#pragma once
#include <cstdint>

struct StretchedDashes {
    const char* name;
    float axis[6];       // SetAxis's a, b, c, d, tx, ty
    float width;         // SetLineWidth
    uint16_t cap;        // SetLineCap
    uint16_t dashStyle;  // SetLineType's style (user lengths) and dashes
    float dashes[2];
    float startX;        // MovePoint, at user y 0 (500 rows down the page)
    int32_t lines;       // AddLinePath calls of 14 points each
};

inline constexpr StretchedDashes kStretchedDashes{
    "dashes-with-round-caps-under-an-axis-stretched-1e20-times", {1, 0, 0, 1e20f, 0, 500}, 1, 2, 6, {0.5f, 0.25f},
    20.25f, 30};

// The x of the path's point k (from 1), in quarter pixels off the columns' edges: the path runs
// from near column 20 to near column 1000 and back.
inline float StretchedDashesX(int32_t k)
{
    return k % 2 != 0 ? 1000.5f - 0.25f * float(k % 7) : 20.25f + 0.25f * float(k % 5);
}
