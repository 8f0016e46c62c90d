#include "IMG_Stroker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "IMG_CircleShape.h"
#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_Path.h"
#include "IMG_StrokePens.h"
#include "IMG_Vector.h"
#include "MEM_Manager.h"

// Three strategies fill the slots. Conformal: a copy under a conformal ctm, every piece drawn
// at once in device space with the one device width. General: a copy under any other ctm,
// pieces built in user space with the user width and mapped, drawn at once. Collecting: any
// other raster operation, pieces built as in the general strategy and added to the private
// path, all with one orientation so that the nonzero fill paints their union once.
//
// Square caps reach half a width beyond the end point in every strategy, as the conformal
// strategy draws them; a cap whose neighbour lies within 1e-4 of it in both coordinates faces
// +x, as the cap of a single point does.

namespace {

enum class Strategy { Conformal, General, Collecting };

constexpr float kTiny = 1e-4f;

bool same(IMG_Point a, IMG_Point b)
{
    return a.x == b.x && a.y == b.y;
}

bool within(IMG_Point a, IMG_Point b, float d)
{
    return std::fabs(a.x - b.x) < d && std::fabs(a.y - b.y) < d;
}

IMG_Point plus(IMG_Point a, IMG_Point b)
{
    return IMG_Point{a.x + b.x, a.y + b.y};
}

IMG_Point minus(IMG_Point a, IMG_Point b)
{
    return IMG_Point{a.x - b.x, a.y - b.y};
}

IMG_Point scaled(IMG_Point a, double s)
{
    return IMG_Point{static_cast<float>(a.x * s), static_cast<float>(a.y * s)};
}

double lengthOf(IMG_Point a)
{
    return std::sqrt(static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y);
}

IMG_Point toUser(const IMG_Stroker* s, IMG_Point p)
{
    (void)IMG_InverseMatrix_TransformPoints(&s->inverse, 1, &p, &p);
    return p;
}

IMG_Point toDevice(const IMG_Stroker* s, IMG_Point p)
{
    (void)IMG_Matrix_TransformPoints(&s->gc->ctm, 1, &p, &p);
    return p;
}

IMG_Point vectorToDevice(const IMG_Stroker* s, IMG_Point v)
{
    (void)IMG_Matrix_TransformVectors(&s->gc->ctm, 1, &v, &v);
    return v;
}

// The device width of a piece running from a to b, taken in user space. A pen that reaches
// 1.5 pixels in no direction answers its widest: every caller asks only whether a piece
// reaches 1.5 or 2 pixels, and the direction's normal need not be worked out per piece.
float pieceWidth(const IMG_Stroker* s, IMG_Point a, IMG_Point b)
{
    const IMG_Point direction = minus(toUser(s, b), toUser(s, a));
    if (s->widestPiece < 1.5 && std::isfinite(direction.x) && std::isfinite(direction.y))
        return static_cast<float>(s->widestPiece);
    float w = 0;
    (void)IMG_Matrix_DeviceWidth(&s->gc->ctm, &direction, s->gc->lineWidth, &w);
    return w;
}

// A unit normal maps to no more than the ctm's largest stretch, which is at most the root of
// its four terms squared; the normal's and the product's float rounding stay far under the
// room given.
double widestPiece(const IMG_GraphicsContext* gc)
{
    const IMG_Matrix& m = gc->ctm;
    const double a = m.a, b = m.b, c = m.c, d = m.d;
    return std::fabs(static_cast<double>(gc->lineWidth)) * std::sqrt(a * a + b * b + c * c + d * d) * (1 + 1e-5);
}

// Half a user width across the user segment d, mapped to the device; the normal turns so that
// its y is never positive against d's direction, as the segment pieces are built.
bool deviceOffset(const IMG_Stroker* s, IMG_Point d, IMG_Point* out)
{
    const double length = lengthOf(d);
    if (length == 0)
        return false;
    const IMG_Point n = d.x * d.y >= 0 ? IMG_Point{-d.y, d.x} : IMG_Point{d.y, -d.x};
    *out = vectorToDevice(s, scaled(n, s->gc->lineWidth * 0.5 / length));
    return true;
}

// Twice the signed area of a closed polygon (the shoelace sum): positive turning one way.
double shoelace(const IMG_Point* points, int32_t n)
{
    double area = 0;
    for (int32_t i = 0; i < n; ++i) {
        const IMG_Point a = points[i], b = points[(i + 1) % n];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return area;
}

// Pieces of negative area are reversed.
void orient(IMG_Point* points, int32_t n)
{
    if (shoelace(points, n) < 0) {
        for (int32_t i = 0, j = n - 1; i < j; ++i, --j)
            std::swap(points[i], points[j]);
    }
}

Strategy strategyOf(const IMG_Stroker* s);

// Beyond the pieces' points, what the pixel rules and the widening of thin pieces may reach.
constexpr double kOffPageMargin = 2;

// A piece drawn at once whose device points, each with the reach about it (across and up and
// down), lie wholly beyond one side of the page, or of the box of the clip the page manager
// holds, draws nothing: it is not built. A line far longer than the page has most of its pieces
// there, and so has a stroke across the page under a small clip. Collected pieces all go into
// one fill and are kept.
bool offPage(const IMG_Stroker* s, const IMG_Point* points, int32_t n, double reachX, double reachY)
{
    if (s->path != nullptr)
        return false;
    const IMG_PageManagerInterface* pmi = s->pmi;
    const bool boxed = pmi->clipBoxed != 0;
    const double dx = pmi->offsetX, dy = pmi->offsetY;
    const double lowX = (boxed ? pmi->clipX0 : 0) - kOffPageMargin - reachX;
    const double lowY = (boxed ? pmi->clipY0 : 0) - kOffPageMargin - reachY;
    const double highX = (boxed ? pmi->clipX1 + 1.0 : pmi->pageWidth) + kOffPageMargin + reachX;
    const double highY = (boxed ? pmi->clipY1 + 1.0 : pmi->pageHeight) + kOffPageMargin + reachY;
    bool left = true, right = true, above = true, below = true;
    // A coordinate that is no number compares false every way and keeps the piece.
    for (int32_t i = 0; i < n; ++i) {
        const double x = points[i].x + dx, y = points[i].y + dy;
        left = left && x < lowX;
        right = right && x > highX;
        above = above && y < lowY;
        below = below && y > highY;
    }
    return left || right || above || below;
}

bool offPage(const IMG_Stroker* s, const IMG_Point* points, int32_t n, double reach)
{
    return offPage(s, points, n, reach, reach);
}

// ---- The page painted whole

// A piece drawn at once that holds the page well inside it paints every pixel the page shows
// (through whatever clip); under a copy, what the stroke draws after it changes nothing. The
// margin outgrows the pixel rules, the widening and the float rounding of far corners and
// slopes (about a millionth of the largest coordinate), and the flattening of a disc.
constexpr double kCoverMargin = 4;
constexpr double kCoverRounding = 1e-5;

// The page's corners in the stroker's device points (the page manager adds its offset), and the
// size they reach; false without a page.
bool pageCorners(const IMG_Stroker* s, double corners[4][2], double* reach)
{
    const IMG_PageManagerInterface* pmi = s->pmi;
    if (s->path != nullptr || pmi->pageWidth <= 0 || pmi->pageHeight <= 0)
        return false;
    const double x0 = -static_cast<double>(pmi->offsetX), y0 = -static_cast<double>(pmi->offsetY);
    const double x1 = x0 + pmi->pageWidth, y1 = y0 + pmi->pageHeight;
    const double all[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    *reach = 0;
    for (int32_t i = 0; i < 4; ++i) {
        corners[i][0] = all[i][0];
        corners[i][1] = all[i][1];
        *reach = std::max({*reach, std::fabs(all[i][0]), std::fabs(all[i][1])});
    }
    return true;
}

// The convex piece holds the page with the margin from each of its edges; a piece with a
// coordinate that is no number or infinite holds nothing.
bool coversPage(const IMG_Stroker* s, const IMG_Point* points, int32_t n)
{
    double page[4][2];
    double reach = 0;
    if (n < 3 || !pageCorners(s, page, &reach))
        return false;
    // Most pieces are far smaller than the page: their box tells at once.
    double low[2] = {HUGE_VAL, HUGE_VAL}, high[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int32_t i = 0; i < n; ++i) {
        low[0] = std::min(low[0], static_cast<double>(points[i].x));
        low[1] = std::min(low[1], static_cast<double>(points[i].y));
        high[0] = std::max(high[0], static_cast<double>(points[i].x));
        high[1] = std::max(high[1], static_cast<double>(points[i].y));
    }
    if (!(low[0] < page[0][0] && low[1] < page[0][1] && high[0] > page[2][0] && high[1] > page[2][1]))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const IMG_Point a = points[i];
        if (!std::isfinite(a.x) || !std::isfinite(a.y))
            return false;
        reach = std::max({reach, std::fabs(static_cast<double>(a.x)), std::fabs(static_cast<double>(a.y))});
    }
    const double area = shoelace(points, n);
    if (area == 0)
        return false;
    const double turn = area > 0 ? 1 : -1;
    const double margin = kCoverMargin + kCoverRounding * reach;
    for (int32_t i = 0; i < n; ++i) {
        const IMG_Point a = points[i], b = points[(i + 1) % n];
        const double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
        const double length = std::sqrt(ex * ex + ey * ey);
        if (length == 0)
            continue;
        for (const double* c : page) {
            const double inside = turn * (ex * (c[1] - a.y) - ey * (c[0] - a.x)) / length;
            if (!(inside >= margin))
                return false;
        }
    }
    return true;
}

// A disc about v: its flattened outline lies within a pixel and a thousandth of the radius
// inside the circle.
bool discCoversPage(const IMG_Stroker* s, IMG_Point v, double radius)
{
    double page[4][2];
    double reach = 0;
    if (!pageCorners(s, page, &reach) || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(radius))
        return false;
    const double width = page[2][0] - page[0][0], height = page[2][1] - page[0][1];
    if (4 * radius * radius < width * width + height * height)
        return false;
    reach = std::max({reach, std::fabs(static_cast<double>(v.x)) + radius, std::fabs(static_cast<double>(v.y)) + radius});
    const double inner = radius * (1 - 1e-3) - 1 - kCoverMargin - kCoverRounding * reach;
    for (const double* c : page) {
        if (!(std::hypot(c[0] - v.x, c[1] - v.y) <= inner))
            return false;
    }
    return true;
}

// The four corners of a piece of width w along p0 -> p1, as the wide pen fills it.
bool wideCoversPage(const IMG_Stroker* s, IMG_Point p0, IMG_Point p1, float w)
{
    // Held, the page's least width lies within both the piece's width and its length.
    const double least = std::min(s->pmi->pageWidth, s->pmi->pageHeight);
    if (!(w >= least))
        return false;
    const double dx = static_cast<double>(p1.x) - p0.x, dy = static_cast<double>(p1.y) - p0.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length >= least))
        return false;
    const double ox = -dy * w / (2 * length), oy = dx * w / (2 * length);
    const IMG_Point corners[4] = {{static_cast<float>(p0.x + ox), static_cast<float>(p0.y + oy)},
                                  {static_cast<float>(p1.x + ox), static_cast<float>(p1.y + oy)},
                                  {static_cast<float>(p1.x - ox), static_cast<float>(p1.y - oy)},
                                  {static_cast<float>(p0.x - ox), static_cast<float>(p0.y - oy)}};
    return coversPage(s, corners, 4);
}

