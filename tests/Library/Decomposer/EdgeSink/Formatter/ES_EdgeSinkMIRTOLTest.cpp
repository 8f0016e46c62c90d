// The MIRTOL formatter and the RGB run encoder: the job and page framing and the command words
// of the cases worked out by hand, then random pages read back by a reader of the format
// (MirtolReader.h); a failed write fails the line or the page.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EdgeSink/Codec/ES_RGBRunEncoder.h"
#include "EdgeSink/Formatter/ES_EdgeSinkMIRTOL.h"
#include "EsFormatterRig.h"
#include "MirtolReader.h"

namespace {

constexpr EsPixelFormat bgrxPage = {2, 4, 2, 1};

EdgeSinkSpec mirtolSpec()
{
    EdgeSinkSpec spec{};
    spec.formatterId = 0x6004;
    spec.encoderId = 4;
    esSetPlane(spec.planeA, 8, 0, bgrxPage);
    esSetPlane(spec.planeB, 8, 0, bgrxPage);
    return spec;
}

const std::string bestHeader = "\x1B%-12345X@PJL COMMENT DNAME=Dummy\n@PJL SET MEDIATYPE=PLAIN\n"
                               "@PJL SET PRINTQUALITY=BEST\n@PJL ENTER LANGUAGE=MIRTOL\nB" +
                               esText(esBytes({0x30, 0x02, 0x00, 0x03, 0x20, 0x01, 0x03, 0x20}));

// The 57-byte page header: width, height, landscape flag, then the fixed parameters.
std::string pageHeader(uint32_t w, uint32_t h)
{
    return esText(esBytes({0x40, 0x0F, 0x00, int(w >> 24), int(w >> 16 & 0xFF), int(w >> 8 & 0xFF), int(w & 0xFF),
                           0x01, int(h >> 24), int(h >> 16 & 0xFF), int(h >> 8 & 0xFF), int(h & 0xFF), 0x02, 0x02,
                           0x03, w > h ? 1 : 0, 0x04, 0x00, 0x05, 0x02, 0x06, 0x00, 0x07, 0x10, 0x08, 0, 0, 0x08,
                           0x34, 0x09, 0, 0, 0x0B, 0x9A, 0x0A, 0, 0, 0, 0x1E, 0x0B, 0, 0, 0, 0x1E, 0x0C, 0, 0, 0,
                           0x1E, 0x0D, 0, 0, 0, 0x1E, 0x80, 0x00, 0x01}));
}

const std::string jobEnd = esText(esBytes({0x31, 0x00})) + "\x1B%-12345X";

std::vector<EsRigRun> white(int32_t width)
{
    return {esColourRun(0, width - 1, {0xFF, 0xFF, 0xFF, 0})};
}

// 0xRRGGBB of a pixel word 0xXXRRGGBB.
uint32_t rgb(uint32_t word)
{
    return word & 0xFFFFFF;
}

class MirtolFormatterTest : public EsFormatterRig {
protected:
    void SetUp() override
    {
        ASSERT_NE(create(mirtolSpec(), kWidth, kHeight), nullptr);
        ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    }
    // One page, then the job's end.
    std::string job(int32_t width, int32_t height, const std::function<std::vector<EsRigRun>(int32_t)>& rowAt)
    {
        EXPECT_EQ(page(bgrxPage, width, height, rowAt), 0);
        EXPECT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
        return output.bytes();
    }
    // The line records and words of a one-page job, between the page header and the page end.
    std::string lines(const std::string& all, int32_t width, int32_t height)
    {
        const std::string head = bestHeader + pageHeader(uint32_t(width), uint32_t(height));
        const std::string tail = esText(esBytes({0x41, 0x00})) + jobEnd;
        EXPECT_EQ(all.substr(0, head.size()), head);
        EXPECT_GE(all.size(), head.size() + tail.size());
        EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
        return all.substr(head.size(), all.size() - head.size() - tail.size());
    }

    static constexpr int32_t kWidth = 6614;
    static constexpr int32_t kHeight = 64;
};

}

// One kind-02 record with byte count 0 carries every line, then the page end.
TEST_F(MirtolFormatterTest, AWhitePageIsOneRecordOfBlankLines)
{
    const std::string all = job(20, 5, [](int32_t) { return white(20); });
    EXPECT_EQ(lines(all, 20, 5), esText(esBytes({'P', 0x02, 0x00, 0, 0, 0, 0, 0x80, 0, 0, 0, 5})));
}

