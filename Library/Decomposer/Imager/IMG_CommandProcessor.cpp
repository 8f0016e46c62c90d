/*
 * Each drawing or state command for a page enters here, is checked, and is passed to the head of a
 * chain of filters through a function pointer held in that filter. Create builds the chain from
 * the far end, terminator first, so the filter made last sees commands first; Destroy takes the
 * chain down before the page. Plain commands go straight through the forward template, while the
 * conversions first turn the caller's points, dashes or lengths into heap copies, flushing the
 * chain once if memory is short. The processor also remembers the draw mode and raster operation,
 * because line and image commands are treated differently according to them. Commands return -1
 * when the processor is not ready or the slot is empty, and otherwise what the filter returns.
 */
#include "IMG_CommandProcessor.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "IMG_CommandFilterRopReduction.h"
#include "IMG_Terminator.h"
#include "IMG_ImageRecords.h"
#include "IMG_Job.h"
#include "IMG_Page.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"

namespace {

// Printed as the file name in the allocation reports, next to a line number.
constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\src\\IMG_CommandProcessor";

// The page's further filters, each created upon the one before it; the last is the head.
using FilterConstructor = IMG_CommandFilter* (*)(IMG_JobContext* context, int32_t pageIndex,
                                                 IMG_CommandFilter* next);
// Order matters: an entry added at the end becomes the new head and sees every command before the
// others do. The length is part of the type, so it has to grow with the list. A constructor that
// fails must leave the filter it was given intact, because Create destroys that one itself.
constexpr std::array<FilterConstructor, 1> kFurtherFilters{IMG_CommandFilterRopReduction_New};

// Used only to label reports. It reads the job through the context, not the job argument that
// Create checks, so a null job is possible here and gives 0.
int32_t pageNumber(const IMG_CommandProcessor* p)
{
    return p->context->job != nullptr ? p->context->job->pageCount : 0;
}

// Has to pass before anything reads p->context or p->head. The conversions call it themselves,
// ahead of forward's own check, because they allocate from the context or store into the processor
// first.
bool ready(const IMG_CommandProcessor* p)
{
    return p != nullptr && p->context != nullptr && p->head != nullptr;
}

// A slot the filter leaves empty refuses the command.
template <auto Slot, typename... Args>
int32_t forward(IMG_CommandProcessor* p, Args... args)
{
    // Slot is a pointer to a member of IMG_CommandFilter, fixed at compile time, so one template
    // serves every command. The null test looks at the function pointer stored in that member of
    // the head filter.
    if (!ready(p) || p->head->*Slot == nullptr)
        return -1;
    // The parentheses are needed because a call binds tighter than ->*. The head is passed as the
    // first argument, since the slots are plain function pointers with no implied object. Args are
    // deduced by value from what the forwarder passes and converted to the slot's parameter types
    // only in this call.
    return (p->head->*Slot)(p->head, args...);
}

// One allocation, and when the heap is short one flush of the chain (which makes the filters
// give back what they hold) and a second try. Each miss is reported.
void* getBuffer(IMG_CommandProcessor* p, uint32_t bytes)
{
    // The loop has no condition because it ends from inside: attempt 0 may flush and go round
    // again, attempt 1 either returns a buffer or gives up. A request therefore makes at most two
    // allocations and one flush.
    for (int attempt = 0;; ++attempt) {
        if (void* buffer = MEM_Alloc(p->context->memoryManager, bytes))
            return buffer;
        IMG_ReportError(p->context, "Cannot allocate buffer %d bytes file = %s line = %d\n", static_cast<int>(bytes),
                        kUnit, __LINE__);
        // The attempt is tested first so that a second miss does not flush again. A flush that
        // returns non-zero ends the request at once, without a second try.
        if (attempt == 1 || IMG_CommandFilter_FlushChain(p->head) != 0)
            return nullptr;
    }
}

// getBuffer, with the final report of a conversion that has to give up.
void* getBufferOrReport(IMG_CommandProcessor* p, uint32_t bytes, int line)
{
    // The line is the caller's, so this last report points at the conversion that failed, while
    // the reports inside getBuffer carry getBuffer's own line. A request that fails twice leaves
    // three reports.
    void* buffer = getBuffer(p, bytes);
    if (buffer == nullptr)
        IMG_ReportError(p->context, "%4d:No Buffer %d bytes file = %s line = %d\n", pageNumber(p),
                        static_cast<int>(bytes), kUnit, line);
    return buffer;
}

// A missing array is bad input unless nothing is to be read from it.
bool missing(const void* array, uint32_t count)
{
    // A null array with a count of 0 is accepted, which is why the copies that follow must skip
    // memcpy when there is nothing to copy.
    return array == nullptr && count != 0;
}

// Returns a new heap array, or null after reporting. The caller of this helper decides whether to
// hand the array on or free it.
IMG_Point* copyPoints(IMG_CommandProcessor* p, const HB_FloatPoint* points, uint32_t count)
{
    // The size is taken from IMG_Point but the bytes are read from HB_FloatPoint, so the two types
    // must keep the same size and layout. If either changes, this needs an element-by-element
    // conversion like convertPoints.
    const uint32_t bytes = count * uint32_t{sizeof(IMG_Point)};
    auto* copy = static_cast<IMG_Point*>(getBufferOrReport(p, bytes, __LINE__));
    // With no points the source may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (copy != nullptr && bytes != 0)
        std::memcpy(copy, points, bytes);
    return copy;
}

// Three control points a segment: up to 196,605 points, so the count is carried in 32 bits.
IMG_Point* copyControlPoints(IMG_CommandProcessor* p, const HB_FloatPoint* points, uint16_t segments)
{
    // For example, 21,846 segments need 65,538 points, a count that 16 bits would wrap round to 2.
    const uint32_t count = 3 * uint32_t{segments};
    // Null stands for both a missing array and a failed allocation; callers turn either into -1.
    // Only the allocation failure is reported.
    return missing(points, count) ? nullptr : copyPoints(p, points, count);
}

// Widens 16-bit coordinates to float, which holds every such value exactly, so nothing is rounded.
// The caller provides room for count points in out.
void convertPoints(const HB_ShortPoint* in, uint32_t count, IMG_Point* out)
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = IMG_Point{static_cast<float>(in[i].x), static_cast<float>(in[i].y)};
}

