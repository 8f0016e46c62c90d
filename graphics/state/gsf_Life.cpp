// The filter's life and queries.
#include <cstring>

#include "Memory.h"
#include "gsf_Filter.h"
#include "pdev_State.h"

GraphicsStateFilter* gsf_Create(PdevState* pdev, LONG value)
{
    if (pdev == nullptr || value == 0)
        return nullptr;
    // GPTR zeroes the block.
    auto* filter = static_cast<GraphicsStateFilter*>(GlobalAlloc(GPTR, sizeof(GraphicsStateFilter)));
    if (filter == nullptr)
        return nullptr;
    filter->state = gst_Create();
    if (filter->state == nullptr) {
        // The filter is not yet known to any caller, so it must be freed here or it leaks.
        GlobalFree(filter);
        return nullptr;
    }
    filter->resetsResolutions = 1;
    // Borrowed: gsf_Destroy does not free the channel, which must outlive the filter's use.
    filter->channel = pdev->channel;
    return filter;
}

void gsf_Destroy(GraphicsStateFilter* filter)
{
    if (filter == nullptr)
        return;
    // The state goes first, while the filter that holds its pointer still exists.
    gst_Destroy(filter->state);
    GlobalFree(filter);
}

void gsf_SetModes(GraphicsStateFilter* filter, LONG, LONG resetsResolutions)
{
    if (filter != nullptr)
        filter->resetsResolutions = resetsResolutions;
}

int gsf_Reset(GraphicsStateFilter* filter)
{
    if (filter == nullptr)
        return -1;
    // Only the value 1 clears them. gst_Reset itself leaves the resolutions as they are.
    if (filter->resetsResolutions == 1)
        gst_ClearPatternResolution(filter->state);
    gst_Reset(filter->state);
    return 0;
}

void gsf_ClearState(GraphicsStateFilter* filter)
{
    if (filter != nullptr)
        gst_ClearPatternResolution(filter->state);
}

LONG gsf_SwapStateMode(GraphicsStateFilter* filter, LONG filtering)
{
    if (filter == nullptr)
        return 0;
    // The caller can pass the returned value back to restore the mode. While filtering is off the
    // setters still store what they send, so comparisons are right once it is on again.
    const LONG previous = filter->state->filtering;
    filter->state->filtering = filtering;
    return previous;
}

int gsf_GetState(GraphicsStateFilter* filter, float* matrix)
{
    if (filter == nullptr || matrix == nullptr)
        return -1;
    // Writes the whole matrix, so the caller's buffer must be that large; after a reset it
    // receives zeros.
    std::memcpy(matrix, filter->state->matrix, sizeof filter->state->matrix);
    return 0;
}

int gsf_GetRopMode(GraphicsStateFilter* filter, SHORT* modeValue, LONG* rop)
{
    if (filter == nullptr || modeValue == nullptr || rop == nullptr)
        return -1;
    *modeValue = filter->state->ropModeValue;
    *rop = filter->state->rop;
    return 0;
}

int gsf_WriteComment(GraphicsStateFilter*, DWORD, const char*)
{
    return 0;
}

int gsf_ReturnZero(GraphicsStateFilter*)
{
    return 0;
}
