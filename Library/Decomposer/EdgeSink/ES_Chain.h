// First-generation chains: filters in front of an encoder, built, checked and given their slots
// by type through the first-generation registry. Each filter keeps its next stage in the first
// word after its slots.
#pragma once
#include <cstdint>

#include "ES_ComponentSpec.h"
#include "ES_Stage.h"
#include "ES_Stream.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;

// The head of the chain (the first filter, or the encoder alone), or null. The encoder is handed
// the caller's pool reference; a chain that cannot be completed is destroyed again and that
// reference stays the caller's.
[[nodiscard]] EsEncoder* ES_CreateChain(const int32_t filterTypes[ES_CHAIN_FILTERS],
                                        const int32_t filterParams[ES_CHAIN_FILTERS],
                                        const int32_t inputFormats[ES_CHAIN_FILTERS], int32_t encoderType,
                                        int32_t option, int32_t inputFormat, int32_t planeBits1,
                                        int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                                        int32_t attributeCode2, const EsPixelFormat* format2, EsLinePool* pool,
                                        EsStream* output, EsStream* second, HB_HostContext* context);
// Fills the slots of every filter of the EdgeSinkSpec's list, then of the encoder.
void ES_SetFilterChainOps(EsEncoder* head, const EdgeSinkSpec* spec);
// 1 when every stage has a descriptor, each filter's outputs meet the next stage's inputs and
// the first stage takes line nodes and nothing else; else 0.
int32_t ES_CheckFilterChain(const int32_t filterTypes[ES_CHAIN_FILTERS], int32_t encoderType);

// Filters up to the first 0 of a list.
int32_t ES_CountFilters(const int32_t filterIds[ES_CHAIN_FILTERS]);
// The stage after a filter.
EsEncoder* ES_NextStage(EsEncoder* filter);