bool samePoint(const HB_ShortPoint& a, const HB_ShortPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

}  // namespace

// Returns a processor that owns its page and its filter chain, or null with everything made so far
// released. It starts in stroke mode with the values 0 and 13, the pair that
// IMG_CommandProcessor_IsCopyRop accepts, so images count as plain copies until SetRopMode says
// otherwise.
IMG_CommandProcessor* IMG_CommandProcessor_Create(IMG_JobContext* context, IMG_Job* job, uint16_t width,
                                                  uint16_t height, int32_t colourFlag)
{
    if (context == nullptr || job == nullptr)
        return nullptr;
    auto* p = static_cast<IMG_CommandProcessor*>(MEM_Alloc(context->memoryManager, sizeof(IMG_CommandProcessor)));
    if (p == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_CommandProcessor", kUnit, __LINE__);
        return nullptr;
    }
    *p = IMG_CommandProcessor{context, 0, 13, IMG_DRAW_MODE_STROKE, nullptr, nullptr};
    // The page comes before the filters because the terminator is constructed with it.
    p->page = IMG_Page_New(context, job, width, height, colourFlag);
    if (p->page == nullptr) {
        MEM_Free(context->memoryManager, p);
        return nullptr;
    }
    // A null terminator is not handled here: the loop breaks on it and the shared cleanup below
    // deals with it.
    IMG_CommandFilter* filter = IMG_CommandFilterTerminator_New(context, p->page, job->pageCount);
    for (FilterConstructor create : kFurtherFilters) {
        if (filter == nullptr)
            break;
        IMG_CommandFilter* made = create(context, job->pageCount, filter);
        // The new filter was not made, so the chain built so far has no other owner and is
        // destroyed here. Assigning the null result to filter afterwards stops the loop and leads
        // into the cleanup without destroying the chain twice.
        if (made == nullptr)
            (void)filter->Destroy(filter);
        filter = made;
    }
    // Reached with null from a failed terminator or a failed further filter. By now no filter is
    // left, so only the page and the processor remain to be released.
    if (filter == nullptr) {
        (void)IMG_Page_Destroy(p->page);
        MEM_Free(context->memoryManager, p);
        return nullptr;
    }
    p->head = filter;
    return p;
}

