// The reference-run line coders: the lossless mode and the image-reduction mode code a line
// from its run list and image pixels as predictor runs and literal pixels. The image-reduction
// mode works on its own copy of the line, in which a class-2 pixel may take a predictor's value
// within the run tolerance; the copy is what is coded and what the next line refers to.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"

struct Sq21Encoder;
struct Sq21LineCoder;

// Mode 0: the node itself becomes the current reference.
int32_t ES_SQ21EncodeLineOVRA(Sq21Encoder* encoder, EsLineNode* node);
// Mode 1: a copy from the pool becomes the current reference; -1 when the pool has none.
int32_t ES_SQ21EncodeLineImageReduction(Sq21Encoder* encoder, EsLineNode* node);
// The runs before the first and after the last run of line, read as fill beyond both ends,
// the one on the right starting with a byte that no predictor reads at the line's end.
void ES_SQ21BuildGuardRuns(Sq21Encoder* encoder, EsLineNode* line, const EsLineNode* above);
// That first byte: unlike byte 0 of the pixel above the last one (above), of the last pixel
// (last), of the fill and of the pixel p1 to the left of the guard (far).
uint8_t ES_SQ21GuardByte(uint8_t above, uint8_t last, uint8_t fill, uint8_t far);
