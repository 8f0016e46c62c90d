#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "EdgeSink/SIF_JbigCore.h"
#include "RES_Screens.h"
#include "support/JbigReferee.h"
#include "support/QmByteModel.h"
#include "support/TestPages.h"

namespace {

using test_pages::Kind;

void collect(uint8_t byte, void* context)
{
    static_cast<std::vector<uint8_t>*>(context)->push_back(byte);
}

class JbigCoreTest : public ::testing::Test {
protected:
    std::unique_ptr<SIF_JbigState> state = std::make_unique<SIF_JbigState>();
    std::vector<uint8_t> out;

    int32_t begin(uint32_t width, uint32_t height, bool perPixel = false, uint32_t stripeRows = 0)
    {
        SIF_JbigState* s = state.get();
        int32_t e = SIF_JbigInit(s, 0, 1, 4, sizeof *s);
        if (e == 0)
            e = SIF_JbigSetPerPixel(s, perPixel ? 1 : 0);
        if (e == 0)
            e = SIF_JbigSetSize(s, width, height);
        if (e == 0)
            e = SIF_JbigSetStripeRows(s, stripeRows != 0 ? stripeRows : height);
        if (e == 0)
            e = SIF_JbigSetOutput(s, collect, &out);
        if (e == 0)
            e = SIF_JbigWriteHeader(s);
        if (e == 0)
            e = SIF_JbigStart(s);
        return e;
    }

    std::vector<uint8_t> encode(const std::vector<uint8_t>& bits, uint32_t width, uint32_t height,
                                bool perPixel = false, uint32_t stripeRows = 0)
    {
        out.clear();
        EXPECT_EQ(begin(width, height, perPixel, stripeRows), 0);
        const uint32_t rowBytes = (width + 7) / 8;
        for (uint32_t y = 0; y < height; ++y)
            EXPECT_EQ(SIF_JbigEncodeRow(state.get(), bits.data() + size_t(y) * rowBytes), 0);
        EXPECT_EQ(SIF_JbigEnd(state.get()), 0);
        return out;
    }

    // The coder with runs and replays gives the per-pixel path's bytes and the referee's.
    void expectBothPathsAndTheReferee(const std::vector<uint8_t>& bits, uint32_t width, uint32_t height)
    {
        const std::vector<uint8_t> fast = encode(bits, width, height);
        EXPECT_EQ(fast, encode(bits, width, height, true));
        EXPECT_EQ(fast, jbig_referee::encode(bits.data(), width, height));
    }
};

// The protected coded data: what lies between the 20-byte header and the final marker.
std::vector<uint8_t> pscd(const std::vector<uint8_t>& entity)
{
    return std::vector<uint8_t>(entity.begin() + SIF_JBIG_HEADER_BYTES, entity.end() - 2);
}

// A white page of (width + 7) / 8 bytes per row with black pixels set by hand.
struct Page {
    uint32_t width, height;
    std::vector<uint8_t> bits;

    Page(uint32_t w, uint32_t h) : width(w), height(h), bits(size_t((w + 7) / 8) * h) {}

    void set(uint32_t x, uint32_t y) { bits[size_t(y) * ((width + 7) / 8) + x / 8] |= uint8_t(0x80 >> (x % 8)); }

    void fill(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h)
    {
        for (uint32_t y = y0; y < y0 + h && y < height; ++y)
            for (uint32_t x = x0; x < x0 + w && x < width; ++x)
                set(x, y);
    }
};

std::vector<uint8_t> halftonedPage(uint32_t width, uint32_t height)
{
    static constexpr auto screen = res::clusteredScreen();
    return test_pages::bitmap(Kind::Halftoned, width, height, screen.data() + res::kScreenHeaderBytes, 32, 32);
}

}

// DL 0, D 0, P 1, a fill byte, XD, YD and L0 big-endian, MX, MY, order, options: worked out
// for 4961 = 0x1361 and 7016 = 0x1B68.
TEST_F(JbigCoreTest, HeaderOfAnA4PageAt600DpiIsTheSingleStripeSequentialHeader)
{
    ASSERT_EQ(begin(4961, 7016), 0);
    const std::vector<uint8_t> header = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13, 0x61, 0x00, 0x00,
                                         0x1B, 0x68, 0x00, 0x00, 0x1B, 0x68, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(out, header);
}

