/*
 * Keeps the drawing state of one page and turns painting, clipping and text calls into calls on
 * the page-manager interface. Attribute setters mostly just store into the graphics context; a
 * paint call then applies the brush of its role and hands the shape or path the interface, the tag
 * filter and that context. Path points are mapped by the ctm as they are added, and a successful
 * paint or clip uses the path up. Brushes, shapes and dash arrays handed in pass to the page,
 * which destroys or frees them. Clips are built by drawing between startClip and endClip with
 * parts of the context temporarily replaced.
 */
#include "IMG_Page.h"

#include <cmath>
#include <initializer_list>

#include "IMG_Brush.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_Path.h"
#include "IMG_RectangleShape.h"
#include "IMG_Report.h"
#include "IMG_Shape.h"
#include "IMG_SolidBrush.h"
#include "IMG_TagFilter.h"
#include "IMG_TagFilter2Bit.h"
#include "IMG_TextRecords.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\src\\IMG_Page";
constexpr char kFailedFormat[] = "%s failed\n file = %s\n line = %d\n";

// The two roles a brush can play, as taken by roleOf and startAttribute.
constexpr int32_t IMG_DRAW_FILL = 0;
constexpr int32_t IMG_DRAW_STROKE = 1;

// The page's display list is its page-manager interface.
#define GET_DL(page) ((page)->context->pmInterface)

// Returns the condition unchanged, so that checks can be chained with && and ||. The VERIFY macro
// passes the source text of its expression as the message, so renaming a variable inside one
// changes the report. The page must already have passed usable, because a failure reads its
// context.
bool verify(const IMG_Page* page, bool holds, const char* text, int line)
{
    if (!holds)
        IMG_ReportError(page->context, kFailedFormat, text, kUnit, line);
    return holds;
}

// A step whose failure the page reports with the step's own text.
#define VERIFY(expression) verify(page, (expression), #expression, __LINE__)

bool usable(const IMG_Page* page)
{
    return page != nullptr && page->context != nullptr && page->job != nullptr;
}

void freeArray(const IMG_Page* page, void* array)
{
    if (array != nullptr)
        MEM_Free(page->context->memoryManager, array);
}

// ---- Brushes

int32_t getBrushMatrix(const IMG_Page* page, IMG_Matrix* out)
{
    const IMG_Job* job = page->job;
    // The scale takes pattern pixels to output pixels: 600 output over a pattern resolution of 300
    // gives 2. A pattern resolution of 0 leaves the scale at 1 and avoids the division.
    float sx = 1.0f;
    float sy = 1.0f;
    if (job->patternResolution != 0) {
        sx = static_cast<float>(job->outputResolutionX) / static_cast<float>(job->patternResolution);
        sy = static_cast<float>(job->outputResolutionY) / static_cast<float>(job->patternResolution);
    }
    const IMG_Matrix& ctm = page->graphicsContext.ctm;
    float terms[4] = {ctm.a, ctm.b, ctm.c, ctm.d};
    // Mode 0 ignores the ctm, mode 1 takes its whole 2x2 part and mode 2 only the signs of its
    // terms. Any other mode fails without writing to out.
    switch (job->patternMode) {
    case 0:
        terms[0] = 1, terms[1] = 0, terms[2] = 0, terms[3] = 1;
        break;
    case 1:
        break;
    case 2:
        // Only the turn of the ctm, not its scale.
        for (float& t : terms)
            t = std::fabs(t) < IMG_EPSILON ? 0.0f : t > 0 ? 1.0f : -1.0f;
        break;
    default:
        return -1;
    }
    // The scale is applied first and the turn second. A scale of 1.5 on both axes with the signs
    // (0, 1, -1, 0) gives b = 1.5 and c = -1.5, which the rounding below turns into 2 and -2. A
    // term smaller than one half becomes 0.
    const IMG_Matrix scale{sx, 0, 0, sy, 0, 0};
    const IMG_Matrix orientation{terms[0], terms[1], terms[2], terms[3], 0, 0};
    (void)IMG_Matrix_Multiply(&scale, &orientation, out);
    // Whole pattern pixels, halves away from zero.
    for (float* t : {&out->a, &out->b, &out->c, &out->d})
        *t = static_cast<float>(std::trunc(*t >= 0 ? *t + 0.5 : *t - 0.5));
    return 0;
}

IMG_Brush*& roleOf(IMG_Page* page, int32_t which)
{
    // A reference to the page's own field is returned, so a brush that startAttribute creates is
    // installed by plain assignment. Any value other than IMG_DRAW_FILL selects the stroke role.
    return which == IMG_DRAW_FILL ? page->currentFillBrush : page->currentStrokeBrush;
}

