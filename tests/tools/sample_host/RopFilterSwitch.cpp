/*
 * Uses the linker's symbol wrapping: calls to the mangled name arrive at the __wrap_ function,
 * which reaches the original through __real_ while a process-wide flag is on.
 */
#include "RopFilterSwitch.h"

#include <cstdint>

struct IMG_JobContext;
struct IMG_CommandFilter;

extern "C" IMG_CommandFilter* __real__Z33IMG_CommandFilterRopReduction_NewP14IMG_JobContextiP17IMG_CommandFilter(
    IMG_JobContext* context, int32_t pageIndex, IMG_CommandFilter* next);

namespace {
bool g_enabled = true;
}

void RopFilter_SetEnabled(bool enabled)
{
    g_enabled = enabled;
}

extern "C" IMG_CommandFilter* __wrap__Z33IMG_CommandFilterRopReduction_NewP14IMG_JobContextiP17IMG_CommandFilter(
    IMG_JobContext* context, int32_t pageIndex, IMG_CommandFilter* next)
{
    // Read at each construction, so switching the flag leaves filters already made unchanged.
    if (!g_enabled)
        return next;
    return __real__Z33IMG_CommandFilterRopReduction_NewP14IMG_JobContextiP17IMG_CommandFilter(context, pageIndex,
                                                                                                next);
}
