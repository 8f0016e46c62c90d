// Reordering the colour components of a row in place, between pixel formats of one colour space.
#pragma once
#include <cstdint>

#include "ES_LineNode.h"

// Codes of the bytes of a pixel: RGB 0 red, 1 green, 2 blue; CMYK 0 cyan .. 3 black.
constexpr int32_t ES_CODE_EXTRA = -1;   // the extra (alpha) byte
constexpr int32_t ES_CODE_MISSING = -2; // the source has no such byte: it becomes 0
constexpr int32_t ES_CODE_NO_BYTE = -3; // the pixel has no fourth byte

// The four byte codes of an RGB or CMYK format; -1 for a format the table does not hold.
int32_t ES_FormatCodes(const EsPixelFormat* format, int32_t codes[4]);
// table[i] = source byte of destination byte i (negative: 0). -1 when the colour spaces differ.
int32_t ES_BuildReorderTable(const EsPixelFormat* source, const EsPixelFormat* destination, int32_t table[4]);
// Rewrites pixels and run colours in place from sourceSize to destinationSize (1, 3 or 4) bytes
// per pixel; image-run pointers follow their pixels. 1 for an unsupported combination.
int32_t ES_ReorderLineNode(EsLineNode* node, int32_t sourceSize, int32_t destinationSize, const int32_t table[4],
                           int32_t invert);
