// STAND-IN RECORDS. What the recording doubles of StandIns.cpp keep of the calls they take,
// for tests to read, and the results they answer. Goes when the doubles go.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/SIF_Registry.h"
#include "EdgeSink2/ES2_Registry.h"
#include "Imager/HB_Blocks.h"
#include "Imager/HB_OutputSink.h"

struct CstColorConverter;
struct HB_Session;
struct PmPageRecord;
struct HB_StreamArray;

enum class StandInCall : uint8_t {
    RendererStartJob,
    RendererEndJob,
    RenderPage,
};

struct StandInLog {
    StandInCall calls[128];
    int32_t callCount;

    // Renderer, written by the tests' Renderer spy (Imager/RendererSpy.cpp)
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

StandInLog& StandIns_Log();
void StandIns_Reset();

