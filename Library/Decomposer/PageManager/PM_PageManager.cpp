/*
 * Front of the page manager: builds a generator with a clip manager on top of it, and forwards the
 * caller's page, clip and drawing calls. Most calls go to the clip manager, which was created with
 * the generator; ending a page, ending a drawing and switching stroke rows go straight to the
 * generator. The handle owns both parts, and all three are released together. Calls answer 1 when
 * the handle is missing, otherwise whatever the layer below returns.
 */
#include "PM_PageManager.h"

#include "Imager/MEM_Manager.h"
#include "PM_ClipDrawing.h"
#include "PM_ClipManager.h"
#include "PM_Generator.h"
#include "PM_Report.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_PageManager.cpp";

// The clip keeps x and y in 16 bits.
constexpr int64_t kLargestPage = 32767;

// A handle over a generator of the given mode and a clip manager on it.
static PmPageManager* Build(MEM_Manager* memory, RndRenderer* renderer, void* edgeSinkSet, int32_t resolutionX,
                            int32_t resolutionY, int32_t extentX, int32_t extentY, int32_t clipSaveDepth, int32_t mode)
{
    // Bad arguments return null without a report, whereas a page that is too large is reported
    // below.
    if (memory == nullptr || renderer == nullptr || resolutionX < 1 || resolutionX > 1200 || resolutionY < 1 ||
        resolutionY > 1200)
        return nullptr;
    // Added in 64 bits because the extent is not limited beforehand: 1200 + 2147483647 would
    // overflow int32. A resolution of 600 with an extent of 4000 gives 4600.
    const int64_t width = int64_t{resolutionX} + extentX;
    const int64_t height = int64_t{resolutionY} + extentY;
    // A side of 32767 still passes; 32768 is refused.
    if (width > kLargestPage || height > kLargestPage) {
        PM_ERROR(memory);
        return nullptr;
    }
    auto* manager = static_cast<PmPageManager*>(MEM_Alloc(memory, sizeof(PmPageManager)));
    if (manager == nullptr)
        return nullptr;
    manager->memory = memory;
    // Set before the generator is made: if that fails, the clip manager step is skipped and the
    // single test below still finds null here.
    manager->clipManager = nullptr;
    // The generator comes first because the clip manager is given it on creation. The casts lose
    // nothing, as both sums were held to 32767.
    manager->generator = PM_CreateGenerator(memory, renderer, edgeSinkSet, static_cast<int32_t>(width),
                                            static_cast<int32_t>(height), mode);
    if (manager->generator != nullptr)
        manager->clipManager = PM_ClipManager_Create(memory, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                     clipSaveDepth, manager->generator);
    // Covers both failures. If only the clip manager failed, the generator exists and has to be
    // destroyed before the handle is freed.
    if (manager->clipManager == nullptr) {
        if (manager->generator != nullptr)
            PM_DestroyGenerator(manager->generator);
        MEM_Free(memory, manager);
        return nullptr;
    }
    return manager;
}

PmPageManager* PM_Create(MEM_Manager* memory, RndRenderer* renderer, void* edgeSinkSet, int32_t resolutionX,
                         int32_t resolutionY, int32_t extentX, int32_t extentY, int32_t clipSaveDepth)
{
    return Build(memory, renderer, edgeSinkSet, resolutionX, resolutionY, extentX, extentY, clipSaveDepth,
                 PM_MODE_DISPLAY_LIST);
}

PmPageManager* PM_CreatePageBuffer(MEM_Manager* memory, RndRenderer* renderer, int32_t resolutionX,
                                   int32_t resolutionY, int32_t extentX, int32_t extentY, int32_t clipSaveDepth)
{
    // The null is the edge sink set, which PM_CreateGenerator does not pass on in this mode.
    return Build(memory, renderer, nullptr, resolutionX, resolutionY, extentX, extentY, clipSaveDepth,
                 PM_MODE_PAGE_BUFFER);
}

// Releases what Build made and answers 0 for any handle that is not null, whatever the inner calls
// return. The clip manager goes after the generator it was created on, so its destroy must not
// reach back into the generator.
int32_t PM_Destroy(PmPageManager* manager)
{
    if (manager == nullptr) {
        PM_ERROR(nullptr);
        return 1;
    }
    PM_DestroyGenerator(manager->generator);
    PM_ClipManager_Destroy(manager->clipManager);
    // The handle goes last, since its fields are read by the calls above and by this one.
    MEM_Free(manager->memory, manager);
    return 0;
}

// A fixed 8388608, whatever the two arguments are.
uint32_t PM_GetMemorySize(uint16_t, uint16_t)
{
    return 0x800000;
}

// Touches nothing, so any handle is accepted, null included; PM_EndJob is the same.
int32_t PM_StartJob(PmPageManager*)
{
    return 0;
}

int32_t PM_EndJob(PmPageManager*)
{
    return 0;
}

// The clip manager behind a handle; a handle without one is reported.
static PM_ClipManager* Clip(PmPageManager* manager)
{
    if (manager == nullptr || manager->clipManager == nullptr) {
        // Without a handle there is no memory manager to report through, so null is passed in its
        // place.
        PM_ERROR(manager != nullptr ? manager->memory : nullptr);
        return nullptr;
    }
    return manager->clipManager;
}

// Each front call forwards to the clip manager's operation of the same name.
#define PM_FORWARD(operation, ...)                                          \
    PM_ClipManager* clip = Clip(manager);                                   \
    return clip != nullptr ? PM_ClipManager_##operation(clip __VA_OPT__(, ) __VA_ARGS__) : 1

