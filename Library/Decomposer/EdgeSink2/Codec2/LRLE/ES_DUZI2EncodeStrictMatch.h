// The DUZI2 encoder's strict-match stage (matches named by candidate id, equal lengths going to
// the earlier candidate) and its coder selector.
#pragma once
#include "EdgeSink2/Codec2/ES2_StrictMatchForms.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeHuffmanPixelInterleave.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeHuffmanPlaneInterleave.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeHuffmanSymbolSeparation.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2LrleCoder.h"

// The coder of both sets' coder word (1 pixel interleave, 4 plane interleave, 5 symbol
// separation); null for another word, for unequal words or when creation fails.
inline constexpr Es2CoderFactory<Es2LrleCoder> ES2_CreateDUZI2Coder =
    ES2_CreateSelectedCoder<Es2LrleCoder, ES2_CreateDUZI2PixelCoder, ES2_CreateDUZI2PlaneCoder,
                            ES2_CreateDUZI2SymbolCoder>;
