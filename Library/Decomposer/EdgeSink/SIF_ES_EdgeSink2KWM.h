// The KWM formatter: frames the pages of a job in the printer's tagged stream (job attributes,
// per page its attributes, the JBIG data blocks its encoder wrote and the page end, job end)
// and drives the chain of filters and the JBIG encoder below it.
#pragma once
#include <cstdint>

#include "ES_LineNode.h"
#include "ES_LinePool.h"
#include "ES_Stage.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;
struct HB_OutputSink;
struct HB_StreamArray;

constexpr int32_t SIF_KWM_FORMATTER_ID = 0x6201;

struct SIF_KWMFormatter {
    EsFormatter ops;
    HB_HostContext* context;
    EsEncoder* downstream;
    HB_StreamArray* writers; // the page's data streams, as the encoder writes them
    HB_StreamArray* readers; // the same files read back
    HB_OutputSink* sink;
    EsLinePool* pool;
    EdgeSinkSpec spec; // its filter list in the formatter's order
    uint32_t pageCount;  // pages started
    uint32_t pagesSent;  // pages whose attributes, data and end reached the sink
    EsPixelFormat format;
    int32_t width;
    int32_t height;
    int32_t rowsReceived;
    int32_t rowBytes;
    EsPageAttributes page; // the session's, as the last StartPlane gave it
    uint8_t attribute81;
    int32_t setSize;
    int32_t setCounter;
};

// Null when the EdgeSinkSpec breaks a rule (reported), the chain cannot be built or memory runs out.
[[nodiscard]] EsFormatter* SIF_CreateKWMFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t resolutionX,
                                                  int32_t resolutionY, HB_StreamArray* writers,
                                                  HB_StreamArray* readers, HB_OutputSink* sink,
                                                  const uint8_t* levels, const uint8_t* levels2,
                                                  HB_HostContext* context);
