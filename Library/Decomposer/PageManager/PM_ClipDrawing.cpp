#include "PM_ClipDrawing.h"

#include <algorithm>
#include <cmath>

#include "Imager/MEM_Manager.h"
#include "PM_BitRuns.h"
#include "PM_ClipCombine.h"
#include "PM_ClipManager.h"
#include "PM_Generator.h"
#include "PM_PixelRules.h"
#include "PM_SpanCutter.h"
#include "PM_Report.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_ClipDrawing.cpp";

// Edges are stepped one row at a time; this many rows above the page at most are stepped so,
// beyond that the steps are multiplied out (the rows would draw nothing anyway).
constexpr int64_t kStepRows = 1 << 16;

// ---- Dispatch

enum class Path { Draw, Build, Fail };

// Reads the state; a build sets the combine operations its rows go to.
static Path Enter(PM_ClipManager* clip)
{
    switch (clip->state) {
    case PM_CLIP_DRAWING:
        return Path::Draw;
    case PM_CLIP_BUILD_INTERSECT:
        clip->rowOperation = PM_ClipManager_IntersectSpan;
        clip->rectOperation = PM_ClipManager_IntersectRect;
        return Path::Build;
    case PM_CLIP_BUILD_DIFFERENCE:
        clip->rowOperation = PM_ClipManager_SubtractSpan;
        clip->rectOperation = PM_ClipManager_SubtractRect;
        return Path::Build;
    case PM_CLIP_BUILD_REPLACE:
    case PM_CLIP_BUILD_UNION:
    case PM_CLIP_BUILD_XOR:
        clip->rowOperation = PM_ClipManager_UnionSpan;
        clip->rectOperation = PM_ClipManager_UnionRect;
        return Path::Build;
    default:
        PM_ERROR(clip->heap);
        return Path::Fail;
    }
}

// The same for a request, which must be there.
static Path EnterWith(PM_ClipManager* clip, const void* request)
{
    const Path path = Enter(clip);
    if (path == Path::Fail || request != nullptr)
        return path;
    PM_ERROR(clip->heap);
    return Path::Fail;
}

static int32_t Failed(PM_ClipManager* clip)
{
    PM_ERROR(clip->heap);
    return 1;
}

// The generator's result for a whole primitive or a piece, reported when it fails.
static int32_t Passed(PM_ClipManager* clip, int32_t result)
{
    return result == 0 ? 0 : Failed(clip);
}

// Where the rows of a primitive go: through the current clip to the generator, or into the
// clip being built.
struct EmitRows {
    PM_ClipManager* clip;
    int32_t operator()(int32_t y, int32_t x0, int32_t x1) const { return PM_ClipManager_EmitSpan(clip, y, x0, x1); }
};

struct BuildRows {
    PM_ClipManager* clip;
    int32_t operator()(int32_t y, int32_t x0, int32_t x1) const { return clip->rowOperation(clip, y, x0, x1); }
};

template <class Primitive>
static int32_t SendRows(PM_ClipManager* clip, Path path, Primitive&& rows)
{
    if (path == Path::Build)
        return rows(BuildRows{clip});
    if (clip->current.kind == PM_CLIP_NULL)
        return 0;
    return rows(EmitRows{clip});
}

// ---- Rectangular clip tests

static bool Inside(const PmClipSet& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return x0 >= c.x0 && y0 >= c.y0 && x1 <= c.x1 && y1 <= c.y1;
}

static bool Disjoint(const PmClipSet& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return x1 < c.x0 || x0 > c.x1 || y1 < c.y0 || y0 > c.y1;
}

struct PrimitiveBox {
    int64_t x0;
    int64_t y0;
    int64_t x1;
    int64_t y1;
};

// Under a rectangular clip while drawing, a primitive whose box lies inside goes to the generator
// whole and one off the clip is dropped; one across the clip's edge is cut, and what the cut
// leaves (kByRows), like any primitive under another clip or into a build, goes row by row. One
// off a free figure's box is dropped too.
constexpr int32_t kByRows = -1;

template <class Whole, class Cut, class Rows>
static int32_t ClipByBox(PM_ClipManager* clip, Path path, const PrimitiveBox& box, Whole&& whole, Cut&& cut,
                         Rows&& rows)
{
    const PmClipSet& c = clip->current;
    if (path == Path::Draw && c.kind == PM_CLIP_FIGURE && Disjoint(c, box.x0, box.y0, box.x1, box.y1))
        return 0;
    if (path == Path::Draw && c.kind == PM_CLIP_RECT) {
        if (Inside(c, box.x0, box.y0, box.x1, box.y1))
            return Passed(clip, whole());
        if (Disjoint(c, box.x0, box.y0, box.x1, box.y1))
            return 0;
        const int32_t result = cut();
        if (result != kByRows)
            return result;
    }
    return SendRows(clip, path, rows);
}

template <class Whole, class Rows>
static int32_t ClipByBox(PM_ClipManager* clip, Path path, const PrimitiveBox& box, Whole&& whole, Rows&& rows)
{
    return ClipByBox(clip, path, box, whole, [] { return kByRows; }, rows);
}

static int32_t LastRow(const PM_ClipManager* clip)
{
    return clip->pageHeight - 1;
}

