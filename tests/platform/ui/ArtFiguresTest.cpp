// The art painter as the build runs it on a table: drawings from vector descriptions, each
// variant of a figure a picture of its own, colour only where the drawing asks for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ART_Painter.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF;

// The picture of one table row, as 0xRRGGBB a pixel (an empty list when the row fails).
std::vector<uint32_t> paint(const std::string& line, std::vector<uint8_t>* mask = nullptr)
{
    std::vector<ArtRow> rows;
    std::string error;
    if (!ART_ParseTable(line, rows, error) || rows.size() != 1)
        return {};
    std::vector<uint8_t> clear;
    if (!ART_Paint(rows[0], clear))
        return {};
    if (mask != nullptr)
        *mask = clear;
    const ZrsPicture& p = rows[0].picture;
    std::vector<uint32_t> rgb;
    for (size_t i = 0; i < static_cast<size_t>(p.width) * p.height; ++i)
        if (p.bits == 8)
            rgb.push_back(p.palette[p.pixels[i]]);
        else
            rgb.push_back(p.pixels[3 * i] | p.pixels[3 * i + 1] << 8 | static_cast<uint32_t>(p.pixels[3 * i + 2]) << 16);
    return rgb;
}

std::vector<uint32_t> bitmap(const std::string& drawing, int width = 80, int height = 60, const char* bits = "24")
{
    return paint("bitmap 1 " + std::to_string(width) + " " + std::to_string(height) + " " + bits + " magenta \"" +
                 drawing + "\"");
}

bool coloured(uint32_t rgb)
{
    return rgb != kKey && !((rgb >> 16 & 0xFF) == (rgb >> 8 & 0xFF) && (rgb >> 8 & 0xFF) == (rgb & 0xFF));
}

int count(const std::vector<uint32_t>& pixels, bool (*test)(uint32_t))
{
    int n = 0;
    for (uint32_t p : pixels)
        n += test(p) ? 1 : 0;
    return n;
}

}  // namespace

