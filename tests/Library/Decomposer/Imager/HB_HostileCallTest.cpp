// Call sequences a careless or hostile host can send: arguments the interface does not check
// must give defined results, and a page that cannot be printed must leave a readable job and
// say so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../EdgeSink/SifTestTaggedStream.h"
#include "HBS_Session.h"
#include "ImagerFixture.h"
#include "Renderer/CST_ColorBlock.h"
#include "StreamInspector.h"

namespace {

using imgtest::ImagerTest;

// The job's stream as the spool library wrote it.
SifParsedJob parseOutput(const std::string& path)
{
    return SifParseTaggedStream(hbtest::contents(path));
}

class HostileCallTest : public ImagerTest {
public:
    void drawUnder(int32_t threeOperand, int32_t code, float y)
    {
        IMG_PageManagerInterface* p = pmi();
        ASSERT_EQ(p->setRop(p, threeOperand, code), 0);
        ASSERT_EQ(p->startDrawing(p, IMG_DRAW_GRAPHICS), 0);
        const int32_t row = int32_t(y);
        IMG_FillRect rect{row, row + 3, 10, 60};
        IMG_FillSpan span{row + 1, 100, 180};
        IMG_FillTrapezoid trapezoid{row, row + 3, 200, 260, -3, 4};
        EXPECT_EQ(p->fillRect(p, &rect, 0, 0), 0);
        EXPECT_EQ(p->fillSpan(p, &span), 0);
        EXPECT_EQ(p->fillTrapezoid(p, &trapezoid), 0);
        ASSERT_EQ(p->endDrawing(p), 0);
    }
};

}  // namespace

