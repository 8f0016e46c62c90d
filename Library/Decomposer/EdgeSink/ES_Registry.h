// The first-generation component registry: encoders, filters and formatters of the edge sink by
// numeric id. The printer extensions (encoder and filter 0x1000, formatters 8 and 9) are rows of
// the same tables. A created stage has its slots filled before it is handed out.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ES_ComponentSpec.h"
#include "ES_NullEncoder.h"
#include "ES_Stage.h"
#include "ES_Stream.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;

// What the rows' functions take: the registry passes its callers' arguments on.
using EsEncoderFactory = EsEncoder* (*)(int32_t option, int32_t inputFormat, int32_t planeBits1,
                                        int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                                        int32_t attributeCode2, const EsPixelFormat* format2, EsLinePool* pool,
                                        EsStream* output, EsStream* second, HB_HostContext* context);
using EsFilterFactory = EsEncoder* (*)(int32_t parameter, int32_t inputFormat, int32_t planeBits1,
                                       const EsPixelFormat* format1, int32_t planeBits2,
                                       const EsPixelFormat* format2, EsEncoder* downstream, EsLinePool* pool,
                                       HB_HostContext* context);
// chainFlag 1: the formatter's output goes to the printer; 0: to a file.
using EsFormatterFactory = EsFormatter* (*)(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                            HB_WriteFunction write, int32_t resolutionX, int32_t resolutionY,
                                            HB_HostContext* context);
using EsStageOps = void (*)(EsEncoder* stage);
using EsFormatterOps = void (*)(EsFormatter* formatter);

// The one search of every registry table: the row of an id, or null.
template <typename Row, size_t N>
const Row* ES_FindRow(const Row (&rows)[N], int32_t id)
{
    for (const Row& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// The plane parameter set a plane flag selects: nonzero the first (monochrome), 0 the second.
EsPlaneParams ES_SpecPlaneSet(const EdgeSinkSpec* spec, int32_t select);

const EsComponentSpec* ES_GetEncoderSpec(int32_t type);
// Type 1 only: its own descriptor.
const EsComponentSpec* ES_GetEncoderSpec2(int32_t type);
// 0 -> 1; 1, 2 -> 2; 4 and other types below 0x1000 -> -1; 0x1000 and above -> 1.
int32_t ES_GetEncoderPlaneCount(int32_t type);
// lines of the EdgeSinkSpec's encoder descriptor; 0 without one.
int32_t ES_GetEncoderLines(const EdgeSinkSpec* spec);
[[nodiscard]] EsEncoder* ES_CreateEncoder(int32_t type, int32_t option, int32_t inputFormat, int32_t planeBits1,
                                          int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                                          int32_t attributeCode2, const EsPixelFormat* format2, EsLinePool* pool,
                                          EsStream* output, EsStream* second, HB_HostContext* context);
// Types the registry does not know leave the slots alone.
void ES_SetEncoderOps(EsEncoder* encoder, const EdgeSinkSpec* spec);
void ES_SetEncoderTypeOps(EsEncoder* encoder, int32_t type);

const EsComponentSpec* ES_GetFilterSpec(int32_t type);
// Types 1-4, 7 and 8 have descriptors but no filter: null.
[[nodiscard]] EsEncoder* ES_CreateFilter(int32_t type, int32_t parameter, int32_t inputFormat, int32_t planeBits1,
                                         int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                                         int32_t attributeCode2, const EsPixelFormat* format2,
                                         EsEncoder* downstream, EsLinePool* pool, HB_HostContext* context);
void ES_SetFilterTypeOps(EsEncoder* filter, int32_t type);

// The merge of the chain's descriptors over first-generation ids; 0 when one is missing.
int32_t ES_MergeChainSpecs(EsComponentSpec* result, const int32_t filterTypes[ES_CHAIN_FILTERS],
                           int32_t encoderType);
// 1 for the formatter ids the registry knows; for 0 and 0x2000 the first-generation OVRA
// encoder's descriptor is folded into merged as well.
int32_t ES_CheckFormatterSpec(const EdgeSinkSpec* spec, EsComponentSpec* merged);
// lines and plane buffers add, margins take the larger value.
void ES_AddOVRAEncoderSpec(EsComponentSpec* merged);
[[nodiscard]] EsFormatter* ES_CreateFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t printerFlag,
                                              HB_WriteFunction write, int32_t resolutionX, int32_t resolutionY,
                                              HB_HostContext* context);
// 1 when the id is known, else 0 and the slots stay.
int32_t ES_SetFormatterOps(EsFormatter* formatter, int32_t id);
