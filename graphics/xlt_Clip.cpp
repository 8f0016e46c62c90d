/*
 * Puts the clip of a drawing call in force while sending as little as possible. The cache state
 * tells what the decomposer holds: unset, none, a rectangle or a path. xlt_ApplyClipEx first
 * leaves the unset state with InitClip, then dispatches on the clip's complexity to applyRect or
 * applyComplex. New clips intersect with the old one, so a clip that is not contained in it needs
 * an InitClip before it. A failed rectangle or path returns the state to unset, which makes the
 * next call start over.
 */
#include "xlt_Clip.h"

#include <cstring>

#include "Memory.h"
#include "gsf_Filter.h"
#include "pdev_State.h"
#include "xlt_PathEmit.h"
#include "xlt_PathShape.h"

namespace {

constexpr LONG kFill = 2;

bool inside(const RECTL& outer, const RECTL& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool same(const RECTL& a, const RECTL& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Frees the path copy alone. The state and the rectangle stay, because they describe what the
// decomposer holds and not what is cached.
void freeCache(PdevState* pdev)
{
    PageClipCache& c = pdev->clipCache;
    if (c.flat != nullptr)
        HeapFree(pdev->heap, 0, c.flat);
    c.flat = nullptr;
    c.length = 0;
    c.count = 0;
}

// No clip in force: InitClip unless none is. A failure keeps the state, so the next call tries
// again.
bool clearClip(PdevState* pdev, bool mustSucceed)
{
    PageClipCache& c = pdev->clipCache;
    if (c.state == kClipNone)
        return true;
    // With mustSucceed false the answer of InitClip is not looked at and the state becomes
    // kClipNone.
    if (gsf_InitClip(pdev->drawing.filter) != 0 && mustSucceed)
        return false;
    c.state = kClipNone;
    return true;
}

int applyRect(PdevState* pdev, const CLIPOBJ* clip, const RECTL* rect)
{
    PageClipCache& c = pdev->clipCache;
    RECTL bounds{};
    xlt_MakeRect(&bounds, clip->rclBounds.left, clip->rclBounds.top, clip->rclBounds.right, clip->rclBounds.bottom);
    // A drawing that lies wholly within the clip needs none: a drawing of 10 to 50 in a clip of 0
    // to 100 is sent unclipped.
    if (rect != nullptr && inside(bounds, *rect))
        return clearClip(pdev, true) ? 1 : 0;
    if (c.state == kClipRect) {
        if (same(c.rect, bounds))
            return 1;
        // With 0 to 100 in force, 20 to 50 can be sent alone, but 50 to 150 would be intersected
        // to 50 to 100, so the old rectangle has to go first.
        if (!inside(c.rect, bounds))
            clearClip(pdev, false);
    } else if (c.state == kClipPath && !clearClip(pdev, true)) {
        return 0;
    }
    if (gsf_SetRectangleClip(pdev->drawing.filter, &bounds) != 0) {
        // Whatever the decomposer holds now, the next clip starts afresh.
        c.state = kClipUnset;
        return 0;
    }
    c.state = kClipRect;
    c.rect = bounds;
    return 1;
}

// Takes either an engine path or flat records, the other being null. The state becomes kClipPath
// only after the last step, so a copy cached by xlt_ClipPathChanged does not count as in force
// until it has been sent.
int sendPath(PdevState* pdev, PATHOBJ* path, const FlatPathRecord* records, DWORD count)
{
    GraphicsStateFilter* filter = pdev->drawing.filter;
    if (xlt_EmitPath(filter, path, records, count, nullptr) != 1 || gsf_SetDrawMode(filter, kFill) != 0 ||
        gsf_ClipPath(filter) != 0) {
        pdev->clipCache.state = kClipUnset;
        return xlt_DropPath(filter);
    }
    pdev->clipCache.state = kClipPath;
    return 1;
}

int applyPath(PdevState* pdev, PATHOBJ* path, const FlatPathCopy* flat)
{
    PageClipCache& c = pdev->clipCache;
    switch (xlt_ClipPathChanged(pdev, path, flat)) {
    case kClipPathSame:
        return 1;
    // The cache now owns an equal copy, so the path goes out from there whether it came from the
    // engine or from a queued image.
    case kClipPathCached:
        if (!clearClip(pdev, true))
            return 0;
        return sendPath(pdev, nullptr, static_cast<const FlatPathRecord*>(c.flat), c.count);
    case kClipPathNotCached:
        clearClip(pdev, false);
        if (flat != nullptr)
            return sendPath(pdev, nullptr, static_cast<const FlatPathRecord*>(flat->block), flat->count);
        return sendPath(pdev, path, nullptr, 0);
    default:
        return 0;
    }
}

// The sources are tried in order: the flat copy, the path the caller fetched, then one fetched
// here. Only the last is deleted here; the caller keeps ownership of the other two.
int applyComplex(PdevState* pdev, CLIPOBJ* clip, PATHOBJ* clipPath, const FlatPathCopy* flat)
{
    if (flat != nullptr)
        return flat->block != nullptr && flat->count != 0 ? applyPath(pdev, nullptr, flat) : 0;
    if (clipPath != nullptr)
        return applyPath(pdev, clipPath, nullptr);
    PATHOBJ* fetched = CLIPOBJ_ppoGetPath(clip);
    if (fetched == nullptr)
        return 0;
    const int result = applyPath(pdev, fetched, nullptr);
    EngDeletePath(fetched);
    return result;
}

}

void xlt_ResetPageClipCache(PdevState* pdev)
{
    if (pdev == nullptr)
        return;
    freeCache(pdev);
    pdev->clipCache.state = kClipUnset;
    pdev->clipCache.rect = RECTL{};
}

int xlt_ApplyClip(PdevState* pdev, CLIPOBJ* clip, const RECTL* rect)
{
    return xlt_ApplyClipEx(pdev, clip, nullptr, rect, nullptr);
}

int xlt_ApplyClipEx(PdevState* pdev, CLIPOBJ* clip, PATHOBJ* clipPath, const RECTL* rect, const FlatPathCopy* flat)
{
    if (pdev == nullptr)
        return 0;
    PageClipCache& c = pdev->clipCache;
    if (c.state == kClipUnset) {
        if (gsf_InitClip(pdev->drawing.filter) != 0)
            return 0;
        c.state = kClipNone;
    }
    if (clip == nullptr)
        return clearClip(pdev, true) ? 1 : 0;
    switch (clip->iDComplexity) {
    case DC_TRIVIAL:
        clearClip(pdev, false);
        return 1;
    case DC_RECT:
        return applyRect(pdev, clip, rect);
    case DC_COMPLEX:
        return applyComplex(pdev, clip, clipPath, flat);
    default:
        return 0;
    }
}

int xlt_ClipPathChanged(PdevState* pdev, PATHOBJ* path, const FlatPathCopy* flat)
{
    PageClipCache& c = pdev->clipCache;
    DWORD length = 0;
    DWORD count = 0;
    if (flat != nullptr) {
        length = flat->length;
        count = flat->count;
        if (flat->block == nullptr || count == 0)
            return kClipPathFailed;
    } else if (!xlt_MeasurePath(path, &length, &count)) {
        return kClipPathFailed;
    }
    // The cached copy counts only while a path clip is in force. Equal length and count are needed
    // before the contents are compared, and they let a changed path reuse the block.
    if (c.state == kClipPath && c.flat != nullptr && c.length == length && c.count == count) {
        FlatPathCopy temporary{};
        const FlatPathCopy* candidate = flat;
        if (candidate == nullptr) {
            if (xlt_CopyPath(path, &temporary) != kPathCopied) {
                freeCache(pdev);
                return kClipPathNotCached;
            }
            candidate = &temporary;
        }
        const bool unchanged = xlt_SameFlatPath(c.flat, candidate->block, length, count);
        // A byte copy of a flat path must be followed by xlt_RebasePath on the new block, here and
        // below. xlt_FlattenPath writes into the block directly and is not followed by it.
        if (!unchanged) {
            std::memcpy(c.flat, candidate->block, length);
            xlt_RebasePath(c.flat, count);
        }
        // When flat was given, temporary is still empty here.
        xlt_FreePathCopy(&temporary);
        return unchanged ? kClipPathSame : kClipPathCached;
    }
    freeCache(pdev);
    void* block = HeapAlloc(pdev->heap, 0, length);
    if (block == nullptr)
        return kClipPathNotCached;
    if (flat != nullptr) {
        std::memcpy(block, flat->block, length);
        xlt_RebasePath(block, count);
    } else {
        xlt_FlattenPath(path, block, length, count);
    }
    c.flat = block;
    c.length = length;
    c.count = count;
    return kClipPathCached;
}