// Long run, skip 0, count 10, then the colour word 00 R G B; the record says 8 bytes.
TEST_F(MirtolFormatterTest, AFirstLineOfOneTenPixelRunIsALongRun)
{
    const std::string all = job(10, 1, [](int32_t) { return std::vector<EsRigRun>{esColourRun(0, 9, {3, 2, 1, 0})}; });
    EXPECT_EQ(lines(all, 10, 1),
              esText(esBytes({'P', 0x01, 0x00, 0, 0, 0, 8, 0x40, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x02, 0x03})));
}

// Two image lines differing in pixel 10 only: skip 10 and one pixel in a short run
// (1 101 0 001 = D1), then the 29 pixels left as a long pure skip (29 << 14 = 0x74000).
TEST_F(MirtolFormatterTest, ALineDifferingInOnePixelIsThatPixelBetweenTwoSkips)
{
    std::vector<uint32_t> first(40);
    for (int32_t x = 0; x < 40; ++x)
        first[size_t(x)] = 0x00102030u + uint32_t(x) * 0x010305u;
    std::vector<uint32_t> second = first;
    second[10] = 0x00ABCDEF;
    const std::string all =
        job(40, 2, [&](int32_t y) { return std::vector<EsRigRun>{esImageRun(0, y == 0 ? first : second)}; });
    const std::string records = lines(all, 40, 2);
    const std::string secondLine =
        esText(esBytes({'P', 0x01, 0x00, 0, 0, 0, 8, 0xD1, 0xAB, 0xCD, 0xEF, 0x40, 0x07, 0x40, 0x00}));
    ASSERT_GE(records.size(), secondLine.size());
    EXPECT_EQ(records.substr(records.size() - secondLine.size()), secondLine);
}

// Four different pixels: one literal word and twelve colour bytes; five: fifteen and one zero.
TEST_F(MirtolFormatterTest, FourOrMorePixelsOfAnImageAreOneLiteral)
{
    const std::vector<uint32_t> pixels = {0x00010203, 0x00040506, 0x00070809, 0x000A0B0C, 0x000D0E0F};
    const std::string four =
        job(4, 1, [&](int32_t) { return std::vector<EsRigRun>{esImageRun(0, {pixels.begin(), pixels.begin() + 4})}; });
    EXPECT_EQ(lines(four, 4, 1), esText(esBytes({'P', 1, 0, 0, 0, 0, 16, 0, 0, 0, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                 11, 12})));
    output = EsRigOutput{};
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    const std::string five = job(5, 1, [&](int32_t) { return std::vector<EsRigRun>{esImageRun(0, pixels)}; });
    EXPECT_EQ(lines(five, 5, 1), esText(esBytes({'P', 1, 0, 0, 0, 0, 20, 0, 0, 0, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                 11, 12, 13, 14, 15, 0})));
}

// Pixels one to three of an image with a short skip are short runs of one each.
TEST_F(MirtolFormatterTest, ThreePixelsOfAnImageAreShortRunsOfOne)
{
    const std::string all =
        job(3, 1, [](int32_t) { return std::vector<EsRigRun>{esImageRun(0, {0x00010203, 0x00040506, 0x00070809})}; });
    EXPECT_EQ(lines(all, 3, 1), esText(esBytes({'P', 1, 0, 0, 0, 0, 12, 0x81, 1, 2, 3, 0x81, 4, 5, 6, 0x81, 7, 8,
                                                9})));
}