// Works from the head filter to the page to the processor itself. A failing step returns -1 and
// leaves the processor allocated, so the caller still holds a valid pointer; it is freed only when
// 0 is returned.
int32_t IMG_CommandProcessor_Destroy(IMG_CommandProcessor* p)
{
    if (p == nullptr || p->context == nullptr)
        return -1;
    // Only the head is destroyed by name; nothing here walks the chain, so the filters behind it
    // depend on the head's Destroy. This runs before the page goes because the terminator was
    // given that page.
    if (p->head != nullptr && p->head->Destroy != nullptr && p->head->Destroy(p->head) != 0)
        return -1;
    // Cleared so that a second call, made after the page failed to go, skips the filters that are
    // already destroyed.
    p->head = nullptr;
    if (IMG_Page_Destroy(p->page) != 0)
        return -1;
    MEM_Free(p->context->memoryManager, p);
    return 0;
}

// The code counts only together with its kind: 13 under kind 0 or 204 under kind 1 is a copy,
// while 13 under kind 1 is not. The pointer is not checked, so callers test ready first.
bool IMG_CommandProcessor_IsCopyRop(const IMG_CommandProcessor* p)
{
    return (p->ropKind == 0 && p->ropCode == 13) || (p->ropKind == 1 && p->ropCode == 204);
}

// Accepts a closed outline of five points whose sides are parallel to the axes, in either
// direction and from any corner. For example (0,0), (10,0), (10,5), (0,5), (0,0) passes as
// horizontalFirst, and the same corners walked the other way pass as verticalFirst. A flat outline
// of zero width or height passes too.
bool IMG_CommandProcessor_IsRectangle(uint32_t n, const HB_ShortPoint* q)
{
    // The count is tested before q[4] is read, so shorter arrays are never overrun.
    if (n != 5 || !samePoint(q[4], q[0]))
        return false;
    bool horizontalFirst = q[0].y == q[1].y && q[2].y == q[3].y && q[1].x == q[2].x && q[3].x == q[4].x;
    bool verticalFirst = q[0].x == q[1].x && q[2].x == q[3].x && q[1].y == q[2].y && q[3].y == q[4].y;
    return horizontalFirst || verticalFirst;
}

// ---- Forwarders

int32_t IMG_CommandProcessor_ShowPage(IMG_CommandProcessor* p, const HB_OutputLocation* location,
                                      const HB_RenderParameter* rndParameter)
{
    // As in the other plain forwarders, the filter's result comes back unchanged, so a -1 may come
    // from the filter as well as from a missing chain or an empty slot.
    return forward<&IMG_CommandFilter::ShowPage>(p, location, rndParameter);
}

int32_t IMG_CommandProcessor_EndPage(IMG_CommandProcessor* p)
{
    return forward<&IMG_CommandFilter::EndPage>(p);
}

int32_t IMG_CommandProcessor_SetColorParameter(IMG_CommandProcessor* p, CstColorConverter* colorParameter)
{
    return forward<&IMG_CommandFilter::SetColorParameter>(p, colorParameter);
}

int32_t IMG_CommandProcessor_DrawRectangle(IMG_CommandProcessor* p, IMG_Point first, IMG_Point second,
                                           uint8_t inclusive)
{
    return forward<&IMG_CommandFilter::DrawRectangle>(p, first, second, inclusive);
}

