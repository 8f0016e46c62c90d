// The first-generation OVRA encoder: streams worked out bit by bit from the stream's code
// tables (a mistake made the same way in encoder and decoder survives a round trip, not these),
// the agreement of its run and pixel matching, and its failures.
#include "EdgeSink/Codec/ES_OVRAPageHeader.h"
#include "OvraPages.h"

using namespace ovratest;

namespace {

using Bytes = std::vector<uint8_t>;

Pixel px(std::initializer_list<uint8_t> value, uint8_t flags)
{
    Pixel p{};
    std::copy(value.begin(), value.end(), p.value);
    p.flags = flags;
    return p;
}

void expectCode(const Bytes& actual, const Bytes& expected)
{
    EXPECT_EQ(actual, expected) << "got      " << bitString(actual) << "\nexpected " << bitString(expected);
}

// Every blank-page stream below: a page of 100 x 400 pixels that all equal the outside (its value
// and its background class) is one run from the left reference, 40000 pixels from pixel 0 of
// line 0 on, in tokens of 17057, 17057 and 5886. Left is at list position 1 and the after-run
// flag is 0 at the page start, and stays 0 after 17057, so all three are symbol run 1 (map 0: 0):
//   0 111111 11111111111111   17057: last row, 17057 - 674 = 16383
//   0 111111 11111111111111
//   0 111111 01010001011100   5886: 5886 - 674 = 5212
//   11111 111 1               end marker, 1-bit to the byte boundary
// 0111 1111 | 1111 1111 | 1111 1011 | 1111 1111 | 1111 1111 | 1101 1111 | 1010 1000 | 1011 1001 | 1111 1111
const Bytes blankPage = {0x7F, 0xFF, 0xFB, 0xFF, 0xFF, 0xDF, 0xA8, 0xB9, 0xFF};

}

TEST(OvraEncoderTest, GreyLineIsALiteralThenARunFromTheLeftWrittenAtThePageEnd)
{
    // Width 10, value 5. Pixel 0 against the outside 0: literal (map 0: 10), +5 = 100 0 01.
    // Pixels 1..9 repeat the left pixel: symbol run 1 (0), held open to the line end and written
    // at EndPage: 9 = 101 11 (base 6 + 3). Then the end marker and one 1-bit of padding:
    // 10 100001 0 10111 11111111 1 -> 1010 0001 | 0101 1111 | 1111 1111
    Host host;
    Page page(10, 1, px({5}, 0));
    expectCode(encodePage(host, page, grey(), typeWord(0), Shape::ColourRuns), {0xA1, 0x5F, 0xFF});
}

TEST(OvraEncoderTest, BlankPageIsOneLeftRunSplitIntoTokensOf17057)
{
    struct Case {
        const char* name;
        EsPixelFormat format;
        int32_t depth;
        Pixel blank;
    };
    // The outside: value 0 on grey pages, FF FF FF FF on colour pages; class 0 on grey pages,
    // on colour pages class 3, or at depth 8 the class the level tables give level 255 (2).
    const Case cases[] = {
        {"grey", grey(), 0, px({0}, 0)},
        {"grey depth 8", grey(), 8, px({0}, 0)},
        {"rgb", rgbExtraLast(0), 0, px({0xFF, 0xFF, 0xFF, 0xFF}, 3)},
        {"rgb depth 8", rgbExtraLast(0), 8, px({0xFF, 0xFF, 0xFF, 0xFF}, 2)},
        {"rgb depth 255", rgbExtraFirst(1), 255, px({0xFF, 0xFF, 0xFF, 0xFF}, 3)},
        {"cmyk", cmyk(), 0, px({0xFF, 0xFF, 0xFF, 0xFF}, 3)},
    };
    Host host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(100, 400, c.blank);
        expectCode(encodePage(host, page, c.format, typeWord(c.depth), Shape::ColourRuns), blankPage);
    }
}