// jbigkit under the same options (sequential, order 0, no options, one stripe, MX 0) produces
// the same bytes, since the standard fixes the coder and its flush; its decoder gives back the
// exact bitmap.
TEST_F(JbigCoreTest, PagesCodeToTheBytesOfTheRefereeAndDecodeToTheirBitmap)
{
    struct Case {
        Kind kind;
        uint32_t width, height;
    } cases[] = {
        {Kind::Blank, 1000, 300},        {Kind::Blank, 1, 1},
        {Kind::Checkerboard, 333, 100},  {Kind::Checkerboard, 8, 9},
        {Kind::Random, 1001, 120},       {Kind::Random, 7, 50},
        {Kind::Halftoned, 1203, 400},    {Kind::Halftoned, 4096, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " " << c.width << " x " << c.height);
        const std::vector<uint8_t> bits = c.kind == Kind::Halftoned ? halftonedPage(c.width, c.height)
                                                                    : test_pages::bitmap(c.kind, c.width, c.height);
        const std::vector<uint8_t> ours = encode(bits, c.width, c.height);
        EXPECT_EQ(ours, jbig_referee::encode(bits.data(), c.width, c.height));
        const jbig_referee::Decoded decoded = jbig_referee::decode(ours);
        ASSERT_EQ(decoded.result, JBG_EOK);
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.bitmap, bits);
    }
}

TEST_F(JbigCoreTest, AFullHalftonedA4PageMatchesTheReferee)
{
    const std::vector<uint8_t> bits = halftonedPage(4961, 7016);
    const std::vector<uint8_t> ours = encode(bits, 4961, 7016);
    EXPECT_EQ(ours, jbig_referee::encode(bits.data(), 4961, 7016));
    EXPECT_EQ(jbig_referee::decode(ours).bitmap, bits);
}

// Inside the coded data a 0xFF is always followed by the stuffing 0x00; only the marker
// 0xFF 0x02 ends the stripe. Random pages make plenty of 0xFF bytes.
TEST_F(JbigCoreTest, EveryFfInTheCodedDataIsStuffedAndTheStripeEndsWithSdnorm)
{
    const std::vector<uint8_t> bits = test_pages::bitmap(Kind::Random, 2000, 200);
    const std::vector<uint8_t> entity = encode(bits, 2000, 200);
    ASSERT_GE(entity.size(), size_t(SIF_JBIG_HEADER_BYTES + 2));
    EXPECT_EQ(entity[entity.size() - 2], 0xFF);
    EXPECT_EQ(entity.back(), 0x02);
    const std::vector<uint8_t> data = pscd(entity);
    int32_t ffCount = 0;
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i] == 0xFF) {
            ++ffCount;
            ASSERT_LT(i + 1, data.size()) << "0xFF unstuffed at the end";
            EXPECT_EQ(data[i + 1], 0x00) << "at " << i;
        }
    EXPECT_GT(ffCount, 0);
}

// A blank page codes to a short stripe whose trailing zero bytes were left out.
TEST_F(JbigCoreTest, ABlankPageCodesShortWithoutTrailingZeros)
{
    const std::vector<uint8_t> entity = encode(test_pages::bitmap(Kind::Blank, 4961, 700), 4961, 700);
    const std::vector<uint8_t> data = pscd(entity);
    EXPECT_LT(data.size(), 40u);
    ASSERT_FALSE(data.empty());
    EXPECT_NE(data.back(), 0x00);
}

// The flush may end the coded data with held 0xFF bytes; their stuffing 0x00 is part of the
// data and must not be dropped with the trailing zeros, or the last 0xFF would run into the
// marker. Registers set by hand: held byte 0x12, one 0xFF held, C = 0 so the final bytes are 0.
TEST_F(JbigCoreTest, TheStuffingAfterAFinalFfSurvivesTheDroppedZeros)
{
    ASSERT_EQ(begin(8, 1), 0);
    out.clear();
    SIF_JbigState* s = state.get();
    s->a = 0x8000;
    s->c = 0;
    s->ct = 8;
    s->held = 0x12;
    s->sc = 1;
    s->zeros = 0;
    SIF_JbigEndStripe(s);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x12, 0xFF, 0x00, 0xFF, 0x02}));
}

