// The session's translation of the host blocks and of the job and page calls: `EdgeSinkSpec`
// records, colour preparation, page geometry, the page record, margins and the axis.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <cstring>
#include <string>

#include "EdgeSink2/ES_EdgeSink2Mgr.h"
#include "HBS_Session.h"
#include "IMG_Job.h"
#include "IMG_CommandProcessor.h"
#include "IMG_Page.h"
#include "IMG_PageManagerInterface.h"
#include "Library/Decomposer/PageManager/DlReader.h"
#include "SessionFixture.h"

using hbtest::ByteRecord;

namespace {

class SessionTest : public hbtest::JobTest {
public:
    HB_ColorBlock& converter() const
    {
        return *reinterpret_cast<HB_ColorBlock*>(session()->colorConverter);
    }
    int32_t startPage(HB_PageDescriptor page)
    {
        page_ = page;
        return HB_StartPage(handle_, &page_, &blocks_->spool, &parameter_);
    }

    HB_PageDescriptor page_{};
    HB_PageParameter parameter_{48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

// A session record on its own, for the preparation steps that need no job.
struct BareSession {
    HB_Session session{};
    EdgeSinkSpec spec1{};
    EdgeSinkSpec spec2{};
};

}  // namespace

TEST(HBS_ParseFormatBlockTest, SpecOneCarriesTheFormatBlockAndSpecTwoTheIntermediateChain)
{
    HB_FormatBlock format{};
    format.colorMode = 7;
    format.renderA = HB_RenderFormat{{0, 1, 2, 3}};
    format.renderB = HB_RenderFormat{{4, 4, 1, 0}};
    const int32_t planeA[6] = {1, 11, 12, 13, 14, 15};
    const int32_t planeB[6] = {8, 21, 22, 23, 24, 25};
    std::memcpy(format.planeA, planeA, sizeof planeA);
    std::memcpy(format.planeB, planeB, sizeof planeB);
    format.formatterId = 0x6201;
    format.formatterOption = 9;
    for (int i = 0; i < 16; ++i) {
        format.filterIds[i] = 0x3000 + i;
        format.filterParams[i] = 100 + i;
    }
    format.encoderId = 0x2101;
    format.encoderOption = 3;
    format.managerExtra = 77;

    BareSession bare;
    int owner = 0;
    EXPECT_EQ(HBS_ParseFormatBlock(&bare.session, &format, &owner, &bare.spec1, &bare.spec2), 0);
    const EdgeSinkSpec& s1 = bare.spec1;
    EXPECT_EQ(s1.formatterId, 0x6201);
    EXPECT_EQ(s1.formatterOption, 9);
    EXPECT_EQ(std::memcmp(s1.filterIds, format.filterIds, sizeof s1.filterIds), 0);
    EXPECT_EQ(std::memcmp(s1.filterParams, format.filterParams, sizeof s1.filterParams), 0);
    EXPECT_EQ(s1.encoderId, 0x2101);
    EXPECT_EQ(s1.encoderOption, 3);
    EXPECT_EQ(std::memcmp(s1.planeA, planeA, sizeof planeA), 0);
    EXPECT_EQ(std::memcmp(s1.planeB, planeB, sizeof planeB), 0);
    EXPECT_EQ(s1.owner, &owner);
    EXPECT_EQ(s1.extra, 77);

    // The intermediate chain's record as 52 words from offset 0 to 208, worked out by hand: formatter 0, option 0,
    // 32 zero filter words, encoder 1, option 0, both plane sets {8, 255, 2, 4, 2, 1}.
    std::array<int32_t, 52> expected{};
    expected[34] = 1;
    const int32_t plane[6] = {8, 255, 2, 4, 2, 1};
    std::memcpy(&expected[36], plane, sizeof plane);
    std::memcpy(&expected[42], plane, sizeof plane);
    EXPECT_EQ(std::memcmp(&bare.spec2, expected.data(), 192), 0);
    EXPECT_EQ(bare.spec2.owner, nullptr);
    EXPECT_EQ(bare.spec2.extra, 0);

    // Each render parameter: the set's render format, plane words 3 to 6, plane word 2.
    const HB_RenderParameter& a = bare.session.rndParameter[0];
    const HB_RenderParameter& b = bare.session.rndParameter[1];
    const int32_t wordsA[9] = {0, 1, 2, 3, 12, 13, 14, 15, 11};
    const int32_t wordsB[9] = {4, 4, 1, 0, 22, 23, 24, 25, 21};
    EXPECT_EQ(std::memcmp(a.words, wordsA, sizeof wordsA), 0);
    EXPECT_EQ(std::memcmp(b.words, wordsB, sizeof wordsB), 0);
    EXPECT_EQ(bare.session.colorMode, 7);
    EXPECT_EQ(bare.session.encoderOption, 3);
    EXPECT_EQ(bare.session.depthCodeA, 1);
    EXPECT_EQ(bare.session.depthCodeB, 8);
}

TEST(HBS_PrepareColorBlockTest, ColourSpaceCodesGiveColourKinds)
{
    struct Case {
        uint32_t colorMode;
        int32_t pageSetA;   // set A in force for the page (colour mode 0)
        int32_t codeA;
        int32_t codeB;
        int32_t depthA;
        uint16_t kind;
        int32_t pageColorKind;
    };
    const Case cases[] = {
        {1, 0, 0, 4, 1, 4, 1},  // set A, gray, bilevel
        {1, 0, 0, 4, 8, 5, 1},  // set A, gray, not bilevel: luminance
        {2, 1, 0, 2, 1, 1, 2},  // set B whatever the page says
        {2, 0, 0, 3, 1, 3, 2},
        {2, 0, 0, 4, 1, 3, 2},
        {0, 0, 2, 0, 8, 5, 1},  // the page chose set B; set A's depth still decides 4 or 5
        {0, 0, 2, 0, 1, 4, 1},
        {0, 1, 2, 0, 8, 1, 2},  // the page chose set A
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.colorMode << " codes " << c.codeA << "/" << c.codeB);
        HB_FormatBlock format{};
        format.colorMode = c.colorMode;
        format.renderA.words[0] = c.codeA;
        format.renderB.words[0] = c.codeB;
        format.planeA[0] = c.depthA;
        BareSession bare;
        ASSERT_EQ(HBS_ParseFormatBlock(&bare.session, &format, nullptr, &bare.spec1, &bare.spec2), 0);
        bare.session.setA = c.pageSetA;
        auto color = std::make_unique<HB_ColorBlock>();
        color->head = 0x55;
        color->objectFlags[0] = 0xFFFFFFFF;
        color->objectFlags[1] = 0x2;
        color->objectFlags[2] = 0x5;
        color->colorKind = 99;
        color->source[0].whitePoint = 0x42;
        auto copy = std::make_unique<HB_ColorBlock>();
        EXPECT_EQ(HBS_PrepareColorBlock(&bare.session, color.get(), copy.get()), 0);
        EXPECT_EQ(copy->head, 0);
        EXPECT_EQ(copy->field52, 1);
        EXPECT_EQ(copy->colorKind, c.kind);
        EXPECT_EQ(copy->objectFlags[0], 0xFFFFFFFDu);
        EXPECT_EQ(copy->objectFlags[1], 0u);
        EXPECT_EQ(copy->objectFlags[2], 0x5u);
        EXPECT_EQ(copy->source[0].whitePoint, 0x42);
        EXPECT_EQ(bare.session.pageColorKind, c.pageColorKind);
    }
}

TEST(HBS_PrepareColorBlockTest, AnUnknownColourSpaceWritesOnlyTheFirstWordAndField52)
{
    HB_FormatBlock format{};
    format.colorMode = 1;
    format.renderA.words[0] = 1;
    BareSession bare;
    ASSERT_EQ(HBS_ParseFormatBlock(&bare.session, &format, nullptr, &bare.spec1, &bare.spec2), 0);
    bare.session.pageColorKind = 2;
    auto color = std::make_unique<HB_ColorBlock>();
    std::memset(color.get(), 0xAB, sizeof *color);
    auto copy = std::make_unique<HB_ColorBlock>();
    EXPECT_EQ(HBS_PrepareColorBlock(&bare.session, color.get(), copy.get()), -1);
    auto expected = std::make_unique<HB_ColorBlock>();
    std::memset(expected.get(), 0xAB, sizeof *expected);
    expected->head = 0;
    expected->field52 = 1;
    EXPECT_EQ(std::memcmp(copy.get(), expected.get(), sizeof *copy), 0);
    EXPECT_EQ(bare.session.pageColorKind, 2);
}

TEST_F(SessionTest, TheColourObjectStartsFromThePreparedBlock)
{
    // Colour mode 1, set A gray: bilevel keeps kind 4, any other depth turns it into 5.
    for (int32_t depth : {1, 8}) {
        EdgeSinkSpy_Get().buildPlainChain = depth != 1; // the KWM formatter takes a bilevel set A only
        blocks_->format.colorMode = 1;
        blocks_->format.planeA[0] = depth;
        blocks_->color.objectFlags[1] = 0x7;
        handle_ = initialize();
        ASSERT_NE(handle_, nullptr);
        EXPECT_EQ(converter().colorKind, depth == 1 ? 4 : 5);
        EXPECT_EQ(converter().objectFlags[1], 0x5u);
        EXPECT_EQ(converter().field52, 1);
        SpyLog& log = SpyLog_Get();
        EXPECT_EQ(log.rendererConverter, session()->colorConverter);
        ASSERT_NE(HBS_GetEdgeSinkSet(session()), nullptr);
        EXPECT_EQ(handle_->job->context.edgeSinkSet, static_cast<void*>(HBS_GetEdgeSinkSet(session())));
        EXPECT_EQ(EdgeSinkSpy_Get().owner, session());
        HB_Finalize(handle_);
        handle_ = nullptr;
    }
}

TEST_F(SessionTest, ColourParameterReconfiguresTheObjectEvenOutsideAPage)
{
    handle_ = initialize();
    ASSERT_NE(handle_, nullptr);
    HB_ColorBlock& object = converter();
    CstColorConverter* self = object.self;
    ASSERT_EQ(static_cast<void*>(self), static_cast<void*>(&object));
    auto block = std::make_unique<HB_ColorBlock>();
    block->source[0].whitePoint = 0x11;
    block->adjustSettings[2].contrast = 0x22;
    block->self = reinterpret_cast<CstColorConverter*>(uintptr_t{0xDEAD});
    EXPECT_EQ(HB_SetColorParameter(handle_, block.get(), nullptr, nullptr), -1);
    EXPECT_EQ(object.source[0].whitePoint, 0x11);
    EXPECT_EQ(object.adjustSettings[2].contrast, 0x22);
    EXPECT_EQ(object.self, self);
    EXPECT_EQ(object.colorKind, 3);  // colour mode 0, no page: set B, CMYK

    ASSERT_EQ(startPage(HB_PageDescriptor{0, 1, 1000, 800, 1, 1000, 800}), 0);
    EXPECT_EQ(HB_SetColorParameter(handle_, block.get(), nullptr, nullptr), 0);
    EXPECT_EQ(object.colorKind, 4);  // the page chose set A: gray, bilevel
    // The Imager's page keeps the session's colour object for its rendering.
    EXPECT_EQ(IMG_Page_GetColorParameter(handle_->job->context.processor->page), session()->colorConverter);
    EXPECT_EQ(HB_EndPage(handle_, 0), 0);
}

TEST_F(SessionTest, PageGeometryAlignsTurnsAndClipsTheImagersPage)
{
    struct Case {
        const char* what;
        int32_t formatter;
        int32_t depth;
        uint16_t width, height, orientation;
        uint16_t turnFlag, binding;  // a binding puts the page on side 2
        uint16_t maxWidth, maxHeight;
        // expected
        uint16_t imagerWidth, imagerHeight;
        float imagerExtentX, imagerExtentY;
        int32_t orientationAfter;
    };
    const Case cases[] = {
        {"depth 8 rounds to 8", 0x6201, 8, 1001, 700, 1, 0, 0, 5000, 5000, 1008, 700, 1001, 700, 1},
        {"bilevel KWM rounds to 32", 0x6201, 1, 1001, 700, 1, 0, 0, 5000, 5000, 1024, 700, 1001, 700, 1},
        {"bilevel other rounds to 64", 0x6200, 1, 1001, 700, 1, 0, 0, 5000, 5000, 1024, 700, 1001, 700, 1},
        {"1025 bilevel KWM", 0x6201, 1, 1025, 700, 1, 0, 0, 5000, 5000, 1056, 700, 1025, 700, 1},
        {"1025 bilevel other", 0x6200, 1, 1025, 700, 1, 0, 0, 5000, 5000, 1088, 700, 1025, 700, 1},
        {"1025 bilevel formatter 10", 10, 1, 1025, 700, 1, 0, 0, 5000, 5000, 1056, 700, 1025, 700, 1},
        {"too wide: cut, extent reduced", 0x6201, 8, 1001, 700, 1, 0, 0, 1000, 5000, 1000, 700, 993, 700, 1},
        {"too high: cut, extent reduced", 0x6201, 8, 1000, 2100, 1, 0, 0, 5000, 2000, 1000, 2000, 1000, 2000, 1},
        {"quarter turn exchanges", 0x6201, 8, 1000, 2000, 2, 0, 0, 5000, 5000, 2000, 1000, 2000, 1000, 2},
        {"turn flag: 4 becomes 1", 0x6201, 8, 1000, 2000, 4, 1, 0, 5000, 5000, 1000, 2000, 1000, 2000, 1},
        {"turn flag: 1 becomes 2", 0x6201, 8, 1000, 2000, 1, 1, 0, 5000, 5000, 2000, 1000, 2000, 1000, 2},
        {"duplex binding 2 turns 1 to 3", 10, 8, 1000, 2000, 1, 0, 2, 5000, 5000, 1000, 2000, 1000, 2000, 3},
        {"duplex binding 3 keeps 1", 10, 8, 1000, 2000, 1, 0, 3, 5000, 5000, 1000, 2000, 1000, 2000, 1},
        {"duplex binding 3 turns 2 to 4", 10, 8, 1000, 2000, 2, 0, 3, 5000, 5000, 2000, 1000, 2000, 1000, 4},
        {"no duplex turn elsewhere", 0x6201, 8, 1000, 2000, 1, 0, 2, 5000, 5000, 1000, 2000, 1000, 2000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpyLog_Reset();
        // Formatters 10 and 0x6200 are not built yet, and the KWM formatter takes a bilevel set A
        // only: the chain is the OVRA one, the page rules the session's own.
        EdgeSinkSpy_Get().buildPlainChain = true;
        blocks_->format.colorMode = 1;
        blocks_->format.formatterId = c.formatter;
        blocks_->format.planeA[0] = c.depth;
        blocks_->init.maxPageWidth = c.maxWidth;
        blocks_->init.maxPageHeight = c.maxHeight;
        blocks_->init.duplexBinding = c.binding;
        handle_ = initialize();
        ASSERT_NE(handle_, nullptr);
        parameter_.turnFlag = c.turnFlag;
        parameter_.pageSide = c.binding != 0 ? 2 : 0;
        ASSERT_EQ(startPage(HB_PageDescriptor{-5, 3, c.width, c.height, c.orientation, float(c.width),
                                              float(c.height)}),
                  0);
        // The Imager's page as its page-manager interface keeps it.
        const IMG_PageManagerInterface& imager = *handle_->job->context.pmInterface;
        EXPECT_EQ(imager.orientation, c.orientation);
        EXPECT_EQ(imager.pageWidth, c.imagerWidth);
        EXPECT_EQ(imager.pageHeight, c.imagerHeight);
        EXPECT_EQ(session()->orientation, c.orientationAfter);
        EXPECT_EQ(session()->pageWidth, c.imagerWidth);
        EXPECT_EQ(session()->pageHeight, c.imagerHeight);
        bool quarter = c.orientationAfter % 2 == 0;
        EXPECT_EQ(session()->extentX, quarter ? c.imagerExtentY : c.imagerExtentX);
        EXPECT_EQ(session()->extentY, quarter ? c.imagerExtentX : c.imagerExtentY);
        EXPECT_EQ(page_.colorMode, 2);
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        HB_Finalize(handle_);
        handle_ = nullptr;
    }
}

TEST_F(SessionTest, FormatterTenRefusesAnOrientationOutsideOneToFour)
{
    EdgeSinkSpy_Get().buildPlainChain = true;
    blocks_->format.formatterId = 10;
    handle_ = initialize();
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(startPage(HB_PageDescriptor{0, 2, 1000, 800, 5, 1000, 800}), -1);
    EXPECT_EQ(handle_->job->context.processor, nullptr);
    blocks_->format.formatterId = 0x6201;
    HB_Finalize(handle_);
    handle_ = nullptr;
    handle_ = initialize();
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(startPage(HB_PageDescriptor{0, 2, 1000, 800, 5, 1000, 800}), 0);
    EXPECT_EQ(HB_EndPage(handle_, 0), 0);
}

TEST_F(SessionTest, PageRecordIsTheParameterWithItsLengthAndPerClassBytes)
{
    // The page parameter as bytes: size 48, turn flag 0, attribute 6 = 0x0201, left 1.0f
    // (00 00 80 3F), top 2.0f (00 00 00 40), attributes 16 and 20 = 0x11223344 and -1,
    // 24..32 = 1..5, page side 0, width-less-one 99.0f (00 00 C6 42), height-less-one 49.0f
    // (00 00 44 42), attribute 44 = 1, bytes 46 and 47 = 0xEE (overwritten in the record).
    HB_PageParameter p{48, 0, 0x0201, 1.0f, 2.0f, 0x11223344, -1, 1, 2, 3, 4, 5, 0, 99.0f, 49.0f, 1, 0xEEEE};
    const uint8_t head[46] = {52, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0x44, 0x33, 0x22, 0x11,
                              0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0, 0, 0, 0xC6, 0x42,
                              0, 0, 0x44, 0x42, 1, 0};
    struct Case {
        const char* what;
        uint32_t colorMode;
        uint16_t pageColorMode;
        uint8_t classBytes[4];
        int32_t planeFlag;
    };
    const Case cases[] = {
        {"page colour mode 1", 0, 1, {8, 8, 8, 8}, 1},
        {"bilevel set in force", 1, 2, {5, 5, 2, 5}, 1},
        {"other depth in force", 2, 2, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        blocks_->format.colorMode = c.colorMode;
        handle_ = initialize();
        ASSERT_NE(handle_, nullptr);
        parameter_ = p;
        ASSERT_EQ(startPage(HB_PageDescriptor{0, c.pageColorMode, 1000, 800, 1, 1000, 800}), 0);
        uint8_t expected[52] = {};
        std::memcpy(expected, head, sizeof head);
        std::memcpy(expected + 46, c.classBytes, 4);
        EXPECT_EQ(std::memcmp(&EdgeSinkSpy_Get().pageAttributes, expected, sizeof expected), 0);
        EXPECT_EQ(EdgeSinkSpy_Get().planeFlag, c.planeFlag);
        EXPECT_EQ(session()->pageCount, 1);
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        HB_Finalize(handle_);
        handle_ = nullptr;
    }
}

TEST_F(SessionTest, AnEdgeSinkRefusalAfterTheImagerStartedLeavesThePageInProgress)
{
    handle_ = initialize();
    ASSERT_NE(handle_, nullptr);
    EdgeSinkSpy_Get().startPlaneResult = 7;
    EXPECT_EQ(startPage(HB_PageDescriptor{0, 2, 1000, 800, 1, 1000, 800}), 7);
    EXPECT_EQ(session()->pageCount, 0);
    EXPECT_NE(handle_->job->context.processor, nullptr);
    EXPECT_EQ(startPage(HB_PageDescriptor{0, 2, 1000, 800, 1, 1000, 800}), -1);
    EXPECT_EQ(HB_EndPage(handle_, 0), 0);
}

TEST_F(SessionTest, ShowPagePaintsTheMarginsWhiteThenRenders)
{
    // The bands are exclusive rectangles (flag 0): the device edges of the second corner come
    // one pixel in, and the pixel-centre rule takes columns C(x0)..C(x1 - 1) - 1 and rows
    // T(y0 + 0.5)..T(y1 - 1 + 0.5) - 1. On the Imager's 1024 x 800 page with the printable
    // rectangle left 10, top 20, right 910, bottom 720: top band (0, 0, 1024.5, 20) is rows
    // 0-18 over columns 0-1023; left band (0, 0, 10, 800.5) columns 0-8 over rows 0-799; right
    // band (910, 0, 1024.5, 800.5) columns 910-1023; bottom band (0, 720, 1024.5, 800.5) rows
    // 720-799. A quarter turn exchanges the printable rectangle with the page, so it paints
    // the same bands.
    struct Case {
        const char* what;
        uint32_t colorMode;
        uint16_t orientation;
        float left, top, widthLess1, heightLess1;
        struct Rows {
            int32_t first, last;
            const char* pixels;
        } rows[3];  // every row of the page falls in one of these
    };
    const Case cases[] = {
        {"all four bands", 1, 1, 10, 20, 899, 699,
         {{0, 18, "0-1023"}, {19, 719, "0-8 910-1023"}, {720, 799, "0-1023"}}},
        {"whole page printable", 1, 1, 0, 0, 1023, 799, {{0, 799, ""}, {0, -1, ""}, {0, -1, ""}}},
        {"left edge at 0", 2, 1, 0, 20, 899, 699,
         {{0, 18, "0-1023"}, {19, 719, "900-1023"}, {720, 799, "0-1023"}}},
        {"quarter turn", 1, 2, 20, 10, 699, 899,
         {{0, 18, "0-1023"}, {19, 719, "0-8 910-1023"}, {720, 799, "0-1023"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpyLog_Reset();
        blocks_->format.colorMode = c.colorMode;
        handle_ = initialize();
        ASSERT_NE(handle_, nullptr);
        parameter_.printableLeft = c.left;
        parameter_.printableTop = c.top;
        parameter_.printableWidthLess1 = c.widthLess1;
        parameter_.printableHeightLess1 = c.heightLess1;
        bool quarter = c.orientation == 2;
        ASSERT_EQ(startPage(HB_PageDescriptor{0, 2, uint16_t(quarter ? 800 : 1024), uint16_t(quarter ? 1024 : 800),
                                              c.orientation, 1024, 800}),
                  0);
        SpyLog& log = SpyLog_Get();
        // Painted as the Renderer is handed it, before rendering consumes the list.
        DlCanvas canvas;
        std::string painted = "not rendered";
        struct Paint {
            DlCanvas* canvas;
            std::string* result;
        } paint{&canvas, &painted};
        log.beforeRender = [](PmPageRecord* page, void* user) {
            auto* p = static_cast<Paint*>(user);
            *p->result = DlReader_Paint(*page, *p->canvas);
        };
        log.beforeRenderUser = &paint;
        int first = log.callCount;
        EXPECT_EQ(HB_ShowPage(handle_), 0);
        ASSERT_EQ(log.callCount, first + 1);
        EXPECT_EQ(log.calls[first], SpyCall::RenderPage);

        // The page was left in the state the margins were painted in: identity, fill mode,
        // two-operand copy, a white fill brush and no stroke brush.
        const IMG_Page& page = *handle_->job->context.processor->page;
        const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
        EXPECT_EQ(std::memcmp(&page.graphicsContext.ctm, &identity, sizeof identity), 0);
        EXPECT_EQ(page.graphicsContext.drawMode, 0);
        EXPECT_EQ(page.graphicsContext.ropKind, 0);
        EXPECT_EQ(page.graphicsContext.ropValue, 13);
        EXPECT_NE(page.currentFillBrush, nullptr);
        EXPECT_EQ(page.currentStrokeBrush, nullptr);

        // What the Renderer was handed, as the display list paints it.
        ASSERT_NE(log.renderPage, nullptr);
        ASSERT_EQ(painted, "");
        ASSERT_EQ(canvas.height, 800);
        for (const Case::Rows& band : c.rows) {
            for (int32_t y = band.first; y <= band.last; ++y)
                ASSERT_EQ(canvas.rowText(y), band.pixels) << "row " << y;
        }
        for (int32_t y = 0; y < canvas.height; ++y) {
            for (int32_t x = 0; x < canvas.width; ++x) {
                if (canvas.painted(x, y)) {
                    ASSERT_EQ(canvas.sourceAt(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
                }
            }
        }
        // Set A's plane word 2 is 0 (no second descriptor), set B's is not.
        const HB_RenderParameter& set = session()->rndParameter[c.colorMode == 1 ? 0 : 1];
        EXPECT_EQ(std::memcmp(&log.renderFormat, &set, sizeof set), 0);
        EXPECT_EQ(log.renderLocation.handle, hbtest::pathHandle(outputPath_));
        EXPECT_EQ(log.renderLocation.secondDescriptor,
                  c.colorMode == 1 ? -1 : static_cast<int32_t>(hbtest::pathHandle(outputPath_)));
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        HB_Finalize(handle_);
        handle_ = nullptr;
    }
}

TEST_F(SessionTest, AxisScalesByResolutionBeforeTurningWithThePage)
{
    // Page extents 4800 x 6600 in the caller's frame (W, H). At 600 dpi on 300 dpi the matrix
    // is scaled first, translation included: (1, 2, 3, 4, 5, 7) becomes (2, 4, 6, 8, 10, 14).
    // Turns: 2: (-b, a, -d, c, H - ty - 1, tx); 3: (-a, -b, -c, -d, W - tx - 1, H - ty - 1);
    // 4: (b, -a, d, -c, ty, W - tx - 1).
    struct Case {
        uint16_t inputResolution;
        uint16_t orientation;
        float m[6];
        float expected[6];
    };
    const Case cases[] = {
        {600, 1, {1, 2, 3, 4, 5, 7}, {1, 2, 3, 4, 5, 7}},
        {600, 2, {1, 2, 3, 4, 5, 7}, {-2, 1, -4, 3, 6592, 5}},
        {600, 3, {1, 2, 3, 4, 5, 7}, {-1, -2, -3, -4, 4794, 6592}},
        {600, 4, {1, 2, 3, 4, 5, 7}, {2, -1, 4, -3, 7, 4794}},
        {300, 1, {1, 0, 0, 1, 5, 7}, {2, 0, 0, 2, 10, 14}},
        {300, 1, {1, 2, 3, 4, 5, 7}, {2, 4, 6, 8, 10, 14}},
        {300, 2, {1, 2, 3, 4, 5, 7}, {-4, 2, -8, 6, 6585, 10}},
        {300, 3, {1, 2, 3, 4, 5, 7}, {-2, -4, -6, -8, 4789, 6585}},
        {300, 4, {1, 2, 3, 4, 5, 7}, {4, -2, 8, -6, 14, 4789}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << c.inputResolution << " orientation " << c.orientation);
        blocks_->init.inputResolutionX = blocks_->init.inputResolutionY = c.inputResolution;
        blocks_->init.imageResolutionX = blocks_->init.imageResolutionY = 300;
        blocks_->init.maxPageWidth = blocks_->init.maxPageHeight = 7200;
        handle_ = initialize();
        ASSERT_NE(handle_, nullptr);
        EXPECT_EQ(HB_SetAxis(handle_, 1, 0, 0, 1, 0, 0), -1);  // no page yet
        bool quarter = c.orientation % 2 == 0;
        ASSERT_EQ(startPage(HB_PageDescriptor{0, 2, uint16_t(quarter ? 6600 : 4800),
                                              uint16_t(quarter ? 4800 : 6600), c.orientation, 4800, 6600}),
                  0);
        EXPECT_EQ(HB_SetAxis(handle_, c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5]), 0);
        const IMG_Matrix& ctm = handle_->job->context.processor->page->graphicsContext.ctm;
        const float got[6] = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.tx, ctm.ty};
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << i;
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        HB_Finalize(handle_);
        handle_ = nullptr;
    }
}
