// Raster operations and brushes through a running document into the recording decomposer: the
// mix and ROP tables, solid colours, hatches with their backgrounds, mask and raster patterns,
// realised on demand through DrvRealizeBrush, and the patterns that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DdiFontHost.h"
#include "DrawingDocument.h"
#include "RecorderFixture.h"
#include "brush_Realize.h"
#include "clr_Front.h"
#include "cus_ColourUsage.h"
#include "ddm_Value.h"
#include "gsf_Filter.h"
#include "pdev_Entry.h"
#include "pdev_Job.h"
#include "xlt_Brush.h"

namespace {

constexpr ROP4 kPatCopy = 0xF0F0;
constexpr LONG kFill = 2;

// A realised brush written by hand: the rows as given (top-down unless told), the table after.
class HandBrush {
public:
    HandBrush(ULONG format, LONG width, LONG height, const std::vector<BYTE>& rows, const std::vector<ULONG>& table,
              ULONG hatch = 6, bool topDown = true)
        : words_((kRealizedBrushHead + rows.size() + 4 * table.size()) / 4 + 1)
    {
        auto* r = reinterpret_cast<RealizedBrush*>(words_.data());
        r->width = width;
        r->height = height;
        r->format = format;
        r->flags = topDown ? BMF_TOPDOWN : 0;
        r->colourCount = static_cast<ULONG>(table.size());
        r->colourTableAt = static_cast<ULONG>(kRealizedBrushHead + rows.size());
        r->hatch = hatch;
        if (!rows.empty())
            std::memcpy(r->bits, rows.data(), rows.size());
        if (!table.empty())
            std::memcpy(reinterpret_cast<BYTE*>(r) + r->colourTableAt, table.data(), 4 * table.size());
        brush.pvRbrush = r;
    }
    BRUSHOBJ brush{0xFFFFFFFF, nullptr, 0};

private:
    std::vector<ULONG> words_;
};

std::string lineOf(const char* name)
{
    for (const std::string& line : Recorder::get().lines())
        if (line.rfind(name, 0) == 0)
            return line;
    return "";
}

class BrushTest : public RecorderTest {};

}

TEST(RopTest, MixesAndRop4sMapThroughTheSixteenPatternRops)
{
    const struct {
        MIX mix;
        ROP4 rop4;
    } mixes[] = {
        {0x0B10, 0xAAFF}, // R2 16 in the low byte, 11 (no operation) in the high one
        {0x0D0D, 0xF0F0}, // copy pen
        {0x0101, 0x0000},
        {0x0706, 0x5A55},
        {0x1D1D, 0xF0F0}, // only the low four bits of each byte count
    };
    for (const auto& m : mixes)
        EXPECT_EQ(xlt_MixToRop4(m.mix), m.rop4) << std::hex << m.mix;
    const struct {
        ROP4 rop4;
        ULONG rop2;
    } rops[] = {
        {0x5A5A, 0x0707},
        {0xAAF0, 0x0B0D},
        {0xFF00, 0x1001},
        {0xCC66, 0x0D0D}, // neither 0xCC nor 0x66 is a pattern ROP
        {0x5555, 0x0606},
    };
    for (const auto& r : rops)
        EXPECT_EQ(xlt_Rop4ToRop2(r.rop4), r.rop2) << std::hex << r.rop4;
}

