#include "ES_SQ21Encode_EL_SQ21.h"

#include <algorithm>
#include <cstring>

#include "EdgeSink/ES_Message.h"
#include "ES_SQ21Encode_Diff.h"
#include "ES_SQ21Encode_MAEM.h"
#include "ES_SQ21Encoder.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Codec\\Square21\\src\\ES_SQ21Encode_EL_SQ21";

// Near matches within this many pixels of the row's end may have changed a pixel the sentinel
// is made from; p1 reaches further when it is larger.
constexpr int32_t sentinelReach = 32;

struct RasterLayout {
    Sq21ByteRange compared; // near search distance
    Sq21ByteRange copied;   // taken from the predictor on a near hit
    Sq21ByteRange fed;      // error feedback
    Sq21ByteRange coded;    // literal differences
};

// Byte 0 of the sentinel differs in bit k from what predictor entry k reads there.
template <int S>
void setSentinel(Sq21LineCoder* c)
{
    uint8_t* sentinel = c->currentRow + ptrdiff_t(c->width) * S;
    uint8_t v = 0;
    for (int32_t k = 0; k < SQ21_PREDICTORS; ++k)
        v |= uint8_t(~sentinel[ptrdiff_t(c->entries[k].offset) * S] & (1u << k));
    sentinel[0] = v;
}

// Pixels from p on that equal those from q on, up to the first that differs; at most limit
// pixels are read a word at a time, the sentinel stops the rest.
template <int S>
[[gnu::always_inline]] inline int32_t runLength(const uint8_t* p, const uint8_t* q, int32_t limit)
{
    constexpr int32_t perWord = 8 / S;
    int32_t n = 0;
    for (; n + perWord <= limit; n += perWord) {
        uint64_t a, b;
        std::memcpy(&a, p + ptrdiff_t(n) * S, 8);
        std::memcpy(&b, q + ptrdiff_t(n) * S, 8);
        if (uint64_t d = a ^ b; d != 0)
            return n + __builtin_ctzll(d) / (8 * S); // the lowest address is the lowest byte
    }
    while (ES_SQ21SamePixel<S>(p + ptrdiff_t(n) * S, q + ptrdiff_t(n) * S))
        ++n;
    return n;
}

// A pixel as a word, its bytes as they lie in memory.
template <int S>
[[gnu::always_inline]] inline uint32_t pixelWord(const uint8_t* p)
{
    if constexpr (S == 1) {
        return p[0];
    } else {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }
}

template <int S, Sq21ByteRange R>
[[gnu::always_inline]] inline int32_t distanceOf(uint32_t a, uint32_t b)
{
    if constexpr (S == 1)
        return std::abs(int32_t(a) - int32_t(b));
    else
        return ES_SQ21WordDistance<R.first, R.count>(a, b);
}

// The bytes of a range within a pixel word.
constexpr uint32_t byteMask(Sq21ByteRange r)
{
    return uint32_t(((uint64_t(1) << (8 * r.count)) - 1) << (8 * r.first));
}

// a - b in every byte on its own.
constexpr uint32_t byteDifferences(uint32_t a, uint32_t b)
{
    constexpr uint32_t high = 0x80808080u;
    return ((a | high) - (b & ~high)) ^ ((a ^ ~b) & high);
}