int32_t IMG_CommandProcessor_DrawRectangleSet(IMG_CommandProcessor* p, uint16_t nrect, uint16_t blocks, float startY,
                                              uint16_t* lines, uint16_t* columns, float* height, float* x,
                                              float* width)
{
    // The caller keeps the arrays: the shape is told it does not own them.
    return forward<&IMG_CommandFilter::DrawRectangleSet>(p, nrect, blocks, startY, lines, columns, height, x, width,
                                                         0);
}

int32_t IMG_CommandProcessor_DrawEllipse(IMG_CommandProcessor* p, IMG_Point centre, float rx, float ry,
                                         float startAngle, float endAngle, int32_t kind)
{
    return forward<&IMG_CommandFilter::DrawEllipse>(p, centre, rx, ry, startAngle, endAngle, kind);
}

int32_t IMG_CommandProcessor_DrawCircle(IMG_CommandProcessor* p, IMG_Point centre, float radius, float startAngle,
                                        float endAngle, int32_t kind)
{
    return forward<&IMG_CommandFilter::DrawCircle>(p, centre, radius, startAngle, endAngle, kind);
}

int32_t IMG_CommandProcessor_DrawRoundRectangle(IMG_CommandProcessor* p, IMG_Point first, IMG_Point second, float rx,
                                                float ry)
{
    return forward<&IMG_CommandFilter::DrawRoundRectangle>(p, first, second, rx, ry);
}

int32_t IMG_CommandProcessor_DrawFont(IMG_CommandProcessor* p, IMG_Point position, const void* text)
{
    return forward<&IMG_CommandFilter::DrawFont>(p, position, text);
}

int32_t IMG_CommandProcessor_SetLogFont(IMG_CommandProcessor* p, IMG_LogFont* font)
{
    return forward<&IMG_CommandFilter::SetLogFont>(p, font);
}

int32_t IMG_CommandProcessor_DrawCodeFont(IMG_CommandProcessor* p, double* position, IMG_CodeText* text,
                                          uint16_t flags, const double* rectangle)
{
    return forward<&IMG_CommandFilter::DrawCodeFont>(p, position, text, flags, rectangle);
}

int32_t IMG_CommandProcessor_DrawDataFont(IMG_CommandProcessor* p, const double* position, IMG_DataGlyph* glyph)
{
    return forward<&IMG_CommandFilter::DrawDataFont>(p, position, glyph);
}

int32_t IMG_CommandProcessor_StartFontRegister(IMG_CommandProcessor* p, void* a0, void* a1, void* a2)
{
    return forward<&IMG_CommandFilter::StartFontRegister>(p, a0, a1, a2);
}

int32_t IMG_CommandProcessor_EndFontRegister(IMG_CommandProcessor* p, void* a0, void* a1, void* a2)
{
    return forward<&IMG_CommandFilter::EndFontRegister>(p, a0, a1, a2);
}

int32_t IMG_CommandProcessor_GetFontRegister(IMG_CommandProcessor* p, void** dataAddress, int32_t* numOfChar,
                                             int32_t value)
{
    return forward<&IMG_CommandFilter::GetFontRegister>(p, dataAddress, numOfChar, value);
}

int32_t IMG_CommandProcessor_InitPath(IMG_CommandProcessor* p)
{
    return forward<&IMG_CommandFilter::InitPath>(p);
}

int32_t IMG_CommandProcessor_MovePoint(IMG_CommandProcessor* p, IMG_Point point)
{
    return forward<&IMG_CommandFilter::MovePoint>(p, point);
}

int32_t IMG_CommandProcessor_AddRectanglePath(IMG_CommandProcessor* p, IMG_Point farCorner)
{
    return forward<&IMG_CommandFilter::AddRectanglePath>(p, farCorner);
}