TEST_F(BrushTest, SolidBrushesAndNoBrush)
{
    DrawingDocument doc(u"Brush A");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    const ROP4 invert = 0x5555, copy = kPatCopy;
    EXPECT_EQ(xlt_SelectBrush(doc.pdev, kFill, nullptr, nullptr, &invert), 1) << "inverting needs no brush";
    EXPECT_EQ(xlt_SelectBrush(doc.pdev, kFill, nullptr, nullptr, &copy), 0);
    EXPECT_EQ(xlt_SelectBrush(doc.pdev, kFill, nullptr, nullptr, nullptr), 0);
    Recorder::get().clear();
    BRUSHOBJ red{0xFF0000, nullptr, 0};
    ASSERT_EQ(xlt_SelectBrush(doc.pdev, kFill, nullptr, &red, &copy), 1);
    EXPECT_EQ(lineOf("HB_SetRopMode"), "HB_SetRopMode 1 13");
    EXPECT_EQ(lineOf("HB_SetSolidColor"), "HB_SetSolidColor 2 4 ff0000") << "0x00RRGGBB sent red, green, blue";
    // A solid colour makes the page colour.
    EXPECT_EQ(pdev_PageColourSettled(doc.pdev), 1);
    // Without a ROP4 reference no ROP mode goes out.
    Recorder::get().clear();
    BRUSHOBJ blue{0x0000FF, nullptr, 0};
    ASSERT_EQ(xlt_SelectBrush(doc.pdev, 1, nullptr, &blue, nullptr), 1);
    EXPECT_EQ(Recorder::get().count("HB_SetRopMode"), 0u);
    EXPECT_EQ(lineOf("HB_SetSolidColor"), "HB_SetSolidColor 1 4 0000ff");
    // A pattern brush the engine cannot realise.
    BRUSHOBJ unrealised{0xFFFFFFFF, nullptr, 0};
    DdiBrush none{};
    none.bo = unrealised;
    EXPECT_EQ(xlt_SelectBrush(doc.pdev, kFill, nullptr, &none.bo, &copy), 0);
}

// Item 455 = 2 sends grey graphics colours as grey levels: the amount of black, one byte.
TEST_F(BrushTest, GreyGraphicsColoursGoAsGreyLevels)
{
    DrawingDocument doc(u"Brush B", [](BYTE* devmode) {
        ddm_SetItemNumber(270, devmode, nullptr, 2);
        ddm_SetItemNumber(455, devmode, nullptr, 2);
    });
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    Recorder::get().clear();
    BYTE grey[3] = {0x40, 0x40, 0x40};
    EXPECT_EQ(xlt_SetSolidBrush(doc.pdev, kFill, grey), 2);
    EXPECT_EQ(lineOf("HB_SetSolidColor"), "HB_SetSolidColor 2 3 bf");
    BYTE colour[3] = {0x40, 0x41, 0x40};
    EXPECT_EQ(xlt_SetSolidBrush(doc.pdev, kFill, colour), 1);
}

TEST_F(BrushTest, HatchesTakeTheirBackgroundFromEntryZero)
{
    DrawingDocument doc(u"Brush C");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    const struct {
        ULONG style;
        ROP4 rop4;
        const char* expected; // x y method fg-space bg-space polarity fg bg transparency hatch
    } rows[] = {
        // Background no-operation: transparent with the raw entry 0.
        {3, 0xAAF0, "HB_SetHatchPattern 5 6 2 4 4 0 ff0000 102030 1 5"},
        // Otherwise the converted entry, opaque.
        {0, kPatCopy, "HB_SetHatchPattern 5 6 2 4 4 0 ff0000 102030 2 2"},
        {5, kPatCopy, "HB_SetHatchPattern 5 6 2 4 4 0 ff0000 102030 2 7"},
    };
    for (const auto& row : rows) {
        HandBrush hatch(BMF_1BPP, 0, 0, {}, {0x102030, 0xFF0000}, row.style);
        const POINTL origin{5, 6};
        Recorder::get().clear();
        ASSERT_EQ(xlt_SelectBrush(doc.pdev, kFill, &origin, &hatch.brush, &row.rop4), 1);
        EXPECT_EQ(lineOf("HB_SetHatchPattern"), row.expected);
    }
    // A hatch whose table lacks its two entries is refused.
    HandBrush short1(BMF_1BPP, 0, 0, {}, {0x102030}, 2);
    const ROP4 copy = kPatCopy;
    EXPECT_EQ(xlt_SelectBrush(doc.pdev, kFill, nullptr, &short1.brush, &copy), 0);
}

TEST_F(BrushTest, OneBitPatternsAreMaskPatterns)
{
    DrawingDocument doc(u"Brush D");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    // 8 x 2, rows padded to 4 bytes: 0xA5 then 0x3C; bottom-up the second stored row comes first.
    const std::vector<BYTE> rows = {0xA5, 0, 0, 0, 0x3C, 0, 0, 0};
    const ROP4 copy = kPatCopy;
    for (bool topDown : {true, false}) {
        HandBrush mask(BMF_1BPP, 8, 2, rows, {0x0000FF, 0xFFFFFF}, 6, topDown);
        Recorder::get().clear();
        ASSERT_EQ(xlt_SelectBrush(doc.pdev, kFill, nullptr, &mask.brush, &copy), 1);
        // Foreground entry 0 (blue), background entry 1 (white, opaque), 8 x 8, first row first.
        EXPECT_EQ(lineOf("HB_SetMaskPattern"),
                  std::string("HB_SetMaskPattern 0 0 2 4 4 1 0000ff ffffff 2 8 2 ") + (topDown ? "a5" : "3c"));
    }
}

