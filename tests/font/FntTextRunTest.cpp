// Text runs of the logical font on real faces: pitch values into advances, the measurement, the
// alignments and the update of the current point, the register's records, the code types and
// what a run draws, read back from the display list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FNT_FontCache.h"
#include "FNT_GlyphCache.h"
#include "FNT_GlyphData.h"
#include "FNT_Register.h"
#include "FNT_TextRun.h"
#include "FontFaces.h"
#include "FntRunFixture.h"
#include "Imager/IMG_TextRecords.h"

namespace {

class FntTextRunTest : public FntRunTest {};

TEST(FntAdvancesTest, PitchValuesBecomeIntegerAdvancesThatSaturate)
{
    struct Row {
        const char* what;
        int32_t mode;
        std::vector<float> values;
        double sx;
        std::vector<int32_t> expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        {"distances from the start", 1, {10, 20, 30}, 2.5, {25, 25, 25}},
        {"advances", 2, {10, 10, 10}, 2.5, {25, 25, 25}},
        {"advances summed before truncation", 2, {1.3f, 1.3f, 1.3f}, 1.0, {1, 1, 1}},
        {"distances truncated one by one", 1, {1.3f, 2.6f, 3.9f}, 1.0, {1, 1, 1}},
        {"backwards", 1, {10, 5}, 1.0, {10, -5}},
        // Far beyond the int32 range: held at its ends, and the differences with them.
        {"huge distances", 1, {3e9f, 1, 5e9f}, 1.0, {INT32_MAX, 1 - INT32_MAX, INT32_MAX - 1}},
        {"huge advances", 2, {-3e9f, 1}, 1.0, {INT32_MIN, 0}},
        {"not a number", 2, {nan, 2}, 1.0, {0, 0}},
    };
    for (const Row& r : rows) {
        std::vector<int32_t> p(r.values.size(), 12345);
        ASSERT_TRUE(FNT_Advances(r.mode, r.values.data(), static_cast<int32_t>(r.values.size()), r.sx, p.data()))
            << r.what;
        EXPECT_EQ(p, r.expected) << r.what;
    }
    int32_t p[1];
    const float one[1] = {1};
    EXPECT_FALSE(FNT_Advances(3, one, 1, 1.0, p));
    EXPECT_FALSE(FNT_Advances(0, one, 1, 1.0, p));
}

TEST(FntMatrixTest, LogicalFontMatricesDecomposeWithinTheirTolerance)
{
    struct Row {
        const char* what;
        double m[4];
        int32_t result;
        double angle, sx, sy;
    };
    const double s = 600.0 / 72.0;
    const Row rows[] = {
        {"72 to 600 dots per inch", {s, 0, 0, s}, 0, 0, s, s},
        {"near an integer", {3.00000005, 0, 0, 1}, 0, 0, 3, 1},
        {"quarter turn", {0, 2, -2, 0}, 0, 90, 2, 2},
        {"turned back", {0, -1, 1, 0}, 0, 270, 1, 1},
        {"mirrored", {1, 0, 0, -1}, 0, 0, 1, 1},
        {"shear", {1, 0, 0.5, 1}, 1, 0, 0, 0},
        {"zero axis", {0, 0, 0, 1}, 1, 0, 0, 0},
        {"tiny axis", {1e-8, 0, 0, 1}, 1, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const double m[6] = {r.m[0], r.m[1], r.m[2], r.m[3], 0, 0};
        double angle = -1, sx = -1, sy = -1;
        ASSERT_EQ(FNT_DecomposeMatrix(m, &angle, &sx, &sy), r.result) << r.what;
        if (r.result != 0)
            continue;
        EXPECT_NEAR(angle, r.angle, 1e-9) << r.what;
        EXPECT_NEAR(sx, r.sx, 1e-9) << r.what;
        EXPECT_NEAR(sy, r.sy, 1e-9) << r.what;
    }
}

TEST_F(FntTextRunTest, HeightsFollowTheMatrixScaleAndTheSignOfTheHeight)
{
    const double s = 600.0 / 72.0;
    const double points[6] = {s, 0, 0, s, 0, 0};
    Font f;
    f.height = -12;
    ASSERT_EQ(setFont(f, points), 0);
    TEXTMETRICA tm = metrics();
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 100);  // the em
    EXPECT_NEAR(state()->pointSize, 12.0f, 1e-4);
    f.height = 12;
    ASSERT_EQ(setFont(f, points), 0);
    tm = metrics();
    EXPECT_EQ(tm.tmHeight, 100);  // the cell
    EXPECT_NEAR(state()->pointSize, 12.0f, 1e-4);
    EXPECT_EQ(font_.result, ANSI_CHARSET);
    // A height the scale takes past the int32 range is held at its end, not wrapped.
    f.height = -2000000000;
    ASSERT_EQ(setFont(f, points), 0);
    f.height = 2000000000;
    ASSERT_EQ(setFont(f, points), 0);
}

TEST_F(FntTextRunTest, EscapementAndOrientationMakeTheRotation)
{
    Font f;
    f.escapement = 900;
    ASSERT_EQ(setFont(f), 0);
    EXPECT_EQ(state()->escapement, 90.0);
    EXPECT_EQ(state()->rotation, 90.0);
    EXPECT_EQ(state()->outlineCapable, 1);
    f.escapement = -900;
    ASSERT_EQ(setFont(f), 0);
    EXPECT_EQ(state()->escapement, 270.0);
    EXPECT_EQ(state()->rotation, 270.0);
    // The matrix's own turn adds to the orientation.
    const double turned[6] = {0, 1, -1, 0, 0, 0};
    f.escapement = 300;
    ASSERT_EQ(setFont(f, turned), 0);
    EXPECT_EQ(state()->escapement, 30.0);
    EXPECT_EQ(state()->rotation, 120.0);
    // Refused: escapement and orientation apart, a sheared matrix. The font stays.
    font_.orientation = 0;
    font_.escapement = 10;
    EXPECT_EQ(FNT_SetLogFont(engine_, &font_, kIdentity), 1);
    const double sheared[6] = {1, 0, 1, 1, 0, 0};
    f.escapement = 0;
    EXPECT_EQ(setFont(f, sheared), 1);
    EXPECT_EQ(state()->rotation, 120.0);
}

TEST_F(FntTextRunTest, TheOutlinePathIsDecidedByFaceSizeStyleAndSystem)
{
    struct Row {
        const char* what;
        Font font;
        int32_t noOutline;
        int32_t capable;
        int32_t weight;      // the engine's copy
        uint8_t style;       // the engine's copy
    };
    Font plain;
    Font boldSmall;
    boldSmall.height = -40, boldSmall.weight = 700, boldSmall.style = 1;
    Font boldLarge = boldSmall;
    boldLarge.height = -60;
    Font italicTurned;
    italicTurned.height = -40, italicTurned.italic = 1, italicTurned.escapement = 300, italicTurned.style = 2;
    Font italicUpright = italicTurned;
    italicUpright.escapement = 0;
    Font regularBold = boldLarge;
    regularBold.face = "Plain Test";
    Font otherBold = boldLarge;
    otherBold.face = "Book Test";
    otherBold.style = 0xC1;
    Font marked;
    marked.face = "Mark Test";
    Font raster;
    raster.face = "Test Bitmap";
    const Row rows[] = {
        {"an outline face", plain, 0, 1, 400, 0},
        {"a system without outlines", plain, 1, 0, 400, 0},
        {"bold below 50 pixels", boldSmall, 0, 0, 700, 1},
        {"rotated italic below 50 pixels", italicTurned, 0, 0, 400, 2},
        {"upright italic below 50 pixels", italicUpright, 0, 1, 400, 2},
        // DejaVu Sans has a face named "Bold": the engine leaves bold to it.
        {"bold on a face with a bold style", boldLarge, 0, 1, 400, 0},
        // "Regular" and nothing bolder: the engine emboldens.
        {"bold on a regular-only face", regularBold, 0, 1, 700, 1},
        {"bold on another style name", otherBold, 0, 1, 700, 0xC0},
        {"a marked full name", marked, 0, 0, 400, 0},
        {"a face without outlines", raster, 0, 0, 400, 0},
    };
    for (const Row& r : rows) {
        state()->noOutline = r.noOutline;
        ASSERT_EQ(setFont(r.font), 0) << r.what;
        EXPECT_EQ(state()->outlineCapable, r.capable) << r.what;
        EXPECT_EQ(state()->font.weight, r.weight) << r.what;
        EXPECT_EQ(state()->font.style, r.style) << r.what;
    }
}

TEST_F(FntTextRunTest, ARasterFaceIsDrawnByTextOutWithItsCellAtTheAlignedCorner)
{
    Font raster;
    raster.face = "Test Bitmap";
    raster.height = 13;
    ASSERT_EQ(setFont(raster), 0);
    ASSERT_EQ(state()->outlineCapable, 0);
    // Baseline left at (100, 50): the cell's corner is (100, 40); "L" from there.
    double at[2] = {100, 50};
    ASSERT_EQ(draw(ascii("L", 8), at), 0);
    // Bottom right at (300, 80): the corner is the width left and the cell's height up.
    Run right = ascii("LL", 8);
    right.alignment = 3 + 12;
    double end[2] = {300, 80};
    ASSERT_EQ(draw(right, end), 0);
    Pixels expected;
    for (const int x0 : {101, 300 - 16 + 1, 300 - 8 + 1}) {
        const int y0 = x0 == 101 ? 40 : 80 - 13;
        const Pixels bar = block(x0, y0, x0, y0 + 9);
        const Pixels foot = block(x0, y0 + 9, x0 + 5, y0 + 9);
        expected.insert(bar.begin(), bar.end());
        expected.insert(foot.begin(), foot.end());
    }
    EXPECT_EQ(difference(finish(), expected), "");
}

TEST_F(FntTextRunTest, AlignmentsMoveTheStartAndUpdateModeMovesThePoint)
{
    ASSERT_EQ(setFont(Font{}), 0);
    ASSERT_EQ(FNT_StartFontRegister(engine_), 0);
    const TEXTMETRICA tm = metrics();
    const Run base = ascii("Hog");
    const double width = 80 + 80 + extent("g");
    const double ascent = tm.tmAscent;
    const double descent = tm.tmDescent;
    struct Row {
        int32_t alignment;
        double dx, dy;  // of the first record from the unaligned one
        double endX;    // the returned point's x
    };
    const double x = 300, y = 500;
    const Row rows[] = {
        {22, 0, 0, x},                       // the alignment in force: no step, End unmoved
        {2 + 4, 0, 0, x},                    // baseline left
        {0 + 4, 0, ascent, x},          // top: the start moves down by the ascent
        {3 + 4, 0, -descent, x},        // bottom: up by the descent
        {2 + 8, -width / 2.0, 0, x},         // baseline centre: left by half the width
        {2 + 12, -width, 0, x},              // right
        {2 + 4 + 32, 0, 0, x + width},       // update, left: forward by the width
        {2 + 12 + 32, -width, 0, x - width}, // update, right: back by the width
        {2 + 8 + 32, -width / 2.0, 0, x},    // update, centre: unmoved
    };
    double position[2] = {x, y};
    ASSERT_EQ(draw(base, position), 0);
    const FntRegisterEntry plain = records().at(0);
    for (const Row& r : rows) {
        Run run = base;
        run.alignment = r.alignment;
        double at[2] = {x, y};
        const size_t before = records().size();
        ASSERT_EQ(draw(run, at), 0) << r.alignment;
        const FntRegisterEntry first = records().at(before);
        EXPECT_NEAR(first.x0 - plain.x0, r.dx, 1.0) << r.alignment;
        EXPECT_NEAR(first.y0 - plain.y0, r.dy, 1.0) << r.alignment;
        EXPECT_EQ(at[0], r.endX) << r.alignment;
        EXPECT_EQ(at[1], y) << r.alignment;
    }
    // A run of one character measures that character's extent alone.
    Run one = ascii("W");
    one.alignment = 2 + 4 + 32;
    double at[2] = {x, y};
    ASSERT_EQ(draw(one, at), 0);
    EXPECT_EQ(at[0], x + extent("W"));
}

TEST_F(FntTextRunTest, TheRegisterRecordsOneCellPerDrawnCharacter)
{
    ASSERT_EQ(setFont(Font{}), 0);
    const TEXTMETRICA tm = metrics();
    ASSERT_EQ(FNT_StartFontRegister(engine_), 0);
    double at[2] = {100, 300};
    ASSERT_EQ(draw(ascii("AB", 70), at), 0);
    std::vector<FntRegisterEntry> r = records();
    ASSERT_EQ(r.size(), 2u);
    const FntRegisterEntry expected[2] = {
        {nullptr, 1, 'A', 100, 300 - tm.tmAscent, 170, 300 - tm.tmAscent, 170, 300 + tm.tmDescent, 100,
         300 + tm.tmDescent},
        {nullptr, 1, 'B', 170, 300 - tm.tmAscent, 240, 300 - tm.tmAscent, 240, 300 + tm.tmDescent, 170,
         300 + tm.tmDescent},
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r[i].code, expected[i].code);
        EXPECT_EQ(r[i].codeType, 1);
        EXPECT_EQ(std::vector<int32_t>({r[i].x0, r[i].y0, r[i].x1, r[i].y1, r[i].x2, r[i].y2, r[i].x3, r[i].y3}),
                  std::vector<int32_t>({expected[i].x0, expected[i].y0, expected[i].x1, expected[i].y1, expected[i].x2,
                                        expected[i].y2, expected[i].x3, expected[i].y3}));
    }
    // More characters than pitch values: one record per pitch value. Fewer: one per character,
    // none for pitch values without one.
    Run more = ascii("CDEFG");
    more.pitches.resize(3);
    ASSERT_EQ(draw(more, at), 0);
    Run fewer = ascii("HI");
    fewer.pitches.assign(4, 80);
    ASSERT_EQ(draw(fewer, at), 0);
    // A lead byte at the end (type 5) and an odd last byte (type 2) are not characters.
    Run lead;
    lead.codes = {'J', 0x81};
    lead.pitches = {80, 80};
    lead.codeType = 5;
    ASSERT_EQ(draw(lead, at), 0);
    Run odd;
    odd.codes = {0, 'K', 0};
    odd.pitches = {80, 80};
    odd.codeType = 2;
    ASSERT_EQ(draw(odd, at), 0);
    r = records();
    std::string codes;
    for (const FntRegisterEntry& e : r)
        codes += static_cast<char>(e.code);
    EXPECT_EQ(codes, "ABCDEHIJK");
    // Fetching again gives the same chain; ending discards it.
    EXPECT_EQ(records().size(), r.size());
    ASSERT_EQ(FNT_EndFontRegister(engine_), 0);
    void* first = nullptr;
    int32_t count = 0;
    EXPECT_EQ(FNT_GetFontRegister(engine_, &first, &count), 1);
}

