// The terminator: the last filter of every chain. Drawing commands become shapes that the
// page paints; path, clip, attribute and text commands become page operations.
#include "IMG_Terminator.h"

#include "IMG_Brush.h"
#include "IMG_CommandFilter.h"
#include "IMG_ImageRecords.h"
#include "IMG_Job.h"
#include "IMG_Page.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_RectangleShape.h"
#include "IMG_Report.h"
#include "IMG_Shape.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\src\\IMG_CommandFilterTerminator";

// What a command filter pointer really points to here: the common head with the page behind it.
struct Terminator {
    // Must stay the first member: pageOf casts the head's address back to a Terminator, and
    // destroy frees that same address as the whole allocation.
    IMG_CommandFilter head;
    IMG_Page* page;  // not owned
};

// The page of a terminator with its context; null otherwise, which the page operations refuse.
IMG_Page* pageOf(IMG_Filter f)
{
    return f != nullptr && f->context != nullptr ? reinterpret_cast<Terminator*>(f)->page : nullptr;
}

// Looks the interface up through the context on each call instead of keeping a copy. Null stands
// for a missing filter, context or interface alike, and the callers turn it into -1.
IMG_PageManagerInterface* pmiOf(IMG_Filter f)
{
    return f != nullptr && f->context != nullptr ? f->context->pmInterface : nullptr;
}

// Needed wherever f->context is read directly, that is, before a shape is made or an array
// released. Operations that just pass pageOf(f) on can do without it, because a null page is
// refused there.
bool ready(IMG_Filter f)
{
    return f != nullptr && f->context != nullptr;
}

// Arrays handed on with a command belong to the shape made from it; when no shape can be made
// they go back to the heap here.
void release(IMG_Filter f, void* array)
{
    if (array != nullptr)
        MEM_Free(f->context->memoryManager, array);
}

// Accepts the result of a shape constructor unchecked: a null shape becomes -1 and the page is not
// called. The shape is not destroyed here, whatever the page returns.
int32_t paint(IMG_Filter f, IMG_Shape* shape)
{
    return shape != nullptr ? IMG_Page_PaintShape(pageOf(f), shape) : -1;
}

// The counterpart of paint for image, mask and font shapes, which the page takes through a
// separate entry.
int32_t draw(IMG_Filter f, IMG_BitmapShape* shape)
{
    return shape != nullptr ? IMG_Page_DrawBitmapShape(pageOf(f), shape) : -1;
}

// Takes the same kind of shape as paint but adds it to the page's path, so nothing is painted
// until a later drawPath.
int32_t addToPath(IMG_Filter f, IMG_Shape* shape)
{
    return shape != nullptr ? IMG_Page_AddShapePath(pageOf(f), shape) : -1;
}

// A failed query counts as a non-copy operation: if the page returns -1, the answer is false and
// the image commands clear their collapse and smoothing fields.
bool isCopyRop(IMG_Filter f)
{
    uint8_t copy = 0;
    return IMG_Page_IsCopyRop(pageOf(f), &copy) == 0 && copy != 0;
}

// ---- Page framing

int32_t destroy(IMG_Filter f)
{
    (void)IMG_CommandFilter_DestroyNext(f);
    // Comes last because both the chain call above and the lookup of the memory manager read f.
    // The page is left alone.
    MEM_Free(f->context->memoryManager, f);
    return 0;
}

// Nothing is buffered in this filter, as each command is carried out when it arrives, so there is
// nothing to push on.
int32_t flush(IMG_Filter)
{
    return 0;
}

// The output location and the render parameters are ignored at this end of the chain; the page
// gets the bare request.
int32_t showPage(IMG_Filter f, const HB_OutputLocation*, const HB_RenderParameter*)
{
    return IMG_Page_ShowPage(pageOf(f));
}

int32_t endPage(IMG_Filter f)
{
    return IMG_Page_EndPage(pageOf(f));
}

int32_t setColorParameter(IMG_Filter f, CstColorConverter* colorParameter)
{
    return IMG_Page_SetColorParameter(pageOf(f), colorParameter);
}

// ---- Drawing

int32_t drawLine(IMG_Filter f, uint16_t count, IMG_Point* points)
{
    // Has to come first, since both the shape constructor and release read f->context.
    if (!ready(f))
        return -1;
    IMG_Shape* shape = IMG_LineShape_New(f->context, count, points);
    // Once a shape exists the points belong to it, so they are released here just when none was
    // made. paint then receives the null shape and returns -1, so the failure still reaches the
    // caller.
    if (shape == nullptr)
        release(f, points);
    return paint(f, shape);
}