// Keeps a piece's result, noting when it painted the page.
int32_t drawn(IMG_Stroker* s, int32_t result, bool covers)
{
    if (result == 0 && covers)
        s->paintedPage = 1;
    return result;
}

// A convex piece in device points: drawn at once, or added to the private path.
int32_t polygon(IMG_Stroker* s, const IMG_Point* points, int32_t n, bool widen)
{
    if (s->paintedPage != 0 || offPage(s, points, n, 0))
        return 0;
    auto* pen = reinterpret_cast<IMG_PolygonShape*>(s->polygonPen);
    pen->count = n;
    for (int32_t i = 0; i < n; ++i)
        pen->points[i] = points[i];
    if (s->path != nullptr) {
        orient(pen->points, n);
        return s->polygonPen->toPath(s->polygonPen, s->path, s->gc, 0);
    }
    const int32_t held = pen->widen;
    if (!widen)
        pen->widen = 0;
    const int32_t result = s->polygonPen->fillBody(s->polygonPen, s->pmi, s->gc);
    pen->widen = held;
    return drawn(s, result, coversPage(s, points, n));
}

// How far across a disc's pixels may reach: its control points, which the flattening's float
// midpoints never pass, lie within its reach of the centre (the terms in single precision), and
// the page manager rounds its edges. Its 16.16 steps are cut toward zero, so an edge never
// passes where its slope takes it.
double discReach(double x, double across)
{
    return across * (1 + 1e-6) + IMG_StrokeColumns_Rounding(std::fabs(x) + across);
}

