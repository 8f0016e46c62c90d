/*
 * Turns the imager's drawing calls into requests to the page manager and the font engine, both
 * reached through the job context. IMG_PageManagerInterface_Create fills a table of function
 * pointers with the functions of the unnamed namespace, and callers work through that table. The
 * setters for colour, pattern, raster operation and offset only store state in the interface;
 * startDrawing and startFontDrawing pass on the first three, so these must be set before a drawing
 * is started. The primitives then apply the offset where it is wanted, and the fills drop what
 * lies off the page before forwarding. startPage resets the stored state, so nothing set for one
 * page colours the next.
 */
#include "IMG_PageManagerInterface.h"

#include <utility>

#include "FNT_Engine.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PageManager.h"
#include "Renderer/RND_Renderer.h"

namespace {

// One hook and user pointer for the whole process, shared by every interface; renderPage calls it
// when it is not null.
IMG_DisplayListHook displayListHook = nullptr;
void* displayListHookUser = nullptr;

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\src\\IMG_PageManagerInterface";

using PMI = IMG_PageManagerInterface;

// One null answer covers a missing interface, a missing context and a context without a page
// manager, so a single test before touching pmi is enough.
PmPageManager* pageManager(const PMI* pmi)
{
    return pmi != nullptr && pmi->context != nullptr ? pmi->context->pageManager : nullptr;
}

FntEngine* fontEngine(const PMI* pmi)
{
    return pmi != nullptr && pmi->context != nullptr ? pmi->context->fontEngine : nullptr;
}

// The PageManager and the font engine answer 1 for failure; the interface answers -1.
int32_t result(int32_t code)
{
    return code == 0 ? 0 : -1;
}

// Operation is a template argument, so each wrapper gets the same null test and the same mapping
// of the answer to 0 or -1. The arguments are evaluated before that test: a caller that reads
// fields of pmi to build them must check pageManager(pmi) itself first.
template <auto Operation, typename... Args>
int32_t toPageManager(PMI* pmi, Args... args)
{
    PmPageManager* pm = pageManager(pmi);
    return pm != nullptr ? result(Operation(pm, args...)) : -1;
}

template <auto Operation, typename... Args>
int32_t toFontEngine(PMI* pmi, Args... args)
{
    FntEngine* engine = fontEngine(pmi);
    return engine != nullptr ? result(Operation(engine, args...)) : -1;
}

// Packs three bytes into the top of the word and leaves the low byte 0: 0x12, 0x34, 0x56 becomes
// 0x12345600. The widening to uint32_t comes before the shifts, so a first byte of 0x80 or more
// does not shift into a sign bit.
uint32_t packColour(const uint8_t* c)
{
    return uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8;
}

void resetDrawingState(PMI* pmi)
{
    pmi->solidColour = 0;
    // Forgets which pattern is held, so that the first pattern with a nonzero id is copied afresh
    // by setPattern, even if its id equals the last one of the page before.
    pmi->pattern->id = 0;
    pmi->solid = 1;
    pmi->ropWord = PM_ROP_COPY;
    pmi->inclusive = 0;
    pmi->offsetX = 0;
    pmi->offsetY = 0;
}

// Notes the box of the clip the page manager now holds; 0 (nothing known) when it tells none.
int32_t noteClipBox(PMI* pmi, int32_t result)
{
    // The result is passed through untouched, which lets callers wrap a clip operation in this
    // call: the operation runs first as the argument, and the box is read afterwards, also when
    // the operation failed. Without a box the four edges are those of the empty PmBox and
    // clipBoxed is 0, so the edges count only while clipBoxed is 1.
    PmPageManager* pm = pageManager(pmi);
    PmBox box{};
    pmi->clipBoxed = pm != nullptr && PM_GetClipBox(pm, &box) == 0 ? 1 : 0;
    pmi->clipX0 = box.x0;
    pmi->clipY0 = box.y0;
    pmi->clipX1 = box.x1;
    pmi->clipY1 = box.y1;
    return result;
}

int32_t destroy(PMI* pmi)
{
    if (pmi == nullptr || pmi->context == nullptr)
        return -1;
    // Fetched before anything is freed, because the path to it runs through pmi. The pattern goes
    // first for the same reason. The context and the engines it points to are left alone, and so
    // are the pattern's pixels.
    MEM_Manager* memory = pmi->context->memoryManager;
    MEM_Free(memory, pmi->pattern);
    MEM_Free(memory, pmi);
    return 0;
}

int32_t startPage(PMI* pmi, int32_t width, int32_t height, int32_t flag, const HB_PmParameter* pmParameter,
                  int32_t orientation)
{
    PmPageManager* pm = pageManager(pmi);
    FntEngine* engine = fontEngine(pmi);
    if (pm == nullptr || engine == nullptr || pmParameter == nullptr || width == 0 || height == 0 ||
        (flag != 0 && flag != 1))
        return -1;
    // The primitives test and trim against this size, so it has to be in place before the first
    // drawing call.
    pmi->pageWidth = width;
    pmi->pageHeight = height;
    pmi->orientation = orientation;
    resetDrawingState(pmi);
    pmi->clipBoxed = 0;
    if (PM_StartPage(pm, width, height, flag, &pmParameter->words[0]) != 0)
        return -1;
    (void)noteClipBox(pmi, 0);
    // The height stands before the width here, the reverse of the PM_StartPage call above.
    const FntPageStart page{nullptr, height, width, 0, nullptr};
    return result(FNT_StartPage(engine, &page));
}

int32_t endPage(PMI* pmi)
{
    // The font engine ends its page first; if that fails, the page manager's page is not ended and
    // the answer is -1.
    PmPageManager* pm = pageManager(pmi);
    FntEngine* engine = fontEngine(pmi);
    if (pm == nullptr || engine == nullptr || FNT_EndPage(engine) != 0)
        return -1;
    return result(PM_EndPage(pm));
}

int32_t renderPage(PMI* pmi, const HB_RenderParameter* rndParameter, CstColorConverter* colorParameter,
                   const HB_OutputLocation* location)
{
    PmPageManager* pm = pageManager(pmi);
    if (pm == nullptr || pmi->context->renderer == nullptr || pmi->context->edgeSinkSet == nullptr)
        return -1;
    PmPageRecord* page = nullptr;
    if (PM_GetPageDisplayList(pm, &page) != 0)
        return -1;
    // The hook gets the same page record that the renderer is about to read, so it sees the
    // display list before rendering.
    if (displayListHook != nullptr)
        displayListHook(page, displayListHookUser);
    return result(RND_RenderPage(pmi->context->renderer, pmi->context->edgeSinkSet, page, rndParameter,
                                 colorParameter, location));
}

// Replaces the offset rather than adding to it. It stays in force until the next call or the next
// startPage.
int32_t setOffset(PMI* pmi, int32_t dx, int32_t dy)
{
    if (pmi == nullptr)
        return -1;
    pmi->offsetX = dx;
    pmi->offsetY = dy;
    return 0;
}

int32_t setSolidColor(PMI* pmi, const uint8_t* colour)
{
    if (pmi == nullptr || pmi->context == nullptr || colour == nullptr)
        return -1;
    // The pattern record is left as it is, so going back to the pattern used before this colour
    // only needs the solid flag cleared.
    pmi->solidColour = packColour(colour);
    pmi->solid = 1;
    return 0;
}

int32_t setPattern(PMI* pmi, const IMG_PatternDescriptor* d)
{
    if (pmi == nullptr || pmi->context == nullptr || d == nullptr)
        return -1;
    // The id alone decides whether the descriptor is copied. A pattern whose contents change must
    // therefore come with a new id, or the record keeps the old contents. The pixels are held by
    // pointer, not copied, so the bits must outlive the drawing that uses them.
    PM_Pattern* pattern = pmi->pattern;
    // A brush applied again costs nothing.
    if (static_cast<int32_t>(d->patternId) != pattern->id) {
        pattern->originX = static_cast<int32_t>(d->x);
        pattern->originY = static_cast<int32_t>(d->y);
        pattern->width = d->width;
        pattern->height = d->height;
        pattern->pixels = d->bits;
        // Kind 2 wins over the opaque flag; for the other kinds, a nonzero opaque flag selects two
        // colours and 0 selects the mask.
        pattern->kind = d->kind == 2 ? PM_PATTERN_RGB32 : d->opaque != 0 ? PM_PATTERN_TWO_COLOUR : PM_PATTERN_MASK;
        pattern->foreground = packColour(d->foreground);
        pattern->background = packColour(d->background);
        pattern->id = static_cast<int32_t>(d->patternId);
    }
    pmi->solid = 0;
    return 0;
}

int32_t setRop(PMI* pmi, int32_t threeOperand, int32_t code)
{
    if (pmi == nullptr || pmi->context == nullptr || (threeOperand != 0 && threeOperand != 1))
        return -1;
    // Two-operand codes 1..16 become the 4-bit table 0..15, in which 12 is the plain copy.
    // Only the low 16 bits count, so any code has a word: unsigned, the subtraction cannot overflow.
    const uint32_t table = (uint32_t(code) - (threeOperand == 0 ? 1u : 0u)) & 0xFFFFu;
    // Bit 16 marks a three-operand code and the low 16 bits hold the table. Two-operand code 13
    // gives 12; three-operand code 0xCC has nothing subtracted and gives 0x100CC.
    pmi->ropWord = int32_t((uint32_t(threeOperand) << 16) ^ table);
    return 0;
}

int32_t startDrawing(PMI* pmi, int32_t type)
{
    PmPageManager* pm = pageManager(pmi);
    if (pm == nullptr || type < IMG_DRAW_GRAPHICS || type > IMG_DRAW_IMAGE)
        return -1;
    const bool solid = pmi->solid != 0;
    // Types count from 1 in the interface and from 0 in the page manager. Colour and pattern
    // exclude each other: a solid drawing passes a null pattern, a patterned one passes colour 0.
    return result(PM_StartDrawing(pm, static_cast<uint8_t>(type - 1), solid ? static_cast<int32_t>(pmi->solidColour) : 0,
                                  solid ? nullptr : pmi->pattern, pmi->ropWord));
}

int32_t endDrawing(PMI* pmi)
{
    return toPageManager<PM_EndDrawing>(pmi);
}

int32_t initClip(PMI* pmi)
{
    return noteClipBox(pmi, toPageManager<PM_InitClip>(pmi));
}

int32_t offsetClip(PMI* pmi, float dx, float dy)
{
    // The casts drop the fraction towards zero, so 2.7 moves the clip by 2 and -2.7 by -2.
    return noteClipBox(pmi, toPageManager<PM_OffsetClip>(pmi, static_cast<int32_t>(dx), static_cast<int32_t>(dy)));
}

int32_t startClip(PMI* pmi, int32_t type, uint8_t inclusive)
{
    // Indexed by type - 1. Types 3 and 4 trade places on the way: type 3 becomes mode 3 and type 4
    // becomes mode 2, while 1, 2 and 5 become 0, 1 and 4.
    static constexpr int32_t kCombineMode[] = {0, 1, 3, 2, 4};
    // A clip begun with a nonzero inclusive flag has to be ended before another can start.
    if (pageManager(pmi) == nullptr || pmi->inclusive != 0 || type < 1 || type > 5)
        return -1;
    // From here to endClip, spans, columns and trapezoids go to the inclusive operations of the
    // page manager. The noted box is dropped meanwhile, since it describes the clip before this
    // one.
    pmi->inclusive = inclusive;
    pmi->clipBoxed = 0;
    return toPageManager<PM_StartClip>(pmi, kCombineMode[type - 1]);
}

int32_t endClip(PMI* pmi)
{
    if (pageManager(pmi) == nullptr)
        return -1;
    // Cleared before the call, so fills return to the ordinary operations even when the page
    // manager fails to end the clip.
    pmi->inclusive = 0;
    return noteClipBox(pmi, toPageManager<PM_EndClip>(pmi));
}

int32_t saveClip(PMI* pmi)
{
    // Saving leaves the current clip as it is, so the noted box still holds and is not read again;
    // restoreClip does have to read it.
    return toPageManager<PM_SaveClip>(pmi);
}

int32_t restoreClip(PMI* pmi)
{
    return noteClipBox(pmi, toPageManager<PM_RestoreClip>(pmi));
}

// ---- Primitives. Requests wholly off the page draw nothing and succeed.

int32_t fillSpan(PMI* pmi, IMG_FillSpan* span)
{
    if (pageManager(pmi) == nullptr || span == nullptr)
        return -1;
    // The offset is written into the caller's span, so passing the same span twice moves it twice.
    // The limits are tested after the move, and a span that touches the page is forwarded with its
    // x range untrimmed.
    span->y += pmi->offsetY;
    span->x0 += static_cast<float>(pmi->offsetX);
    span->x1 += static_cast<float>(pmi->offsetX);
    if (span->y > pmi->pageHeight || span->y < 0 || span->x0 > static_cast<float>(pmi->pageWidth) || span->x1 < 0)
        return 0;
    const PmSpan request{span->y, span->x0, span->x1};
    return pmi->inclusive != 0 ? toPageManager<PM_FillSpanInclusive>(pmi, &request)
                               : toPageManager<PM_FillSpan>(pmi, &request);
}

int32_t fillColumn(PMI* pmi, const IMG_FillColumn* column)
{
    if (pageManager(pmi) == nullptr || column == nullptr)
        return -1;
    // Unlike a span, a column gets no offset and is not changed. Its ends are trimmed to the page:
    // with a height of 100, a column from -5 to 120 is sent as 0 to 100.
    const auto height = static_cast<float>(pmi->pageHeight);
    if (column->y0 > height || column->y1 < 0 || column->x > pmi->pageWidth || column->x < 0)
        return 0;
    // PmSpan serves both directions; for a column its first member carries x and the other two
    // carry the y range.
    const PmSpan request{column->x, column->y0 < 0 ? 0.0 : column->y0, column->y1 > height ? height : column->y1};
    return pmi->inclusive != 0 ? toPageManager<PM_FillColumnInclusive>(pmi, &request)
                               : toPageManager<PM_FillColumn>(pmi, &request);
}

int32_t fillRect(PMI* pmi, IMG_FillRect* rect, uint8_t addOffsetX, uint8_t addOffsetY)
{
    if (pageManager(pmi) == nullptr || rect == nullptr)
        return -1;
    // Each axis has its own flag, for rectangles whose position already includes the offset on
    // that axis. The moved values are written back to the caller's record.
    if (addOffsetX != 0) {
        rect->x0 += static_cast<float>(pmi->offsetX);
        rect->x1 += static_cast<float>(pmi->offsetX);
    }
    if (addOffsetY != 0) {
        rect->y0 += pmi->offsetY;
        rect->y1 += pmi->offsetY;
    }
    if (rect->y0 > pmi->pageHeight || rect->y1 < 0 || rect->x0 > static_cast<float>(pmi->pageWidth) || rect->x1 < 0)
        return 0;
    // Only the rows are trimmed to the page; x0 and x1 go on as they are. There is no inclusive
    // form for rectangles, so the clip flag plays no part.
    const PmRect request{rect->y0 < 0 ? 0 : rect->y0, rect->y1 > pmi->pageHeight ? pmi->pageHeight : rect->y1,
                         rect->x0, rect->x1};
    return toPageManager<PM_FillRectangle>(pmi, &request);
}

int32_t fillTrapezoid(PMI* pmi, IMG_FillTrapezoid* t)
{
    if (pageManager(pmi) == nullptr || t == nullptr)
        return -1;
    t->y0 += pmi->offsetY;
    t->y1 += pmi->offsetY;
    t->x0 += static_cast<float>(pmi->offsetX);
    t->x1 += static_cast<float>(pmi->offsetX);
    // Only the rows are tested. x0 and x1 hold for the top row alone, and sloping edges that start
    // beside the page may still reach it further down.
    if (t->y0 > pmi->pageHeight || t->y1 < 0)
        return 0;
    float x0 = t->x0;
    float x1 = t->x1;
    int32_t y0 = t->y0;
    // dx0 and dx1 are the change in x per row, so cutting rows off the top must move the edges
    // along. With y0 = -4, x0 = 10 and dx0 = 0.5, x0 becomes 10 + 4 * 0.5 = 12 at row 0.
    if (y0 < 0) {
        // Both edges moved down to row 0.
        x0 -= static_cast<float>(y0) * t->dx0;
        x1 -= static_cast<float>(y0) * t->dx1;
        y0 = 0;
    }
    const PmTrapezoid request{y0, t->y1 > pmi->pageHeight ? pmi->pageHeight : t->y1, x0, x1, t->dx0, t->dx1};
    const bool strokeRows = pmi->strokeRows != 0;
    if (strokeRows)
        (void)PM_SetStrokeRows(pageManager(pmi), 1);
    const int32_t drawn = pmi->inclusive != 0 ? toPageManager<PM_FillTrapezoidInclusive>(pmi, &request)
                                              : toPageManager<PM_FillTrapezoid>(pmi, &request);
    // The mode is switched on for this one fill and off again whatever the fill answered, so that
    // later fills do not inherit it.
    if (strokeRows)
        (void)PM_SetStrokeRows(pageManager(pmi), 0);
    return drawn;
}

int32_t drawLine(PMI* pmi, const IMG_Line* line)
{
    if (line == nullptr)
        return -1;
    // Works on a copy, so the caller's line keeps its direction. The request always runs from the
    // smaller y to the larger; a horizontal line keeps its ends in the given order.
    IMG_Line l = *line;
    if (l.y1 < l.y0) {
        std::swap(l.x0, l.x1);
        std::swap(l.y0, l.y1);
    }
    // Moves whole-number coordinates to the middle of the pixel: (3, 7) becomes (3.5, 7.5). The
    // stored offset is not added to lines.
    const PmLine request{l.x0 + 0.5, l.y0 + 0.5, l.x1 + 0.5, l.y1 + 0.5};
    return toPageManager<PM_DrawLine>(pmi, &request);
}

int32_t drawMask(PMI* pmi, const IMG_MaskRequest* mask, uint8_t addOffsetX, uint8_t addOffsetY)
{
    if (pageManager(pmi) == nullptr || mask == nullptr)
        return -1;
    // The offset goes into the request only, and the caller's mask stays unchanged. Polarity 1 is
    // passed as 1 and any other value as 0. Heights stand before widths, the reverse of the image
    // request in startImage.
    const PmMask request{mask->x + (addOffsetX != 0 ? pmi->offsetX : 0),
                         mask->y + (addOffsetY != 0 ? pmi->offsetY : 0),
                         mask->sourceHeight,
                         mask->sourceWidth,
                         mask->destinationHeight,
                         mask->destinationWidth,
                         static_cast<uint8_t>(mask->polarity == 1 ? 1 : 0),
                         mask->bits};
    return toPageManager<PM_DrawMask>(pmi, &request);
}

int32_t drawBitmap(PMI* pmi, const IMG_BitmapRequest* bitmap)
{
    if (pageManager(pmi) == nullptr || bitmap == nullptr)
        return -1;
    // Bitmaps have no flags for the axes: both offsets are always added.
    const PmBitmap request{bitmap->x + pmi->offsetX, bitmap->y + pmi->offsetY, bitmap->height, bitmap->width,
                           bitmap->polarity, bitmap->bits};
    return toPageManager<PM_DrawBitmap>(pmi, &request);
}

int32_t startImage(PMI* pmi, IMG_ImageRequest* image, uint8_t addOffsetX, uint8_t addOffsetY)
{
    if (pageManager(pmi) == nullptr || image == nullptr)
        return -1;
    PmImage request{image->x + (addOffsetX != 0 ? pmi->offsetX : 0),
                    image->y + (addOffsetY != 0 ? pmi->offsetY : 0),
                    image->destinationWidth,
                    image->destinationHeight,
                    image->sourceWidth,
                    image->sourceHeight,
                    image->kind,
                    image->flag,
                    0,
                    nullptr,
                    nullptr};
    if (toPageManager<PM_StartImage>(pmi, &request) != 0)
        return -1;
    // The page manager answers through the request: where the pixels are to go is copied back to
    // the caller only on success. inMemory is the inverse of inFile, so a request with inFile 0
    // reports inMemory 1.
    image->buffer = request.buffer;
    image->inMemory = request.inFile != 0 ? 0 : 1;
    image->spoolFile = request.spoolFile;
    return 0;
}

int32_t endImage(PMI* pmi)
{
    return toPageManager<PM_EndImage>(pmi);
}

int32_t startEnlargedImage(PMI* pmi, PmEnlargedImage* image, uint8_t addOffsetX, uint8_t addOffsetY)
{
    if (pageManager(pmi) == nullptr || image == nullptr)
        return -1;
    // The caller's own record is moved and handed on, unlike in startImage, so a record used again
    // must have its position set anew.
    if (addOffsetX != 0)
        image->x += pmi->offsetX;
    if (addOffsetY != 0)
        image->y += pmi->offsetY;
    return toPageManager<PM_StartEnlargedImage>(pmi, image);
}

int32_t endEnlargedImage(PMI* pmi)
{
    return toPageManager<PM_EndEnlargedImage>(pmi);
}

// ---- Text, through the font engine

int32_t startFontDrawing(PMI* pmi, int32_t type)
{
    if (fontEngine(pmi) == nullptr || type < IMG_DRAW_GRAPHICS || type > IMG_DRAW_IMAGE)
        return -1;
    const bool solid = pmi->solid != 0;
    // The same choice of colour or pattern as in startDrawing, but packed into one record for the
    // font engine. Text thus follows the setters used for graphics.
    const PmDrawAttribute attribute{static_cast<uint8_t>(type - 1), solid ? static_cast<int32_t>(pmi->solidColour) : 0,
                                    solid ? nullptr : pmi->pattern, pmi->ropWord};
    return toFontEngine<FNT_StartDrawing>(pmi, &attribute);
}

int32_t endFontDrawing(PMI* pmi)
{
    return toFontEngine<FNT_EndDrawing>(pmi);
}

int32_t setLogFont(PMI* pmi, IMG_LogFont* font, const double* matrix)
{
    return toFontEngine<FNT_SetLogFont>(pmi, font, matrix);
}

int32_t drawText(PMI* pmi, double* position, IMG_CodeText* text, int32_t flags, const double* rectangle)
{
    // The position goes to the engine as given; the offset from setOffset is not applied to text
    // or glyph data here.
    return toFontEngine<FNT_DrawText>(pmi, position, text, flags, rectangle);
}

int32_t drawGlyphData(PMI* pmi, const double* position, IMG_DataGlyph* glyph, const double* matrix)
{
    return toFontEngine<FNT_DrawGlyphData>(pmi, position, glyph, matrix);
}

int32_t startFontRegister(PMI* pmi)
{
    return toFontEngine<FNT_StartFontRegister>(pmi);
}

int32_t endFontRegister(PMI* pmi)
{
    return toFontEngine<FNT_EndFontRegister>(pmi);
}

int32_t getFontRegister(PMI* pmi, void** records, int32_t* count)
{
    return toFontEngine<FNT_GetFontRegister>(pmi, records, count);
}

}  // namespace

