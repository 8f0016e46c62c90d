/*
 * Wraps drawn objects in one startDrawing/endDrawing pair of the page-manager interface, using two
 * counts to find the outermost object. Enable or Disable zeroes the counts, BeginObject raises the
 * first and asks computeTag for a tag, and EndObject raises the second until the two meet. The
 * counts stay up after the closing end, so Enable has to run before the next outermost object.
 */
#include "IMG_TagFilter.h"

#include "IMG_PageManagerInterface.h"

int32_t IMG_TagFilter_Init(IMG_TagFilter* filter, IMG_JobContext* context, IMG_PageManagerInterface* pmi)
{
    // The computeTag slot stays null here, so BeginObject on an enabled filter returns -1 until a
    // filter kind sets it.
    if (filter == nullptr || context == nullptr || pmi == nullptr)
        return -1;
    *filter = IMG_TagFilter{context, pmi, nullptr, nullptr, 0, 1, 0, 0, 0};
    return 0;
}

namespace {

// Either way a new bracket starts.
int32_t setDisabled(IMG_TagFilter* filter, uint8_t disabled)
{
    if (filter == nullptr)
        return -1;
    filter->disabled = disabled;
    filter->beginCount = filter->endCount = 0;
    return 0;
}

}  // namespace

int32_t IMG_TagFilter_Enable(IMG_TagFilter* filter)
{
    return setDisabled(filter, 0);
}

int32_t IMG_TagFilter_Disable(IMG_TagFilter* filter)
{
    return setDisabled(filter, 1);
}

int32_t IMG_TagFilter_SetBrushKind(IMG_TagFilter* filter, uint8_t kind)
{
    if (filter == nullptr)
        return -1;
    filter->brushKind = kind;
    return 0;
}

int32_t IMG_TagFilter_StartFixedTag(IMG_TagFilter* filter, int32_t tag)
{
    if (filter == nullptr)
        return -1;
    filter->fixedTag = tag;
    return 0;
}

int32_t IMG_TagFilter_EndFixedTag(IMG_TagFilter* filter)
{
    return IMG_TagFilter_StartFixedTag(filter, 0);
}

int32_t IMG_TagFilter_BeginObject(IMG_TagFilter* filter, IMG_PageManagerInterface* pmi, const IMG_TagRequest* request)
{
    if (filter == nullptr || pmi == nullptr || request == nullptr || filter->beginCount < filter->endCount)
        return -1;
    if (filter->disabled != 0)
        return 0;
    // Runs before the count goes up, so a refused start leaves the bracket unopened.
    if (filter->beginCount == 0) {
        int32_t tag = 0;
        if (filter->computeTag == nullptr || filter->computeTag(filter, request, &tag) != 0 ||
            pmi->startDrawing(pmi, tag) != 0)
            return -1;
    }
    ++filter->beginCount;
    return 0;
}

int32_t IMG_TagFilter_EndObject(IMG_TagFilter* filter, IMG_PageManagerInterface* pmi)
{
    if (filter == nullptr || pmi == nullptr || filter->beginCount < filter->endCount)
        return -1;
    if (filter->disabled != 0)
        return 0;
    // Two nested objects give begin/end counts 1/0, 2/0, 2/1, 2/2; endDrawing is called at 2/2.
    if (++filter->endCount == filter->beginCount && pmi->endDrawing(pmi) != 0)
        return -1;
    return 0;
}