// A disc drawn at once in user space (its pen's centre and radius set) under a copy: left out
// when every column it can reach is one the stroke has painted on every row of the page (its
// pixels are painted already, with the same brush), else filled through a watch that notes what
// it paints on every row. A clip built with the inclusive rules is not noted.
int32_t generalDisc(IMG_Stroker* s, IMG_Point u, double across)
{
    if (s->gc->clipDrawing != 0 || s->pmi->inclusive != 0)
        return s->roundPen->fill(s->roundPen, s->pmi, s->tagFilter, s->gc);
    const double x = toDevice(s, u).x;
    const double reach = discReach(x, across);
    if (IMG_StrokeColumns_Hold(&s->painted, x - reach, x + reach))
        return 0;
    IMG_ColumnWatch watch;
    IMG_ColumnWatch_Begin(&watch, s->pmi);
    const int32_t result = s->roundPen->fill(s->roundPen, &watch.pmi, s->tagFilter, s->gc);
    IMG_ColumnWatch_End(&watch, &s->painted);
    return result;
}

// A disc of the line's width about v (device) whose user centre is u.
int32_t disc(IMG_Stroker* s, IMG_Point v, IMG_Point u)
{
    if (s->paintedPage != 0)
        return 0;
    auto* pen = reinterpret_cast<IMG_CircleShape*>(s->roundPen);
    // The user circle and its curves' control points lie in the square of its radius about u:
    // across, the device points lie within the radius times the ctm's x terms of v, up and down
    // within its y terms. A pen stretched far one way (an axis of 1e20 in y) reaches the page
    // that way only, and its dashes' caps left or right of the page are not built.
    const IMG_Matrix& ctm = s->gc->ctm;
    const double across = std::fabs(static_cast<double>(ctm.a)) + std::fabs(static_cast<double>(ctm.c));
    const double upDown = std::fabs(static_cast<double>(ctm.b)) + std::fabs(static_cast<double>(ctm.d));
    // The radius gains a millionth for the rounding of device points far out, which goes with
    // their size.
    const bool conformal = strategyOf(s) == Strategy::Conformal;
    const double radius = 0.5 * s->gc->lineWidth * (1 + 1e-6);
    if (offPage(s, &v, 1, conformal ? 0.5 * s->deviceWidth : radius * across,
                conformal ? 0.5 * s->deviceWidth : radius * upDown))
        return 0;
    // Under a copy the disc just drawn, drawn again, paints nothing new.
    const Strategy strategy = strategyOf(s);
    if (strategy != Strategy::Collecting && s->lastDiscSet != 0 && same(v, s->lastDisc))
        return 0;
    int32_t result = 0;
    switch (strategy) {
    case Strategy::Conformal:
        pen->centre = v;
        result = drawn(s, s->roundPen->fillBody(s->roundPen, s->pmi, s->gc),
                       discCoversPage(s, v, 0.5 * static_cast<double>(s->deviceWidth)));
        break;
    case Strategy::General:
        pen->centre = u;
        pen->radius = s->gc->lineWidth * 0.5f;
        result = generalDisc(s, u, radius * across);
        break;
    case Strategy::Collecting:
        break;
    }
    if (strategy != Strategy::Collecting) {
        s->lastDisc = v;
        s->lastDiscSet = result == 0 ? 1 : 0;
        return result;
    }
    pen->centre = u;
    pen->radius = s->gc->lineWidth * 0.5f;
    // The circle turns with the ctm's determinant; it keeps the orientation of the other pieces.
    const IMG_Matrix& m = s->gc->ctm;
    const bool positive = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c > 0;
    pen->startAngle = positive ? 0.0f : 360.0f;
    pen->endAngle = positive ? 360.0f : 0.0f;
    return IMG_CircleShape_ToPath(s->roundPen, s->path, s->gc, 1);
}

