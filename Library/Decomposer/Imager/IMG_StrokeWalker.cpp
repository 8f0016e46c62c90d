#include "IMG_StrokeWalker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_PathStorage.h"
#include "IMG_Stroker.h"
#include "MEM_Manager.h"

namespace {

constexpr float kTiny = 1e-4f;

bool same(IMG_Point a, IMG_Point b)
{
    return a.x == b.x && a.y == b.y;
}

IMG_Point along(IMG_Point p, IMG_Point u, double distance)
{
    return IMG_Point{static_cast<float>(p.x + u.x * distance), static_cast<float>(p.y + u.y * distance)};
}

// ---- The walk

struct Subpath {
    bool open = false;
    int32_t segments = 0;
    IMG_Point first{}, second{}, previous{}, current{};
};

void begin(Subpath* sp, IMG_Point p)
{
    *sp = Subpath{};
    sp->open = true;
    sp->first = sp->current = p;
}

int32_t lineTo(IMG_StrokeWalker* w, Subpath* sp, IMG_Point p)
{
    if (same(p, sp->current))
        return 0;
    if (sp->segments > 0) {
        if (int32_t r = w->join(w, sp->previous, sp->current, p); r != 0)
            return r;
    }
    if (int32_t r = w->segment(w, sp->current, p); r != 0)
        return r;
    if (sp->segments == 0)
        sp->second = p;
    ++sp->segments;
    sp->previous = sp->current;
    sp->current = p;
    return 0;
}

// The end cap, then the start cap; a single point's caps face +x.
int32_t endOpen(IMG_StrokeWalker* w, const Subpath& sp)
{
    const bool single = sp.segments == 0;
    const IMG_Point beforeEnd = single ? IMG_Point{sp.current.x - 10, sp.current.y} : sp.previous;
    const IMG_Point afterStart = single ? IMG_Point{sp.first.x - 10, sp.first.y} : sp.second;
    if (int32_t r = w->cap(w, beforeEnd, sp.current); r != 0)
        return r;
    return w->cap(w, afterStart, sp.first);
}

int32_t endClosed(IMG_StrokeWalker* w, const Subpath& sp)
{
    if (same(sp.current, sp.first))
        return w->join(w, sp.previous, sp.first, sp.second);
    if (int32_t r = w->join(w, sp.previous, sp.current, sp.first); r != 0)
        return r;
    if (int32_t r = w->segment(w, sp.current, sp.first); r != 0)
        return r;
    return w->join(w, sp.current, sp.first, sp.second);
}

// ---- Solid

int32_t solidJoin(IMG_StrokeWalker* w, IMG_Point a, IMG_Point v, IMG_Point b)
{
    return w->stroker->join(w->stroker, a, v, b);
}

int32_t solidCap(IMG_StrokeWalker* w, IMG_Point q, IMG_Point p)
{
    return w->stroker->cap(w->stroker, q, p);
}

int32_t solidSegment(IMG_StrokeWalker* w, IMG_Point p0, IMG_Point p1)
{
    return w->stroker->segment(w->stroker, p0, p1);
}

int32_t solidStart(IMG_StrokeWalker*)
{
    return 0;
}

// ---- Dashed

bool drawsNothing(const IMG_StrokeWalker* w)
{
    return !(w->dashSum > 0);
}

bool inGap(const IMG_StrokeWalker* w)
{
    return (w->phase & 1) != 0;
}

void finishEntry(IMG_StrokeWalker* w)
{
    ++w->phase;
    w->usedDistance = 0;
    w->usedFraction = 0;
    if (++w->entry >= w->dashCount)
        w->entry = 0;
}

int32_t dashedJoin(IMG_StrokeWalker* w, IMG_Point a, IMG_Point v, IMG_Point b)
{
    return drawsNothing(w) || inGap(w) ? 0 : solidJoin(w, a, v, b);
}

int32_t dashedCap(IMG_StrokeWalker* w, IMG_Point q, IMG_Point p)
{
    return drawsNothing(w) || inGap(w) ? 0 : solidCap(w, q, p);
}

int32_t dashedStart(IMG_StrokeWalker* w)
{
    w->phase = 0;
    w->entry = 0;
    w->usedDistance = 0;
    w->usedFraction = 0;
    w->offsetApplied = 0;
    return 0;
}

// An entry as a device length along p0 -> p1 (the current segment); the stored value when
// lengths are not converted.
float storedLength(IMG_StrokeWalker* w, int32_t j, IMG_Point p0, IMG_Point p1)
{
    float e = w->dashArray[j];
    if (w->convertLengths == 0)
        return e;
    if (w->known[j] == w->stamp)
        return w->lengths[j];
    (void)w->stroker->convertLength(w->stroker, p0, p1, &e);
    w->lengths[j] = e;
    w->known[j] = w->stamp;
    return e;
}

// The entry's length on the line: caps add half a width at both ends of a dash, which the
// dash gives up and the gap takes.
float drawnLength(IMG_StrokeWalker* w, int32_t j, IMG_Point p0, IMG_Point p1)
{
    if (w->convertLengths != 0)
        return storedLength(w, j, p0, p1);
    const float entry = w->dashArray[j];
    const float width = w->gc->lineWidth;
    if (w->gc->capStyle == 0)
        return width * entry;
    return inGap(w) ? width * (entry + 1) : width * (entry - 1);
}

// How far a gap moves the pen: a positive entry at least 2 units.
double gapAdvance(float entry, double r)
{
    if (entry > 0 && r < 2)
        r = 2;
    return r < 0 ? 0 : r;
}

// How far the pen moves over the pattern twice through (so that every entry was a dash and a
// gap once), each entry taken whole as the walk takes it.
double patternPeriod(IMG_StrokeWalker* w, IMG_Point p0, IMG_Point p1)
{
    const int32_t slot = 2 * w->entry + (w->phase & 1);
    uint64_t& known = w->known[w->dashCount + slot];
    if (known == w->stamp)
        return w->periods[slot];
    const int32_t phase = w->phase;
    double period = 0;
    for (int32_t k = 0; k < 2 * w->dashCount; ++k) {
        const int32_t j = (w->entry + k) % w->dashCount;
        const float entry = w->dashArray[j];
        w->phase = phase + k;
        const double e = drawnLength(w, j, p0, p1);
        period += inGap(w) ? gapAdvance(entry, e) : e >= 1 ? e : entry > 0 ? 1 : 0;
    }
    w->phase = phase;
    w->periods[slot] = std::isfinite(period) ? period : 0;
    known = w->stamp;
    return w->periods[slot];
}

// How far from its centre line a piece of the stroke can reach, caps included; a stroke wider
// than the page is walked no farther out than the page is large.
double strokeMargin(const IMG_StrokeWalker* w)
{
    const IMG_Matrix& m = w->gc->ctm;
    const double spread = std::fabs(static_cast<double>(w->gc->lineWidth)) *
                          (std::fabs(m.a) + std::fabs(m.b) + std::fabs(m.c) + std::fabs(m.d));
    const double margin = 4 + w->stroker->deviceWidth + spread;
    const double most = 4 + std::max(w->pmi->pageWidth, w->pmi->pageHeight);
    return margin < most ? margin : most;
}

// Consumes the dash offset from the current entry on. Whole periods of the pattern are taken
// off first, so that a huge offset costs no more than one period.
void applyOffset(IMG_StrokeWalker* w, IMG_Point p0, IMG_Point p1)
{
    float offset = w->dashOffset;
    (void)w->stroker->convertLength(w->stroker, p0, p1, &offset);
    double period = 0;
    for (int32_t j = 0; j < w->dashCount; ++j)
        period += storedLength(w, j, p0, p1);
    if (w->dashCount % 2 != 0)
        period *= 2;
    if (!(period > 0) || !std::isfinite(offset))
        return;
    double left = std::fmod(static_cast<double>(offset), period);
    const int32_t start = w->entry;
    int32_t still = 0;
    while (left > 0 && still <= 2 * w->dashCount) {
        const float e = storedLength(w, w->entry, p0, p1);
        if (e > left) {
            w->usedDistance = static_cast<float>(left);
            w->usedFraction = static_cast<float>(left / e);
            return;
        }
        left -= e;
        still = e > 0 ? 0 : still + 1;
        ++w->phase;
        w->usedDistance = 0;
        w->usedFraction = 0;
        if (++w->entry >= w->dashCount)
            w->entry = start;
    }
}

// The part of a segment that lies within `margin` of the page: where it starts and ends, as
// fractions of the segment and as points. Each point is worked out on the page's edge from the
// segment's nearer end and kept within the box, so that a segment reaching far out in float
// still meets the page where it crosses it.
struct Stretch {
    double from, to;
    IMG_Point start, end;
};

// A walker without a page (pageWidth or pageHeight 0) has nothing to clip to: all of the
// segment is near. False when no part of it is.
bool nearStretch(const IMG_StrokeWalker* w, IMG_Point p0, IMG_Point p1, double margin, Stretch* out)
{
    *out = Stretch{0, 1, p0, p1};
    const IMG_PageManagerInterface* pmi = w->pmi;
    if (pmi->pageWidth <= 0 || pmi->pageHeight <= 0)
        return true;
    // The page manager adds its offset to what it is given before it clips to the page.
    const double lo[2] = {-margin - pmi->offsetX, -margin - pmi->offsetY};
    const double hi[2] = {pmi->pageWidth + margin - pmi->offsetX, pmi->pageHeight + margin - pmi->offsetY};
    const double ends[2][2] = {{p0.x, p0.y}, {p1.x, p1.y}};
    const double step[2] = {ends[1][0] - ends[0][0], ends[1][1] - ends[0][1]};
    double edge[2][2] = {{ends[0][0], ends[0][1]}, {ends[1][0], ends[1][1]}};
    // The point of the segment whose coordinate k is `at`, at fraction t.
    auto onEdge = [&](double* point, int32_t k, double at, double t) {
        const double* from = ends[t < 0.5 ? 0 : 1];
        point[k] = at;
        point[1 - k] = from[1 - k] + (at - from[k]) / step[k] * step[1 - k];
    };
    for (int32_t k = 0; k < 2; ++k) {
        if (step[k] == 0) {
            if (ends[0][k] < lo[k] || ends[0][k] > hi[k])
                return false;
            continue;
        }
        const bool forward = step[k] > 0;
        const double enter = forward ? lo[k] : hi[k], leave = forward ? hi[k] : lo[k];
        const double t0 = (enter - ends[0][k]) / step[k], t1 = (leave - ends[0][k]) / step[k];
        if (t0 > out->from) {
            out->from = t0;
            onEdge(edge[0], k, enter, t0);
        }
        if (t1 < out->to) {
            out->to = t1;
            onEdge(edge[1], k, leave, t1);
        }
    }
    if (!(out->from <= out->to))
        return false;
    for (double* point : edge) {
        for (int32_t k = 0; k < 2; ++k)
            point[k] = std::clamp(point[k], lo[k], hi[k]);
    }
    out->start = IMG_Point{static_cast<float>(edge[0][0]), static_cast<float>(edge[0][1])};
    out->end = IMG_Point{static_cast<float>(edge[1][0]), static_cast<float>(edge[1][1])};
    return true;
}

double distance(IMG_Point a, IMG_Point b)
{
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The pattern along the segment p0 -> p1 of length `len`, as the walk goes: entries start, end
// and wrap, and their pieces go to the stroker. With a near stretch, whole periods of the
// pattern before it and after it are taken off in closed form at an entry's start, so that the
// pen walks no more than a period beyond the stretch on either side; distances are then counted
// from the stretch's ends, so that the pen stands where the segment meets the page however far
// away p0 is. Nothing past the stretch is drawn, and without one nothing at all.
int32_t walkDashes(IMG_StrokeWalker* w, IMG_Point p0, IMG_Point p1, IMG_Point u, double len, const Stretch* near)
{
    IMG_Stroker* s = w->stroker;
    enum class Stage { before, along, past };
    Stage stage = near == nullptr ? Stage::past : near->from > 0 ? Stage::before : Stage::along;
    bool draw = near != nullptr;
    // Where the stretch starts and ends, counted as the walk counts.
    const double total = len;
    const double nearFrom = near != nullptr ? near->from * len : 0;
    double nearTo = near != nullptr ? near->to * len : 0;
    const bool beyond = near != nullptr && near->to < 1;  // the segment goes on past the stretch
    IMG_Point p = p0;
    double pos = 0;
    double period = -1;  // not yet known
    // Entries finished in a row without moving the pen; a whole pass of them ends the segment.
    int32_t still = 0;
    while (pos <= len && still < w->dashCount) {
        const int32_t j = w->entry;
        const float entry = w->dashArray[j];
        const double e = drawnLength(w, j, p0, p1);
        const bool dash = !inGap(w);
        const bool fresh = w->usedDistance == 0 && w->usedFraction == 0;
        if (fresh && stage != Stage::along) {
            if (period < 0)
                period = patternPeriod(w, p0, p1);
            if (stage == Stage::before) {
                if (period > 0 && nearFrom - pos > period) {
                    nearTo = distance(near->start, near->end);
                    pos = -std::fmod(nearFrom - pos, period);
                    len = nearTo + (beyond ? (1 - near->to) * total : 0);
                    p = along(near->start, u, pos);
                }
                stage = Stage::along;
            } else if (period > 0 && len - pos > period) {
                len = pos + std::fmod(len - pos, period);
            }
        }
        if (fresh && stage == Stage::along && beyond && pos >= nearTo) {
            pos -= nearTo;
            len = (1 - near->to) * total;
            stage = Stage::past;
            draw = false;
            continue;
        }
        if (draw && dash && fresh) {
            if (int32_t r = s->cap(s, along(p, u, 2), p); r != 0)
                return r;
        }
        double r = (1 - static_cast<double>(w->usedFraction)) * e;
        // An entry used up at the end of the last segment ends at the vertex.
        if (!fresh && r <= kTiny) {
            finishEntry(w);
            ++still;
            continue;
        }
        if (pos + r >= len) {
            const double rem = len - pos;
            if (draw && dash && rem > 0) {
                if (int32_t result = s->segment(s, p, along(p, u, rem)); result != 0)
                    return result;
            }
            if (rem > 0) {
                w->usedDistance += static_cast<float>(rem);
                if (e != 0)
                    w->usedFraction += static_cast<float>(rem / e);
            } else {
                finishEntry(w);
            }
            return 0;
        }
        if (dash) {
            if (r >= 1) {
                const IMG_Point end = along(p, u, r);
                if (draw) {
                    if (int32_t result = s->segment(s, p, end); result != 0)
                        return result;
                    if (int32_t result = s->cap(s, p, end); result != 0)
                        return result;
                }
            } else {
                // A dash shorter than a unit is a dot of one unit.
                if (draw) {
                    if (int32_t result = s->cap(s, along(p, u, -1), p); result != 0)
                        return result;
                    if (s->deviceWidth <= 2.0f) {
                        const IMG_Point from = s->deviceWidth >= 1.5f ? along(p, u, -1) : p;
                        if (int32_t result = s->segment(s, from, p); result != 0)
                            return result;
                    }
                }
                r = entry > 0 ? 1 : 0;
            }
        } else {
            r = gapAdvance(entry, r);
        }
        p = along(p, u, r);
        pos += r;
        still = r > 0 ? 0 : still + 1;
        finishEntry(w);
    }
    return 0;
}

int32_t dashedSegment(IMG_StrokeWalker* w, IMG_Point p0, IMG_Point p1)
{
    if (drawsNothing(w))
        return 0;
    const double len = distance(p0, p1);
    if (!std::isfinite(len))
        return -1;
    // Once the page is painted whole, the dashes would draw nothing: they are not walked.
    if (len <= kTiny || w->stroker->paintedPage != 0)
        return 0;
    const IMG_Point u{static_cast<float>((static_cast<double>(p1.x) - p0.x) / len),
                      static_cast<float>((static_cast<double>(p1.y) - p0.y) / len)};
    // Lengths converted along the segment's direction are the segment's own.
    if (w->stamp == 0 || (w->convertLengths != 0 && w->stroker->lengthsFixed == 0))
        ++w->stamp;
    if (w->offsetApplied == 0 && w->dashOffset > 0) {
        applyOffset(w, p0, p1);
        w->offsetApplied = 1;
    }
    // Only what lies near the page is drawn; the pattern is carried over the rest unseen, so a
    // segment far longer than the page costs no more than one that crosses it.
    Stretch near;
    const bool any = nearStretch(w, p0, p1, strokeMargin(w), &near);
    return walkDashes(w, p0, p1, u, len, any ? &near : nullptr);
}

IMG_StrokeWalker* create(IMG_JobContext* context, IMG_PageManagerInterface* pmi, IMG_GraphicsContext* gc,
                         IMG_Path* path, IMG_Stroker* stroker)
{
    if (context == nullptr || pmi == nullptr || gc == nullptr || path == nullptr || stroker == nullptr)
        return nullptr;
    auto* w = static_cast<IMG_StrokeWalker*>(MEM_Alloc(context->memoryManager, sizeof(IMG_StrokeWalker)));
    if (w == nullptr)
        return nullptr;
    *w = IMG_StrokeWalker{};
    w->context = context;
    w->pmi = pmi;
    w->gc = gc;
    w->path = path;
    w->stroker = stroker;
    w->join = solidJoin;
    w->cap = solidCap;
    w->segment = solidSegment;
    w->startSubpath = solidStart;
    w->lineStyle = gc->lineStyle;
    return w;
}

}  // namespace

IMG_StrokeWalker* IMG_StrokeWalker_CreateSolid(IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                                               IMG_GraphicsContext* gc, IMG_Path* path, IMG_Stroker* stroker)
{
    return create(context, pmi, gc, path, stroker);
}

IMG_StrokeWalker* IMG_StrokeWalker_CreateDashed(IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                                                IMG_GraphicsContext* gc, IMG_Path* path, IMG_Stroker* stroker)
{
    IMG_StrokeWalker* w = create(context, pmi, gc, path, stroker);
    if (w == nullptr)
        return nullptr;
    w->join = dashedJoin;
    w->cap = dashedCap;
    w->segment = dashedSegment;
    w->startSubpath = dashedStart;
    w->convertLengths = gc->lineStyle == 6 ? 1 : 0;
    w->dashOffset = gc->dashOffset;
    const int32_t count = gc->dashArray != nullptr ? gc->dashCount : 0;
    if (count > 0) {
        // The entries, then the lengths and periods worked out from them and their stamps.
        const auto n = static_cast<uint64_t>(count);
        const uint64_t bytes = n * sizeof(float) + 2 * n * sizeof(double) + 3 * n * sizeof(uint64_t) +
                               n * sizeof(float);
        void* block = bytes <= UINT32_MAX ? MEM_Alloc(context->memoryManager, static_cast<uint32_t>(bytes)) : nullptr;
        if (block == nullptr) {
            MEM_Free(context->memoryManager, w);
            return nullptr;
        }
        auto* bytesAt = static_cast<unsigned char*>(block);
        w->periods = reinterpret_cast<double*>(bytesAt);
        w->known = reinterpret_cast<uint64_t*>(bytesAt + 2 * n * sizeof(double));
        w->dashArray = reinterpret_cast<float*>(bytesAt + 5 * n * sizeof(double));
        w->lengths = w->dashArray + n;
        std::fill(w->known, w->known + 3 * n, uint64_t{0});
        w->dashCount = count;
    }
    // Entries come from the caller: one that is negative or no number would never move the pen.
    const float scale = w->convertLengths != 0 ? 1.0f : 3.0f;
    double sum = 0;
    for (int32_t j = 0; j < count; ++j) {
        const float entry = gc->dashArray[j];
        w->dashArray[j] = entry > 0 ? entry * scale : 0.0f;
        sum += w->dashArray[j];
    }
    w->dashSum = static_cast<float>(sum);
    return w;
}

int32_t IMG_StrokeWalker_Walk(IMG_StrokeWalker* walker, IMG_PathStorage* storage)
{
    if (walker == nullptr || storage == nullptr)
        return -1;
    (void)IMG_PathStorage_Rewind(storage);
    Subpath sp;
    const IMG_Point* points = nullptr;
    for (const IMG_PathRecord* r = IMG_PathStorage_Next(storage, &points); r != nullptr;
         r = IMG_PathStorage_Next(storage, &points)) {
        int32_t result = 0;
        int32_t from = 0;
        switch (r->kind) {
        case IMG_RECORD_START:
            if ((result = walker->startSubpath(walker)) != 0)
                return result;
            [[fallthrough]];
        case IMG_RECORD_POINTS:
            if ((r->kind == IMG_RECORD_START || !sp.open) && r->count > 0) {
                begin(&sp, points[0]);
                from = 1;
            }
            for (int32_t i = from; i < r->count && result == 0; ++i)
                result = lineTo(walker, &sp, points[i]);
            break;
        case IMG_RECORD_END:
            if (sp.open)
                result = endOpen(walker, sp);
            sp.open = false;
            break;
        case IMG_RECORD_CLOSE:
            if (sp.open && sp.segments > 0)
                result = endClosed(walker, sp);
            sp.open = false;
            break;
        default:
            return -1;
        }
        if (result != 0)
            return result;
    }
    if (sp.open && sp.segments > 0)
        return endOpen(walker, sp);
    return 0;
}

int32_t IMG_StrokeWalker_Destroy(IMG_StrokeWalker* walker)
{
    if (walker == nullptr)
        return 0;
    if (walker->periods != nullptr)
        MEM_Free(walker->context->memoryManager, walker->periods);
    MEM_Free(walker->context->memoryManager, walker);
    return 0;
}