TEST(OvraEncoderTest, WhitePageIsNoBlankPage)
{
    // Grey 255 (white) differs from the outside 0. Line 0: literal -1 (10 010), then run 1 over
    // pixels 1..99, left open. At line 1 the left reference meets the outside at once, so that
    // run goes out as run 1, 99 (111101 000001); line 1 is one run from above (list position 2
    // behind left, after-run flag 1) that runs on to the end of the page: 39900 pixels written
    // at EndPage as run 2 - 1 = run 1 in tokens 17057, 17057, 5786 (5786 - 674 = 5112).
    //   10010 0111101000001 0111111 1^14 0111111 1^14 0111111 01001111111000 11111111 1111111
    Host host;
    Page page(100, 400, px({0xFF}, 0));
    expectCode(encodePage(host, page, grey(), typeWord(0), Shape::ColourRuns),
               {0x93, 0xD0, 0x5F, 0xFF, 0xFE, 0xFF, 0xFF, 0xF7, 0xE9, 0xFC, 0x7F, 0xFF});
}

TEST(OvraEncoderTest, DifferencesOf128AndAboveTakeTheShorterSide)
{
    // 128 against the outside 0: +128 = 1111 0 110000. 1 against 128: byte difference 129,
    // written as -127 = 1111 1 101111. No reference matches either pixel.
    // 10 11110110000 10 11111101111 11111111 111111
    // 1011 1101 | 1000 0101 | 1111 1011 | 1111 1111 | 1111 1111
    Host host;
    Page page(2, 1);
    page.at(0, 0) = px({128}, 0);
    page.at(1, 0) = px({1}, 0);
    expectCode(encodePage(host, page, grey(), typeWord(0), Shape::ColourRuns), {0xBD, 0x85, 0xFB, 0xFF, 0xFF});
}

TEST(OvraEncoderTest, EightMoreLiteralsThanRunsToggleTheMapBeforeTheEndMarker)
{
    // 10, 20 .. 80: eight literals of +10 (10 101 0 010), nothing repeats. With order flag 0 the
    // line's 8 surplus literals toggle the map (11111 0), then the end marker:
    //   (101010010)x8 111110 11111111 11
    // With order flag 1 only surplus run-1 symbols toggle, so the end marker follows at once.
    struct Case {
        int32_t order;
        Bytes code;
    };
    const Case cases[] = {
        {0, {0xA9, 0x54, 0xAA, 0x55, 0x2A, 0x95, 0x4A, 0xA5, 0x52, 0xFB, 0xFF}},
        {1, {0xA9, 0x54, 0xAA, 0x55, 0x2A, 0x95, 0x4A, 0xA5, 0x52, 0xFF}},
    };
    Host host;
    Page page(8, 1);
    for (int32_t x = 0; x < 8; ++x)
        page.at(x, 0) = px({uint8_t(10 * (x + 1))}, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // Depth 0: no tag, so the order flag decides only the toggles.
        expectCode(encodePage(host, page, grey(), typeWord(0, c.order), Shape::ColourRuns), c.code);
    }
}

TEST(OvraEncoderTest, LevelTagFollowsOrLeadsTheValueByTheOrderFlag)
{
    // Grey, depth 8: value 0 class 2, then two pixels of value 0 class 0. Pixel 0: literal,
    // value +0 (000), tag = level 255 - level 0 = -1 (010). Pixels 1..2 equal the blank line
    // above (above wins the tie with the later candidates): run 2 (110) of 2 (010) at EndPage.
    //   order 0: 10 000 010 110 010 11111111 11 -> 1000 0010 | 1100 1011 | 1111 1111
    //   order 1: 10 010 000 ...                 -> 1001 0000 | 1100 1011 | 1111 1111
    Host host;
    Page page(3, 1, px({0}, 0));
    page.at(0, 0) = px({0}, ES_RUN_IMAGE | 2);
    expectCode(encodePage(host, page, grey(), typeWord(8, 0), Shape::AsMarked), {0x82, 0xCB, 0xFF});
    expectCode(encodePage(host, page, grey(), typeWord(8, 1), Shape::AsMarked), {0x90, 0xCB, 0xFF});
}