int32_t thinLine(IMG_Stroker* s, IMG_Point p0, IMG_Point p1)
{
    if (s->paintedPage != 0)
        return 0;
    const IMG_Line line{p0.x, p0.y, p1.x, p1.y};
    return s->pmi->drawLine(s->pmi, &line);
}

// ---- Segments

int32_t segmentConformal(IMG_Stroker* s, IMG_Point p0, IMG_Point p1)
{
    if (s->deviceWidth < 1.5f)
        return thinLine(s, p0, p1);
    const IMG_Point ends[2] = {p0, p1};
    if (s->paintedPage != 0 || same(p0, p1) || offPage(s, ends, 2, 0.5 * s->deviceWidth))
        return 0;
    auto* pen = reinterpret_cast<IMG_WideLineShape*>(s->widePen);
    pen->p0 = p0;
    pen->p1 = p1;
    pen->width = s->deviceWidth;
    return drawn(s, s->widePen->fillBody(s->widePen, s->pmi, s->gc), wideCoversPage(s, p0, p1, s->deviceWidth));
}

int32_t segmentMapped(IMG_Stroker* s, IMG_Point p0, IMG_Point p1)
{
    if (p1.y < p0.y)
        std::swap(p0, p1);
    if (pieceWidth(s, p0, p1) < 1.5f)
        return thinLine(s, p0, p1);
    IMG_Point o;
    if (same(p0, p1) || !deviceOffset(s, minus(toUser(s, p1), toUser(s, p0)), &o))
        return 0;
    const IMG_Point corners[4] = {plus(p1, o), plus(p0, o), minus(p0, o), minus(p1, o)};
    return polygon(s, corners, 4, true);
}

