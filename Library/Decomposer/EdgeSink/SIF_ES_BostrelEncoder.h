// The Bostrel encoder (first-generation encoder type 0x1000): every row goes to the output
// stream as it is, packed pixels of the selected set, one row's bytes per row. Its record is
// the Null encoder's.
#pragma once
#include <cstdint>

#include "ES_ComponentSpec.h"
#include "ES_NullEncoder.h"
#include "ES_Stage.h"
#include "ES_Stream.h"

constexpr int32_t SIF_BOSTREL_ENCODER_ID = 0x1000;
// Takes interleaved plane buffers (and line nodes, which every encoder takes), keeps no rows.
inline constexpr EsComponentSpec SIF_BOSTREL_SPEC = {ES_FORMAT_INTERLEAVED, 0, 0, 0, 0, 0, 1, 1};

using SIF_BostrelEncoder = EsNullEncoder;

// Takes no pool reference: Destroy gives back the one its creator handed it.
[[nodiscard]] EsEncoder* SIF_CreateBostrelEncoder(int32_t option, int32_t inputFormat, int32_t planeBits1,
                                                  int32_t attributeCode1, const EsPixelFormat* format1,
                                                  int32_t planeBits2, int32_t attributeCode2,
                                                  const EsPixelFormat* format2, EsLinePool* pool, EsStream* output,
                                                  EsStream* second, HB_HostContext* context);
void SIF_SetBostrelEncoderOps(EsEncoder* encoder);
