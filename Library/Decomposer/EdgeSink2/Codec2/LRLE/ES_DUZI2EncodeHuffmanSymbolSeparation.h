// The DUZI2 coder in symbol separation (coder value 5): record heads on stream 0, component k of
// the pixel bytes on stream 1 + k (one component stream for one-byte pages, four for CMYK).
#pragma once
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2LrleCoder.h"

[[nodiscard]] Es2LrleCoder* ES2_CreateDUZI2SymbolCoder(int32_t planeBits1, int32_t attributeCode1,
                                                      const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                                      int32_t planeBits2, int32_t attributeCode2,
                                                      const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                                      HB_StreamArray* output, const uint8_t* levelTable,
                                                      HB_HostContext* memory);
