#include "RND_PixelRow.h"

#include <cstring>

#include "PageManager/PM_DisplayList.h"
#include "RND_ClassMap.h"
#include "RND_DLObject.h"
#include "RND_DLRenderer.h"
#include "RND_Painters.h"
#include "RND_PixelCover.h"
#include "RND_RunRow.h"
#include "RND_Report.h"

static const char kUnit[] = "Library/Decomposer/Renderer/RND_PixelRow.cpp";

int32_t RND_DLRenderer_PaintRunsToPixels(RndDLRenderer* r, EsLineNode* node, int32_t bytesPerPixel)
{
    if (bytesPerPixel != 1 && bytesPerPixel != 4) {
        RND_ERROR(r->memory);
        return 1;
    }
    // Rows of solid runs over the whole width wait as runs for the objects.
    r->runRowLoaded = RND_RunRow_Load(&r->runRow, node, r->width, bytesPerPixel) ? 1 : 0;
    if (r->runRowLoaded != 0)
        return 0;
    auto* map = reinterpret_cast<uint32_t*>(r->classMap);
    RND_ClassMap_Clear(map, r->width);
    const auto pixel = static_cast<size_t>(bytesPerPixel);
    for (int32_t i = 0; i < node->runCount; ++i) {
        EsRun& run = node->runs[i];
        const uint32_t runClass = run.attr & ES_RUN_CLASS_MASK;
        if (run.x0 < 0 || run.x1 < run.x0 || run.x1 >= r->width) {
            RND_ERROR(r->memory);
            return 1;
        }
        if ((run.attr & ES_RUN_IMAGE) == 0) {
            uint32_t colour;
            std::memcpy(&colour, run.colour, sizeof colour);
            if (bytesPerPixel == 4)
                RND_PaintSolid32(r, colour, 0, run.x0, run.x1, node->pixels, -1);
            else
                RND_PaintSolid8(r, colour, 0, run.x0, run.x1, node->pixels, -1);
            run.attr = runClass | ES_RUN_IMAGE;
            run.image = node->pixels + static_cast<size_t>(run.x0) * pixel;
        }
        RND_ClassMap_Fill(map, run.x0, run.x1, runClass);
    }
    return 0;
}

// The painters and fill mask of a row; false for an output the copy loop cannot paint.
static bool ChoosePainters(RndDLRenderer* r, uint8_t rowFlag, int32_t copyLoop)
{
    if (copyLoop == 0) {
        r->fillMask = r->dlColourMask;
        const bool rop = (rowFlag & PM_FLAG_NON_COPY) != 0;
        r->solidPainter = rop ? RND_PaintRopSolid : RND_PaintSolid32Masked;
        r->imagePainter = rop ? RND_PaintRopImage : RND_PaintImage32;
        r->patternPainter = rop ? RND_PaintRopPattern : RND_PaintPattern32;
        return true;
    }
    r->fillMask = r->outColourMask;
    const EsPixelFormat& f = r->format;
    if (f.components == 4 && (f.colourSpace == 2 || f.colourSpace == 3 || f.colourSpace == 4)) {
        r->solidPainter = f.colourSpace == 4 ? RND_PaintSolid32 : RND_PaintSolid32Masked;
        r->imagePainter = RND_PaintImage32;
        r->patternPainter = RND_PaintPattern32;
        return true;
    }
    if (f.components == 1) {
        r->solidPainter = RND_PaintSolid8;
        r->imagePainter = RND_PaintImage8;
        r->patternPainter = RND_PaintPattern8;
        return true;
    }
    return false;
}