TEST_F(FntTextRunTest, RegisterPeriodsJoinAndThePageEndDiscardsThem)
{
    ASSERT_EQ(setFont(Font{}), 0);
    double at[2] = {100, 300};
    ASSERT_EQ(draw(ascii("A"), at), 0);  // not recording
    ASSERT_EQ(FNT_StartFontRegister(engine_), 0);
    ASSERT_EQ(draw(ascii("B"), at), 0);
    ASSERT_EQ(FNT_StartFontRegister(engine_), 0);
    ASSERT_EQ(draw(ascii("C"), at), 0);
    EXPECT_EQ(records().size(), 2u);
    finish();
    startPage();
    void* first = nullptr;
    int32_t count = 0;
    EXPECT_EQ(FNT_GetFontRegister(engine_, &first, &count), 1);
    ASSERT_EQ(FNT_StartFontRegister(engine_), 0);
    EXPECT_EQ(records().size(), 0u);
}

TEST_F(FntTextRunTest, TurnedAndSymbolRunsRecordTheirCells)
{
    Font f;
    f.escapement = 900;
    ASSERT_EQ(setFont(f), 0);
    ASSERT_EQ(FNT_StartFontRegister(engine_), 0);
    double at[2] = {600, 200};
    ASSERT_EQ(draw(ascii("AB", 70), at), 0);
    const std::vector<FntRegisterEntry> r = records();
    ASSERT_EQ(r.size(), 2u);
    // At 90 degrees the run goes down the page and down points to -x: the ascent line lies to
    // the right of the descent line.
    EXPECT_GT(r[0].x0, r[0].x3);
    EXPECT_GT(r[0].x1, r[0].x2);
    EXPECT_EQ(r[1].y0, r[0].y1);
    EXPECT_EQ(r[0].y1 - r[0].y0, 70);

    Font symbol;
    symbol.face = "Symbol Test";
    ASSERT_EQ(setFont(symbol), 0);
    EXPECT_EQ(font_.result, SYMBOL_CHARSET);
    ASSERT_EQ(draw(ascii("C"), at), 0);
    EXPECT_EQ(records().back().codeType, 4);
}