TEST(OvraEncoderTest, ColourBytesAreCodedWhereverTheExtraByteSits)
{
    // Two image pixels, colour FF FE 7F then 01 02 03, extra byte 55 where the format keeps it.
    // Pixel 0 against the outside FF FF FF: 0 (000), -1 (010), -128 -> +128 (1111 0 110000).
    // Pixel 1 against pixel 0: +2 (011 0 0), +4 (100 0 00), 132 -> -124 (1111 1 101100).
    //   10 000 010 11110110000 | 10 01100 100000 11111101100 | 11111111 | 11111
    // The three-byte format is widened to four bytes before coding: read as four-byte pixels
    // unwidened, pixel 1 would start at byte 4 and come out as 02 03 ..
    struct Case {
        const char* name;
        EsPixelFormat format;
        int32_t first; // where the colour starts in the pixel
    };
    const Case cases[] = {
        {"three bytes", rgb3(), 0},
        {"extra first", rgbExtraFirst(0), 1},
        {"extra first bgr", rgbExtraFirst(1), 1},
        {"extra last", rgbExtraLast(0), 0},
        {"extra last bgr", rgbExtraLast(1), 0},
    };
    Host host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(2, 1);
        const uint8_t colours[2][3] = {{0xFF, 0xFE, 0x7F}, {0x01, 0x02, 0x03}};
        for (int32_t x = 0; x < 2; ++x) {
            Pixel& p = page.at(x, 0);
            std::fill(p.value, p.value + 4, 0x55);
            std::copy(colours[x], colours[x] + 3, p.value + c.first);
        }
        expectCode(encodePage(host, page, c.format, typeWord(0), Shape::ImageRuns),
                   {0x82, 0xF6, 0x13, 0x20, 0xFD, 0x9F, 0xFF});
    }
}

TEST(OvraEncoderTest, ImagePixelsAreTriedOnlyAgainstLeftAndAbove)
{
    // Depth 0, grey. Line 0: 7 (class 2) and 9; line 1: 3 and 7 (class 2). Line 1's pixel 1
    // equals the pixel above-left, but class 2 pixels are not tried against it: literal +4.
    //   10 1000 11 (+7) | 10 01100 (+2) | 10 01101 (+3) | 10 100000 (+4) | 11111111 | 11
    Host host;
    Page page(2, 2);
    page.at(0, 0) = px({7}, ES_RUN_IMAGE | 2);
    page.at(1, 0) = px({9}, 0);
    page.at(0, 1) = px({3}, 0);
    page.at(1, 1) = px({7}, ES_RUN_IMAGE | 2);
    expectCode(encodePage(host, page, grey(), typeWord(0), Shape::AsMarked), {0xA3, 0x99, 0x36, 0x83, 0xFF});
}

TEST(OvraEncoderTest, RunsImagesAndMixedLinesCodeAlike)
{
    // Matching works on runs for lines without image runs and on pixels otherwise; both must
    // find the same matches. Without a flags tag nothing else tells the shapes apart.
    const EsPixelFormat formats[] = {grey(), rgbExtraLast(1), rgb3(), cmyk()};
    Host host;
    for (const EsPixelFormat& format : formats)
        for (int32_t depth : {0, 8})
            for (Content content : {Content::Text, Content::Image, Content::Mixed, Content::ThinLines, Content::DenseLines}) {
                SCOPED_TRACE(::testing::Message() << "space " << format.colourSpace << " bytes " << format.components
                                                  << " depth " << depth << " " << contentName(content));
                PageMaker maker(uint32_t(depth + 7), false);
                Page page = maker.make(300, 20, content);
                Bytes runs = encodePage(host, page, format, typeWord(depth), Shape::ColourRuns);
                ASSERT_FALSE(runs.empty());
                EXPECT_EQ(encodePage(host, page, format, typeWord(depth), Shape::ImageRuns), runs);
                EXPECT_EQ(encodePage(host, page, format, typeWord(depth), Shape::AsMarked), runs);
            }
}