// The rows a primitive's rows are walked over: the page's, and while drawing only those within
// the clip's box (a small clip on a tall page leaves most rows of a tall primitive unwalked).
struct RowRange {
    int32_t first;
    int32_t last;
};

static RowRange RowsShown(const PM_ClipManager* clip, Path path)
{
    const PmClipSet& c = clip->current;
    if (path == Path::Draw && (c.kind == PM_CLIP_RECT || c.kind == PM_CLIP_FIGURE))
        return {std::max(c.y0, 0), std::min(c.y1, LastRow(clip))};
    return {0, LastRow(clip)};
}

// Steps an edge k rows on.
static double Advance(double x, double dx, int64_t k)
{
    if (k > kStepRows)
        return x + static_cast<double>(k) * dx;
    for (int64_t i = 0; i < k; ++i)
        x += dx;
    return x;
}

// Steps an edge from its first row y0 to row `to`, which lies on the page, just as a walk of
// the page's rows from the later of y0 and `from` would reach it (from: the row such a walk
// starts at above a primitive that starts above the page).
static double AdvanceTo(double x, double dx, int32_t y0, int32_t from, int32_t to)
{
    const int32_t top = std::max(y0, from);
    return Advance(Advance(x, dx, int64_t{top} - y0), dx, int64_t{to} - top);
}

// ---- Rectangles, spans and columns

static void XRange(double x0, double x1, bool inclusive, int32_t* first, int32_t* last)
{
    if (inclusive) {
        *first = PM_Floor(x0);
        *last = PM_Floor(x1);
    } else {
        *first = PM_Centre(x0);
        *last = PM_Centre(x1) - 1;
    }
}

static int32_t FillRect(PM_ClipManager* clip, const PmRect* rect, bool inclusive)
{
    const Path path = EnterWith(clip, rect);
    if (path == Path::Fail)
        return 1;
    int32_t xl = 0;
    int32_t xr = 0;
    XRange(rect->x0, rect->x1, inclusive, &xl, &xr);
    if (xr < xl)
        return 0;
    if (path == Path::Build)
        return clip->rectOperation(clip, xl, rect->y0, xr, rect->y1);
    if (rect->y1 < rect->y0)
        return 0;
    const PmClipSet& c = clip->current;
    auto whole = [&] {
        return inclusive ? PM_Generator_FillRectangleInclusive(clip->generator, rect)
                         : PM_Generator_FillRectangle(clip->generator, rect);
    };
    auto cut = [&] {
        const PmBox box{std::max(rect->y0, c.y0), std::min(rect->y1, c.y1), std::max(xl, c.x0), std::min(xr, c.x1)};
        return Passed(clip, PM_Generator_FillBox(clip->generator, &box));
    };
    return ClipByBox(clip, path, {xl, rect->y0, xr, rect->y1}, whole, cut, [&](auto&& sink) {
        const RowRange shown = RowsShown(clip, path);
        const int32_t last = std::min(rect->y1, shown.last);
        for (int32_t y = std::max(rect->y0, shown.first); y <= last; ++y)
            if (sink(y, xl, xr) != 0)
                return 1;
        return 0;
    });
}

int32_t PM_ClipManager_FillRectangleInclusive(PM_ClipManager* clip, const PmRect* rect)
{
    return FillRect(clip, rect, true);
}

int32_t PM_ClipManager_FillRectangle(PM_ClipManager* clip, const PmRect* rect)
{
    return FillRect(clip, rect, false);
}

static int32_t FillSpan(PM_ClipManager* clip, const PmSpan* span, bool inclusive)
{
    const Path path = EnterWith(clip, span);
    if (path == Path::Fail)
        return 1;
    int32_t xl = 0;
    int32_t xr = 0;
    XRange(span->x0, span->x1, inclusive, &xl, &xr);
    if (xr < xl)
        return 0;
    return SendRows(clip, path, [&](auto&& sink) { return sink(span->y, xl, xr); });
}

int32_t PM_ClipManager_FillSpanInclusive(PM_ClipManager* clip, const PmSpan* span)
{
    return FillSpan(clip, span, true);
}

int32_t PM_ClipManager_FillSpan(PM_ClipManager* clip, const PmSpan* span)
{
    return FillSpan(clip, span, false);
}

static int32_t FillColumn(PM_ClipManager* clip, const PmSpan* column, bool inclusive)
{
    const Path path = EnterWith(clip, column);
    if (path == Path::Fail)
        return 1;
    const int32_t x = column->y;  // the record read as {x, y0, y1}
    int32_t yt = 0;
    int32_t yb = 0;
    XRange(column->x0, column->x1, inclusive, &yt, &yb);
    if (yb < yt)
        return 0;
    const PmClipSet& c = clip->current;
    // Whole or cut, the column goes as its piece within the clip.
    auto piece = [&] {
        const PmClipColumn held{static_cast<int16_t>(x), static_cast<int16_t>(std::max(yt, c.y0)),
                                static_cast<int16_t>(std::min(yb, c.y1))};
        return PM_Generator_FillClipColumn(clip->generator, &held);
    };
    return ClipByBox(clip, path, {x, yt, x, yb}, piece, [&] { return Passed(clip, piece()); }, [&](auto&& sink) {
        const RowRange shown = RowsShown(clip, path);
        const int32_t last = std::min(yb, shown.last);
        for (int32_t y = std::max(yt, shown.first); y <= last; ++y)
            if (sink(y, x, x) != 0)
                return 1;
        return 0;
    });
}

