// The first-generation OVRA decoder on streams made by hand from the stream's code tables:
// what the encoder never writes but others do, markers, the end of a page and where it leaves
// the file, and what it refuses.
#include <unistd.h>

#include "EdgeSink/Codec/ES_OVRAPageHeader.h"
#include "OvraTestSupport.h"

using namespace ovratest;

namespace {

using Bytes = std::vector<uint8_t>;

// A decoder over a stream of hand-made bytes placed at `at` in a file that holds `file`.
class DecoderRun {
public:
    DecoderRun(Host& host, const Bytes& file, EsPixelFormat format, int32_t type, int32_t width, int32_t height,
               off_t at = 0, int32_t window = 4096, int32_t lines = 8)
        : format_(format), width_(width), height_(height), input_(host, file, window, at)
    {
        pool = makePool(host, width, height, 4, lines);
        ES_AddLinePoolRef(pool); // the test keeps one to look at the pool
        decoder = ES_CreateOVRADecoder(8, type, &format_, 8, type, &format_, pool, input_.stream, nullptr,
                                       host.context);
        decoder->SelectPlane(decoder, 1, nullptr);
    }
    ~DecoderRun()
    {
        decoder->Destroy(decoder);
        ES_ReleaseLinePool(pool);
    }

    int32_t start() { return decoder->StartPage(decoder, width_, height_, &format_); }
    EsLineNode* next() { return decoder->GetLineNode(decoder); }
    // The next line's pixels, its node back in the pool.
    std::vector<Pixel> line()
    {
        EsLineNode* node = next();
        if (node == nullptr) {
            ADD_FAILURE() << "no line";
            return {};
        }
        lastImageKind = node->imageKind;
        std::vector<Pixel> pixels = expandNode(node, width_, pixelBytes(format_));
        decoder->EncodeLine(decoder, node);
        return pixels;
    }
    off_t fileOffset() const { return ::lseek(input_.file.fd(), 0, SEEK_CUR); }

    EsLinePool* pool = nullptr;
    EsEncoder* decoder = nullptr;
    int32_t lastImageKind = -1;

private:
    EsPixelFormat format_;
    int32_t width_;
    int32_t height_;
    Input input_;
};

std::vector<uint8_t> values(const std::vector<Pixel>& line)
{
    std::vector<uint8_t> v;
    for (const Pixel& p : line)
        v.push_back(p.value[0]);
    return v;
}

// Literal -128 (10 1111 1 110000), +143 (10 1111 0 111111), -143 (10 1111 1 111111), end:
// 1011 1111 | 1000 0101 | 1110 1111 | 1110 1111 | 1111 1111 | 1111 1111
const Bytes beyond128 = {0xBF, 0x85, 0xEF, 0xEF, 0xFF, 0xFF};

// Eight literals +10 (10 101 0 010), a toggle (11111 0), the end marker: what the encoder
// writes for the grey line 10, 20 .. 80 (EightMoreLiteralsThanRunsToggleTheMap...).
const Bytes tenToEighty = {0xA9, 0x54, 0xAA, 0x55, 0x2A, 0x95, 0x4A, 0xA5, 0x52, 0xFB, 0xFF};

// The blank page of 100 x 400 (BlankPageIsOneLeftRunSplitIntoTokensOf17057).
const Bytes blankPage = {0x7F, 0xFF, 0xFB, 0xFF, 0xFF, 0xDF, 0xA8, 0xB9, 0xFF};

}

TEST(OvraDecoderTest, DifferencesBeyond128AddModulo256)
{
    Host host;
    DecoderRun run(host, beyond128, grey(), typeWord(0), 3, 1);
    ASSERT_EQ(run.start(), 0);
    // 0 - 128 = 128; 128 + 143 = 15; 15 - 143 = 128. Without a tag every pixel is an image pixel.
    std::vector<Pixel> line = run.line();
    EXPECT_EQ(values(line), (std::vector<uint8_t>{128, 15, 128}));
    EXPECT_EQ(run.lastImageKind, ES_IMAGE_FULL);
    EXPECT_EQ(run.decoder->EndPage(run.decoder), 0);
}