TEST_F(FntTextRunTest, CodeTypesEndRunsAndUnknownOnesDrawNothing)
{
    ASSERT_EQ(setFont(Font{}), 0);
    ASSERT_EQ(FNT_StartFontRegister(engine_), 0);
    Run bad = ascii("A");
    bad.codeType = 9;
    double at[2] = {100, 300};
    EXPECT_EQ(draw(bad, at), 1);
    bad.codeType = 2;
    bad.pitchMode = 3;
    EXPECT_EQ(draw(bad, at), 1);
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(finish().empty());
    startPage();
    ASSERT_EQ(FNT_StartFontRegister(engine_), 0);
    // Type 3 with a zero byte in the middle: the glyphs stop there, the measurement covered all.
    Run stop;
    stop.codes = {'A', 0, 'B'};
    stop.pitches = {80, 80, 80};
    stop.codeType = 3;
    stop.alignment = 2 + 4 + 32;
    double from[2] = {100, 300};
    ASSERT_EQ(draw(stop, from), 0);
    EXPECT_EQ(from[0], 100 + 160 + extent("B"));
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(FntTextRunTest, SpacesDrawNothingButAdvanceAndGlyphsComeFromTheCache)
{
    ASSERT_EQ(setFont(Font{}), 0);
    double at[2] = {100, 300};
    ASSERT_EQ(draw(ascii("A A", 100), at), 0);
    FntGlyphCache* cache = state()->fontCache->glyphs;
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(cache), 1);
    const Pixels drawn = finish();
    ASSERT_FALSE(drawn.empty());
    // The two As are the same shape 200 pixels apart; nothing lies between them.
    Pixels left, right;
    for (const auto& p : drawn)
        (p.first < 250 ? left : right).insert(p);
    Pixels moved;
    for (const auto& p : left)
        moved.insert({p.first + 200, p.second});
    EXPECT_EQ(difference(right, moved), "");
    for (const auto& p : drawn)
        EXPECT_TRUE(p.first < 200 || p.first >= 300) << p.first;
    startPage();
    ASSERT_EQ(setFont(Font{}), 0);
    ASSERT_EQ(draw(ascii("A"), at), 0);
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(cache), 1);
}

TEST_F(FntTextRunTest, DecorationsAndBackgroundFollowTheFontAndTheRecord)
{
    Font f;
    f.underline = 1;
    f.strikeOut = 1;
    ASSERT_EQ(setFont(f), 0);
    const TEXTMETRICA tm = metrics();
    Run run = ascii("__", 100);
    run.codes = {' ', ' '};
    run.background = 2;
    double at[2] = {100, 300};
    ASSERT_EQ(draw(run, at), 0);
    const int32_t width = 100 + extent(" ");
    // Only the background box, the underline band and the strike-out band: spaces draw nothing.
    const Pixels drawn = finish();
    const Pixels box = block(100, 300 - tm.tmAscent, 100 + width, 300 + tm.tmDescent - 1);
    EXPECT_EQ(difference(drawn, box), "");
}

} // namespace