int32_t PM_ClipManager_FillColumnInclusive(PM_ClipManager* clip, const PmSpan* column)
{
    return FillColumn(clip, column, true);
}

int32_t PM_ClipManager_FillColumn(PM_ClipManager* clip, const PmSpan* column)
{
    return FillColumn(clip, column, false);
}

// ---- Edges as the list steps them

// An edge of a primitive the generator would store whole as a record: x at row `first` and its
// step, rounded to single precision and cut to 16.16 as the generator does, then stepped
// exactly (in 64 bits) to any row. Cut by a clip, the primitive so shows the pixels it shows
// whole.
struct FixedEdge {
    int32_t first;
    int64_t x;
    int64_t dx;

    int64_t At(int32_t row) const { return x + (int64_t{row} - first) * dx; }
};

// Only steps a 16.16 record can hold, from where the stepping stays within 64 bits.
static bool FixedEdgeOf(int32_t first, double x, double dx, FixedEdge* edge)
{
    const double xs = PM_Single(x);
    const double dxs = PM_Single(dx);
    if (!(std::fabs(xs) < PM_PIXEL_LIMIT && std::fabs(dxs) < 32768.0) || first <= -PM_PIXEL_LIMIT)
        return false;
    *edge = {first, static_cast<int64_t>(xs * 65536.0), static_cast<int64_t>(dxs * 65536.0)};
    return true;
}

// The first row of from..end-1 where a test that stays true once met holds; end when none does.
// Rows known to fail are passed over in halving strides.
template <class Test>
static int32_t FirstRow(int32_t from, int32_t end, Test&& test)
{
    int32_t row = from;
    for (int32_t stride = 1 << 30; stride > 0; stride >>= 1)
        if (int64_t{row} + stride <= end && !test(row + stride - 1))
            row += stride;
    return row;
}

// ---- Trapezoids

// Both edges lean the same way and the figure is so thin that plain rows would leave gaps.
static bool Thin(const PmTrapezoid& t)
{
    if (!(t.dx0 * t.dx1 > 0))
        return false;
    const auto n = static_cast<double>(int64_t{t.y1} - t.y0 + 1);
    if (t.dx0 > 0)
        return t.x0 + t.dx0 > t.x1 || t.x0 + n * t.dx0 > t.x1 + (n - 1) * t.dx1;
    return t.x0 > t.x1 + t.dx1 || t.x0 + (n - 1) * t.dx0 > t.x1 + n * t.dx1;
}

// Rows of an inclusive trapezoid of more than one row, within `shown`. Thin ones have each row
// widened halfway toward its neighbours.
template <class Sink>
static int32_t InclusiveRows(const PmTrapezoid& t, const RowRange& shown, Sink&& sink)
{
    const int32_t lean = Thin(t) ? (t.dx0 > 0 ? 1 : -1) : 0;
    const int32_t end = std::min(t.y1, shown.last);
    const int32_t start = std::max(t.y0, shown.first);
    double left = t.x0;
    double right = t.x1;
    double leftBefore = 0;
    double rightBefore = 0;
    if (start > t.y0) {
        leftBefore = AdvanceTo(left, t.dx0, t.y0, -1, start - 1);
        rightBefore = AdvanceTo(right, t.dx1, t.y0, -1, start - 1);
        left = leftBefore + t.dx0;
        right = rightBefore + t.dx1;
    }
    for (int32_t y = start; y <= end; ++y) {
        const double leftAfter = left + t.dx0;
        const double rightAfter = right + t.dx1;
        double l = left;
        double r = right;
        if (lean > 0) {
            if (y != t.y0)
                l = std::min(left, (rightBefore + left) / 2);
            if (y != t.y1)
                r = std::max(right, (right + leftAfter) / 2);
        } else if (lean < 0) {
            if (y != t.y1)
                l = std::min(left, (left + rightAfter) / 2);
            if (y != t.y0)
                r = std::max(right, (leftBefore + right) / 2);
        }
        if (sink(y, PM_Floor(l), PM_Floor(r)) != 0)
            return 1;
        leftBefore = left;
        rightBefore = right;
        left = leftAfter;
        right = rightAfter;
    }
    return 0;
}

// Inside a rectangular clip: runs of rows that lie within the clip's columns go to the
// generator as sub-trapezoids, rows that cross its sides as single spans.
static int32_t SplitAgainstRect(PM_ClipManager* clip, const PmTrapezoid& t)
{
    const PmClipSet& c = clip->current;
    PmTrapezoid piece = t;
    bool pending = false;
    auto send = [&]() {
        pending = false;
        return Passed(clip, PM_Generator_FillTrapezoidInclusive(clip->generator, &piece));
    };
    const int32_t start = std::max(t.y0, c.y0);
    double left = Advance(t.x0, t.dx0, int64_t{start} - t.y0);
    double right = Advance(t.x1, t.dx1, int64_t{start} - t.y0);
    const int32_t end = std::min(t.y1, c.y1);
    for (int32_t y = start; y <= end; ++y, left += t.dx0, right += t.dx1) {
        const int32_t xl = PM_Floor(left);
        const int32_t xr = PM_Floor(right);
        if (xl >= c.x0 && xr <= c.x1) {
            if (!pending) {
                piece.y0 = y;
                piece.x0 = left;
                piece.x1 = right;
                pending = true;
            }
            piece.y1 = y;
            continue;
        }
        if ((pending && send() != 0) || PM_ClipManager_EmitSpan(clip, y, xl, xr) != 0)
            return 1;
    }
    return pending ? send() : 0;
}

