/*
 * Counts each span emitted to the clip manager, then forwards the call unchanged and returns its
 * result. The count is never reset, so only differences between two readings mean anything.
 */
#include "ClipSpanSpy.h"

#include "PageManager/PM_ClipManager.h"

extern "C" int32_t __real__Z23PM_ClipManager_EmitSpanP14PM_ClipManageriii(PM_ClipManager*, int32_t, int32_t, int32_t);

namespace {

int64_t g_calls = 0;

}  // namespace

int64_t ClipSpanSpy_Calls()
{
    return g_calls;
}

extern "C" int32_t __wrap__Z23PM_ClipManager_EmitSpanP14PM_ClipManageriii(PM_ClipManager* clip, int32_t y, int32_t x0,
                                                                         int32_t x1)
{
    ++g_calls;
    return __real__Z23PM_ClipManager_EmitSpanP14PM_ClipManageriii(clip, y, x0, x1);
}