// ---- Joins

int32_t join(IMG_Stroker* s, IMG_Point a, IMG_Point v, IMG_Point b)
{
    if (same(a, v) || same(v, b))
        return 0;
    const bool device = strategyOf(s) == Strategy::Conformal;
    const float w = device ? s->deviceWidth : pieceWidth(s, a, v);
    if (!(w > 2.0f))
        return 0;
    const float cornerWidth = device ? s->deviceWidth : s->gc->lineWidth;
    const IMG_Point A = device ? a : toUser(s, a);
    const IMG_Point V = device ? v : toUser(s, v);
    const IMG_Point B = device ? b : toUser(s, b);
    const IMG_Point d1 = minus(V, A), d2 = minus(B, V);
    const double l1 = lengthOf(d1), l2 = lengthOf(d2);
    if (l1 == 0 || l2 == 0)
        return 0;
    const IMG_Point o1 = scaled(IMG_Point{-d1.y, d1.x}, cornerWidth / (2 * l1));
    const IMG_Point o2 = scaled(IMG_Point{-d2.y, d2.x}, cornerWidth / (2 * l2));
    const double cross = static_cast<double>(d1.x) * d2.y - static_cast<double>(d1.y) * d2.x;
    auto mapped = [s, device](IMG_Point p) { return device ? p : toDevice(s, p); };
    // Pieces that shrink to a dot at the vertex are left out.
    auto dot = [](IMG_Point c1, IMG_Point c2, IMG_Point vertex) {
        return within(c1, c2, 0.1f) && within(c1, vertex, 0.1f);
    };

    if (s->gc->joinStyle == 0) {
        IMG_Point c1, c2, m;
        int32_t parallel;
        if (cross >= 0) {
            c1 = minus(V, o2);
            c2 = minus(V, o1);
            const IMG_Point far1 = minus(B, o2), far2 = minus(A, o1);
            parallel = IMG_Vector_Intersect(&c1, &far1, &c2, &far2, &m);
        } else {
            c1 = plus(V, o1);
            c2 = plus(V, o2);
            const IMG_Point far1 = plus(A, o1), far2 = plus(B, o2);
            parallel = IMG_Vector_Intersect(&c1, &far1, &c2, &far2, &m);
        }
        if (parallel != 0 || within(c1, c2, kTiny))
            return 0;
        const IMG_Point C1 = mapped(c1), C2 = mapped(c2), M = mapped(m);
        if (2 * lengthOf(minus(v, M)) <= s->gc->miterLimit * w) {
            if (dot(C1, C2, v))
                return 0;
            const IMG_Point quad[4] = {M, C1, v, C2};
            return polygon(s, quad, 4, false);
        }
        const IMG_Point triangle[3] = {C1, v, C2};
        return polygon(s, triangle, 3, false);
    }

    const bool outer = cross > 0;
    const IMG_Point C1 = mapped(outer ? minus(V, o1) : plus(V, o1));
    const IMG_Point C2 = mapped(outer ? minus(V, o2) : plus(V, o2));
    if (dot(C1, C2, v))
        return 0;
    const IMG_Point gap = minus(C1, C2);
    if (s->gc->joinStyle == 1 && static_cast<double>(gap.x) * gap.x + static_cast<double>(gap.y) * gap.y >= 25)
        return disc(s, v, V);
    if (outer) {
        const IMG_Point triangle[3] = {C1, C2, v};
        return polygon(s, triangle, 3, false);
    }
    const IMG_Point triangle[3] = {C1, v, C2};
    return polygon(s, triangle, 3, false);
}

