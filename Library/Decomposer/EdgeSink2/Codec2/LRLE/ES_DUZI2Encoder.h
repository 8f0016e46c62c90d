// The DUZI2 line encoder (id 0x2002): walks each row against the row before with its
// strict-match stage and hands matches and literal pixels as tokens to its token packer.
#pragma once
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink2/Codec2/ES2_LineEncoder.h"

extern const Es2LineEncoderFamily ES2_DUZI2_LINES;

// The plane parameters are the formatter's copies: a nonzero option is written into them.
inline constexpr auto ES2_CreateDUZI2Encoder = ES2_CreateFamilyEncoder<ES2_DUZI2_LINES>;
inline constexpr auto ES2_SetDUZI2EncoderOps = ES2_SetFamilyEncoderOps<ES2_DUZI2_LINES>;
