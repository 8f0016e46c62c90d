// Pixel-mode rows through the whole Renderer: hand-built lists whose rows carry the non-copy or
// pattern flag are painted pixel by pixel, and their runs follow the class map. Colours are
// worked by hand: the list stores red, green, blue and the code; rows leave blue first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Renderer/RND_DLRasterSupport.h"
#include "Renderer/RND_DLRenderer.h"
#include "Renderer/RND_Renderer.h"
#include "RndTestRig.h"

namespace {

constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 4;
constexpr EsPixelFormat kListLayout{2, 4, 2, 1};

std::string Repeat(char c, int n)
{
    return std::string(size_t(n), c);
}

struct RopCase {
    const char* name;
    uint8_t code;
    uint8_t red, green, blue;  // the operation's colour
    int32_t times;             // painted once, or twice by two objects
    int32_t fallbackTaken;
    const char* over;          // pixel 25 (was red, class 1)
    const char* outside;       // pixel 32 (was white background, class 3)
    std::string classes;
};

// Object 1 paints red x 0..29 in class 1; object 2 (and 3) paint x 20..34 in class 2.
const RopCase kRops[] = {
    {"copy", 12, 0, 0, 0xFF, 1, 0, "ff000000", "ff000000", Repeat('1', 20) + Repeat('2', 15) + Repeat('3', 5)},
    {"XOR toggles the class of what changed", 6, 0, 0, 0xFF, 1, 0, "ff00ff00", "00ffff00",
     Repeat('1', 20) + Repeat('3', 10) + Repeat('1', 5) + Repeat('3', 5)},
    {"XOR twice restores pixels and classes", 6, 0, 0, 0xFF, 2, 0, "0000ff00", "ffffff00",
     Repeat('1', 30) + Repeat('3', 10)},
    {"AND marks class 0 where the result is the source", 8, 0xFF, 0xFF, 0, 1, 0, "0000ff00", "00ffff00",
     Repeat('1', 30) + Repeat('0', 5) + Repeat('3', 5)},
    {"leaving D changes no class", 10, 0x12, 0x34, 0x56, 1, 0, "0000ff00", "ffffff00",
     Repeat('1', 30) + Repeat('3', 10)},
    {"setting every bit marks only what changed", 15, 0, 0, 0, 1, 0, "ffffff00", "ffffff00",
     Repeat('1', 20) + Repeat('2', 10) + Repeat('3', 10)},
    {"a code of 16 or more leaves D", 16, 0, 0, 0xFF, 1, 0, "0000ff00", "ffffff00", Repeat('1', 30) + Repeat('3', 10)},
    {"after a fallback XOR sets the class of what changed", 6, 0, 0, 0xFF, 1, 1, "ff00ff00", "00ffff00",
     Repeat('1', 20) + Repeat('2', 15) + Repeat('3', 5)},
};

// An opaque one-pixel pattern of one colour (four bytes as the list stores them) under code.
PmPatternRaster OneColourPattern(uint8_t code, const uint8_t colour[4], uint8_t* mask)
{
    PmPatternRaster pattern{};
    pattern.head = PmRaster{PM_RASTER_PATTERN, 1, 0, code, 0, 0, 1, 1};
    std::memcpy(pattern.foreground, colour, 4);
    std::memcpy(pattern.background, colour, 4);
    pattern.pixels = mask;
    return pattern;
}

}  // namespace

TEST(RndPixelRowTest, RasterOperationsFollowTheClassRules)
{
    for (const RopCase& c : kRops) {
        SCOPED_TRACE(c.name);
        RndRig rig(kWidth, kHeight);
        DlBuilder list(kWidth, kHeight);
        list.page().nonCopy = 1;
        list.page().partialRender = c.fallbackTaken;
        list.rows().rowFlags[1] = PM_FLAG_NON_COPY;
        list.rectangle(1, 1, 1, 0, 29, DlBuilder::Rgb(0xFF, 0, 0), 1);
        for (int32_t i = 0; i < c.times; ++i)
            list.rectangle(uint32_t(2 + i), 1, 1, 20, 34, DlBuilder::Rgb(c.red, c.green, c.blue, c.code), 2);
        ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
        ASSERT_EQ(rig.output.rows.size(), size_t(kHeight));
        ASSERT_EQ(rig.output.rows[1].check, 0);
        EXPECT_EQ(rig.output.rows[1].imageKind, ES_IMAGE_FULL);
        EXPECT_EQ(rig.output.pixel(1, 25), c.over);
        EXPECT_EQ(rig.output.pixel(1, 32), c.outside);
        EXPECT_EQ(rig.output.classes(1), c.classes);
        EXPECT_EQ(rig.output.pixel(1, 5), "0000ff00");
        // Rows around keep their span runs.
        EXPECT_EQ(rig.output.text(0), "0-39:3:ffffff00");
    }
}

