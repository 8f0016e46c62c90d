// The rows that the clipped-drawing rules give each primitive, computed straight from the
// rules (no shortcuts, no clipping) as the tests' referee for the clip manager.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "PageManager/PM_Requests.h"

struct RefRow {
    int32_t y;
    int32_t x0;
    int32_t x1;
};

// f(v) floored, and f(v) + 0.5 floored.
int32_t RefF(double v);
int32_t RefC(double v);

std::vector<RefRow> RefRect(const PmRect& rect, bool inclusive);
std::vector<RefRow> RefSpan(const PmSpan& span, bool inclusive);
std::vector<RefRow> RefColumn(const PmSpan& column, bool inclusive);
// Listed: a pixel-centre trapezoid of more than four rows as the display list's one record steps
// it (edges and steps in 16.16) instead of row by row in double precision.
std::vector<RefRow> RefTrapezoid(const PmTrapezoid& trapezoid, bool inclusive, bool listed = false);
// Listed: the middle rows, when there are at least four, as the display list's one edge record
// steps them (x and step in 16.16) instead of row by row in double precision.
std::vector<RefRow> RefLine(const PmLine& line, bool listed = false);
std::vector<RefRow> RefMask(const PmMask& mask);
std::vector<RefRow> RefBitmap(const PmBitmap& bitmap);
std::vector<RefRow> RefRunBitmap(const PmRunBitmap& bitmap);

// A page-sized bitmap, one byte per pixel.
struct RefPage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    RefPage() = default;
    RefPage(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    uint8_t& at(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Sets the rows' pixels that lie on the page.
    void paint(const std::vector<RefRow>& rows);
    // The set pixels of one row as "x0-x1 x2 ...".
    std::string rowText(int32_t y) const;
};