TEST(OvraDecoderTest, ARunLongerThanTheLineGoesOnOverTheNextLines)
{
    // 40000 pixels from the left reference over lines of 100: every pixel is the outside, and
    // it keeps the outside's class where the depth code carries classes.
    struct Case {
        const char* name;
        EsPixelFormat format;
        int32_t depth;
        uint8_t value;
        uint8_t flags;
    };
    const Case cases[] = {
        {"grey", grey(), 0, 0x00, ES_RUN_IMAGE},
        {"grey depth 8", grey(), 8, 0x00, 0},
        {"rgb depth 8", rgbExtraLast(0), 8, 0xFF, 2},
        {"cmyk", cmyk(), 0, 0xFF, ES_RUN_IMAGE},
    };
    Host host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecoderRun run(host, blankPage, c.format, typeWord(c.depth), 100, 400);
        ASSERT_EQ(run.start(), 0);
        for (int32_t y = 0; y < 400; ++y) {
            std::vector<Pixel> line = run.line();
            ASSERT_EQ(line.size(), 100u);
            for (const Pixel& p : line) {
                EXPECT_EQ(p.value[0], c.value);
                EXPECT_EQ(p.flags, c.flags);
            }
        }
        EXPECT_EQ(run.decoder->EndPage(run.decoder), 0);
        EXPECT_EQ(ES_OVRADecoderBytesUsed(run.decoder), 9);
    }
}

TEST(OvraDecoderTest, StartsAfterASpoolHeaderAndEndsRightAfterTheEndMarker)
{
    // Header of a grey 8 x 1 page, the stream, then bytes of whatever follows in the file.
    const Bytes header = {0xC2, 0xC0, 0xCF, 0xBB, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 1,
                          0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    EsPixelFormat format = grey();
    uint8_t built[OVRA_SPOOL_HEADER_SIZE];
    ASSERT_EQ(ES_BuildOVRAPageHeader(built, 255, 8, 1, &format), OVRA_SPOOL_HEADER_SIZE);
    EXPECT_EQ(Bytes(built, built + OVRA_SPOOL_HEADER_SIZE), header);

    Bytes file = header;
    file.insert(file.end(), tenToEighty.begin(), tenToEighty.end());
    file.insert(file.end(), {0x5A, 0x5A, 0x5A});
    Host host;
    // Windows smaller and larger than the stream: the read-ahead goes back either way.
    for (int32_t window : {3, 4096}) {
        SCOPED_TRACE(window);
        DecoderRun run(host, file, format, typeWord(0), 8, 1, OVRA_SPOOL_HEADER_SIZE, window);
        ASSERT_EQ(run.start(), 0);
        EXPECT_EQ(values(run.line()), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 70, 80}));
        // The toggle after the last line is read past to the end marker.
        EXPECT_EQ(run.decoder->EndPage(run.decoder), 0);
        EXPECT_EQ(ES_OVRADecoderBytesUsed(run.decoder), int32_t(tenToEighty.size()));
        EXPECT_EQ(run.fileOffset(), off_t(header.size() + tenToEighty.size()));
    }
}