int32_t drawScanline(IMG_Filter f, uint16_t count, IMG_Point* points, uint16_t* lengths)
{
    if (!ready(f))
        return -1;
    IMG_Shape* shape = IMG_ScanlineSetShape_New(f->context, count, points, lengths);
    // Two arrays came with this command, and without a shape both have to go back; release skips
    // one that is null.
    if (shape == nullptr) {
        release(f, points);
        release(f, lengths);
    }
    return paint(f, shape);
}

int32_t drawRectangle(IMG_Filter f, IMG_Point first, IMG_Point second, uint8_t inclusive)
{
    // The test guards the constructor's read of f->context; a failed construction is caught
    // afterwards by paint. The other one-line drawing commands follow the same pattern.
    return ready(f) ? paint(f, IMG_RectangleShape_New(f->context, first, second, inclusive)) : -1;
}

int32_t drawRectangleSet(IMG_Filter f, uint16_t nrect, uint16_t blocks, float startY, uint16_t* lines,
                         uint16_t* columns, float* height, float* x, float* width, int32_t owned)
{
    // The owned flag travels with the arrays into the shape, so release plays no part here.
    return ready(f) ? paint(f, IMG_RectangleSetShape_New(f->context, nrect, blocks, startY, lines, columns, height,
                                                         x, width, owned))
                    : -1;
}

int32_t drawEllipse(IMG_Filter f, IMG_Point centre, float rx, float ry, float startAngle, float endAngle,
                    int32_t kind)
{
    // The constructor wants the radii ahead of the centre, the reverse of the command's order.
    // drawCircle and the two path versions reorder their arguments in the same way.
    return ready(f) ? paint(f, IMG_EllipseShape_New(f->context, rx, ry, centre, startAngle, endAngle, kind)) : -1;
}

int32_t drawCircle(IMG_Filter f, IMG_Point centre, float radius, float startAngle, float endAngle, int32_t kind)
{
    return ready(f) ? paint(f, IMG_CircleShape_New(f->context, radius, centre, startAngle, endAngle, kind)) : -1;
}

int32_t drawBezier(IMG_Filter f, IMG_Point start, IMG_Point* points, uint16_t segments)
{
    if (!ready(f))
        return -1;
    // A drawn curve brings its own start point, passed by address; addBezierPath passes null in
    // that place.
    IMG_Shape* shape = IMG_BezierShape_New(f->context, segments, &start, points);
    if (shape == nullptr)
        release(f, points);
    return paint(f, shape);
}

int32_t drawRoundRectangle(IMG_Filter f, IMG_Point first, IMG_Point second, float rx, float ry)
{
    return ready(f) ? paint(f, IMG_RoundRectangleShape_New(f->context, first, second, rx, ry)) : -1;
}

// Under a non-copy raster operation a mask keeps neither its one-pixel collapse nor its
// smoothing; its transfer never averages.
int32_t drawImageMask(IMG_Filter f, IMG_ImageMaskRecord* record, const uint8_t* maskData)
{
    // The record is checked here because its fields are written below, before the shape
    // constructor sees it.
    if (!ready(f) || record == nullptr)
        return -1;
    // The changes are made in the caller's record, so they are still there after the call returns.
    if (!isCopyRop(f)) {
        record->collapse = 0;
        record->maskSmoothReduce = 0;
        record->maskSmoothEnlarge = 0;
        record->maskSmoothReduceParam = 0;
        record->maskSmoothEnlargeParam = 0;
    }
    // Outside the test above, so averaging is off under a copy operation too.
    record->reduce = 0;
    return draw(f, IMG_ImageMaskShape_New(f->context, record, maskData));
}

int32_t drawImage(IMG_Filter f, IMG_ImageRecord* record, const uint8_t*, const uint8_t* paletteData,
                  const uint8_t* imageData, const char* dataFileName)
{
    // Pixels come either from memory or from a named file; a command that gives both is refused
    // with -1. One that gives neither passes this test and is left to the shape constructor.
    if (!ready(f) || record == nullptr || (imageData != nullptr && dataFileName != nullptr))
        return -1;
    // Three fields are cleared here, against five for a mask, and the record's other fields go on
    // as they came. As with masks, the caller's own record is edited.
    if (!isCopyRop(f)) {
        record->collapse = 0;
        record->smoothReduce = 0;
        record->smoothEnlarge = 0;
    }
    return draw(f, IMG_ImageShape_New(f->context, record, paletteData, imageData, dataFileName));
}