TEST(RndPixelRowTest, APixelRowWithoutObjectsFollowsItsBackground)
{
    RndRig rig(kWidth, kHeight);
    DlBuilder list(kWidth, kHeight);
    list.page().nonCopy = 1;
    list.rows().rowFlags[2] = PM_FLAG_NON_COPY;
    ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
    ASSERT_EQ(rig.output.rows[2].check, 0);
    ASSERT_EQ(rig.output.rows[2].runs.size(), 1u);
    EXPECT_EQ(rig.output.rows[2].runs[0].attr, 0x83u);
    EXPECT_EQ(rig.output.pixels(2, 0, 1), "ffffff00 ffffff00");
}

TEST(RndPixelRowTest, APatternMarksItsWholeSpanWithItsClass)
{
    // A transparent pattern set on tile columns 0 and 3 of 4, origin 0: on x 10..17 (columns
    // 2, 3, 0, 1, 2, 3, 0, 1) it paints x 11, 12, 15 and 16 and leaves the rest white, yet the
    // whole span turns class 2.
    for (const bool rop : {false, true}) {
        SCOPED_TRACE(rop ? "raster-operation loop" : "copy loop");
        RndRig rig(kWidth, kHeight);
        DlBuilder list(kWidth, kHeight);
        list.page().nonCopy = rop ? 1 : 0;
        list.page().complexPattern = 1;
        list.rows().rowFlags[1] = PM_FLAG_COMPLEX_PATTERN;
        std::vector<uint8_t> mask = {0xFF, 0, 0, 0xFF};
        PmPatternRaster pattern{};
        pattern.head = PmRaster{PM_RASTER_PATTERN, 0, 0, 12, 0, 0, 4, 1};
        const uint8_t green[4] = {0, 0xFF, 0, 0};
        std::memcpy(pattern.foreground, green, 4);
        pattern.pixels = mask.data();
        list.sourced(1, 1, 1, 10, 17, &pattern, 2);
        ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
        ASSERT_EQ(rig.output.rows[1].check, 0);
        EXPECT_EQ(rig.output.pixels(1, 10, 17),
                  "ffffff00 00ff0000 00ff0000 ffffff00 ffffff00 00ff0000 00ff0000 ffffff00");
        EXPECT_EQ(rig.output.classes(1), Repeat('3', 10) + Repeat('2', 8) + Repeat('3', 22));
    }
}

TEST(RndPixelRowTest, ARasterOperationThroughATransparentPatternLeavesItsUnsetPixels)
{
    // XOR with blue through the mask of tile columns 0 and 3, over red of class 1: only the set
    // pixels change (and toggle to class 1 ^ 2 = 3); the unset ones keep red and class 1.
    RndRig rig(kWidth, kHeight);
    DlBuilder list(kWidth, kHeight);
    list.page().nonCopy = 1;
    list.rows().rowFlags[1] = PM_FLAG_NON_COPY | PM_FLAG_COMPLEX_PATTERN;
    list.rectangle(1, 1, 1, 0, 29, DlBuilder::Rgb(0xFF, 0, 0), 1);
    std::vector<uint8_t> mask = {0xFF, 0, 0, 0xFF};
    PmPatternRaster pattern{};
    pattern.head = PmRaster{PM_RASTER_PATTERN, 0, 0, 6, 0, 0, 4, 1};
    const uint8_t blue[4] = {0, 0, 0xFF, 0};  // as the list stores it: red, green, blue
    std::memcpy(pattern.foreground, blue, 4);
    pattern.pixels = mask.data();
    list.sourced(2, 1, 1, 12, 15, &pattern, 2);
    ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
    ASSERT_EQ(rig.output.rows[1].check, 0);
    EXPECT_EQ(rig.output.pixels(1, 12, 15), "ff00ff00 0000ff00 0000ff00 ff00ff00");
    EXPECT_EQ(rig.output.classes(1).substr(10, 8), "11311311");
}

TEST(RndPixelRowTest, PixelRowsPaintOldestFirstAndSpanRowsNewestFirst)
{
    // Two overlapping copies: the newer one owns the overlap in both modes, across mode changes
    // of an object that lasts several rows.
    RndRig rig(kWidth, kHeight);
    DlBuilder list(kWidth, kHeight);
    list.page().nonCopy = 1;
    list.rows().rowFlags[1] = PM_FLAG_NON_COPY;
    list.rows().rowFlags[3] = PM_FLAG_NON_COPY;
    list.rectangle(1, 0, 4, 0, 19, DlBuilder::Rgb(0xFF, 0, 0), 1);
    list.rectangle(2, 1, 3, 10, 29, DlBuilder::Rgb(0, 0xFF, 0), 2);
    ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
    for (int32_t y = 1; y < kHeight; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(rig.output.pixel(y, 15), "00ff0000");
        EXPECT_EQ(rig.output.classes(y), Repeat('1', 10) + Repeat('2', 20) + Repeat('3', 10));
    }
    EXPECT_EQ(rig.output.classes(0), Repeat('1', 20) + Repeat('3', 20));
}

