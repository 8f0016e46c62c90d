// How a raster operation changes the classes of the pixels it paints: XOR toggles the object's
// class into what changed, AND clears the class where the result is the source, every other
// code sets the object's class on what changed; after a fallback every code sets. One rule for
// the pixel painters and for rows kept as runs.
#pragma once
#include <cstdint>

enum class RndClassRule { SetChanged, ToggleChanged, ClearWhereSource };

inline RndClassRule RND_ClassRuleOf(uint32_t code, int32_t fallbackTaken)
{
    constexpr uint32_t kRopXor = 6;
    constexpr uint32_t kRopAnd = 8;
    if (fallbackTaken != 0)
        return RndClassRule::SetChanged;
    if (code == kRopXor)
        return RndClassRule::ToggleChanged;
    if (code == kRopAnd)
        return RndClassRule::ClearWhereSource;
    return RndClassRule::SetChanged;
}

// Whether a pixel's class changes: d the destination before, t the masked result, s the masked
// source.
inline bool RND_ClassRuleHits(RndClassRule rule, uint32_t t, uint32_t d, uint32_t s)
{
    return rule == RndClassRule::ClearWhereSource ? t == s : t != d;
}

// The class of a pixel the rule hits, from its class c before.
inline uint32_t RND_ClassRuleApply(RndClassRule rule, uint32_t c, uint32_t objectClass)
{
    switch (rule) {
    case RndClassRule::ToggleChanged: return c ^ objectClass;
    case RndClassRule::ClearWhereSource: return 0;
    default: return objectClass;
    }
}
