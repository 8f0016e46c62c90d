// The symbol-separated OVRA2 coder (coder value 5): symbols, runs and attributes on stream 0,
// the differences of component k on stream 1 + k (one component stream for one-byte pages,
// four for CMYK).
#pragma once
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2HuffmanCoder.h"

[[nodiscard]] Es2HuffmanCoder* ES2_CreateOVRA2SymbolCoder(int32_t planeBits1, int32_t attributeCode1,
                                                          const EsPixelFormat* format1,
                                                          const Es2PlaneParams* params1, int32_t planeBits2,
                                                          int32_t attributeCode2, const EsPixelFormat* format2,
                                                          const Es2PlaneParams* params2, HB_StreamArray* output,
                                                          const uint8_t* levelTable, HB_HostContext* memory);
