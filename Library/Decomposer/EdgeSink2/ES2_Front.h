// The formatter front of the EdgeSink2 manager: which registry creates, checks and refills a
// formatter of a given id. Ids below 0x6100 are first-generation formatters, 0x6100 and 0x6101
// the OVRA2 and DUZI2 page formatters, the rest printer formatters.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_Stage.h"
#include "Imager/HB_Blocks.h"
#include "Imager/HB_OutputSink.h"

struct HB_HostContext;
struct HB_Session;
struct HB_StreamArray;

constexpr int32_t ES2_OVRA2_FORMATTER = 0x6100;
constexpr int32_t ES2_DUZI2_FORMATTER = 0x6101;

// A first-generation formatter gets the sink's write function and sends its output to the printer.
[[nodiscard]] EsFormatter* ES2_CreateFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t resolutionX,
                                               int32_t resolutionY, const Es2PlaneParams* planeParams,
                                               HB_StreamArray* outputA, HB_StreamArray* inputA,
                                               HB_StreamArray* outputB, HB_StreamArray* inputB,
                                               HB_StreamArray* further, HB_OutputSink* sink,
                                               const uint8_t* levelTable, const uint8_t* levelTable2,
                                               HB_HostContext* context, HB_Session* session);
// Below 0x6100 the first-generation check, with its effect on merged; 0x6100 and 0x6101: 1;
// others: 1 for the Varnel formatter only.
int32_t ES2_CheckFormatterSpec(const EdgeSinkSpec* spec, EsComponentSpec* merged);
int32_t ES2_IsEdgeSink2Formatter(const EdgeSinkSpec* spec);
int32_t ES2_SetFormatterOps(EsFormatter* formatter, int32_t id);
// Id 0: the OVRA2 formatter's slots; others as the Varnel formatter's filler.
int32_t ES2_SetSecondGenFormatterOps(EsFormatter* formatter, int32_t id);
