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

    // images offered to the image enhancement
    int32_t enhanceRequests;

    // answers; 0 unless a test sets them
    int32_t renderPageResult;  // answered by the Renderer spy in the Renderer's place
    int32_t renderPageAnswers; // set: the spy answers renderPageResult, even 0, without rendering
    int32_t fontStartPageResult;  // answered by the font spy in the font engine's page start
};

StandInLog& StandIns_Log();
void StandIns_Reset();

// Components not built yet: the registries' rows point here. Every factory answers null and
// every slot filler does nothing. A row turns real by naming the component's own functions
// instead.
EsEncoder* ES_StandInEncoder(int32_t option, int32_t inputFormat, int32_t planeBits1, int32_t attributeCode1,
                             const EsPixelFormat* format1, int32_t planeBits2, int32_t attributeCode2,
                             const EsPixelFormat* format2, EsLinePool* pool, EsStream* output, EsStream* second,
                             HB_HostContext* context);
EsFormatter* ES_StandInFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                 HB_WriteFunction write, int32_t resolutionX, int32_t resolutionY,
                                 HB_HostContext* context);
EsEncoder* ES2_StandInEncoder(int32_t option, const EsComponentSpec* descriptor, int32_t inputFormat,
                              int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                              const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                              const EsPixelFormat* format2, const Es2PlaneParams* params2, EsLinePool* pool,
                              HB_StreamArray* output, void* second, const uint8_t* levelTable,
                              const uint8_t* levelTable2, HB_HostContext* context);
EsFormatter* ES2_StandInFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t resolutionX,
                                  int32_t resolutionY, const Es2PlaneParams* planeParams, HB_StreamArray* outputA,
                                  HB_StreamArray* inputA, HB_StreamArray* outputB, HB_StreamArray* inputB,
                                  HB_StreamArray* further, HB_OutputSink* sink, const uint8_t* levelTable,
                                  const uint8_t* levelTable2, HB_HostContext* context, HB_Session* session);
void ES_StandInStageOps(EsEncoder* stage);
void ES_StandInFormatterOps(EsFormatter* formatter);