int32_t IMG_CommandProcessor_AddEllipsePath(IMG_CommandProcessor* p, IMG_Point centre, float rx, float ry,
                                            float startAngle, float endAngle, int32_t kind)
{
    return forward<&IMG_CommandFilter::AddEllipsePath>(p, centre, rx, ry, startAngle, endAngle, kind);
}

int32_t IMG_CommandProcessor_AddRoundRectanglePath(IMG_CommandProcessor* p, IMG_Point first, IMG_Point second,
                                                   float rx, float ry)
{
    return forward<&IMG_CommandFilter::AddRoundRectanglePath>(p, first, second, rx, ry);
}

int32_t IMG_CommandProcessor_ClosePath(IMG_CommandProcessor* p)
{
    return forward<&IMG_CommandFilter::ClosePath>(p);
}

int32_t IMG_CommandProcessor_DrawPath(IMG_CommandProcessor* p)
{
    return forward<&IMG_CommandFilter::DrawPath>(p);
}

int32_t IMG_CommandProcessor_InitClip(IMG_CommandProcessor* p)
{
    return forward<&IMG_CommandFilter::InitClip>(p);
}

int32_t IMG_CommandProcessor_SetRectangleClip(IMG_CommandProcessor* p, int32_t clipMode, IMG_Point first,
                                              IMG_Point second)
{
    return forward<&IMG_CommandFilter::SetRectangleClip>(p, clipMode, first, second);
}

int32_t IMG_CommandProcessor_SetClipRegion(IMG_CommandProcessor* p, int32_t clipMode, uint16_t count,
                                           const float* rectangles)
{
    return forward<&IMG_CommandFilter::SetClipRegion>(p, clipMode, count, rectangles);
}

int32_t IMG_CommandProcessor_ClipPath(IMG_CommandProcessor* p, int32_t clipMode)
{
    return forward<&IMG_CommandFilter::ClipPath>(p, clipMode);
}

int32_t IMG_CommandProcessor_OffsetClip(IMG_CommandProcessor* p, float dx, float dy)
{
    return forward<&IMG_CommandFilter::OffsetClip>(p, dx, dy);
}

int32_t IMG_CommandProcessor_SaveClip(IMG_CommandProcessor* p)
{
    return forward<&IMG_CommandFilter::SaveClip>(p);
}

int32_t IMG_CommandProcessor_RestoreClip(IMG_CommandProcessor* p)
{
    return forward<&IMG_CommandFilter::RestoreClip>(p);
}

int32_t IMG_CommandProcessor_SetSolidColor(IMG_CommandProcessor* p, int32_t drawMethod, int32_t colorSpaceMode,
                                           const uint8_t* colour)
{
    return forward<&IMG_CommandFilter::SetSolidColor>(p, drawMethod, colorSpaceMode, colour);
}

int32_t IMG_CommandProcessor_SetHatchPattern(IMG_CommandProcessor* p, int32_t drawMethod, IMG_HatchPattern* pattern)
{
    return forward<&IMG_CommandFilter::SetHatchPattern>(p, drawMethod, pattern);
}

int32_t IMG_CommandProcessor_SetMaskPattern(IMG_CommandProcessor* p, int32_t drawMethod, IMG_MaskPattern* pattern,
                                            const uint8_t* bits)
{
    return forward<&IMG_CommandFilter::SetMaskPattern>(p, drawMethod, pattern, bits);
}

int32_t IMG_CommandProcessor_SetRasterPattern(IMG_CommandProcessor* p, int32_t drawMethod,
                                              IMG_RasterPattern* pattern, const uint8_t* bytes)
{
    return forward<&IMG_CommandFilter::SetRasterPattern>(p, drawMethod, pattern, bytes);
}

int32_t IMG_CommandProcessor_SetDrawMode(IMG_CommandProcessor* p, int32_t drawMode)
{
    // Checked here as well as in forward because the mode is stored before forwarding.
    if (!ready(p))
        return -1;
    // DrawLine reads this copy to decide whether a closed outline may be sent as a rectangle. It
    // is kept even if the filter then refuses the command.
    p->drawMode = drawMode;
    return forward<&IMG_CommandFilter::SetDrawMode>(p, drawMode);
}

