/*
 * Sets up the common head of a command filter and follows the next links of a chain, to destroy or
 * flush the filters behind a given one.
 */
#include "IMG_CommandFilter.h"

#include <cstring>

int32_t IMG_CommandFilter_Init(IMG_CommandFilter* filter, IMG_JobContext* context, int32_t pageIndex,
                               IMG_CommandFilter* next)
{
    if (filter == nullptr || context == nullptr)
        return -1;
    std::memset(static_cast<void*>(filter), 0, sizeof *filter);
    filter->context = context;
    filter->next = next;
    filter->pageNumber = pageIndex + 1;
    return 0;
}

int32_t IMG_CommandFilter_DestroyNext(IMG_CommandFilter* filter)
{
    if (filter == nullptr)
        return -1;
    if (filter->next != nullptr && filter->next->Destroy != nullptr)
        (void)filter->next->Destroy(filter->next);
    return 0;
}

int32_t IMG_CommandFilter_FlushChain(IMG_CommandFilter* filter)
{
    if (filter == nullptr)
        return -1;
    // The last filter gives back first, so that what a filter replays passes filters that
    // hold nothing.
    if (filter->next != nullptr && IMG_CommandFilter_FlushChain(filter->next) != 0)
        return -1;
    // An empty Flush slot counts as a failure, so the slots must be filled before a chain is
    // flushed. Filters further back have been flushed by then.
    return filter->Flush != nullptr ? filter->Flush(filter) : -1;
}