TEST(RndPixelRowTest, AFourBytePatternSharedByObjectsIsConvertedOnce)
{
    // Tile pixels blue first, as image rows come: red, green, blue. Into gray they are
    // (77 x 255) >> 8 = 0x4c, (151 x 255) >> 8 = 0x96 and (28 x 255) >> 8 = 0x1b; a second
    // conversion of the converted bytes would give something else on the second object's row.
    RndRig rig(kWidth, kHeight, 1);
    rig.converter->outputMode = 5;
    for (uint32_t& flags : rig.converter->classFlags)
        flags = CST_NO_CURVES | CST_SIMPLE_INKS;
    DlBuilder list(kWidth, kHeight);
    list.page().complexPattern = 1;
    // Two tile rows: red, green, blue, then white, black, white.
    std::vector<uint8_t> tile = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0,
                                 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    PmPatternRaster pattern{};
    pattern.head = PmRaster{PM_RASTER_PATTERN, 2, 0, 12, 1, 0, 3, 2};
    pattern.pixels = tile.data();
    for (int32_t y : {1, 2}) {
        list.rows().rowFlags[y] = PM_FLAG_COMPLEX_PATTERN;
        list.sourced(uint32_t(y), y, 1, 3, 8, &pattern, 1);
    }
    ASSERT_EQ(rig.render(list.page(), EsPixelFormat{1, 1, 0, 0}), 0);
    // Origin 1: x 3 is tile column (3 - 1) mod 3 = 2.
    // Row 1 takes tile row 1, row 2 tile row 0.
    const char* want[3] = {"", "ff ff ff 00 ff ff 00 ff", "ff 1b 4c 96 1b 4c 96 ff"};
    for (int32_t y : {1, 2}) {
        ASSERT_EQ(rig.output.rows[size_t(y)].check, 0);
        EXPECT_EQ(rig.output.pixels(y, 2, 9), want[y]) << "row " << y;
        EXPECT_EQ(rig.output.classes(y), Repeat('3', 3) + Repeat('1', 6) + Repeat('3', 31));
    }
    EXPECT_EQ(pattern.head.reserved, RND_PATTERN_PREPARED);
}

namespace {

struct TernaryCase {
    uint8_t code;
    const char* pixel;  // over a green background of class 1: D 00ff0000, S 11223300, P 0f0f0f00
};

const TernaryCase kTernaries[] = {
    {0xFF, "ffffff00"},  // every bit, the fourth byte masked off
    {0x00, "00000000"},
    {0xAA, "00ff0000"},  // D
    {0xCC, "11223300"},  // S
    {0xF0, "0f0f0f00"},  // P
    {0x5A, "0ff00f00"},  // D xor P
    {0xB8, "0e2f0c00"},  // D where S is set, else P: (D & S) | (P & ~S)
};

}  // namespace

TEST(RndPixelRowTest, AnImageWithAPatternCombinesThreeOperands)
{
    for (const TernaryCase& c : kTernaries) {
        SCOPED_TRACE(int(c.code));
        RndRig rig(kWidth, kHeight);
        DlBuilder list(kWidth, kHeight);
        list.page().nonCopy = 1;
        list.rows().rowFlags[1] = PM_FLAG_NON_COPY;
        list.rectangle(1, 1, 1, 0, 39, DlBuilder::Rgb(0, 0xFF, 0), 1);
        // One image pixel (blue 0x11, green 0x22, red 0x33) stretched over x 10..13.
        std::vector<uint8_t> pixel = {0x11, 0x22, 0x33};
        PmImageRaster image{};
        image.head = PmRaster{PM_RASTER_IMAGE, 0, 0, c.code, 10, 1, 4, 1};
        image.sourceWidth = 1;
        image.sourceHeight = 1;
        image.pixels = pixel.data();
        image.fileOffset = -1;
        // An opaque pattern of one colour, stored red, green, blue: 0f 0f 0f.
        std::vector<uint8_t> mask = {0xFF};
        const uint8_t grey[4] = {0x0F, 0x0F, 0x0F, 0};
        PmPatternRaster pattern = OneColourPattern(12, grey, mask.data());
        image.pattern = &pattern;
        list.sourced(2, 1, 1, 10, 13, &image, 2);
        ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
        ASSERT_EQ(rig.output.rows[1].check, 0);
        EXPECT_EQ(rig.output.pixel(1, 10), c.pixel);
        EXPECT_EQ(rig.output.pixel(1, 13), c.pixel);
        EXPECT_EQ(rig.output.pixel(1, 14), "00ff0000");
        const bool changed = std::string(c.pixel) != "00ff0000";
        EXPECT_EQ(rig.output.classes(1).substr(10, 4), changed ? "2222" : "1111");
    }
}