int32_t PM_ClipManager_FillTrapezoidInclusive(PM_ClipManager* clip, const PmTrapezoid* trapezoid)
{
    const Path path = EnterWith(clip, trapezoid);
    if (path == Path::Fail)
        return 1;
    const PmTrapezoid& t = *trapezoid;
    if (t.y1 < t.y0)
        return 0;
    if (t.y0 == t.y1)
        return SendRows(clip, path, [&](auto&& sink) { return sink(t.y0, PM_Floor(t.x0), PM_Floor(t.x1)); });
    const auto k = static_cast<double>(int64_t{t.y1} - t.y0);
    const int32_t bx0 = t.dx0 < 0 ? PM_Floor(t.x0 + k * t.dx0) : PM_Floor(t.x0);
    const int32_t bx1 = t.dx1 < 0 ? PM_Floor(t.x1) : PM_Floor(t.x1 + k * t.dx1);
    return ClipByBox(
        clip, path, {bx0, t.y0, bx1, t.y1},
        [&] { return PM_Generator_FillTrapezoidInclusive(clip->generator, trapezoid); },
        [&] { return Thin(t) ? kByRows : SplitAgainstRect(clip, t); },
        [&](auto&& sink) { return InclusiveRows(t, RowsShown(clip, path), sink); });
}

// Rows y0..y1 of a pixel-centre trapezoid under a rectangular clip. Each edge moves one way, so
// whether a row is cut on the left, cut on the right, or lies wholly left or right of the clip
// changes at most once each along the rows: the rows fall into at most five runs, found by
// halving. A run off the clip is dropped, one cut on both sides is a box, and any other run is
// one trapezoid whose cut side stands on the clip's column.
static int32_t CutCentreTrapezoid(PM_ClipManager* clip, const FixedEdge& left, const FixedEdge& right, int32_t y1)
{
    const PmClipSet& c = clip->current;
    const int32_t start = std::max({left.first, c.y0, 0});
    const int32_t end = std::min({y1, c.y1, LastRow(clip)}) + 1;
    if (start >= end)
        return 0;
    auto first = [&](int32_t r) { return PM_CentreInt(left.At(r)); };
    auto last = [&](int32_t r) { return PM_CentreInt(right.At(r)) - 1; };
    auto cutLeft = [&](int32_t r) { return first(r) < c.x0; };
    auto cutRight = [&](int32_t r) { return last(r) > c.x1; };
    auto offLeft = [&](int32_t r) { return last(r) < c.x0; };
    auto offRight = [&](int32_t r) { return first(r) > c.x1; };
    auto change = [&](auto&& test) {
        const bool atStart = test(start);
        return FirstRow(start, end, [&](int32_t r) { return test(r) != atStart; });
    };
    int32_t bounds[6] = {start, change(cutLeft), change(cutRight), change(offLeft), change(offRight), end};
    std::sort(bounds, bounds + 6);
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t from = bounds[i];
        const int32_t rows = bounds[i + 1] - from;
        if (rows == 0 || offLeft(from) || offRight(from))
            continue;
        const bool l = cutLeft(from);
        const bool r = cutRight(from);
        int32_t result = 0;
        if (l && r) {
            const PmBox box{from, from + rows - 1, c.x0, c.x1};
            result = PM_Generator_FillBox(clip->generator, &box);
        } else {
            const PmCentreEdges edges{from,
                                      rows,
                                      static_cast<int32_t>(l ? int64_t{c.x0} * 65536 : left.At(from)),
                                      static_cast<int32_t>(r ? (int64_t{c.x1} + 1) * 65536 : right.At(from)),
                                      static_cast<int32_t>(l ? 0 : left.dx),
                                      static_cast<int32_t>(r ? 0 : right.dx)};
            result = PM_Generator_FillCentreEdges(clip->generator, &edges);
        }
        if (Passed(clip, result) != 0)
            return 1;
    }
    return 0;
}

