// The printer registry: the tagged-stream formatters (Varnel 0x6200, KWM 0x6201), the five row
// filters (0x3001-0x3005) and the printer encoders (JBIG 0x2101; Bostrel 0x1000, whose encoder
// only the first-generation registry creates).
#pragma once
#include <cstdint>

#include "ES_ComponentSpec.h"
#include "ES_Registry.h"
#include "ES_Stage.h"
#include "Imager/HB_Blocks.h"
#include "Imager/HB_OutputSink.h"

// The printer components are reached here by numeric id or by spec: one function per kind creates
// the component, and others beside it give a descriptor, test a spec or fill an object's slots. An
// encoding chain is put together from its end. SIF_CreateEncoder takes no stage below it and
// returns an EsEncoder; SIF_CreateFilter takes such an encoder as its downstream and returns an
// EsEncoder again, so filters can be stacked. The line pool and the host context come from the
// caller at each creation.
struct HB_HostContext;
struct HB_Session;
struct HB_StreamArray;

// Printer and second-generation encoders write a page's planes into the session's stream sets.
using SifEncoderFactory = EsEncoder* (*)(int32_t option, int32_t inputFormat, int32_t planeBits1,
                                         int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                                         int32_t attributeCode2, const EsPixelFormat* format2, EsLinePool* pool,
                                         HB_StreamArray* output, void* second, const uint8_t* levelTable,
                                         const uint8_t* levelTable2, HB_HostContext* context);
// What the EdgeSink2 manager hands every formatter from 0x6100 on.
using Es2FormatterFactory = EsFormatter* (*)(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t resolutionX,
                                             int32_t resolutionY, const Es2PlaneParams* planeParams,
                                             HB_StreamArray* outputA, HB_StreamArray* inputA,
                                             HB_StreamArray* outputB, HB_StreamArray* inputB,
                                             HB_StreamArray* further, HB_OutputSink* sink,
                                             const uint8_t* levelTable, const uint8_t* levelTable2,
                                             HB_HostContext* context, HB_Session* session);

// Both formatter ids lie above 0x6100, so their creation takes the long parameter list of
// Es2FormatterFactory.
constexpr int32_t SIF_VARNEL_FORMATTER = 0x6200;
constexpr int32_t SIF_KWM_FORMATTER = 0x6201;

int32_t SIF_IsVarnelFormatter(const EdgeSinkSpec* spec);
// Matches Es2FormatterFactory parameter for parameter, so its address can serve as such a factory;
// a change to one signature has to be made in the other too.
[[nodiscard]] EsFormatter* SIF_CreateFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t resolutionX,
                                               int32_t resolutionY, const Es2PlaneParams* planeParams,
                                               HB_StreamArray* outputA, HB_StreamArray* inputA,
                                               HB_StreamArray* outputB, HB_StreamArray* inputB,
                                               HB_StreamArray* further, HB_OutputSink* sink,
                                               const uint8_t* levelTable, const uint8_t* levelTable2,
                                               HB_HostContext* context, HB_Session* session);
// 1 with the Varnel formatter's slots filled for 0x6200; 0 for any other id.
int32_t SIF_SetVarnelFormatterOps(EsFormatter* formatter, int32_t id);

// The downstream stage has to exist before the filter. In the shared row filter code a null stage
// makes creation fail, a failed creation leaves that stage with the caller, and a finished filter
// destroys it along with itself.
[[nodiscard]] EsEncoder* SIF_CreateFilter(int32_t id, int32_t parameter, int32_t inputFormat, int32_t planeBits1,
                                          const EsPixelFormat* format1, int32_t planeBits2,
                                          const EsPixelFormat* format2, EsEncoder* downstream, EsLinePool* pool,
                                          HB_HostContext* context);
const EsComponentSpec* SIF_GetFilterSpec(int32_t id);
void SIF_SetFilterOps(EsEncoder* filter, const EdgeSinkSpec* spec, int32_t id);

// Apart from the leading id, the parameters are those of SifEncoderFactory in the same order, so
// they can be forwarded unchanged.
[[nodiscard]] EsEncoder* SIF_CreateEncoder(int32_t id, int32_t option, int32_t inputFormat, int32_t planeBits1,
                                           int32_t attributeCode1, const EsPixelFormat* format1,
                                           int32_t planeBits2, int32_t attributeCode2,
                                           const EsPixelFormat* format2, EsLinePool* pool, HB_StreamArray* output,
                                           void* second, const uint8_t* levelTable,
                                           const uint8_t* levelTable2, HB_HostContext* context);
const EsComponentSpec* SIF_GetEncoderSpec(int32_t id);
void SIF_SetEncoderOps(EsEncoder* encoder, const EdgeSinkSpec* spec);
