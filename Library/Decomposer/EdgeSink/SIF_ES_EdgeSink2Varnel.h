// The Varnel formatter: frames 8-bit and 32-bit pages coded by the OVRA2 or DUZI2 encoder in the
// printer's tagged stream (job attributes, per page its attributes, one data block of the page's
// streams and the page end, job end). Colour pages at or over the host's size limit are coded
// again by its recompression stage first.
#pragma once
#include <cstdint>

#include "ES_LineNode.h"
#include "ES_LinePool.h"
#include "ES_Stage.h"
#include "Imager/HB_Blocks.h"
#include "SIF_FormatterSpec.h"
#include "SIF_VarnelRecompressor.h"

struct HB_HostContext;
struct HB_OutputSink;
struct HB_Session;
struct HB_StreamArray;

constexpr int32_t SIF_VARNEL_FORMATTER_ID = 0x6200;

struct SIF_VarnelFormatter {
    EsFormatter ops;
    HB_HostContext* context;
    EsEncoder* downstream;
    HB_StreamArray* writersA; // the encoder's page
    HB_StreamArray* readersA;
    HB_StreamArray* writersB; // where the stage writes a recompressed page
    HB_StreamArray* readersB;
    SIF_VarnelRecompressor* stage;
    HB_OutputSink* sink;
    EsLinePool* pool;
    EdgeSinkSpec spec; // its filter list in the formatter's order
    Es2PlaneParams planeParams[2];
    SifPlaneChoice plane;
    EsPixelFormat format;
    int32_t width;
    int32_t height;
    int32_t rowsReceived;
    EsPixelFormat pageSetFormat; // the selected set's, as the page started
    EsPageAttributes page;
    uint32_t pageCount;  // pages started
    uint32_t pagesSent;  // pages whose lists, block and end reached the sink
    int32_t streams; // of the page: 1 or 5
    uint8_t attribute81;
    HB_Session* session;
};

// Null when the EdgeSinkSpec breaks a rule (reported), a part cannot be built or memory runs out.
[[nodiscard]] EsFormatter* SIF_CreateVarnelFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t resolutionX,
                                                     int32_t resolutionY, const Es2PlaneParams* planeParams,
                                                     HB_StreamArray* writersA, HB_StreamArray* readersA,
                                                     HB_StreamArray* writersB, HB_StreamArray* readersB,
                                                     HB_StreamArray* further, HB_OutputSink* sink,
                                                     const uint8_t* levels, const uint8_t* levels2,
                                                     HB_HostContext* context, HB_Session* session);
// Refills the formatter's slots, its chain's and its stage's.
void SIF_VarnelFormatterOps(EsFormatter* formatter);