int32_t PM_ClipManager_FillTrapezoid(PM_ClipManager* clip, const PmTrapezoid* trapezoid)
{
    const Path path = EnterWith(clip, trapezoid);
    if (path == Path::Fail)
        return 1;
    const PmTrapezoid& t = *trapezoid;
    // A right edge that is no number ends left of every row it is on (the pixel rule saturates
    // it low): past its first row when only its step is none, on every row when its x is none.
    // Such a figure (an overflowing pen gives them) is not walked row by row for nothing.
    if (t.y1 < t.y0 || std::isnan(t.x1))
        return 0;
    if (t.y0 == t.y1 || std::isnan(t.dx1))
        return SendRows(clip, path,
                        [&](auto&& sink) { return sink(t.y0, PM_Centre(t.x0), PM_Centre(t.x1) - 1); });
    auto rows = [&](auto&& sink) {
        const RowRange shown = RowsShown(clip, path);
        const int32_t start = std::max(t.y0, shown.first);
        const int32_t end = std::min(t.y1, shown.last);
        double left = AdvanceTo(t.x0, t.dx0, t.y0, 0, start);
        double right = AdvanceTo(t.x1, t.dx1, t.y0, 0, start);
        for (int32_t y = start; y <= end; ++y, left += t.dx0, right += t.dx1)
            if (sink(y, PM_Centre(left), PM_Centre(right) - 1) != 0)
                return 1;
        return 0;
    };
    const auto k = static_cast<double>(int64_t{t.y1} - t.y0);
    const int32_t firstLeft = PM_Centre(t.x0);
    const int32_t firstRight = PM_Centre(t.x1) - 1;
    const int32_t lastLeft = PM_Centre(t.x0 + k * t.dx0);
    const int32_t lastRight = PM_Centre(t.x1 + k * t.dx1) - 1;
    // A trapezoid that is empty at either end has no box to test: it goes by rows.
    if (firstRight < firstLeft || lastRight < lastLeft)
        return SendRows(clip, path, rows);
    const int32_t bx0 = t.dx0 < 0 ? lastLeft : firstLeft;
    const int32_t bx1 = t.dx1 < 0 ? firstRight : lastRight;
    // One that the generator would store as one record is cut as that record steps.
    auto cut = [&] {
        FixedEdge left{};
        FixedEdge right{};
        if (int64_t{t.y1} - t.y0 + 1 > pm_cut::kSpanRows && FixedEdgeOf(t.y0, t.x0, t.dx0, &left) &&
            FixedEdgeOf(t.y0, t.x1, t.dx1, &right))
            return CutCentreTrapezoid(clip, left, right, t.y1);
        return kByRows;
    };
    return ClipByBox(
        clip, path, {bx0, t.y0, bx1, t.y1}, [&] { return PM_Generator_FillTrapezoid(clip->generator, trapezoid); },
        cut, rows);
}

// ---- Lines

// Columns a sink keeps: a row whose pixels all fall outside is not worth its call.
struct ColumnWindow {
    double before;  // a row's x all below this draws left of the window
    double after;   // ... all at or above this, right of it
};

constexpr ColumnWindow kAllColumns{-HUGE_VAL, HUGE_VAL};

// The window of a rectangular clip while drawing; the window's ends are whole numbers a float
// holds, so an x beyond one floors beyond it after the single-precision rounding too.
static ColumnWindow WindowOf(const PM_ClipManager* clip, Path path)
{
    const PmClipSet& c = clip->current;
    constexpr int32_t kFloatWhole = 1 << 24;
    if (path != Path::Draw || c.kind != PM_CLIP_RECT || c.x0 <= -kFloatWhole || c.x1 >= kFloatWhole)
        return kAllColumns;
    return {static_cast<double>(c.x0) - 1, static_cast<double>(c.x1) + 1};
}

// The middle rows first..stop-1 of a line, each the pixels between xc and xc + g, xc starting
// at xa. x moves one way along the rows: rows before the window are stepped over, and past it
// the middle rows are done.
template <class Sink>
static int32_t SteppedMiddle(int32_t first, int32_t stop, double xa, double g, int32_t last,
                             const ColumnWindow& window, Sink&& sink)
{
    const int32_t start = std::max(first, 0);
    const int32_t end = std::min(stop - 1, last);
    double xc = Advance(xa, g, int64_t{start} - first);
    for (int32_t row = start; row <= end; ++row, xc += g) {
        const double lo = std::min(xc, xc + g);
        const double hi = std::max(xc, xc + g);
        if (hi < window.before || lo >= window.after) {
            if ((g > 0 && lo >= window.after) || (g < 0 && hi < window.before))
                break;
            continue;
        }
        if (sink(row, PM_Floor(lo), PM_Floor(hi)) != 0)
            return 1;
    }
    return 0;
}

// The rows of a line: its first row, the middle rows (through `middle`, given the first middle
// row, the row after the last, and x and its step at the first) and its last row.
template <class Middle, class Sink>
static int32_t LineRows(const PmLine& line, Middle&& middle, Sink&& sink)
{
    const double x0 = line.x0;
    const double y0 = line.y0;
    const double x1 = line.x1;
    const double y1 = line.y1;
    auto between = [&](int32_t row, double a, double b) {
        return sink(row, PM_Floor(std::min(a, b)), PM_Floor(std::max(a, b)));
    };
    const int32_t e = PM_Truncate(y0);
    const int32_t t = PM_Truncate(y1);
    if (e == t)
        return between(e, x0, x1);
    if (y1 - y0 <= 1.0) {
        const double xm = x0 + (std::floor(y1) - y0) * (x1 - x0) / (y1 - y0);
        return between(e, x0, xm) != 0 || between(t, xm, x1) != 0 ? 1 : 0;
    }
    const double g = (x1 - x0) / (y1 - y0);
    const double ya = std::floor(y0 + 1);
    const double yb = std::floor(y1);
    const double xa = x0 + (ya - y0) * g;
    const double xb = x1 + (yb - y1) * g;
    if (between(e, x0, xa) != 0 || middle(PM_Saturate(ya), PM_Saturate(yb), xa, g) != 0)
        return 1;
    // A line that ends on a row boundary gets its end pixel on the last two rows.
    if (x1 == xb)
        return between(t - 1, x1, xb) != 0 || between(t, x1, xb) != 0 ? 1 : 0;
    return between(t, xb, x1);
}

