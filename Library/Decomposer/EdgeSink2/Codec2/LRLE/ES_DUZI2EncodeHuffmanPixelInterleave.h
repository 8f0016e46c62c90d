// The DUZI2 coder in pixel interleave (coder value 1): one stream, record heads each followed by
// its pixel bytes.
#pragma once
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2LrleCoder.h"

[[nodiscard]] Es2LrleCoder* ES2_CreateDUZI2PixelCoder(int32_t planeBits1, int32_t attributeCode1,
                                                      const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                                      int32_t planeBits2, int32_t attributeCode2,
                                                      const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                                      HB_StreamArray* output, const uint8_t* levelTable,
                                                      HB_HostContext* memory);