// Makes the brush of the role the colour or pattern of the objects that follow; a role with
// no brush gets a black one.
int32_t startAttribute(IMG_Page* page, int32_t which, bool bracket = true)
{
    IMG_Brush*& brush = roleOf(page, which);
    if (brush == nullptr) {
        static constexpr uint8_t kBlack[3] = {0, 0, 0};
        brush = IMG_SolidBrush_New(page->context, IMG_COLOR_MODE_RGB, kBlack);
        IMG_Matrix matrix;
        if (brush == nullptr || getBrushMatrix(page, &matrix) != 0 || brush->realize(brush, &matrix) != 0)
            return -1;
    }
    if (brush->apply(brush, GET_DL(page)) != 0)
        return -1;
    // Text passes false for bracket: its brush is applied but the tag filter is left as it is. For
    // the other objects this is also where the filter comes back on after a clip call has disabled
    // it.
    if (!bracket)
        return 0;
    (void)IMG_TagFilter_Enable(page->tagFilter);
    return IMG_TagFilter_SetBrushKind(page->tagFilter, brush->kind);
}

// The next pattern id: 1..65535, then 1 again.
uint16_t nextPatternId(IMG_Page* page)
{
    if (++page->patternId == 0)
        page->patternId = 1;
    return page->patternId;
}

bool isDrawMethod(int32_t method)
{
    return method >= IMG_METHOD_FILL && method <= IMG_METHOD_BOTH;
}

// ---- Paths

IMG_Path* currentPath(IMG_Page* page)
{
    // The path is created on first use, and callers have to handle null when that fails.
    if (page->currentPath == nullptr)
        page->currentPath = IMG_Path_New(page->context, &page->graphicsContext);
    return page->currentPath;
}

int32_t dropPath(IMG_Page* page)
{
    // If the delete fails the pointer stays, so the page still holds the path. Having no path
    // counts as success.
    if (page->currentPath != nullptr && IMG_Path_Delete(page->currentPath) != 0)
        return -1;
    page->currentPath = nullptr;
    return 0;
}

// ---- Clips

// What builds the shapes of a clip.
struct ClipDrawer {
    // The data is passed on untyped and each draw function casts it back to its own record. It may
    // point to a local of the caller, since buildClip is done with it when it returns.
    int32_t (*draw)(IMG_Page* page, const void* data);
    const void* data;
};

// Draws a clip and restores the context afterwards, whether or not the drawing worked. The caller
// disables the tag filter beforehand. A clip started while clipDrawing is set is refused, because
// the inner call would reset the flag under the outer one.
int32_t buildClip(IMG_Page* page, int32_t clipMode, ClipDrawer drawer)
{
    IMG_GraphicsContext& gc = page->graphicsContext;
    if (gc.clipDrawing != 0)
        return -1;
    const int32_t fillRule = gc.fillRule;
    const int32_t ropKind = gc.ropKind;
    const int32_t ropValue = gc.ropValue;
    gc.clipDrawing = 1;
    // The page's own fill rule is set aside while the clip is built and put back below.
    gc.fillRule = IMG_FILL_EVEN_ODD;
    // Modes 1 and 2 draw with clipDrawing set and the raster operation untouched. The others clear
    // the flag and draw with a value chosen by mode: 3 gives 3, 4 gives 15, 5 gives 7, and
    // anything else, 0 included, gives 13. Only the context's copy changes; setRop is not called.
    const bool keepsRop = clipMode == 1 || clipMode == 2;
    if (!keepsRop) {
        gc.ropKind = 0;
        gc.ropValue = clipMode == 3 ? 3 : clipMode == 4 ? 15 : clipMode == 5 ? 7 : 13;
        gc.clipDrawing = 0;
    }
    IMG_PageManagerInterface* pmi = GET_DL(page);
    int32_t result = pmi->startClip(pmi, clipMode, 1);
    if (result == 0) {
        result = drawer.draw(page, drawer.data);
        // A clip left half built would take every later clip and all further drawing of the
        // page into it.
        if (result != 0)
            (void)pmi->endClip(pmi);
        else
            result = pmi->endClip(pmi);
    }
    // These lines have to run on the failure route too, or later painting would go on with the
    // clip's fill rule and raster operation.
    gc.fillRule = fillRule;
    gc.clipDrawing = 0;
    if (!keepsRop) {
        gc.ropKind = ropKind;
        gc.ropValue = ropValue;
    }
    return result != 0 ? -1 : 0;
}

// One inclusive rectangle; the tag filter is off while a clip is built.
int32_t clipRectangle(IMG_Page* page, IMG_Point first, IMG_Point second)
{
    IMG_Shape* shape = IMG_RectangleShape_New(page->context, first, second, 1);
    if (shape == nullptr)
        return -1;
    // The shape is temporary and is destroyed even when its fill fails. A failed destroy turns a
    // good result into -1.
    const int32_t result = shape->fill(shape, GET_DL(page), page->tagFilter, &page->graphicsContext);
    return shape->destroy(shape) != 0 ? -1 : result;
}

