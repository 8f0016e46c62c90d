/*
 * Records which of two parameter sets is active by copying its scalars and pointing at its format,
 * then compares a page's format with that one.
 */
#include "ES_PlaneSelection.h"

#include "ES_Message.h"

void ES_SelectPlaneSet(EsPlaneSelection* selection, const EsPlaneParams* set1, const EsPlaneParams* set2,
                       int32_t select)
{
    const EsPlaneParams* set = select != 0 ? set1 : set2;
    selection->selected = select != 0 ? 1 : 0;
    selection->planeBits = set->planeBits;
    selection->attributeCode = set->attributeCode;
    // Points into the caller's set, which must outlive the selection.
    selection->format = &set->format;
}

void ES_ClearPlaneSelection(EsPlaneSelection* selection)
{
    selection->selected = ES_NO_PLANE_SELECTED;
    selection->format = nullptr;
}

bool ES_MatchSelectedFormat(const EsPlaneSelection* selection, const EsPixelFormat* format, HB_HostContext* context,
                            const char* module, const int32_t lines[3])
{
    // A set must have been selected, as this pointer is read straight away.
    const EsPixelFormat* want = selection->format;
    int32_t line = 0;
    if (format->colourSpace != want->colourSpace)
        line = lines[0];
    else if (format->components != want->components)
        line = lines[1];
    else if (format->alphaPosition != want->alphaPosition || format->componentOrder != want->componentOrder)
        line = lines[2];
    // Zero stands for no difference, so the caller's entries must be nonzero.
    if (line == 0)
        return true;
    ES_ReportFailure(context, module, line);
    return false;
}
