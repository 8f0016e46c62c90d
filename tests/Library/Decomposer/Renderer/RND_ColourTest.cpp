// Colours end to end: a list colour of a page kind, rendered into each output format, must come
// out with its bytes where the format puts them, converted where the variant converts. Every
// expected byte string is worked by hand from the layout table and, for converted rows, from
// the conversion's formulas: luminance (28 B + 151 G + 77 R) >> 8 and the simple ink rule
// k = 255 - max, then yellow 255 - blue - k, magenta 255 - green - k, cyan 255 - red - k, in
// the order black, yellow, magenta, cyan.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Imager/HBS_Session.h"
#include "RES_ColorTables.h"
#include "Renderer/CST_HostTables.h"
#include "Renderer/RND_DLRenderer.h"
#include "Renderer/RND_RunConvert.h"
#include "ConverterSpy.h"
#include "RndTestRig.h"

namespace {

constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 3;
constexpr uint16_t kFourInks = 3;

struct ColourCase {
    const char* name;
    int32_t colourKind;
    int32_t nonCopy;
    EsPixelFormat format;
    uint16_t outputMode;
    uint8_t list[4];         // the object's colour as the list stores it
    const char* object;      // its run colour, first `components` bytes, hex
    const char* background;  // the background run's colour
    int32_t type;            // variant in the log line; -1: the page fails before it starts
};

// Red as the list stores it on RGB pages: red, green, blue, plain-copy code 12.
#define RED {0xFF, 0x00, 0x00, 0x0C}
// Red 0x40, green 0x80, blue 0xC0: inks k 3f, y 00, m 40, c 80 (swapped it would be 3f 80 40 00).
#define SLATE {0x40, 0x80, 0xC0, 0x0C}
// Cyan 10, magenta 20, yellow 30, black 40, from the top byte of the colour word down.
#define INKS {0x0A, 0x14, 0x1E, 0x28}
// Cyan ink alone; and red 0, green 255, blue 255, whose simple inks are cyan 255 alone.
#define CYAN_INK {0xFF, 0x00, 0x00, 0x00}
#define CYAN_RGB {0x00, 0xFF, 0xFF, 0x0C}

const ColourCase kCases[] = {
    {"B-G-R filler last is the list's own layout", 0, 0, {2, 4, 2, 1}, 0, RED, "0000ff00", "ffffff00", 0},
    {"R-G-B filler last", 0, 0, {2, 4, 2, 0}, 0, RED, "ff000000", "ffffff00", 0},
    {"filler first, R-G-B", 0, 0, {2, 4, 1, 0}, 0, RED, "00ff0000", "00ffffff", 0},
    {"filler first, B-G-R", 0, 0, {2, 4, 1, 1}, 0, RED, "000000ff", "00ffffff", 0},
    {"three bytes, R-G-B", 0, 0, {2, 3, 2, 0}, 0, RED, "ff0000", "ffffff", 0},
    {"colour space 3 goes through the conversion", 0, 0, {3, 4, 2, 1}, 0, RED, "0000ff00", "ffffff00", 1},
    {"gray luminance of red", 0, 0, {1, 1, 0, 0}, 5, RED, "4c", "ff", 1},
    {"gray luminance of blue", 0, 0, {1, 1, 0, 0}, 5, {0, 0, 0xFF, 12}, "1b", "ff", 1},
    {"gray ink of red", 0, 0, {0, 1, 0, 0}, 4, RED, "b3", "00", 1},
    {"four inks in the conversion's own order", 0, 0, {4, 4, 1, 3}, kFourInks, SLATE, "3f004080", "00000000", 1},
    {"four inks C-M-Y-K", 0, 0, {4, 4, 1, 0}, kFourInks, SLATE, "8040003f", "00000000", 1},
    {"four inks of pure red", 0, 0, {4, 4, 1, 3}, kFourInks, RED, "00ffff00", "00000000", 1},
    {"raster-operation page, list layout", 0, 1, {2, 4, 2, 1}, 0, RED, "0000ff00", "ffffff00", 2},
    {"raster-operation page, R-G-B", 0, 1, {2, 4, 2, 0}, 0, RED, "ff000000", "ffffff00", 2},
    {"raster-operation page converted, filler first", 0, 1, {3, 4, 1, 0}, 0, RED, "00ff0000", "00ffffff", 3},
    {"raster-operation page in gray", 0, 1, {1, 1, 0, 0}, 5, RED, "4c", "ff", 3},
    {"no filler position", 0, 0, {2, 4, 0, 1}, 0, RED, "", "", -1},
    {"RGB order 2", 0, 0, {2, 4, 2, 2}, 0, RED, "", "", -1},
    {"three bytes with the filler first", 0, 0, {2, 3, 1, 0}, 0, RED, "", "", -1},
    {"two bytes a pixel", 0, 0, {2, 2, 2, 1}, 0, RED, "", "", -1},
    {"colour space 5", 0, 0, {5, 4, 2, 1}, 0, RED, "", "", -1},
    {"four inks in three bytes", 0, 0, {4, 3, 1, 3}, kFourInks, RED, "", "", -1},
    {"four inks order 4", 0, 0, {4, 4, 1, 4}, kFourInks, RED, "", "", -1},
    {"four-ink page, conversion's order", 2, 0, {4, 4, 1, 3}, 0, INKS, "281e140a", "00000000", 0},
    {"four-ink page, C-M-Y-K", 2, 0, {4, 4, 1, 0}, 0, INKS, "0a141e28", "00000000", 0},
    {"four-ink page, Y-M-C-K", 2, 0, {4, 4, 1, 1}, 0, INKS, "1e140a28", "00000000", 0},
    {"four-ink page, K-Y-M-C", 2, 0, {4, 4, 1, 2}, 0, INKS, "281e140a", "00000000", 0},
    // Cyan alone shows where each order puts the cyan byte, on both page kinds.
    {"cyan-only four-ink page, C-M-Y-K", 2, 0, {4, 4, 1, 0}, 0, CYAN_INK, "ff000000", "00000000", 0},
    {"cyan-only four-ink page, Y-M-C-K", 2, 0, {4, 4, 1, 1}, 0, CYAN_INK, "0000ff00", "00000000", 0},
    {"cyan-only four-ink page, K-Y-M-C", 2, 0, {4, 4, 1, 2}, 0, CYAN_INK, "000000ff", "00000000", 0},
    {"cyan-only RGB page, C-M-Y-K", 0, 0, {4, 4, 1, 0}, kFourInks, CYAN_RGB, "ff000000", "00000000", 1},
    {"cyan-only RGB page, Y-M-C-K", 0, 0, {4, 4, 1, 1}, kFourInks, CYAN_RGB, "0000ff00", "00000000", 1},
    {"cyan-only RGB page, K-Y-M-C", 0, 0, {4, 4, 1, 2}, kFourInks, CYAN_RGB, "000000ff", "00000000", 1},
    {"four-ink page into RGB", 2, 0, {3, 4, 2, 1}, 0, INKS, "", "", -1},
    {"four-ink page with raster operations", 2, 1, {4, 4, 1, 3}, 0, INKS, "", "", -1},
    {"four-ink page, order 4", 2, 0, {4, 4, 1, 4}, 0, INKS, "", "", -1},
};

std::string Hex(const uint8_t* bytes, int32_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

int32_t LoggedType()
{
    for (const std::string& line : RndLogLines())
        if (line.rfind("RND : type ", 0) == 0)
            return std::stoi(line.substr(11));
    return -1;
}

void UseConversion(CstColorConverter* converter, uint16_t outputMode)
{
    converter->outputMode = outputMode;
    // No curves and no grids: the build needs no host table.
    for (uint32_t& flags : converter->classFlags)
        flags = CST_NO_CURVES | CST_SIMPLE_INKS;
}

}  // namespace

TEST(RndColourTest, ListColoursReachEveryOutputFormatInPlace)
{
    for (const ColourCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const int32_t bytes = c.format.components;
        RndRig rig(kWidth, kHeight, bytes == 1 || bytes == 3 ? bytes : 4);
        UseConversion(rig.converter, c.outputMode);
        DlBuilder list(kWidth, kHeight, c.colourKind);
        list.page().nonCopy = c.nonCopy;
        uint32_t colour;
        std::memcpy(&colour, c.list, 4);
        list.rectangle(1, 1, 1, 10, 19, colour);
        testing::internal::CaptureStdout();
        const int32_t result = rig.render(list.page(), c.format);
        testing::internal::GetCapturedStdout();
        if (c.type < 0) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(rig.output.startPages, 0);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(LoggedType(), c.type);
        ASSERT_EQ(rig.output.rows.size(), size_t(kHeight));
        EXPECT_EQ(rig.output.rows[1].check, 0);
        EXPECT_EQ(Hex(rig.output.at(1, 15).colour, bytes), c.object);
        EXPECT_EQ(Hex(rig.output.at(1, 5).colour, bytes), c.background);
        EXPECT_EQ(Hex(rig.output.at(0, 15).colour, bytes), c.background);
    }
}

TEST(RndColourTest, PatternColoursAreOrderedAndConvertedLikeSolidOnes)
{
    RndRig rig(kWidth, kHeight, 1);
    UseConversion(rig.converter, 5);
    uint8_t pixels[2] = {0xFF, 0x00};
    PmPatternRaster pattern{};
    pattern.head = PmRaster{PM_RASTER_PATTERN, 1, 0, 12, 0, 0, 2, 1};
    const uint8_t red[4] = {0xFF, 0, 0, 0};
    const uint8_t green[4] = {0, 0xFF, 0, 0};
    std::memcpy(pattern.foreground, red, 4);
    std::memcpy(pattern.background, green, 4);
    pattern.pixels = pixels;
    DlBuilder list(kWidth, kHeight);
    list.sourced(1, 1, 1, 10, 13, &pattern);
    ASSERT_EQ(rig.render(list.page(), EsPixelFormat{1, 1, 0, 0}), 0);
    // Red gives (77 x 255) >> 8 = 76, green (151 x 255) >> 8 = 150.
    EXPECT_EQ(rig.output.at(1, 10).colour[0], 76);
    EXPECT_EQ(rig.output.at(1, 11).colour[0], 150);
    EXPECT_EQ(rig.output.at(1, 12).colour[0], 76);
}

TEST(RndColourTest, APageWhoseTablesCannotBeBuiltFailsBeforeItsFirstRow)
{
    RndRig rig(kWidth, kHeight, 1);
    rig.converter->outputMode = 5;
    // Grids wanted and no session to ask for them: the build fails.
    for (uint32_t& flags : rig.converter->classFlags)
        flags = CST_NO_CURVES;
    DlBuilder list(kWidth, kHeight);
    testing::internal::CaptureStdout();
    EXPECT_EQ(rig.render(list.page(), EsPixelFormat{1, 1, 0, 0}), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERR:"), std::string::npos);
    EXPECT_EQ(rig.output.startPages, 1);
    EXPECT_EQ(rig.output.rows.size(), 0u);
    EXPECT_EQ(rig.output.endPages, 1) << "a started page is ended so its formatter can close it";
    // The same page into the list's own layout converts nothing and needs no table.
    DlBuilder again(kWidth, kHeight);
    EXPECT_EQ(rig.render(again.page(), EsPixelFormat{2, 4, 2, 1}), 0);
}

TEST(RndColourTest, TheBackgroundIsConvertedWithTheTablesBuiltForItsPage)
{
    // A converter whose grids only the table build fetches from the host; no job start built
    // them before this page.
    static const auto grid = res::gridTable();
    HB_Session session{};
    session.getBuffer = [](int32_t code, int32_t, int32_t, void*) -> const void* {
        return code == CST_RESOURCE_GRID ? grid.data() : nullptr;
    };
    RndRig rig(kWidth, kHeight);
    HB_ColorBlock block{};
    CstColorConverter* converter = CST_Create(&block, rig.host.context(), &session);
    ASSERT_NE(converter, nullptr);
    converter->outputMode = kFourInks;
    for (uint32_t& flags : converter->classFlags)
        flags = CST_NO_CURVES;
    ASSERT_EQ(converter->grid[0], nullptr);
    rig.renderer->renderer->converter = converter;
    DlBuilder list(kWidth, kHeight);
    list.rectangle(1, 1, 1, 10, 19, DlBuilder::Rgb(0xFF, 0, 0));
    ASSERT_EQ(rig.render(list.page(), EsPixelFormat{4, 4, 1, 3}), 0);
    // White has no ink; red is yellow and magenta (the grid's inks of blue 0, green 0, red 255).
    EXPECT_EQ(Hex(rig.output.at(1, 5).colour, 4), "00000000");
    EXPECT_EQ(Hex(rig.output.at(1, 15).colour, 4), "00ffff00");
    CST_Destroy(converter);
}

// Objects of one colour in turn convert it once for the page; an object of another class or
// of a colour that differs in any byte still converts by its own.
TEST(RndColourTest, ObjectsConvertByTheirOwnClassAndEveryByteOfTheirColour)
{
    {
        SCOPED_TRACE("gray page, class 1 turns what is not white black");
        RndRig rig(kWidth, kHeight, 1);
        UseConversion(rig.converter, 5);
        rig.converter->classFlags[1] |= CST_NONWHITE_TO_BLACK;
        DlBuilder list(kWidth, kHeight);
        const uint32_t red = DlBuilder::Rgb(0xFF, 0, 0);
        list.rectangle(1, 1, 1, 0, 9, red);
        list.rectangle(2, 1, 1, 10, 19, red, 1);
        list.rectangle(3, 1, 1, 20, 29, red);
        list.rectangle(4, 2, 1, 0, 9, red, 1);
        list.rectangle(5, 2, 1, 10, 19, red);
        ASSERT_EQ(rig.render(list.page(), EsPixelFormat{1, 1, 0, 0}), 0);
        EXPECT_EQ(Hex(rig.output.at(1, 5).colour, 1), "4c");
        EXPECT_EQ(Hex(rig.output.at(1, 15).colour, 1), "00");
        EXPECT_EQ(Hex(rig.output.at(1, 25).colour, 1), "4c");
        EXPECT_EQ(Hex(rig.output.at(2, 5).colour, 1), "00");
        EXPECT_EQ(Hex(rig.output.at(2, 15).colour, 1), "4c");
    }
    {
        SCOPED_TRACE("four-ink page, colours apart in the cyan byte alone");
        RndRig rig(kWidth, kHeight);
        DlBuilder list(kWidth, kHeight, 2);
        const uint8_t inks[4] = INKS;
        const uint8_t moreCyan[4] = {0x0B, 0x14, 0x1E, 0x28};
        uint32_t a;
        uint32_t b;
        std::memcpy(&a, inks, 4);
        std::memcpy(&b, moreCyan, 4);
        list.rectangle(1, 1, 1, 0, 9, a);
        list.rectangle(2, 1, 1, 10, 19, b);
        list.rectangle(3, 1, 1, 20, 29, a);
        ASSERT_EQ(rig.render(list.page(), EsPixelFormat{4, 4, 1, 0}), 0);
        EXPECT_EQ(Hex(rig.output.at(1, 5).colour, 4), "0a141e28");
        EXPECT_EQ(Hex(rig.output.at(1, 15).colour, 4), "0b141e28");
        EXPECT_EQ(Hex(rig.output.at(1, 25).colour, 4), "0a141e28");
    }
}

// The converter is told after each page the Renderer converted that its conversions are over:
// once a page, copy or raster-operation road alike; a page in the list's own layout converts
// nothing and tells nothing, nor does a page whose tables could not be built.
TEST(RndColourTest, EachConvertedPageEndsWithPageDone)
{
    struct Case {
        const char* what;
        EsPixelFormat format;
        int32_t nonCopy;
        uint32_t classFlags;
        int32_t pages, result, told;
    } cases[] = {
        {"gray, copied", EsPixelFormat{1, 1, 0, 0}, 0, CST_NO_CURVES | CST_SIMPLE_INKS, 2, 0, 2},
        {"gray, raster operations", EsPixelFormat{1, 1, 0, 0}, 1, CST_NO_CURVES | CST_SIMPLE_INKS, 1, 0, 1},
        {"the list's own layout", EsPixelFormat{2, 4, 2, 1}, 0, CST_NO_CURVES | CST_SIMPLE_INKS, 2, 0, 0},
        {"no tables", EsPixelFormat{1, 1, 0, 0}, 0, CST_NO_CURVES, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RndRig rig(kWidth, kHeight, c.format.components == 1 ? 1 : 4);
        UseConversion(rig.converter, 5);
        for (uint32_t& flags : rig.converter->classFlags)
            flags = c.classFlags;
        CstPageDoneCalls() = CstPageDoneLog{};
        for (int32_t page = 0; page < c.pages; ++page) {
            DlBuilder list(kWidth, kHeight);
            list.page().nonCopy = c.nonCopy;
            list.rectangle(1, 1, 1, 10, 19, DlBuilder::Rgb(0xFF, 0, 0));
            testing::internal::CaptureStdout();
            EXPECT_EQ(rig.render(list.page(), c.format), c.result);
            testing::internal::GetCapturedStdout();
        }
        EXPECT_EQ(CstPageDoneCalls().calls, c.told);
        if (c.told > 0) {
            EXPECT_EQ(CstPageDoneCalls().converter, rig.converter);
        }
    }
}
