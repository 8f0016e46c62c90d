// The OVRA2 encoder's strict-match stage (matches named by move-to-front place, equal lengths
// going to the smaller place) and its coder selector.
#pragma once
#include "EdgeSink2/Codec2/ES2_StrictMatchForms.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanPixelInterleave.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanPlaneInterleave.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanSymbolSeparation.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2HuffmanCoder.h"

// The coder of both sets' coder word (1 pixel interleave, 4 plane interleave, 5 symbol
// separation); null for another word, for unequal words or when creation fails.
inline constexpr Es2CoderFactory<Es2HuffmanCoder> ES2_CreateOVRA2Coder =
    ES2_CreateSelectedCoder<Es2HuffmanCoder, ES2_CreateOVRA2PixelCoder, ES2_CreateOVRA2PlaneCoder,
                            ES2_CreateOVRA2SymbolCoder>;