// The five predicted pixels are read once into words. Kind 0 (the pixel to the left) over a
// run is the run's first pixel repeated, so every kind is measured the same way. A winner is
// chosen over kinds and ranked by its order position: keys carry the position next to the
// length or distance, so that the longest run or the nearest pixel wins and a tie goes to the
// earlier position, as the order asks; the near key carries the predicted pixel too.
template <int S, RasterLayout L>
void codeRow(Sq21LineCoder* c, const uint8_t* row)
{
    ES_SQ21SetOffsets(c, ES_SQ21SelectRows(c));
    ES_SQ21ImportRow(c, row);
    const int32_t width = c->width;
    const int32_t reach = std::max(sentinelReach, c->p1);
    uint8_t* const cur = c->currentRow;
    int8_t* const err = c->currentErrors;
    ptrdiff_t offsets[SQ21_PREDICTORS];
    for (int32_t k = 0; k < SQ21_PREDICTORS; ++k)
        offsets[k] = ptrdiff_t(c->entries[k].offset) * S;
    int32_t feedback[4];
    std::memcpy(feedback, c->feedback, sizeof feedback);
    uint8_t tolerance[SQ21_TOLERANCE_ENTRIES];
    std::memcpy(tolerance, c->tolerance, sizeof tolerance);
    constexpr uint32_t copied = S == 1 ? 0xFFu : byteMask(L.copied);
    setSentinel<S>(c);
    Sq21TokenState st = ES_SQ21LoadTokens(c);
    Sq21Bits b = ES_SQ21LoadBits(c);
    int32_t score = 0;
    bool lastError = false;
    for (int32_t x = 0; x < width;) {
        uint8_t* p = cur + ptrdiff_t(x) * S;
        const uint32_t pixel = pixelWord<S>(p);
        uint32_t predicted[SQ21_PREDICTORS];
        #pragma GCC unroll 5
        for (int32_t k = 0; k < SQ21_PREDICTORS; ++k)
            predicted[k] = pixelWord<S>(p + offsets[k]);
        const int32_t t = st.pendingRun < SQ21_TOLERANCE_ENTRIES ? tolerance[st.pendingRun] : 0;
        // After a near match that left an error only the near match is tried again.
        if (t == 0 || !lastError) {
            uint32_t matching = 0;
            #pragma GCC unroll 5
            for (int32_t k = 0; k < SQ21_PREDICTORS; ++k)
                matching |= uint32_t(predicted[k] == pixel) << k;
            if (matching != 0) {
                // Near matches close to the end may have changed what the sentinel stands for.
                if (width - x < reach) [[unlikely]]
                    setSentinel<S>(c);
                const int32_t limit = width - x + 1; // up to the sentinel
                int32_t bestKey = 0;
                do {
                    int32_t k = __builtin_ctz(matching);
                    matching &= matching - 1;
                    int32_t n = runLength<S>(p, p + offsets[k], limit);
                    bestKey = std::max(bestKey, n << 3 | (7 - ES_SQ21PositionOf(st, k)));
                } while (matching != 0);
                const int32_t length = bestKey >> 3;
                ES_SQ21DecideRun(&st, b, 7 - (bestKey & 7), length, score);
                x += length;
                continue;
            }
        }
        if (t > 0) {
            uint64_t bestKey = UINT64_MAX;
            #pragma GCC unroll 5
            for (int32_t k = 0; k < SQ21_PREDICTORS; ++k) {
                uint64_t distance = uint64_t(distanceOf<S, L.compared>(pixel, predicted[k]));
                bestKey = std::min(bestKey, distance << 35 | uint64_t(ES_SQ21PositionOf(st, k)) << 32 | predicted[k]);
            }
            if (int32_t(bestKey >> 35) <= t) {
                const uint32_t q = uint32_t(bestKey);
                const uint32_t error = byteDifferences(pixel, q) & copied;
                const uint32_t taken = (pixel & ~copied) | (q & copied);
                lastError = error != 0;
                if constexpr (S == 1) {
                    err[x] = int8_t(error);
                    p[0] = uint8_t(taken);
                } else {
                    std::memcpy(err + ptrdiff_t(x) * S, &error, 4);
                    std::memcpy(p, &taken, 4);
                }
                if (taken == q) {
                    ES_SQ21DecideRun(&st, b, int32_t(bestKey >> 32) & 7, 1, score);
                    ++x;
                    continue;
                }
            }
            ES_SQ21FeedbackOf<S, L.fed.first, L.fed.count>(p, err + ptrdiff_t(x) * S, feedback);
        }
        if (st.pendingRun != 0) {
            ES_SQ21WritePending(&st, b);
            st.pendingRun = 0;
        }
        st.runFlag = 0;
        --score;
        ES_SQ21PutLiteralBytes(b, p, p - S, {L.coded.first, L.coded.count, 0}, 0,
                               es_sq21_tables::symbols[size_t(st.selector)][SQ21_LITERAL]);
        ++x;
    }
    cur[ptrdiff_t(width) * S] = uint8_t(c->fill);
    ES_SQ21StoreTokens(c, st);
    ES_SQ21StoreBits(c, b);
    ES_SQ21UpdateSelector(c, score);
    ++c->lines;
}

constexpr RasterLayout greyLayout = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
constexpr RasterLayout threeLayout = {{0, 3}, {0, 4}, {0, 3}, {0, 3}};
constexpr RasterLayout fourLayout = {{0, 4}, {0, 4}, {0, 4}, {0, 4}};
constexpr RasterLayout colourAttributeLayout = {{0, 3}, {0, 3}, {0, 3}, {0, 4}};
constexpr RasterLayout attributeColourLayout = {{1, 3}, {1, 3}, {0, 4}, {0, 4}};

void codeGreyRow(Sq21LineCoder* c, const uint8_t* row)
{
    codeRow<1, greyLayout>(c, row);
}
void codeThreeRow(Sq21LineCoder* c, const uint8_t* row)
{
    codeRow<4, threeLayout>(c, row);
}
void codeFourRow(Sq21LineCoder* c, const uint8_t* row)
{
    codeRow<4, fourLayout>(c, row);
}
void codeColourAttributeRow(Sq21LineCoder* c, const uint8_t* row)
{
    codeRow<4, colourAttributeLayout>(c, row);
}
void codeAttributeColourRow(Sq21LineCoder* c, const uint8_t* row)
{
    codeRow<4, attributeColourLayout>(c, row);
}

}

