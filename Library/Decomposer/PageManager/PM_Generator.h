// The generator handle and its dispatchers: the clip manager hands clipped primitives to the
// generator chosen by the handle's mode word: mode 0 the display-list generator, mode 1 the
// page-buffer generator. Every dispatcher returns 1 for a null handle or any other mode.
#pragma once
#include <cstdint>
#include <cstring>

#include "Imager/MEM_Manager.h"
#include "PM_DisplayList.h"
#include "PM_Requests.h"

// Only pointers to the renderer pass through here, so its definition is not needed.
struct RndRenderer;

// These values are stored in the handle and are the case labels in creation, in destruction and in
// the dispatch macro. A further mode needs a case in all three, or its calls fall to the default
// and answer null or 1.
constexpr int32_t PM_MODE_DISPLAY_LIST = 0;
constexpr int32_t PM_MODE_PAGE_BUFFER = 1;

// Pairs an untyped record with the mode that tells its real type. The two must agree: the
// dispatchers cast the record by the mode alone, with no other check.
struct PM_Generator {
    int32_t mode;
    // While this is null the dispatchers answer 1 and no generator is called.
    void* record;
};

// The result is the only reference handed back to the caller, which has to pass it to
// PM_DestroyGenerator later; hence nodiscard.
[[nodiscard]] PM_Generator* PM_CreateGenerator(MEM_Manager* memory, RndRenderer* renderer, void* edgeSinkSet,
                                               int32_t width, int32_t height, int32_t mode);
// Takes the handle, not the record, and answers 1 for a null handle or an unknown mode.
int32_t PM_DestroyGenerator(PM_Generator* generator);

// The handle and the zeroed record of a new generator, from the top of the list heap. False, with
// nothing held, when either does not fit.
template <class Record>
bool PM_TakeGeneratorRecords(MEM_Manager* memory, PM_Generator** handle, Record** record)
{
    *handle = static_cast<PM_Generator*>(MEM_AllocTop(memory, sizeof(PM_Generator)));
    *record = static_cast<Record*>(MEM_AllocTop(memory, sizeof(Record)));
    // Both requests are made before this test, so one may have succeeded while the other failed.
    // The frees run in the reverse order of the requests. The output pointers are not cleared, so
    // after false one of them can still hold the address of a freed block: go by the result, not
    // by the pointers.
    if (*handle == nullptr || *record == nullptr) {
        MEM_FreeTop(memory, *record);
        MEM_FreeTop(memory, *handle);
        return false;
    }
    // Only the record is cleared. The handle's mode and record are not written here, so the
    // creating generator must set both before the handle is used. No constructor runs, so Record
    // has to be a type for which zero bytes are a valid start.
    std::memset(*record, 0, sizeof(Record));
    return true;
}

int32_t PM_Generator_StartPage(PM_Generator* generator, int32_t width, int32_t height, int32_t flag,
                               const int32_t* colourKind);
int32_t PM_Generator_GetDisplayList(PM_Generator* generator, PmPageRecord** page);
int32_t PM_Generator_EndPage(PM_Generator* generator);
int32_t PM_Generator_SetAttribute(PM_Generator* generator, uint8_t drawClass, int32_t colour,
                                  const PM_Pattern* pattern, int32_t ropWord);
int32_t PM_Generator_EndDrawing(PM_Generator* generator);
int32_t PM_Generator_SetStrokeRows(PM_Generator* generator, int32_t on);

int32_t PM_Generator_FillRectangleInclusive(PM_Generator* generator, const PmRect* rect);
int32_t PM_Generator_FillRectangle(PM_Generator* generator, const PmRect* rect);
int32_t PM_Generator_FillBox(PM_Generator* generator, const PmBox* box);
int32_t PM_Generator_FillTrapezoidInclusive(PM_Generator* generator, const PmTrapezoid* trapezoid);
int32_t PM_Generator_FillTrapezoid(PM_Generator* generator, const PmTrapezoid* trapezoid);
int32_t PM_Generator_FillClipSpan(PM_Generator* generator, const PmClipSpan* span);
int32_t PM_Generator_FillClipColumn(PM_Generator* generator, const PmClipColumn* column);
int32_t PM_Generator_DrawLine(PM_Generator* generator, const PmLine* line);
int32_t PM_Generator_DrawLineEdge(PM_Generator* generator, const PmLineEdge* edge);
int32_t PM_Generator_FillCentreEdges(PM_Generator* generator, const PmCentreEdges* edges);
int32_t PM_Generator_DrawMask(PM_Generator* generator, const PmMask* mask);
int32_t PM_Generator_DrawBitmap(PM_Generator* generator, const PmBitmap* bitmap);
int32_t PM_Generator_DrawRunBitmap(PM_Generator* generator, const PmRunBitmap* bitmap);

int32_t PM_Generator_StartImage(PM_Generator* generator, PmImage* image);
int32_t PM_Generator_EndImage(PM_Generator* generator, const PmClipSpan* spans, int32_t count);
int32_t PM_Generator_BeginImageSpans(PM_Generator* generator);
int32_t PM_Generator_AddImageSpan(PM_Generator* generator, const PmClipSpan* span);
int32_t PM_Generator_EndImageSpans(PM_Generator* generator);

int32_t PM_Generator_StartEnlargedImage(PM_Generator* generator, PmEnlargedImage* image);
int32_t PM_Generator_EndEnlargedImage(PM_Generator* generator, const PmClipSpan* spans, int32_t count);
int32_t PM_Generator_BeginEnlargedImageSpans(PM_Generator* generator);
int32_t PM_Generator_AddEnlargedImageSpan(PM_Generator* generator, const PmClipSpan* span);
int32_t PM_Generator_EndEnlargedImageSpans(PM_Generator* generator);