int32_t IMG_CommandProcessor_SetRopMode(IMG_CommandProcessor* p, int32_t kind, int32_t code)
{
    if (!ready(p))
        return -1;
    // Kept for IMG_CommandProcessor_IsCopyRop, which the image commands consult. Kind and code
    // must be stored together, since neither means a copy without the other.
    p->ropKind = kind;
    p->ropCode = code;
    return forward<&IMG_CommandFilter::SetRopMode>(p, kind, code);
}

int32_t IMG_CommandProcessor_SetFillRule(IMG_CommandProcessor* p, int32_t fillRule)
{
    return forward<&IMG_CommandFilter::SetFillRule>(p, fillRule);
}

int32_t IMG_CommandProcessor_SetStrokeWidth(IMG_CommandProcessor* p, float width)
{
    return forward<&IMG_CommandFilter::SetStrokeWidth>(p, width);
}

int32_t IMG_CommandProcessor_SetCapStyle(IMG_CommandProcessor* p, int32_t cap)
{
    return forward<&IMG_CommandFilter::SetCapStyle>(p, cap);
}

int32_t IMG_CommandProcessor_SetJoinStyle(IMG_CommandProcessor* p, int32_t join)
{
    return forward<&IMG_CommandFilter::SetJoinStyle>(p, join);
}

int32_t IMG_CommandProcessor_SetMiterLimit(IMG_CommandProcessor* p, float limit)
{
    return forward<&IMG_CommandFilter::SetMiterLimit>(p, limit);
}

int32_t IMG_CommandProcessor_SetGraphicMode(IMG_CommandProcessor* p, uint8_t fill, uint8_t line)
{
    return forward<&IMG_CommandFilter::SetGraphicMode>(p, fill, line);
}

int32_t IMG_CommandProcessor_AdjustStroke(IMG_CommandProcessor* p, uint8_t flag)
{
    return forward<&IMG_CommandFilter::AdjustStroke>(p, flag);
}

int32_t IMG_CommandProcessor_SetMatrix(IMG_CommandProcessor* p, const IMG_Matrix* matrix)
{
    return forward<&IMG_CommandFilter::SetMatrix>(p, matrix);
}

// ---- Conversions

int32_t IMG_CommandProcessor_DrawLine(IMG_CommandProcessor* p, uint16_t count, const HB_ShortPoint* points)
{
    // The order of the early exits fixes the results: an unready processor gives -1 even for an
    // empty line, while a count of 0 or 1 gives 0 without looking at the array, so a null array is
    // accepted there.
    if (!ready(p))
        return -1;
    const uint32_t n = count;
    if (n <= 1)
        return 0;
    if (points == nullptr)
        return -1;
    // A dot of up to five repeated points is nothing to draw.
    if (n <= 5 && std::all_of(points + 1, points + n, [&](const HB_ShortPoint& q) { return samePoint(q, points[0]); }))
        return 0;
    // Only in fill mode can the outline be replaced by a rectangle; in other modes the same five
    // points go on as a line. Five identical points would also pass the rectangle test, but the
    // check above has already dropped them.
    if (p->drawMode == IMG_DRAW_MODE_FILL && IMG_CommandProcessor_IsRectangle(n, points)) {
        // The outline may start at any corner and run either way, so the extremes are collected
        // rather than read from fixed positions. For (10,5), (0,5), (0,0), (10,0), (10,5) this
        // gives first (0,0) and second (10,5).
        int16_t x0 = points[0].x, x1 = points[0].x, y0 = points[0].y, y1 = points[0].y;
        for (uint32_t i = 1; i < 5; ++i) {
            x0 = std::min(x0, points[i].x);
            x1 = std::max(x1, points[i].x);
            y0 = std::min(y0, points[i].y);
            y1 = std::max(y1, points[i].y);
        }
        IMG_Point first{static_cast<float>(x0), static_cast<float>(y0)};
        IMG_Point second{static_cast<float>(x1), static_cast<float>(y1)};
        // This path needs no point buffer. The final 1 is the inclusive argument of DrawRectangle.
        return forward<&IMG_CommandFilter::DrawRectangle>(p, first, second, 1);
    }
    auto* converted = static_cast<IMG_Point*>(getBufferOrReport(p, n * uint32_t{sizeof(IMG_Point)}, __LINE__));
    if (converted == nullptr)
        return -1;
    convertPoints(points, n, converted);
    // The converted array goes along with the command and is not freed here, unlike the buffer in
    // AddLinePath.
    return forward<&IMG_CommandFilter::DrawLine>(p, count, converted);
}