TEST(OvraDecoderTest, ToggleBeforeARunSwitchesTheMapForThatRun)
{
    // Width 4: literal +5 (10 100001); toggle (111110); in map 1 run 1 is 10: 7 pixels (101 01)
    // from the left reference: pixels 1..3 of line 0 repeat 5, and the run goes on at pixel 0 of
    // line 1, whose left is the outside 0. End marker.
    // 1010 0001 | 1111 1010 | 1010 1111 | 1111 1111
    Host host;
    DecoderRun run(host, {0xA1, 0xFA, 0xAF, 0xFF}, grey(), typeWord(0), 4, 2);
    ASSERT_EQ(run.start(), 0);
    EXPECT_EQ(values(run.line()), (std::vector<uint8_t>{5, 5, 5, 5}));
    EXPECT_EQ(values(run.line()), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(run.decoder->EndPage(run.decoder), 0);
}

TEST(OvraDecoderTest, CopiesFromTheLineAboveLineZeroGiveImagePixelsOfTheOutside)
{
    // Run 2 (110), the above reference, of 4 (100 0); end: 1101 0001 | 1111 1111.
    struct Case {
        EsPixelFormat format;
        uint8_t value;
    };
    const Case cases[] = {{grey(), 0x00}, {cmyk(), 0xFF}};
    Host host;
    for (const Case& c : cases) {
        DecoderRun run(host, {0xD1, 0xFF}, c.format, typeWord(0), 4, 1);
        ASSERT_EQ(run.start(), 0);
        for (const Pixel& p : run.line()) {
            EXPECT_EQ(p.value[0], c.value);
            EXPECT_EQ(p.flags, ES_RUN_IMAGE);
        }
        EXPECT_EQ(run.lastImageKind, ES_IMAGE_FULL);
    }
}

TEST(OvraDecoderTest, LevelSum255MakesAnImagePixelOfClassTwo)
{
    // What the encoder writes for 0 (class 2), 0, 0 at depth 8 (LevelTagFollowsOrLeads...):
    // value +0, level 0 + 255 -> class 2, an image pixel; then two pixels from above (class 0).
    Host host;
    DecoderRun run(host, {0x82, 0xCB, 0xFF}, grey(), typeWord(8), 3, 1);
    ASSERT_EQ(run.start(), 0);
    std::vector<Pixel> line = run.line();
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[0].flags, ES_RUN_IMAGE | 2);
    EXPECT_EQ(line[1].flags, 0);
    EXPECT_EQ(line[2].flags, 0);
    EXPECT_EQ(run.lastImageKind, ES_IMAGE_MIXED);
}

TEST(OvraDecoderTest, BadCodeEndsThePageWithoutLosingNodes)
{
    struct Case {
        const char* name;
        Bytes code;
        int32_t width;
        int32_t height;
        int32_t depth;
        int32_t startResult; // 1: line 0 itself cannot be decoded
    };
    const Case cases[] = {
        // +5, then escape 11111 and the invalid marker 100: 1010 0001 | 1111 1100
        {"invalid marker", {0xA1, 0xFC}, 1, 2, 0, 0},
        // Run 1 of 3 (0 011); after it run 5 (11110) names list position 6: 0011 1111 | 0111 1111
        {"list position 6", {0x3F, 0x7F}, 4, 1, 0, 1},
        // +5, then the end marker where line 1 should be: 1010 0001 | 1111 1111
        {"end before the last line", {0xA1, 0xFF}, 1, 2, 0, 0},
    };
    Host host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecoderRun run(host, c.code, grey(), typeWord(c.depth), c.width, c.height);
        ASSERT_EQ(run.start(), c.startResult);
        // Line 1 (or line 0) fails; nothing comes after it.
        EXPECT_EQ(run.next(), nullptr);
        EXPECT_EQ(run.next(), nullptr);
        EXPECT_EQ(run.decoder->EndPage(run.decoder), -1);
        EXPECT_EQ(ES_AbandonOVRAPage(run.decoder), 0);
        EXPECT_EQ(run.pool->freeNodeCount, run.pool->nodeCount);
    }
}

TEST(OvraDecoderTest, GreyPagesWithAFlagsTagReportTheirLiterals)
{
    Host host;
    DecoderRun run(host, {0xA1, 0x5F, 0xFF}, grey(), typeWord(255), 10, 1);
    EXPECT_EQ(run.start(), 1);
    EXPECT_EQ(EsLastLogText(), kFailureAt + "ES_OVRADecoder, 1268\n");
}

TEST(OvraDecoderTest, LinesAllocateNothing)
{
    Host host;
    DecoderRun run(host, blankPage, grey(), typeWord(0), 100, 400);
    ASSERT_EQ(run.start(), 0);
    uint64_t before = EsAllocCalls();
    for (int32_t y = 0; y < 400; ++y)
        run.line();
    EXPECT_EQ(run.decoder->EndPage(run.decoder), 0);
    EXPECT_EQ(EsAllocCalls(), before);
}