TEST_F(MirtolFormatterTest, TheHeaderAnnouncesFourHundredOnlyAtFourHundredDpi)
{
    struct Case {
        int32_t resolution;
        const char* quality;
        int resolutionHigh;
        int resolutionLow;
    };
    for (const Case& c : {Case{400, "NORMAL", 0x01, 0x90}, Case{600, "BEST", 0x03, 0x20},
                          Case{300, "BEST", 0x03, 0x20}}) {
        SCOPED_TRACE(c.resolution);
        restart();
        ASSERT_NE(create(mirtolSpec(), 8, 2, c.resolution, c.resolution), nullptr);
        ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
        const std::string all = job(8, 2, [](int32_t) { return white(8); });
        const std::string expected = "\x1B%-12345X@PJL COMMENT DNAME=Dummy\n@PJL SET MEDIATYPE=PLAIN\n"
                                     "@PJL SET PRINTQUALITY=" +
                                     std::string(c.quality) + "\n@PJL ENTER LANGUAGE=MIRTOL\nB" +
                                     esText(esBytes({0x30, 0x02, 0x00, c.resolutionHigh, c.resolutionLow, 0x01,
                                                     c.resolutionHigh, c.resolutionLow}));
        EXPECT_EQ(all.substr(0, expected.size()), expected);
    }
}

// 6614 one-pixel colour runs of two alternating colours on a first line: a short run each,
// 26,456 bytes, more than the 20000 a line was once given. The same pixels as one image run
// on a first line are a literal of three bytes a pixel: 4 + 19842 + 2.
TEST_F(MirtolFormatterTest, TheLongestFirstLinesOfAnA4PageFit)
{
    std::vector<EsRigRun> runs;
    std::vector<uint32_t> pixels;
    for (int32_t x = 0; x < kWidth; ++x) {
        runs.push_back(x % 2 ? esColourRun(x, x, {1, 2, 3, 0}) : esColourRun(x, x, {4, 5, 6, 0}));
        pixels.push_back(x % 2 ? 0x00030201u : 0x00060504u);
    }
    ASSERT_EQ(page(bgrxPage, kWidth, 1, [&](int32_t) { return runs; }), 0);
    ASSERT_EQ(page(bgrxPage, kWidth, 1, [&](int32_t) { return std::vector<EsRigRun>{esImageRun(0, pixels)}; }), 0);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    const std::string all = output.bytes();
    const MirtolJob read = MirtolReader(all).read();
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.pages.size(), 2u);
    for (const MirtolPage& page : read.pages)
        for (int32_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(page.pixels[size_t(x)], rgb(pixels[size_t(x)])) << x;
    const uint32_t runBytes = 26456, literalBytes = 4 + 3 * kWidth + kWidth % 4;
    const std::string header = pageHeader(kWidth, 1);
    const std::string pageEnd = esText(esBytes({0x41, 0x00}));
    const std::string first = header + esText(esBytes({'P', 1, 0, 0, 0, int(runBytes >> 8), int(runBytes & 0xFF)}));
    const std::string second =
        header + esText(esBytes({'P', 1, 0, 0, 0, int(literalBytes >> 8), int(literalBytes & 0xFF)}));
    size_t at = bestHeader.size();
    ASSERT_EQ(all.substr(at, first.size()), first);
    at += first.size();
    EXPECT_EQ(all.substr(at, 8), esText(esBytes({0x81, 6, 5, 4, 0x81, 3, 2, 1})));
    at += runBytes;
    ASSERT_EQ(all.substr(at, pageEnd.size() + second.size()), pageEnd + second);
    at += pageEnd.size() + second.size();
    EXPECT_EQ(all.substr(at, 10), esText(esBytes({0x00, 0x00, 0x19, 0xD6, 6, 5, 4, 3, 2, 1})));
    EXPECT_EQ(all.size(), at + literalBytes + pageEnd.size() + jobEnd.size());
}