TEST(ArtFiguresTest, AMalformedDrawingIsRefusedWithItsLineAndWord)
{
    struct Case {
        const char* table;
        const char* named;  // what the error names
    };
    const Case cases[] = {
        {"# pictures\nbitmap 1 10 10 24 white \"sheet\"\nbitmap 2 10 10 24 white \"blob\"\n", "line 3: unknown figure \"blob\""},
        {"bitmap 1 80 60 24 magenta \"pages 4 sideways\"\n", "\"sideways\""},
        {"icon 5 \"sheet; staple top2 3\"\n", "\"3\""},
        {"bitmap 1 80 60 24 magenta \"pages 4\n", "line 1"},
    };
    for (const Case& c : cases) {
        std::vector<ArtRow> rows;
        std::string error;
        EXPECT_FALSE(ART_ParseTable(c.table, rows, error)) << c.table;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
    std::vector<ArtRow> rows;
    std::string error;
    ASSERT_TRUE(ART_ParseTable("bitmap 7 80 60 24 magenta \" sheet ;pages 4 order5 border ; \"\n", rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].figures, (std::vector<std::vector<std::string>>{{"sheet"}, {"pages", "4", "order5", "border"}}));
}

// Each choice of an option reads apart from its neighbours: within a group no two drawings give
// the same picture, and none leaves the picture as its background.
TEST(ArtFiguresTest, EveryVariantOfAFigureIsAPictureOfItsOwn)
{
    struct Group {
        int width, height;
        std::vector<std::string> drawings;
    };
    const Group groups[] = {
        {80, 60, {"pages 1", "pages 2 order1", "pages 2 order2", "pages 4 order3", "pages 4 order4", "pages 4 order5",
                  "pages 4 order6", "pages 4 order3 border", "pages 4 order3 L", "pages 4 order3 feed", "pages 8 order3",
                  "pages 16 order3", "pages 32 order3"}},
        {80, 60, {"poster 2", "poster 3", "poster 4", "poster 2 marks", "poster 2 L"}},
        {80, 60, {"booklet", "booklet rtl", "booklet sets", "booklet split", "booklet L"}},
        {30, 22, {"duplex none", "duplex long", "duplex short", "duplex none L", "duplex long L", "duplex short L"}},
        {30, 22, {"staple", "staple tl", "staple tr", "staple bl", "staple br", "staple left2", "staple right2",
                  "staple top2", "staple bottom2", "staple saddle", "staple tl L"}},
        {30, 22, {"punch 0", "punch 2", "punch 3", "punch 4", "punch 2 top", "punch 12", "punch 2 L"}},
        {30, 22, {"colour auto", "colour mono", "colour full"}},
        {24, 20, {"job normal", "job secure", "job stored", "job held", "job delayed", "job proof"}},
        {24, 20, {"printer main", "printer finisher", "printer main withfinisher", "printer 2 finisher"}},
        {64, 60, {"device body", "device tray1", "device tray2", "device tray3", "device tray4", "device bypass",
                  "device lct", "device exit", "device finisher", "device booklet", "device inserter", "device bins"}},
        {24, 20, {"trayby paper", "trayby name"}},
        {60, 40, {"printmode 0 colour", "printmode 0 grey", "printmode 3 colour", "tone normal", "tone vivid",
                  "tone soft", "tone graphic", "tone bright", "tone dark", "tone contrast", "tone flat", "tone warm",
                  "tone cool", "tone grey", "screen auto", "screen dots", "screen fine", "screen lines",
                  "screen diffusion"}},
        {150, 12, {"scale brightness", "scale saturation", "scale contrast"}},
        {32, 32, {"shift none", "shift left", "shift right", "shift up", "shift down", "shift left L", "margin top",
                  "margin left", "margin bottom", "margin right", "margin top L", "insert 0", "insert 1", "insert 2",
                  "insert 3", "insert 4", "insert 1 back", "insert 1 L", "fold fold rtl", "fold fold ltr",
                  "fold flat rtl", "fold flat ltr", "tiles 2 1", "tiles 2 2", "tiles 3 3", "orientation P",
                  "orientation L", "check on", "check off", "warning", "stop", "information"}},
    };
    for (const Group& g : groups) {
        const std::vector<uint32_t> blank = bitmap("", g.width, g.height);
        ASSERT_FALSE(blank.empty());
        std::vector<std::vector<uint32_t>> made;
        for (const std::string& d : g.drawings) {
            made.push_back(bitmap(d, g.width, g.height));
            ASSERT_FALSE(made.back().empty()) << d;
            EXPECT_NE(made.back(), blank) << d << " draws nothing";
            for (size_t i = 0; i + 1 < made.size(); ++i)
                EXPECT_NE(made[i], made.back()) << g.drawings[i] << " and " << d << " look alike";
        }
    }
}

// A model's pictures of its printer's parts lie over the body: no part draws on a pixel the body
// or another part draws, so each shows whole whichever others the machine has (the stapler and
// the booklet maker are one place's two finishers).
TEST(ArtFiguresTest, ThePrintersPartsLieClearOfOneAnother)
{
    const char* parts[] = {"device body",  "device tray1",  "device tray2",    "device tray3",
                           "device tray4", "device bypass", "device lct",      "device exit",
                           "device finisher", "device booklet", "device inserter", "device bins"};
    std::vector<std::vector<uint32_t>> made;
    for (const char* part : parts) {
        made.push_back(bitmap(part, 64, 60));
        ASSERT_EQ(made.back().size(), 64u * 60u) << part;
    }
    const auto finisher = [](const char* part) {
        return std::string(part) == "device finisher" || std::string(part) == "device booklet";
    };
    for (size_t a = 0; a < made.size(); ++a)
        for (size_t b = a + 1; b < made.size(); ++b) {
            if (finisher(parts[a]) && finisher(parts[b]))
                continue;
            int shared = 0;
            for (size_t i = 0; i < made[a].size(); ++i)
                shared += made[a][i] != kKey && made[b][i] != kKey;
            EXPECT_EQ(shared, 0) << parts[a] << " and " << parts[b] << " draw on the same pixels";
        }
}

// Colour where the setting prints in colour, greys where it does not: a user tells the two apart
// by the picture alone.
TEST(ArtFiguresTest, TheGreyChoicesHaveNoColourAndTheColourChoicesHave)
{
    struct Case {
        const char* drawing;
        int width, height;
        const char* bits;
        bool colour;
    };
    const Case cases[] = {
        {"colour mono", 30, 22, "8", false},   {"colour full", 30, 22, "8", true},
        {"colour auto", 30, 22, "8", true},    {"printmode 2 grey", 60, 40, "8", false},
        {"printmode 2 colour", 60, 40, "8", true}, {"tone grey", 60, 40, "8", false},
        {"scale brightness", 150, 12, "24", false}, {"scale saturation", 150, 12, "24", true},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> p = bitmap(c.drawing, c.width, c.height, c.bits);
        ASSERT_FALSE(p.empty()) << c.drawing;
        const int n = count(p, coloured);
        if (c.colour)
            EXPECT_GT(n, c.width * c.height / 20) << c.drawing;
        else
            EXPECT_EQ(n, 0) << c.drawing;
    }
    // Automatic is both: its greys lie below the diagonal, its colours above.
    const std::vector<uint32_t> automatic = bitmap("colour auto", 30, 22, "8");
    int greyBelow = 0, colourAbove = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 30; ++x) {
            const uint32_t p = automatic[static_cast<size_t>(y) * 30 + x];
            const bool below = x * 22 + y * 30 > 30 * 22;
            greyBelow += below && p != kKey && !coloured(p) ? 1 : 0;
            colourAbove += !below && coloured(p) ? 1 : 0;
        }
    EXPECT_GT(greyBelow, 20);
    EXPECT_GT(colourAbove, 20);
}

// An icon is transparent exactly where its drawing left the key colour, and black there, so that
// drawing it leaves the screen as it was; a small icon draws in its top-left 16 x 16 only.
TEST(ArtFiguresTest, AnIconIsClearWhereItsDrawingLeftTheKeyColour)
{
    for (const char* line : {"icon 1 \"margin left\"", "smallicon 2 \"warning\""}) {
        std::vector<ArtRow> rows;
        std::string error;
        ASSERT_TRUE(ART_ParseTable(line, rows, error)) << error;
        std::vector<uint8_t> mask;
        ArtRow key = rows[0];
        key.figures.clear();
        ASSERT_TRUE(ART_Paint(rows[0], mask));
        std::vector<uint8_t> allClear;
        ASSERT_TRUE(ART_Paint(key, allClear));
        int drawn = 0;
        for (size_t i = 0; i < mask.size(); ++i) {
            const uint8_t* px = &rows[0].picture.pixels[3 * i];
            const bool black = px[0] == 0 && px[1] == 0 && px[2] == 0;
            if (mask[i] != 0) {
                EXPECT_TRUE(black) << line << " pixel " << i;
            }
            drawn += mask[i] == 0 ? 1 : 0;
            EXPECT_NE(allClear[i], 0) << "an empty drawing leaves every pixel clear";
            if (line[0] == 's' && (i % 32 >= 16 || i / 32 >= 16)) {
                EXPECT_NE(mask[i], 0) << line << " outside its cell at " << i;
            }
        }
        EXPECT_GT(drawn, line[0] == 's' ? 40 : 200) << line;
    }
}