TEST(RndPixelRowTest, AndThroughATransparentPatternMarksWhatChanged)
{
    // A transparent pattern leaves its unset pixels out of the operation, so there is no source
    // row to compare the AND result with: its class rule is the general one, what changed
    // takes the object's class. Red AND yellow stays red (no change, class 1 kept); white AND
    // yellow becomes yellow (changed, class 2).
    RndRig rig(kWidth, kHeight);
    DlBuilder list(kWidth, kHeight);
    list.page().nonCopy = 1;
    list.rows().rowFlags[1] = PM_FLAG_NON_COPY | PM_FLAG_COMPLEX_PATTERN;
    list.rectangle(1, 1, 1, 0, 29, DlBuilder::Rgb(0xFF, 0, 0), 1);
    std::vector<uint8_t> mask = {0xFF, 0};
    PmPatternRaster pattern{};
    pattern.head = PmRaster{PM_RASTER_PATTERN, 0, 0, 8, 0, 0, 2, 1};
    const uint8_t yellow[4] = {0xFF, 0xFF, 0, 0};
    std::memcpy(pattern.foreground, yellow, 4);
    pattern.pixels = mask.data();
    list.sourced(2, 1, 1, 26, 33, &pattern, 2);
    ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
    ASSERT_EQ(rig.output.rows[1].check, 0);
    EXPECT_EQ(rig.output.pixels(1, 26, 33),
              "0000ff00 0000ff00 0000ff00 0000ff00 00ffff00 ffffff00 00ffff00 ffffff00");
    EXPECT_EQ(rig.output.classes(1).substr(26, 8), "11112323");
}

TEST(RndPixelRowTest, AFourBytePatternOnASpanRowIsReportedAndPaintsNothing)
{
    RndRig rig(kWidth, kHeight);
    DlBuilder list(kWidth, kHeight);
    std::vector<uint8_t> tile = {1, 2, 3, 0};
    PmPatternRaster pattern{};
    pattern.head = PmRaster{PM_RASTER_PATTERN, 2, 0, 12, 0, 0, 1, 1};
    pattern.pixels = tile.data();
    list.sourced(1, 1, 1, 5, 9, &pattern, 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ERR:Library/Decomposer/Renderer/RND_SpanRow.cpp", 0), 0u);
    EXPECT_EQ(rig.output.text(1), "0-39:3:ffffff00");
}

namespace {

// The model of a pixel row painted by solid objects and opaque one-colour patterns, pixel by
// pixel: a value (blue, green, red, fourth byte) and a class each.
struct ModelPixel {
    uint32_t value;
    uint32_t objectClass;
};

// Result bit = code bit (2 s + d), bit by bit.
uint32_t ModelRop2(uint32_t code, uint32_t s, uint32_t d)
{
    if (code >= 16)
        return d;
    uint32_t out = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t index = 2 * ((s >> bit) & 1) + ((d >> bit) & 1);
        out |= ((code >> index) & 1) << bit;
    }
    return out;
}

struct ModelObject {
    int32_t x0, x1;
    uint8_t red, green, blue, code;
    uint32_t objectClass;
    bool pattern;              // a pattern of one colour (red and blue alike), under patternCode
    uint8_t patternCode = 12;
    bool transparent = false;  // set on even tile columns only (a two-pixel tile)
    uint8_t fourth = 0;        // the pattern colour's fourth byte
    bool twoColour = false;    // opaque, its odd tile columns in the background colour
    uint8_t backRed = 0, backGreen = 0;  // the background colour (blue as red)
    int32_t origin = 0;        // the tile's first column
};

// ropRow: the row carries the non-copy flag (in the raster-operation loop); other rows copy.
std::vector<ModelPixel> PaintModel(const std::vector<ModelObject>& objects, int32_t width, bool ropRow,
                                   bool fallbackTaken)
{
    std::vector<ModelPixel> row(size_t(width), ModelPixel{0x00FFFFFF, 3});
    for (const ModelObject& o : objects) {
        const uint32_t colour = uint32_t(o.blue) | uint32_t(o.green) << 8 | uint32_t(o.red) << 16;
        const uint32_t word = o.pattern ? colour | uint32_t(o.fourth) << 24 : colour;
        const uint8_t code = o.pattern ? o.patternCode : o.code;
        const uint32_t back = uint32_t(o.backRed) | uint32_t(o.backGreen) << 8 | uint32_t(o.backRed) << 16 |
                              uint32_t(o.fourth) << 24;
        for (int32_t x = o.x0; x <= o.x1; ++x) {
            ModelPixel& p = row[size_t(x)];
            const bool evenColumn = (x - o.origin + 2) % 2 == 0;
            const bool set = !o.transparent || evenColumn;
            const uint32_t source = o.twoColour && !evenColumn ? back : word;
            if (!ropRow || code == 12) {
                if (set)
                    p.value = source;
                p.objectClass = o.objectClass;
                continue;
            }
            const uint32_t t = (set ? ModelRop2(code, source, p.value) : p.value) & 0x00FFFFFF;
            const bool xorRule = !fallbackTaken && code == 6;
            const bool andRule = !fallbackTaken && code == 8 && !o.transparent;
            if (andRule ? t == (source & 0x00FFFFFF) : t != p.value)
                p.objectClass = xorRule ? p.objectClass ^ o.objectClass : andRule ? 0 : o.objectClass;
            p.value = t;
        }
    }
    return row;
}

// Lays the model's objects into the list from row `row` over `rows` rows: solids as rectangles,
// each pattern object through the raster patternOf(i, o) fills in for it.
template <class PatternOf>
void ListModel(DlBuilder& list, const std::vector<ModelObject>& objects, int32_t row, int32_t rows,
               PatternOf patternOf)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        const ModelObject& o = objects[i];
        if (o.pattern)
            list.sourced(uint32_t(i + 1), row, rows, o.x0, o.x1, patternOf(i, o), o.objectClass);
        else
            list.rectangle(uint32_t(i + 1), row, rows, o.x0, o.x1, DlBuilder::Rgb(o.red, o.green, o.blue, o.code),
                           o.objectClass);
    }
}

