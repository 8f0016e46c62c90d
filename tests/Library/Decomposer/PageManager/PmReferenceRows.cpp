/*
 * Turns each drawing primitive into inclusive pixel spans, which RefPage::paint then sets in a
 * bitmap, cut to the page. Shapes with real-valued edges are rounded through RefF, which takes in
 * each pixel an edge touches, or RefC, which goes by pixel centres. Trapezoids and lines can also
 * be stepped in 16.16 when the caller asks for the listed form. Masks and bitmaps are read bit by
 * bit and gathered into spans by Runs. The spans may overlap or lie off the page, and the
 * functions share no state.
 */
#include "PmReferenceRows.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "DlReader.h"

// The cut to single precision comes before the floor and can move the result: 2.99999999 becomes
// 3.0f and gives 3. Negative values go down, so -0.5 gives -1.
int32_t RefF(double v)
{
    return static_cast<int32_t>(std::floor(static_cast<double>(static_cast<float>(v))));
}

// The half is added in double, after the cut to single precision, so the sum is not rounded to
// single again. 2.5 gives 3 and -0.5 gives 0.
int32_t RefC(double v)
{
    return static_cast<int32_t>(std::floor(static_cast<double>(static_cast<float>(v)) + 0.5));
}

// Both ends are inclusive, so x0 == x1 is one pixel. A shape that covers no pixel centre arrives
// with x0 > x1 and is dropped: 2.6 to 3.4 gives 3 to 2.
static void Add(std::vector<RefRow>& rows, int32_t y, int32_t x0, int32_t x1)
{
    if (x0 <= x1)
        rows.push_back({y, x0, x1});
}

// From 1.5 to 4.5 the inclusive rule gives 1 to 4 and the centre rule 2 to 4. The centre rule's
// right edge is exclusive, hence the - 1, so shapes that share an edge do not share a pixel.
static void Range(double a, double b, bool inclusive, int32_t* first, int32_t* last)
{
    *first = inclusive ? RefF(a) : RefC(a);
    *last = inclusive ? RefF(b) : RefC(b) - 1;
}

// The inclusive flag affects x only; rows y0 and y1 are both drawn, and y1 < y0 gives no rows.
std::vector<RefRow> RefRect(const PmRect& r, bool inclusive)
{
    std::vector<RefRow> rows;
    int32_t a = 0;
    int32_t b = 0;
    Range(r.x0, r.x1, inclusive, &a, &b);
    for (int32_t y = r.y0; y <= r.y1; ++y)
        Add(rows, y, a, b);
    return rows;
}

std::vector<RefRow> RefSpan(const PmSpan& s, bool inclusive)
{
    return RefRect(PmRect{s.y, s.y, s.x0, s.x1}, inclusive);
}

// The span is read with its axes swapped: x0 and x1 are the vertical ends and y is the column's x.
std::vector<RefRow> RefColumn(const PmSpan& c, bool inclusive)
{
    std::vector<RefRow> rows;
    int32_t a = 0;
    int32_t b = 0;
    Range(c.x0, c.x1, inclusive, &a, &b);
    for (int32_t y = a; y <= b; ++y)
        rows.push_back({y, c.y, c.y});
    return rows;
}

// A value in single precision, cut to 16.16.
static int64_t Fixed(double v)
{
    // Truncation goes toward zero, so a value of -1.5 / 65536 becomes -1, not -2.
    return static_cast<int64_t>(std::trunc(double(float(v)) * 65536.0));
}

