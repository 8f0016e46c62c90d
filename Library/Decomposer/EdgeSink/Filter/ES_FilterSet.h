// The parameter set every first-generation filter keeps: set 1 for a non-zero flag, set 2 for 0,
// none after Reset. A filter record names its fields next, selected, selectedFormat, format1 and
// format2 (and selectedPlaneBits, planeBits1 and planeBits2 when it keeps the plane bits).
#pragma once
#include <cstdint>

#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_Stage.h"

template <class Filter>
int32_t ES_SelectFilterSet(EsEncoder* e, int32_t select, HB_Session* session)
{
    Filter* f = reinterpret_cast<Filter*>(e);
    f->selected = select != 0 ? 1 : 0;
    f->selectedFormat = select != 0 ? &f->format1 : &f->format2;
    if constexpr (requires { f->selectedPlaneBits; })
        f->selectedPlaneBits = select != 0 ? f->planeBits1 : f->planeBits2;
    return f->next->SelectPlane(f->next, select, session);
}

template <class Filter>
int32_t ES_ResetFilterSet(EsEncoder* e)
{
    Filter* f = reinterpret_cast<Filter*>(e);
    f->selected = ES_NO_PLANE_SELECTED;
    f->selectedFormat = nullptr;
    return f->next->Reset(f->next);
}