// Row y against the model: each pixel's first `digits` hex digits (6: the colour, 8: with the
// fourth byte) and the classes.
void ExpectModelRow(const RndCapture& output, int32_t y, const std::vector<ModelPixel>& want, size_t digits)
{
    std::string classes;
    for (size_t x = 0; x < want.size(); ++x) {
        const ModelPixel& p = want[x];
        char text[9];
        std::snprintf(text, sizeof text, "%02x%02x%02x%02x", p.value & 0xFF, (p.value >> 8) & 0xFF,
                      (p.value >> 16) & 0xFF, p.value >> 24);
        ASSERT_EQ(output.pixel(y, int32_t(x)).substr(0, digits), std::string(text, digits)) << "x " << x;
        classes += char('0' + p.objectClass);
    }
    EXPECT_EQ(output.classes(y), classes);
}

}  // namespace

// Rows painted only by solid colours are kept as runs until a pattern needs their pixels or
// the runs pass their room; the pixels and classes must be what painting pixel by pixel gives:
// random stacks of page-wide and small objects under every two-operand code, in both loops,
// before and after a fallback, with a pattern early, late or not at all.
TEST(RndPixelRowTest, SolidRowsKeptAsRunsPaintWhatPixelsWould)
{
    constexpr int32_t width = 150;
    std::mt19937 random(138);
    auto below = [&](uint32_t n) { return int32_t(random() % n); };
    const uint8_t palette[] = {0x00, 0x33, 0xFF};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const bool ropLoop = below(4) != 0;
        const bool fallbackTaken = ropLoop && below(4) == 0;
        const bool small = below(3) == 0;  // many short spans: the runs pass their room
        std::vector<ModelObject> objects(size_t(1 + below(small ? 120 : 12)));
        const int32_t patternAt = below(3) == 0 ? below(int32_t(objects.size())) : -1;
        for (size_t i = 0; i < objects.size(); ++i) {
            ModelObject& o = objects[i];
            o.x0 = below(4) == 0 ? 0 : below(width);
            o.x1 = below(4) == 0 ? width - 1 : o.x0 + below(small ? 6 : uint32_t(width - o.x0));
            o.x1 = std::min(o.x1, width - 1);
            auto colour = [&] { return below(2) ? palette[below(3)] : uint8_t(random()); };
            o.red = colour();
            o.green = below(2) ? o.red : colour();
            o.blue = colour();
            static const uint8_t codes[] = {12, 6, 8, 14, 10, 0, 15, 16};
            o.code = ropLoop ? (below(2) ? codes[below(8)] : uint8_t(below(16))) : 12;
            o.objectClass = uint32_t(below(3));
            o.pattern = int32_t(i) == patternAt;
            if (o.pattern)
                o.blue = o.red;  // the pattern's colour reads the same either way round
        }
        RndRig rig(width, 3);
        DlBuilder list(width, 3);
        list.page().nonCopy = ropLoop ? 1 : 0;
        list.page().partialRender = fallbackTaken ? 1 : 0;
        list.page().complexPattern = ropLoop ? 0 : 1;
        list.rows().rowFlags[1] = ropLoop ? PM_FLAG_NON_COPY : PM_FLAG_COMPLEX_PATTERN;
        std::vector<uint8_t> mask = {0xFF};
        std::vector<PmPatternRaster> patterns(objects.size());
        ListModel(list, objects, 1, 1, [&](size_t i, const ModelObject& o) {
            PmPatternRaster& p = patterns[i];
            p.head = PmRaster{PM_RASTER_PATTERN, 1, 0, 12, 0, 0, 1, 1};
            const uint8_t bytes[4] = {o.red, o.green, o.blue, 0};
            std::memcpy(p.foreground, bytes, 4);
            std::memcpy(p.background, bytes, 4);
            p.pixels = mask.data();
            return &p;
        });
        ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
        ASSERT_EQ(rig.output.rows[1].check, 0);
        ExpectModelRow(rig.output, 1, PaintModel(objects, width, ropLoop, fallbackTaken), 8);
    }
}

