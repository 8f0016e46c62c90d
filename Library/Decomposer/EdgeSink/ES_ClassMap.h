// Row operations by object class: tagging the extra byte, keeping one class, painting a map.
#pragma once
#include <cstdint>

#include "ES_LineNode.h"

// Writes tags[class] into the extra byte of every pixel of a 4-byte RGB row with an extra byte;
// colour runs are expanded. -1 for any other format.
int32_t ES_TagLineNodeClass(EsLineNode* node, const EsPixelFormat* format, const uint8_t tags[4]);
// Keeps the pixels of one object class and blanks the rest. -1 for an unknown space, 1 for an
// unsupported pixel size.
int32_t ES_ExtractClass(EsLineNode* node, const EsPixelFormat* format, int32_t objectClass);
// Paints every run in its class colour (lighter for image runs). -1 for a one-byte space or an
// unknown component order, 1 for another unsupported format.
int32_t ES_PaintClassMap(EsLineNode* node, const EsPixelFormat* format);
