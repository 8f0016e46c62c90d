/*
 * Codes each line of four-byte pixels as big-endian words that skip, repeat or list pixels, with
 * the line before it as reference, and writes the result to a stream behind a small record.
 * StartPage sets the width and clears the page state, EncodeLine then takes the nodes in page
 * order, and EndPage flushes. The node last accepted stays with the encoder as the reference until
 * a later call returns it to the pool. Blank lines produce no bytes of their own; they are counted
 * and reported in the next record.
 */
#include "ES_RGBRunEncoder.h"

#include <algorithm>
#include <cstring>

#include "Imager/HBS_HostContext.h"

namespace {

constexpr int32_t pixelBytes = 4;

EsRgbRunEncoder* asRgbRun(EsEncoder* e)
{
    // Valid only while ops is the first member of EsRgbRunEncoder, as the creator hands out the
    // address of ops.
    return reinterpret_cast<EsRgbRunEncoder*>(e);
}

uint32_t load(const uint8_t* pixel)
{
    uint32_t value;
    std::memcpy(&value, pixel, sizeof value);
    return value;
}

// Bytes 2, 1, 0 of a pixel or colour word as the low 24 bits.
uint32_t colourOf(const uint8_t* c)
{
    return uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
}

// A write cursor without bounds checks: it relies on the capacity test in startPage and the run
// test in encodeLine.
struct Out {
    uint8_t* p;

    void word(uint32_t w)
    {
        p[0] = uint8_t(w >> 24);
        p[1] = uint8_t(w >> 16);
        p[2] = uint8_t(w >> 8);
        p[3] = uint8_t(w);
        p += 4;
    }
    void colour(const uint8_t* c)
    {
        p[0] = c[2];
        p[1] = c[1];
        p[2] = c[0];
        p += 3;
    }

    // A short run when the skip fits 4 bits and the count 3, else a long run with its colour.
    void run(uint32_t skip, uint32_t count, const uint8_t* c)
    {
        if (skip == 0 && count == 0)
            return;
        if (skip <= 15 && count <= 7) {
            // Bit 31 marks the short form, with the skip in bits 27 to 30, the count in 24 to 26
            // and the colour below. Skip 2 with count 3 starts with byte 0x93.
            word(0x80000000u | skip << 27 | count << 24 | colourOf(c));
            return;
        }
        // The count has the 14 bits below the skip, so it must stay under 16384 or it would spill
        // into the skip field.
        word(0x40000000u | skip << 14 | count);
        if (count > 0)
            word(colourOf(c));
    }

    void pureSkip(uint32_t skip, const uint8_t* c)
    {
        static constexpr uint8_t none[4] = {};
        if (skip == 0)
            return;
        // A short skip is a short run with count 0, so its colour bits cover no pixels; the long
        // form carries no colour at all.
        if (skip <= 15)
            word(0x80000000u | skip << 27 | colourOf(c != nullptr ? c : none));
        else
            word(0x40000000u | skip << 14);
    }