// ---- Caps

int32_t cap(IMG_Stroker* s, IMG_Point q, IMG_Point p)
{
    if (s->gc->capStyle == 0)
        return 0;
    if (within(q, p, kTiny) || same(q, p))
        q = IMG_Point{p.x - 10, p.y};
    const bool device = strategyOf(s) == Strategy::Conformal;
    const float w = device ? s->deviceWidth : pieceWidth(s, q, p);
    if (!(w > 2.0f))
        return 0;
    if (s->gc->capStyle == 1)
        return disc(s, p, device ? p : toUser(s, p));
    if (device) {
        if (s->paintedPage != 0 || offPage(s, &p, 1, w))
            return 0;
        const IMG_Point d = minus(p, q);
        auto* pen = reinterpret_cast<IMG_WideLineShape*>(s->widePen);
        pen->p0 = p;
        pen->p1 = plus(p, scaled(d, w * 0.5 / lengthOf(d)));
        pen->width = s->deviceWidth;
        const int32_t held = pen->widen;
        pen->widen = 0;
        const int32_t result = s->widePen->fillBody(s->widePen, s->pmi, s->gc);
        pen->widen = held;
        return drawn(s, result, wideCoversPage(s, pen->p0, pen->p1, s->deviceWidth));
    }
    const IMG_Point uq = toUser(s, q), up = toUser(s, p);
    const IMG_Point d = minus(up, uq);
    IMG_Point o;
    if (!deviceOffset(s, d, &o))
        return 0;
    const IMG_Point f = toDevice(s, plus(up, scaled(d, s->gc->lineWidth * 0.5 / lengthOf(d))));
    const IMG_Point corners[4] = {plus(f, o), plus(p, o), minus(p, o), minus(f, o)};
    return polygon(s, corners, 4, true);
}

// ---- Lengths

