/*
 * Builds host clips and answers the driver's questions about them, either as an outline path or as
 * batches of rectangles. DDI_RectClip and DDI_RegionClip fill a DdiClip, and the clip services
 * cast the public record at its start back to the whole. A path from CLIPOBJ_ppoGetPath stays in a
 * map under the engine lock until EngDeletePath takes it back. Enumeration keeps its cursor in the
 * clip, so CLIPOBJ_cEnumStart must come before each new pass of CLIPOBJ_bEnum; neither takes the
 * lock.
 */
#include "DdiClip.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "DdiEngineLog.h"
#include "DdiFontHost.h"

namespace {

// A path the engine made for a clip: its records point into its own points.
struct EnginePath {
    DdiPath path{};
    std::vector<PATHDATA> records;
    std::vector<POINTFIX> points;
};

// Owns each path from hand-out to delete, keyed by the address of its public record. The callers
// hold the engine lock.
std::map<const PATHOBJ*, std::unique_ptr<EnginePath>>& livePaths()
{
    static std::map<const PATHOBJ*, std::unique_ptr<EnginePath>> paths;
    return paths;
}

// Puts the edges in order, so (10, 8, 2, 3) becomes (2, 3, 10, 8).
RECTL normalised(RECTL r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

// One closed figure per rectangle, clockwise from its top left, in 28.4.
void outlineRects(EnginePath* e, const RECTL* rects, ULONG count)
{
    for (ULONG i = 0; i < count; ++i) {
        const RECTL r = normalised(rects[i]);
        if (r.left == r.right || r.top == r.bottom)
            continue;
        // A pixel is 16 units in 28.4, so the rectangle (1, 2, 3, 4) starts at (16, 32) and its
        // opposite corner is (48, 64).
        const FIX l = r.left * 16, t = r.top * 16, rt = r.right * 16, b = r.bottom * 16;
        e->points.insert(e->points.end(), {{l, t}, {rt, t}, {rt, b}, {l, b}});
        // The point pointer stays null here because later inserts can move the vector's storage;
        // CLIPOBJ_ppoGetPath fills it in.
        e->records.push_back({PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, 4, nullptr});
    }
}

// A record without points keeps its flags but gets a count of 0, so the counts always add up to
// the points stored.
void copyRecords(EnginePath* e, const PATHDATA* records, ULONG count)
{
    for (ULONG i = 0; i < count; ++i) {
        const PATHDATA& d = records[i];
        if (d.pptfx != nullptr)
            e->points.insert(e->points.end(), d.pptfx, d.pptfx + d.count);
        e->records.push_back({d.flags, d.pptfx != nullptr ? d.count : 0, nullptr});
    }
}

}

extern "C" PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip)
{
    std::lock_guard<std::mutex> guard(ddi_EngineMutex());
    PATHOBJ* handed = nullptr;
    const auto* c = reinterpret_cast<const DdiClip*>(clip);
    // An unclipped drawing has no outline and gets null, while a region with neither path nor
    // rectangles gets an empty path.
    if (c != nullptr && !ddi_Fails(DdiService::GetClipPath) && c->co.iDComplexity != DC_TRIVIAL) {
        auto e = std::make_unique<EnginePath>();
        if (c->co.iDComplexity == DC_RECT)
            outlineRects(e.get(), &c->co.rclBounds, 1);
        else if (c->path != nullptr)
            copyRecords(e.get(), c->path, c->pathCount);
        else if (c->rects != nullptr)
            outlineRects(e.get(), c->rects, c->rectCount);
        // The points are complete now, so their addresses hold. Each record takes the next count
        // points: two rectangles start at points 0 and 4.
        size_t at = 0;
        for (PATHDATA& d : e->records) {
            d.pptfx = d.count != 0 ? e->points.data() + at : nullptr;
            at += d.count;
            if ((d.flags & PD_BEZIERS) != 0)
                e->path.po.fl |= PO_BEZIERS;
        }
        e->path.po.cCurves = static_cast<ULONG>(e->points.size());
        e->path.records = e->records.data();
        e->path.recordCount = static_cast<ULONG>(e->records.size());
        handed = &e->path.po;
        // Moving the unique_ptr passes on ownership without moving the EnginePath, so the handle
        // taken above stays valid.
        livePaths().emplace(handed, std::move(e));
    }
    ddi_Note(DdiService::GetClipPath, reinterpret_cast<intptr_t>(clip), 0, 0, handed);
    return handed;
}

extern "C" void EngDeletePath(PATHOBJ* path)
{
    std::lock_guard<std::mutex> guard(ddi_EngineMutex());
    ddi_Note(DdiService::DeletePath, reinterpret_cast<intptr_t>(path), 0, 0, path);
    if (path == nullptr)
        return;
    // Erasing frees the path with its records and points. An unknown pointer is only looked up,
    // not dereferenced, so a second delete just counts as stray.
    if (livePaths().erase(path) == 0)
        ddi_CountStrayDelete();
}