// The middle rows first..stop-1 under a rectangular clip. Leaning right, the rows pass left of
// the clip, across its left side, inside, across its right side and right of it (leaning left
// the other way round); each stage is found by halving, the rows inside go to the generator as
// one edge, and only the one or two rows across a side go out as spans.
static int32_t CutMiddle(PM_ClipManager* clip, const FixedEdge& m, int32_t stop)
{
    auto low = [&](int32_t r) { return std::min(m.At(r), m.At(r + 1)) >> 16; };
    auto high = [&](int32_t r) { return std::max(m.At(r), m.At(r + 1)) >> 16; };
    const PmClipSet& c = clip->current;
    const int32_t start = std::max({m.first, c.y0, 0});
    const int32_t end = std::min({stop - 1, c.y1, LastRow(clip)}) + 1;
    const bool right = m.dx >= 0;
    const int32_t reached = FirstRow(start, end, [&](int32_t r) { return right ? high(r) >= c.x0 : low(r) <= c.x1; });
    const int32_t within = FirstRow(reached, end, [&](int32_t r) { return right ? low(r) >= c.x0 : high(r) <= c.x1; });
    const int32_t beyond = FirstRow(reached, end, [&](int32_t r) { return right ? high(r) > c.x1 : low(r) < c.x0; });
    const int32_t gone = FirstRow(reached, end, [&](int32_t r) { return right ? low(r) > c.x1 : high(r) < c.x0; });
    auto spans = [&](int32_t from, int32_t to) {
        for (int32_t r = from; r < to; ++r) {
            const auto x0 = static_cast<int32_t>(std::max<int64_t>(low(r), c.x0));
            const auto x1 = static_cast<int32_t>(std::min<int64_t>(high(r), c.x1));
            if (PM_ClipManager_EmitSpan(clip, r, x0, x1) != 0)
                return 1;
        }
        return 0;
    };
    if (spans(reached, within) != 0)
        return 1;
    if (beyond - within >= pm_cut::kSpanRows) {
        const PmLineEdge edge{within, beyond - within, static_cast<int32_t>(m.At(within)), static_cast<int32_t>(m.dx)};
        if (Passed(clip, PM_Generator_DrawLineEdge(clip->generator, &edge)) != 0)
            return 1;
    } else if (spans(within, beyond) != 0) {
        return 1;
    }
    return spans(std::max(within, beyond), gone);
}

int32_t PM_ClipManager_DrawLine(PM_ClipManager* clip, const PmLine* line)
{
    const Path path = EnterWith(clip, line);
    if (path == Path::Fail)
        return 1;
    const PrimitiveBox box{PM_Floor(std::min(line->x0, line->x1)), PM_Truncate(line->y0),
                           PM_Floor(std::max(line->x0, line->x1)), PM_Truncate(line->y1)};
    const bool cut = path == Path::Draw && clip->current.kind == PM_CLIP_RECT;
    return ClipByBox(
        clip, path, box, [&] { return PM_Generator_DrawLine(clip->generator, line); },
        [&](auto&& sink) {
            // Middle rows the generator would give one edge follow its stepping.
            auto middle = [&](int32_t first, int32_t stop, double xa, double g) {
                FixedEdge fixed{};
                if (cut && int64_t{stop} - first >= pm_cut::kSpanRows && FixedEdgeOf(first, xa, g, &fixed))
                    return CutMiddle(clip, fixed, stop);
                return SteppedMiddle(first, stop, xa, g, LastRow(clip), WindowOf(clip, path), sink);
            };
            return LineRows(*line, middle, sink);
        });
}

// ---- Masks and bitmaps

// Positions and sizes this far out are refused before their sums can overflow.
static bool Placeable(int64_t x, int64_t y, int64_t width, int64_t height)
{
    return x > -PM_PIXEL_LIMIT && x < PM_PIXEL_LIMIT && y > -PM_PIXEL_LIMIT && y < PM_PIXEL_LIMIT &&
           width < PM_PIXEL_LIMIT && height < PM_PIXEL_LIMIT;
}

// The box of a w x h primitive at (x, y).
static PrimitiveBox SizedBox(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return PrimitiveBox{x, y, int64_t{x} + width - 1, int64_t{y} + height - 1};
}

// Rows i of a w x h image at (x, y) that can show: y + i within 0..last.
static void VisibleRows(int32_t y, int32_t height, int32_t last, int32_t* first, int32_t* end)
{
    *first = std::max(0, -y);
    *end = std::min(height - 1, last - y);
}

template <class Sink>
static int32_t SameSizeRows(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bits, bool value,
                            int32_t last, Sink&& sink)
{
    const auto rowBytes = static_cast<size_t>((width + 7) / 8);
    int32_t first = 0;
    int32_t end = 0;
    VisibleRows(y, height, last, &first, &end);
    for (int32_t i = first; i <= end; ++i) {
        const int32_t row = y + i;
        auto emit = [&](int32_t a, int32_t b) { return sink(row, x + a, x + b); };
        if (PM_ScanRuns(bits + static_cast<size_t>(i) * rowBytes, width, value, emit) != 0)
            return 1;
    }
    return 0;
}