    // n pixels four bytes apart: short runs of one for up to three pixels behind a short skip,
    // else one literal word, the colours and zero bytes up to the next word.
    void literal(uint32_t skip, const uint8_t* pixels, uint32_t n)
    {
        if (n == 0) {
            pureSkip(skip, nullptr);
            return;
        }
        if (n >= 4 || skip > 15) {
            // Both top bits clear mark a literal. Five pixels take 4 + 15 + 1 = 20 bytes: 3n + n %
            // 4 is a multiple of four, so the output stays in whole words.
            word(skip << 14 | n);
            for (uint32_t i = 0; i < n; ++i)
                colour(pixels + i * pixelBytes);
            for (uint32_t i = 0; i < n % 4; ++i)
                *p++ = 0;
            return;
        }
        // One word per pixel is shorter here: three pixels take 12 bytes, against 16 as a padded
        // literal.
        for (uint32_t i = 0; i < n; ++i)
            run(i == 0 ? skip : 0, 1, pixels + i * pixelBytes);
    }
};

enum class Mode { Literal, Run, Skip };

// Pixels of one image piece; with a previous line (above), pixels equal to the one above are
// skipped as well.
void encodeSpan(Out& out, const uint8_t* pixels, const uint8_t* above, int32_t count, uint32_t skip)
{
    auto px = [pixels](int32_t i) { return load(pixels + i * pixelBytes); };
    auto up = [above](int32_t i) { return load(above + i * pixelBytes); };
    auto at = [pixels](int32_t i) { return pixels + i * pixelBytes; };
    // A lone pixel has no right neighbour to compare with, so it is coded outright, even when it
    // equals the one above.
    if (count == 1) {
        out.literal(skip, pixels, 1);
        return;
    }
    Mode mode = Mode::Literal;
    int32_t start = 0; // of the literal or the run
    // At pixel i, neither equal to the one above (when that is checked): a run or a literal.
    auto begin = [&](int32_t i) {
        start = i;
        mode = px(i) == px(i + 1) ? Mode::Run : Mode::Literal;
    };
    const int32_t last = count - 1;
    // Stops before the last pixel because a step may look one pixel ahead; the switch after the
    // loop places that pixel. Without a line above, A A B C gives a run of two A, then B and C as
    // a literal.
    for (int32_t i = 0; i < last; ++i) {
        const uint32_t here = px(i);
        switch (mode) {
        case Mode::Literal: // holds start .. i - 1
            if (above != nullptr && here == up(i)) {
                // The literal may be empty at the start of a piece; the call then writes just the
                // skip carried in, and counting restarts at this pixel.
                out.literal(skip, at(start), uint32_t(i - start));
                skip = 1;
                mode = Mode::Skip;
            } else if (here == px(i + 1)) {
                out.literal(skip, at(start), uint32_t(i - start));
                skip = 0;
                start = i;
                mode = Mode::Run;
            }
            break;
        case Mode::Run: // holds start .. i - 1
            if (here == px(i - 1))
                break;
            out.run(skip, uint32_t(i - start), at(start));
            skip = 0;
            if (above != nullptr && here == up(i)) {
                skip = 1;
                mode = Mode::Skip;
            } else {
                begin(i);
            }
            break;
        case Mode::Skip:
            if (here == up(i))
                ++skip;
            else
                begin(i);
            break;
        }
    }
    switch (mode) {
    case Mode::Literal:
        out.literal(skip, at(start), uint32_t(count - start));
        break;
    case Mode::Run:
        if (px(last) == px(last - 1)) {
            out.run(skip, uint32_t(count - start), at(start));
        } else {
            out.run(skip, uint32_t(last - start), at(start));
            out.run(0, 1, at(last));
        }
        break;
    case Mode::Skip:
        if (px(last) == up(last))
            out.pureSkip(skip + 1, nullptr);
        else
            out.literal(skip, at(last), 1);
        break;
    }
}

bool isImage(const EsRun& run)
{
    return (run.attr & ES_RUN_IMAGE) != 0;
}

bool isWhite(const EsLineNode* node)
{
    if (node->runCount != 1)
        return false;
    const EsRun& run = node->runs[0];
    return !isImage(run) && run.colour[0] == 0xFF && run.colour[1] == 0xFF && run.colour[2] == 0xFF;
}

void encodeFirst(const EsLineNode* current, Out& out)
{
    for (int32_t r = 0; r < current->runCount; ++r) {
        const EsRun& run = current->runs[r];
        const uint32_t length = uint16_t(run.x1 - run.x0 + 1);
        if (isImage(run))
            encodeSpan(out, current->pixels + run.x0 * pixelBytes, nullptr, int32_t(length), 0);
        else
            out.run(0, length, run.colour);
    }
}

// Carries skip across runs so that neighbouring unchanged stretches merge into one count, which
// goes out with the next coded pixels. Since k never moves back, both run lists must be sorted
// left to right.
void encodeAgainst(const EsLineNode* previous, const EsLineNode* current, Out& out)
{
    uint32_t skip = 0;
    int32_t k = 0; // the previous line's runs are searched once, left to right
    const int32_t above = previous->runCount;
    const EsRun* prior = previous->runs;
    for (int32_t r = 0; r < current->runCount; ++r) {
        const EsRun& run = current->runs[r];
        const uint32_t length = uint32_t(run.x1 - run.x0 + 1);
        if ((run.attr & ES_RUN_SAME_AS_ABOVE) != 0) {
            skip += length;
            continue;
        }
        while (k < above && prior[k].x1 < run.x0)
            ++k;
        if (isImage(run)) {
            // Pieces at the previous line's run boundaries; what no previous run covers is
            // coded without reference.
            int32_t x = run.x0;
            // An image run 0..9 over an image run 0..3 and a colour run 4..20 is coded as 0..3
            // with reference and 4..9 without.
            while (x <= run.x1) {
                while (k < above && prior[k].x1 < x)
                    ++k;
                int32_t end = run.x1;
                const uint8_t* reference = nullptr;
                if (k < above && prior[k].x0 <= x) {
                    end = std::min<int32_t>(run.x1, prior[k].x1);
                    if (isImage(prior[k]))
                        reference = previous->pixels + x * pixelBytes;
                } else if (k < above) {
                    end = std::min<int32_t>(run.x1, prior[k].x0 - 1);
                }
                encodeSpan(out, current->pixels + x * pixelBytes, reference, end - x + 1, skip);
                // encodeSpan has written the carried skip, whichever mode it ended in.
                skip = 0;
                x = end + 1;
            }
            continue;
        }
        const bool same = k < above && !isImage(prior[k]) && prior[k].x0 <= run.x0 &&
                          std::memcmp(prior[k].colour, run.colour, 4) == 0;
        if (same && prior[k].x1 >= run.x1) {
            skip += length;
        } else if (same) {
            // With run 0..99 over an equal-coloured 0..59, 60 pixels are skipped and the remaining
            // 40 are coded as a run.
            skip += uint32_t(prior[k].x1 - run.x0 + 1);
            out.run(skip, uint32_t(run.x1 - prior[k].x1), run.colour);
            skip = 0;
        } else {
            out.run(skip, length, run.colour);
            skip = 0;
        }
    }
    // A line equal to its reference must still produce bytes, because a result of zero bytes means
    // a blank line to encodeLine.
    if (skip > 0) {
        const EsRun& first = current->runs[0];
        out.pureSkip(skip, isImage(first) ? current->pixels + first.x0 * pixelBytes : first.colour);
    }
}

int32_t writeAll(EsStream* stream, const uint8_t* bytes, int32_t length)
{
    return stream->Write(stream, bytes, length) == length ? 0 : -1;
}

// 'P', the kind, 0, the byte count; kind 2 adds 80 and the blank lines in front of the line.
int32_t writeRecord(EsRgbRunEncoder* e, int32_t byteCount)
{
    // Three blank lines before 20 coded bytes give 'P' 2 0, then 0 0 0 20, 0x80 and 0 0 0 3; with
    // no blank lines only the first seven bytes go out.
    uint8_t record[12] = {'P', uint8_t(e->blankLines > 0 ? 2 : 1), 0, uint8_t(byteCount >> 24),
                          uint8_t(byteCount >> 16), uint8_t(byteCount >> 8), uint8_t(byteCount), 0x80,
                          uint8_t(e->blankLines >> 24), uint8_t(e->blankLines >> 16), uint8_t(e->blankLines >> 8),
                          uint8_t(e->blankLines)};
    return writeAll(e->stream, record, e->blankLines > 0 ? 12 : 7);
}

int32_t selectPlane(EsEncoder*, int32_t, HB_Session*)
{
    return 0;
}

int32_t reset(EsEncoder*)
{
    return 0;
}

int32_t startPage(EsEncoder* self, int32_t width, int32_t height, const EsPixelFormat*)
{
    EsRgbRunEncoder* e = asRgbRun(self);
    // The limits are tested before any state changes, so a refused page leaves the encoder as it
    // was. Pixels must be four bytes wide because spans are read in that step.
    if (width < 0 || width > ES_RGBRUN_MAX_WIDTH || ES_RGBRunLineBound(width) > e->lineCapacity ||
        width > e->pool->rowWidth - e->pool->leftMargin || e->pool->bytesPerPixel != pixelBytes)
        return -1;
    if (e->previous != nullptr)
        ES_PutLineNode(e->pool, e->previous);
    e->width = width;
    e->height = height;
    e->previous = nullptr;
    e->blankLines = 0;
    return 0;
}

// A line that cannot be written fails, and its node goes back to the pool.
int32_t encodeLine(EsEncoder* self, EsLineNode* node)
{
    EsRgbRunEncoder* e = asRgbRun(self);
    if (node == nullptr)
        return -1;
    // Tested before coding, because run positions index the pixels and decide how much lands in
    // lineBuffer.
    if (!ES_RGBRunLineIsSound(node, e->width)) {
        ES_PutLineNode(e->pool, node);
        return -1;
    }
    const int32_t count = ES_EncodeRGBLine(e->previous, node, e->lineBuffer);
    if (count == 0) {
        // A blank line still becomes the reference for the next one.
        ++e->blankLines;
    } else {
        if (writeRecord(e, count) != 0 || writeAll(e->stream, e->lineBuffer, count) != 0) {
            ES_PutLineNode(e->pool, node);
            return -1;
        }
        e->blankLines = 0;
    }
    // Returned only now, since the coding above read it; from here on the encoder holds node
    // instead.
    if (e->previous != nullptr)
        ES_PutLineNode(e->pool, e->previous);
    e->previous = node;
    return 0;
}

int32_t endPage(EsEncoder* self)
{
    EsRgbRunEncoder* e = asRgbRun(self);
    // Done before any write, so the node goes back even when the stream fails.
    if (e->previous != nullptr)
        ES_PutLineNode(e->pool, e->previous);
    e->previous = nullptr;
    if (e->blankLines > 0) {
        // Blank lines at the foot of a page have no coded line to travel with, so they get a
        // record with byte count 0.
        if (writeRecord(e, 0) != 0)
            return -1;
        e->blankLines = 0;
    }
    if (e->stream->Sync(e->stream) != 0)
        return -1;
    if (e->second != nullptr && e->second->Sync(e->second) != 0)
        return -1;
    return 0;
}

EsLineNode* getLineNode(EsEncoder* self)
{
    return ES_GetLineNode(asRgbRun(self)->pool);
}

int32_t destroy(EsEncoder* self)
{
    EsRgbRunEncoder* e = asRgbRun(self);
    // The node must go back before the pool reference is given up.
    if (e->previous != nullptr)
        ES_PutLineNode(e->pool, e->previous);
    ES_ReleaseLinePool(e->pool);
    HBS_Free(e->memory, e->lineBuffer);
    HBS_Free(e->memory, e);
    return 0;
}

}

