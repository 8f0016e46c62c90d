// What the OVRA2 and DUZI2 coder tests share: a host with room for five 1 MiB buffers, the
// page's streams in memory, the six creators side by side, and bytes shown as hex or bits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeHuffmanPixelInterleave.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeHuffmanPlaneInterleave.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeHuffmanSymbolSeparation.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanPixelInterleave.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanPlaneInterleave.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanSymbolSeparation.h"
#include "Library/Decomposer/EdgeSink/EsTestHost.h"
#include "Library/Decomposer/EdgeSink/SifTestStreams.h"

inline constexpr EsPixelFormat es2Gray = {0, 1, 0, 0};
inline constexpr EsPixelFormat es2Cmyk = {4, 4, 0, 0};
inline constexpr EsPixelFormat es2RgbAlphaFirst = {2, 4, 1, 0};
inline constexpr EsPixelFormat es2RgbAlphaLast = {2, 4, 2, 0};
inline constexpr Es2PlaneParams es2Params = {1, 8, {3, 3, 3, 3}, 0};
// Levels of the object classes 0..3 (and twelve bytes nobody reads).
inline constexpr uint8_t es2Levels[16] = {0, 1, 3, 2};

enum class Es2Variant { pixel, plane, symbol };

struct Es2Modules {
    const char* ovra2;
    const char* duzi2;
};
Es2Modules Es2ModulePaths(Es2Variant variant);

// The first set holds format and attribute code, the second plain gray.
Es2HuffmanCoder* Es2MakeOvra2(Es2Variant variant, HB_HostContext* context, HB_StreamArray* output,
                              const EsPixelFormat* format, int32_t attributeCode = 0,
                              const uint8_t* levels = es2Levels);
Es2LrleCoder* Es2MakeDuzi2(Es2Variant variant, HB_HostContext* context, HB_StreamArray* output,
                           const EsPixelFormat* format, int32_t attributeCode = 0);

std::string Es2Hex(const std::string& bytes);
std::string Es2Bits(const std::string& bytes);
// The bits followed by 1 bits up to a whole byte.
std::string Es2Padded(std::string bits);