TEST_F(JbigCoreTest, RowsBeyondTheHeightAreIgnored)
{
    const std::vector<uint8_t> bits = test_pages::bitmap(Kind::Random, 64, 10);
    const std::vector<uint8_t> plain = encode(bits, 64, 10);
    out.clear();
    ASSERT_EQ(begin(64, 10), 0);
    for (uint32_t y = 0; y < 10; ++y)
        ASSERT_EQ(SIF_JbigEncodeRow(state.get(), bits.data() + y * 8), 0);
    const uint8_t extra[8] = {0xFF, 0x0F, 0xF0, 0xAA, 0x55, 0x01, 0x80, 0xFF};
    EXPECT_EQ(SIF_JbigEncodeRow(state.get(), extra), 0);
    EXPECT_EQ(SIF_JbigEnd(state.get()), 0);
    EXPECT_EQ(out, plain);
}

// Bits past the width in the last byte of a row do not reach the coder.
TEST_F(JbigCoreTest, BitsBeyondTheWidthAreCleared)
{
    std::vector<uint8_t> clean = test_pages::bitmap(Kind::Random, 13, 20);
    std::vector<uint8_t> dirty = clean;
    for (size_t y = 0; y < 20; ++y)
        dirty[y * 2 + 1] |= 0x07;
    EXPECT_EQ(encode(dirty, 13, 20), encode(clean, 13, 20));
}

TEST_F(JbigCoreTest, HeaderFieldsOutOfRangeFailWithTheirErrors)
{
    struct Case {
        uint32_t width, height, stripeRows;
        int32_t error;
    } cases[] = {
        {32768, 5, 5, SIF_JBIG_OK},
        {32769, 5, 5, SIF_JBIG_ERR_XD},
        {0, 5, 5, SIF_JBIG_ERR_XD},
        {100, 0, 5, SIF_JBIG_ERR_YD},
        {100, 5, 0, SIF_JBIG_ERR_L0},
    };
    for (const Case& c : cases) {
        SIF_JbigState* s = state.get();
        ASSERT_EQ(SIF_JbigInit(s, 0, 1, 4, sizeof *s), 0);
        ASSERT_EQ(SIF_JbigSetSize(s, c.width, c.height), 0);
        ASSERT_EQ(SIF_JbigSetStripeRows(s, c.stripeRows), 0);
        EXPECT_EQ(SIF_JbigWriteHeader(s), c.error) << c.width << " x " << c.height << " / " << c.stripeRows;
        if (c.error != 0) {
            const uint8_t row[1] = {0};
            EXPECT_EQ(SIF_JbigEncodeRow(s, row), c.error) << "the first error sticks";
        }
    }
}

TEST_F(JbigCoreTest, CallsOutOfOrderOrAForeignInterfaceAreRefused)
{
    SIF_JbigState* s = state.get();
    EXPECT_EQ(SIF_JbigInit(s, 0, 2, 4, sizeof *s), SIF_JBIG_ERR_INTERFACE);
    EXPECT_EQ(SIF_JbigInit(s, 0, 1, 4, sizeof *s - 1), SIF_JBIG_ERR_INTERFACE);
    EXPECT_EQ(SIF_JbigInit(s, 3, 1, 4, sizeof *s), SIF_JBIG_ERR_MODE);

    const uint8_t row[1] = {0};
    ASSERT_EQ(SIF_JbigInit(s, 0, 1, 4, sizeof *s), 0);
    EXPECT_EQ(SIF_JbigEncodeRow(s, row), SIF_JBIG_ERR_STATE) << "no row before the start";

    ASSERT_EQ(begin(8, 2), 0);
    EXPECT_EQ(SIF_JbigSetSize(s, 16, 2), SIF_JBIG_ERR_STATE) << "no new size after the header";

    ASSERT_EQ(begin(8, 1), 0);
    ASSERT_EQ(SIF_JbigEncodeRow(s, row), 0);
    ASSERT_EQ(SIF_JbigEnd(s), 0);
    EXPECT_EQ(SIF_JbigEnd(s), SIF_JBIG_ERR_STATE) << "ended once";
}

