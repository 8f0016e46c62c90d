// Glyph records, the emboldening value, DrvTextOut through a running document into the
// recording decomposer, and the double-byte glyph set from its resource bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "xlt_Services.h"
#include "DdiFontHost.h"
#include "DdiHarness.h"
#include "EmitterFixture.h"
#include "GlyphPath.h"
#include "PdevModel.h"
#include "RecorderFixture.h"
#include "RecordingDecomposer.h"
#include "ddm_Value.h"
#include "font_GlyphSet.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "txt_GlyphRecord.h"
#include "txt_TextOut.h"
#include "DrawingDocument.h"

namespace {

constexpr FLONG kClosed = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;

// A square of 8 pixels: (0, 0), (8, 0), (8, 8), (0, 8).
GlyphPath square()
{
    return GlyphPath({{kClosed, {{0, 0}, {128, 0}, {128, 128}, {0, 128}}}});
}

std::vector<BYTE> outline(GlyphPath& g, BYTE embolden = 0, BYTE italic = 0, float em = 12.0f)
{
    OutlineCounts counts{};
    if (!txt_CountOutline(&g.path.po, &counts))
        return {};
    std::vector<BYTE> out(txt_OutlineRecordSize(counts));
    if (!txt_BuildOutlineRecord(&g.path.po, counts, embolden, italic, em, out.data()))
        return {};
    return out;
}

}

TEST(GlyphRecordTest, AClosedSquareIsA52ByteOutline)
{
    GlyphPath g = square();
    // Head: kind 1, emboldening 9, 0, italic 1, size 52 (0x34); em 12.0f = 0x41400000; 4 points,
    // 6 operations. Points as floats: 0, 0 / 8 (0x41000000), 0 / 8, 8 / 0, 8. Operations move,
    // line, line, line, close, end = 12 22 56; (6 + 1) / 2 + 32 + 19 = 54, down to 52: one zero.
    const std::string expected = "01090001" "34000000" "00004041" "0400" "0600"
                                 "00000000" "00000000" "00000041" "00000000"
                                 "00000041" "00000041" "00000000" "00000041"
                                 "122256" "00";
    const std::vector<BYTE> r = outline(g, 9, 1);
    ASSERT_EQ(r.size(), 52u);
    EXPECT_EQ(hexOf(r.data(), r.size()), canonical(expected));
}

TEST(GlyphRecordTest, TwoContoursWithABezierRun)
{
    // Contour 1: a move and one Bezier (3 points), then a line closing it; contour 2: a triangle.
    GlyphPath g({{PD_BEGINSUBPATH | PD_BEZIERS, {{0, 0}, {16, 32}, {48, 32}, {64, 0}}},
                 {PD_ENDSUBPATH | PD_CLOSEFIGURE, {{32, -16}}},
                 {kClosed, {{160, 0}, {192, 0}, {176, 32}}}});
    const std::vector<BYTE> r = outline(g);
    // 8 points, operations 1 4 2 5 1 2 2 5 6: (9 + 1) / 2 + 64 + 19 = 88.
    ASSERT_EQ(r.size(), 88u);
    EXPECT_EQ(r[12], 8);
    EXPECT_EQ(r[14], 9);
    EXPECT_EQ(hexOf(r.data() + 16 + 64, 5), canonical("1425122560"));
    float x = 0;
    std::memcpy(&x, r.data() + 16 + 8 * 4, 4); // the fifth point, 32 / 16
    EXPECT_EQ(x, 2.0f);
}

TEST(GlyphRecordTest, ABezierRunOfFourPointsFailsTheGlyph)
{
    GlyphPath g({{kClosed | PD_BEZIERS, {{0, 0}, {16, 32}, {48, 32}, {64, 0}, {80, 0}}}});
    OutlineCounts counts{};
    EXPECT_FALSE(txt_CountOutline(&g.path.po, &counts));
}

