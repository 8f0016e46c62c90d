// The OVRA2 line encoder (id 0x2001): copies each row behind a column of FF, walks it against the
// row before with its strict-match stage and hands runs coded by move-to-front place, literal
// pixels and table switches to its Huffman coder.
#pragma once
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink2/Codec2/ES2_LineEncoder.h"

// The plane parameters are the formatter's copies: a nonzero option is written into them.
[[nodiscard]] EsEncoder* ES2_CreateOVRA2Encoder(int32_t option, const EsComponentSpec* descriptor, int32_t inputFormat,
                                                int32_t planeBits1, int32_t attributeCode1,
                                                const EsPixelFormat* format1, Es2PlaneParams* params1,
                                                int32_t planeBits2, int32_t attributeCode2,
                                                const EsPixelFormat* format2, Es2PlaneParams* params2,
                                                EsLinePool* pool, HB_StreamArray* output, void* second,
                                                const uint8_t* levelTable, const uint8_t* classTable,
                                                HB_HostContext* memory);
void ES2_SetOVRA2EncoderOps(EsEncoder* encoder);