bool ES_RGBRunLineIsSound(const EsLineNode* node, int32_t width)
{
    // The lowest start the coming run may have: for width 100, runs 0..49 and 50..99 pass, while
    // 0..49 and 49..99 fail. An empty list passes too and is coded as blank.
    int32_t next = 0;
    for (int32_t r = 0; r < node->runCount; ++r) {
        const EsRun& run = node->runs[r];
        if (run.x0 < next || run.x1 < run.x0 || run.x1 >= width)
            return false;
        next = run.x1 + 1;
    }
    return node->runCount >= 0;
}

int32_t ES_EncodeRGBLine(const EsLineNode* previous, const EsLineNode* current, uint8_t* out)
{
    if (current->runCount <= 0 || isWhite(current))
        return 0;
    Out words{out};
    if (previous == nullptr)
        encodeFirst(current, words);
    else
        encodeAgainst(previous, current, words);
    return int32_t(words.p - out);
}

EsEncoder* ES_CreateRGBRunEncoder(EsLinePool* pool, EsStream* output, EsStream* second, HB_HostContext* context)
{
    if (pool == nullptr || output == nullptr)
        return nullptr;
    const int64_t capacity = std::max<int64_t>(ES_RGBRUN_MIN_LINE_BUFFER,
                                               ES_RGBRunLineBound(std::min(pool->width, ES_RGBRUN_MAX_WIDTH)));
    auto* e = static_cast<EsRgbRunEncoder*>(HBS_Alloc(context, sizeof(EsRgbRunEncoder)));
    if (e == nullptr)
        return nullptr;
    *e = EsRgbRunEncoder{};
    e->lineBuffer = static_cast<uint8_t*>(HBS_Alloc(context, uint32_t(capacity)));
    if (e->lineBuffer == nullptr) {
        // The pool is not released on failure, so its reference stays with the caller; after
        // success Destroy gives it up.
        HBS_Free(context, e);
        return nullptr;
    }
    e->lineCapacity = int32_t(capacity);
    e->pool = pool;
    e->stream = output;
    e->second = second;
    e->memory = context;
    ES_SetRGBRunEncoderOps(&e->ops);
    return &e->ops;
}

void ES_SetRGBRunEncoderOps(EsEncoder* e)
{
    e->SelectPlane = selectPlane;
    e->Reset = reset;
    e->StartPage = startPage;
    e->EndPage = endPage;
    e->GetLineNode = getLineNode;
    e->Reserved = ES_StubReserved;
    e->EncodeLine = encodeLine;
    e->EncodeBuffer = ES_StubEncodeBuffer;
    e->Destroy = destroy;
}