TEST(OvraEncoderTest, ImageRunsMarkedAsRepeatingTheLineAboveAreTakenFromAbove)
{
    // Line 1 repeats line 0 (noise the far and shifted references do not catch). Marked with
    // bit 6 it is taken from above without comparing; its bytes equal those of the same line
    // found by comparing.
    Host host;
    PageMaker maker(5, false);
    Page page = maker.make(64, 1, Content::Image);
    Page twice(64, 2);
    for (int32_t x = 0; x < 64; ++x) {
        twice.at(x, 0) = page.at(x, 0);
        twice.at(x, 1) = page.at(x, 0);
        twice.at(x, 1).flags |= ES_RUN_SAME_AS_ABOVE;
    }
    Bytes marked = encodePage(host, twice, grey(), typeWord(0), Shape::ImageRuns);
    for (int32_t x = 0; x < 64; ++x)
        twice.at(x, 1).flags &= uint8_t(~ES_RUN_SAME_AS_ABOVE);
    EXPECT_EQ(marked, encodePage(host, twice, grey(), typeWord(0), Shape::ImageRuns));
}

// ---- the encoder's contract with its caller

class OvraEncoderCallTest : public ::testing::Test {
protected:
    void SetUp() override { create(0, typeWord(0), grey()); }
    void TearDown() override
    {
        if (encoder != nullptr)
            encoder->Destroy(encoder);
        ES_ReleaseLinePool(pool);
    }

    void create(int32_t mode, int32_t type, EsPixelFormat format, int32_t width = 16, int32_t poolBytes = 4)
    {
        if (encoder != nullptr)
            encoder->Destroy(encoder);
        if (pool != nullptr)
            ES_ReleaseLinePool(pool);
        pool = makePool(host, width, 4, poolBytes);
        ASSERT_NE(pool, nullptr);
        // One reference for the encoder, one for the test to look at the pool afterwards.
        ES_AddLinePoolRef(pool);
        encoder = ES_CreateOVRAEncoder(mode, 8, type, &format, 8, type, &format, pool, out.stream, nullptr,
                                       host.context);
        ASSERT_NE(encoder, nullptr);
        encoder->SelectPlane(encoder, 0, nullptr);
    }

    // A node holding line y of a grey page of value v.
    EsLineNode* line(int32_t width, uint8_t v)
    {
        EsLineNode* node = encoder->GetLineNode(encoder);
        EXPECT_NE(node, nullptr);
        if (node != nullptr)
            fillNode(node, Page(width, 1, px({v}, 0)), 0, 1, Shape::ColourRuns);
        return node;
    }

    int32_t freeNodes() const { return pool->freeNodeCount; }

    Host host;
    Output out{host};
    EsLinePool* pool = nullptr;
    EsEncoder* encoder = nullptr;
    EsPixelFormat greyFormat = grey();
};

TEST_F(OvraEncoderCallTest, CreationAcceptsTheDepthCodesOfItsMode)
{
    struct Case {
        int32_t mode;
        int32_t depth;
        bool accepted;
    };
    const Case cases[] = {
        {0, 0, true}, {0, 8, true}, {0, 255, true}, {0, 2, false}, {0, 1, false},
        {1, 0, true}, {1, 2, true}, {1, 8, false},   {1, 255, false},
    };
    EsPixelFormat f = grey();
    for (const Case& c : cases) {
        EsEncoder* e = ES_CreateOVRAEncoder(c.mode, 8, typeWord(c.depth), &f, 8, typeWord(0), &f, pool, out.stream,
                                            nullptr, host.context);
        EXPECT_EQ(e != nullptr, c.accepted) << c.mode << " " << c.depth;
        if (e != nullptr) {
            ES_AddLinePoolRef(pool); // its Destroy drops one
            e->Destroy(e);
        }
    }
}

TEST_F(OvraEncoderCallTest, LinesAllocateNothing)
{
    ASSERT_EQ(encoder->StartPage(encoder, 16, 3, &greyFormat), 0);
    uint64_t before = EsAllocCalls();
    for (uint8_t v : {3, 4, 4})
        ASSERT_EQ(encoder->EncodeLine(encoder, line(16, v)), 0);
    EXPECT_GT(encoder->EndPage(encoder), 0);
    EXPECT_EQ(EsAllocCalls(), before);
}