int32_t convertConformal(IMG_Stroker* s, IMG_Point, IMG_Point, float* length)
{
    const double l = *length;
    const double x = s->gc->ctm.a * l, y = s->gc->ctm.b * l;
    *length = static_cast<float>(std::sqrt(x * x + y * y));
    return 0;
}

int32_t convertMapped(IMG_Stroker* s, IMG_Point p0, IMG_Point p1, float* length)
{
    IMG_Point d = minus(toUser(s, p1), toUser(s, p0));
    IMG_Vector_Normalize(&d);
    *length = static_cast<float>(lengthOf(vectorToDevice(s, scaled(d, *length))));
    return 0;
}

Strategy strategyOf(const IMG_Stroker* s)
{
    if (s->path != nullptr)
        return Strategy::Collecting;
    return s->segment == segmentConformal ? Strategy::Conformal : Strategy::General;
}

}  // namespace

IMG_Stroker* IMG_Stroker_Create(IMG_JobContext* context, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter,
                                IMG_GraphicsContext* gc)
{
    if (context == nullptr || pmi == nullptr || gc == nullptr)
        return nullptr;
    auto* s = static_cast<IMG_Stroker*>(MEM_Alloc(context->memoryManager, sizeof(IMG_Stroker)));
    if (s == nullptr)
        return nullptr;
    *s = IMG_Stroker{};
    IMG_StrokeColumns_Init(&s->painted, context->memoryManager);
    s->context = context;
    s->pmi = pmi;
    s->gc = gc;
    s->tagFilter = tagFilter;
    const IMG_Point direction{10, 10};
    (void)IMG_Matrix_DeviceWidth(&gc->ctm, &direction, gc->lineWidth, &s->deviceWidth);
    if (s->deviceWidth < 2.0f && gc->thinLine != 0)
        s->deviceWidth = 2.0f;
    if (IMG_Matrix_Invert(&gc->ctm, &s->inverse) != 0)
        s->inverse = IMG_InverseMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

    const IMG_Point origin{10, 10};
    s->widePen = reinterpret_cast<IMG_Shape*>(IMG_WideLineShape_New(context, s->deviceWidth, origin, origin));
    s->polygonPen = reinterpret_cast<IMG_Shape*>(IMG_PolygonShape_New(context, 4));
    s->roundPen = IMG_CircleShape_New(context, s->deviceWidth * 0.5f, origin, 0, 360, 0);
    const bool copy = IMG_GraphicsContext_IsCopyRop(gc) != 0;
    if (!copy)
        s->path = IMG_Path_New(context, gc);
    if (s->widePen == nullptr || s->polygonPen == nullptr || s->roundPen == nullptr || (!copy && s->path == nullptr)) {
        (void)IMG_Stroker_Destroy(s);
        return nullptr;
    }
    s->join = join;
    s->cap = cap;
    s->widestPiece = widestPiece(gc);
    if (copy && IMG_Matrix_IsNotConformal(&gc->ctm) == 0) {
        s->segment = segmentConformal;
        s->convertLength = convertConformal;
        s->lengthsFixed = 1;
    } else {
        s->segment = segmentMapped;
        s->convertLength = convertMapped;
    }
    if (copy) {
        s->strokeRows = 1;
        s->strokeRowsBefore = pmi->strokeRows;
        pmi->strokeRows = 1;
    }
    return s;
}

int32_t IMG_Stroker_Destroy(IMG_Stroker* stroker)
{
    if (stroker == nullptr)
        return 0;
    for (IMG_Shape* pen : {stroker->widePen, stroker->polygonPen, stroker->roundPen}) {
        if (pen != nullptr)
            (void)pen->destroy(pen);
    }
    if (stroker->path != nullptr)
        (void)IMG_Path_Delete(stroker->path);
    IMG_StrokeColumns_Free(&stroker->painted);
    if (stroker->strokeRows != 0)
        stroker->pmi->strokeRows = stroker->strokeRowsBefore;
    MEM_Free(stroker->context->memoryManager, stroker);
    return 0;
}