namespace {

// How one object paints the row.
struct ObjectPaint {
    RndPainter painter;  // null for an object with no raster
    uint64_t source;
    int32_t objectClass;
    bool solid;          // a solid colour the run row can take
    RndSolidPaint paint;
};

// The painter of an object on this row and its source as the painter takes it.
RndPainter PainterOf(const RndDLRenderer* r, const PmDlObject* object, uint64_t* source)
{
    std::memcpy(source, object->source, sizeof *source);
    if ((object->word & PM_OBJECT_RASTER) == 0) {
        *source &= 0xFFFFFFFF;
        return r->solidPainter;
    }
    const auto* raster = reinterpret_cast<const PmRaster*>(static_cast<uintptr_t>(*source));
    return raster == nullptr ? nullptr : raster->rasterKind == PM_RASTER_PATTERN ? r->patternPainter : r->imagePainter;
}

// The paint of an object of word under painter and source. Filled in place: a paint made
// elsewhere and copied in stalls on the stores that made it.
inline void PaintFrom(const RndDLRenderer* r, uint32_t word, RndPainter painter, uint64_t source, ObjectPaint& p)
{
    p.objectClass = static_cast<int32_t>(word & ES_RUN_CLASS_MASK);
    p.painter = painter;
    p.source = source;
    p.solid = (word & PM_OBJECT_RASTER) == 0 &&
              RND_SolidPaintOf(r, painter, static_cast<uint32_t>(source), p.objectClass, &p.paint);
}

inline void PaintOf(const RndDLRenderer* r, const PmDlObject* object, ObjectPaint& p)
{
    uint64_t source;
    const RndPainter painter = PainterOf(r, object, &source);
    PaintFrom(r, object->word, painter, source, p);
}

// Steps the active objects (oldest first) with the row's fresh ones (oldest first) merged in
// by number, a new one first on equal numbers, in one walk; finished objects leave the list.
// The list stays whole when a step fails. 0, or 1 on a broken object or a failed paint.
template <class PaintFor>
int32_t StepMerged(PmDlObject** list, PmDlObject* fresh, RndPixelCover& cover, PaintFor&& paintFor)
{
    // Objects ahead by the last row's walk, on rows of more objects than the nearest caches
    // keep; each record may straddle two cache lines.
    constexpr int32_t kAhead = 16;
    constexpr int32_t kFewObjects = 512;
    const bool fetchAhead = cover.aheadCount >= kFewObjects;
    constexpr int32_t kRecordEnd = sizeof(PmDlObject) + 4 * sizeof(int32_t) - 1;
    int32_t walked = 0;
    PmDlObject* active = *list;
    PmDlObject* last = nullptr;
    *list = nullptr;
    // A link is written only where it changes: the records of a long list stay clean.
    auto keep = [&](PmDlObject* object) {
        if (last == nullptr)
            *list = object;
        else if (last->next != object)
            last->next = object;
        last = object;
    };
    int32_t failed = 0;
    while (active != nullptr || fresh != nullptr) {
        PmDlObject*& from =
            fresh != nullptr && (active == nullptr || RND_ObjectNumber(fresh) <= RND_ObjectNumber(active)) ? fresh
                                                                                                          : active;
        PmDlObject* object = from;
        from = object->next;
        if (walked < cover.capacity) {
            if (fetchAhead && walked + kAhead < cover.aheadCount) {
                const auto next = reinterpret_cast<uintptr_t>(cover.ahead[walked + kAhead]);
                __builtin_prefetch(reinterpret_cast<const void*>(next));
                __builtin_prefetch(reinterpret_cast<const void*>(next + kRecordEnd));
            }
            cover.ahead[walked++] = object;
        }
        bool finished = false;
        if (failed == 0 && RND_StepObject(object, paintFor(object), &finished) != 0)
            failed = 1;
        if (!finished)
            keep(object);
    }
    if (last != nullptr && last->next != nullptr)
        last->next = nullptr;
    cover.aheadCount = walked;
    return failed;
}

}  // namespace

