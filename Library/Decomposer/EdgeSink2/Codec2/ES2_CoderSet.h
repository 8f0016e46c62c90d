// What the six OVRA2 and DUZI2 coders share around their streams: the two plane parameter sets
// as a coder keeps them, the choice between them at page start, and the stream buffers.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"
#include "EdgeSink2/Codec2/ES2_BitStream.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;
struct HB_StreamArray;

struct Es2CoderSet {
    const Es2PlaneParams* params; // kept, not read
    int32_t planeBits;            // kept, not read
    int32_t attributeBits;        // n, the low byte of the attribute code; 0: no attribute
    int32_t attributePosition;    // top byte when n != 0: nonzero puts the attribute first
    int32_t attributeMask;        // 255 >> (((8 - n) mod 256) mod 32) when n != 0
    const EsPixelFormat* format;
};
static_assert(sizeof(Es2CoderSet) == 32);

Es2CoderSet ES2_MakeCoderSet(const Es2PlaneParams* params, int32_t planeBits, int32_t attributeCode,
                             const EsPixelFormat* format);

// A coder record of either family, cleared, with buffers 1 MiB buffers; null when an allocation
// fails, with nothing left allocated.
template <typename Coder>
[[nodiscard]] Coder* ES2_AllocCoder(HB_HostContext* memory, int32_t buffers);

// The stream count of a page in plane interleave or symbol separation: oneByte for colour spaces
// 0 and 1, cmyk for 4, 0 (refused) for any other or no format.
int32_t ES2_SplitStreamCount(const EsPixelFormat* format, int32_t oneByte, int32_t cmyk);

// count 1 MiB buffers from the HB pool; on failure frees those it got and answers -1.
[[nodiscard]] int32_t ES2_AllocStreams(HB_HostContext* context, Es2BitStream* streams, int32_t count);
void ES2_FreeStreams(HB_HostContext* context, Es2BitStream* streams, int32_t count);
// Empties count streams for a new page and opens that many streams of the output stream set
// (what the set answers is not examined).
void ES2_OpenStreams(HB_StreamArray* output, Es2BitStream* streams, int32_t count);
// The end of a page: count streams completed and written out in index order, then the output
// stream set closed. -1 when a last write, a full buffer's write earlier in the page or the close
// failed. returnAtFailedWrite: a failed last write returns at once, nothing more is written or
// closed.
int32_t ES2_CloseStreams(Es2BitStream* streams, int32_t count, const Es2StreamOutput& output,
                         const int32_t* fullLines, const int32_t* finalLines, bool returnAtFailedWrite);

template <typename Coder>
Coder* ES2_AllocCoder(HB_HostContext* memory, int32_t buffers)
{
    auto* coder = static_cast<Coder*>(HBS_Alloc(memory, sizeof(Coder)));
    if (coder == nullptr)
        return nullptr;
    *coder = Coder{};
    if (ES2_AllocStreams(memory, coder->streams, buffers) != 0) {
        HBS_Free(memory, coder);
        return nullptr;
    }
    return coder;
}
