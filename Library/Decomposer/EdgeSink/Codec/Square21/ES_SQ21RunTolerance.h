// The run tolerance table of the Square21 line coder: for the length of the exact run pending
// when a pixel fails to match, how far a predicted pixel may lie from it and still be taken.
// The longer the run, the less is accepted.
#pragma once
#include <cstdint>

struct Sq21LineCoder;

constexpr int32_t SQ21_TOLERANCE_ENTRIES = 64; // pending runs of 64 and more read 0

// (strength, run length, context) -> entry; only the low byte is kept.
using Sq21ToleranceFunction = int32_t (*)(int32_t strength, int32_t runLength, void* context);

int32_t ES_SQ21DefaultRunTolerance(int32_t strength, int32_t runLength, void* context);
// Entry i = function(strength, i, context), the default function when none is set.
void ES_SQ21BuildRunTolerance(Sq21LineCoder* coder);
// Stores function and context and rebuilds the table.
void ES_SQ21SetRunToleranceFunction(Sq21LineCoder* coder, Sq21ToleranceFunction function, void* context);

// The tolerance for a pending run: 0 from 64 pixels on.
inline int32_t ES_SQ21ToleranceFor(const uint8_t table[SQ21_TOLERANCE_ENTRIES], int32_t pendingRun)
{
    return pendingRun < SQ21_TOLERANCE_ENTRIES ? table[pendingRun] : 0;
}
