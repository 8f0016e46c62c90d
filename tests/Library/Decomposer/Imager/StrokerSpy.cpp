/*
 * Counts the strokers made and destroyed, and can hand out a test's own stroker in place of a real
 * one. Both wrappers share g_spy, so a test resets it to forget the counts and its stroker.
 */
#include "StrokerSpy.h"

#include "IMG_Stroker.h"

extern "C" {
IMG_Stroker* __real__Z18IMG_Stroker_CreateP14IMG_JobContextP24IMG_PageManagerInterfaceP13IMG_TagFilterP19IMG_GraphicsContext(
    IMG_JobContext*, IMG_PageManagerInterface*, IMG_TagFilter*, IMG_GraphicsContext*);
int32_t __real__Z19IMG_Stroker_DestroyP11IMG_Stroker(IMG_Stroker*);
}

namespace {

StrokerSpy g_spy;

}  // namespace

StrokerSpy& StrokerSpy_State()
{
    return g_spy;
}

void StrokerSpy_Reset()
{
    g_spy = StrokerSpy{};
}

extern "C" IMG_Stroker* __wrap__Z18IMG_Stroker_CreateP14IMG_JobContextP24IMG_PageManagerInterfaceP13IMG_TagFilterP19IMG_GraphicsContext(
    IMG_JobContext* context, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    IMG_Stroker* stroker =
        g_spy.stroker != nullptr
            ? g_spy.stroker
            : __real__Z18IMG_Stroker_CreateP14IMG_JobContextP24IMG_PageManagerInterfaceP13IMG_TagFilterP19IMG_GraphicsContext(
                  context, pmi, tagFilter, gc);
    // A failed creation returns null and is not counted, whereas every destroy call is, even one
    // on null.
    if (stroker != nullptr)
        ++g_spy.created;
    return stroker;
}

extern "C" int32_t __wrap__Z19IMG_Stroker_DestroyP11IMG_Stroker(IMG_Stroker* stroker)
{
    ++g_spy.destroyed;
    // The test's stroker did not come from the real creator, so it must not reach the real
    // destroyer.
    if (stroker != nullptr && stroker == g_spy.stroker)
        return 0;
    return __real__Z19IMG_Stroker_DestroyP11IMG_Stroker(stroker);
}
