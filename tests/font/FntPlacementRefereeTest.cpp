// FreeType referees where the glyphs of a run land: runs at 0, 90 and 30 degrees on each of the
// three paths (glyph bitmaps, outlines filled by the engine, TextOut) are drawn into the display
// list, and FreeType renders the same glyphs of the same face at the same size with each glyph
// at the baseline origin of its register record. The two agree within the rasteriser's
// tolerance (support/GlyphReferee.h).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FNT_GlyphRender.h"
#include "FntRunFixture.h"
#include "support/GlyphReferee.h"

namespace {

constexpr const char* kFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr int kEm = 100;

struct Case {
    const char* what;
    const char* file;     // the face FreeType reads
    int italic;           // the request: rotated italic goes to the outline path
    int noOutline;        // the system keeps every font on TextOut
    bool outlineDirect;   // drive the outline renderer itself (upright, no emboldening)
};

class FntPlacementRefereeTest : public FntRunTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FntPlacementRefereeTest, RunsAt0_90And30DegreesLandWhereFreeTypePutsThem)
{
    const Case& c = GetParam();
    FreeTypeFace face((std::string(kFolder) + c.file).c_str(), kEm);
    ASSERT_TRUE(face.ok()) << c.file;
    const std::string text = "Hgx&";
    for (const double theta : {0.0, 90.0, 30.0}) {
        SCOPED_TRACE(testing::Message() << c.what << " at " << theta);
        if (c.outlineDirect && theta != 0.0)
            continue;
        if (c.italic != 0 && theta == 0.0)
            continue;
        state()->noOutline = c.noOutline;
        Font f;
        f.height = -kEm;
        f.italic = static_cast<uint8_t>(c.italic);
        f.style = c.italic != 0 ? 2 : 0;
        f.escapement = static_cast<int32_t>(std::lround(theta * 10));
        ASSERT_EQ(setFont(f), 0);
        ASSERT_EQ(state()->outlineCapable, c.noOutline != 0 ? 0 : 1);
        ASSERT_EQ(FNT_StartFontRegister(engine_), 0);
        const TEXTMETRICA tm = metrics();
        double at[2] = {500, 500};
        ASSERT_EQ(draw(ascii(text, 160), at), 0);
        const std::vector<FntRegisterEntry> r = records();
        ASSERT_EQ(r.size(), text.size());
        Pixels drawn = finish();
        const FntPoint down{-std::sin(theta * M_PI / 180), std::cos(theta * M_PI / 180)};
        std::vector<std::pair<int, int>> origins;
        for (const FntRegisterEntry& e : r)
            origins.push_back({static_cast<int>(std::floor(e.x0 + tm.tmAscent * down.x)),
                               static_cast<int>(std::floor(e.y0 + tm.tmAscent * down.y))});
        if (c.outlineDirect) {
            // The same glyphs through the outline renderer at the same origins.
            startPage();
            ASSERT_EQ(setFont(f), 0);
            const PmDrawAttribute attribute{1, 0, nullptr, 12};
            ASSERT_EQ(FNT_StartDrawing(engine_, &attribute), 0);
            for (size_t i = 0; i < text.size(); ++i) {
                const FntCharacter ch{static_cast<uint16_t>(text[i]), static_cast<uint8_t>(text[i]), 1};
                const FntPoint p{double(origins[i].first), double(origins[i].second)};
                ASSERT_EQ(FNT_DrawGlyphOutline(state(), ch, FNT_RunTurn(0), 1, p), 0);
            }
            ASSERT_EQ(FNT_EndDrawing(engine_), 0);
            drawn = finish();
        }
        Pixels referee;
        const std::vector<uint32_t> characters(text.begin(), text.end());
        // TextOut glyphs hang from their cell's corner: their baseline origin lies the ascent
        // down from a whole pixel, with its fraction.
        double fx = 0.0, fy = 0.0;
        if (c.noOutline != 0) {
            fx = tm.tmAscent * down.x - std::floor(tm.tmAscent * down.x);
            fy = tm.tmAscent * down.y - std::floor(tm.tmAscent * down.y);
        }
        ASSERT_TRUE(RefereePlace(face, characters, origins, theta, drawn, referee, fx, fy));
        EXPECT_EQ(RefereeAgreement(drawn, referee), "");
        startPage();
    }
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    static const char* const kNames[] = {"GlyphBitmaps", "RotatedItalicOutlines", "UprightOutlines", "TextOut"};
    return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FntPlacementRefereeTest,
    ::testing::Values(Case{"glyph bitmaps", "DejaVuSans.ttf", 0, 0, false},
                      Case{"outlines of a rotated italic", "DejaVuSans-Oblique.ttf", 1, 0, false},
                      Case{"outlines upright", "DejaVuSans.ttf", 0, 0, true},
                      Case{"TextOut", "DejaVuSans.ttf", 0, 1, false}),
    caseName);

} // namespace
