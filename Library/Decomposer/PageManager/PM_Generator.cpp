/*
 * Routes page work to one of two generators by the mode word in the handle. Creation picks the
 * generator once; from then on each call tests the handle and its record, switches on the mode,
 * casts the untyped record to that generator's own type and returns its answer unchanged. No state
 * is kept here, and argument values are passed on unchecked, so a null rectangle or a negative
 * count reaches the generator as given. Destruction switches on the same word but passes on the
 * handle itself, not the record.
 */
#include "PM_Generator.h"

#include "PM_DLDrawing.h"
#include "PM_DLGenerator.h"
#include "PM_VBGenerator.h"

// The edge sink set is used only in display-list mode; the page-buffer generator is made without
// it. A null result means either an unknown mode or a failed creation, and the caller cannot tell
// which.
PM_Generator* PM_CreateGenerator(MEM_Manager* memory, RndRenderer* renderer, void* edgeSinkSet, int32_t width,
                                 int32_t height, int32_t mode)
{
    switch (mode) {
    case PM_MODE_DISPLAY_LIST:
        // Only this creator is also given the mode.
        return PM_DLGenerator_Create(memory, renderer, edgeSinkSet, width, height, mode);
    case PM_MODE_PAGE_BUFFER:
        return PM_VBGenerator_Create(memory, renderer, width, height);
    default:
        return nullptr;
    }
}

// Unlike the operations, this does not test the record: it needs only the mode, and each
// generator's destroy takes the whole handle. The handle must not be used afterwards.
int32_t PM_DestroyGenerator(PM_Generator* generator)
{
    // Tested before the switch, which reads the mode through the pointer.
    if (generator == nullptr)
        return 1;
    switch (generator->mode) {
    case PM_MODE_DISPLAY_LIST:
        return PM_DLGenerator_Destroy(generator);
    case PM_MODE_PAGE_BUFFER:
        return PM_VBGenerator_Destroy(generator);
    default:
        return 1;
    }
}

// Each dispatcher forwards to the operation of the same name of the handle's mode.
#define PM_DISPATCH(operation, ...)                                                                               \
    if (generator == nullptr || generator->record == nullptr)                                                   \
        return 1;                                                                                               \
    switch (generator->mode) {                                                                                  \
    case PM_MODE_DISPLAY_LIST:                                                                                  \
        return PM_DLGenerator_##operation(static_cast<PM_DLGenerator*>(generator->record) __VA_OPT__(, ) __VA_ARGS__); \
    case PM_MODE_PAGE_BUFFER:                                                                                   \
        return PM_VBGenerator_##operation(static_cast<PM_VBGenerator*>(generator->record) __VA_OPT__(, ) __VA_ARGS__); \
    default:                                                                                                    \
        return 1;                                                                                               \
    }

int32_t PM_Generator_StartPage(PM_Generator* generator, int32_t width, int32_t height, int32_t flag,
                               const int32_t* colourKind)
{
    // The macro is the whole body: each path through it returns, so a statement placed after it
    // would not run. It refers to the parameter as generator, so a new dispatcher must use that
    // name.
    PM_DISPATCH(StartPage, width, height, flag, colourKind);
}

int32_t PM_Generator_GetDisplayList(PM_Generator* generator, PmPageRecord** page)
{
    PM_DISPATCH(GetDisplayList, page);
}

int32_t PM_Generator_EndPage(PM_Generator* generator)
{
    // With no further arguments __VA_OPT__ drops the comma, so mode 0 calls PM_DLGenerator_EndPage
    // with the record alone.
    PM_DISPATCH(EndPage);
}

int32_t PM_Generator_SetAttribute(PM_Generator* generator, uint8_t drawClass, int32_t colour,
                                  const PM_Pattern* pattern, int32_t ropWord)
{
    PM_DISPATCH(SetAttribute, drawClass, colour, pattern, ropWord);
}

int32_t PM_Generator_EndDrawing(PM_Generator* generator)
{
    PM_DISPATCH(EndDrawing);
}

int32_t PM_Generator_SetStrokeRows(PM_Generator* generator, int32_t on)
{
    PM_DISPATCH(SetStrokeRows, on);
}

int32_t PM_Generator_FillRectangleInclusive(PM_Generator* generator, const PmRect* rect)
{
    PM_DISPATCH(FillRectangleInclusive, rect);
}