struct RectanglePair {
    IMG_Point first;
    IMG_Point second;
};

int32_t drawClipRectangle(IMG_Page* page, const void* data)
{
    const auto* pair = static_cast<const RectanglePair*>(data);
    return clipRectangle(page, pair->first, pair->second);
}

struct Region {
    // Counts floats, not rectangles. A count of 10 gives the rectangles starting at floats 0 and
    // 4, and the last two floats are ignored; a count below 4 draws nothing and still succeeds.
    uint16_t count;
    const float* rectangles;
};

int32_t drawClipRegion(IMG_Page* page, const void* data)
{
    const auto* region = static_cast<const Region*>(data);
    // Whole rectangles only: floats left over at the end are not a rectangle.
    for (uint32_t i = 0; i + 3 < region->count; i += 4) {
        const float* r = region->rectangles + i;
        if (clipRectangle(page, IMG_Point{r[0], r[1]}, IMG_Point{r[2], r[3]}) != 0)
            return -1;
    }
    return 0;
}

// The fill of a path that fails keeps the path.
int32_t drawClipPath(IMG_Page* page, const void*)
{
    // The path already holds device points, so mapping them by the ctm again would misplace the
    // clip. After a good fill the path is dropped.
    if (IMG_Path_Fill_NOTRANSFORM(page->currentPath, page->context, GET_DL(page), page->tagFilter,
                                  &page->graphicsContext) != 0)
        return -1;
    return dropPath(page);
}

void ctmAsDoubles(const IMG_Page* page, double* out)
{
    const IMG_Matrix& m = page->graphicsContext.ctm;
    // Same order as the matrix fields, widened to the doubles that the text calls of the interface
    // take.
    out[0] = m.a, out[1] = m.b, out[2] = m.c, out[3] = m.d, out[4] = m.tx, out[5] = m.ty;
}

}  // namespace

// ---- Creation and end

IMG_Page* IMG_Page_New(IMG_JobContext* context, IMG_Job* job, uint16_t width, uint16_t height, int32_t colourFlag)
{
    if (context == nullptr || width == 0 || height == 0 || (colourFlag != 0 && colourFlag != 1))
        return nullptr;
    auto* page = static_cast<IMG_Page*>(MEM_Alloc(context->memoryManager, sizeof(IMG_Page)));
    if (page == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_Page", kUnit, __LINE__);
        return nullptr;
    }
    *page = IMG_Page{};
    // The record was value-initialised just before, so brushes, path and colour parameter start
    // out null. The context must already have its pmInterface, because the tag filter is created
    // on it here.
    page->context = context;
    page->job = job;
    IMG_GraphicsContext_Init(&page->graphicsContext);
    page->tagFilter = IMG_TagFilter2Bit_New(context, context->pmInterface);
    if (page->tagFilter == nullptr) {
        // The half-built page is freed directly; IMG_Page_Destroy calls through the tag filter,
        // which does not exist yet.
        MEM_Free(context->memoryManager, page);
        return nullptr;
    }
    return page;
}

// Releases what the page owns and the page last, since the context is reached through it. Pointers
// are cleared as their objects go, so after a failure part way the page is still allocated and a
// second call carries on where the first one stopped.
int32_t IMG_Page_Destroy(IMG_Page* page)
{
    if (!usable(page))
        return -1;
    IMG_Brush*& fill = page->currentFillBrush;
    IMG_Brush*& stroke = page->currentStrokeBrush;
    if (fill != nullptr) {
        if (fill->destroy(fill) != 0)
            return -1;
        // One brush may serve both roles. Clearing the other pointer here prevents it from being
        // destroyed twice.
        if (stroke == fill)
            stroke = nullptr;
        fill = nullptr;
    }
    if (stroke != nullptr) {
        if (stroke->destroy(stroke) != 0)
            return -1;
        stroke = nullptr;
    }
    if (dropPath(page) != 0)
        return -1;
    freeArray(page, page->graphicsContext.dashArray);
    page->graphicsContext.dashArray = nullptr;
    if (page->tagFilter->destroy(page->tagFilter) != 0)
        return -1;
    MEM_Free(page->context->memoryManager, page);
    return 0;
}

int32_t IMG_Page_ShowPage(IMG_Page* page)
{
    return usable(page) ? 0 : -1;
}

int32_t IMG_Page_EndPage(IMG_Page* page)
{
    return usable(page) ? 0 : -1;
}

// The converter can be set once; a second call is refused. The page only borrows it, and
// IMG_Page_Destroy leaves it alone.
int32_t IMG_Page_SetColorParameter(IMG_Page* page, CstColorConverter* colorParameter)
{
    if (!usable(page) || colorParameter == nullptr || page->colorParameter != nullptr)
        return -1;
    page->colorParameter = colorParameter;
    return 0;
}

