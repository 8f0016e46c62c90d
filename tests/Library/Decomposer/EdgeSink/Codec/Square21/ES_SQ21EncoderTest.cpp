// The Square21 encoder through its slots: the option word, the page start's checks, the budgets
// and the fallback through levels and modes, with the spooled page read back by the first-
// generation decoder. Mode records come from tables made with our resource library's builder.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "EdgeSink/ES_SpoolStream.h"
#include "EdgeSink/SIF_ES_EdgeSinkVarnel.h"
#include "Library/Decomposer/EdgeSink/EsTestSink.h"
#include "Library/Decomposer/EdgeSink/SifTestResources.h"
#include "RES_Square21.h"
#include "Sq21TestSupport.h"

namespace {

using namespace sq21test;
using ovratest::Content;
using ovratest::PageMaker;
using res::Square21Mode;

const std::string kEncoderAt = "EdgeSink : Fatal Error at Library\\Decomposer\\EdgeSink\\Codec\\Square21\\src\\ES_SQ21Encoder, ";

// A mode of count levels with strengths p0 = base + 10 k (k the level), so that every report
// names its level.
Square21Mode mode(float lineRatio, float pageRatio, int32_t count, int32_t base, int32_t p1, int32_t method = 2,
                  int32_t block = 2)
{
    Square21Mode m{lineRatio, pageRatio, count, {}};
    for (int32_t k = 0; k < 8; ++k)
        m.levels[size_t(k)] = res::square21Level(base + 10 * k, p1, method, block);
    return m;
}

std::vector<uint8_t> table(const std::array<Square21Mode, 4>& modes)
{
    auto t = res::square21Table(modes);
    return std::vector<uint8_t>(t.begin(), t.end());
}

// Ratios nothing meets, and ones everything meets.
constexpr float kNever = 1e7f;
constexpr float kAlways = 0.01f;

struct Plane {
    EsPixelFormat format;
    int32_t depth;
    int32_t order;
    int32_t p1; // what the decoder reads the kind of page with
};
const Plane kGrey = {ovratest::grey(), 0, 0, 8};
const Plane kColour = {ovratest::rgbExtraFirst(0), 8, 1, 1};

// One encoder on a spool stream that commits into a test printer; both sets are the plane's,
// and set 1 is selected, so the mode records come from table 1001.
class EncoderRig {
public:
    EncoderRig(int32_t option, const Plane& plane, const std::vector<uint8_t>& modes, int32_t width, int32_t height,
               int32_t poolLines = 8, int32_t bufferSize = 1 << 16)
        : plane_(plane), width_(width), height_(height)
    {
        pool_ = ovratest::makePool(host_, width, height, 4, poolLines);
        stream_ = ES_CreateStream(ES_STREAM_SPOOL, bufferSize, 0, EsTestSinkWrite, host_.context);
        EXPECT_EQ(stream_->Open(stream_, nullptr, 0, ES_STREAM_WRITE, sink_.target()), 0);
        resources_.add(100, 1001, modes);
        const int32_t type = typeWord();
        encoder_ = ES_CreateSQ21Encoder(option, 8, type, &plane.format, 8, type, &plane.format, pool_, stream_,
                                        nullptr, host_.context);
        if (encoder_ != nullptr) {
            EXPECT_EQ(encoder_->SelectPlane(encoder_, 1, resources_.session()), 0);
        }
    }

    ~EncoderRig()
    {
        if (encoder_ != nullptr)
            encoder_->Destroy(encoder_);
        else
            ES_ReleaseLinePool(pool_);
        stream_->Destroy(stream_);
    }

    EsEncoder* encoder() { return encoder_; }
    Sq21Encoder& record() { return *reinterpret_cast<Sq21Encoder*>(encoder_); }
    HB_Session* session() { return resources_.session(); }
    int32_t typeWord() const { return ovratest::typeWord(plane_.depth, plane_.order); }

    // Codes the page: EndPage's result, or -2 when a step before it failed.
    int32_t code(const Page& page, Shape shape = Shape::AsMarked)
    {
        EsClearLog();
        if (encoder_->StartPage(encoder_, width_, height_, &plane_.format) != 0)
            return -2;
        for (int32_t y = 0; y < height_; ++y) {
            EsLineNode* node = encoder_->GetLineNode(encoder_);
            if (node == nullptr)
                return -2;
            ovratest::fillNode(node, page, y, ovratest::pixelBytes(plane_.format), shape);
            if (encoder_->EncodeLine(encoder_, node) < 0)
                return -2;
        }
        return encoder_->EndPage(encoder_);
    }