TEST_F(BrushTest, IndexedAndRgbPatternsAreRasterPatterns)
{
    DrawingDocument doc(u"Brush E");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    const ROP4 copy = kPatCopy;
    // 8-bit 2 x 2: index 1 (red) first; 4-bit: the high nibble first; 24-bit: blue, green, red.
    HandBrush eight(BMF_8BPP, 2, 2, {1, 0, 0, 0, 0, 1, 0, 0}, {0x0000FF, 0xFF0000});
    HandBrush four(BMF_4BPP, 2, 1, {0x10, 0, 0, 0}, {0x0000FF, 0xFF0000});
    HandBrush rgb(BMF_24BPP, 1, 1, {0x00, 0x00, 0xFF, 0}, {});
    for (HandBrush* b : {&eight, &four, &rgb}) {
        Recorder::get().clear();
        const POINTL origin{-3, 4};
        ASSERT_EQ(xlt_SelectBrush(doc.pdev, kFill, &origin, &b->brush, &copy), 1);
        const auto* r = static_cast<const RealizedBrush*>(b->brush.pvRbrush);
        // Space 4, depth 8, order 1, 3 bytes a pixel blue, green, red: red's first byte is 0.
        EXPECT_EQ(lineOf("HB_SetRasterPattern"), "HB_SetRasterPattern -3 4 2 4 8 " + std::to_string(r->width) + " " +
                                                     std::to_string(r->height) + " 1 " +
                                                     std::to_string(3 * r->width * r->height) + " 00");
    }
}

// A pattern pixel indexing past the table is refused, as is a pattern whose size does not fit
// 16 bits; neither reaches the decomposer.
TEST_F(BrushTest, PatternsPastTheirTableOrTooLargeAreRefused)
{
    DrawingDocument doc(u"Brush F");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    const ROP4 copy = kPatCopy;
    HandBrush past(BMF_8BPP, 2, 1, {0, 2, 0, 0}, {0, 0xFFFFFF});
    HandBrush noTable(BMF_4BPP, 1, 1, {0x00, 0, 0, 0}, {});
    HandBrush oneEntryMask(BMF_1BPP, 8, 1, {0xFF, 0, 0, 0}, {0});
    const LONG wide = 70000;
    HandBrush huge(BMF_8BPP, wide, 8, std::vector<BYTE>(static_cast<size_t>(wide) * 8), {0});
    HandBrush format16(BMF_16BPP, 1, 1, {0, 0, 0, 0}, {});
    Recorder::get().clear();
    for (HandBrush* b : {&past, &noTable, &oneEntryMask, &huge, &format16})
        EXPECT_EQ(xlt_SelectBrush(doc.pdev, kFill, nullptr, &b->brush, &copy), 0);
    EXPECT_EQ(Recorder::get().count("HB_SetRasterPattern"), 0u);
    EXPECT_EQ(Recorder::get().count("HB_SetMaskPattern"), 0u);
}

