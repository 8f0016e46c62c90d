#include "RND_RunConvert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CST_Pipeline.h"
#include "RND_Colour.h"
#include "RND_DLRenderer.h"
#include "RND_Report.h"

static const char kUnit[] = "Library/Decomposer/Renderer/RND_RunConvert.cpp";

static_assert(offsetof(EsRun, attr) == 0 && offsetof(EsRun, x0) == 4 && offsetof(EsRun, x1) == 6 &&
              offsetof(EsRun, colour) == 8 && sizeof(EsRun) == 16);

namespace {

// The overlay's runs as they are collected: merged as they come, each as two words (a run put
// together field by field and then copied whole stalls on every copy).
struct OverlayWriter {
    EsRun* out;
    int32_t count = 0;
    int32_t collected = 0;  // before merging: the runs of a row never exceed its width
    uint64_t lastHead = ES_RUN_IMAGE;  // before the first run: absorbs nothing
    uint32_t lastColour = 0;

    // False when the runs would not fit a row.
    bool put(uint64_t head, uint64_t colour, int32_t limit)
    {
        if (collected++ == limit)
            return false;
        const auto attr = static_cast<uint32_t>(head);
        const auto x0 = static_cast<int16_t>(head >> 32);
        if (((attr | static_cast<uint32_t>(lastHead)) & ES_RUN_IMAGE) == 0 && attr == static_cast<uint32_t>(lastHead) &&
            static_cast<int16_t>(lastHead >> 48) + 1 == x0 && static_cast<uint32_t>(colour) == lastColour) {
            // The run in hand takes the new end.
            lastHead = (lastHead & 0x0000FFFFFFFFFFFFu) | (head & 0xFFFF000000000000u);
            std::memcpy(&out[count - 1], &lastHead, sizeof lastHead);
            return true;
        }
        std::memcpy(&out[count], &head, sizeof head);
        std::memcpy(out[count].colour, &colour, sizeof colour);
        ++count;
        lastHead = head;
        lastColour = static_cast<uint32_t>(colour);
        return true;
    }
};

uint64_t HeadOf(const EsRun& run, int32_t x0, int32_t x1)
{
    return run.attr | uint64_t{static_cast<uint16_t>(x0)} << 32 | uint64_t{static_cast<uint16_t>(x1)} << 48;
}

uint64_t ColourOf(const EsRun& run)
{
    uint64_t colour;
    std::memcpy(&colour, run.colour, sizeof colour);
    return colour;
}

}  // namespace

// The runs of the overlay in x order: fresh runs, and background pieces where fresh has a gap,
// equal solid neighbours merged; image runs point at their pixels in the node. False when
// they would not fit a row.
static bool CollectOverlay(const RndDLRenderer* r, const EsLineNode* node, const EsLineNode* fresh,
                           OverlayWriter& writer, size_t pixel)
{
    int32_t below = 0;
    auto put = [&](const EsRun& run, int32_t x0, int32_t x1) {
        const uint64_t colour = (run.attr & ES_RUN_IMAGE) != 0
                                    ? reinterpret_cast<uintptr_t>(node->pixels + static_cast<size_t>(x0) * pixel)
                                    : ColourOf(run);
        return writer.put(HeadOf(run, x0, x1), colour, r->maxWidth);
    };
    for (int32_t i = 0; i < fresh->runCount; ++i) {
        const EsRun& run = fresh->runs[i];
        if ((run.attr & ES_RUN_CLASS_MASK) == ES_RUN_BACKGROUND) {
            while (below < node->runCount && node->runs[below].x1 < run.x0)
                ++below;
            for (int32_t k = below; k < node->runCount && node->runs[k].x0 <= run.x1; ++k) {
                const EsRun& piece = node->runs[k];
                if (!put(piece, std::max(piece.x0, run.x0), std::min(piece.x1, run.x1)))
                    return false;
            }
        } else {
            if (!put(run, run.x0, run.x1))
                return false;
            if ((run.attr & ES_RUN_IMAGE) != 0)
                std::memcpy(node->pixels + run.x0 * pixel, fresh->pixels + run.x0 * pixel,
                            static_cast<size_t>(run.x1 - run.x0 + 1) * pixel);
        }
        if (run.x1 >= r->width - 1)
            break;
    }
    return true;
}

int32_t RND_DLRenderer_OverlayRuns(RndDLRenderer* r, EsLineNode* node, const EsLineNode* fresh, EsLineNode* work,
                                   int32_t bytesPerPixel)
{
    OverlayWriter writer{work->runs};
    if (!CollectOverlay(r, node, fresh, writer, static_cast<size_t>(bytesPerPixel))) {
        RND_ERROR(r->memory);
        return 1;
    }
    int32_t image = ES_IMAGE_NONE;
    for (int32_t i = 0; i < writer.count && image == ES_IMAGE_NONE; ++i)
        if ((work->runs[i].attr & ES_RUN_IMAGE) != 0)
            image = ES_IMAGE_MIXED;
    std::memcpy(node->runs, work->runs, static_cast<size_t>(writer.count) * sizeof(EsRun));
    node->runCount = writer.count;
    node->imageKind = image;
    return 0;
}