int32_t PM_StartPage(PmPageManager* manager, int32_t width, int32_t height, int32_t flag, const int32_t* colourKind)
{
    // The macro declares a local named clip and returns, so it can stand only once in a function
    // and must come last. The 1 it answers for a missing clip manager comes after Clip has already
    // reported it.
    PM_FORWARD(StartPage, width, height, flag, colourKind);
}

int32_t PM_GetPageDisplayList(PmPageManager* manager, PmPageRecord** page)
{
    PM_FORWARD(GetDisplayList, page);
}

int32_t PM_EndPage(PmPageManager* manager)
{
    // Goes past the clip manager. A null handle answers 1 without a report, and a null generator
    // is caught by the dispatcher, which also answers 1.
    return manager != nullptr ? PM_Generator_EndPage(manager->generator) : 1;
}

int32_t PM_InitClip(PmPageManager* manager)
{
    PM_FORWARD(InitClip);
}

int32_t PM_StartClip(PmPageManager* manager, int32_t mode)
{
    PM_FORWARD(StartClip, mode);
}

int32_t PM_EndClip(PmPageManager* manager)
{
    PM_FORWARD(EndClip);
}

int32_t PM_OffsetClip(PmPageManager* manager, int32_t dx, int32_t dy)
{
    PM_FORWARD(OffsetClip, dx, dy);
}

int32_t PM_SaveClip(PmPageManager* manager)
{
    PM_FORWARD(SaveClip);
}

int32_t PM_RestoreClip(PmPageManager* manager)
{
    PM_FORWARD(RestoreClip);
}

// When the clip manager is missing none of the outputs is written, so the caller has to look at
// the return value before reading them.
int32_t PM_GetClipSpans(PmPageManager* manager, PmBox* box, int32_t* result, PmClipSpan** spans, int32_t* count)
{
    PM_FORWARD(GetClipSpans, box, result, spans, count);
}

int32_t PM_GetClipBox(PmPageManager* manager, PmBox* box)
{
    PM_FORWARD(GetClipBox, box);
}

// Goes through the clip manager, while its counterpart PM_EndDrawing goes directly to the
// generator. The generator has no operation of this name; its SetAttribute takes the same four
// values.
int32_t PM_StartDrawing(PmPageManager* manager, uint8_t drawClass, int32_t colour, const PM_Pattern* pattern,
                        int32_t ropWord)
{
    PM_FORWARD(StartDrawing, drawClass, colour, pattern, ropWord);
}

int32_t PM_EndDrawing(PmPageManager* manager)
{
    return manager != nullptr ? PM_Generator_EndDrawing(manager->generator) : 1;
}

int32_t PM_SetStrokeRows(PmPageManager* manager, int32_t on)
{
    return manager != nullptr ? PM_Generator_SetStrokeRows(manager->generator, on) : 1;
}

int32_t PM_FillRectangleInclusive(PmPageManager* manager, const PmRect* rect)
{
    PM_FORWARD(FillRectangleInclusive, rect);
}

int32_t PM_FillRectangle(PmPageManager* manager, const PmRect* rect)
{
    PM_FORWARD(FillRectangle, rect);
}

int32_t PM_FillTrapezoidInclusive(PmPageManager* manager, const PmTrapezoid* trapezoid)
{
    PM_FORWARD(FillTrapezoidInclusive, trapezoid);
}

int32_t PM_FillTrapezoid(PmPageManager* manager, const PmTrapezoid* trapezoid)
{
    PM_FORWARD(FillTrapezoid, trapezoid);
}

int32_t PM_FillSpanInclusive(PmPageManager* manager, const PmSpan* span)
{
    PM_FORWARD(FillSpanInclusive, span);
}

int32_t PM_FillSpan(PmPageManager* manager, const PmSpan* span)
{
    PM_FORWARD(FillSpan, span);
}

// A column is described by the same PmSpan type as a span; only the operation called tells the two
// apart.
int32_t PM_FillColumnInclusive(PmPageManager* manager, const PmSpan* column)
{
    PM_FORWARD(FillColumnInclusive, column);
}

int32_t PM_FillColumn(PmPageManager* manager, const PmSpan* column)
{
    PM_FORWARD(FillColumn, column);
}

int32_t PM_DrawLine(PmPageManager* manager, const PmLine* line)
{
    PM_FORWARD(DrawLine, line);
}

int32_t PM_DrawMask(PmPageManager* manager, const PmMask* mask)
{
    PM_FORWARD(DrawMask, mask);
}

int32_t PM_DrawBitmap(PmPageManager* manager, const PmBitmap* bitmap)
{
    PM_FORWARD(DrawBitmap, bitmap);
}

int32_t PM_DrawRunBitmap(PmPageManager* manager, const PmRunBitmap* bitmap)
{
    PM_FORWARD(DrawRunBitmap, bitmap);
}

int32_t PM_StartImage(PmPageManager* manager, PmImage* image)
{
    PM_FORWARD(StartImage, image);
}

// Takes only the handle, whereas PM_Generator_EndImage also wants clip spans and a count. The
// caller here does not supply them; the clip manager stands between the two.
int32_t PM_EndImage(PmPageManager* manager)
{
    PM_FORWARD(EndImage);
}

int32_t PM_StartEnlargedImage(PmPageManager* manager, PmEnlargedImage* image)
{
    PM_FORWARD(StartEnlargedImage, image);
}

// As with PM_EndImage, no spans are asked of the caller.
int32_t PM_EndEnlargedImage(PmPageManager* manager)
{
    PM_FORWARD(EndEnlargedImage);
}