// Pages of colour runs, images, same-as-above images and white lines in random mixture read
// back pixel for pixel.
TEST_F(MirtolFormatterTest, RandomPagesReadBackPixelForPixel)
{
    std::mt19937 random(20261214);
    const uint32_t palette[] = {0x00FFFFFF, 0x00000000, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456};
    auto colour = [&]() { return random() % 3 == 0 ? uint32_t(random() & 0xFFFFFF) : palette[random() % 6]; };
    constexpr int32_t width = 300, height = 40, pages = 3;
    std::vector<std::vector<uint32_t>> expected;
    for (int32_t n = 0; n < pages; ++n) {
        std::vector<uint32_t> above(width, 0x00FFFFFF), pagePixels;
        ASSERT_EQ(startPage(bgrxPage, width, height), 0);
        for (int32_t y = 0; y < height; ++y) {
            std::vector<EsRigRun> runs;
            std::vector<uint32_t> row(width);
            const bool blank = random() % 6 == 0;
            if (blank) {
                runs = white(width);
                std::fill(row.begin(), row.end(), 0x00FFFFFF);
            }
            for (int32_t x = 0; !blank && x < width;) {
                const int32_t length = std::min<int32_t>(width - x, 1 + int32_t(random() % (random() % 4 ? 12 : 90)));
                const uint32_t kind = y == 0 ? random() % 2 : random() % 4;
                if (kind == 0) {
                    const uint32_t c = random() % 2 ? above[size_t(x)] : colour();
                    runs.push_back(esColourRun(x, x + length - 1, {int(c & 0xFF), int(c >> 8 & 0xFF),
                                                                   int(c >> 16 & 0xFF), 0}));
                    std::fill_n(row.begin() + x, length, c);
                } else {
                    std::vector<uint32_t> pixels{std::vector<uint32_t>(size_t(length))};
                    for (int32_t i = 0; i < length; ++i) {
                        const uint32_t pick = kind == 3 ? 0 : random() % 4;
                        pixels[size_t(i)] = pick == 0 ? above[size_t(x + i)]
                                            : pick == 1 && i > 0 ? pixels[size_t(i - 1)]
                                                                 : colour();
                    }
                    runs.push_back(esImageRun(x, pixels, kind == 3 ? ES_RUN_SAME_AS_ABOVE : 0));
                    std::copy(pixels.begin(), pixels.end(), row.begin() + x);
                }
                x += length;
            }
            ASSERT_EQ(writeRow(runs), 0) << "page " << n << " row " << y;
            pagePixels.insert(pagePixels.end(), row.begin(), row.end());
            above = row;
        }
        ASSERT_EQ(endPage(), 0);
        expected.push_back(pagePixels);
    }
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    const MirtolJob read = MirtolReader(output.bytes()).read();
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.resolution, 800);
    ASSERT_EQ(read.pages.size(), size_t(pages));
    for (int32_t n = 0; n < pages; ++n) {
        const MirtolPage& page = read.pages[size_t(n)];
        ASSERT_EQ(page.width, width);
        ASSERT_EQ(page.pixels.size(), expected[size_t(n)].size());
        for (size_t i = 0; i < page.pixels.size(); ++i)
            ASSERT_EQ(page.pixels[i], rgb(expected[size_t(n)][i])) << "page " << n << " x " << i % width << " y "
                                                                   << i / width;
    }
}

// Refused pages write nothing; the job header then leads the first page that starts.
TEST_F(MirtolFormatterTest, APageOfAnotherFormatOrTooWideIsRefused)
{
    EXPECT_EQ(startPage(EsPixelFormat{4, 4, 0, 0}, 8, 2), -1);
    EXPECT_EQ(EsLastLogText(),
              "EdgeSink : Fatal Error at Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkMIRTOL, 326\n");
    EXPECT_EQ(startPage(bgrxPage, ES_RGBRUN_MAX_WIDTH + 1, 2), -1);
    EXPECT_EQ(startPage(EsPixelFormat{2, 3, 0, 1}, 8, 2), -1); // three-byte pixels
    EXPECT_TRUE(output.writes.empty());
    const std::string all = job(8, 1, [](int32_t) { return white(8); });
    EXPECT_EQ(all.rfind(bestHeader + pageHeader(8, 1), 0), 0u);
}

TEST_F(MirtolFormatterTest, AJobWithoutAStartedPageWritesNothing)
{
    EXPECT_EQ(startPage(EsPixelFormat{4, 4, 0, 0}, 8, 2), -1);
    EXPECT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    EXPECT_TRUE(output.writes.empty());
}