int32_t IMG_CommandProcessor_DrawScanline(IMG_CommandProcessor* p, uint16_t count, const HB_ShortPoint* points,
                                          const uint16_t* lengths)
{
    if (!ready(p))
        return -1;
    const uint32_t n = count;
    // Both arrays are checked before anything is allocated. A count of 0 passes with null arrays
    // and is still forwarded.
    if (missing(points, n) || missing(lengths, n))
        return -1;
    auto* converted = static_cast<IMG_Point*>(getBufferOrReport(p, n * uint32_t{sizeof(IMG_Point)}, __LINE__));
    if (converted == nullptr)
        return -1;
    // This request may flush the chain. The first buffer has not been handed to any filter yet, so
    // it is still ours, and it must be freed here if the second one cannot be had.
    auto* copied = static_cast<uint16_t*>(getBufferOrReport(p, n * uint32_t{sizeof(uint16_t)}, __LINE__));
    if (copied == nullptr) {
        MEM_Free(p->context->memoryManager, converted);
        return -1;
    }
    convertPoints(points, n, converted);
    if (n != 0)
        std::memcpy(copied, lengths, n * sizeof(uint16_t));
    return forward<&IMG_CommandFilter::DrawScanline>(p, count, converted, copied);
}

int32_t IMG_CommandProcessor_DrawBezier(IMG_CommandProcessor* p, IMG_Point start, const HB_FloatPoint* points,
                                        uint16_t segments)
{
    if (!ready(p))
        return -1;
    // The array holds three points a segment and leaves out the start point, which travels
    // separately. The filter is given the number of segments, not of points.
    IMG_Point* copy = copyControlPoints(p, points, segments);
    return copy != nullptr ? forward<&IMG_CommandFilter::DrawBezier>(p, start, copy, segments) : -1;
}

int32_t IMG_CommandProcessor_AddBezierPath(IMG_CommandProcessor* p, const HB_FloatPoint* points, uint16_t segments)
{
    if (!ready(p))
        return -1;
    // There is no start argument here, only the control points. As in DrawBezier, the copy is
    // handed on and not freed afterwards.
    IMG_Point* copy = copyControlPoints(p, points, segments);
    return copy != nullptr ? forward<&IMG_CommandFilter::AddBezierPath>(p, copy, segments) : -1;
}

int32_t IMG_CommandProcessor_AddLinePath(IMG_CommandProcessor* p, const HB_FloatPoint* points, uint16_t count)
{
    if (!ready(p))
        return -1;
    if (missing(points, count))
        return -1;
    IMG_Point* copy = copyPoints(p, points, count);
    if (copy == nullptr)
        return -1;
    // The path takes its own copy of the points, so this buffer is ours to free.
    int32_t result = forward<&IMG_CommandFilter::AddLinePath>(p, copy, count);
    // The result is saved first so that the buffer is released whether or not the filter accepted
    // the points.
    MEM_Free(p->context->memoryManager, copy);
    return result;
}