// The run path against the plain one on many small random pages: sparse specks, dense noise and
// blocks of solid ink on white, widths 1..300 so that rows end at every offset in a word.
TEST_F(JbigCoreTest, RandomPagesCodeAlikeWithAndWithoutTheRunPath)
{
    std::mt19937 random(20261214);
    for (int i = 0; i < 3000; ++i) {
        const uint32_t width = 1 + random() % 300, height = 1 + random() % 24;
        Page page(width, height);
        const int style = i % 3;
        // One draw a statement: a call's arguments are evaluated in no set order.
        if (style == 0) {
            for (uint32_t n = random() % 8; n != 0; --n) {
                const uint32_t x = random() % width;
                page.set(x, random() % height);
            }
        } else if (style == 1) {
            const uint32_t percent = 20 + random() % 60;
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    if (random() % 100 < percent)
                        page.set(x, y);
        } else {
            for (uint32_t n = 1 + random() % 6; n != 0; --n) {
                const uint32_t x = random() % width;
                const uint32_t y = random() % height;
                const uint32_t w = 1 + random() % 160;
                page.fill(x, y, w, 1 + random() % 12);
            }
        }
        SCOPED_TRACE(testing::Message() << "page " << i << ": " << width << " x " << height << ", style " << style);
        const std::vector<uint8_t> plain = encode(page.bits, width, height, true);
        ASSERT_EQ(encode(page.bits, width, height), plain);
    }
}

// Pages at the run path's edges, each coded with and without runs and by the referee.
TEST_F(JbigCoreTest, RunEdgesCodeToThePlainPathsAndTheRefereesBytes)
{
    struct Case {
        const char* what;
        Page page;
    };
    std::vector<Case> cases;
    {
        // Row 2y + 1 has a lone black pixel at column y: every column modulo 64 and across words.
        Page p(200, 2 * 130);
        for (uint32_t y = 0; y < 130; ++y)
            p.set(y, 2 * y + 1);
        cases.push_back({"a lone black pixel at every column", p});
    }
    {
        Page p(333, 6);
        p.fill(0, 1, 333, 1);
        cases.push_back({"a white row after a black one", p});
    }
    for (uint32_t width : {1u, 2u, 7u, 9u, 63u, 65u, 127u, 129u, 4961u}) {
        Page p(width, 5);
        p.set(0, 2);
        p.set(width - 1, 3);
        if (width > 1) {
            p.set(1, 4);
            p.set(width - 2, 4);
        }
        cases.push_back({"the first and last two columns", p});
    }
    // Wide white rows: context 0's state moves and A renormalises many times inside one run.
    cases.push_back({"a wide blank page", Page(32768, 40)});
    {
        Page p(300, 20);
        p.set(0, 0);
        cases.push_back({"a black pixel at (0, 0)", p});
    }
    {
        Page p(300, 30);
        p.fill(0, 0, 300, 30);
        cases.push_back({"a solid black page", p});
    }
    {
        Page p(700, 40);
        p.fill(0, 0, 700, 12);
        p.fill(5, 20, 450, 15);
        p.set(230, 25);
        p.set(64, 5);
        cases.push_back({"solid bands with a white speck", p});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << c.page.width << " x " << c.page.height);
        expectBothPathsAndTheReferee(c.page.bits, c.page.width, c.page.height);
    }
}

TEST_F(JbigCoreTest, TextLikePageMatchesTheRefereeOnBothPaths)
{
    const std::vector<uint8_t> bits = test_pages::bitmap(Kind::Text, 2480, 1200);
    expectBothPathsAndTheReferee(bits, 2480, 1200);
}

// Stripes end with SDNORM, which keeps the probability states: only the coder's registers start
// afresh. One-row stripes are judged by the referee's decoder alone: its encoder writes, for
// them, a stream its own decoder refuses.
TEST_F(JbigCoreTest, StripesKeepTheContextStatesAndMatchTheReferee)
{
    struct Case {
        Kind kind;
        uint32_t width, height;
    } pages[] = {{Kind::Halftoned, 301, 150}, {Kind::Text, 1203, 200}};
    const uint32_t stripeRows[] = {1, 2, 3, 4, 5, 7, 8, 64, 149};
    for (const Case& c : pages) {
        const std::vector<uint8_t> bits = c.kind == Kind::Halftoned ? halftonedPage(c.width, c.height)
                                                                    : test_pages::bitmap(c.kind, c.width, c.height);
        for (const uint32_t rows : stripeRows) {
            SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << ", stripes of " << rows << " rows");
            const std::vector<uint8_t> ours = encode(bits, c.width, c.height, false, rows);
            EXPECT_EQ(ours, encode(bits, c.width, c.height, true, rows));
            if (rows > 1) {
                EXPECT_EQ(ours, jbig_referee::encode(bits.data(), c.width, c.height, rows));
            }
            const jbig_referee::Decoded decoded = jbig_referee::decode(ours);
            ASSERT_EQ(decoded.result, JBG_EOK);
            EXPECT_EQ(decoded.bitmap, bits);
        }
    }
}