CstColorConverter* IMG_Page_GetColorParameter(const IMG_Page* page)
{
    return page != nullptr ? page->colorParameter : nullptr;
}

// ---- Attributes

int32_t IMG_Page_SetDrawMode(IMG_Page* page, int32_t mode)
{
    if (!usable(page) || mode < 0 || mode > 2)
        return -1;
    // 0 fills, 1 strokes and 2 does both; the paint calls test for mode != 1 before filling and
    // mode != 0 before stroking.
    page->graphicsContext.drawMode = mode;
    return 0;
}

int32_t IMG_Page_SetFillRule(IMG_Page* page, int32_t rule)
{
    if (!usable(page) || (rule != IMG_FILL_EVEN_ODD && rule != IMG_FILL_NONZERO))
        return -1;
    page->graphicsContext.fillRule = rule;
    return 0;
}

int32_t IMG_Page_SetCapStyle(IMG_Page* page, int32_t cap)
{
    if (!usable(page) || cap < 0 || cap > 2)
        return -1;
    page->graphicsContext.capStyle = cap;
    return 0;
}

int32_t IMG_Page_SetJoinStyle(IMG_Page* page, int32_t join)
{
    if (!usable(page) || join < 0 || join > 2)
        return -1;
    page->graphicsContext.joinStyle = join;
    return 0;
}

int32_t IMG_Page_SetStrokeWidth(IMG_Page* page, float width)
{
    if (!usable(page))
        return -1;
    page->graphicsContext.lineWidth = width;
    return 0;
}

int32_t IMG_Page_SetMiterLimit(IMG_Page* page, float limit)
{
    if (!usable(page))
        return -1;
    page->graphicsContext.miterLimit = limit;
    return 0;
}

int32_t IMG_Page_SetLineStyle(IMG_Page* page, int32_t style, float dashOffset, uint16_t count, float* dashes)
{
    if (!usable(page))
        return -1;
    // Styles 0 and 1 need no dashes. Styles 2 to 6 need an array with at least one entry, so style
    // 3 with a count of 0 is refused.
    const bool plain = style == 0 || style == 1;
    const bool dashed = style >= 2 && style <= 6 && count != 0 && dashes != nullptr;
    if (!plain && !dashed) {
        // The array was handed over with the call; refused, it goes back to the heap.
        freeArray(page, dashes);
        return -1;
    }
    IMG_GraphicsContext& gc = page->graphicsContext;
    // The old array is freed before the new one is installed, so dashes must be a separate
    // allocation from the page's memory manager and not the array already in use.
    freeArray(page, gc.dashArray);
    gc.lineStyle = style;
    gc.dashOffset = plain ? 0.0f : dashOffset;
    gc.dashCount = plain ? 0 : count;
    gc.dashArray = plain ? nullptr : dashes;
    // A plain style has no use for an array that came along, but it was still handed over and has
    // to be freed.
    if (plain)
        freeArray(page, dashes);
    return 0;
}

int32_t IMG_Page_SetGraphicMode(IMG_Page* page, uint8_t thinFill, uint8_t thinLine)
{
    if (!usable(page) || thinFill > 1 || thinLine > 1)
        return -1;
    page->graphicsContext.thinFill = thinFill;
    page->graphicsContext.thinLine = thinLine;
    return 0;
}

int32_t IMG_Page_AdjustStroke(IMG_Page* page, uint8_t strokeAdjust)
{
    if (!usable(page) || strokeAdjust > 1)
        return -1;
    page->graphicsContext.strokeAdjust = strokeAdjust;
    return 0;
}

int32_t IMG_Page_SetRopMode(IMG_Page* page, int32_t kind, int32_t value)
{
    if (!usable(page) || (kind != 0 && kind != 1))
        return -1;
    // The operation is kept in two places: here, where the copy test and the shapes read it, and
    // in the page manager through setRop. A change has to reach both.
    page->graphicsContext.ropKind = kind;
    page->graphicsContext.ropValue = value;
    IMG_PageManagerInterface* pmi = GET_DL(page);
    return pmi->setRop(pmi, kind, value);
}

int32_t IMG_Page_SetMatrix(IMG_Page* page, const IMG_Matrix* matrix)
{
    if (!usable(page) || matrix == nullptr)
        return -1;
    // The matrix is copied, so the caller's may go away. A path under construction keeps the
    // device points it already has; only points added later use the new ctm.
    page->graphicsContext.ctm = *matrix;
    // A reversed device axis moves the pixel edges by one.
    int32_t dx = 0;
    int32_t dy = 0;
    switch (IMG_Matrix_GetOrientation(matrix)) {
    case IMG_ORIENT_QUARTER:
    case IMG_ORIENT_MIRROR_X:
        dx = 1;
        break;
    case IMG_ORIENT_HALF:
    case IMG_ORIENT_EXCHANGE:
        dx = dy = 1;
        break;
    case IMG_ORIENT_THREE_QUARTER:
    case IMG_ORIENT_MIRROR_Y:
        dy = 1;
        break;
    default:
        break;
    }
    // The offset is sent for the default classes too, as (0, 0). Otherwise the (1, 1) of an
    // earlier half turn would stay in force after a return to an upright matrix.
    IMG_PageManagerInterface* pmi = GET_DL(page);
    return pmi->setOffset(pmi, dx, dy);
}