// Only the low 16 bits of a code count; INT32_MIN minus one used to overflow.
TEST_F(HostileCallTest, EveryRopCodeGivesItsSixteenBitWord)
{
    ASSERT_EQ(startPage(), 0);
    struct Case {
        int32_t mode;  // 1 two operands, 2 three
        int32_t code;
        int32_t word;
    };
    const Case cases[] = {
        {1, INT32_MIN, 0xFFFF},          // 0x80000000 - 1 keeps its low 16 bits
        {1, 1, 0},
        {1, 13, 12},                     // the plain copy
        {1, 0, 0xFFFF},
        {1, INT32_MAX, 0xFFFE},
        {2, INT32_MIN, 0x10000},
        {2, 0xCC, 0x100CC},
        {2, -1, 0x1FFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(HB_SetRopMode(handle_, c.mode, c.code), 0);
        EXPECT_EQ(pmi()->ropWord, c.word);
    }
}

// Every word the masking can produce reaches the display list and the Renderer: the pages are
// rendered or refused whole, and the stream stays readable either way.
TEST_F(HostileCallTest, EveryRopWordIsDrawnAndRenderedWithoutFault)
{
    constexpr int32_t kWordsPerPage = 4096;
    int32_t shown = 0;
    int32_t pages = 0;
    ASSERT_EQ(HB_StartJob(handle_, 0), 0);
    for (int32_t threeOperand = 0; threeOperand <= 1; ++threeOperand) {
        for (int32_t first = 0; first < 0x10000; first += kWordsPerPage) {
            ASSERT_EQ(startPage(), 0);
            for (int32_t code = first; code < first + kWordsPerPage; ++code)
                drawUnder(threeOperand, code, float((code - first) % 190) * 4);
            const int32_t rc = HB_ShowPage(handle_);
            EXPECT_EQ(HB_EndPage(handle_, 0), rc) << "a page that did not render must not end as printed";
            shown += rc == 0;
            ++pages;
        }
    }
    ASSERT_EQ(HB_EndJob(handle_), 0);
    HB_Finalize(handle_);
    handle_ = nullptr;
    const SifParsedJob job = parseOutput(outputPath_);
    EXPECT_EQ(job.error, "");
    EXPECT_EQ(job.pages.size(), size_t(shown));
    EXPECT_EQ(shown, pages) << "every word renders";
}

// A screen number whose table number would pass 32 bits, or a negative one, names no screen:
// the chain is refused while it is built and the job never starts.
TEST_F(HostileCallTest, AScreenNumberThatCannotNameATableFailsInitializeCleanly)
{
    HB_Finalize(handle_);
    handle_ = nullptr;
    for (int32_t number : {INT32_MAX, INT32_MAX - 2999, -1, INT32_MIN}) {
        SCOPED_TRACE(number);
        blocks_->format.filterParams[0] = number;
        const int descriptors = hbtest::openDescriptors();
        EXPECT_EQ(initialize(), nullptr);
        EXPECT_EQ(hbtest::openDescriptors(), descriptors);
        EXPECT_TRUE(hbtest::entriesOf(tmp_).empty());
        EXPECT_FALSE(hbtest::isLoaded(ZRES_PATH));
        EXPECT_FALSE(hbtest::isLoaded(ZSPOOL_PATH));
    }
    // The highest number that still names a table is taken (the page start finds no screen).
    blocks_->format.filterParams[0] = INT32_MAX - 3000;
    handle_ = initialize();
    EXPECT_NE(handle_, nullptr);
}

// A colour block naming a gray curve the host lacks is refused where it is handed over.
TEST_F(HostileCallTest, AColourBlockNamingAMissingGrayCurveIsRefusedAndChangesNothing)
{
    ASSERT_EQ(startPage(), 0);
    HB_ColorBlock block = blocks_->color;
    block.tables[0].grayCurveIndex = 7;  // table 4507: the resource library has 4500 and 4501
    const HB_ColorBlock before = *reinterpret_cast<HB_ColorBlock*>(session()->colorConverter);
    const int32_t kind = session()->pageColorKind;
    EXPECT_EQ(HB_SetColorParameter(handle_, &block, nullptr, nullptr), -1);
    EXPECT_EQ(std::memcmp(&before, session()->colorConverter, sizeof before), 0);
    EXPECT_EQ(session()->pageColorKind, kind);

    block.tables[0].grayCurveIndex = 1;
    EXPECT_EQ(HB_SetColorParameter(handle_, &block, nullptr, nullptr), 0);

    HB_Finalize(handle_);
    handle_ = nullptr;
    blocks_->color.tables[2].grayCurveIndex = 9;
    EXPECT_EQ(initialize(), nullptr);
    EXPECT_FALSE(hbtest::isLoaded(ZRES_PATH));
}

// A page that fails to render after the formatter started it: the page is dropped whole, its
// end reports the failure, and the pages around it and the job's end stay readable.
TEST_F(HostileCallTest, APageThatFailsToRenderIsDroppedAndItsEndFails)
{
    ASSERT_EQ(HB_StartJob(handle_, 0), 0);
    auto page = [&](bool fails) {
        EXPECT_EQ(startPage(), 0);
        EXPECT_EQ(HB_SetDrawMode(handle_, 2), 0);
        EXPECT_EQ(HB_DrawRectangle(handle_, 10, 10, 500, 400, 1), 0);
        // The table goes missing after the block was taken, as if the host lost it.
        reinterpret_cast<HB_ColorBlock*>(session()->colorConverter)->tables[0].grayCurveIndex = fails ? 7 : 0;
        const int32_t shown = HB_ShowPage(handle_);
        const int32_t ended = HB_EndPage(handle_, 0);
        EXPECT_EQ(shown, fails ? -1 : 0);
        EXPECT_EQ(ended, fails ? -1 : 0);
    };
    page(true);
    page(false);
    page(true);
    page(false);
    EXPECT_EQ(HB_EndJob(handle_), 0);
    HB_Finalize(handle_);
    handle_ = nullptr;
    const SifParsedJob job = parseOutput(outputPath_);
    EXPECT_EQ(job.error, "");
    EXPECT_EQ(job.commands.front(), 'A') << "the job list comes with the first page sent";
    EXPECT_EQ(job.commands.back(), 'B');
    EXPECT_EQ(job.pages.size(), 2u);
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// A page with a black rectangle, shown and ended: the job goes on printing after whatever came
// before.
void printPlainPage(HostileCallTest& t)
{
    ASSERT_EQ(t.startPage(), 0);
    const uint8_t black[3] = {0, 0, 0};
    EXPECT_EQ(HB_SetSolidColor(t.handle_, 3, 4, black), 0);
    EXPECT_EQ(HB_SetDrawMode(t.handle_, 2), 0);
    EXPECT_EQ(HB_DrawRectangle(t.handle_, 100, 100, 400, 300, 1), 0);
    EXPECT_EQ(HB_ShowPage(t.handle_), 0);
    EXPECT_EQ(HB_EndPage(t.handle_, 0), 0);
}

std::vector<HB_FloatPoint> curvePoints(uint16_t segments, float far)
{
    std::vector<HB_FloatPoint> p;
    for (uint16_t i = 0; i < segments; ++i) {
        p.push_back({far, 300});
        p.push_back({-far, far});
        p.push_back({float(100 + 40 * i), 400});
    }
    return p;
}

}  // namespace

// Calls a host sent with coordinates, lengths and matrices at the edges of float: each returns
// (a hang would stop the test) with the result below, and a plain page printed after it comes
// out. Coordinates that are no numbers are refused; finite ones far off the page draw what
// reaches it.
TEST_F(HostileCallTest, DrawingCallsAtTheEdgesOfFloatReturnAndTheNextPagePrints)
{
    using Call = std::function<int32_t(HB_Handle)>;
    std::vector<float> dashes35(35), dashes25(25);
    for (size_t i = 0; i < dashes35.size(); ++i)
        dashes35[i] = 0.1f * float(i + 1);
    for (size_t i = 0; i < dashes25.size(); ++i)
        dashes25[i] = float(i % 3);
    std::vector<HB_FloatPoint> line47;
    for (int32_t i = 0; i < 47; ++i)
        line47.push_back({float(20 * i), float(i % 2 == 0 ? -1e6 : 700)});
    auto bezierPath = [](HB_Handle h, float far) {
        const std::vector<HB_FloatPoint> p = curvePoints(16, far);
        EXPECT_EQ(HB_MovePoint(h, 100, 100), 0);
        const int32_t added = HB_AddBezierPath(h, 16, p.data());
        return added != 0 ? added : HB_DrawPath(h, 0);
    };
    auto drawBezier = [](HB_Handle h, float far) {
        const std::vector<HB_FloatPoint> p = curvePoints(16, far);
        return HB_DrawBezier(h, 16, 100, 100, p.data());
    };
    struct Case {
        const char* what;
        Call call;
        int32_t result;
    };
    const Case cases[] = {
        {"a rectangle over all of float, filled and stroked",
         [](HB_Handle h) { return HB_DrawRectangle(h, -3e38f, -3e38f, 3e38f, 3e38f, 0); }, 0},
        {"the same dashed with 35 entries",
         [&](HB_Handle h) {
             EXPECT_EQ(HB_SetLineType(h, 5, 0, 35, dashes35.data()), 0);
             return HB_DrawRectangle(h, -3e38f, -3e38f, 3e38f, 3e38f, 0);
         },
         0},
        {"a rectangle reaching to 3.4e38", [](HB_Handle h) { return HB_DrawRectangle(h, 878082.1f, 4571.8f, 4386.0f, 3.4e38f, 0); }, 0},
        {"a round rectangle from minus infinity",
         [](HB_Handle h) { return HB_DrawRoundRectangle(h, 1340.3f, -kInf, 431903.6f, 3.4e38f, 2816.9f, 1767.2f); }, -1},
        {"a round rectangle whose height passes float",
         [](HB_Handle h) { return HB_DrawRoundRectangle(h, 1340.3f, -3e38f, 431903.6f, 3.4e38f, 2816.9f, 1767.2f); }, -1},
        {"a round rectangle over 1e20",
         [](HB_Handle h) { return HB_DrawRoundRectangle(h, -1e20f, -3e20f, 431903.6f, 1e20f, 2816.9f, 1767.2f); }, 0},
        {"a pie far above the page with a 47-point line path",
         [&](HB_Handle h) {
             EXPECT_EQ(HB_MovePoint(h, 500, 300), 0);
             EXPECT_EQ(HB_AddEllipsePiePath(h, 500, -4.37e20f, 3e20f, 2e20f, 10, 300), 0);
             EXPECT_EQ(HB_AddLinePath(h, 47, line47.data()), 0);
             return HB_DrawPath(h, 0);
         },
         0},
        {"a dash offset that is no number is refused; the curves are drawn solid",
         [&](HB_Handle h) {
             EXPECT_EQ(HB_SetLineType(h, 2, std::nanf(""), 25, dashes25.data()), -1);
             EXPECT_EQ(HB_SetLineType(h, 2, 3e38f, 25, dashes25.data()), 0);
             return bezierPath(h, 900);
         },
         0},
        {"a path under a clip reaching to INT32_MAX",
         [&](HB_Handle h) {
             const HB_IntPoint a{2147483647, 3237}, b{2330, 3258};
             EXPECT_EQ(HB_SetRectangleClip(h, 3, &a, &b), 0);
             EXPECT_EQ(HB_MovePoint(h, 10, 10), 0);
             EXPECT_EQ(HB_AddLinePath(h, 47, line47.data()), 0);
             return HB_DrawPath(h, 0);
         },
         0},
        {"a second show of one page",
         [&](HB_Handle h) {
             EXPECT_EQ(HB_SetAxis(h, 0.00334f, 0, 0, 0.00334f, 2275.2f, 4716.99f), 0);
             EXPECT_EQ(HB_MovePoint(h, -30000, 20000), 0);
             EXPECT_EQ(HB_AddLinePath(h, 47, line47.data()), 0);
             EXPECT_EQ(HB_DrawPath(h, 0), 0);
             EXPECT_EQ(HB_ShowPage(h), 0);
             EXPECT_EQ(HB_InitPath(h), 0);
             return HB_ShowPage(h);
         },
         -1},
        {"Beziers with control points at 1e20", [&](HB_Handle h) { return drawBezier(h, 1e20f); }, 0},
        {"Beziers with control points at -3e38", [&](HB_Handle h) { return drawBezier(h, -3e38f); }, 0},
        {"Beziers with an infinite control point", [&](HB_Handle h) { return drawBezier(h, kInf); }, -1},
        {"Beziers with a control point that is no number", [&](HB_Handle h) { return drawBezier(h, std::nanf("")); }, -1},
        {"a Bezier path at 3e38", [&](HB_Handle h) { return bezierPath(h, 3e38f); }, 0},
        {"a Bezier path at -1e20", [&](HB_Handle h) { return bezierPath(h, -1e20f); }, 0},
        {"a Bezier path at infinity", [&](HB_Handle h) { return bezierPath(h, -kInf); }, -1},
        {"an ellipse arc of radius 3e38", [](HB_Handle h) { return HB_DrawEllipseArc(h, 500, 400, 3e38f, 1e20f, 0, 270); }, -1},
        {"an ellipse arc of radius 1e20", [](HB_Handle h) { return HB_DrawEllipseArc(h, 500, 400, 1e20f, 2e20f, 0, 270); }, 0},
        {"an ellipse arc path of radius 3e38",
         [](HB_Handle h) {
             EXPECT_EQ(HB_MovePoint(h, 500, 300), 0);
             EXPECT_EQ(HB_AddEllipseArcPath(h, 500, 400, 1e20f, 3e38f, 45, 360), 0);
             return HB_DrawPath(h, 0);
         },
         -1},
        {"an ellipse arc path of radius 3e19",
         [](HB_Handle h) {
             EXPECT_EQ(HB_MovePoint(h, 500, 300), 0);
             EXPECT_EQ(HB_AddEllipseArcPath(h, 500, 400, 1e20f, 3e19f, 45, 360), 0);
             return HB_DrawPath(h, 0);
         },
         0},
    };
    ASSERT_EQ(HB_StartJob(handle_, 0), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(startPage(), 0);
        EXPECT_EQ(HB_SetDrawMode(handle_, 3), 0);
        EXPECT_EQ(HB_SetLineWidth(handle_, 3), 0);
        EXPECT_EQ(c.call(handle_), c.result);
        EXPECT_EQ(HB_ShowPage(handle_) == 0 || session()->pageInProgress == 2, true);
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        printPlainPage(*this);
    }
    ASSERT_EQ(HB_EndJob(handle_), 0);
    HB_Finalize(handle_);
    handle_ = nullptr;
    const std::string bytes = hbtest::contents(outputPath_);
    const SiJob job = SI_InspectJob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(job.error, "");
    ASSERT_EQ(job.pages.size(), 2 * std::size(cases));
    for (size_t i = 0; i < job.pages.size(); ++i) {
        const SiImage page = SI_DecodePage(job.pages[i]);
        EXPECT_EQ(page.error, "") << i;

    }
}

// Mask and image data come with their sizes: one short of the rows (or of the palette) the
// geometry asks for is refused with its check's report and draws nothing; exact sizes draw.
// Each buffer is exactly as long as the size given, so that ASan sees any read past it.
TEST_F(HostileCallTest, MaskAndImageDataShortOfTheirGeometryAreRefused)
{
    imgtest::Reports reports;
    ASSERT_EQ(startPage(), 0);
    const std::string maskCheck = imgtest::requireText("dataSize >= (width + 7u) / 8u * height");
    const std::string rowCheck = imgtest::requireText("imageSize / height >= rowNeed");
    const std::string paletteCheck = imgtest::requireText("paletteByteSize >= paletteNeed");
    struct MaskCase {
        uint16_t width, height;
        uint32_t size;
        int32_t result;
    };
    const MaskCase masks[] = {
        {203, 1252, 26 * 1252, 0},    // exact: 26 bytes a row
        {203, 1252, 1833, -1},        // the field report's size, far short
        {203, 1252, 26 * 1252 - 1, -1},
        {1890, 1507, 981, -1},
        {1466, 64585, 8388608, -1},   // 184 bytes a row want 11.9 MB
        {9, 3, 6, 0},
        {9, 3, 5, -1},
        {9, 3, 0, -1},                // "dataSize != 0"
    };
    for (const MaskCase& m : masks) {
        SCOPED_TRACE(std::to_string(m.width) + " x " + std::to_string(m.height) + ", " + std::to_string(m.size));
        reports.clear();
        std::vector<uint8_t> bits(m.size, 0xA5);
        EXPECT_EQ(HB_DrawImageMask(handle_, 10, 10, 1, 0, 0, 1, 0, 0, m.width, m.height, 1, m.size,
                                   m.size != 0 ? bits.data() : reinterpret_cast<const uint8_t*>("")),
                  m.result);
        if (m.result != 0 && m.size != 0) {
            ASSERT_FALSE(reports.all().empty());
            EXPECT_EQ(imgtest::withoutLine(reports.all().back()), maskCheck);
        }
    }
    // A mask whose device box spans the whole pixel range (first pixel -2^30, last 2^30) is more
    // than a box can hold: it is placed nowhere and draws nothing, and the call still succeeds.
    struct FarMask {
        const char* what;
        float x, a, d;
        uint16_t width;
    };
    const FarMask far[] = {
        {"a mask 65535 pixels wide at a millionth", -3e10f, 1e-6f, 1.0f, 65535},
        {"the same mirrored", 3e10f, -1e-6f, -1.0f, 65535},
    };
    for (const FarMask& f : far) {
        SCOPED_TRACE(f.what);
        reports.clear();
        const uint32_t size = (f.width + 7u) / 8u;
        std::vector<uint8_t> bits(size, 0xFF);
        EXPECT_EQ(HB_DrawImageMask(handle_, f.x, 10, f.a, 0, 0, f.d, 0, 0, f.width, 1, 1, size, bits.data()), 0);
        EXPECT_TRUE(reports.all().empty());
    }
    struct ImageCase {
        uint16_t space, depth, width, height;
        uint32_t size, paletteBytes;
        int32_t result;
        const std::string* check;
    };
    const ImageCase images[] = {
        {3, 8, 30, 4, 30 * 4, 0, 0, nullptr},
        {3, 8, 30, 4, 29 * 4, 0, -1, &rowCheck},
        {3, 4, 31, 4, 16 * 4, 0, 0, nullptr},
        {3, 4, 31, 4, 15 * 4, 0, -1, &rowCheck},
        {3, 1, 17, 4, 3 * 4, 0, 0, nullptr},
        {3, 1, 17, 4, 2 * 4, 0, -1, &rowCheck},
        {3, 1, 17, 4, 1 * 4, 0, -1, &rowCheck},
        {4, 8, 30, 4, 90 * 4, 0, 0, nullptr},
        {4, 8, 30, 4, 89 * 4, 0, -1, &rowCheck},
        {4, 8, 30, 1, 89, 0, -1, &rowCheck},   // one byte short of the whole
        {11, 8, 30, 4, 30 * 4, 3 * 16, 0, nullptr},
        {11, 8, 30, 4, 30 * 4, 3 * 16 - 1, -1, &paletteCheck},
        {10, 4, 30, 4, 15 * 4, 16, 0, nullptr},
        {10, 4, 30, 4, 15 * 4, 15, -1, &paletteCheck},
        {10, 1, 30, 4, 4 * 4, 2, 0, nullptr},
        {10, 1, 30, 4, 3 * 4, 2, -1, &rowCheck},
    };
    for (const ImageCase& c : images) {
        SCOPED_TRACE("space " + std::to_string(c.space) + " depth " + std::to_string(c.depth) + " size " +
                     std::to_string(c.size) + " palette " + std::to_string(c.paletteBytes));
        reports.clear();
        std::vector<uint8_t> pixels(c.size, 0x5A);
        std::vector<uint8_t> palette(c.paletteBytes + (c.paletteBytes == 0 ? 1 : 0), 0x80);
        const uint16_t entries = c.space == 11 ? 16 : c.space == 10 ? 16 : 0;
        const uint16_t entryCount = c.space == 10 && c.depth == 1 ? 2 : entries;
        EXPECT_EQ(HB_DrawImage(handle_, 10, 10, 1, 0, 0, 1, 0, 0, c.width, c.height, 0, 0, 0, 1, c.space, c.depth,
                               entryCount, c.paletteBytes, palette.data(), 1, c.depth, 1, c.size, nullptr,
                               pixels.data(), nullptr),
                  c.result);
        if (c.check != nullptr) {
            ASSERT_FALSE(reports.all().empty());
            EXPECT_EQ(imgtest::withoutLine(reports.all().back()), *c.check);
        }
    }
    EXPECT_EQ(HB_ShowPage(handle_), 0);
    EXPECT_EQ(HB_EndPage(handle_, 0), 0);
}
