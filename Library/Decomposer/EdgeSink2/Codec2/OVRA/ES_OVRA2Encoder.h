// The OVRA2 line encoder (id 0x2001): copies each row behind a column of FF, walks it against the
// row before with its strict-match stage and hands runs coded by move-to-front place, literal
// pixels and table switches to its Huffman coder.
#pragma once
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink2/Codec2/ES2_LineEncoder.h"

extern const Es2LineEncoderFamily ES2_OVRA2_LINES;

// The plane parameters are the formatter's copies: a nonzero option is written into them.
inline constexpr auto ES2_CreateOVRA2Encoder = ES2_CreateFamilyEncoder<ES2_OVRA2_LINES>;
inline constexpr auto ES2_SetOVRA2EncoderOps = ES2_SetFamilyEncoderOps<ES2_OVRA2_LINES>;