int32_t IMG_Page_IsCopyRop(const IMG_Page* page, uint8_t* out)
{
    if (!usable(page) || out == nullptr)
        return -1;
    *out = IMG_GraphicsContext_IsCopyRop(&page->graphicsContext);
    return 0;
}

// ---- Brushes

int32_t IMG_Page_GetBrushMatrix(const IMG_Page* page, IMG_Matrix* out)
{
    return usable(page) && out != nullptr ? getBrushMatrix(page, out) : -1;
}

// Takes over the brush whatever happens: it is either installed or destroyed, so the caller must
// not touch it after a failure. The old brush is destroyed first, then the new one is realised
// with the pattern matrix, and only then installed.
int32_t IMG_Page_SetBrush(IMG_Page* page, IMG_Brush* brush, int32_t drawMethod)
{
    if (!usable(page) || brush == nullptr) {
        if (brush != nullptr)
            (void)brush->destroy(brush);
        return -1;
    }
    IMG_Brush*& fill = page->currentFillBrush;
    IMG_Brush*& stroke = page->currentStrokeBrush;
    // Whether the previous brush serves both roles, so that replacing one role keeps it alive.
    const bool shared = fill != nullptr && fill == stroke;
    bool ok = true;
    switch (drawMethod) {
    case IMG_METHOD_FILL:
        // A shared brush is left alive because the other role still uses it. If red serves both
        // roles and blue is set for filling, red stays for stroking; a later brush for both roles
        // then destroys blue and red one after the other.
        if (fill != nullptr && !shared)
            ok = VERIFY(page->currentFillBrush->destroy(page->currentFillBrush) == 0);
        break;
    case IMG_METHOD_STROKE:
        if (stroke != nullptr && !shared)
            ok = VERIFY(page->currentStrokeBrush->destroy(page->currentStrokeBrush) == 0);
        break;
    case IMG_METHOD_BOTH:
        if (fill != nullptr) {
            ok = VERIFY(page->currentFillBrush->destroy(page->currentFillBrush) == 0);
            // When one brush served both roles it is gone now, so the stroke pointer is cleared
            // before the test below could destroy it again.
            if (ok && shared)
                stroke = nullptr;
            if (ok)
                fill = nullptr;
        }
        if (ok && stroke != nullptr) {
            ok = VERIFY(page->currentStrokeBrush->destroy(page->currentStrokeBrush) == 0);
            if (ok)
                stroke = nullptr;
        }
        break;
    default:
        // An unknown method is reported and takes the failure route, so the new brush is destroyed
        // there.
        ok = verify(page, false, "IMG_FALSE", __LINE__);
        break;
    }
    if (!ok) {
        // A brush that could not be destroyed stays installed.
        (void)brush->destroy(brush);
        return -1;
    }
    IMG_Matrix matrix;
    if (!VERIFY(getBrushMatrix(page, &matrix) == 0) || !VERIFY(brush->realize(brush, &matrix) == 0)) {
        (void)brush->destroy(brush);
        // The roles the new brush was to take are left empty, except that a role whose
        // previous brush still serves the other role keeps it; drawing then falls back to black.
        if (drawMethod == IMG_METHOD_FILL)
            fill = shared ? fill : nullptr;
        else if (drawMethod == IMG_METHOD_STROKE)
            stroke = shared ? stroke : nullptr;
        return -1;
    }
    // The method for both roles passes both tests, which is how one brush comes to be shared.
    if (drawMethod != IMG_METHOD_STROKE)
        fill = brush;
    if (drawMethod != IMG_METHOD_FILL)
        stroke = brush;
    return 0;
}

int32_t IMG_Page_SetSolidColor(IMG_Page* page, int32_t drawMethod, int32_t colorSpaceMode, const uint8_t* colour)
{
    if (!usable(page) || !isDrawMethod(drawMethod) || (colorSpaceMode != 0 && colorSpaceMode != 1) ||
        colour == nullptr)
        return -1;
    IMG_Brush* brush = IMG_SolidBrush_New(page->context, colorSpaceMode, colour);
    // If the brush cannot be created, the brushes already installed stay in use. Otherwise
    // ownership moves to IMG_Page_SetBrush with this call.
    return brush != nullptr ? IMG_Page_SetBrush(page, brush, drawMethod) : -1;
}

