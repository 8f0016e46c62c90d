// The OVRA2 and DUZI2 page formatters (ids 0x6100, 0x6101): one component in two families that
// drives its encoder over the session's page stream files, heads each page's streams with the
// family's 16-byte page header, and at the page end hands the streams to the output sink, which
// sends them on or renames them after the page's path.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;
struct HB_OutputSink;
struct HB_Session;
struct HB_StreamArray;

struct Es2PageFormatter {
    EsFormatter ops;
    HB_HostContext* memory;
    EsEncoder* encoder;
    HB_StreamArray* output;
    HB_StreamArray* readBack;
    HB_StreamArray* furtherOutput;
    HB_StreamArray* furtherReadBack;
    HB_StreamArray* further;
    HB_OutputSink* sink;
    EsLinePool* pool;
    EdgeSinkSpec spec;
    Es2PlaneParams firstParams; // the formatter's own copies: the encoder writes its option into them
    Es2PlaneParams secondParams;
    int32_t pageNumber;
    int32_t planeFlag;
    int32_t planeBits; // -999 after EndPlane
    int32_t attributeBits;
    int32_t attributePosition;
    const EsPixelFormat* planeFormat; // inside the EdgeSinkSpec copy; null while no set is selected
    Es2PlaneParams* planeParams;
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    EsPixelFormat workingFormat;
    const struct Es2FormatterFamily* family;
};

// What tells the two families apart.
struct Es2FormatterFamily {
    const char* module;
    int32_t encoderId;
    const char* word;             // of the page-end log line
    const char* pixelExtension;   // the one stream of the pixel-interleaved coder
    const char* const* planeExtensions; // four
    // The header of a page of n streams in colour space cs: 0 written, 1 or -1 refused.
    int32_t (*writeHeader)(Es2PageFormatter* f, int32_t streams, int32_t space, bool attributes);
};

[[nodiscard]] EsFormatter* ES2_CreatePageFormatter(const Es2FormatterFamily* family, const EdgeSinkSpec* spec,
                                                   EsLinePool* pool, const Es2PlaneParams* planeParams,
                                                   HB_StreamArray* output, HB_StreamArray* readBack,
                                                   HB_StreamArray* furtherOutput, HB_StreamArray* furtherReadBack,
                                                   HB_StreamArray* further, HB_OutputSink* sink,
                                                   const uint8_t* levelTable, const uint8_t* classTable,
                                                   HB_HostContext* memory);
// 1 when the EdgeSinkSpec record can drive the family's formatter, else 0 after reporting the
// first failed rule; 0 without a record.
int32_t ES2_CheckPageFormatterSpec(const Es2FormatterFamily* family, const EdgeSinkSpec* spec,
                                   HB_HostContext* memory);
// A family's creation with the front's factory arguments (resolutions and session not used).
template <const Es2FormatterFamily& family>
EsFormatter* ES2_CreateFamilyFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t, int32_t,
                                       const Es2PlaneParams* planeParams, HB_StreamArray* output,
                                       HB_StreamArray* readBack, HB_StreamArray* furtherOutput,
                                       HB_StreamArray* furtherReadBack, HB_StreamArray* further, HB_OutputSink* sink,
                                       const uint8_t* levelTable, const uint8_t* classTable, HB_HostContext* memory,
                                       HB_Session*)
{
    return ES2_CreatePageFormatter(&family, spec, pool, planeParams, output, readBack, furtherOutput,
                                   furtherReadBack, further, sink, levelTable, classTable, memory);
}
void ES2_SetPageFormatterOps(EsFormatter* formatter);
// The 16 header bytes into every stream, or into stream 0 only.
int32_t ES2_WriteHeaderToAll(Es2PageFormatter* f, const uint8_t header[16]);
int32_t ES2_WriteHeaderToFirst(Es2PageFormatter* f, const uint8_t header[16]);
void ES2_PutBig32(uint8_t* out, uint32_t value);