int32_t PM_Generator_FillRectangle(PM_Generator* generator, const PmRect* rect)
{
    PM_DISPATCH(FillRectangle, rect);
}

int32_t PM_Generator_FillBox(PM_Generator* generator, const PmBox* box)
{
    // In mode 1 this becomes PM_VBGenerator_FillBox(record, box). Both names are written out by
    // the macro, so an operation added here has to exist in both generators with matching
    // parameters, or the file does not build.
    PM_DISPATCH(FillBox, box);
}

int32_t PM_Generator_FillTrapezoidInclusive(PM_Generator* generator, const PmTrapezoid* trapezoid)
{
    PM_DISPATCH(FillTrapezoidInclusive, trapezoid);
}

int32_t PM_Generator_FillTrapezoid(PM_Generator* generator, const PmTrapezoid* trapezoid)
{
    PM_DISPATCH(FillTrapezoid, trapezoid);
}

int32_t PM_Generator_FillClipSpan(PM_Generator* generator, const PmClipSpan* span)
{
    PM_DISPATCH(FillClipSpan, span);
}

int32_t PM_Generator_FillClipColumn(PM_Generator* generator, const PmClipColumn* column)
{
    PM_DISPATCH(FillClipColumn, column);
}

int32_t PM_Generator_DrawLine(PM_Generator* generator, const PmLine* line)
{
    PM_DISPATCH(DrawLine, line);
}

int32_t PM_Generator_DrawLineEdge(PM_Generator* generator, const PmLineEdge* edge)
{
    PM_DISPATCH(DrawLineEdge, edge);
}

int32_t PM_Generator_FillCentreEdges(PM_Generator* generator, const PmCentreEdges* edges)
{
    PM_DISPATCH(FillCentreEdges, edges);
}

int32_t PM_Generator_DrawMask(PM_Generator* generator, const PmMask* mask)
{
    PM_DISPATCH(DrawMask, mask);
}

int32_t PM_Generator_DrawBitmap(PM_Generator* generator, const PmBitmap* bitmap)
{
    PM_DISPATCH(DrawBitmap, bitmap);
}

int32_t PM_Generator_DrawRunBitmap(PM_Generator* generator, const PmRunBitmap* bitmap)
{
    PM_DISPATCH(DrawRunBitmap, bitmap);
}

int32_t PM_Generator_StartImage(PM_Generator* generator, PmImage* image)
{
    PM_DISPATCH(StartImage, image);
}

// The spans pointer and its count travel together and neither is checked against the other here.
// The Begin, Add and End calls below pass spans one at a time instead.
int32_t PM_Generator_EndImage(PM_Generator* generator, const PmClipSpan* spans, int32_t count)
{
    PM_DISPATCH(EndImage, spans, count);
}

int32_t PM_Generator_BeginImageSpans(PM_Generator* generator)
{
    PM_DISPATCH(BeginImageSpans);
}

int32_t PM_Generator_AddImageSpan(PM_Generator* generator, const PmClipSpan* span)
{
    PM_DISPATCH(AddImageSpan, span);
}

int32_t PM_Generator_EndImageSpans(PM_Generator* generator)
{
    PM_DISPATCH(EndImageSpans);
}

int32_t PM_Generator_StartEnlargedImage(PM_Generator* generator, PmEnlargedImage* image)
{
    PM_DISPATCH(StartEnlargedImage, image);
}

int32_t PM_Generator_EndEnlargedImage(PM_Generator* generator, const PmClipSpan* spans, int32_t count)
{
    PM_DISPATCH(EndEnlargedImage, spans, count);
}

int32_t PM_Generator_BeginEnlargedImageSpans(PM_Generator* generator)
{
    PM_DISPATCH(BeginEnlargedImageSpans);
}

int32_t PM_Generator_AddEnlargedImageSpan(PM_Generator* generator, const PmClipSpan* span)
{
    PM_DISPATCH(AddEnlargedImageSpan, span);
}

// Takes no spans, unlike EndEnlargedImage, which is given an array and a count.
int32_t PM_Generator_EndEnlargedImageSpans(PM_Generator* generator)
{
    PM_DISPATCH(EndEnlargedImageSpans);
}
