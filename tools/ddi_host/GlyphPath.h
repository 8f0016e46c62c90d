// A glyph's path as the engine hands it to DrvTextOut: runs of 28.4 points with their flags,
// written by hand or taken from an outline of device pixels (as FreeTypeFace or an outline
// record gives it).
#pragma once
#include <cmath>
#include <utility>
#include <vector>

#include "DdiFontHost.h"
#include "FNT_OutlineDriver.h"

struct GlyphPath {
    using Runs = std::vector<std::pair<FLONG, std::vector<POINTFIX>>>;

    // The records point into the runs, whose buffers a move keeps.
    explicit GlyphPath(Runs runs) : points(std::move(runs))
    {
        for (auto& [flags, pts] : points)
            records.push_back(PATHDATA{flags, static_cast<ULONG>(pts.size()), pts.data()});
        path.records = records.data();
        path.recordCount = static_cast<ULONG>(records.size());
    }
    Runs points;
    std::vector<PATHDATA> records;
    DdiPath path{};
};

// The runs of an outline in pixels: a move opens a sub-path, lines and cubics join runs of their
// kind, a quadratic is raised to the cubic of the same curve, a close ends the sub-path.
inline GlyphPath::Runs GlyphRunsOf(const FntOutlinePath& outline)
{
    GlyphPath::Runs runs;
    const auto fix = [](float x, float y) {
        return POINTFIX{static_cast<FIX>(std::lround(x * 16.0f)), static_cast<FIX>(std::lround(y * 16.0f))};
    };
    const auto add = [&](bool bezier, std::initializer_list<POINTFIX> pts) {
        const bool moveOnly = !runs.empty() && runs.back().first == PD_BEGINSUBPATH && runs.back().second.size() == 1;
        if (bezier && moveOnly)
            runs.back().first |= PD_BEZIERS;
        else if (runs.empty() || ((runs.back().first & PD_BEZIERS) != 0) != bezier ||
                 (runs.back().first & PD_ENDSUBPATH) != 0)
            runs.push_back({bezier ? PD_BEZIERS : 0, {}});
        runs.back().second.insert(runs.back().second.end(), pts);
    };
    const float* p = outline.points;
    float x = 0.0f, y = 0.0f; // the current point
    for (unsigned i = 0; i < outline.codeCount; ++i) {
        const unsigned code = (outline.codes[i / 2] >> ((i % 2) == 0 ? 4 : 0)) & 0xF;
        if (code == FNT_SEG_MOVE) {
            runs.push_back({PD_BEGINSUBPATH, {fix(p[0], p[1])}});
        } else if (code == FNT_SEG_LINE) {
            add(false, {fix(p[0], p[1])});
        } else if (code == FNT_SEG_QUADRATIC) {
            const float c1x = x + (p[0] - x) * 2.0f / 3.0f, c1y = y + (p[1] - y) * 2.0f / 3.0f;
            const float c2x = p[2] + (p[0] - p[2]) * 2.0f / 3.0f, c2y = p[3] + (p[1] - p[3]) * 2.0f / 3.0f;
            add(true, {fix(c1x, c1y), fix(c2x, c2y), fix(p[2], p[3])});
        } else if (code == FNT_SEG_CUBIC) {
            add(true, {fix(p[0], p[1]), fix(p[2], p[3]), fix(p[4], p[5])});
        } else if (code == FNT_SEG_CLOSE && !runs.empty()) {
            runs.back().first |= PD_ENDSUBPATH | PD_CLOSEFIGURE;
        }
        const unsigned taken = code == FNT_SEG_MOVE || code == FNT_SEG_LINE ? 2
                               : code == FNT_SEG_QUADRATIC                 ? 4
                               : code == FNT_SEG_CUBIC                     ? 6
                                                                           : 0;
        if (taken != 0) {
            p += taken;
            x = p[-2];
            y = p[-1];
        }
    }
    return runs;
}