// Objects that leave the destination (code 16) before and after one that writes a word with bits
// above the colour: what the first learnt of the row must not hide the new word from the second,
// which takes its bits away and gives it its class. The writer is a copied pattern whose fourth
// byte is set; the first object covers the word, ends in it or lies beside it.
TEST(RndPixelRowTest, AWordWrittenBetweenObjectsThatLeaveTheDestinationIsSeenByTheLaterOne)
{
    struct Case {
        const char* name;
        int32_t firstX0, firstX1;
        std::string classes;
    };
    const Case cases[] = {
        {"first over the row", 0, 39, Repeat('3', 10) + Repeat('2', 4) + Repeat('3', 26)},
        {"first ending in the word", 0, 11, Repeat('3', 10) + Repeat('2', 4) + Repeat('3', 26)},
        {"first beside it", 20, 39, Repeat('3', 10) + Repeat('2', 4) + Repeat('3', 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RndRig rig(kWidth, kHeight);
        DlBuilder list(kWidth, kHeight);
        list.page().nonCopy = 1;
        list.page().complexPattern = 1;
        list.rows().rowFlags[1] = PM_FLAG_NON_COPY | PM_FLAG_COMPLEX_PATTERN;
        std::vector<uint8_t> mask = {0xFF};
        PmPatternRaster leave{};
        leave.head = PmRaster{PM_RASTER_PATTERN, 0, 0, 16, 0, 0, 1, 1};
        leave.pixels = mask.data();
        const uint8_t high[4] = {0, 0xFF, 0, 0x5A};
        PmPatternRaster writer = OneColourPattern(12, high, mask.data());
        list.sourced(1, 1, 1, c.firstX0, c.firstX1, &leave, 0);
        list.sourced(2, 1, 1, 10, 13, &writer, 1);
        list.sourced(3, 1, 1, 0, 39, &leave, 2);
        ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
        ASSERT_EQ(rig.output.rows[1].check, 0);
        EXPECT_EQ(rig.output.classes(1), c.classes);
    }
}

// A pixel row paints what shows: spans under later opaque copies (solids, opaque patterns) are
// left out, whole or at their ends. Every pixel and class must still be what painting every
// layer gives, whatever lies between a hidden span and its cover: operations that read the
// destination (every two-operand code, on solids and patterns), transparent patterns (which
// cover nothing), pattern words with bits above the colour (which later operations that leave
// the destination must still find), masked copies of the copy loop, stacks deeper than the
// spans a row gathers at once, and runs of objects of one colour in different classes. Patterns
// of two colours and tiles not starting at column 0, on spans short and long, take the source
// of each pixel from its tile column.
TEST(RndPixelRowTest, SpansUnderLaterCopiesAreLeftOutAndTheRowIsWhatEveryLayerPaints)
{
    constexpr int32_t width = 150;
    std::mt19937 random(139);
    auto below = [&](uint32_t n) { return int32_t(random() % n); };
    const uint8_t palette[] = {0x00, 0x33, 0xFF};
    static const uint8_t codes[] = {12, 12, 12, 6, 8, 14, 10, 0, 15, 16, 20};
    std::vector<uint8_t> opaque = {0xFF, 0xFF};
    std::vector<uint8_t> alternate = {0xFF, 0x00};
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const int32_t loop = round % 3;  // copy loop; raster-operation loop, its non-copy row; its copy row
        const bool ropRow = loop == 1;
        const bool fallbackTaken = loop != 0 && below(4) == 0;
        const int32_t count = round % 50 == 1 ? 1100 + below(400) : 1 + below(40);
        std::vector<ModelObject> objects(static_cast<size_t>(count));
        const ModelObject* previous = nullptr;
        for (ModelObject& o : objects) {
            const int32_t shape = below(4);
            o.x0 = shape == 0 ? 0 : below(width);
            o.x1 = shape <= 1 ? width - 1 : std::min(o.x0 + below(shape == 2 ? 8 : width), width - 1);
            auto colour = [&] { return below(2) ? palette[below(3)] : uint8_t(random()); };
            o.red = colour();
            o.green = colour();
            o.blue = colour();
            o.code = loop == 1 ? codes[below(11)] : 12;
            o.objectClass = uint32_t(below(3));
            o.pattern = below(3) == 0;
            if (o.pattern) {
                o.blue = o.red;
                o.patternCode = loop == 0 ? 12 : codes[below(11)];
                o.transparent = below(3) == 0;
                o.fourth = loop != 0 && below(4) == 0 ? 0x5A : 0;
                o.twoColour = !o.transparent && below(2) == 0;
                o.backRed = colour();
                o.backGreen = colour();
                o.origin = below(2);
            }
            // Pieces of one shape: the colour and code of the object before, in a class of their own.
            if (previous != nullptr && !previous->pattern && below(3) == 0) {
                const uint32_t objectClass = (previous->objectClass + 1 + uint32_t(below(2))) % 3;
                o = *previous;
                o.objectClass = objectClass;
                o.x0 = below(width);
                o.x1 = width - 1;
            }
            previous = &o;
        }
        RndRig rig(width, 3);
        DlBuilder list(width, 3);
        list.page().nonCopy = loop != 0 ? 1 : 0;
        list.page().partialRender = fallbackTaken ? 1 : 0;
        list.page().complexPattern = 1;
        for (int32_t y : {1, 2})
            list.rows().rowFlags[size_t(y)] = ropRow ? PM_FLAG_NON_COPY | PM_FLAG_COMPLEX_PATTERN : PM_FLAG_COMPLEX_PATTERN;
        std::vector<PmPatternRaster> patterns(objects.size());
        ListModel(list, objects, 1, 2, [&](size_t i, const ModelObject& o) {
            PmPatternRaster& p = patterns[i];
            const uint8_t kind = o.transparent ? 0 : 1;
            p.head = PmRaster{PM_RASTER_PATTERN, kind, 0, o.patternCode, int16_t(o.origin), 0, 2, 1};
            const uint8_t bytes[4] = {o.red, o.green, o.blue, o.fourth};
            const uint8_t back[4] = {o.backRed, o.backGreen, o.backRed, o.fourth};
            std::memcpy(p.foreground, bytes, 4);
            std::memcpy(p.background, o.twoColour ? back : bytes, 4);
            p.pixels = o.transparent || o.twoColour ? alternate.data() : opaque.data();
            return &p;
        });
        // A render arena without room for the gathered spans paints every layer as it steps.
        const bool roomless = round % 5 == 4;
        if (roomless)
            rig.renderer->renderer->cover.refused = 1;
        ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
        EXPECT_EQ(rig.renderer->renderer->cover.spans == nullptr, roomless);
        const std::vector<ModelPixel> want = PaintModel(objects, width, ropRow, fallbackTaken);
        // The second row paints as the first found it: gathered after a cover, else as it steps.
        for (int32_t y : {1, 2}) {
            SCOPED_TRACE(y);
            ASSERT_EQ(rig.output.rows[size_t(y)].check, 0);
            ExpectModelRow(rig.output, y, want, 6);
        }
    }
}

// Raster operations of patterns over spans of every length: a few pixels (painted a pixel at a
// time) and long ones (a row at a time) must paint what the model does, for transparent
// patterns, patterns of one and two colours and four-byte tiles, tiles from column 0 or 1,
// colours with bits above the colour, every two-operand code, before and after a fallback.
TEST(RndPixelRowTest, PatternRasterOperationsOnSpansShortAndLongPaintWhatEveryLayerPaints)
{
    constexpr int32_t width = 150;
    std::mt19937 random(140);
    auto below = [&](uint32_t n) { return int32_t(random() % n); };
    const uint8_t palette[] = {0x00, 0x33, 0xFF};
    static const uint8_t codes[] = {6, 8, 14, 10, 0, 15, 16, 12};
    std::vector<uint8_t> opaque = {0xFF, 0xFF};
    std::vector<uint8_t> alternate = {0xFF, 0x00};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const bool fallbackTaken = below(4) == 0;
        std::vector<ModelObject> objects(size_t(1 + below(60)));
        std::vector<bool> fourByte(objects.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            ModelObject& o = objects[i];
            o.x0 = below(width);
            o.x1 = std::min(o.x0 + (below(3) == 0 ? below(width) : below(20)), width - 1);
            auto colour = [&] { return below(2) ? palette[below(3)] : uint8_t(random()); };
            o.red = colour();
            o.green = colour();
            o.blue = o.red;  // the colours read the same either way round
            o.code = codes[below(8)];
            o.objectClass = uint32_t(below(3));
            o.pattern = below(4) != 0;
            if (!o.pattern)
                continue;
            o.patternCode = below(2) ? codes[below(8)] : uint8_t(below(17));
            o.fourth = below(3) == 0 ? 0x5A : 0;
            o.origin = below(2);
            o.backRed = colour();
            o.backGreen = colour();
            const int32_t kind = below(4);  // transparent, one colour, two colours, four bytes
            o.transparent = kind == 0;
            o.twoColour = kind >= 2;
            fourByte[i] = kind == 3;
            if (fourByte[i])
                o.fourth = 0;  // a tile's pixels come as colours, without a fourth byte
        }
        RndRig rig(width, 3);
        DlBuilder list(width, 3);
        list.page().nonCopy = 1;
        list.page().partialRender = fallbackTaken ? 1 : 0;
        list.page().complexPattern = 1;
        list.rows().rowFlags[1] = PM_FLAG_NON_COPY | PM_FLAG_COMPLEX_PATTERN;
        std::vector<PmPatternRaster> patterns(objects.size());
        std::vector<std::vector<uint8_t>> tiles(objects.size());
        ListModel(list, objects, 1, 1, [&](size_t i, const ModelObject& o) {
            PmPatternRaster& p = patterns[i];
            const uint8_t bytes[4] = {o.red, o.green, o.blue, o.fourth};
            const uint8_t back[4] = {o.backRed, o.backGreen, o.backRed, o.fourth};
            const uint8_t kind = fourByte[i] ? 2 : o.transparent ? 0 : 1;
            p.head = PmRaster{PM_RASTER_PATTERN, kind, 0, o.patternCode, int16_t(o.origin), 0, 2, 1};
            std::memcpy(p.foreground, bytes, 4);
            std::memcpy(p.background, o.twoColour ? back : bytes, 4);
            if (fourByte[i]) {
                tiles[i].assign(bytes, bytes + 4);
                tiles[i].insert(tiles[i].end(), back, back + 4);
                p.pixels = tiles[i].data();
            } else {
                p.pixels = o.transparent || o.twoColour ? alternate.data() : opaque.data();
            }
            return &p;
        });
        ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
        ASSERT_EQ(rig.output.rows[1].check, 0);
        // A pattern colour's fourth byte may not reach the row: the colours are compared.
        ExpectModelRow(rig.output, 1, PaintModel(objects, width, true, fallbackTaken), 6);
    }
}