std::vector<RefRow> RefTrapezoid(const PmTrapezoid& t, bool inclusive, bool listed)
{
    std::vector<RefRow> rows;
    if (t.y1 < t.y0)
        return rows;
    const int32_t n = t.y1 - t.y0 + 1;
    if (listed && !inclusive && n > 4) {
        // Both edges added up exactly in 16.16; each row by the pixel-centre rule on the 16.16
        // value taken to single precision (+ 0.5 in double, truncated).
        const auto centre = [](int64_t x) { return int32_t(std::trunc(double(float(double(x) / 65536.0)) + 0.5)); };
        // Integer steps make j * step equal to j additions. A step of 0.1 is cut to 6553, so ten
        // rows move 65530, just short of a whole pixel.
        for (int32_t j = 0; j < n; ++j)
            Add(rows, t.y0 + j, centre(Fixed(t.x0) + j * Fixed(t.dx0)), centre(Fixed(t.x1) + j * Fixed(t.dx1)) - 1);
        return rows;
    }
    std::vector<double> L(static_cast<size_t>(n));
    std::vector<double> R(static_cast<size_t>(n));
    L[0] = t.x0;
    R[0] = t.x1;
    for (int32_t j = 1; j < n; ++j) {
        // Steps are added one by one because x0 + j * dx0 could round differently.
        L[size_t(j)] = L[size_t(j - 1)] + t.dx0;
        R[size_t(j)] = R[size_t(j - 1)] + t.dx1;
    }
    if (!inclusive) {
        for (int32_t j = 0; j < n; ++j)
            Add(rows, t.y0 + j, RefC(L[size_t(j)]), RefC(R[size_t(j)]) - 1);
        return rows;
    }
    const double dn = n;
    // True when both edges lean right so steeply that a row ends before the next one starts. That
    // gap changes linearly from row to row, so testing it at the first and last row is enough. The
    // next line is the mirror case.
    const bool right = t.dx0 > 0 && t.dx1 > 0 && (t.x0 + t.dx0 > t.x1 || t.x0 + dn * t.dx0 > t.x1 + (dn - 1) * t.dx1);
    const bool left = t.dx0 < 0 && t.dx1 < 0 && (t.x0 > t.x1 + t.dx1 || t.x0 + (dn - 1) * t.dx0 > t.x1 + dn * t.dx1);
    for (int32_t j = 0; j < n; ++j) {
        const size_t k = size_t(j);
        double lo = L[k];
        double hi = R[k];
        // Neighbouring rows are stretched to the midpoint of the gap so the shape stays connected;
        // min and max let a row grow but not shrink. With x0 = 0, x1 = 1, both steps 4 and three
        // rows, the rows become 0-2, 2-6 and 6-9.
        if (n > 1 && right) {
            if (j > 0)
                lo = std::min(L[k], (R[k - 1] + L[k]) / 2);
            if (j < n - 1)
                hi = std::max(R[k], (R[k] + L[k + 1]) / 2);
        } else if (n > 1 && left) {
            if (j < n - 1)
                lo = std::min(L[k], (L[k] + R[k + 1]) / 2);
            if (j > 0)
                hi = std::max(R[k], (L[k - 1] + R[k]) / 2);
        }
        Add(rows, t.y0 + j, RefF(lo), RefF(hi));
    }
    return rows;
}

static void Between(std::vector<RefRow>& rows, int32_t y, double a, double b)
{
    Add(rows, y, RefF(std::min(a, b)), RefF(std::max(a, b)));
}

std::vector<RefRow> RefLine(const PmLine& l, bool listed)
{
    std::vector<RefRow> rows;
    const auto e = static_cast<int32_t>(l.y0);
    const auto t = static_cast<int32_t>(l.y1);
    if (e == t) {
        Between(rows, e, l.x0, l.x1);
    } else if (l.y1 - l.y0 <= 1) {
        const double xm = l.x0 + (std::floor(l.y1) - l.y0) * (l.x1 - l.x0) / (l.y1 - l.y0);
        Between(rows, e, l.x0, xm);
        Between(rows, t, xm, l.x1);
    } else {
        // The line is split into a first row down to ya, whole rows from ya to yb, and a rest
        // below yb. From (0, 0.5) to (6, 3.5) the slope is 2, xa is 1 and xb is 5, giving 0-1,
        // 1-3, 3-5 and 5-6. The split relies on y0 lying above y1.
        const double g = (l.x1 - l.x0) / (l.y1 - l.y0);
        const double ya = std::floor(l.y0 + 1);
        const double yb = std::floor(l.y1);
        const double xa = l.x0 + (ya - l.y0) * g;
        const double xb = l.x1 + (yb - l.y1) * g;
        Between(rows, e, l.x0, xa);
        const auto first = static_cast<int32_t>(ya);
        const auto stop = static_cast<int32_t>(yb);
        if (listed && stop - first >= 4) {
            // x and its step in single precision, cut to 16.16, and added up exactly.
            int64_t x = Fixed(xa);
            const int64_t dx = Fixed(g);
            for (int32_t y = first; y < stop; ++y, x += dx) {
                // Integer division truncates toward zero, so a negative remainder takes one more
                // off to make it a floor: x = -1 gives -1, not 0.
                const int64_t a = x / 65536 - (x % 65536 < 0 ? 1 : 0);
                const int64_t b = (x + dx) / 65536 - ((x + dx) % 65536 < 0 ? 1 : 0);
                rows.push_back({y, int32_t(std::min(a, b)), int32_t(std::max(a, b))});
            }
        } else {
            double xc = xa;
            for (int32_t y = first; y < stop; ++y, xc += g)
                Between(rows, y, xc, xc + g);
        }
        // Holds for a vertical line or one that ends exactly on a row boundary. The stepped x may
        // stop just short of x1, so x1's pixel is also set on the row above.
        if (l.x1 == xb) {
            Between(rows, t - 1, l.x1, xb);
            Between(rows, t, l.x1, xb);
        } else {
            Between(rows, t, xb, l.x1);
        }
    }
    return rows;
}