// The engine realises a pattern brush on demand, once, through the driver's DrvRealizeBrush.
TEST_F(BrushTest, AnUnrealisedBrushIsRealisedThroughTheDriver)
{
    DrawingDocument doc(u"Brush G");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    // A 2 x 2 32-bit pattern of red, through the copy translation.
    std::vector<BYTE> bits(16);
    for (size_t i = 0; i < bits.size(); i += 4)
        bits[i + 2] = 0xFF;
    SURFOBJ pattern{};
    pattern.sizlBitmap = {2, 2};
    pattern.iBitmapFormat = BMF_32BPP;
    pattern.lDelta = 8;
    pattern.pvScan0 = bits.data();
    pattern.fjBitmap = BMF_TOPDOWN;
    DdiXlate xlate{};
    xlate.translate = DDI_XlateLow24;
    DdiBrush brush{};
    brush.bo = {0xFFFFFFFF, nullptr, 0};
    brush.realize = pdev_RealizeBrush;
    brush.target = &doc.surface;
    brush.pattern = &pattern;
    brush.xlate = &xlate.xo;
    brush.hatch = 6;
    const ROP4 copy = kPatCopy;
    Recorder::get().clear();
    ASSERT_EQ(xlt_SelectBrush(doc.pdev, kFill, nullptr, &brush.bo, &copy), 1);
    ASSERT_EQ(xlt_SelectBrush(doc.pdev, kFill, nullptr, &brush.bo, &copy), 1);
    EXPECT_EQ(brush.realizations, 1u);
    EXPECT_EQ(lineOf("HB_SetRasterPattern"), "HB_SetRasterPattern 0 0 2 4 8 2 2 1 12 00");
    EngFreeMem(brush.bo.pvRbrush);
}

// In the escape-driven overlay mode a solid brush becomes the overlay colour of item 301 through
// an 8 x 8 colour pattern for draw method 3.
TEST_F(BrushTest, TheOverlayModeDrawsItemThreeHundredOne)
{
    DrawingDocument doc(u"Brush H");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    ASSERT_EQ(ddm_SetItemNumber(301, doc.pdev->devmode, doc.pdev->printerData, 0x00336699), 0);
    doc.pdev->jobState.escapeMode = 1;
    doc.pdev->job.overlayPair = 1;
    doc.pdev->job.overlayValues[1] = 7;
    BRUSHOBJ red{0xFF0000, nullptr, 0};
    const ROP4 copy = kPatCopy;
    Recorder::get().clear();
    ASSERT_EQ(xlt_SelectBrush(doc.pdev, kFill, nullptr, &red, &copy), 1);
    EXPECT_EQ(Recorder::get().count("HB_SetSolidColor"), 0u);
    EXPECT_EQ(lineOf("HB_SetMaskPattern").rfind("HB_SetMaskPattern 0 0 3 4 4 1 336699 ", 0), 0u)
        << lineOf("HB_SetMaskPattern");
    doc.pdev->jobState.escapeMode = 0;
    doc.pdev->job.overlayPair = 0;
}

