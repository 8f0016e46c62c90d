// The DUZI2 coder in plane interleave (coder value 4): one stream for one-byte pages; four for
// CMYK, each with every record head and component k of the pixel bytes.
#pragma once
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2LrleCoder.h"

[[nodiscard]] Es2LrleCoder* ES2_CreateDUZI2PlaneCoder(int32_t planeBits1, int32_t attributeCode1,
                                                      const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                                      int32_t planeBits2, int32_t attributeCode2,
                                                      const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                                      HB_StreamArray* output, const uint8_t* levelTable,
                                                      HB_HostContext* memory);