TEST_F(OvraEncoderCallTest, NoNodeForTheBlankLineFailsThePageStart)
{
    std::vector<EsLineNode*> taken;
    while (EsLineNode* node = ES_GetLineNode(pool))
        taken.push_back(node);
    EXPECT_EQ(encoder->StartPage(encoder, 16, 1, &greyFormat), -1);
    EXPECT_EQ(EsLastLogText(), kFailureAt + "ES_OVRAEncoder, 273\n");
    for (EsLineNode* node : taken)
        ES_PutLineNode(pool, node);
}

TEST_F(OvraEncoderCallTest, PagesNeedASelectedSetAndEveryLine)
{
    encoder->Reset(encoder);
    EXPECT_EQ(encoder->StartPage(encoder, 16, 2, &greyFormat), -1);
    encoder->SelectPlane(encoder, 1, nullptr);
    ASSERT_EQ(encoder->StartPage(encoder, 16, 2, &greyFormat), 0);
    ASSERT_EQ(encoder->EncodeLine(encoder, line(16, 3)), 0);
    // One line missing: the page stays open and can still be completed.
    EXPECT_EQ(encoder->EndPage(encoder), -1);
    ASSERT_EQ(encoder->EncodeLine(encoder, line(16, 3)), 0);
    EXPECT_GT(encoder->EndPage(encoder), 0);
    EXPECT_EQ(freeNodes(), pool->nodeCount);
}

TEST_F(OvraEncoderCallTest, LinesBeyondTheHeightAreRefusedAndGiveTheirNodeBack)
{
    ASSERT_EQ(encoder->StartPage(encoder, 16, 1, &greyFormat), 0);
    ASSERT_EQ(encoder->EncodeLine(encoder, line(16, 3)), 0);
    EXPECT_EQ(encoder->EncodeLine(encoder, line(16, 3)), -1);
    EXPECT_EQ(freeNodes(), pool->nodeCount - 1); // only the reference line is held
    EXPECT_GT(encoder->EndPage(encoder), 0);
}

TEST_F(OvraEncoderCallTest, BrokenLinesFailThePageWithoutLosingNodes)
{
    ASSERT_EQ(encoder->StartPage(encoder, 16, 2, &greyFormat), 0);
    EsLineNode* node = line(16, 3);
    node->runs[0].x1 = 20; // past the line end
    EXPECT_EQ(encoder->EncodeLine(encoder, node), -1);
    EXPECT_EQ(encoder->EncodeLine(encoder, line(16, 3)), -1);
    EXPECT_EQ(encoder->EndPage(encoder), -1);
    EXPECT_EQ(freeNodes(), pool->nodeCount);
}

TEST_F(OvraEncoderCallTest, PagesTheCodecDoesNotCodeCodeNothingAndDoNotEnd)
{
    EsPixelFormat odd = {5, 4, 0, 0};
    create(0, typeWord(0), odd);
    ASSERT_EQ(encoder->StartPage(encoder, 16, 1, &odd), 0);
    EXPECT_EQ(encoder->EncodeLine(encoder, line(16, 3)), 1);
    // No line counted: the page stays open with its reference line until it is given up.
    EXPECT_EQ(encoder->EndPage(encoder), -1);
    EXPECT_EQ(freeNodes(), pool->nodeCount - 1);
    encoder->Destroy(encoder);
    encoder = nullptr;
    EXPECT_EQ(freeNodes(), pool->nodeCount);
    EXPECT_TRUE(out.file.contents().empty());
}

TEST_F(OvraEncoderCallTest, PagesBeyondThePoolAreRefused)
{
    EXPECT_EQ(encoder->StartPage(encoder, 17, 1, &greyFormat), -1);
    // Colour pixels are coded four bytes wide; a three-byte pool cannot hold them.
    EsPixelFormat colour = rgb3();
    create(0, typeWord(0), colour, 16, 3);
    EXPECT_EQ(encoder->StartPage(encoder, 16, 1, &colour), -1);
    EXPECT_EQ(freeNodes(), pool->nodeCount);
}

