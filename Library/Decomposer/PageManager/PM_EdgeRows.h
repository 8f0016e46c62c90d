// Edge records in 16.16 fixed point and the pixels they cover row by row. The display list
// stores these values and the Renderer steps them; the page buffer steps the same values, so
// both modes give the same pixels.
#pragma once
#include <cstdint>

// trunc(value * 65536) in single precision, held to the int32 range.
inline int32_t PM_ToFixed(float value)
{
    const float scaled = value * 65536.0f;
    if (!(scaled > -2147483648.0f))
        return INT32_MIN;
    if (scaled >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(scaled);
}

// The integer part of a 16.16 edge, as the 16-bit value the list stores x in.
inline int32_t PM_EdgeInt(int32_t fixed)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(fixed >> 16));
}

// The pixel-centre rule of rounded edges: single precision first, then + 0.5 in double. Wide,
// for an edge stepped in 64 bits to a far row.
inline int64_t PM_CentreInt(int64_t fixed)
{
    return static_cast<int64_t>(static_cast<double>(static_cast<float>(static_cast<double>(fixed) / 65536.0)) + 0.5);
}

inline int32_t PM_CentreInt(int32_t fixed)
{
    return static_cast<int32_t>(PM_CentreInt(int64_t{fixed}));
}

// One row of a line edge {x, dx}: the pixels between x and x + dx; x moves on by dx.
inline void PM_StepLineEdge(int32_t edge[2], int32_t* x0, int32_t* x1)
{
    const int32_t before = PM_EdgeInt(edge[0]);
    edge[0] = static_cast<int32_t>(static_cast<uint32_t>(edge[0]) + static_cast<uint32_t>(edge[1]));
    const int32_t after = PM_EdgeInt(edge[0]);
    *x0 = before < after ? before : after;
    *x1 = before < after ? after : before;
}

// One row of a trapezoid {xl, xr, dxl, dxr}, inclusive or pixel-centre rule; both edges move
// on. A row whose left end passes its right end comes out with x0 > x1.
inline void PM_StepTrapezoid(bool centre, int32_t edges[4], int32_t* x0, int32_t* x1)
{
    if (centre) {
        *x0 = PM_CentreInt(edges[0]);
        *x1 = PM_CentreInt(edges[1]) - 1;
    } else {
        *x0 = PM_EdgeInt(edges[0]);
        *x1 = PM_EdgeInt(edges[1]);
    }
    edges[0] = static_cast<int32_t>(static_cast<uint32_t>(edges[0]) + static_cast<uint32_t>(edges[2]));
    edges[1] = static_cast<int32_t>(static_cast<uint32_t>(edges[1]) + static_cast<uint32_t>(edges[3]));
}
