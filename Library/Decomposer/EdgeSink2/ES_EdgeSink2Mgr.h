// The EdgeSink2 manager: builds the whole output chain of a session from its two `EdgeSinkSpec`
// records, owns it, and passes the session's job and page framing to the Distributor.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_ComponentSpec.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;
struct HB_Session;
struct HB_StreamArray;
struct HB_OutputSink;
struct EsLinePool;
struct EsFormatter;
struct EsEncoder;
struct EsStream;
struct EsDistributor;

struct EdgeSink2Manager {
    int32_t maxPageWidth;
    int32_t maxPageHeight;
    int32_t bytesPerPixel;
    int32_t resolutionX;
    int32_t resolutionY;
    EdgeSinkSpec spec1;
    EdgeSinkSpec spec2;
    HB_HostContext* memoryContext;
    EsLinePool* linePool;
    EsFormatter* outputFormatter;
    EsFormatter* intermediateFormatter;
    EsStream* readerStream;
    EsEncoder* decoder;
    EsDistributor* distributor;  // the edge-sink set the Imager job receives
};

[[nodiscard]] EdgeSink2Manager* ES2_CreateManager(int32_t maxPageWidth, int32_t maxPageHeight, int32_t bytesPerPixel,
                                                  int32_t resolutionX, int32_t resolutionY, const EdgeSinkSpec* spec1,
                                                  const EdgeSinkSpec* spec2, const Es2PlaneParams* planeParams,
                                                  HB_StreamArray* outputA, HB_StreamArray* inputA,
                                                  HB_StreamArray* outputB, HB_StreamArray* inputB,
                                                  HB_StreamArray* further, HB_OutputSink* sink,
                                                  HB_HostContext* memoryContext, HB_Session* session);
int32_t ES2_DestroyManager(EdgeSink2Manager* manager);
// The edge-sink set the Imager job and the Renderer receive.
EsDistributor* ES2_GetDistributor(const EdgeSink2Manager* manager);

// The descriptor the chain's line-node pool is made from: the first EdgeSinkSpec's encoder and filters,
// what the intermediate chain of the second needs, and two lines for the re-read of a spooled
// page. 1, or 0 when an id of the first EdgeSinkSpec has no descriptor.
int32_t ES2_MergeManagerSpecs(EsComponentSpec* result, const EdgeSinkSpec* spec1, const EdgeSinkSpec* spec2);
int32_t ES2_StartJob(EdgeSink2Manager* manager, const HB_OutputLocation* location, int32_t value1, int32_t value2);
int32_t ES2_EndJob(EdgeSink2Manager* manager, int32_t value1, int32_t value2, int32_t value3);
int32_t ES2_StartPlane(EdgeSink2Manager* manager, int32_t planeFlag, const EsPageAttributes* page);
int32_t ES2_EndPlane(EdgeSink2Manager* manager, int64_t value);