int32_t drawFont(IMG_Filter f, IMG_Point position, const void* text)
{
    // Text drawn this way becomes a bitmap shape and takes the same route as images, while
    // drawCodeFont and drawDataFont below make no shape and go straight to the page.
    return ready(f) ? draw(f, IMG_FontShape_New(f->context, position, text)) : -1;
}

// ---- Text

int32_t setLogFont(IMG_Filter f, IMG_LogFont* font)
{
    return IMG_Page_SetLogFont(pageOf(f), font);
}

int32_t drawCodeFont(IMG_Filter f, double* position, IMG_CodeText* text, uint16_t flags, const double* rectangle)
{
    return IMG_Page_DrawCodeFont(pageOf(f), position, text, flags, rectangle);
}

int32_t drawDataFont(IMG_Filter f, const double* position, IMG_DataGlyph* glyph)
{
    return IMG_Page_DrawDataFont(pageOf(f), position, glyph);
}

// The font register calls bypass the page and go to the interface. The three pointers are accepted
// for the slot's signature and not used.
int32_t startFontRegister(IMG_Filter f, void*, void*, void*)
{
    IMG_PageManagerInterface* pmi = pmiOf(f);
    return pmi != nullptr ? pmi->startFontRegister(pmi) : -1;
}

int32_t endFontRegister(IMG_Filter f, void*, void*, void*)
{
    IMG_PageManagerInterface* pmi = pmiOf(f);
    return pmi != nullptr ? pmi->endFontRegister(pmi) : -1;
}

// The two outputs are filled by the interface; without one, -1 is returned and they are left
// untouched. The last argument is ignored.
int32_t getFontRegister(IMG_Filter f, void** dataAddress, int32_t* numOfChar, int32_t)
{
    IMG_PageManagerInterface* pmi = pmiOf(f);
    return pmi != nullptr ? pmi->getFontRegister(pmi, dataAddress, numOfChar) : -1;
}

// ---- Path

int32_t initPath(IMG_Filter f)
{
    return IMG_Page_InitPath(pageOf(f));
}

int32_t movePoint(IMG_Filter f, IMG_Point point)
{
    return IMG_Page_MovePoint(pageOf(f), point);
}

int32_t addRectanglePath(IMG_Filter f, IMG_Point farCorner)
{
    return IMG_Page_AddRectanglePath(pageOf(f), farCorner);
}

int32_t addLinePath(IMG_Filter f, IMG_Point* points, uint16_t count)
{
    return IMG_Page_AddLinePath(pageOf(f), points, count);
}

int32_t addEllipsePath(IMG_Filter f, IMG_Point centre, float rx, float ry, float startAngle, float endAngle,
                       int32_t kind)
{
    // The kind reaches the shape unchanged, whereas addCirclePath replaces it with 0.
    return ready(f) ? addToPath(f, IMG_EllipseShape_New(f->context, rx, ry, centre, startAngle, endAngle, kind))
                    : -1;
}

// A circle joins a path as an arc, whatever kind it was given.
int32_t addCirclePath(IMG_Filter f, IMG_Point centre, float radius, float startAngle, float endAngle, int32_t)
{
    return ready(f) ? addToPath(f, IMG_CircleShape_New(f->context, radius, centre, startAngle, endAngle, 0)) : -1;
}

int32_t addBezierPath(IMG_Filter f, IMG_Point* points, uint16_t segments)
{
    if (!ready(f))
        return -1;
    IMG_Shape* shape = IMG_BezierShape_New(f->context, segments, nullptr, points);
    // Same ownership rule as in drawBezier: without a shape the points go back to the heap, and
    // addToPath reports -1.
    if (shape == nullptr)
        release(f, points);
    return addToPath(f, shape);
}

int32_t addRoundRectanglePath(IMG_Filter f, IMG_Point first, IMG_Point second, float rx, float ry)
{
    return ready(f) ? addToPath(f, IMG_RoundRectangleShape_New(f->context, first, second, rx, ry)) : -1;
}

int32_t closePath(IMG_Filter f)
{
    return IMG_Page_ClosePath(pageOf(f));
}

int32_t drawPath(IMG_Filter f)
{
    return IMG_Page_PaintPath(pageOf(f));
}

// ---- Clip