// The record's counts are 16-bit: a glyph of 65536 points (or operations) is refused, not wrapped.
TEST(GlyphRecordTest, AGlyphPast65535PointsIsRefused)
{
    std::vector<POINTFIX> many(65536, POINTFIX{16, 16});
    GlyphPath g({{kClosed, many}});
    OutlineCounts counts{};
    ASSERT_TRUE(txt_CountOutline(&g.path.po, &counts));
    EXPECT_EQ(counts.points, 65536u);
    std::vector<BYTE> out(txt_OutlineRecordSize(counts));
    EXPECT_FALSE(txt_BuildOutlineRecord(&g.path.po, counts, 0, 0, 10.0f, out.data()));
    // 65532 points: a move, 65531 lines, a close and the end make 65534 operations.
    std::vector<POINTFIX> most(65532, POINTFIX{16, 16});
    GlyphPath fits({{kClosed, most}});
    ASSERT_TRUE(txt_CountOutline(&fits.path.po, &counts));
    out.assign(txt_OutlineRecordSize(counts), 0);
    EXPECT_TRUE(txt_BuildOutlineRecord(&fits.path.po, counts, 0, 0, 10.0f, out.data()));
}

TEST(GlyphRecordTest, AnEightByEightBitmapIsA32ByteRecordEndingInFill)
{
    struct {
        GLYPHBITS head;
        BYTE rest[8];
    } bits{};
    bits.head.ptlOrigin = {-1, -7};
    bits.head.sizlBitmap = {8, 8};
    const BYTE rows[8] = {0x18, 0x24, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x00};
    std::memcpy(bits.head.aj, rows, 8);
    // Kind 2, size 8 + 25 = 33 down to 32 (0x20); x -1.0f = 0xBF800000, y -7.0f = 0xC0E00000;
    // height 8, width 8, 1 byte a row, 1; the rows; 0x11 0x11.
    ASSERT_EQ(txt_BitmapRecordSize(&bits.head), 32u);
    std::vector<BYTE> r(32);
    txt_BuildBitmapRecord(&bits.head, r.data());
    EXPECT_EQ(hexOf(r.data(), r.size()),
              canonical("02000000 20000000 000080BF 0000E0C0 0800 0800 01 01 1824427E42424200 1111"));
    bits.head.sizlBitmap = {2041, 1}; // 256 bytes a row do not fit the record's byte
    EXPECT_EQ(txt_BitmapRecordSize(&bits.head), 0u);
}

TEST(BoldValueTest, EmboldeningAroundTheBendAndTheCap)
{
    // x = resolution x em x 100 / 600; above 2900 the value grows by 1 per 600 past it.
    const struct {
        LONG a, mode, resolution;
        float em;
        int value;
    } rows[] = {
        {1, 1, 600, 29.0f, 8 + 8},       // 2900 / 360 = 8.06 -> 8
        {1, 1, 600, 29.1f, 8 + 8},       // (10 / 600 + 8.06) truncated
        {1, 1, 600, 35.0f, 9 + 8},       // 600 / 600 + 8.06 = 9.06
        {0, 2, 600, 29.0f, 6 + 8},       // 2900 / 485 = 5.98 -> 6
        {1, 0, 600, 10.0f, 2 + 8},       // 1000 / 640 = 1.56 -> 2
        {1, 0, 1200, 10.0f, 3 + 8},      // 2000 / 640 = 3.1 -> 3
        {0, 0, 600, 29.0f, 0},           // no resource number outside modes 1 and 2: none
        {1, 0, 600, 1500.0f, 247 + 8},   // capped at 247
        {1, 0, 600, 1.0f, 0},            // 100 / 640 rounds to 0: none
    };
    for (const auto& row : rows)
        EXPECT_EQ(pdev_BoldValue(row.a, row.mode, row.resolution, row.em), row.value)
            << row.a << " " << row.mode << " " << row.em;
}

TEST(GlyphSetTest, TheDoubleByteSetComesFromItsResourceBytes)
{
    // Head {size, flags 0, 3 glyphs, 2 runs}; runs {0x20, 2} {0x8140, 1}; handles 1, 2, 0x8140.
    const std::vector<BYTE> bytes = {0x2C, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,
                                     0x20, 0, 2, 0, 0, 0, 0, 0, 0x40, 0x81, 1, 0, 0, 0, 0, 0,
                                     1, 0, 0, 0, 2, 0, 0, 0, 0x40, 0x81, 0, 0};
    FD_GLYPHSET* set = font_GlyphSetFromResource(bytes.data(), static_cast<ULONG>(bytes.size()));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->cGlyphsSupported, 3u);
    ASSERT_EQ(set->cRuns, 2u);
    EXPECT_EQ(set->awcrun[0].wcLow, 0x20);
    EXPECT_EQ(set->awcrun[0].phg[1], 2u);
    EXPECT_EQ(set->awcrun[1].wcLow, 0x8140);
    EXPECT_EQ(set->awcrun[1].phg[0], 0x8140u);
    GlobalFree(set);
    // Handles missing at the end, or a glyph count that is not the runs' sum.
    EXPECT_EQ(font_GlyphSetFromResource(bytes.data(), static_cast<ULONG>(bytes.size() - 1)), nullptr);
    std::vector<BYTE> wrong = bytes;
    wrong[8] = 4;
    EXPECT_EQ(font_GlyphSetFromResource(wrong.data(), static_cast<ULONG>(wrong.size())), nullptr);
    EXPECT_EQ(font_GlyphSetFromResource(bytes.data(), 15), nullptr);
}

