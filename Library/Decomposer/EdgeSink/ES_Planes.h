// Splitting rows into one row per colour component and merging them back.
#pragma once
#include <cstdint>

#include "ES_LineNode.h"
#include "ES_LinePool.h"

// Byte k of every pixel into planes[k] of a planar buffer. 1 for a pixel size other than 1, 3, 4.
int32_t ES_LineNodeToPlanes(const EsLineNode* node, EsPlaneBuffer* buffer, int32_t pixelSize);
int32_t ES_SplitPlanes(const uint8_t* interleaved, uint8_t* const planes[4], int32_t count, int32_t components);
// bitsPerComponent 8: count pixels of one byte per plane. bitsPerComponent 1: count pixels of
// one bit per plane, most significant bit first, rounded up to whole bytes; the output packs
// each pixel's plane bits after each other. 1 for an unsupported combination.
int32_t ES_MergePlanes(const uint8_t* const planes[4], uint8_t* interleaved, int32_t bitsPerComponent, int32_t count,
                       int32_t components);
