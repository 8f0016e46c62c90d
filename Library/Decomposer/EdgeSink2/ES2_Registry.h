// The EdgeSink2 registry: the second-generation encoders (Null2 0x2000, OVRA2 0x2001, DUZI2
// 0x2002) and, from 0x2100 on, the printer encoders; filters from 0x3000 on are the printer
// filters. Lookups that take any id hand first-generation ids to the first-generation registry.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_Stage.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;
struct HB_StreamArray;

using Es2EncoderFactory = EsEncoder* (*)(int32_t option, const EsComponentSpec* descriptor, int32_t inputFormat,
                                         int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                         Es2PlaneParams* params1, int32_t planeBits2,
                                         int32_t attributeCode2, const EsPixelFormat* format2,
                                         Es2PlaneParams* params2, EsLinePool* pool, HB_StreamArray* output,
                                         void* second, const uint8_t* levelTable,
                                         const uint8_t* levelTable2, HB_HostContext* context);

constexpr int32_t ES2_FIRST_ENCODER = 0x2000;
constexpr int32_t ES2_FIRST_PRINTER_ENCODER = 0x2100;
constexpr int32_t ES2_FIRST_PRINTER_FILTER = 0x3000;

const EsComponentSpec* ES2_GetEncoderSpec(int32_t id);
const EsComponentSpec* ES2_GetEncoderSpecAny(int32_t id);
const EsComponentSpec* ES2_GetEncoderSpec2(int32_t id);
// 0x2000 -> 1; 0x2001, 0x2002 -> 2; other ids below 0x2100 -> -1; from 0x2100 on -> 1.
int32_t ES2_GetEncoderPlaneCount(int32_t id);
int32_t ES2_GetEncoderPlaneCountAny(int32_t id);
// The plane parameters are the formatter's copies: an encoder writes its option into them.
[[nodiscard]] EsEncoder* ES2_CreateEncoder(int32_t id, int32_t option, int32_t inputFormat, int32_t planeBits1,
                                           int32_t attributeCode1, const EsPixelFormat* format1,
                                           Es2PlaneParams* params1, int32_t planeBits2,
                                           int32_t attributeCode2, const EsPixelFormat* format2,
                                           Es2PlaneParams* params2, EsLinePool* pool, HB_StreamArray* output,
                                           void* second, const uint8_t* levelTable,
                                           const uint8_t* levelTable2, HB_HostContext* context);
void ES2_SetEncoderOps(EsEncoder* encoder, const EdgeSinkSpec* spec);
void ES2_SetEncoderOpsV1(EsEncoder* encoder, const EdgeSinkSpec* spec);

// Printer filters only; null below 0x3000.
[[nodiscard]] EsEncoder* ES2_CreateFilter(int32_t id, int32_t parameter, int32_t inputFormat, int32_t planeBits1,
                                          int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                                          int32_t attributeCode2, const EsPixelFormat* format2,
                                          EsEncoder* downstream, EsLinePool* pool, HB_HostContext* context);
// Printer filters from 0x2000 on, first-generation filters below.
[[nodiscard]] EsEncoder* ES2_CreateFilterAny(int32_t id, int32_t parameter, int32_t inputFormat,
                                             int32_t planeBits1, int32_t attributeCode1,
                                             const EsPixelFormat* format1, int32_t planeBits2,
                                             int32_t attributeCode2, const EsPixelFormat* format2,
                                             EsEncoder* downstream, EsLinePool* pool, HB_HostContext* context);
// The filters of the list in front of downstream: the head, downstream itself for an empty list,
// or null. Downstream stays the caller's whatever happens; a filter that cannot be created takes
// the ones built before it down with it. The Any variant mixes first-generation and printer ids.
[[nodiscard]] EsEncoder* ES2_CreateFilterChain(EsEncoder* downstream, const int32_t filterIds[ES_CHAIN_FILTERS],
                                               const int32_t filterParams[ES_CHAIN_FILTERS],
                                               const int32_t inputFormats[ES_CHAIN_FILTERS], int32_t planeBits1,
                                               int32_t attributeCode1, const EsPixelFormat* format1,
                                               int32_t planeBits2, int32_t attributeCode2,
                                               const EsPixelFormat* format2, EsLinePool* pool,
                                               HB_HostContext* context);
[[nodiscard]] EsEncoder* ES2_CreateFilterChainAny(EsEncoder* downstream, const int32_t filterIds[ES_CHAIN_FILTERS],
                                                  const int32_t filterParams[ES_CHAIN_FILTERS],
                                                  const int32_t inputFormats[ES_CHAIN_FILTERS], int32_t planeBits1,
                                                  int32_t attributeCode1, const EsPixelFormat* format1,
                                                  int32_t planeBits2, int32_t attributeCode2,
                                                  const EsPixelFormat* format2, EsLinePool* pool,
                                                  HB_HostContext* context);
const EsComponentSpec* ES2_GetFilterSpec(int32_t id);
const EsComponentSpec* ES2_GetFilterSpecAny(int32_t id);
// Fills the slots of every printer filter of the EdgeSinkSpec's list, then of the encoder.
void ES2_SetChainFilterOps(EsEncoder* head, const EdgeSinkSpec* spec);
// Encoder ids from 0x2000 on: 0; others as the first-generation check.
int32_t ES2_CheckFilterChain(const int32_t filterIds[ES_CHAIN_FILTERS], int32_t encoderId);

// The merged descriptor of a chain, 1, or 0 when an id has no descriptor. MergeSpecs takes an
// encoder of either registry, MergeChainSpecs second-generation and printer encoders only.
int32_t ES2_MergeSpecs(EsComponentSpec* result, const int32_t filterIds[ES_CHAIN_FILTERS], int32_t encoderId);
int32_t ES2_MergeChainSpecs(EsComponentSpec* result, const int32_t filterIds[ES_CHAIN_FILTERS], int32_t encoderId);
