// What the tests' spies (the Renderer spy, the font spy) record of the calls they take, and the
// answers a test sets for them to give.
#pragma once
#include <cstdint>

#include "Imager/HB_Blocks.h"
#include "Imager/HB_OutputSink.h"

struct CstColorConverter;
struct PmPageRecord;

enum class SpyCall : uint8_t {
    RendererStartJob,
    RendererEndJob,
    RenderPage,
};

struct SpyLog {
    SpyCall calls[128];
    int32_t callCount;

    // Renderer, written by the Renderer spy (RendererSpy.cpp)
    CstColorConverter* rendererConverter;
    void* renderEdgeSinkSet;
    PmPageRecord* renderPage;
    CstColorConverter* renderConverter;
    HB_RenderParameter renderFormat;
    HB_OutputLocation renderLocation;
    // called with the page before the Renderer consumes its display list
    void (*beforeRender)(PmPageRecord* page, void* user);
    void* beforeRenderUser;

    // answers; 0 unless a test sets them
    int32_t renderPageResult;  // answered by the Renderer spy in the Renderer's place
    int32_t renderPageAnswers; // set: the spy answers renderPageResult, even 0, without rendering
    int32_t fontStartPageResult;  // answered by the font spy in the font engine's page start
};

SpyLog& SpyLog_Get();
void SpyLog_Reset();