int32_t initClip(IMG_Filter f)
{
    // Clip work is split: starting over, saving, restoring and ending go straight to the
    // interface, while rectangles, regions, paths, offsets and startClip go through the page.
    IMG_PageManagerInterface* pmi = pmiOf(f);
    return pmi != nullptr ? pmi->initClip(pmi) : -1;
}

int32_t setRectangleClip(IMG_Filter f, int32_t clipMode, IMG_Point first, IMG_Point second)
{
    return IMG_Page_SetRectangleClip(pageOf(f), clipMode, first, second);
}

int32_t setClipRegion(IMG_Filter f, int32_t clipMode, uint16_t count, const float* rectangles)
{
    return IMG_Page_SetClipRegion(pageOf(f), clipMode, count, rectangles);
}

int32_t clipPath(IMG_Filter f, int32_t clipMode)
{
    return IMG_Page_ClipPath(pageOf(f), clipMode);
}

int32_t offsetClip(IMG_Filter f, float dx, float dy)
{
    return IMG_Page_OffsetClip(pageOf(f), dx, dy);
}

int32_t saveClip(IMG_Filter f)
{
    IMG_PageManagerInterface* pmi = pmiOf(f);
    return pmi != nullptr ? pmi->saveClip(pmi) : -1;
}

int32_t restoreClip(IMG_Filter f)
{
    IMG_PageManagerInterface* pmi = pmiOf(f);
    return pmi != nullptr ? pmi->restoreClip(pmi) : -1;
}

// Goes through the page although its partner endClip calls the interface directly, so the two are
// not mirror images; keep that in mind when changing either.
int32_t startClip(IMG_Filter f)
{
    return IMG_Page_StartClip(pageOf(f));
}

int32_t endClip(IMG_Filter f)
{
    IMG_PageManagerInterface* pmi = pmiOf(f);
    return pmi != nullptr ? pmi->endClip(pmi) : -1;
}

// ---- Colours, patterns and attributes

int32_t setSolidColor(IMG_Filter f, int32_t drawMethod, int32_t colorSpaceMode, const uint8_t* colour)
{
    // The colour, pattern and attribute setters from here on keep no copy in the filter. The page
    // gets the values at once, so a setter has to arrive before the drawing command it is meant
    // for.
    return IMG_Page_SetSolidColor(pageOf(f), drawMethod, colorSpaceMode, colour);
}

int32_t setHatchPattern(IMG_Filter f, int32_t drawMethod, IMG_HatchPattern* pattern)
{
    return IMG_Page_SetHatchPattern(pageOf(f), drawMethod, pattern);
}

int32_t setMaskPattern(IMG_Filter f, int32_t drawMethod, IMG_MaskPattern* pattern, const uint8_t* bits)
{
    return IMG_Page_SetMaskPattern(pageOf(f), drawMethod, pattern, bits);
}

int32_t setRasterPattern(IMG_Filter f, int32_t drawMethod, IMG_RasterPattern* pattern, const uint8_t* bytes)
{
    return IMG_Page_SetRasterPattern(pageOf(f), drawMethod, pattern, bytes);
}

int32_t setDrawMode(IMG_Filter f, int32_t drawMode)
{
    return IMG_Page_SetDrawMode(pageOf(f), drawMode);
}

int32_t setRopMode(IMG_Filter f, int32_t kind, int32_t code)
{
    return IMG_Page_SetRopMode(pageOf(f), kind, code);
}

int32_t setFillRule(IMG_Filter f, int32_t fillRule)
{
    return IMG_Page_SetFillRule(pageOf(f), fillRule);
}

int32_t setStrokeWidth(IMG_Filter f, float width)
{
    return IMG_Page_SetStrokeWidth(pageOf(f), width);
}

int32_t setCapStyle(IMG_Filter f, int32_t cap)
{
    return IMG_Page_SetCapStyle(pageOf(f), cap);
}

int32_t setJoinStyle(IMG_Filter f, int32_t join)
{
    return IMG_Page_SetJoinStyle(pageOf(f), join);
}

int32_t setMiterLimit(IMG_Filter f, float limit)
{
    return IMG_Page_SetMiterLimit(pageOf(f), limit);
}

int32_t setLineStyle(IMG_Filter f, int32_t style, float dashOffset, uint16_t count, float* dashes)
{
    if (!ready(f))
        return -1;
    return IMG_Page_SetLineStyle(pageOf(f), style, dashOffset, count, dashes);
}

int32_t setGraphicMode(IMG_Filter f, uint8_t fill, uint8_t line)
{
    return IMG_Page_SetGraphicMode(pageOf(f), fill, line);
}

