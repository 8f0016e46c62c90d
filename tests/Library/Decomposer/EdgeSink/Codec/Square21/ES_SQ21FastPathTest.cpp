// The line coders' fast loops against plain ones kept here: the run-line modes composed from
// the kernels the encoder binds (strict match, near match, error feedback, difference coder),
// and the raster mode written as one predictor at a time. Both sides code the same pages from
// the same state and must give the same bytes and keep the same lines; the round trips alone
// would let a changed tie rule or tolerance through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "EdgeSink/Codec/Square21/ES_SQ21Encode_EL_OVRA.h"
#include "Sq21TestSupport.h"

namespace {

using namespace sq21test;
using ovratest::Content;
using ovratest::PageMaker;

// ---- The raster mode, one predictor at a time.

struct Layout {
    // compared is the range a near match measures its distance over; copied is the range it then
    // takes from the predicted pixel and records errors for. They differ for some pixel types,
    // which is why a near match can still end as a literal.
    Sq21ByteRange compared;
    Sq21ByteRange copied;
    // fed is the range the error feedback may change; coded is the range whose differences a
    // literal writes.
    Sq21ByteRange fed;
    Sq21ByteRange coded;
};

// Writes a pixel just past the row that differs from every predicted one, so that plainRun stops
// there. Bit k of its first byte is the complement of bit k in the byte predictor k points at: if
// predictor 2 sees 0x05, bit 2 is set there and cleared here. One bit per predictor means
// SQ21_PREDICTORS may not exceed 8.
template <int S>
void plainSentinel(Sq21LineCoder* c)
{
    uint8_t* sentinel = c->currentRow + ptrdiff_t(c->width) * S;
    uint8_t v = 0;
    for (int32_t k = 0; k < SQ21_PREDICTORS; ++k)
        v |= uint8_t(~sentinel[ptrdiff_t(c->entries[k].offset) * S] & (1u << k));
    sentinel[0] = v;
}

// There is no bound on the loop: the caller must have placed the sentinel, or a run that matches
// to the end of the row would read on past it.
template <int S>
int32_t plainRun(const uint8_t* p, const uint8_t* q)
{
    int32_t n = 0;
    while (ES_SQ21SamePixel<S>(p + ptrdiff_t(n) * S, q + ptrdiff_t(n) * S))
        ++n;
    return n;
}

// The distance is the largest single byte difference, not a sum: 10, 20, 30 against 12, 20, 25
// gives 5. A tolerance therefore limits each byte on its own.
template <int S>
int32_t plainDistance(const uint8_t* a, const uint8_t* b, Sq21ByteRange r)
{
    int32_t d = 0;
    for (int32_t i = r.first; i < r.first + r.count; ++i)
        d = std::max(d, std::abs(int32_t(a[i]) - int32_t(b[i])));
    return d;
}

// Each byte gets the errors around it, halved in turn from the farthest.
template <int S, int First, int Count>
void plainFeedback(uint8_t* pixel, const int8_t* error, const int32_t offsets[4])
{
    for (int32_t i = First; i < First + Count; ++i) {
        int32_t e[4];
        for (int32_t j = 0; j < 4; ++j)
            e[j] = error[ptrdiff_t(offsets[j]) * S + i];
        // The two forms round differently and must stay so. With errors -1, 0, 0, 0 the one-byte
        // form gives -4 / 8 = 0, as integer division drops towards zero, while the four-byte form
        // floors -0.5 to -1.
        int32_t f = S == 1 ? (4 * e[0] + 2 * e[1] + e[2] + e[3]) / 8
                           : int32_t(std::floor((e[0] + std::floor((e[1] + std::floor((e[2] + e[3]) / 2.0)) / 2.0)) / 2.0));
        pixel[i] = uint8_t(std::clamp(pixel[i] + f, 0, 255));
    }
}

// These are the ranges for the run-line modes. The raster mode has its own in plainRasterCoder,
// and they differ for SQ21_RGB_HIGH: four bytes are fed here, three there.
Sq21ErrorFeedback plainFeedbackFor(int32_t pixelType)
{
    switch (pixelType) {
    case SQ21_GREY:
        return plainFeedback<1, 0, 1>;
    case SQ21_RGB_LOW:
    case SQ21_RGB_ATTRIBUTE:
        return plainFeedback<4, 0, 3>;
    default:
        return plainFeedback<4, 0, 4>;
    }
}

// Codes one row pixel by pixel: first the longest exact run, then the nearest pixel within the
// tolerance, and at last a literal. Near matches and feedback write into the current row itself,
// so later pixels are predicted from the changed values.
template <int S, Layout L>
void plainRasterRow(Sq21LineCoder* c, const uint8_t* row)
{
    ES_SQ21SetOffsets(c, ES_SQ21SelectRows(c));
    ES_SQ21ImportRow(c, row);
    const int32_t width = c->width;
    const int32_t reach = std::max(32, c->p1);
    uint8_t* cur = c->currentRow;
    int8_t* err = c->currentErrors;
    plainSentinel<S>(c);
    Sq21Bits b = ES_SQ21LoadBits(c);
    int32_t score = 0;
    bool lastError = false;
    for (int32_t x = 0; x < width;) {
        uint8_t* p = cur + ptrdiff_t(x) * S;
        // Looked up again at each step, because the tolerance depends on the length of the pending
        // run, which ES_SQ21DecideRun changes.
        const int32_t t = ES_SQ21ToleranceFor(c->tolerance, c->pendingRun);
        // After a near match that changed a pixel, the exact search is skipped while there is a
        // tolerance, and the next pixel goes straight to the near search. With a tolerance of 0
        // the exact search is the only one, so it runs whatever lastError says.
        if (t == 0 || !lastError) {
            // The sentinel was derived from pixels that near matches and feedback may have
            // rewritten since. Close to the end it is computed anew before each search, or a
            // predictor could match it and run past the row.
            if (width - x < reach)
                plainSentinel<S>(c);
            int32_t best = 0;
            int32_t bestPosition = 0;
            for (int32_t pos = 0; pos < SQ21_PREDICTORS; ++pos) {
                int32_t n = plainRun<S>(p, p + ptrdiff_t(c->order[pos]->offset) * S);
                // Strictly greater, so that the earlier position wins a tie. Accepting equal
                // lengths would choose another symbol and change the bytes.
                if (n > best) {
                    best = n;
                    bestPosition = pos;
                }
            }
            if (best > 0) {
                ES_SQ21DecideRun(c, b, bestPosition, best, score);
                x += best;
                continue;
            }
        }
        if (t > 0) {
            // Starting one above the tolerance admits a distance equal to it: with t = 3, a
            // distance of 3 is below 4 and wins, while 4 does not. Among equals the earlier
            // position stays.
            int32_t bestDistance = t + 1;
            int32_t winner = -1;
            for (int32_t pos = 0; pos < SQ21_PREDICTORS; ++pos) {
                int32_t d = plainDistance<S>(p, p + ptrdiff_t(c->order[pos]->offset) * S, L.compared);
                if (d < bestDistance) {
                    bestDistance = d;
                    winner = pos;
                }
            }
            if (winner >= 0) {
                const uint8_t* q = p + ptrdiff_t(c->order[winner]->offset) * S;
                int8_t* e = err + ptrdiff_t(x) * S;
                lastError = false;
                for (int32_t i = L.copied.first; i < L.copied.first + L.copied.count; ++i) {
                    // The error is the original byte less the predicted one, wrapped to eight
                    // bits: 10 against 12 gives -2, but 200 against 10 gives 190, kept as -66. It
                    // must be taken before the next lines overwrite p[i].
                    e[i] = int8_t(uint8_t(p[i] - q[i]));
                    lastError |= e[i] != 0;
                    p[i] = q[i];
                }
                // Bytes outside the copied range may still differ, as byte 0 can in the default
                // layout. The pixel then becomes a literal although its other bytes are already
                // replaced and their errors recorded.
                if (std::memcmp(p, q, S) == 0) {
                    ES_SQ21DecideRun(c, b, winner, 1, score);
                    ++x;
                    continue;
                }
            }
            // Reached only with a tolerance, so a lossless row is never altered. The literal below
            // is coded from the pixel as the feedback leaves it.
            plainFeedback<S, L.fed.first, L.fed.count>(p, err + ptrdiff_t(x) * S, c->feedback);
        }
        ES_SQ21BeginLiteral(c, b, score);
        ES_SQ21PutLiteralBytes(b, p, p - S, {L.coded.first, L.coded.count, 0}, 0);
        ++x;
    }
    // The slot after the last pixel held the sentinel; the fill byte replaces it so that nothing
    // reading past the row later finds it.
    cur[ptrdiff_t(width) * S] = uint8_t(c->fill);
    // The bits held locally must go back first, since ES_SQ21UpdateSelector can write an escape
    // through the coder itself.
    ES_SQ21StoreBits(c, b);
    ES_SQ21UpdateSelector(c, score);
    ++c->lines;
}

// The four ranges stand in the order compared, copied, fed, coded, each as first byte and count.
// SQ21_RGB_ATTRIBUTE compares three bytes but codes four, so a difference in the last byte alone
// forces a literal; SQ21_RGB_LOW copies that byte and so always completes its near match.
Sq21RasterCoder plainRasterCoder(int32_t pixelType)
{
    switch (pixelType) {
    case SQ21_GREY:
        return plainRasterRow<1, Layout{{0, 1}, {0, 1}, {0, 1}, {0, 1}}>;
    case SQ21_RGB_LOW:
    case SQ21_RGB_HIGH:
        return plainRasterRow<4, Layout{{0, 3}, {0, 4}, {0, 3}, {0, 3}}>;
    case SQ21_FOUR:
        return plainRasterRow<4, Layout{{0, 4}, {0, 4}, {0, 4}, {0, 4}}>;
    case SQ21_RGB_ATTRIBUTE:
        return plainRasterRow<4, Layout{{0, 3}, {0, 3}, {0, 3}, {0, 4}}>;
    default:
        return plainRasterRow<4, Layout{{1, 3}, {1, 3}, {0, 4}, {0, 4}}>;
    }
}

// ---- The run-line modes, composed from the bound kernels but for the near match, which is
// kept here one position at a time, and the error feedback, one byte at a time.

// The nearest class-2 predicted pixel within the tolerance, the earlier position on a tie.
template <int S, int First, int Count>
int32_t plainNearMatch(int32_t, Sq21MatchResult* r, int8_t* error, Sq21Predictor* const* order, int32_t* position,
                       int32_t tolerance)
{
    uint8_t* cur = r->current;
    int32_t bestDistance = tolerance + 1;
    int32_t winner = -1;
    for (int32_t p = 0; p < SQ21_PREDICTORS; ++p) {
        // words and predicted are indexed by predictor kind, while the answer is a position in the
        // order. Both must have been filled by the strict match at the same pixel before this
        // runs.
        int32_t kind = order[p]->kind;
        if ((r->words[kind] & ES_RUN_CLASS_MASK) != 2)
            continue;
        int32_t d = plainDistance<S>(cur, r->predicted[kind], {First, Count});
        if (d < bestDistance) {
            bestDistance = d;
            winner = p;
        }
    }
    // No error is written here; the caller's zeroed error row already holds the right value.
    if (winner < 0)
        return 0;
    const uint8_t* q = r->predicted[order[winner]->kind];
    // The whole pixel is cleared, so bytes outside the compared range carry no error into later
    // feedback.
    for (int32_t i = 0; i < S; ++i)
        error[i] = 0;
    for (int32_t i = First; i < First + Count; ++i) {
        error[i] = int8_t(uint8_t(cur[i] - q[i]));
        cur[i] = q[i];
    }
    *position = winner;
    // The result is a run length of 1 or 0. With 0 after a winner, the compared bytes of the
    // current pixel have been replaced all the same, and the caller goes on to feedback and a
    // literal.
    return std::memcmp(cur, q, S) == 0 ? 1 : 0;
}

Sq21NearMatch plainNearMatchFor(int32_t pixelType)
{
    switch (pixelType) {
    case SQ21_GREY:
        return plainNearMatch<1, 0, 1>;
    case SQ21_FOUR:
        return plainNearMatch<4, 0, 4>;
    case SQ21_RGB_LOW:
    case SQ21_RGB_ATTRIBUTE:
        return plainNearMatch<4, 0, 3>;
    default:
        return plainNearMatch<4, 1, 3>;
    }
}

void plainCopy(const EsLineNode* from, EsLineNode* to, int32_t pixelBytes)
{
    to->runCount = from->runCount;
    to->imageKind = from->imageKind;
    for (int32_t i = 0; i < from->runCount; ++i) {
        EsRun& run = to->runs[i];
        run = from->runs[i];
        if (run.attr & ES_RUN_IMAGE) {
            // x1 is inclusive, hence the + 1 below: a run from 3 to 5 with four-byte pixels copies
            // 12 bytes from offset 12.
            size_t at = size_t(run.x0) * size_t(pixelBytes);
            std::memcpy(to->pixels + at, from->pixels + at, size_t(run.x1 - run.x0 + 1) * size_t(pixelBytes));
            // The copied run still points into the source line. Without this the reduction would
            // read or change the caller's pixels instead of the copy's.
            run.image = to->pixels + at;
        }
    }
}

// Codes one run line from the kernels bound in the encoder. Reducing works on a copy, since it
// rewrites pixels. Returns -1 on failure, 1 when the line is over its target, and 0 otherwise,
// including when the page has overflowed.
template <bool Reduce>
int32_t plainRunLine(Sq21Encoder* e, EsLineNode* node)
{
    Sq21LineCoder* c = &e->coder;
    const int32_t S = c->coderBytes;
    e->currentReference = node;
    if (ES_SQ21OpenLine(e) != 0)
        return -1;
    const int32_t start = c->outputLength;
    EsLineNode* line = node;
    int8_t* errors = nullptr;
    if (Reduce) {
        line = ES_GetLineNode(e->pool);
        if (line == nullptr)
            return -1;
        plainCopy(node, line, S);
        // The copy takes the place of the node set above, so the line kept as the reference is the
        // one with the reduced pixels.
        e->currentReference = line;
        ES_SQ21SetOffsets(c, ES_SQ21SelectRows(c));
        errors = c->currentErrors;
        // Only near matches store errors below, so the pixels of exact runs and plain literals
        // must already read as zero.
        std::memset(errors, 0, size_t(c->width) * size_t(S));
    }
    const EsLineNode* above = e->previousReference;
    const int32_t width = c->width;
    ES_SQ21BuildGuardRuns(e, line, above);
    // A mark of being the same as the line above describes the input, and no longer holds once
    // reduction has altered that line. The flags alternate between two slots: with 5 lines done,
    // slot 0 is read here and slot 1 is written at the end.
    const bool shortcut = !Reduce || c->lines == 0 || !e->altered[(c->lines - 1) & 1];
    bool altered = false;
    Sq21MatchQuery q{};
    q.p1 = c->p1;
    q.order = c->order;
    q.inverseOrder = e->inverseOrder;
    q.currentRow = line->pixels;
    q.referenceRow = above->pixels;
    q.width = width;
    const EsRun* cr = line->runs;
    const EsRun* ar = above->runs;
    int32_t mask = e->stateWord;
    int32_t score = 0;
    for (int32_t x = 0; x < width;) {
        if (c->p1 != 1 && width - x < c->p1)
            ES_SQ21BuildGuardRuns(e, line, above);
        mask = Reduce || (cr->attr & ES_RUN_CLASS_MASK) != 2 ? e->p2 : e->p3;
        // The shortcut bit is removed only from the query; the mask saved in stateWord at the end
        // keeps it.
        q.mask = shortcut ? mask : mask & ~SQ21_SHORTCUT;
        q.currentRun = cr;
        q.referenceRun = ar;
        Sq21MatchResult r{};
        int32_t position = 0;
        // A match may reach past the end of the line, so it is cut to what is left: at x = 7 of
        // 10, a length of 5 counts as 3.
        int32_t o = std::min(e->strictMatch(x, &q, &position, &r), width - x);
        if (Reduce && o == 0 && (cr->attr & ES_RUN_CLASS_MASK) == 2) {
            const int32_t t = ES_SQ21ToleranceFor(c->tolerance, c->pendingRun);
            int8_t* at = errors + ptrdiff_t(x) * S;
            o = e->nearMatch(x, &r, at, c->order, &position, t);
            // An error other than zero means the near match changed the pixel. This is checked
            // even when it returned 0, because it may have replaced part of the pixel.
            for (int32_t i = 0; i < S; ++i)
                altered |= at[i] != 0;
            if (o == 0) {
                uint8_t before[4];
                std::memcpy(before, r.current, size_t(S));
                e->errorFeedback(r.current, at, c->feedback);
                // The pixels are compared rather than the errors, as errors can cancel out or be
                // clamped away and leave the pixel as it was.
                altered |= std::memcmp(before, r.current, size_t(S)) != 0;
            }
        }
        Sq21Bits b = ES_SQ21LoadBits(c);
        if (o > 0) {
            ES_SQ21DecideRun(c, b, position, o, score);
            ES_SQ21StoreBits(c, b);
            x += o;
        } else {
            // The pending run and the literal's bookkeeping; the kernel writes the symbol.
            if (c->pendingRun != 0) {
                ES_SQ21WritePending(c, b);
                c->pendingRun = 0;
            }
            c->runFlag = 0;
            --score;
            // The difference kernel writes through the coder, so the bits must be stored before it
            // runs; they are loaded again at the next pixel.
            ES_SQ21StoreBits(c, b);
            e->diffCoder(c, &r, e->depth, e->outputLevels, e->componentMask);
            ++x;
        }
        // Past the last pixel there is no run to look up, so the search is left out once the line
        // is done.
        if (x < width) {
            cr = ES_SQ21RunAt(cr, x);
            ar = ES_SQ21RunAt(ar, x);
        }
    }
    if (line->imageKind == ES_IMAGE_FULL)
        line->pixels[ptrdiff_t(width) * S] = uint8_t(c->fill);
    else
        line->runs[line->runCount].colour[0] = uint8_t(c->fill);
    e->stateWord = mask;
    e->altered[c->lines & 1] = altered;
    ES_SQ21UpdateSelector(c, score);
    ++c->lines;
    const int32_t size = ES_SQ21CloseLine(e, start);
    // The page limit applies only when reducing and comes before the line target: the overflow is
    // reported by the flag, with 0 returned.
    if (Reduce && e->pageBytes > e->pageTarget) {
        e->pageOverflow = 1;
        return 0;
    }
    return size > e->lineTarget ? 1 : 0;
}

// ---- Pages and cases.

// Class-2 image noise with a few class-0 pixels: nearly every pixel a near match or a literal.
Page noisePage(int32_t width, int32_t height, uint32_t seed)
{
    // The sequence of mt19937 is fixed by the standard, so the same seed gives the same page
    // everywhere and a failure can be repeated.
    std::mt19937 rng(seed);
    Page page(width, height);
    for (Pixel& p : page.pixels) {
        for (uint8_t& v : p.value)
            v = uint8_t(rng());
        p.flags = uint8_t(ES_RUN_IMAGE | (rng() % 8 == 0 ? 0 : 2));
    }
    return page;
}

// Lines of class-2 pixels one step apart, coded as near matches that change them and exact
// runs, with no literal whose feedback changes a pixel (the first line is class 0, so it leaves
// no errors); each is repeated below, marked as the same: the shortcut must not be taken there.
Page nearOnlyPage(int32_t width, int32_t height)
{
    Page page(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            Pixel& p = page.at(x, y);
            // The last two pixels of a line stay at 100: width 5 gives 100, 101, 100, 100, 100.
            const uint8_t v = y == 0 ? uint8_t(150 + 20 * (x % 3)) : uint8_t(100 + (x & 1 && x < width - 2));
            p.value[0] = p.value[1] = p.value[2] = v;
            p.value[3] = 7;
            p.flags = uint8_t(ES_RUN_IMAGE | (y == 0 ? 0 : 2) | (y >= 2 && y % 2 == 0 ? ES_RUN_SAME_AS_ABOVE : 0));
        }
    return page;
}

std::vector<std::pair<std::string, Page>> pages(int32_t width, int32_t height, uint32_t seed)
{
    std::vector<std::pair<std::string, Page>> out;
    PageMaker maker(seed, false);
    for (Content content : {Content::Text, Content::Image, Content::Mixed})
        out.emplace_back(ovratest::contentName(content), maker.make(width, height, content));
    out.emplace_back("noise", noisePage(width, height, seed));
    out.emplace_back("near only", nearOnlyPage(width, height));
    return out;
}

struct Geometry {
    int32_t width;
    int32_t height;
};
// Width 1 has no neighbour within the line, and 5 is less than several of the p1 values below, so
// the handling of the line's end covers the whole line.
const Geometry kGeometries[] = {{1, 6}, {5, 8}, {37, 10}, {300, 8}, {1200, 4}};

struct Levels {
    int32_t p0;
    int32_t p1;
};
// The p0 values take in zero, positive and negative strengths; 40 is the one p1 above the 32 in
// plainRasterRow's reach.
const Levels kLevels[] = {{0, 8}, {600, 1}, {600, 8}, {2400, 3}, {-40, 1}, {40000, 40}};

// Codes the page twice, through the encoder's own coders and through the plain ones.
void expectSameCoding(ovratest::Host& host, const Format& f, const Geometry& g, const Page& page, Shape shape,
                      int32_t mode, Levels levels, const std::string& what)
{
    Level level;
    level.p0 = levels.p0;
    level.p1 = levels.p1;
    Rig fast(host, g.width, g.height, f.format, f.depth, f.order, mode, level);
    Rig plain(host, g.width, g.height, f.format, f.depth, f.order, mode, level);
    Sq21Encoder& e = plain.encoder();
    // The plain coders must be bound before the first page is coded. The fast rig keeps its own,
    // and all else about the two rigs is equal.
    if (mode == 2)
        e.rasterCoder = plainRasterCoder(e.coder.pixelType);
    else
        e.modeCoders[mode] = mode == 0 ? plainRunLine<false> : plainRunLine<true>;
    e.nearMatch = plainNearMatchFor(e.coder.pixelType);
    e.errorFeedback = plainFeedbackFor(e.coder.pixelType);
    ASSERT_TRUE(fast.codePage(page, shape)) << what;
    ASSERT_TRUE(plain.codePage(page, shape)) << what;
    // Compared before finish, while both coders are still in the state the page left them in.
    EXPECT_EQ(fast.encoder().coder.selector, e.coder.selector) << what;
    std::vector<uint8_t> a = fast.finish();
    std::vector<uint8_t> b = plain.finish();
    // Equal sizes must be certain here, since std::mismatch below is given no end for the second
    // range.
    ASSERT_EQ(a.size(), b.size()) << what;
    auto at = std::mismatch(a.begin(), a.end(), b.begin());
    EXPECT_TRUE(at.first == a.end()) << what << ": first differing byte " << (at.first - a.begin());
    const Page& ka = fast.kept();
    const Page& kb = plain.kept();
    ASSERT_EQ(ka.pixels.size(), kb.pixels.size()) << what;
    for (size_t i = 0; i < ka.pixels.size(); ++i)
        if (std::memcmp(&ka.pixels[i], &kb.pixels[i], sizeof(Pixel)) != 0) {
            ADD_FAILURE() << what << ": kept pixel " << i % size_t(g.width) << " of line " << i / size_t(g.width)
                          << " differs";
            break;
        }
}

void expectSameCodingEverywhere(int32_t mode, std::initializer_list<Shape> shapes)
{
    ovratest::Host host;
    for (const Format& f : kFormats)
        for (const Geometry& g : kGeometries)
            for (auto& [name, page] : pages(g.width, g.height, 31u + uint32_t(g.width)))
                for (Shape shape : shapes)
                    for (const Levels& l : kLevels) {
                        std::string what = std::string(f.name) + " " + name + " shape " + std::to_string(int(shape)) +
                                           " width " + std::to_string(g.width) + " p0 " + std::to_string(l.p0) +
                                           " p1 " + std::to_string(l.p1);
                        expectSameCoding(host, f, g, page, shape, mode, l, what);
                    }
}

TEST(Sq21FastPathTest, RasterModeCodesAsThePlainPredictorLoop)
{
    expectSameCodingEverywhere(2, {Shape::AsMarked});
}

TEST(Sq21FastPathTest, ImageReductionCodesAsTheBoundKernels)
{
    // Mode 1 is the one where the plain near match and error feedback bound in expectSameCoding
    // are called through the encoder.
    expectSameCodingEverywhere(1, {Shape::ImageRuns, Shape::AsMarked});
}

TEST(Sq21FastPathTest, LosslessRunModeCodesAsTheBoundKernels)
{
    expectSameCodingEverywhere(0, {Shape::ColourRuns, Shape::AsMarked});
}

}