TEST(GlyphSetTest, TwoThreadsAskingForTheDoubleByteSetGetOneSet)
{
    // The lock the library's attach makes.
    ASSERT_EQ(font_InitGlyphSetLock(), 1);
    FD_GLYPHSET* seen[2] = {};
    std::thread a([&] { seen[0] = font_GetGlyphSet(128); });
    std::thread b([&] { seen[1] = font_GetGlyphSet(128); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(font_GetGlyphSet(128), seen[0]);
    font_ReleaseGlyphSets();
}

namespace {

constexpr MIX kCopyPen = 0x0D0D;

// A font of the square glyph for handles 'A' and 'B', at scale 1.
struct SquareFont {
    explicit SquareFont(ULONG uniq)
    {
        xform.m11 = xform.m22 = 1.0f;
        ifi.fwdUnitsPerEm = 2048;
        glyphs[0] = {'A', &path.path, &bits.head};
        glyphs[1] = {'B', &path.path, &bits.head};
        font.fo.iUniq = uniq;
        font.xform = &xform;
        font.ifi = &ifi;
        font.glyphs = glyphs;
        font.glyphCount = 2;
        bits.head.sizlBitmap = {8, 8};
    }
    GlyphPath path = square();
    struct {
        GLYPHBITS head;
        BYTE rest[8];
    } bits{};
    DdiXform xform{};
    IFIMETRICS ifi{};
    DdiGlyph glyphs[2];
    DdiFontObject font{};
};

struct TwoGlyphs {
    explicit TwoGlyphs(ULONG charInc = 0, ULONG batch = 0)
    {
        positions[0] = {'A', nullptr, {100, 200}};
        positions[1] = {'B', nullptr, {130, 200}};
        text.so.cGlyphs = 2;
        text.so.ulCharInc = charInc;
        text.so.flAccel = SO_HORIZONTAL;
        text.so.pwszOrg = string;
        text.positions = positions;
        text.batch = batch;
        if (batch == 0)
            text.so.pgp = positions;
    }
    WCHAR string[3] = {u'A', u'B', 0};
    GLYPHPOS positions[2];
    DdiString text{};
};

struct Drawn {
    float x, y;
    DWORD key;
};

std::vector<Drawn> drawnGlyphs()
{
    std::vector<Drawn> out;
    for (const std::string& line : Recorder::get().lines()) {
        if (line.rfind("HB_DrawDataFont ", 0) != 0)
            continue;
        std::istringstream in(line.substr(16));
        Drawn d{};
        in >> d.x >> d.y >> d.key;
        out.push_back(d);
    }
    return out;
}

class TextOutTest : public RecorderTest {};

}

TEST_F(TextOutTest, EachGlyphGoesAsAnOutlineKeyedByTheJobsFontNumber)
{
    DrawingDocument doc(u"Text A");
    ASSERT_TRUE(doc.ok);
    SquareFont first(5);
    SquareFont sameLowBits(5 + 65536); // a font whose engine id differs by a multiple of 65536
    TwoGlyphs t;
    BRUSHOBJ black{0, nullptr, 0};
    Recorder::get().clear();
    ASSERT_TRUE(pdev_TextOut(&doc.surface, &t.text.so, &first.font.fo, nullptr, nullptr, nullptr, &black, nullptr,
                             nullptr, kCopyPen));
    TwoGlyphs again;
    ASSERT_TRUE(pdev_TextOut(&doc.surface, &again.text.so, &sameLowBits.font.fo, nullptr, nullptr, nullptr, &black,
                             nullptr, nullptr, kCopyPen));
    const std::vector<Drawn> drawn = drawnGlyphs();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].x, 100.0f);
    EXPECT_EQ(drawn[0].y, 200.0f);
    EXPECT_EQ(drawn[0].key, 0x10000u + 'A');
    EXPECT_EQ(drawn[1].x, 130.0f);
    EXPECT_EQ(drawn[1].key, 0x10000u + 'B');
    // The second font is number 2, so its glyphs do not take the first one's cached shapes.
    EXPECT_EQ(drawn[2].key, 0x20000u + 'A');
    EXPECT_EQ(txt_JobFontNumber(doc.pdev, 5), 1u);
}