TEST(OvraDecoderTest, AStreamThatEndsEarlyStillFillsThePageButHasNoEnd)
{
    // The blank page cut after 3 bytes: 0-bits follow, which read as runs of 1.
    Host host;
    DecoderRun run(host, {blankPage.begin(), blankPage.begin() + 3}, grey(), typeWord(0), 100, 400);
    ASSERT_EQ(run.start(), 0);
    for (int32_t y = 0; y < 400; ++y)
        ASSERT_EQ(run.line().size(), 100u) << y;
    EXPECT_EQ(run.decoder->EndPage(run.decoder), -1);
}

TEST(OvraDecoderTest, PageSizesBeyondThePoolAreRefused)
{
    // A spooled file's header names the page: a corrupt one must not make lines wider or
    // deeper than the pool's nodes.
    struct Case {
        const char* name;
        EsPixelFormat format;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"wider", grey(), 9, 1},
        {"four bytes on a three-byte pool", rgbExtraLast(0), 8, 1},
        {"five bytes", {2, 5, 0, 0}, 8, 1},
        {"no lines", grey(), 8, 0},
    };
    Host host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in(host, blankPage);
        EsLinePool* pool = makePool(host, 8, 1, 3);
        EsEncoder* d = ES_CreateOVRADecoder(8, 0, &c.format, 8, 0, &c.format, pool, in.stream, nullptr,
                                            host.context);
        d->SelectPlane(d, 1, nullptr);
        EXPECT_EQ(d->StartPage(d, c.width, c.height, &c.format), -1);
        EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
        d->Destroy(d);
    }
}

TEST(OvraDecoderTest, PageFormatMustFitTheSelectedSet)
{
    struct Case {
        EsPixelFormat selected;
        EsPixelFormat page;
        int32_t result;
    };
    const Case cases[] = {
        {grey(), cmyk(), 0},           // a grey set takes any page
        {rgbExtraLast(0), {3, 4, 2, 0}, 0},
        {rgbExtraLast(0), cmyk(), -1},
        {cmyk(), rgbExtraLast(0), -1},
        {{7, 4, 0, 0}, {7, 4, 0, 0}, -1},
    };
    Host host;
    for (const Case& c : cases) {
        Input in(host, blankPage);
        EsLinePool* pool = makePool(host, 100, 400);
        EsEncoder* d = ES_CreateOVRADecoder(8, 0, &c.selected, 8, 0, &c.selected, pool, in.stream, nullptr,
                                            host.context);
        EXPECT_EQ(d->StartPage(d, 100, 400, &c.page), -1) << "no set selected";
        d->SelectPlane(d, 0, nullptr);
        EXPECT_EQ(d->StartPage(d, 100, 400, &c.page), c.result) << c.selected.colourSpace << " " << c.page.colourSpace;
        d->Destroy(d);
    }
}

TEST(OvraDecoderTest, AnEmptyPoolHoldsTheLineBackUntilANodeReturns)
{
    // Two nodes: the decoder holds one, the caller the other.
    Host host;
    DecoderRun run(host, blankPage, grey(), typeWord(0), 100, 400, 0, 4096, 2);
    ASSERT_EQ(run.start(), 0);
    EsLineNode* first = run.next();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(run.next(), nullptr);
    run.decoder->EncodeLine(run.decoder, first);
    EXPECT_NE(run.next(), nullptr);
}

TEST(OvraDecoderTest, EndingOrAbandoningAPageGivesAHeldLineBack)
{
    Host host;
    {
        // The caller takes 399 of 400 lines; the last stays with the decoder until EndPage.
        DecoderRun run(host, blankPage, grey(), typeWord(0), 100, 400);
        ASSERT_EQ(run.start(), 0);
        for (int32_t y = 0; y < 399; ++y)
            run.line();
        EXPECT_EQ(run.decoder->EndPage(run.decoder), 0);
        EXPECT_EQ(run.pool->freeNodeCount, run.pool->nodeCount);
    }
    {
        DecoderRun run(host, blankPage, grey(), typeWord(0), 100, 400);
        ASSERT_EQ(run.start(), 0);
        run.line();
        EXPECT_EQ(ES_AbandonOVRAPage(run.decoder), 0);
        EXPECT_EQ(run.pool->freeNodeCount, run.pool->nodeCount);
        EXPECT_EQ(run.next(), nullptr);
    }
}
