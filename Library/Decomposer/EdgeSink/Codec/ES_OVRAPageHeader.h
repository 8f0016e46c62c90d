// The page headers that stand before a page's first-generation OVRA code: the 32-byte form of a
// spooled page file (depth code 255), which carries the whole page format, and the 16-byte form
// of every other depth code, which carries the bits per pixel. Numbers are big-endian.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"

constexpr int32_t OVRA_SPOOL_HEADER_SIZE = 32;
constexpr int32_t OVRA_SHORT_HEADER_SIZE = 16;
inline constexpr uint8_t OVRA_SPOOL_MAGIC[4] = {0xC2, 0xC0, 0xCF, 0xBB};
inline constexpr uint8_t OVRA_SHORT_MAGIC[4] = {0xC2, 0xC0, 0xCF, 0xBA};
inline constexpr uint8_t OVRA_SPOOL_TRAILER[4] = {0x00, 0x00, 0x00, 0xFF};

// Writes the header the depth code asks for into out (room for 32 bytes): its size, or -1 when
// the short form has no bits-per-pixel value for the colour space.
int32_t ES_BuildOVRAPageHeader(uint8_t out[OVRA_SPOOL_HEADER_SIZE], int32_t depthCode, int32_t width, int32_t height,
                               const EsPixelFormat* format);