// A solid brush drawn again right after itself is sent from what its first drawing kept. Each
// case draws a run of brushes with the page changed between some of them, once as the driver
// draws it and once with nothing kept (every brush tested and converted): every brush must send
// the same colour and leave the same colour class, page colour and colour-usage set.
TEST_F(BrushTest, ASolidBrushDrawnAgainIsSentAsAConversionSendsIt)
{
    using Change = void (*)(PdevState*);
    struct Step {
        Change before; // null: the page left as it is
        BYTE colour[3];
    };
    const BYTE nearGrey[3] = {98, 103, 100}, grey[3] = {0x40, 0x40, 0x40}, red[3] = {0, 0, 0xFF};
    const auto step = [](Change before, const BYTE* c) { return Step{before, {c[0], c[1], c[2]}}; };
    const Change emptyUsage = [](PdevState* p) { cus_Reset(&p->pageColours, 1, 15, kCusIgnoreWhite); };
    const Change settle = [](PdevState* p) { (void)pdev_MarkPageColour(p); };
    const Change exactTest = [](PdevState* p) { p->job.colourDetectionAllowed = 0; };
    const Change escape = [](PdevState* p) { p->jobState.escapeSecond = 1; };
    // Grey graphics off, read at the next page.
    const Change nextPageWithoutGrey = [](PdevState* p) {
        ddm_SetItemNumber(455, p->devmode, p->printerData, 0);
        clr_BeginPage(p->drawing.colourRecord);
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the same grey three times", {step(nullptr, grey), step(nullptr, grey), step(nullptr, grey)}},
        {"the usage set emptied between", {step(nullptr, nearGrey), step(emptyUsage, nearGrey)}},
        {"the page settled between", {step(nullptr, nearGrey), step(settle, nearGrey)}},
        {"the exact test asked for between", {step(nullptr, nearGrey), step(exactTest, nearGrey)}},
        {"escape mode between", {step(nullptr, grey), step(escape, grey)}},
        {"a setting changed, then the next page", {step(nullptr, grey), step(nextPageWithoutGrey, grey)}},
        {"a coloured brush twice, then grey", {step(nullptr, red), step(nullptr, red), step(nullptr, grey)}},
    };
    struct Seen {
        int answer;
        std::string colour;
        LONG cell;
        int settled;
        WORD used;
        std::vector<DWORD> colours;
        bool operator==(const Seen&) const = default;
    };
    const auto draw = [](const std::vector<Step>& steps, bool keep) {
        std::vector<Seen> seen;
        DrawingDocument doc(u"Brush kept", [](BYTE* devmode) {
            ddm_SetItemNumber(270, devmode, nullptr, 2);
            ddm_SetItemNumber(455, devmode, nullptr, 2);
        });
        if (!doc.ok || pdev_BeginDrawing(doc.pdev) != 0)
            return seen;
        PdevState* pdev = doc.pdev;
        cus_Reset(&pdev->pageColours, 1, 15, kCusIgnoreWhite);
        pdev->job.colourDetectionAllowed = 1;
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].before != nullptr)
                steps[i].before(pdev);
            if (!keep)
                pdev->drawing.colourRecord->lastBrush = ClrLastBrush{};
            // Another ROP makes the filter send the colour even when it is the one it holds.
            gsf_SetRopMode(pdev->drawing.filter, 1, i % 2 == 0 ? 12 : 13);
            Recorder::get().clear();
            const int answer = xlt_SetSolidBrush(pdev, kFill, steps[i].colour);
            const ColourUsageSet& used = pdev->pageColours;
            seen.push_back({answer, lineOf("HB_SetSolidColor"), *static_cast<LONG*>(pdev->drawing.encoderState),
                            pdev_PageColourSettled(pdev), used.count,
                            std::vector<DWORD>(used.colours, used.colours + std::min<WORD>(used.count, kCusSlots))});
        }
        pdev->jobState.escapeSecond = 0;
        return seen;
    };
    for (const auto& c : cases) {
        const std::vector<Seen> kept = draw(c.steps, true), converted = draw(c.steps, false);
        ASSERT_EQ(kept.size(), c.steps.size()) << c.name;
        ASSERT_EQ(converted.size(), c.steps.size()) << c.name;
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_NE(kept[i].answer, 0) << c.name << ", brush " << i;
            EXPECT_FALSE(kept[i].colour.empty()) << c.name << ", brush " << i;
            EXPECT_TRUE(kept[i] == converted[i])
                << c.name << ", brush " << i << ": kept " << kept[i].colour << " class " << kept[i].cell << " settled "
                << kept[i].settled << " used " << kept[i].used << "; converted " << converted[i].colour << " class "
                << converted[i].cell << " settled " << converted[i].settled << " used " << converted[i].used;
        }
    }
}

// The brush kept is what a repeat sends: the repeat takes neither the test nor the conversion.
TEST_F(BrushTest, ARepeatedSolidBrushIsSentFromWhatWasKept)
{
    DrawingDocument doc(u"Brush repeat");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    const BYTE grey[3] = {0x40, 0x40, 0x40};
    ASSERT_EQ(xlt_SetSolidBrush(doc.pdev, kFill, grey), 1);
    ClrLastBrush& kept = doc.pdev->drawing.colourRecord->lastBrush;
    ASSERT_NE(kept.key, 0u);
    kept.out[0] = 0x41; // marks the kept bytes
    gsf_SetRopMode(doc.pdev->drawing.filter, 1, 12);
    Recorder::get().clear();
    ASSERT_EQ(xlt_SetSolidBrush(doc.pdev, kFill, grey), 1);
    EXPECT_EQ(lineOf("HB_SetSolidColor"), "HB_SetSolidColor 2 4 404041");
    // Another colour is converted.
    const BYTE other[3] = {0x40, 0x40, 0x41};
    gsf_SetRopMode(doc.pdev->drawing.filter, 1, 13);
    Recorder::get().clear();
    ASSERT_EQ(xlt_SetSolidBrush(doc.pdev, kFill, other), 1);
    EXPECT_EQ(lineOf("HB_SetSolidColor"), "HB_SetSolidColor 2 4 414040");
}