// 16.16 step of the source per destination pixel.
static uint32_t StepOf(int32_t source, int32_t destination)
{
    return static_cast<uint32_t>(static_cast<double>(source) / static_cast<double>(destination) * 65536.0);
}

template <class Sink>
static int32_t EnlargedRows(const PmMask& m, bool value, int32_t last, Sink&& sink)
{
    const uint32_t xStep = StepOf(m.sourceWidth, m.destinationWidth);
    const uint32_t yStep = StepOf(m.sourceHeight, m.destinationHeight);
    const auto rowBytes = static_cast<size_t>((m.sourceWidth + 7) / 8);
    const int32_t lastColumn = m.sourceWidth - 1;
    int32_t first = 0;
    int32_t end = 0;
    VisibleRows(m.y, m.destinationHeight, last, &first, &end);
    for (int32_t i = first; i <= end; ++i) {
        const double at = PM_Single((i + 0.5) * static_cast<double>(yStep) * (1.0 / 65536.0));
        const int32_t sourceRow = std::min(m.sourceHeight - 1, static_cast<int32_t>(at));
        const uint8_t* bits = m.bits + static_cast<size_t>(sourceRow) * rowBytes;
        const int32_t row = m.y + i;
        uint32_t accumulator = xStep / 2;
        int32_t column = 0;
        int32_t runStart = -1;
        for (int32_t j = 0; j < m.destinationWidth; ++j) {
            const bool drawn = (((bits[column >> 3] >> (7 - (column & 7))) & 1) != 0) == value;
            if (drawn && runStart < 0) {
                runStart = j;
            } else if (!drawn && runStart >= 0) {
                if (sink(row, m.x + runStart, m.x + j - 1) != 0)
                    return 1;
                runStart = -1;
            }
            accumulator += xStep;
            if (accumulator >= 0x10000u) {
                accumulator -= 0x10000u;
                column = std::min(column + 1, lastColumn);
            }
        }
        if (runStart >= 0 && sink(row, m.x + runStart, m.x + m.destinationWidth - 1) != 0)
            return 1;
    }
    return 0;
}

int32_t PM_ClipManager_DrawMask(PM_ClipManager* clip, const PmMask* mask)
{
    const Path path = EnterWith(clip, mask);
    if (path == Path::Fail)
        return 1;
    const PmMask& m = *mask;
    if (m.sourceWidth == 0 || m.sourceHeight == 0)
        return 0;
    if (m.bits == nullptr || m.sourceWidth < 0 || m.sourceHeight < 0 || m.sourceWidth > m.destinationWidth ||
        m.sourceHeight > m.destinationHeight || !Placeable(m.x, m.y, m.destinationWidth, m.destinationHeight))
        return Failed(clip);
    const bool value = m.polarity == 1;
    return ClipByBox(clip, path, SizedBox(m.x, m.y, m.destinationWidth, m.destinationHeight),
                     [&] { return PM_Generator_DrawMask(clip->generator, mask); }, [&](auto&& sink) {
        if (m.sourceWidth == m.destinationWidth && m.sourceHeight == m.destinationHeight)
            return SameSizeRows(m.x, m.y, m.sourceWidth, m.sourceHeight, m.bits, value, LastRow(clip), sink);
        return EnlargedRows(m, value, LastRow(clip), sink);
    });
}

int32_t PM_ClipManager_DrawBitmap(PM_ClipManager* clip, const PmBitmap* bitmap)
{
    const Path path = EnterWith(clip, bitmap);
    if (path == Path::Fail)
        return 1;
    const PmBitmap& b = *bitmap;
    if (b.width == 0 || b.height == 0)
        return 0;
    if (b.bits == nullptr || b.width < 0 || b.height < 0 || !Placeable(b.x, b.y, b.width, b.height))
        return Failed(clip);
    return ClipByBox(clip, path, SizedBox(b.x, b.y, b.width, b.height),
                     [&] { return PM_Generator_DrawBitmap(clip->generator, bitmap); }, [&](auto&& sink) {
        return SameSizeRows(b.x, b.y, b.width, b.height, b.bits, b.polarity == 1, LastRow(clip), sink);
    });
}

int32_t PM_ClipManager_DrawRunBitmap(PM_ClipManager* clip, const PmRunBitmap* bitmap)
{
    const Path path = EnterWith(clip, bitmap);
    if (path == Path::Fail)
        return 1;
    const PmRunBitmap& b = *bitmap;
    if (b.format != 1)
        return Failed(clip);
    if (b.rowCount == 0 || b.runTotal == 0 || b.width == 0 || b.height == 0)
        return 0;
    if (b.runCounts == nullptr || b.runs == nullptr || !Placeable(b.x, b.y, b.width, b.height))
        return Failed(clip);
    // The runs the rows claim must lie within the runs given.
    int32_t total = 0;
    for (int32_t i = 0; i < b.rowCount; ++i)
        total += b.runCounts[i];
    if (total > b.runTotal)
        return Failed(clip);
    return ClipByBox(clip, path, SizedBox(b.x, b.y, b.width, b.height),
                     [&] { return PM_Generator_DrawRunBitmap(clip->generator, bitmap); }, [&](auto&& sink) {
        const PmRun* run = b.runs;
        for (int32_t i = 0; i < b.rowCount; ++i)
            for (int32_t k = 0; k < b.runCounts[i]; ++k, ++run)
                if (sink(b.y + i, b.x + run->x0, b.x + run->x1) != 0)
                    return 1;
        return 0;
    });
}

