// STAND-IN RECORDS. What the recording doubles of StandIns.cpp keep of the calls they take,
// for tests to read, and the results they answer. Goes when the doubles go.
#pragma once
#include <cstdint>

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
    SetMatrix,
    SetDrawMode,
    SetRopMode,
    SetSolidColor,
    InitClip,
    DrawRectangle,
    SetColorParameter,
    EdgeSinkStartJob,
    EdgeSinkEndJob,
    EdgeSinkStartPlane,
    EdgeSinkEndPlane,
};

struct StandInRectangle {
    float x0, y0, x1, y1;
    uint16_t flag;
};

struct StandInLog {
    StandInCall calls[128];
    int32_t callCount;

    // Renderer
    CstColorConverter* rendererConverter;
    void* renderEdgeSinkSet;
    PmPageRecord* renderPage;
    CstColorConverter* renderConverter;
    HB_RenderParameter renderFormat;
    HB_OutputLocation renderLocation;

    // Imager gates
    float matrix[6];
    uint16_t drawMode;
    int32_t ropKind;
    int32_t ropCode;
    uint16_t solidMethod;
    uint16_t solidSpace;
    uint8_t solidColor[3];
    StandInRectangle rectangles[8];
    int32_t rectangleCount;
    CstColorConverter* colorParameter;

    // edge-sink manager
    const Es2PlaneParams* planeParams;
    HB_StreamArray* streamArrays[4];
    HB_StreamArray* further;
    HB_OutputSink* sink;
    HB_WriteFunction sinkWrite;
    HB_Session* owner;
    HB_OutputLocation jobLocation;
    int32_t startJobValues[2];
    int32_t endJobValues[3];
    int32_t planeFlag;
    EsPageAttributes pageAttributes;
    int64_t endPlaneValue;

    // answers; 0 unless a test sets them
    int32_t failCreateManager;
    int32_t renderPageResult;
    int32_t fontStartPageResult;
    int32_t edgeSinkEndJobResult;
    int32_t edgeSinkStartPlaneResult;
    int32_t edgeSinkEndPlaneResult;
};

StandInLog& StandIns_Log();
void StandIns_Reset();