// The two integers are ignored. The table is filled by position, so its entries must stay in the
// order in which the struct declares its members; a new member needs its value at the same place.
// The caller owns the result and gives it back through the table's destroy entry, which needs the
// context and its memory manager still alive.
IMG_PageManagerInterface* IMG_PageManagerInterface_Create(IMG_JobContext* context, int32_t, int32_t)
{
    if (context == nullptr)
        return nullptr;
    MEM_Manager* memory = context->memoryManager;
    auto* pmi = static_cast<PMI*>(MEM_Alloc(memory, sizeof(PMI)));
    if (pmi == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_PageManagerInterface", kUnit, __LINE__);
        return nullptr;
    }
    // The pattern record is a separate block that lives as long as the interface, so setPattern
    // can fill it without allocating. If it cannot be had, the interface block is freed before
    // null is returned.
    auto* pattern = static_cast<PM_Pattern*>(MEM_Alloc(memory, sizeof(PM_Pattern)));
    if (pattern == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "PM_Pattern", kUnit, __LINE__);
        MEM_Free(memory, pmi);
        return nullptr;
    }
    *pattern = PM_Pattern{};
    *pmi = PMI{destroy,
               startPage,
               endPage,
               renderPage,
               setOffset,
               setSolidColor,
               setPattern,
               setRop,
               startDrawing,
               endDrawing,
               initClip,
               offsetClip,
               startClip,
               endClip,
               saveClip,
               restoreClip,
               fillSpan,
               fillColumn,
               fillRect,
               fillTrapezoid,
               drawLine,
               drawMask,
               drawBitmap,
               startImage,
               endImage,
               startEnlargedImage,
               endEnlargedImage,
               startFontDrawing,
               endFontDrawing,
               setLogFont,
               drawText,
               drawGlyphData,
               startFontRegister,
               endFontRegister,
               getFontRegister,
               context,
               0,
               0,
               0,
               PM_ROP_COPY,
               0,
               pattern,
               1,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0};
    return pmi;
}

void IMG_SetDisplayListHook(IMG_DisplayListHook hook, void* user)
{
    // A second call replaces the first hook, and a null hook turns the calls off. The user pointer
    // is only kept and handed back, so it must stay valid as long as the hook is set.
    displayListHook = hook;
    displayListHookUser = user;
}