int32_t IMG_CommandProcessor_SetLineStyle(IMG_CommandProcessor* p, int32_t style, float dashOffset, uint16_t count,
                                          const float* dashes)
{
    if (!ready(p))
        return -1;
    // Fixed dash lengths for styles 2 to 5, in that order. Each table's length must match the
    // count set in its case below, because that count decides how many floats are copied.
    static constexpr float kDash[] = {3.0f, 1.0f};
    static constexpr float kDot[] = {1.0f, 1.0f};
    static constexpr float kDashDot[] = {3.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kDashDotDot[] = {3.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const float* source = nullptr;
    // Only style 6 keeps the caller's count among the styles that copy an array; styles 2 to 5
    // replace it and ignore the caller's dashes. Style 4, for instance, hands on four lengths
    // whatever count was passed.
    uint16_t handed = count;
    switch (style) {
    case 2:
        source = kDash;
        handed = 2;
        break;
    case 3:
        source = kDot;
        handed = 2;
        break;
    case 4:
        source = kDashDot;
        handed = 4;
        break;
    case 5:
        source = kDashDotDot;
        handed = 6;
        break;
    case 6:
        // Custom dashes may be absent only when the count is 0.
        if (missing(dashes, count))
            return -1;
        source = dashes;
        break;
    default:
        // Styles outside 2 to 6 need no array, so nothing is allocated and the caller's dashes are
        // not passed on.
        return forward<&IMG_CommandFilter::SetLineStyle>(p, style, dashOffset, count, nullptr);
    }
    const uint32_t bytes = handed * uint32_t{sizeof(float)};
    // Even the fixed tables are copied to the heap, so the filter receives the same kind of buffer
    // for every dashed style and never a pointer to static data.
    auto* array = static_cast<float*>(getBufferOrReport(p, bytes, __LINE__));
    if (array == nullptr)
        return -1;
    if (bytes != 0)
        std::memcpy(array, source, bytes);
    return forward<&IMG_CommandFilter::SetLineStyle>(p, style, dashOffset, handed, array);
}

int32_t IMG_CommandProcessor_DrawImage(IMG_CommandProcessor* p, IMG_ImageRecord* record, const uint8_t* maskData,
                                       const uint8_t* paletteData, const uint8_t* imageData,
                                       const char* dataFileName)
{
    if (!ready(p) || record == nullptr)
        return -1;
    // Image data may come from memory or from a named file, but not from both. Having neither is
    // not refused here.
    if (imageData != nullptr && dataFileName != nullptr)
        return -1;
    // A mask does not make the command fail: it is reported, and the image goes on with a null
    // mask.
    if (maskData != nullptr) {
        // Masked images are drawn without their mask.
        IMG_ReportError(p->context, "%4d:MaskData found in draw image command", pageNumber(p));
        maskData = nullptr;
    }
    // Under any other raster operation these settings are switched off. The zeros are written into
    // the caller's own record, so they remain if that record is used again after a copy operation
    // is restored.
    if (!IMG_CommandProcessor_IsCopyRop(p)) {
        record->twoColour = 0;
        record->smoothReduce = 0;
        record->smoothEnlarge = 0;
        record->smoothReduceParam = 0;
        record->smoothEnlargeParam = 0;
    }
    return forward<&IMG_CommandFilter::DrawImage>(p, record, maskData, paletteData, imageData, dataFileName);
}

int32_t IMG_CommandProcessor_DrawImageMask(IMG_CommandProcessor* p, IMG_ImageMaskRecord* record,
                                           const uint8_t* maskData)
{
    if (!ready(p) || record == nullptr)
        return -1;
    // The same rule as in DrawImage, with the mask record's own fields, and again the caller's
    // record is changed. The mask data itself is forwarded unchecked, null included.
    if (!IMG_CommandProcessor_IsCopyRop(p)) {
        record->reduce = 0;
        record->maskSmoothReduce = 0;
        record->maskSmoothEnlarge = 0;
        record->maskSmoothReduceParam = 0;
        record->maskSmoothEnlargeParam = 0;
    }
    return forward<&IMG_CommandFilter::DrawImageMask>(p, record, maskData);
}