int32_t adjustStroke(IMG_Filter f, uint8_t flag)
{
    return IMG_Page_AdjustStroke(pageOf(f), flag);
}

int32_t setMatrix(IMG_Filter f, const IMG_Matrix* matrix)
{
    return IMG_Page_SetMatrix(pageOf(f), matrix);
}

int32_t startFixedTag(IMG_Filter f, int32_t tag)
{
    return IMG_Page_StartFixedTag(pageOf(f), tag);
}

int32_t endFixedTag(IMG_Filter f)
{
    return IMG_Page_EndFixedTag(pageOf(f));
}

}  // namespace

IMG_CommandFilter* IMG_CommandFilterTerminator_New(IMG_JobContext* context, IMG_Page* page, int32_t pageIndex)
{
    // Tested before anything else because the allocation below already reads the context.
    if (context == nullptr || page == nullptr)
        return nullptr;
    // Sized for the Terminator, not for the bare head, so that there is room for the page pointer.
    auto* t = static_cast<Terminator*>(MEM_Alloc(context->memoryManager, sizeof(Terminator)));
    if (t == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_CommandFilterTerminator", kUnit, __LINE__);
        return nullptr;
    }
    // The null last argument is the next filter: the chain ends here. On failure the block is
    // freed directly, because the Destroy slot has not been set yet.
    if (IMG_CommandFilter_Init(&t->head, context, pageIndex, nullptr) != 0) {
        MEM_Free(context->memoryManager, t);
        return nullptr;
    }
    // The slots are filled after Init so that nothing it writes can replace them. A new command
    // needs its function above and its assignment in this list.
    IMG_CommandFilter& h = t->head;
    h.Destroy = destroy;
    h.Flush = flush;
    h.ShowPage = showPage;
    h.EndPage = endPage;
    h.SetColorParameter = setColorParameter;
    h.DrawLine = drawLine;
    h.DrawScanline = drawScanline;
    h.DrawRectangle = drawRectangle;
    h.DrawRectangleSet = drawRectangleSet;
    h.DrawEllipse = drawEllipse;
    h.DrawCircle = drawCircle;
    h.DrawBezier = drawBezier;
    h.DrawRoundRectangle = drawRoundRectangle;
    h.DrawImageMask = drawImageMask;
    h.DrawImage = drawImage;
    h.DrawFont = drawFont;
    h.SetLogFont = setLogFont;
    h.DrawCodeFont = drawCodeFont;
    h.DrawDataFont = drawDataFont;
    h.StartFontRegister = startFontRegister;
    h.EndFontRegister = endFontRegister;
    h.GetFontRegister = getFontRegister;
    h.InitPath = initPath;
    h.MovePoint = movePoint;
    h.AddRectanglePath = addRectanglePath;
    h.AddLinePath = addLinePath;
    h.AddEllipsePath = addEllipsePath;
    h.AddCirclePath = addCirclePath;
    h.AddBezierPath = addBezierPath;
    h.AddRoundRectanglePath = addRoundRectanglePath;
    h.ClosePath = closePath;
    h.DrawPath = drawPath;
    h.InitClip = initClip;
    h.SetRectangleClip = setRectangleClip;
    h.SetClipRegion = setClipRegion;
    h.ClipPath = clipPath;
    h.OffsetClip = offsetClip;
    h.SaveClip = saveClip;
    h.RestoreClip = restoreClip;
    h.StartClip = startClip;
    h.EndClip = endClip;
    h.SetSolidColor = setSolidColor;
    h.SetHatchPattern = setHatchPattern;
    h.SetMaskPattern = setMaskPattern;
    h.SetRasterPattern = setRasterPattern;
    h.SetDrawMode = setDrawMode;
    h.SetRopMode = setRopMode;
    h.SetFillRule = setFillRule;
    h.SetStrokeWidth = setStrokeWidth;
    h.SetCapStyle = setCapStyle;
    h.SetJoinStyle = setJoinStyle;
    h.SetMiterLimit = setMiterLimit;
    h.SetLineStyle = setLineStyle;
    h.SetGraphicMode = setGraphicMode;
    h.AdjustStroke = adjustStroke;
    h.SetMatrix = setMatrix;
    h.StartFixedTag = startFixedTag;
    h.EndFixedTag = endFixedTag;
    // Set before the pointer is handed out, so every command that arrives finds the page in place.
    t->page = page;
    // The head's address is also the Terminator's, which is what lets pageOf cast it back.
    return &t->head;
}
