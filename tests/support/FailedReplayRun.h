// A raster-operation run that opens over a path the page refused, from the DDI call campaign
// cut down to HB calls: curves the axis stretches far beyond the page, each flattened into tens
// of thousands of pieces, then a curve without a start point, which the page refuses. A command
// the run cannot hold ends it, and its replay of that path fails; hundreds of drawings follow.
// A run that stayed open after the failed replay sent the path again with each of them, for
// minutes. The HB script fuzz seed (tests/fuzz/FuzzSeeds.cpp) and the hostile-call benchmark
// (bench/Library/Decomposer/Imager/HB_HostilePathBench.cpp) make these calls.
#pragma once
#include <cstdint>

struct FailedReplayRun {
    float axis[6];         // SetAxis's a, b, c, d, tx, ty
    float curve[6];        // one curve's x, y of each point, from the start point (0, 0) back to it
    int32_t curveCalls;    // AddBezierPath calls of four such curves each
    float refused[6];      // the curve after a second InitPath, which has no start point
    uint8_t ropMode;       // SetRopMode's mode and code, which open the run
    int32_t rop;
    float rectangle[4];    // DrawRectangle's corners: the run's drawing and those after it
    int32_t drawingsAfter; // drawings after the AdjustStroke that ends the run
};

inline constexpr FailedReplayRun kFailedReplayRun{
    {100000, 0, 0, 100000, 0, 0}, {2000, -2000, -2000, 2000, 0, 0}, 8, {1, 1, 2, 2, 3, 3}, 2, 0x66, {1, 1, 2, 2},
    384};