TEST_F(TextOutTest, PastFont65535TheKeyIsZero)
{
    DrawingDocument doc(u"Text B");
    ASSERT_TRUE(doc.ok);
    for (ULONG u = 1; u <= 65535; ++u)
        ASSERT_EQ(txt_JobFontNumber(doc.pdev, u * 7), u);
    EXPECT_EQ(txt_JobFontNumber(doc.pdev, 1), 0u);
    EXPECT_EQ(txt_JobFontNumber(doc.pdev, 7), 1u);
    SquareFont late(1);
    TwoGlyphs t;
    BRUSHOBJ black{0, nullptr, 0};
    Recorder::get().clear();
    ASSERT_TRUE(pdev_TextOut(&doc.surface, &t.text.so, &late.font.fo, nullptr, nullptr, nullptr, &black, nullptr,
                             nullptr, kCopyPen));
    const std::vector<Drawn> drawn = drawnGlyphs();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].key, 0u);
}

TEST_F(TextOutTest, PositionsComeFromTheIncrementOrBatchByBatch)
{
    DrawingDocument doc(u"Text C");
    ASSERT_TRUE(doc.ok);
    SquareFont f(3);
    BRUSHOBJ black{0, nullptr, 0};
    const struct {
        ULONG charInc, batch;
        FLONG accel;
        float secondX, secondY;
    } rows[] = {
        {0, 0, SO_HORIZONTAL, 130, 200},                 // each glyph's own position
        {0, 1, SO_HORIZONTAL, 130, 200},                 // enumerated one at a time
        {50, 0, SO_HORIZONTAL, 150, 200},                // first + 1 x 50 along x
        {50, 1, SO_VERTICAL, 100, 250},                  // along y, batch by batch
        {50, 0, SO_HORIZONTAL | SO_REVERSED, 50, 200},   // subtracted
    };
    for (const auto& row : rows) {
        TwoGlyphs t(row.charInc, row.batch);
        t.text.so.flAccel = row.accel;
        Recorder::get().clear();
        ASSERT_TRUE(pdev_TextOut(&doc.surface, &t.text.so, &f.font.fo, nullptr, nullptr, nullptr, &black, nullptr,
                                 nullptr, kCopyPen));
        const std::vector<Drawn> drawn = drawnGlyphs();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[1].x, row.secondX) << row.charInc << " " << row.batch;
        EXPECT_EQ(drawn[1].y, row.secondY) << row.charInc << " " << row.batch;
    }
}

TEST_F(TextOutTest, RectanglesColourAndRefusals)
{
    DrawingDocument doc(u"Text D");
    ASSERT_TRUE(doc.ok);
    SquareFont f(4);
    TwoGlyphs t;
    BRUSHOBJ black{0, nullptr, 0};
    BRUSHOBJ white{0xFFFFFF, nullptr, 0};
    RECTL opaque{90, 180, 200, 220};
    // An underline, then the all-zero end; nothing after it is drawn.
    RECTL extra[] = {{100, 205, 160, 207}, {0, 0, 0, 0}, {1, 1, 5, 5}};
    Recorder::get().clear();
    ASSERT_TRUE(pdev_TextOut(&doc.surface, &t.text.so, &f.font.fo, nullptr, extra, &opaque, &black, &white, nullptr,
                             kCopyPen));
    EXPECT_EQ(Recorder::get().count("HB_DrawRectangle"), 2u);
    EXPECT_EQ(Recorder::get().count("HB_DrawDataFont"), 2u);
    RECTL onlyEnd[] = {{0, 0, 0, 0}};
    Recorder::get().clear();
    ASSERT_TRUE(pdev_TextOut(&doc.surface, &t.text.so, &f.font.fo, nullptr, onlyEnd, nullptr, &black, nullptr,
                             nullptr, kCopyPen));
    EXPECT_EQ(Recorder::get().count("HB_DrawRectangle"), 0u);

    // A broken Bezier run fails the call.
    SquareFont broken(6);
    broken.path = GlyphPath({{kClosed | PD_BEZIERS, {{0, 0}, {16, 32}, {48, 32}, {64, 0}, {80, 0}}}});
    broken.glyphs[0].path = broken.glyphs[1].path = &broken.path.path;
    EXPECT_FALSE(pdev_TextOut(&doc.surface, &t.text.so, &broken.font.fo, nullptr, nullptr, nullptr, &black, nullptr,
                              nullptr, kCopyPen));
    // Missing pieces, and a PDEV in error.
    EXPECT_FALSE(pdev_TextOut(&doc.surface, nullptr, &f.font.fo, nullptr, nullptr, nullptr, &black, nullptr, nullptr,
                              kCopyPen));
    EXPECT_FALSE(pdev_TextOut(&doc.surface, &t.text.so, &f.font.fo, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, kCopyPen));
    doc.pdev->ddiFlags |= kDdiError;
    Recorder::get().clear();
    EXPECT_FALSE(pdev_TextOut(&doc.surface, &t.text.so, &f.font.fo, nullptr, nullptr, nullptr, &black, nullptr,
                              nullptr, kCopyPen));
    EXPECT_EQ(Recorder::get().count("HB_DrawDataFont"), 0u);
    doc.pdev->ddiFlags &= ~kDdiError;
}

