// The DUZI2 token packer: empties the encoder's token buffer into its coder, joining up to 32
// literals into one group, two short tokens into a pair record, and a regular alternation of
// short left copies and literals into a pattern record with its list of literal values.
#pragma once
#include "EdgeSink2/Codec2/ES2_LineEncoder.h"

// The forms for 1-byte and 4-byte pixels; both answer the buffer's start and leave it empty.
Es2Token* ES2_DUZI2PackTokens8(Es2DUZI2Encoder* encoder);
Es2Token* ES2_DUZI2PackTokens32(Es2DUZI2Encoder* encoder);
