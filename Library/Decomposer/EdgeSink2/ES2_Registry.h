// The second-generation registry: encoders and printer filters by id, and the filter chains
// the printer formatters build from them.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "Imager/HB_Blocks.h"

struct Es2PlaneParams;
struct HB_HostContext;
struct HB_StreamArray;

[[nodiscard]] EsEncoder* ES2_CreateEncoder(int32_t id, int32_t option, int32_t inputFormat, int32_t planeBits1,
                                           int32_t attributeCode1, const EsPixelFormat* format1,
                                           const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                           const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                           EsLinePool* pool, HB_StreamArray* output, void* second,
                                           const uint8_t* levels, const uint8_t* levels2, HB_HostContext* context);
// The head of the chain of filters ids[0..] (up to the first 0) in front of downstream, or
// null; ids below 0x3000 are refused. When a filter cannot be built the ones built before it
// are destroyed and downstream is left as it was.
[[nodiscard]] EsEncoder* ES2_CreateFilterChain(EsEncoder* downstream, const int32_t* ids, const int32_t* parameters,
                                               const int32_t* inputFormats, int32_t planeBits1,
                                               int32_t attributeCode1, const EsPixelFormat* format1,
                                               int32_t planeBits2, int32_t attributeCode2,
                                               const EsPixelFormat* format2, EsLinePool* pool,
                                               HB_HostContext* context);
// Fills the slots of every printer filter of the spec's list along the chain, then the encoder's.
void ES2_SetChainFilterOps(EsEncoder* head, const EdgeSinkSpec* spec);