static bool Bit(const uint8_t* bits, int32_t rowBytes, int32_t row, int32_t column)
{
    // The highest bit is the leftmost pixel and each row starts on a new byte: column 10 is bit 5
    // of the row's second byte.
    return ((bits[row * rowBytes + column / 8] >> (7 - column % 8)) & 1) != 0;
}

// Runs of drawn pixels, given which source column each destination pixel reads.
static void Runs(std::vector<RefRow>& rows, int32_t y, int32_t x, const std::vector<bool>& drawn)
{
    int32_t start = -1;
    // The loop runs one step past the end, where the pixel counts as undrawn, to close a run that
    // reaches the last pixel.
    for (int32_t j = 0; j <= int32_t(drawn.size()); ++j) {
        const bool on = j < int32_t(drawn.size()) && drawn[size_t(j)];
        if (on && start < 0)
            start = j;
        if (!on && start >= 0) {
            rows.push_back({y, x + start, x + j - 1});
            start = -1;
        }
    }
}

std::vector<RefRow> RefMask(const PmMask& m)
{
    std::vector<RefRow> rows;
    // Without this return an empty source would make the row clamp below yield -1.
    if (m.sourceWidth == 0 || m.sourceHeight == 0)
        return rows;
    const int32_t rowBytes = (m.sourceWidth + 7) / 8;
    const bool value = m.polarity == 1;
    const auto xstep = static_cast<int64_t>(double(m.sourceWidth) / double(m.destinationWidth) * 65536.0);
    const auto ystep = static_cast<int64_t>(double(m.sourceHeight) / double(m.destinationHeight) * 65536.0);
    const bool same = m.sourceWidth == m.destinationWidth && m.sourceHeight == m.destinationHeight;
    for (int32_t i = 0; i < m.destinationHeight; ++i) {
        int32_t sourceRow = i;
        if (!same) {
            const float at = static_cast<float>((i + 0.5) * double(ystep) / 65536.0);
            // Rounding to single precision could reach sourceHeight, hence the clamp. Going from 2
            // rows to 4, destination row 1 samples at 0.75 and reads row 0, and row 2 samples at
            // 1.25 and reads row 1.
            sourceRow = std::min(m.sourceHeight - 1, static_cast<int32_t>(at));
        }
        std::vector<bool> drawn(static_cast<size_t>(m.destinationWidth));
        // Starts half a step in, but whole columns are carried only after a read, so the first
        // pixel reads column 0 whatever the step. Going from 2 to 4 reads columns 0, 0, 1, 1;
        // going from 4 to 2 reads 0 and 3.
        int64_t accumulator = xstep / 2;
        int32_t column = 0;
        for (int32_t j = 0; j < m.destinationWidth; ++j) {
            drawn[size_t(j)] = Bit(m.bits, rowBytes, sourceRow, same ? j : column) == value;
            accumulator += xstep;
            while (accumulator >= 65536) {
                accumulator -= 65536;
                ++column;
            }
        }
        Runs(rows, m.y + i, m.x, drawn);
    }
    return rows;
}

std::vector<RefRow> RefBitmap(const PmBitmap& b)
{
    std::vector<RefRow> rows;
    const int32_t rowBytes = (b.width + 7) / 8;
    for (int32_t i = 0; i < b.height; ++i) {
        std::vector<bool> drawn(static_cast<size_t>(b.width));
        for (int32_t j = 0; j < b.width; ++j)
            drawn[size_t(j)] = Bit(b.bits, rowBytes, i, j) == (b.polarity == 1);
        Runs(rows, b.y + i, b.x, drawn);
    }
    return rows;
}

std::vector<RefRow> RefRunBitmap(const PmRunBitmap& b)
{
    std::vector<RefRow> rows;
    // Counts on across rows, because the runs of all rows lie in one array; a row with a count of
    // 0 uses up none.
    int32_t k = 0;
    for (int32_t i = 0; i < b.rowCount; ++i)
        for (int32_t r = 0; r < b.runCounts[i]; ++r, ++k)
            Add(rows, b.y + i, b.x + b.runs[k].x0, b.x + b.runs[k].x1);
    return rows;
}

void RefPage::paint(const std::vector<RefRow>& rows)
{
    for (const RefRow& r : rows) {
        if (r.y < 0 || r.y >= height)
            continue;
        // Setting a pixel to 1 twice changes nothing, so overlapping rows are harmless here.
        for (int32_t x = std::max(r.x0, 0); x <= std::min(r.x1, width - 1); ++x)
            at(x, r.y) = 1;
    }
}

// The row must be on the page, since at() does no range check.
std::string RefPage::rowText(int32_t y) const
{
    return DlRowText(width, [&](int32_t x) { return at(x, y) != 0; });
}
