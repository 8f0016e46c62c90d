// The sample job's entry points routed through the decomposer bridge's wrappers: the handle the
// job hands each call is the output channel, and every call the graphics library makes goes
// through its hbb_* wrapper in the wrapper's own form (colour bytes back to 0x00RRGGBB, images as
// a header and their data in pieces). The calls the graphics library never makes (scanlines,
// glyph records, logical fonts, the font register) go straight to the bound decomposer.
#pragma once
#include "SampleBlocks.h"

struct OutputChannel;

SjEntries BridgeEntries();
inline HB_Handle BridgeHandle(OutputChannel* channel)
{
    return reinterpret_cast<HB_Handle>(channel);
}
// The image data pieces each drawn image is sent in.
constexpr uint32_t kBridgePiece = 1000;
