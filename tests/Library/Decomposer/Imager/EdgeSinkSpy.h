// What the session hands the edge-sink manager, seen through link-time wrappers of the
// manager's entry points (tests/CMakeLists.txt). The real manager does the work; the spy only
// remembers, and answers in its place where a test asks it to.
#pragma once
#include <cstdint>

#include "EdgeSink2/ES_EdgeSink2Mgr.h"
#include "HB_Blocks.h"
#include "HB_OutputSink.h"

struct EdgeSinkSpy {
    // ES2_CreateManager
    EdgeSinkSpec spec1;
    const Es2PlaneParams* planeParams;
    HB_StreamArray* streamArrays[4];
    HB_StreamArray* further;
    HB_OutputSink* sink;
    HB_WriteFunction sinkWrite;
    HB_Session* owner;
    EdgeSink2Manager* manager;
    // ES2_StartJob and ES2_EndJob
    HB_OutputLocation jobLocation;
    int32_t startJobValues[2];
    int32_t endJobValues[3];
    int32_t endJobAtImagerCall; // the spies' call count (SpyLog) when the edge sink's job ended
    // ES2_StartPlane and ES2_EndPlane
    int32_t planeFlag;
    EsPageAttributes pageAttributes;
    int64_t endPlaneValue;

    // answers
    bool refuseManager;     // ES2_CreateManager answers null without building anything
    // Formats whose components are not built yet: the manager builds its chain from this EdgeSinkSpec
    // instead of the session's (formatter 0, encoder 1), so the session's own handling of such
    // a format can still be run.
    bool buildPlainChain;
    int32_t startPlaneResult; // nonzero: answered after the real call
    int32_t endPlaneResult;
};

EdgeSinkSpy& EdgeSinkSpy_Get();
void EdgeSinkSpy_Reset();
// A first EdgeSinkSpec the manager can build: the OVRA formatter and encoder, both sets 8 bits, depth
// code 0, four-byte B-G-R pixels.
EdgeSinkSpec EdgeSinkSpy_PlainSpec();
