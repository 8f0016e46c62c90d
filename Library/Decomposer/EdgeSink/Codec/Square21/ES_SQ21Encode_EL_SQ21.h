// Raster line coding (the full-raster mode): a line's runs are expanded into a pixel row, and
// the row is coded by a near-lossless predictor coder over two work rows: the longest exact
// predictor run, else a predictor within the run tolerance taken in place of the pixel (its
// error kept), else a literal after the neighbouring errors are added.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"
#include "ES_SQ21LineCoder.h"

struct HB_HostContext;
struct Sq21Encoder;

// Codes one row of width pixels in the page's source layout.
using Sq21RasterCoder = void (*)(Sq21LineCoder* coder, const uint8_t* row);

// By pixel type; null (reported) for a type without one. The feature word is not consulted.
Sq21RasterCoder ES_SQ21GetRasterCoder(int32_t pixelType, int32_t feature, HB_HostContext* session);
// Copies the row into the current work row (types 4 and 5 move the colour into bytes 0 to 2
// and clear byte 3) and clears the current error row.
void ES_SQ21ImportRow(Sq21LineCoder* coder, const uint8_t* row);
// Writes the colour runs of the node into its pixel row (and at depth 8 the attribute into
// every pixel); non-zero, reported, for a format the coder does not take.
int32_t ES_SQ21ExpandRuns(Sq21Encoder* encoder, EsLineNode* node);
// The mode line coder of the full-raster mode.
int32_t ES_SQ21EncodeLineFullRaster(Sq21Encoder* encoder, EsLineNode* node);