// ---- Images

struct ImageBox {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

static ImageBox BoxOf(int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto held = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, -PM_PIXEL_LIMIT, PM_PIXEL_LIMIT));
    };
    return ImageBox{held(x), held(y), held(int64_t{x} + width - 1), held(int64_t{y} + height - 1)};
}

// Both image kinds lead with their destination box.
template <class Request>
static int32_t StartAnyImage(PM_ClipManager* clip, Request* image, bool enlarged,
                             int32_t (*start)(PM_Generator*, Request*))
{
    const Path path = Enter(clip);
    if (path != Path::Draw)
        return path == Path::Fail ? 1 : 0;
    if (image == nullptr || clip->imageOpen != 0)
        return Failed(clip);
    const ImageBox box = BoxOf(image->x, image->y, image->destinationWidth, image->destinationHeight);
    clip->imageOpen = 1;
    clip->imageSpans = nullptr;
    clip->imageSpanCount = 0;
    const int32_t kind = clip->current.kind;
    if (kind != PM_CLIP_NULL &&
        PM_ClipManager_CollectSpans(clip, box.x0, box.y0, box.x1, box.y1, &clip->imageSpans,
                                    &clip->imageSpanCount) != 0) {
        if (kind == PM_CLIP_RECT || enlarged) {
            clip->imageSpanCount = 0;
            return Failed(clip);
        }
        // The clip is walked again when the image ends.
        clip->imageSpanCount = -1;
        clip->imageX0 = box.x0;
        clip->imageY0 = box.y0;
        clip->imageX1 = box.x1;
        clip->imageY1 = box.y1;
    }
    if (start(clip->generator, image) != 0) {
        if (clip->imageSpans != nullptr)
            MEM_Free(clip->heap, clip->imageSpans);
        clip->imageSpans = nullptr;
        clip->imageSpanCount = 0;
        return Failed(clip);
    }
    return 0;
}

struct ImageCalls {
    int32_t (*end)(PM_Generator*, const PmClipSpan*, int32_t);
    int32_t (*begin)(PM_Generator*);
    int32_t (*add)(PM_Generator*, const PmClipSpan*);
    int32_t (*finish)(PM_Generator*);
};

static int32_t EndAnyImage(PM_ClipManager* clip, bool enlarged, const ImageCalls& calls)
{
    const Path path = Enter(clip);
    if (path != Path::Draw)
        return path == Path::Fail ? 1 : 0;
    if (clip->imageOpen == 0)
        return Failed(clip);
    clip->imageOpen = 0;
    int32_t result = 0;
    if (clip->imageSpanCount >= 0) {
        result = calls.end(clip->generator, clip->imageSpans, clip->imageSpanCount);
    } else if (!(enlarged && clip->current.kind == PM_CLIP_NULL)) {
        // The plain image always gets its begin and end: they release the heap it locked.
        PM_Generator* generator = clip->generator;
        result = calls.begin(generator);
        if (result == 0)
            result = PM_ClipManager_ForEachPiece(clip, clip->imageX0, clip->imageY0, clip->imageX1, clip->imageY1,
                                                 [&](int32_t y, int32_t a, int32_t b) {
                                                     const PmClipSpan span{static_cast<int16_t>(y),
                                                                           static_cast<int16_t>(a),
                                                                           static_cast<int16_t>(b)};
                                                     return calls.add(generator, &span);
                                                 });
        if (result == 0)
            result = calls.finish(generator);
    }
    if (clip->imageSpans != nullptr)
        MEM_Free(clip->heap, clip->imageSpans);
    clip->imageSpans = nullptr;
    clip->imageSpanCount = 0;
    return Passed(clip, result);
}

int32_t PM_ClipManager_StartImage(PM_ClipManager* clip, PmImage* image)
{
    return StartAnyImage(clip, image, false, PM_Generator_StartImage);
}

int32_t PM_ClipManager_EndImage(PM_ClipManager* clip)
{
    static constexpr ImageCalls kCalls{PM_Generator_EndImage, PM_Generator_BeginImageSpans,
                                       PM_Generator_AddImageSpan, PM_Generator_EndImageSpans};
    return EndAnyImage(clip, false, kCalls);
}

int32_t PM_ClipManager_StartEnlargedImage(PM_ClipManager* clip, PmEnlargedImage* image)
{
    return StartAnyImage(clip, image, true, PM_Generator_StartEnlargedImage);
}

int32_t PM_ClipManager_EndEnlargedImage(PM_ClipManager* clip)
{
    static constexpr ImageCalls kCalls{PM_Generator_EndEnlargedImage, PM_Generator_BeginEnlargedImageSpans,
                                       PM_Generator_AddEnlargedImageSpan, PM_Generator_EndEnlargedImageSpans};
    return EndAnyImage(clip, true, kCalls);
}