int32_t IMG_Page_SetHatchPattern(IMG_Page* page, int32_t drawMethod, IMG_HatchPattern* pattern)
{
    if (!usable(page) || !isDrawMethod(drawMethod) || pattern == nullptr)
        return -1;
    // The id is written into the caller's record before the brush is built from it, and it is used
    // up even if building fails.
    pattern->patternId = nextPatternId(page);
    IMG_Brush* brush = IMG_HatchBrush_New(page->context, pattern);
    return brush != nullptr ? IMG_Page_SetBrush(page, brush, drawMethod) : -1;
}

int32_t IMG_Page_SetMaskPattern(IMG_Page* page, int32_t drawMethod, IMG_MaskPattern* pattern, const uint8_t* bits)
{
    if (!usable(page) || !isDrawMethod(drawMethod) || pattern == nullptr || bits == nullptr)
        return -1;
    pattern->patternId = nextPatternId(page);
    IMG_Brush* brush = IMG_MaskBrush_New(page->context, pattern, bits);
    return brush != nullptr ? IMG_Page_SetBrush(page, brush, drawMethod) : -1;
}

int32_t IMG_Page_SetRasterPattern(IMG_Page* page, int32_t drawMethod, IMG_RasterPattern* pattern,
                                  const uint8_t* bytes)
{
    // The draw method is not tested here; an unknown one is caught in IMG_Page_SetBrush, after the
    // brush has been built.
    if (!usable(page) || pattern == nullptr || bytes == nullptr)
        return -1;
    pattern->patternId = nextPatternId(page);
    IMG_Brush* brush = IMG_RasterBrush_New(page->context, pattern, bytes);
    return brush != nullptr ? IMG_Page_SetBrush(page, brush, drawMethod) : -1;
}

// ---- The current path

int32_t IMG_Page_InitPath(IMG_Page* page)
{
    if (!usable(page) || dropPath(page) != 0)
        return -1;
    // An empty path is created at once, because adding lines, rectangles or shapes requires one to
    // exist.
    return currentPath(page) != nullptr ? 0 : -1;
}

int32_t IMG_Page_MovePoint(IMG_Page* page, IMG_Point point)
{
    if (!usable(page))
        return -1;
    // Unlike the add calls, a move may come first: it creates the path if there is none and starts
    // a subpath at the mapped point.
    IMG_Path* path = currentPath(page);
    return path != nullptr ? IMG_Path_StartLines(path, &point, 1, 1) : -1;
}

int32_t IMG_Page_AddLinePath(IMG_Page* page, const IMG_Point* points, uint16_t count)
{
    if (!usable(page) || page->currentPath == nullptr || points == nullptr || count == 0)
        return -1;
    return IMG_Path_AddLines(page->currentPath, points, count, 1);
}

int32_t IMG_Page_AddRectanglePath(IMG_Page* page, IMG_Point farCorner)
{
    IMG_Point p{};
    if (IMG_Page_GetCurrentPoint(page, &p) != 0)
        return -1;
    // The current point is one corner and farCorner the opposite one: (10, 10) and (50, 30) give
    // (10, 10), (50, 10), (50, 30), (10, 30). The four points are only added as lines; closing the
    // subpath is a separate call.
    const IMG_Point corners[4] = {p, {farCorner.x, p.y}, farCorner, {p.x, farCorner.y}};
    return IMG_Path_AddLines(page->currentPath, corners, 4, 1);
}

int32_t IMG_Page_AddShapePath(IMG_Page* page, IMG_Shape* shape)
{
    if (shape == nullptr)
        return -1;
    if (!usable(page) || page->currentPath == nullptr) {
        // Nobody else would take it.
        (void)shape->destroy(shape);
        return -1;
    }
    // The shape belongs to this call and is destroyed even if converting it to path data fails.
    const int32_t result = shape->toPath(shape, page->currentPath, &page->graphicsContext, 1);
    return shape->destroy(shape) != 0 ? -1 : result;
}

int32_t IMG_Page_ClosePath(IMG_Page* page)
{
    if (!usable(page))
        return -1;
    // Closing with no path is accepted and does nothing.
    return page->currentPath != nullptr ? IMG_Path_Close(page->currentPath) : 0;
}

int32_t IMG_Page_GetCurrentPoint(const IMG_Page* page, IMG_Point* out)
{
    if (!usable(page) || page->currentPath == nullptr)
        return -1;
    return IMG_Path_GetCurrentPoint(page->currentPath, out, 0);
}