long DDI_LivePaths()
{
    std::lock_guard<std::mutex> guard(ddi_EngineMutex());
    return static_cast<long>(livePaths().size());
}

extern "C" void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds)
{
    if (bounds == nullptr)
        return;
    *bounds = RECTFX{};
    const auto* p = reinterpret_cast<const DdiPath*>(path);
    bool first = true;
    for (ULONG i = 0; p != nullptr && p->records != nullptr && i < p->recordCount; ++i) {
        const PATHDATA& d = p->records[i];
        for (ULONG k = 0; d.pptfx != nullptr && k < d.count; ++k) {
            const POINTFIX q = d.pptfx[k];
            // The first point replaces the zeros; otherwise the origin would count as a point of
            // the path. Bezier control points count too, so the bounds can be wider than the
            // curve.
            if (first)
                *bounds = {q.x, q.y, q.x, q.y};
            first = false;
            bounds->xLeft = std::min(bounds->xLeft, q.x);
            bounds->yTop = std::min(bounds->yTop, q.y);
            bounds->xRight = std::max(bounds->xRight, q.x);
            bounds->yBottom = std::max(bounds->yBottom, q.y);
        }
    }
}

namespace {

// The rectangles of a clip: its bounds for one rectangle, its list for a region, none when
// nothing is clipped.
const RECTL* rectsOf(const DdiClip* c, ULONG* count)
{
    *count = 0;
    if (c == nullptr || c->co.iDComplexity == DC_TRIVIAL)
        return nullptr;
    if (c->co.iDComplexity == DC_RECT) {
        *count = 1;
        return &c->co.rclBounds;
    }
    *count = c->rects != nullptr ? c->rectCount : 0;
    // A region described only by a path has no list: the count is then 0, which keeps callers from
    // indexing the null.
    return c->rects;
}

}

extern "C" ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL, ULONG, ULONG, ULONG limit)
{
    auto* c = reinterpret_cast<DdiClip*>(clip);
    if (c == nullptr)
        return 0;
    // The cursor is rewound even when the limit is exceeded, so the caller can still enumerate
    // after 0xFFFFFFFF.
    c->next = 0;
    ULONG count = 0;
    rectsOf(c, &count);
    return limit != 0 && count > limit ? 0xFFFFFFFFu : count;
}

extern "C" BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG bytes, ULONG* buffer)
{
    auto* c = reinterpret_cast<DdiClip*>(clip);
    if (c == nullptr || buffer == nullptr || bytes < offsetof(ENUMRECTS, arcl))
        return FALSE;
    ULONG count = 0;
    const RECTL* rects = rectsOf(c, &count);
    // The count takes 4 bytes and a rectangle 16, so a 100-byte buffer has room for 6. Below 20
    // bytes nothing is handed out and the cursor stays put.
    const ULONG room = static_cast<ULONG>((bytes - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL));
    // Limiting the cursor to the count keeps the unsigned subtraction from wrapping. With room for
    // 6, 20 rectangles come as 6, 6, 6 and 2, the last with FALSE.
    const ULONG n = std::min(room, count - std::min(c->next, count));
    auto* out = reinterpret_cast<ENUMRECTS*>(buffer);
    out->c = n;
    for (ULONG i = 0; i < n; ++i)
        out->arcl[i] = rects[c->next + i];
    c->next += n;
    return c->next < count ? TRUE : FALSE;
}

DdiClip DDI_RectClip(ULONG uniq, RECTL bounds)
{
    DdiClip c{};
    c.co.iUniq = uniq;
    c.co.rclBounds = normalised(bounds);
    c.co.iDComplexity = DC_RECT;
    c.co.iFComplexity = FC_RECT;
    c.co.iMode = TC_RECTANGLES;
    return c;
}

DdiClip DDI_RegionClip(ULONG uniq, const RECTL* rects, ULONG count)
{
    DdiClip c{};
    c.co.iUniq = uniq;
    c.co.iDComplexity = DC_COMPLEX;
    c.co.iFComplexity = count <= 4 ? FC_RECT4 : FC_COMPLEX;
    c.co.iMode = TC_RECTANGLES;
    // The list is borrowed, so it must outlive the clip. Its rectangles are enumerated as given;
    // only the bounds are normalised.
    c.rects = rects;
    c.rectCount = count;
    bool first = true;
    for (ULONG i = 0; rects != nullptr && i < count; ++i) {
        const RECTL r = normalised(rects[i]);
        // The first rectangle seeds the bounds, so that the zeroed record does not pull the union
        // to the origin.
        if (first)
            c.co.rclBounds = r;
        first = false;
        c.co.rclBounds = {std::min(c.co.rclBounds.left, r.left), std::min(c.co.rclBounds.top, r.top),
                          std::max(c.co.rclBounds.right, r.right), std::max(c.co.rclBounds.bottom, r.bottom)};
    }
    return c;
}
