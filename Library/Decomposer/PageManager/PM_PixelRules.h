// The two pixel rules that turn a coordinate range into whole pixels. Values are rounded to
// single precision before they are floored. Conversions saturate at +-2^30: far beyond any
// page (at most 32767 pixels), yet with room for the +-1 and the differences callers take, so
// a wild coordinate still covers or misses the page as it should instead of wrapping.
#pragma once
#include <cmath>
#include <cstdint>

constexpr int32_t PM_PIXEL_LIMIT = 1 << 30;

// A double turned to int32, NaN and everything beyond +-2^30 held at the limits.
inline int32_t PM_Saturate(double v)
{
    if (!(v > -static_cast<double>(PM_PIXEL_LIMIT)))
        return -PM_PIXEL_LIMIT;
    if (v >= static_cast<double>(PM_PIXEL_LIMIT))
        return PM_PIXEL_LIMIT;
    return static_cast<int32_t>(v);
}

// f(v): v rounded to single precision, taken as a double again. Values the float range cannot
// hold are left alone: the floors below saturate them anyway.
inline double PM_Single(double v)
{
    return std::fabs(v) < 1e30 ? static_cast<double>(static_cast<float>(v)) : v;
}

// Inclusive rule: pixels F(x0)..F(x1).
inline int32_t PM_Floor(double v)
{
    return PM_Saturate(std::floor(PM_Single(v)));
}

// Pixel-centre rule: pixels C(x0)..C(x1) - 1; the half is added in double precision.
inline int32_t PM_Centre(double v)
{
    return PM_Saturate(std::floor(PM_Single(v) + 0.5));
}

// The integer part, toward zero.
inline int32_t PM_Truncate(double v)
{
    return PM_Saturate(std::trunc(v));
}