int32_t IMG_Page_PaintPath(IMG_Page* page)
{
    if (!usable(page))
        return -1;
    // Painting without a path is reported but returns 0, so the caller can carry on with the page.
    if (page->currentPath == nullptr) {
        IMG_ReportError(page->context, "IMG_Page_PaintPath: No Current Path\n");
        return 0;
    }
    const int32_t mode = page->graphicsContext.drawMode;
    if (mode < 0 || mode > 2) {
        (void)verify(page, false, "IMG_FALSE", __LINE__);
        return -1;
    }
    // The stored points are device points already.
    if (mode != 1 && (!VERIFY(startAttribute(page, IMG_DRAW_FILL) == 0) ||
                      !VERIFY(IMG_Path_Fill_NOTRANSFORM(page->currentPath, page->context, GET_DL(page),
                                                        page->tagFilter, &page->graphicsContext) == 0)))
        return -1;
    // In mode 2 the stroke comes after the fill, so that the outline lies over the filled area. If
    // either step fails the function returns early and the path stays on the page.
    if (mode != 0 && (!VERIFY(startAttribute(page, IMG_DRAW_STROKE) == 0) ||
                      !VERIFY(IMG_Path_Stroke(page->currentPath, page->context, GET_DL(page), page->tagFilter,
                                              &page->graphicsContext) == 0)))
        return -1;
    return dropPath(page);
}

// ---- Clips

int32_t IMG_Page_InitClip(IMG_Page* page)
{
    return usable(page) ? GET_DL(page)->initClip(GET_DL(page)) : -1;
}

int32_t IMG_Page_SaveClip(IMG_Page* page)
{
    return usable(page) ? GET_DL(page)->saveClip(GET_DL(page)) : -1;
}

int32_t IMG_Page_RestoreClip(IMG_Page* page)
{
    return usable(page) ? GET_DL(page)->restoreClip(GET_DL(page)) : -1;
}

int32_t IMG_Page_EndClip(IMG_Page* page)
{
    return usable(page) ? GET_DL(page)->endClip(GET_DL(page)) : -1;
}

int32_t IMG_Page_StartClip(IMG_Page* page)
{
    // Unlike buildClip, this returns with the clip still open; IMG_Page_EndClip closes it. The
    // third argument of startClip is 0 here and 1 there.
    if (!usable(page) || page->graphicsContext.clipDrawing != 0)
        return -1;
    (void)IMG_TagFilter_Disable(page->tagFilter);
    return GET_DL(page)->startClip(GET_DL(page), 1, 0);
}

int32_t IMG_Page_OffsetClip(IMG_Page* page, float dx, float dy)
{
    if (!usable(page))
        return -1;
    // The offset is a distance, so it is mapped without the translation. With a scale of 2 and tx
    // = 100, an offset of (5, 0) becomes (10, 0), not (110, 0).
    IMG_Point v{dx, dy};
    (void)IMG_Matrix_TransformVectors(&page->graphicsContext.ctm, 1, &v, &v);
    return GET_DL(page)->offsetClip(GET_DL(page), v.x, v.y);
}

int32_t IMG_Page_SetRectangleClip(IMG_Page* page, int32_t clipMode, IMG_Point first, IMG_Point second)
{
    if (!usable(page) || page->graphicsContext.clipDrawing != 0)
        return -1;
    (void)IMG_TagFilter_Disable(page->tagFilter);
    const RectanglePair pair{first, second};
    return buildClip(page, clipMode, ClipDrawer{drawClipRectangle, &pair});
}

int32_t IMG_Page_SetClipRegion(IMG_Page* page, int32_t clipMode, uint16_t count, const float* rectangles)
{
    // These tests come before the tag filter is disabled, so a refused call leaves the filter as
    // it was.
    if (!usable(page) || page->graphicsContext.clipDrawing != 0 || count == 0 || rectangles == nullptr)
        return -1;
    (void)IMG_TagFilter_Disable(page->tagFilter);
    const Region region{count, rectangles};
    return buildClip(page, clipMode, ClipDrawer{drawClipRegion, &region});
}

int32_t IMG_Page_ClipPath(IMG_Page* page, int32_t clipMode)
{
    if (!usable(page) || page->graphicsContext.clipDrawing != 0)
        return -1;
    // With no path the clip stays as it is and the call succeeds. When a clip is built the path is
    // used up, so it cannot be painted afterwards.
    if (page->currentPath == nullptr) {
        IMG_ReportError(page->context, "IMG_Page_ClipPath: No Current Path\n");
        return 0;
    }
    (void)IMG_TagFilter_Disable(page->tagFilter);
    return buildClip(page, clipMode, ClipDrawer{drawClipPath, nullptr});
}

// ---- Text

int32_t IMG_Page_SetLogFont(IMG_Page* page, IMG_LogFont* font)
{
    if (!usable(page) || font == nullptr)
        return -1;
    double matrix[6];
    // The ctm of this moment goes along with the font. IMG_Page_SetMatrix does not send it again,
    // so a font meant for a new matrix has to be set after it.
    ctmAsDoubles(page, matrix);
    return GET_DL(page)->setLogFont(GET_DL(page), font, matrix);
}