TEST_F(TextOutTest, ItemGlyphBitmapsSendsBitmapRecords)
{
    DrawingDocument doc(u"Text E");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(ddm_SetItemNumber(1335, doc.pdev->devmode, doc.pdev->printerData, 1), 0);
    ASSERT_EQ(ddm_GetEffectiveValue(doc.pdev->devmode, doc.pdev->printerData, 1335), 1);
    SquareFont f(8);
    TwoGlyphs t;
    BRUSHOBJ black{0, nullptr, 0};
    Recorder::get().clear();
    ASSERT_TRUE(pdev_TextOut(&doc.surface, &t.text.so, &f.font.fo, nullptr, nullptr, nullptr, &black, nullptr,
                             nullptr, kCopyPen));
    const std::vector<std::string> lines = Recorder::get().lines();
    size_t bitmaps = 0;
    for (const std::string& line : lines)
        if (line.rfind("HB_DrawDataFont ", 0) == 0 && line.find(" 02000000") != std::string::npos)
            ++bitmaps;
    EXPECT_EQ(bitmaps, 2u);
}

// The text colour (0x00RRGGBB): converted by the colour front end on an ordinary page and sent as
// red, green, blue; in the escape-driven mode a colour pattern when the mode has an overlay value,
// else the colour itself.
TEST_F(TextOutTest, TheTextColourFollowsTheEscapeDrivenMode)
{
    DrawingDocument doc(u"Text F");
    ASSERT_TRUE(doc.ok);
    SquareFont f(9);
    const struct {
        DWORD escapeMode, overlayValue;
        ULONG colour;
        const char* call;
        const char* expected;
    } rows[] = {
        {0, 0, 0x000000, "HB_SetSolidColor", "HB_SetSolidColor 2 4 000000"},
        {0, 0, 0x102030, "HB_SetSolidColor", "HB_SetSolidColor 2 4 102030"},
        {1, 7, 0xFF0000, "HB_SetMaskPattern", " ff0000 "},
        {1, 0, 0xFF0000, "HB_SetSolidColor", "HB_SetSolidColor 2 4 ff0000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        doc.pdev->jobState.escapeMode = row.escapeMode;
        doc.pdev->job.overlayPair = row.escapeMode;
        doc.pdev->job.overlayValues[1] = row.overlayValue;
        TwoGlyphs t;
        BRUSHOBJ brush{row.colour, nullptr, 0};
        Recorder::get().clear();
        ASSERT_TRUE(pdev_TextOut(&doc.surface, &t.text.so, &f.font.fo, nullptr, nullptr, nullptr, &brush, nullptr,
                                 nullptr, kCopyPen));
        std::string found;
        for (const std::string& line : Recorder::get().lines())
            if (line.rfind(row.call, 0) == 0)
                found = line;
        EXPECT_NE(found.find(row.expected), std::string::npos) << found;
        EXPECT_EQ(Recorder::get().count("HB_DrawDataFont"), 2u);
    }
    doc.pdev->jobState.escapeMode = 0;
    doc.pdev->job.overlayPair = 0;
}
