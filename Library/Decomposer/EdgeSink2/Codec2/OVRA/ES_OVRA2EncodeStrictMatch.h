// The OVRA2 encoder's strict-match stage (matches named by move-to-front place, equal lengths
// going to the smaller place) and its coder selector.
#pragma once
#include "EdgeSink2/Codec2/ES2_StrictMatch.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2HuffmanCoder.h"

// The coder of both sets' coder word (1 pixel interleave, 4 plane interleave, 5 symbol
// separation); null for another word, for unequal words or when creation fails.
[[nodiscard]] Es2HuffmanCoder* ES2_CreateOVRA2Coder(int32_t planeBits1, int32_t attributeCode1,
                                                    const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                                    int32_t planeBits2, int32_t attributeCode2,
                                                    const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                                    HB_StreamArray* output, const uint8_t* levelTable,
                                                    HB_HostContext* memory);