int32_t RND_DLRenderer_PaintRow(RndDLRenderer* r, int32_t row, EsLineNode* node, uint8_t rowFlag, int32_t copyLoop,
                                PmDlObject* fresh)
{
    if (!ChoosePainters(r, rowFlag, copyLoop)) {
        RND_ERROR(r->memory);
        return 1;
    }
    r->repeatDetection = 0;
    const int32_t width = r->width;
    auto* map = reinterpret_cast<uint32_t*>(r->classMap);
    // The row stays runs until a painter needs its pixels or the runs pass their room.
    RndRunRow* runs = r->runRowLoaded != 0 ? &r->runRow : nullptr;
    r->runRowLoaded = 0;
    auto toPixels = [&] {
        if (runs != nullptr)
            RND_RunRow_Store(runs, node->pixels, map);
        runs = nullptr;
    };
    // Nothing is known of the row yet; the two raster-operation painters keep what they learn.
    r->withinRow = node->pixels;
    r->withinX0 = 1;
    r->withinX1 = 0;
    auto paintSpan = [&](const ObjectPaint& p, int32_t x0, int32_t x1) {
        if (runs != nullptr) {
            if (p.solid && RND_RunRow_Paint(runs, p.paint, x0, x1))
                return true;
            toPixels();
        }
        if (p.painter != RND_PaintRopSolid && p.painter != RND_PaintRopPattern) {
            r->withinX0 = 1;
            r->withinX1 = 0;
        }
        return p.painter(r, p.source, row, x0, x1, node->pixels, p.objectClass) == 0;
    };
    // The spans are gathered as the objects step, then painted oldest first without those that
    // later ones cover.
    RndPixelCover& cover = r->cover;
    cover.count = 0;
    auto paintGathered = [&] {
        // The spans of one object follow each other; equal inputs make the same paint.
        ObjectPaint p{};
        uint32_t word = 0;
        bool made = false;
        const int32_t count = cover.count;
        for (int32_t i = RND_PixelCover_Resolve(&cover, width); i < count; ++i) {
            const RndPixelSpan& span = cover.spans[i];
            if (!made || span.painter != p.painter || span.source != p.source || span.word != word) {
                made = true;
                word = span.word;
                PaintFrom(r, span.word, span.painter, span.source, p);
            }
            if (!paintSpan(p, span.x0, span.x1))
                return false;
        }
        cover.count = 0;
        return true;
    };
    // A row like the one before without a cover (raster operations alone, say) has nothing to
    // hide: its objects paint as they step, and what it finds decides for the next row.
    const bool gather = cover.gather != 0 && RND_PixelCover_Reserve(&cover, r->memory);
    uint32_t roles = 0;
    auto gatherFor = [&](PmDlObject* object) {
        uint64_t source;
        const RndPainter painter = PainterOf(r, object, &source);
        const uint32_t role = painter != nullptr ? RND_PainterRole(painter, source) : 0;
        const uint32_t word = object->word;
        roles |= role;
        return [=, &cover, &paintGathered](int32_t x0, int32_t x1) {
            if (painter == nullptr || x0 < 0 || x1 < x0 || x1 >= width)
                return false;
            if (cover.count == cover.capacity && !paintGathered())
                return false;
            cover.spans[cover.count++] = RndPixelSpan{x0, x1, role, word, painter, source};
            return true;
        };
    };
    // Painting as they step, the objects only say whether one covers; a solid says it from its
    // paint, and once one has no other needs asking.
    // The stepping object's paint stays in one place: an object steps before the next is asked.
    ObjectPaint stepping{};
    auto paintFor = [&](PmDlObject* object) {
        PaintOf(r, object, stepping);
        const ObjectPaint& p = stepping;
        if ((roles & RND_SPAN_COVERS) == 0 && p.painter != nullptr &&
            (p.solid ? !p.paint.rop : RND_PainterCovers(p.painter, p.source)))
            roles |= RND_SPAN_COVERS;
        return [&p, width, &paintSpan](int32_t x0, int32_t x1) {
            if (p.painter == nullptr || x0 < 0 || x1 < x0 || x1 >= width)
                return false;
            return paintSpan(p, x0, x1);
        };
    };
    const int32_t stepped =
        gather ? StepMerged(&r->active, fresh, cover, gatherFor) : StepMerged(&r->active, fresh, cover, paintFor);
    const bool painted = stepped == 0 && paintGathered();
    cover.gather = (roles & RND_SPAN_COVERS) != 0 ? 1 : 0;
    r->withinRow = nullptr;
    toPixels();
    if (!painted) {
        RND_ERROR(r->memory);
        return 1;
    }
    node->imageKind = ES_IMAGE_FULL;
    node->runCount = RND_ClassMap_Runs(map, width, node->runs, node->pixels, copyLoop != 0 ? r->pixelSize : 4);
    return 0;
}
