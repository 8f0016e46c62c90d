// FreeType as the referee of where glyphs land: its 1-bit rendering of a face's glyphs placed at
// given origins, each allowed one pixel off its origin where that fits the drawn ink best (the
// origins come from truncated coordinates), compared with drawn ink within the rasteriser's
// tolerance: every pixel only one side holds touches the other's ink, and such pixels are at
// most 3% of all.
#pragma once
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/FreeTypeGlyphs.h"

using RefereeInk = std::set<std::pair<int, int>>;

inline bool RefereeTouches(const RefereeInk& ink, std::pair<int, int> p)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (ink.count({p.first + dx, p.second + dy}) != 0)
                return true;
    return false;
}

// "" when drawn and referee agree within the tolerance (at most percent of all pixels on one side
// only), else what is wrong.
inline std::string RefereeAgreement(const RefereeInk& drawn, const RefereeInk& referee, int percent = 3)
{
    if (referee.empty())
        return "the referee drew nothing";
    RefereeInk all = drawn;
    all.insert(referee.begin(), referee.end());
    int mismatched = 0;
    std::string far;
    for (const auto& p : all) {
        const bool ours = drawn.count(p) != 0;
        if (ours == (referee.count(p) != 0))
            continue;
        ++mismatched;
        if (!RefereeTouches(ours ? referee : drawn, p) && far.size() < 200)
            far += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + (ours ? " ours" : " theirs") + ")";
    }
    if (!far.empty())
        return "pixels far from the other's ink: " + far;
    if (mismatched > static_cast<int>(all.size()) * percent / 100)
        return std::to_string(mismatched) + " of " + std::to_string(all.size()) + " pixels differ";
    return "";
}

// The referee's rendering of the characters at their origins, turned by theta degrees (clockwise
// on the page) and moved by the fraction (fx, fy) of a pixel; false when FreeType cannot render one.
inline bool RefereePlace(FreeTypeFace& face, const std::vector<uint32_t>& characters,
                         const std::vector<std::pair<int, int>>& origins, double theta, const RefereeInk& drawn,
                         RefereeInk& out, double fx = 0.0, double fy = 0.0)
{
    for (size_t i = 0; i < characters.size() && i < origins.size(); ++i) {
        std::vector<std::pair<int, int>> ink;
        if (!face.monoPixels(characters[i], theta, ink, fx, fy))
            return false;
        int best = -1;
        RefereeInk chosen;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                RefereeInk placed;
                int hits = 0;
                for (auto [x, y] : ink) {
                    const std::pair<int, int> p{origins[i].first + dx + x, origins[i].second + dy + y};
                    placed.insert(p);
                    hits += drawn.count(p) != 0;
                }
                if (hits > best)
                    best = hits, chosen = placed;
            }
        out.insert(chosen.begin(), chosen.end());
    }
    return true;
}