Sq21RasterCoder ES_SQ21GetRasterCoder(int32_t pixelType, int32_t, HB_HostContext* session)
{
    switch (pixelType) {
    case SQ21_GREY:
        return codeGreyRow;
    case SQ21_RGB_LOW:
    case SQ21_RGB_HIGH:
        return codeThreeRow;
    case SQ21_FOUR:
        return codeFourRow;
    case SQ21_RGB_ATTRIBUTE:
        return codeColourAttributeRow;
    case SQ21_ATTRIBUTE_RGB:
        return codeAttributeColourRow;
    default:
        ES_ReportFailure(session, modulePath, 719);
        return nullptr;
    }
}

void ES_SQ21ImportRow(Sq21LineCoder* c, const uint8_t* row)
{
    const int32_t width = c->width;
    uint8_t* out = c->currentRow;
    if (c->sourceShift == 0) {
        std::memcpy(out, row, size_t(width) * size_t(c->coderBytes));
    } else {
        const int32_t from = c->sourceShift > 0 ? 1 : 0;
        for (int32_t x = 0; x < width; ++x, out += 4, row += 4) {
            out[0] = row[from];
            out[1] = row[from + 1];
            out[2] = row[from + 2];
            out[3] = 0;
        }
    }
    std::memset(c->currentErrors, 0, size_t(width) * size_t(c->coderBytes));
}

int32_t ES_SQ21ExpandRuns(Sq21Encoder* e, EsLineNode* node)
{
    const int32_t space = e->pageFormat.colourSpace;
    uint8_t* p = node->pixels;
    int32_t pixelBytes;
    if (space == 0 || space == 1) {
        if (e->depth != 0) {
            ES_ReportFailure(e->session, modulePath, 445);
            return -1;
        }
        pixelBytes = 1;
    } else if (space == 2 || space == 3) {
        if (e->pageFormat.components != 4) {
            ES_ReportFailure(e->session, modulePath, 456);
            return -1;
        }
        pixelBytes = 4;
    } else if (space == 4) {
        if (e->depth != 0) {
            ES_ReportFailure(e->session, modulePath, 537);
            return -1;
        }
        pixelBytes = 4;
    } else {
        ES_ReportFailure(e->session, modulePath, 563);
        return -1;
    }
    const bool attribute = pixelBytes == 4 && e->depth != 0;
    const int32_t attributeByte = e->orderFlag != 0 ? 0 : 3;
    for (int32_t i = 0; i < node->runCount; ++i) {
        const EsRun& run = node->runs[i];
        const int32_t length = run.x1 - run.x0 + 1;
        if (!attribute) {
            if (!(run.attr & ES_RUN_IMAGE))
                ES_FillPixels(p, run.colour, pixelBytes, length);
        } else {
            uint8_t level = e->outputLevels[run.attr & ES_RUN_CLASS_MASK];
            if (!(run.attr & ES_RUN_IMAGE)) {
                uint8_t pixel[4];
                if (attributeByte == 3) {
                    std::memcpy(pixel, run.colour, 3);
                    pixel[3] = level;
                } else {
                    pixel[0] = level;
                    std::memcpy(pixel + 1, run.colour + 1, 3);
                }
                ES_FillPixels(p, pixel, 4, length);
            } else {
                for (int32_t x = 0; x < length; ++x)
                    p[x * 4 + attributeByte] = level;
            }
        }
        p += ptrdiff_t(length) * pixelBytes;
    }
    return 0;
}

int32_t ES_SQ21EncodeLineFullRaster(Sq21Encoder* e, EsLineNode* node)
{
    Sq21LineCoder* c = &e->coder;
    e->currentReference = node;
    if (ES_SQ21OpenLine(e) != 0)
        return -1;
    const int32_t start = c->outputLength;
    EsLineNode* copy = ES_GetLineNode(e->pool);
    if (copy == nullptr)
        return -1;
    ES_CopyLineNode(node, copy, c->coderBytes);
    e->currentReference = copy;
    if (ES_SQ21ExpandRuns(e, copy) != 0) {
        ES_ReportFailure(e->session, modulePath, 761);
        return -1;
    }
    e->rasterCoder(c, copy->pixels);
    const int32_t size = ES_SQ21CloseLine(e, start);
    if (e->pageBytes > e->pageTarget) {
        e->pageOverflow = 1;
        return 0;
    }
    return size > e->lineTarget ? 1 : 0;
}
