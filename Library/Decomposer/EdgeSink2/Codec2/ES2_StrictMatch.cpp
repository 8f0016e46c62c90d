/*
 * Creates the strict-match stage's record, fills its slots with thin wrappers over the row
 * templates, and sets it up for a page. Row work reads the parameter set and pixel width that
 * configuration picks, so Configure has to succeed before StartLine. StartLine, Advance and
 * EndLine then share the run and pixel pointers kept in the record.
 */
#include "ES2_StrictMatch.h"

#include "EdgeSink/ES_Message.h"
#include "EdgeSink2/Codec2/ES2_StrictMatchForms.h"
#include "Imager/HBS_HostContext.h"

namespace {

int32_t startLine(Es2StrictMatch* s, EsLineNode* current, EsLineNode* reference, int32_t)
{
    // The width scales margin offsets: in a full-image row of 100 pixels the right margin starts
    // at byte 400 here, at byte 100 below.
    if (s->pixelSize == 4)
        ES2_StrictStartLine<uint32_t>(s, current, reference);
    else
        ES2_StrictStartLine<uint8_t>(s, current, reference);
    return 0;
}

int32_t advance(Es2StrictMatch* s, int32_t x)
{
    ES2_StrictAdvance(s, x);
    return 0;
}

int32_t endLine(Es2StrictMatch* s, int32_t)
{
    // Takes the sentinel out of the right margin, which would otherwise be compared as a pixel
    // once this row is the reference.
    ES2_StrictEndLine(s);
    return 0;
}

int32_t finish(Es2StrictMatch*, int32_t)
{
    return 0;
}

int32_t destroy(Es2StrictMatch* s)
{
    // Only the record is freed; the sets, formats and class table are borrowed pointers.
    HBS_Free(s->memory, s);
    return 0;
}

}

Es2StrictMatch* ES2_NewStrictMatch(int32_t (*configure)(Es2StrictMatch*, int32_t, int32_t, int32_t, int32_t),
                                   const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                   const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                   const EsComponentSpec* descriptor, const uint8_t* classTable,
                                   HB_HostContext* memory)
{
    auto* s = static_cast<Es2StrictMatch*>(HBS_Alloc(memory, sizeof(Es2StrictMatch)));
    if (s == nullptr)
        return nullptr;
    *s = Es2StrictMatch{};
    s->Configure = configure;
    s->StartLine = startLine;
    s->Advance = advance;
    s->EndLine = endLine;
    s->Finish = finish;
    s->Destroy = destroy;
    s->memory = memory;
    s->descriptor = descriptor;
    s->firstParams = params1;
    s->firstFormat = format1;
    s->secondParams = params2;
    s->secondFormat = format2;
    s->classTable = classTable;
    return s;
}

int32_t ES2_ConfigureStrictMatch(Es2StrictMatch* s, const Es2StrictForms* forms, int32_t width, int32_t height,
                                 int32_t planeFlag, int32_t fill)
{
    s->width = width;
    s->height = height;
    s->planeFlag = planeFlag;
    // Any nonzero flag, even a negative one, picks the first set.
    s->params = planeFlag != 0 ? s->firstParams : s->secondParams;
    s->format = planeFlag != 0 ? s->firstFormat : s->secondFormat;
    // The mask keeps the class table index within 0..255; -1 becomes 255.
    s->fillValue = fill & 0xFF;
    s->fillClass = s->classTable != nullptr ? s->classTable[s->fillValue] : 0;
    // A null format becomes -1, which matches neither range below and so is refused.
    const int32_t space = s->format != nullptr ? s->format->colourSpace : -1;
    if (space == 0 || space == 1) {
        s->pixelSize = 1;
        s->ImageSpan = forms->imageSpan8;
        s->FindMatch = forms->findMatch8;
    } else if (space >= 2 && space <= 4) {
        s->pixelSize = 4;
        s->ImageSpan = forms->imageSpan32;
        s->FindMatch = forms->findMatch32;
    } else {
        // On refusal the size, set and fill fields have already changed, but the pixel size and
        // both match slots keep their earlier values.
        ES_ReportFailure(s->memory, forms->module, forms->configureLine);
        return -1;
    }
    return 0;
}
