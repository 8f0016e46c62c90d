// The pixel-interleaved OVRA2 coder (coder value 1): symbols, runs and every component of a
// literal on one stream, for one-byte, RGB (with or without an attribute) and CMYK pages.
#pragma once
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2HuffmanCoder.h"

[[nodiscard]] Es2HuffmanCoder* ES2_CreateOVRA2PixelCoder(int32_t planeBits1, int32_t attributeCode1,
                                                         const EsPixelFormat* format1,
                                                         const Es2PlaneParams* params1, int32_t planeBits2,
                                                         int32_t attributeCode2, const EsPixelFormat* format2,
                                                         const Es2PlaneParams* params2, HB_StreamArray* output,
                                                         const uint8_t* levelTable, HB_HostContext* memory);