// Rows equal to the two before them are coded from the runs of one context and pixel kept for
// that row. Bands of repeated rows (sparse, dense, blocks, and a band followed by its negative,
// so that runs of less probable symbols come back in a replayed row) against the plain path
// and the referee; also rows wider than the run store holds (every other pixel black) and one
// white run over the widest row.
TEST_F(JbigCoreTest, RepeatingRowsCodeAlikeOnThePlainPathAndTheReferee)
{
    std::mt19937 random(20261215);
    struct Case {
        const char* what;
        Page page;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 300; ++i) {
        const uint32_t width = 1 + random() % (i % 10 == 0 ? 5000 : 300);
        Page p(width, 4 + random() % 120);
        std::vector<uint8_t> row((width + 7) / 8);
        for (uint32_t y = 0; y < p.height;) {
            const uint32_t style = random() % 4;
            if (style != 3 || y == 0) {
                std::fill(row.begin(), row.end(), 0);
                for (uint32_t x = 0; x < width; ++x) {
                    const bool black = style == 0   ? random() % 40 == 0
                                       : style == 1 ? random() % 2 == 0
                                                    : (x / (1 + random() % 3 + x % 29)) % 2 == 1;
                    if (black)
                        row[x / 8] |= uint8_t(0x80 >> (x % 8));
                }
            } else {
                for (uint8_t& b : row)
                    b = uint8_t(~b);
            }
            for (uint32_t n = 1 + random() % 40; n != 0 && y < p.height; --n, ++y)
                std::copy(row.begin(), row.end(), p.bits.begin() + ptrdiff_t(y * row.size()));
        }
        if (width % 8 != 0)
            for (uint32_t y = 0; y < p.height; ++y)
                p.bits[(y + 1) * row.size() - 1] &= uint8_t(0xFF << (8 - width % 8));
        cases.push_back({"bands of repeated rows", p});
    }
    {
        Page p(32768, 14);
        for (uint32_t y = 3; y < 9; ++y)
            for (uint32_t x = 0; x < 32768; x += 2)
                p.set(x, y);
        cases.push_back({"rows of more runs than the store holds", p});
    }
    cases.push_back({"one white run over the widest row", Page(32768, 6)});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << c.page.width << " x " << c.page.height);
        expectBothPathsAndTheReferee(c.page.bits, c.page.width, c.page.height);
        if (HasFailure())
            return;
    }
}

// The encoder writes what each row sent as a block of its own, so the stream's blocks depend on
// when bytes leave: on every path (plain, runs, replayed rows) a row sends just what a coder
// sending each byte the moment it settles has sent by the row's end. Taking bytes out of C later
// lets a carry reach them first and moves a byte between rows.
TEST_F(JbigCoreTest, EachRowSendsTheBytesItSettles)
{
    Page text(1203, 400);
    for (uint32_t line = 0; line < 10; ++line)
        for (uint32_t x = 20; x + 30 < text.width; x += 37)
            text.fill(x, 10 + line * 38, 22 + x % 9, 24);
    const struct {
        const char* what;
        uint32_t width, height;
        std::vector<uint8_t> bits;
    } pages[] = {{"halftoned", 1201, 1500, halftonedPage(1201, 1500)},
                 {"text", text.width, text.height, text.bits},
                 // A carry reaches a settled 0xFF late in one of its rows.
                 {"random", 1203, 400, test_pages::bitmap(Kind::Random, 1203, 400)}};
    for (const auto& page : pages) {
        const std::vector<size_t> model = qm_model::Coder().sentAfterRows(page.bits.data(), page.width, page.height);
        for (const bool perPixel : {true, false}) {
            SCOPED_TRACE(testing::Message() << page.what << (perPixel ? ", plain path" : ", runs"));
            out.clear();
            ASSERT_EQ(begin(page.width, page.height, perPixel), 0);
            const uint32_t rowBytes = (page.width + 7) / 8;
            // The last row also sends the stripe's flush, which the model leaves out.
            for (uint32_t y = 0; y + 1 < page.height; ++y) {
                ASSERT_EQ(SIF_JbigEncodeRow(state.get(), page.bits.data() + size_t(y) * rowBytes), 0);
                ASSERT_EQ(out.size() - SIF_JBIG_HEADER_BYTES, model[y]) << "row " << y;
            }
            EXPECT_GT(model[page.height / 2], 0u);
        }
    }
}