int32_t IMG_Page_DrawCodeFont(IMG_Page* page, double* position, IMG_CodeText* text, uint16_t flags,
                              const double* rectangle)
{
    if (!usable(page) || position == nullptr || text == nullptr)
        return -1;
    IMG_PageManagerInterface* pmi = GET_DL(page);
    // Text takes the fill brush whatever the draw mode.
    if (startAttribute(page, IMG_DRAW_FILL, false) != 0 || pmi->startFontDrawing(pmi, IMG_DRAW_GLYPHS) != 0)
        return -1;
    // Attribute bits 5 set and 4 clear: the run continues at the current point and leaves it
    // where the run ends.
    if ((text->attribute & 0x30) == 0x20) {
        // If there is no current point, the position the caller passed in is used. drawText may
        // change position, and the move below makes the result the new current point, creating a
        // path if needed, so that the next continuing run starts there.
        IMG_Point current{};
        if (IMG_Page_GetCurrentPoint(page, &current) == 0)
            position[0] = current.x, position[1] = current.y;
        if (pmi->drawText(pmi, position, text, flags, rectangle) != 0 ||
            IMG_Page_MovePoint(page, IMG_Point{static_cast<float>(position[0]), static_cast<float>(position[1])}) != 0)
            return -1;
    } else if (pmi->drawText(pmi, position, text, flags, rectangle) != 0) {
        return -1;
    }
    return pmi->endFontDrawing(pmi);
}

int32_t IMG_Page_DrawDataFont(IMG_Page* page, const double* position, IMG_DataGlyph* glyph)
{
    if (!usable(page) || position == nullptr || glyph == nullptr)
        return -1;
    IMG_PageManagerInterface* pmi = GET_DL(page);
    // The glyph data gets the current ctm with the call itself, so this does not depend on an
    // earlier IMG_Page_SetLogFont.
    double matrix[6];
    ctmAsDoubles(page, matrix);
    if (startAttribute(page, IMG_DRAW_FILL, false) != 0 || pmi->startFontDrawing(pmi, IMG_DRAW_GLYPHS) != 0 ||
        pmi->drawGlyphData(pmi, position, glyph, matrix) != 0)
        return -1;
    return pmi->endFontDrawing(pmi);
}

int32_t IMG_Page_StartFixedTag(IMG_Page* page, int32_t tag)
{
    return usable(page) ? IMG_TagFilter_StartFixedTag(page->tagFilter, tag) : -1;
}

int32_t IMG_Page_EndFixedTag(IMG_Page* page)
{
    return usable(page) ? IMG_TagFilter_EndFixedTag(page->tagFilter) : -1;
}

// ---- Drawing objects

int32_t IMG_Page_PaintShape(IMG_Page* page, IMG_Shape* shape)
{
    // Takes over the shape: apart from the null case, it is destroyed on the way out even if the
    // page is unusable or a step failed.
    if (shape == nullptr)
        return -1;
    // This second name for the shape appears in the text that VERIFY reports.
    IMG_Shape* const geometricShape = shape;
    bool ok = usable(page);
    if (ok) {
        const int32_t mode = page->graphicsContext.drawMode;
        if (mode < 0 || mode > 2)
            ok = verify(page, false, "IMG_FALSE", __LINE__);
        // Each step runs only while ok holds, so a failed fill also suppresses the stroke.
        if (ok && mode != 1)
            ok = VERIFY(startAttribute(page, IMG_DRAW_FILL) == 0) &&
                 VERIFY(geometricShape->fill(geometricShape, GET_DL(page), page->tagFilter,
                                             &page->graphicsContext) == 0);
        if (ok && mode != 0)
            ok = VERIFY(startAttribute(page, IMG_DRAW_STROKE) == 0) &&
                 VERIFY(geometricShape->stroke(geometricShape, GET_DL(page), page->tagFilter,
                                               &page->graphicsContext) == 0);
    }
    // Destroyed in a statement of its own; placed after ok in the && below, it would be skipped
    // when drawing failed.
    const bool destroyed = shape->destroy(shape) == 0;
    return ok && destroyed ? 0 : -1;
}

int32_t IMG_Page_DrawBitmapShape(IMG_Page* page, IMG_BitmapShape* shape)
{
    if (shape == nullptr)
        return -1;
    // In the chain below usable has to come first, because the VERIFY steps read the page. The
    // shape gets only the ctm rather than the whole graphics context.
    IMG_BitmapShape* const bitmapShape = shape;
    // Images, masks and glyphs take the fill brush whatever the draw mode.
    const bool ok = usable(page) && VERIFY(startAttribute(page, IMG_DRAW_FILL) == 0) &&
                    VERIFY(bitmapShape->draw(bitmapShape, GET_DL(page), page->tagFilter,
                                             &page->graphicsContext.ctm) == 0);
    const bool destroyed = shape->destroy(shape) == 0;
    return ok && destroyed ? 0 : -1;
}