// A row without a cover paints as it steps and says whether the next row gathers: it does once
// an object there covers what it paints (a copy of a solid or of an opaque pattern), and not for
// objects that read the destination or leave pixels unset.
TEST(RndPixelRowTest, ARowPaintingAsItStepsGathersTheNextOnceAnObjectCovers)
{
    struct Case {
        const char* name;
        int32_t second;  // 0 none, 1 solid, 2 opaque pattern, 3 transparent pattern
        uint8_t code;
        int32_t gathers;
    };
    const Case cases[] = {
        {"nothing more", 0, 12, 0},
        {"a copied solid", 1, 12, 1},
        {"an XOR solid", 1, 6, 0},
        {"a copied opaque pattern", 2, 12, 1},
        {"an XOR opaque pattern", 2, 6, 0},
        {"a pattern leaving the destination", 2, 10, 0},
        {"a copied transparent pattern", 3, 12, 0},
    };
    constexpr int32_t height = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RndRig rig(kWidth, height);
        DlBuilder list(kWidth, height);
        list.page().nonCopy = 1;
        list.page().complexPattern = 1;
        for (int32_t y : {1, 2})
            list.rows().rowFlags[size_t(y)] = PM_FLAG_NON_COPY | PM_FLAG_COMPLEX_PATTERN;
        std::vector<uint8_t> mask = {0xFF};
        const uint8_t colour[4] = {0x12, 0x34, 0x56, 0};
        PmPatternRaster pattern = OneColourPattern(c.code, colour, mask.data());
        if (c.second == 3)
            pattern.head.pixelKind = 0;
        // Row 1 has only the XOR: row 2 paints as it steps and its objects decide alone.
        list.rectangle(1, 1, 2, 0, kWidth - 1, DlBuilder::Rgb(0, 0, 0xFF, 6));
        if (c.second == 1)
            list.rectangle(2, 2, 1, 5, 20, DlBuilder::Rgb(0x12, 0x34, 0x56, c.code));
        else if (c.second != 0)
            list.sourced(2, 2, 1, 5, 20, &pattern);
        ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
        ASSERT_EQ(rig.output.rows[2].check, 0);
        EXPECT_EQ(rig.renderer->renderer->cover.gather, c.gathers);
    }
}
