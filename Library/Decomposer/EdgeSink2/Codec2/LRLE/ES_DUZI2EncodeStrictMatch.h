// The DUZI2 encoder's strict-match stage (matches named by candidate id, equal lengths going to
// the earlier candidate) and its coder selector.
#pragma once
#include "EdgeSink2/Codec2/ES2_StrictMatch.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2LrleCoder.h"

// The coder of both sets' coder word (1 pixel interleave, 4 plane interleave, 5 symbol
// separation); null for another word, for unequal words or when creation fails.
[[nodiscard]] Es2LrleCoder* ES2_CreateDUZI2Coder(int32_t planeBits1, int32_t attributeCode1,
                                                 const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                                 int32_t planeBits2, int32_t attributeCode2,
                                                 const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                                 HB_StreamArray* output, const uint8_t* levelTable,
                                                 HB_HostContext* memory);
