// The Null2 encoder (0x2000), the second-generation counterpart of the Null encoder, whose
// record and selection it shares. It checks and expands the rows it is given but writes
// nothing: no formatter of the system takes it, so it keeps no stream either.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_Stage.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;
struct HB_StreamArray;

inline constexpr EsComponentSpec ES_NULL2_ENCODER_SPEC = {7, 0, 0, 0, 0, 0, 1, 1};

// Takes no pool reference: Destroy gives back the one its creator handed it.
[[nodiscard]] EsEncoder* ES2_CreateNull2Encoder(int32_t option, const EsComponentSpec* descriptor,
                                                int32_t inputFormat, int32_t planeBits1, int32_t attributeCode1,
                                                const EsPixelFormat* format1, Es2PlaneParams* params1,
                                                int32_t planeBits2, int32_t attributeCode2,
                                                const EsPixelFormat* format2, Es2PlaneParams* params2,
                                                EsLinePool* pool, HB_StreamArray* output, void* second,
                                                const uint8_t* levelTable, const uint8_t* levelTable2,
                                                HB_HostContext* context);
void ES2_SetNull2EncoderOps(EsEncoder* encoder);
// 1 when format equals the selected set's format, else reports the first difference and 0.
int32_t ES2_CheckNull2Format(EsEncoder* encoder, const EsPixelFormat* format);