TEST_F(OvraEncoderCallTest, AStreamThatRefusesRoomFailsTheLineAndKeepsThePoolWhole)
{
    // A window of 4 bytes cannot take a token of up to 8: Ensure answers less than asked.
    Output small(host, 4);
    EsPixelFormat f = grey();
    encoder->Destroy(encoder);
    ES_AddLinePoolRef(pool);
    encoder = ES_CreateOVRAEncoder(0, 8, typeWord(0), &f, 8, typeWord(0), &f, pool, small.stream, nullptr,
                                   host.context);
    encoder->SelectPlane(encoder, 0, nullptr);
    ASSERT_EQ(encoder->StartPage(encoder, 16, 2, &f), 0);
    EXPECT_EQ(encoder->EncodeLine(encoder, line(16, 3)), -1);
    EXPECT_EQ(freeNodes(), pool->nodeCount - 1);
    EXPECT_EQ(encoder->EncodeLine(encoder, line(16, 4)), -1);
    EXPECT_EQ(encoder->EndPage(encoder), -1);
    EXPECT_EQ(freeNodes(), pool->nodeCount);
}

TEST(OvraEncoderWindowTest, SmallWindowsTakeTheSameCodeAsLargeOnes)
{
    // Width 8: 12800 blank lines, then a line of 9s. The blank run is open across 102400 pixels
    // when line 12800 closes it: seven tokens written at one line start, more than any two lines
    // of raw bytes. Then literal-heavy lines with tags, whose code outgrows their raw bytes.
    Host host;
    Page page(8, 12806, px({0}, 0));
    for (int32_t x = 0; x < 8; ++x)
        page.at(x, 12800) = px({9}, 0);
    for (int32_t y = 12801; y < 12806; ++y)
        for (int32_t x = 0; x < 8; ++x)
            page.at(x, y) = px({uint8_t((x * 77 + y * 13) * 37)}, uint8_t(x % 3 == 0 ? ES_RUN_IMAGE | 2 : 1));
    EsPixelFormat f = grey();
    Bytes reference;
    for (int32_t window : {1 << 16, 16, 9, 8}) {
        SCOPED_TRACE(window);
        Output out(host, window);
        EsLinePool* pool = makePool(host, 8, page.height);
        EsEncoder* e = ES_CreateOVRAEncoder(0, 8, typeWord(8), &f, 8, typeWord(8), &f, pool, out.stream, nullptr,
                                            host.context);
        e->SelectPlane(e, 1, nullptr);
        ASSERT_EQ(e->StartPage(e, 8, page.height, &f), 0);
        for (int32_t y = 0; y < page.height; ++y) {
            EsLineNode* node = e->GetLineNode(e);
            fillNode(node, page, y, 1, Shape::AsMarked);
            ASSERT_EQ(e->EncodeLine(e, node), 0) << y;
        }
        int32_t bytes = e->EndPage(e);
        e->Destroy(e);
        Bytes code = out.file.contents();
        EXPECT_EQ(int32_t(code.size()), bytes);
        if (reference.empty())
            reference = code;
        else
            EXPECT_EQ(code, reference);
    }
}

TEST(OvraEncoderCountTest, OneStreamCountsItsBytesInTheFirstEntry)
{
    Host host;
    Output out(host);
    EsLinePool* pool = makePool(host, 10, 1);
    EsPixelFormat f = grey();
    EsEncoder* e = ES_CreateOVRAEncoder(0, 8, 0, &f, 8, 0, &f, pool, out.stream, nullptr, host.context);
    e->SelectPlane(e, 1, nullptr);
    ASSERT_EQ(e->StartPage(e, 10, 1, &f), 0);
    EsLineNode* node = e->GetLineNode(e);
    fillNode(node, Page(10, 1, px({5}, 0)), 0, 1, Shape::ColourRuns);
    ASSERT_EQ(e->EncodeLine(e, node), 0);
    EXPECT_EQ(e->EndPage(e), 3);
    int32_t counts[4] = {-1, -1, -1, -1};
    ES_GetOVRAEncoderByteCounts(e, counts);
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[1] | counts[2] | counts[3], 0);
    e->Destroy(e);
}
