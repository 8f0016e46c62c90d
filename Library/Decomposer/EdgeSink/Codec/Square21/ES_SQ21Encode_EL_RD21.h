// The Round21 mode: every line is expanded into a pixel row and pushed through the image
// reducer; the rows the reducer releases are coded by the raster row coder. A line fails when
// a row of the window it released, but the window's last, came out over the line target.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"

struct Sq21Encoder;

// The mode line coder: the line-failed flag (once set it stays for the attempt), -1 when no
// node is free, the runs cannot be expanded or a released row found no room in the stream.
int32_t ES_SQ21EncodeLineRound21(Sq21Encoder* encoder, EsLineNode* node);
// The reducer's sink: codes one released row; context is the encoder.
void ES_SQ21CodeReducedLine(const uint8_t* row, void* context);
// The reducer of an attempt, its ring from the session; -1 when the block size is outside 1 to
// 16 (the row-size record holds 16) or the ring cannot be had.
[[nodiscard]] int32_t ES_SQ21CreateReducer(Sq21Encoder* encoder, int32_t width, int32_t height, int32_t blockSize,
                                           int32_t format, int32_t method);
void ES_SQ21FreeReducer(Sq21Encoder* encoder);
