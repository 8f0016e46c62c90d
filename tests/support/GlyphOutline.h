// Glyph outlines for the rasteriser's tests and benchmarks: segments in device pixels packed as
// the outline driver reads them, and glyphs of a real font taken from FreeType.
#pragma once
#include <cstdint>
#include <vector>

#include "FNT_OutlineDriver.h"

class OutlineBuilder {
public:
    OutlineBuilder& move(float x, float y) { return add(FNT_SEG_MOVE, {x, y}); }
    OutlineBuilder& line(float x, float y) { return add(FNT_SEG_LINE, {x, y}); }
    OutlineBuilder& quad(float cx, float cy, float x, float y) { return add(FNT_SEG_QUADRATIC, {cx, cy, x, y}); }
    OutlineBuilder& cubic(float c1x, float c1y, float c2x, float c2y, float x, float y)
    {
        return add(FNT_SEG_CUBIC, {c1x, c1y, c2x, c2y, x, y});
    }
    OutlineBuilder& close() { return add(FNT_SEG_CLOSE, {}); }
    OutlineBuilder& end() { return add(FNT_SEG_END, {}); }
    // A closed rectangle, clockwise on the page (y down) unless reversed.
    OutlineBuilder& rect(float x0, float y0, float x1, float y1, bool reversed = false)
    {
        move(x0, y0);
        if (reversed)
            line(x0, y1).line(x1, y1).line(x1, y0);
        else
            line(x1, y0).line(x1, y1).line(x0, y1);
        return close();
    }
    FntOutlinePath path()
    {
        packed_.assign((nibbles_.size() + 1) / 2, 0);
        for (size_t i = 0; i < nibbles_.size(); ++i)
            packed_[i / 2] |= static_cast<uint8_t>((i & 1) == 0 ? nibbles_[i] << 4 : nibbles_[i]);
        FntOutlinePath p{};
        p.codeCount = static_cast<uint16_t>(nibbles_.size());
        p.pointCount = static_cast<uint16_t>(points_.size() / 2);
        p.codes = packed_.data();
        p.points = points_.data();
        return p;
    }
    bool empty() const { return nibbles_.empty(); }

private:
    OutlineBuilder& add(uint8_t code, std::initializer_list<float> points)
    {
        nibbles_.push_back(code);
        points_.insert(points_.end(), points);
        return *this;
    }
    std::vector<uint8_t> nibbles_;
    std::vector<uint8_t> packed_;
    std::vector<float> points_;
};
