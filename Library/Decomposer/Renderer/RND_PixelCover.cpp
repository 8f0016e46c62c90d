#include "RND_PixelCover.h"

#include <algorithm>
#include <bit>

#include "Imager/MEM_Manager.h"

// Spans gathered before the row's objects are painted: enough for a row of page-wide layers
// in one go; a row with more is painted a batch at a time, each batch hiding only within itself.
constexpr int32_t kMinSpans = 1024;

void RND_PixelCover_Init(RndPixelCover* cover, int32_t maxWidth)
{
    *cover = RndPixelCover{};
    cover->maxWidth = maxWidth;
    cover->gather = 1;
}

bool RND_PixelCover_Reserve(RndPixelCover* cover, MEM_Manager* memory)
{
    if (cover->spans != nullptr)
        return true;
    if (cover->refused != 0)
        return false;
    const int32_t capacity = std::max(cover->maxWidth, kMinSpans);
    cover->spans = static_cast<RndPixelSpan*>(MEM_Alloc(memory, static_cast<uint32_t>(capacity) * sizeof(RndPixelSpan)));
    cover->claimed = static_cast<uint64_t*>(MEM_Alloc(memory, static_cast<uint32_t>((cover->maxWidth + 63) / 64) * 8u));
    cover->ahead = static_cast<PmDlObject**>(MEM_Alloc(memory, static_cast<uint32_t>(capacity) * sizeof(PmDlObject*)));
    if (cover->spans == nullptr || cover->claimed == nullptr || cover->ahead == nullptr) {
        RND_PixelCover_Destroy(cover, memory);
        cover->refused = 1;
        return false;
    }
    cover->capacity = capacity;
    return true;
}

bool RND_PixelCover_Create(RndPixelCover* cover, MEM_Manager* memory, int32_t maxWidth)
{
    RND_PixelCover_Init(cover, maxWidth);
    return RND_PixelCover_Reserve(cover, memory);
}

void RND_PixelCover_Destroy(RndPixelCover* cover, MEM_Manager* memory)
{
    MEM_Free(memory, cover->spans);
    MEM_Free(memory, cover->claimed);
    MEM_Free(memory, cover->ahead);
    cover->spans = nullptr;
    cover->claimed = nullptr;
    cover->ahead = nullptr;
    cover->capacity = 0;
    cover->count = 0;
    cover->aheadCount = 0;
}

namespace {

// The bits of columns x0..x1 inside word w.
uint64_t MaskOf(int32_t w, int32_t x0, int32_t x1)
{
    const int32_t low = std::max(x0 - w * 64, 0);
    const int32_t high = std::min(x1 - w * 64, 63);
    return (~uint64_t{0} << low) & (~uint64_t{0} >> (63 - high));
}

// The first column of x0..x1 not claimed, or -1.
int32_t FirstFree(const uint64_t* claimed, int32_t x0, int32_t x1)
{
    for (int32_t w = x0 / 64; w <= x1 / 64; ++w) {
        const uint64_t free = ~claimed[w] & MaskOf(w, x0, x1);
        if (free != 0)
            return w * 64 + std::countr_zero(free);
    }
    return -1;
}

// The last column of x0..x1 not claimed; the caller knows there is one.
int32_t LastFree(const uint64_t* claimed, int32_t x0, int32_t x1)
{
    for (int32_t w = x1 / 64;; --w) {
        const uint64_t free = ~claimed[w] & MaskOf(w, x0, x1);
        if (free != 0 || w == x0 / 64)
            return w * 64 + 63 - std::countl_zero(free);
    }
}

// Claims x0..x1; the number of words it fills.
int32_t Claim(uint64_t* claimed, int32_t x0, int32_t x1)
{
    int32_t filled = 0;
    for (int32_t w = x0 / 64; w <= x1 / 64; ++w) {
        const uint64_t before = claimed[w];
        claimed[w] |= MaskOf(w, x0, x1);
        filled += before != ~uint64_t{0} && claimed[w] == ~uint64_t{0} ? 1 : 0;
    }
    return filled;
}

}  // namespace

int32_t RND_PixelCover_Resolve(RndPixelCover* cover, int32_t width)
{
    uint64_t* claimed = cover->claimed;
    const int32_t words = (width + 63) / 64;
    // The spans left to paint gather at the top, oldest first: painting them then asks no span
    // whether it was hidden, a test a busy row's spans answer at random.
    int32_t kept = cover->count;
    // Until the first cover nothing is claimed: the bits are cleared then, and a row of raster
    // operations alone costs no look at them. The columns past the width count as claimed, so
    // the row is covered once every word is full (counted without a bit count, which is a call
    // on the baseline instruction set).
    int32_t open = -1;  // words not yet full; -1 before the first cover
    for (int32_t i = cover->count - 1; i >= 0; --i) {
        RndPixelSpan span = cover->spans[i];
        if ((span.role & RND_SPAN_COVERS) != 0 && open < 0) {
            std::fill_n(claimed, words, uint64_t{0});
            if (width % 64 != 0)
                claimed[words - 1] = ~uint64_t{0} << (width % 64);
            open = words;
        }
        // A span inside one word (most of a busy row) is looked at once: what it claims beyond
        // its cut ends was claimed already.
        const auto x0 = static_cast<uint32_t>(span.x0);
        const auto x1 = static_cast<uint32_t>(span.x1);
        if (open >= 0 && x0 >> 6 == x1 >> 6) {
            uint64_t& word = claimed[x0 >> 6];
            const uint64_t bits = (~uint64_t{0} << (x0 & 63)) & (~uint64_t{0} >> (63 - (x1 & 63)));
            if ((span.role & RND_SPAN_HIDEABLE) != 0) {
                const uint64_t free = ~word & bits;
                if (free == 0)
                    continue;
                const auto base = static_cast<int32_t>(x0 & ~63u);
                span.x0 = base + std::countr_zero(free);
                span.x1 = base + 63 - std::countl_zero(free);
            }
            if ((span.role & RND_SPAN_COVERS) != 0 && word != ~uint64_t{0}) {
                word |= bits;
                open -= word == ~uint64_t{0} ? 1 : 0;
            }
            cover->spans[--kept] = span;
            continue;
        }
        if ((span.role & RND_SPAN_HIDEABLE) != 0 && open >= 0) {
            const int32_t first = open == 0 ? -1 : FirstFree(claimed, span.x0, span.x1);
            if (first < 0)
                continue;
            span.x0 = first;
            span.x1 = LastFree(claimed, first, span.x1);
        }
        if ((span.role & RND_SPAN_COVERS) != 0 && open != 0)
            open -= Claim(claimed, span.x0, span.x1);
        cover->spans[--kept] = span;
    }
    return kept;
}
