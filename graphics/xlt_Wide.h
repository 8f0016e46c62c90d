// Sums and products of the engine's LONGs worked in 64 bits and held to what a LONG can say:
// a hostile caller's coordinates and lengths reach the ends of the 32-bit range.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>

#include "WinTypes.h"

[[nodiscard]] inline LONG xlt_ToLong(int64_t value)
{
    return static_cast<LONG>(
        std::clamp<int64_t>(value, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}
