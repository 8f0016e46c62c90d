// What the Imager hands the Renderer, seen through link-time wrappers of the Renderer's entry
// points (tests/CMakeLists.txt). The real Renderer does the work; the spy writes the calls into
// the spies' log (SpyLog.h) in call order, and answers a page in the
// Renderer's place when a test sets SpyLog::renderPageResult (or renderPageAnswers).
#include "Renderer/RND_Renderer.h"
#include "SpyLog.h"

namespace {

// Appends the call at callCount. Once the fixed array is full, later calls are dropped without a
// sign, so a long run cannot write past its end.
void note(SpyCall call)
{
    SpyLog& log = SpyLog_Get();
    if (log.callCount < static_cast<int32_t>(sizeof log.calls / sizeof log.calls[0]))
        log.calls[log.callCount++] = call;
}

}  // namespace

extern "C" {

// With the linker's wrap option, calls to a wrapped symbol land in its __wrap_ twin, and the
// __real_ name reaches the function itself. The names hold the mangled parameter types, so a
// changed Renderer signature needs new names here; extern "C" keeps them from being mangled again.
RndRenderer* __real__Z10RND_CreateP11MEM_ManageriiiiP17CstColorConverter(MEM_Manager*, int32_t, int32_t, int32_t,
                                                                          int32_t, CstColorConverter*);
int32_t __real__Z12RND_StartJobP11RndRenderer(RndRenderer*);
int32_t __real__Z10RND_EndJobP11RndRenderer(RndRenderer*);
int32_t __real__Z14RND_RenderPageP11RndRendererPvP12PmPageRecordPK18HB_RenderParameterP17CstColorConverterPK17HB_OutputLocation(
    RndRenderer*, void*, PmPageRecord*, const HB_RenderParameter*, CstColorConverter*, const HB_OutputLocation*);

RndRenderer* __wrap__Z10RND_CreateP11MEM_ManageriiiiP17CstColorConverter(MEM_Manager* manager, int32_t resolutionX,
                                                                          int32_t resolutionY, int32_t maxWidth,
                                                                          int32_t maxHeight,
                                                                          CstColorConverter* converter)
{
    // Creation keeps only its converter and adds no entry to the call list; a second creation
    // overwrites the first one's.
    SpyLog_Get().rendererConverter = converter;
    return __real__Z10RND_CreateP11MEM_ManageriiiiP17CstColorConverter(manager, resolutionX, resolutionY, maxWidth,
                                                                       maxHeight, converter);
}

int32_t __wrap__Z12RND_StartJobP11RndRenderer(RndRenderer* renderer)
{
    // Noted before the real call, so a start that fails is in the log too.
    note(SpyCall::RendererStartJob);
    return __real__Z12RND_StartJobP11RndRenderer(renderer);
}

int32_t __wrap__Z10RND_EndJobP11RndRenderer(RndRenderer* renderer)
{
    note(SpyCall::RendererEndJob);
    return __real__Z10RND_EndJobP11RndRenderer(renderer);
}

int32_t __wrap__Z14RND_RenderPageP11RndRendererPvP12PmPageRecordPK18HB_RenderParameterP17CstColorConverterPK17HB_OutputLocation(
    RndRenderer* renderer, void* edgeSinkSet, PmPageRecord* page, const HB_RenderParameter* format,
    CstColorConverter* converter, const HB_OutputLocation* location)
{
    note(SpyCall::RenderPage);
    SpyLog& log = SpyLog_Get();
    log.renderEdgeSinkSet = edgeSinkSet;
    log.renderPage = page;
    log.renderConverter = converter;
    // Copied by value, so a test can read it after the caller's record is gone. On null the
    // earlier copy stays in the log.
    if (format != nullptr)
        log.renderFormat = *format;
    if (location != nullptr)
        log.renderLocation = *location;
    // The hook runs after the arguments are logged and before the answer is chosen, so it also
    // runs for pages the spy answers itself.
    if (log.beforeRender != nullptr)
        log.beforeRender(page, log.beforeRenderUser);
    // A result of 0 alone means the real Renderer does the page. To answer 0 without rendering, a
    // test sets renderPageAnswers as well; a result of -1 is returned either way.
    if (log.renderPageResult != 0 || log.renderPageAnswers != 0)
        return log.renderPageResult;
    return __real__Z14RND_RenderPageP11RndRendererPvP12PmPageRecordPK18HB_RenderParameterP17CstColorConverterPK17HB_OutputLocation(
        renderer, edgeSinkSet, page, format, converter, location);
}
}