    // What the page's stream holds now, committed to the printer.
    std::vector<uint8_t> committed()
    {
        EXPECT_EQ(stream_->Commit(stream_), 0);
        std::string s = sink_.received();
        return std::vector<uint8_t>(s.begin(), s.end());
    }

    Page decode(const std::vector<uint8_t>& code)
    {
        return ovratest::decodePage(host_, code, plane_.format, typeWord(), width_, height_);
    }

    ovratest::Host& host() { return host_; }
    EsLinePool* pool() { return pool_; }

private:
    ovratest::Host host_{16u << 20};
    Plane plane_;
    int32_t width_;
    int32_t height_;
    EsTestSink sink_;
    SifTestResources resources_;
    EsLinePool* pool_ = nullptr;
    EsStream* stream_ = nullptr;
    EsEncoder* encoder_ = nullptr;
};

// The attempts the reports tell of: "<mode name>(p0" of every page or line report, in order.
std::vector<std::string> attempts()
{
    std::vector<std::string> out;
    const std::regex report(R"(^EdgeSink : (Page|Line)\(\d+\)( line<\d+>)? \w+, (SQ21-\w+)\((-?\d+),)");
    for (const std::string& text : EsLogTexts()) {
        std::smatch m;
        if (std::regex_search(text, m, report)) {
            std::string attempt = m[3].str() + "(" + m[4].str();
            if (out.empty() || out.back() != attempt)
                out.push_back(attempt);
        }
    }
    return out;
}

bool logged(const std::string& text)
{
    for (const std::string& t : EsLogTexts())
        if (t == text)
            return true;
    return false;
}

Page mixedPage(int32_t width, int32_t height, const Plane& plane, uint32_t seed = 3)
{
    Page page = PageMaker(seed, false).make(width, height, Content::Mixed);
    if (plane.format.colourSpace <= 1)
        for (Pixel& p : page.pixels)
            p.value[1] = p.value[2] = p.value[3] = 0;
    return page;
}

struct OptionCase {
    uint32_t option;
    int32_t firstMode, lastMode, firstLevel, lastLevel;
    int32_t failureLine; // 0: made
};

TEST(Sq21EncoderTest, OptionWordSetsTheModesAndLevels)
{
    const OptionCase cases[] = {
        {0x00000000, 0, 3, 0, 7, 0},   // every mode from 0, every level from 0
        {0xFFFF0000, 0, 0, 0, 0, 0},   // both fields 15: mode 0 and level 0 only
        {0x03000000, 0, 3, 0, 7, 0},
        {0x21350000, 2, 1, 3, 5, 0},
        {0x09000000, 0, 3, 0, 7, 0},   // a last mode above 3 reads as 3
        {0x40000000, 0, 0, 0, 0, 252}, // first mode 4
        {0x00210000, 0, 0, 0, 0, 259}, // last level below the first
        {0x00080000, 0, 0, 0, 0, 259}, // last level 8
        {0x00000001, 0, 0, 0, 0, 266}, // the reserved bit
    };
    for (const OptionCase& c : cases) {
        EsClearLog();
        EncoderRig rig(int32_t(c.option), kGrey, table({}), 8, 2);
        if (c.failureLine != 0) {
            EXPECT_EQ(rig.encoder(), nullptr) << std::hex << c.option;
            EXPECT_EQ(EsLastLogText(), kEncoderAt + std::to_string(c.failureLine) + "\n") << std::hex << c.option;
            continue;
        }
        ASSERT_NE(rig.encoder(), nullptr) << std::hex << c.option;
        const Sq21Encoder& e = rig.record();
        EXPECT_EQ(e.firstMode, c.firstMode) << std::hex << c.option;
        EXPECT_EQ(e.lastMode, c.lastMode) << std::hex << c.option;
        EXPECT_EQ(e.firstLevel, c.firstLevel) << std::hex << c.option;
        EXPECT_EQ(e.lastLevel, c.lastLevel) << std::hex << c.option;
        EXPECT_EQ(e.targets[0], -1);
        EXPECT_EQ(e.pages, 0);
    }
    // Depth codes other than 0 and 8 in either set.
    ovratest::Host host;
    EsLinePool* pool = ovratest::makePool(host, 8, 2);
    EsStream* stream = ES_CreateStream(ES_STREAM_SPOOL, 4096, 0, EsTestSinkWrite, host.context);
    const EsPixelFormat f = ovratest::grey();
    EXPECT_EQ(ES_CreateSQ21Encoder(0, 8, 1, &f, 8, 0, &f, pool, stream, nullptr, host.context), nullptr);
    EXPECT_EQ(EsLastLogText(), kEncoderAt + "277\n");
    EXPECT_EQ(ES_CreateSQ21Encoder(0, 8, 8, &f, 8, 0x01000004, &f, pool, stream, nullptr, host.context), nullptr);
    EXPECT_EQ(EsLastLogText(), kEncoderAt + "283\n");
    stream->Destroy(stream);
    ES_ReleaseLinePool(pool);
}

struct StartCase {
    const char* what;
    EsPixelFormat set;
    int32_t depth;
    int32_t order;
    EsPixelFormat page;
    int32_t line;
};

TEST(Sq21EncoderTest, PageStartRefusesFormatsWithoutAPixelType)
{
    const StartCase cases[] = {
        {"grey at depth 8", ovratest::grey(), 8, 0, ovratest::grey(), 459},
        {"RGB without an extra byte", ovratest::rgb3(), 0, 0, ovratest::rgb3(), 480},
        {"CMYK at depth 8", ovratest::cmyk(), 8, 0, ovratest::cmyk(), 500},
        {"colour space 5", {5, 4, 0, 0}, 0, 0, {5, 4, 0, 0}, 507},
    };
    for (const StartCase& c : cases) {
        Plane plane{c.set, c.depth, c.order, 1};
        EncoderRig rig(0, plane, table({}), 8, 2);
        ASSERT_NE(rig.encoder(), nullptr) << c.what;
        EXPECT_EQ(rig.encoder()->StartPage(rig.encoder(), 8, 2, &c.page), -1) << c.what;
        EXPECT_EQ(EsLastLogText(), kEncoderAt + std::to_string(c.line) + "\n") << c.what;
    }
    // No set selected: -1 at once, without a report.
    EncoderRig rig(0, kGrey, table({}), 8, 2);
    rig.encoder()->Reset(rig.encoder());
    EsClearLog();
    EXPECT_EQ(rig.encoder()->StartPage(rig.encoder(), 8, 2, &kGrey.format), -1);
    EXPECT_TRUE(EsLogTexts().empty());
    // No host table: the mode cannot be loaded.
    EncoderRig bare(0, kGrey, table({}), 8, 2);
    bare.encoder()->SelectPlane(bare.encoder(), 0, bare.session()); // table 1000 is not there
    EXPECT_EQ(bare.encoder()->StartPage(bare.encoder(), 8, 2, &kGrey.format), -1);
    EXPECT_EQ(EsLastLogText(), kEncoderAt + "523\n");
}

TEST(Sq21EncoderTest, FittingPageIsCodedOnceAndReadsBack)
{
    for (const Plane& plane : {kGrey, kColour}) {
        const auto m = mode(0.5f, kAlways, 1, 0, plane.p1);
        EncoderRig rig(0, plane, table({m, m, m, m}), 64, 12);
        Page page = mixedPage(64, 12, plane);
        const int32_t bytes = rig.code(page);
        ASSERT_GT(bytes, 0);
        EXPECT_EQ(attempts(), std::vector<std::string>{"SQ21-OVRA(0"});
        std::vector<uint8_t> code = rig.committed();
        EXPECT_EQ(int32_t(code.size()), bytes);
        expectSamePage(rig.decode(code), page, plane.format, plane.depth, "lossless mode 0");
        EXPECT_EQ(rig.record().pages, 1);
        // Every node is back in the pool.
        EXPECT_EQ(rig.pool()->freeNodeCount, rig.pool()->nodeCount);
    }
}

TEST(Sq21EncoderTest, PageOverItsTargetFallsBackLevelByLevelThenModeByMode)
{
    struct Case {
        const char* what;
        uint32_t option;
        Plane plane;
        std::vector<std::string> tried;
    };
    // Level counts 1, 2, 2, 2; strengths name mode and level (mode m, level k: 100 m + 10 k).
    const Case cases[] = {
        {"grey skips mode 1", 0x03000000, kGrey,
         {"SQ21-OVRA(0", "SQ21-FullRaster(200", "SQ21-FullRaster(210", "SQ21-Round21(300", "SQ21-Round21(310"}},
        {"colour takes every mode", 0, kColour,
         {"SQ21-OVRA(0", "SQ21-ImageReduction(100", "SQ21-ImageReduction(110", "SQ21-FullRaster(200",
          "SQ21-FullRaster(210", "SQ21-Round21(300", "SQ21-Round21(310"}},
        {"first level 1, modes 2 and 3", 0x23100000, kGrey, {"SQ21-FullRaster(210", "SQ21-Round21(310"}},
    };
    for (const Case& c : cases) {
        const int32_t p1 = c.plane.p1;
        EncoderRig rig(int32_t(c.option), c.plane,
                       table({mode(kAlways, kNever, 1, 0, p1), mode(kAlways, kNever, 2, 100, p1),
                              mode(kAlways, kNever, 2, 200, p1), mode(kAlways, kNever, 2, 300, p1)}),
                       48, 9);
        EXPECT_EQ(rig.code(mixedPage(48, 9, c.plane)), -1) << c.what;
        EXPECT_EQ(attempts(), c.tried) << c.what;
        EXPECT_EQ(EsLastLogText(), "EdgeSink : Can't guarantee this page(1)\n") << c.what;
        EXPECT_EQ(rig.pool()->freeNodeCount, rig.pool()->nodeCount) << c.what;
    }
}

TEST(Sq21EncoderTest, FirstLevelAtTheLevelBoundIsTriedOnce)
{
    // Mode 0 has three levels and the first level is 3: level 3 is tried, then mode 2 at its own
    // bound, then mode 3.
    const int32_t p1 = kGrey.p1;
    EncoderRig rig(0x00300000, kGrey,
                   table({mode(kAlways, kNever, 3, 0, p1), mode(kAlways, kNever, 3, 100, p1),
                          mode(kAlways, kNever, 2, 200, p1), mode(kAlways, kNever, 5, 300, p1)}),
                   32, 6);
    EXPECT_EQ(rig.code(mixedPage(32, 6, kGrey)), -1);
    EXPECT_EQ(attempts(), (std::vector<std::string>{"SQ21-OVRA(30", "SQ21-FullRaster(220", "SQ21-Round21(330",
                                                     "SQ21-Round21(340"}));
}

// Mode 0 only: the page over budget is reported and kept as coded.
TEST(Sq21EncoderTest, PageWithNoModeLeftStaysAsCoded)
{
    const int32_t width = 40;
    const int32_t height = 5;
    // B = 1: page target 40 x 5 / 1000 = 0 bytes (0.2 truncated).
    const auto m = mode(0.25f, 1000.0f, 1, 0, kGrey.p1);
    EncoderRig rig(int32_t(0xFFFF0000), kGrey, table({m, m, m, m}), width, height);
    Page page = mixedPage(width, height, kGrey);
    const int32_t bytes = rig.code(page);
    ASSERT_GT(bytes, 0);
    const Sq21Encoder& e = rig.record();
    char want[256];
    std::snprintf(want, sizeof want,
                  "EdgeSink : Page(1) Fail, SQ21-OVRA(0,2,2), %d byte(%f) > target 0 byte(1000.000000), "
                  "maxLine(%d) = %d byte\n",
                  bytes, 0.0, e.largestLineIndex, e.largestLine);
    EXPECT_EQ(EsLastLogText(), want);
    EXPECT_GT(e.largestLine, 0);
    EXPECT_LT(e.largestLineIndex, height);
    std::vector<uint8_t> code = rig.committed();
    EXPECT_EQ(int32_t(code.size()), bytes);
    expectSamePage(rig.decode(code), page, kGrey.format, 0, "kept");
}

// Lines that all fit, a page that does not: the page is coded again from its first coding and
// the fitting coding is what goes out.
TEST(Sq21EncoderTest, FittingRecodingReplacesTheFirstCoding)
{
    for (const Plane& plane : {kGrey, kColour}) {
        const int32_t p1 = plane.p1;
        EncoderRig rig(0, plane,
                       table({mode(kAlways, kNever, 1, 0, p1), mode(kAlways, kNever, 1, 100, p1),
                              mode(kAlways, kAlways, 2, 0, p1), mode(kAlways, kAlways, 1, 0, p1)}),
                       64, 10);
        // Strength 0 in mode 2: lossless.
        Page page = mixedPage(64, 10, plane, 21);
        const int32_t bytes = rig.code(page);
        ASSERT_GT(bytes, 0);
        const std::string last = EsLastLogText();
        EXPECT_EQ(last.rfind("EdgeSink : Page(1) line<10> OK, SQ21-FullRaster(0,2,2), " + std::to_string(bytes) +
                                 " byte(",
                             0),
                  0u)
            << last;
        std::vector<uint8_t> code = rig.committed();
        EXPECT_EQ(int32_t(code.size()), bytes);
        expectSamePage(rig.decode(code), page, plane.format, plane.depth, "re-coded");
        EXPECT_EQ(rig.pool()->freeNodeCount, rig.pool()->nodeCount);
    }
}

// A line over its budget fails the page even when the lines after it fit.
TEST(Sq21EncoderTest, FailedLineInTheMiddleFailsThePage)
{
    const int32_t width = 64;
    Page page(width, 6, Pixel{{40, 0, 0, 0}, 0});
    // Line 2 is noise: its literals cost more than half its raw size.
    for (int32_t x = 0; x < width; ++x)
        page.at(x, 2) = Pixel{{uint8_t(x * 97 + 13), 0, 0, 0}, ES_RUN_IMAGE | 2};
    const auto m = mode(2.0f, kAlways, 1, 0, kGrey.p1);
    EncoderRig rig(int32_t(0xFFFF0000), kGrey, table({m, m, m, m}), width, 6);
    const int32_t bytes = rig.code(page);
    ASSERT_GT(bytes, 0);
    // Line 2 is the third the coder counts; the target is 64 x 1 / 2.
    const int32_t size = rig.record().largestLine;
    char want[160];
    std::snprintf(want, sizeof want, "EdgeSink : Line(3) Fail, SQ21-OVRA(0,2,2), %d byte(%f) > target 32 byte(2.000000)\n",
                  size, 64.0 / size);
    EXPECT_TRUE(logged(want));
    EXPECT_EQ(rig.record().largestLineIndex, 2);
    EXPECT_EQ(EsLastLogText().rfind("EdgeSink : Page(1) Fail, ", 0), 0u) << EsLastLogText();
}

TEST(Sq21EncoderTest, PageEndBeforeTheLastLineFails)
{
    const auto m = mode(kAlways, kAlways, 1, 0, kGrey.p1);
    EncoderRig rig(0, kGrey, table({m, m, m, m}), 16, 4);
    Page page(16, 4);
    ASSERT_EQ(rig.encoder()->StartPage(rig.encoder(), 16, 4, &kGrey.format), 0);
    EsLineNode* node = rig.encoder()->GetLineNode(rig.encoder());
    ovratest::fillNode(node, page, 0, 1, Shape::ColourRuns);
    EXPECT_GE(rig.encoder()->EncodeLine(rig.encoder(), node), 0);
    EsClearLog();
    EXPECT_EQ(rig.encoder()->EndPage(rig.encoder()), -1);
    EXPECT_TRUE(EsLogTexts().empty());
    EXPECT_EQ(rig.pool()->freeNodeCount, rig.pool()->nodeCount);
    EXPECT_EQ(rig.record().pages, 0);
}

// ---- Mends

// W x H x B past 2^31 (A2 at 1200 dpi is 9921 x 14031): the budget is worked out in 64 bits and
// capped, not wrapped into a negative number that fails every page.
TEST(Sq21EncoderTest, LargePageBudgetIsNotWrapped)
{
    const int32_t width = 20000;
    const int32_t height = 30000; // x 5 bytes = 3e9
    for (auto [ratio, want] : {std::pair{2.0f, int64_t(1500000000)}, std::pair{1.0f, int64_t(INT32_MAX)}}) {
        const auto m = mode(1.0f, ratio, 1, 0, kColour.p1);
        EncoderRig rig(0, kColour, table({m, m, m, m}), width, height, 3, 1 << 18);
        ASSERT_EQ(rig.encoder()->StartPage(rig.encoder(), width, height, &kColour.format), 0);
        EXPECT_EQ(rig.record().pageTarget, want);
        EXPECT_EQ(rig.record().lineTarget, width * 5);
    }
}

// Level records are the host's: distances and block sizes the rows have no room for fail the
// attempt, and a negative level count reads as none.
TEST(Sq21EncoderTest, LevelRecordsOutsideTheRowsFailTheirAttempt)
{
    struct Case {
        const char* what;
        int32_t mode;
        int32_t p1;
        int32_t block;
        bool starts;
    };
    const Case cases[] = {
        {"p1 0, mode 0", 0, 0, 2, false},       {"p1 32, mode 0", 0, 32, 2, true},
        {"p1 33, mode 0", 0, 33, 2, false},     {"p1 128, mode 2", 2, 128, 2, true},
        {"p1 129, mode 2", 2, 129, 2, false},   {"block 0, mode 3", 3, 8, 0, false},
        {"block 16, mode 3", 3, 8, 16, true},   {"block 17, mode 3", 3, 8, 17, false},
        {"block -1, mode 3", 3, 8, -1, false},
    };
    for (const Case& c : cases) {
        const auto m = mode(kAlways, kAlways, 1, 0, c.p1, 2, c.block);
        EncoderRig rig(int32_t(uint32_t(c.mode) << 28 | 0x03000000u), kGrey, table({m, m, m, m}), 200, 4);
        const int32_t result = rig.encoder()->StartPage(rig.encoder(), 200, 4, &kGrey.format);
        EXPECT_EQ(result, c.starts ? 0 : -1) << c.what;
        if (!c.starts) {
            EXPECT_EQ(EsLastLogText(), kEncoderAt + "528\n") << c.what;
        }
        rig.encoder()->EndPage(rig.encoder());
        EXPECT_EQ(rig.pool()->freeNodeCount, rig.pool()->nodeCount) << c.what;
    }
    // A negative level count: level 0 is used, not a record before the table.
    auto m = mode(kAlways, kAlways, -5, 70, kGrey.p1);
    EncoderRig rig(0, kGrey, table({m, m, m, m}), 16, 2);
    ASSERT_EQ(rig.encoder()->StartPage(rig.encoder(), 16, 2, &kGrey.format), 0);
    EXPECT_EQ(rig.record().level, 0);
    EXPECT_EQ(rig.record().levelBound, 0);
    EXPECT_EQ(rig.record().p0, 70);
}

// The decoder reads grey pages with p1 = 8 and colour ones with p1 = 1; a first coding made
// with another cannot be read back, so it goes as coded rather than as a misread re-coding.
TEST(Sq21EncoderTest, FirstCodingTheDecoderCannotReadIsNotRecoded)
{
    const auto first = mode(kAlways, kNever, 1, 0, 3);
    const auto later = mode(kAlways, kAlways, 1, 0, kGrey.p1);
    EncoderRig rig(0, kGrey, table({first, later, later, later}), 48, 6);
    Page page = mixedPage(48, 6, kGrey);
    const int32_t bytes = rig.code(page);
    ASSERT_GT(bytes, 0);
    EXPECT_EQ(attempts(), std::vector<std::string>{"SQ21-OVRA(0"});
    EXPECT_EQ(EsLastLogText().rfind("EdgeSink : Page(1) Fail, SQ21-OVRA(0,2,2), ", 0), 0u) << EsLastLogText();
    EXPECT_EQ(int32_t(rig.committed().size()), bytes);
}

// Depth-8 colour whose order flag puts the attribute where the node has colour: the raster
// modes would code every colour one byte off, so their attempts fail.
TEST(Sq21EncoderTest, RasterModesRefuseAnAttributeOverAColourByte)
{
    struct Case {
        EsPixelFormat format;
        int32_t order;
        bool agrees;
    };
    const Case cases[] = {
        {ovratest::rgbExtraFirst(0), 0, false},
        {ovratest::rgbExtraLast(0), 1, false},
        {ovratest::rgbExtraFirst(0), 1, true},
        {ovratest::rgbExtraLast(0), 0, true},
    };
    for (const Case& c : cases)
        for (uint32_t m : {2u, 3u}) {
            Plane plane{c.format, 8, c.order, 1};
            const auto record = mode(kAlways, kAlways, 1, 0, 1);
            EncoderRig rig(int32_t(m << 28 | 0x03000000u), plane, table({record, record, record, record}), 32, 4);
            EXPECT_EQ(rig.encoder()->StartPage(rig.encoder(), 32, 4, &c.format), c.agrees ? 0 : -1)
                << "mode " << m << " order " << c.order;
            rig.encoder()->EndPage(rig.encoder());
        }
    // The agreeing pairs read back exactly in mode 2 (strength 0).
    for (const Case& c : cases) {
        if (!c.agrees)
            continue;
        Plane plane{c.format, 8, c.order, 1};
        const auto record = mode(kAlways, kAlways, 1, 0, 1);
        EncoderRig rig(int32_t(0x23000000u), plane, table({record, record, record, record}), 32, 4);
        Page page = mixedPage(32, 4, plane);
        const int32_t bytes = rig.code(page);
        ASSERT_GT(bytes, 0);
        expectSamePage(rig.decode(rig.committed()), page, c.format, 8, "order " + std::to_string(c.order));
    }
}

// ---- Host parameters

std::array<float, 4> pageRatios(const HB_Session* session)
{
    std::array<float, 4> r{};
    for (size_t m = 0; m < 4; ++m)
        std::memcpy(&r[m], session->square21Params + 204 * m + 4, 4);
    return r;
}

TEST(Sq21EncoderTest, HostParametersAreCopiedIntoTheSession)
{
    SifTestResources resources;
    HB_Session* s = resources.session();
    resources.add(100, 1000, table({mode(1, 2, 1, 0, 1), mode(1, 3, 2, 100, 1), mode(1, 4, 3, 200, 1),
                                    mode(1, 5, 4, 300, 1)}));
    EXPECT_EQ(SIF_LoadSQ21Params(s, 1, 0, 0), nullptr); // kind 1
    EXPECT_EQ(SIF_LoadSQ21Params(nullptr, 2, 0, 0), nullptr);
    EXPECT_EQ(SIF_LoadSQ21Params(s, 2, 1, 0), nullptr); // no table 1001
    const Sq21ModeParams* p = SIF_LoadSQ21Params(s, 2, 0, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(p), s->square21Params + 2 * 204);
    EXPECT_EQ(p->levelCount, 3);
    EXPECT_EQ(p->levels[1].p0, 210);
    // Option 0: the host's ratios as delivered.
    EXPECT_EQ(pageRatios(s), (std::array<float, 4>{2, 3, 4, 5}));
}

TEST(Sq21EncoderTest, SizeLimitSetsEveryPageRatio)
{
    struct Case {
        int32_t limit;  // MiB, from RES_GetNumber(100, option)
        double ratio;   // 0: the host's ratios stay
    };
    // Page 4960 x 7016, colour set B: 4 bytes and the attribute, 173,996,800 raw bytes.
    const Case cases[] = {
        {16, 173996800.0 / (8.0 * 1048576)},
        {8192, 173996800.0 / (4096.0 * 1048576)}, // (L / 2) x 2^20 = 2^32 in 32 bits
        {1, 0},                                    // L / 2 = 0
        {0, 0},                                    // no row
    };
    for (const Case& c : cases) {
        SifTestResources resources;
        HB_Session* s = resources.session();
        resources.add(100, 1000, table({mode(1, 2, 1, 0, 1), mode(1, 3, 1, 0, 1), mode(1, 4, 1, 0, 1),
                                        mode(1, 5, 1, 0, 1)}));
        s->encoderOption = 0x30000;
        resources.setNumber(100, 0x30000, c.limit);
        s->pageWidth = 4960;
        s->pageHeight = 7016;
        s->rndParameter[1].words[5] = 4;
        s->rndParameter[1].words[8] = 0x01000008;
        ASSERT_NE(SIF_LoadSQ21Params(s, 2, 0, 1), nullptr) << c.limit;
        const float want = float(c.ratio);
        const std::array<float, 4> kept = {2, 3, 4, 5};
        EXPECT_EQ(pageRatios(s), c.ratio == 0 ? kept : (std::array<float, 4>{want, want, want, want})) << c.limit;
    }
}

}