// Moves byte k of every 4-byte pixel to byte positions[k]; src and dst may be the same.
static void PlacePixels(const RndDLRenderer* r, const uint8_t* src, uint8_t* dst, uint32_t count)
{
    if (src != dst)
        std::memmove(dst, src, 4 * static_cast<size_t>(count));
    RND_PlacePixels(r->positions, dst, count);
}

// Pixels of a run in the list's 32-bit layout, into the output format at dst.
static int32_t ConvertPixels(const RndDLRenderer* r, const CstColorConverter* converter, uint8_t* src, uint8_t* dst,
                          uint32_t count, int32_t objectClass)
{
    const int32_t bytes = r->pixelSize;
    uint8_t* in[4] = {src, src + 1, src + 2, src + 3};
    if (bytes == 4) {
        // Converted in the list's order first, then each pixel's bytes are placed.
        uint8_t* out[4] = {dst, dst + 1, dst + 2, dst + 3};
        const CstSpan source{4, 4, count, in};
        const CstSpan destination{4, 4, count, out};
        if (CST_ConvertSpan(converter, &source, &destination, objectClass) != 0)
            return -1;
        if (r->identity == 0)
            PlacePixels(r, dst, dst, count);
        return 0;
    }
    // Narrower pixels trail their source, so converting in place from the left is safe.
    uint8_t* out[4];
    for (int32_t k = 0; k < 4; ++k)
        out[k] = dst + (r->identity != 0 || k >= bytes ? std::min(k, bytes - 1) : r->positions[k]);
    const CstSpan source{4, 4, count, in};
    const CstSpan destination{static_cast<int16_t>(bytes), static_cast<int16_t>(bytes), count, out};
    return CST_ConvertSpan(converter, &source, &destination, objectClass);
}

// The list's colour bits of every pixel; on RGB pages the fourth byte is no colour.
static void MaskPixels(uint8_t* pixels, uint32_t count, uint32_t mask)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: the whole page's pixels pass here on a fallback's rows.
    const __m128i bits = _mm_set1_epi32(static_cast<int32_t>(mask));
    for (; i + 4 <= count; i += 4) {
        auto* p = reinterpret_cast<__m128i*>(pixels + 4 * static_cast<size_t>(i));
        _mm_storeu_si128(p, _mm_and_si128(_mm_loadu_si128(p), bits));
    }
#endif
    for (; i < count; ++i) {
        uint32_t value;
        std::memcpy(&value, pixels + 4 * static_cast<size_t>(i), 4);
        value &= mask;
        std::memcpy(pixels + 4 * static_cast<size_t>(i), &value, 4);
    }
}

namespace {

// The last two solid colours converted in a row, with their class: a busy row's runs take
// turns between a few colours (lines and the paper between them).
struct ConvertedColours {
    uint32_t in[2];
    uint32_t out[2];
    int32_t objectClass[2] = {-1, -1};
    int32_t older = 0;

    int32_t find(uint32_t colour, int32_t cls) const
    {
        for (int32_t k = 0; k < 2; ++k)
            if (objectClass[k] == cls && in[k] == colour)
                return k;
        return -1;
    }
    void keep(uint32_t colour, int32_t cls, uint32_t converted)
    {
        in[older] = colour;
        out[older] = converted;
        objectClass[older] = cls;
        older ^= 1;
    }
};

}  // namespace

int32_t RND_DLRenderer_ConvertRuns(RndDLRenderer* r, EsLineNode* node, const CstColorConverter* converter)
{
    const uint32_t mask = r->dlColourMask;
    if (converter == nullptr && r->identity != 0 && mask == 0xFFFFFFFF)
        return 0;
    const int32_t bytes = r->pixelSize;
    ConvertedColours converted;
    for (int32_t i = 0; i < node->runCount; ++i) {
        EsRun& run = node->runs[i];
        const int32_t objectClass = static_cast<int32_t>(run.attr & ES_RUN_CLASS_MASK);
        if ((run.attr & ES_RUN_IMAGE) == 0) {
            uint32_t colour;
            std::memcpy(&colour, run.colour, 4);
            colour &= mask;
            const int32_t known = converted.find(colour, objectClass);
            if (known >= 0) {
                std::memcpy(run.colour, &converted.out[known], 4);
                continue;
            }
            std::memcpy(run.colour, &colour, 4);
            if (RND_OutputColour(run.colour, converter, objectClass, r->positions, r->identity, bytes) != 0) {
                RND_ERROR(r->memory);
                return 1;
            }
            uint32_t out;
            std::memcpy(&out, run.colour, 4);
            converted.keep(colour, objectClass, out);
            continue;
        }
        uint8_t* src = run.image;
        uint8_t* dst = node->pixels + run.x0 * bytes;
        const auto count = static_cast<uint32_t>(run.x1 - run.x0 + 1);
        if (mask != 0xFFFFFFFF)
            MaskPixels(src, count, mask);
        run.image = dst;
        if (converter != nullptr) {
            if (ConvertPixels(r, converter, src, dst, count, objectClass) != 0) {
                RND_ERROR(r->memory);
                return 1;
            }
        } else if (bytes != 4) {
            // Unconverted list pixels have four bytes to place.
            RND_ERROR(r->memory);
        } else {
            PlacePixels(r, src, dst, count);
        }
    }
    return 0;
}