// Writes the host refuses from some point of the page on: the lines that could not be written
// fail, and so does the page.
TEST_F(MirtolFormatterTest, APageWhoseLinesAreRefusedFails)
{
    // Lines of literals larger than the stream's buffer: they reach the host at once.
    constexpr int32_t width = kWidth, height = 10;
    ASSERT_EQ(startPage(bgrxPage, width, height), 0);
    output.failAfter = int32_t(output.writes.size());
    int32_t failed = 0;
    for (int32_t y = 0; y < height; ++y) {
        std::vector<uint32_t> pixels(width);
        for (int32_t x = 0; x < width; ++x)
            pixels[size_t(x)] = uint32_t(x * 40503 + y * 9973) & 0xFFFFFF;
        if (writeRow({esImageRun(0, pixels)}) != 0)
            ++failed;
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(endPage(), -1);
}

namespace {

// A stream whose Write takes everything up to a given call and nothing from then on.
struct RefusingStream {
    EsStream stream{};
    int32_t calls = 0;
    int32_t refuseFrom = 1 << 30;
    std::string taken;

    RefusingStream()
    {
        stream.Write = [](EsStream* s, const void* bytes, int32_t length) -> int32_t {
            auto* self = reinterpret_cast<RefusingStream*>(s);
            if (self->calls++ >= self->refuseFrom)
                return 0;
            self->taken.append(static_cast<const char*>(bytes), size_t(length));
            return length;
        };
        stream.Sync = [](EsStream*) -> int32_t { return 0; };
    }
};

}

// Each write of the encoder is checked: the line record, the command words, and the record of
// the blank lines still pending at the end of the page. A refused line gives its node back.
TEST(RgbRunEncoderTest, ARefusedWriteFailsTheLineOrThePage)
{
    EsTestHost host;
    const EsComponentSpec spec = {1, 0, 2, 0, 0, 0, 1, 1};
    struct Case {
        const char* what;
        int32_t refuseFrom;
        bool blankLast;
        int32_t lineResult;
        int32_t pageResult;
    };
    for (const Case& c : {Case{"line record", 0, false, -1, 0}, Case{"command words", 1, false, -1, 0},
                          Case{"pending blank lines", 2, true, 0, -1}}) {
        SCOPED_TRACE(c.what);
        EsLinePool* pool = ES_CreateLinePool(host.context(), 8, 4, 4, &spec);
        ASSERT_NE(pool, nullptr);
        RefusingStream out;
        out.refuseFrom = c.refuseFrom;
        EsEncoder* e = ES_CreateRGBRunEncoder(pool, &out.stream, nullptr, host.context());
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->StartPage(e, 8, 2, &bgrxPage), 0);
        const int32_t free = pool->freeNodeCount;
        EsLineNode* node = e->GetLineNode(e);
        esRigFill(node, {esColourRun(0, 7, {1, 2, 3, 0})});
        EXPECT_EQ(e->EncodeLine(e, node), c.lineResult);
        if (c.lineResult != 0) {
            EXPECT_EQ(pool->freeNodeCount, free);
        }
        if (c.blankLast) {
            node = e->GetLineNode(e);
            esRigFill(node, white(8));
            EXPECT_EQ(e->EncodeLine(e, node), 0);
        }
        EXPECT_EQ(e->EndPage(e), c.pageResult);
        EXPECT_EQ(pool->freeNodeCount, free);
        EXPECT_EQ(e->Destroy(e), 0); // gives the pool back with the reference it was handed
    }
}

// Runs out of order, overlapping or past the page are refused rather than written past the
// line buffer.
TEST(RgbRunEncoderTest, ALineOfBrokenRunsIsRefused)
{
    EsTestHost host;
    const EsComponentSpec spec = {1, 0, 2, 0, 0, 0, 1, 1};
    EsLinePool* pool = ES_CreateLinePool(host.context(), 8, 4, 4, &spec);
    ASSERT_NE(pool, nullptr);
    RefusingStream out;
    EsEncoder* e = ES_CreateRGBRunEncoder(pool, &out.stream, nullptr, host.context());
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->StartPage(e, 8, 4, &bgrxPage), 0);
    const std::vector<std::vector<EsRigRun>> broken = {
        {esColourRun(0, 8, {1, 2, 3, 0})},
        {esColourRun(0, 4, {1, 2, 3, 0}), esColourRun(3, 7, {1, 2, 3, 0})},
        {esColourRun(5, 7, {1, 2, 3, 0}), esColourRun(0, 4, {1, 2, 3, 0})},
    };
    for (const auto& runs : broken) {
        EsLineNode* node = e->GetLineNode(e);
        esRigFill(node, runs);
        EXPECT_EQ(e->EncodeLine(e, node), -1);
    }
    EXPECT_TRUE(out.taken.empty());
    EXPECT_EQ(e->EndPage(e), 0);
    EXPECT_EQ(e->Destroy(e), 0);
}
