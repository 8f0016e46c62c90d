// FreeType referees text drawn through DrvTextOut: a DejaVu face's unhinted outlines, handed to
// libzephren.so's DrvTextOut (loaded by the engine harness) as the font's glyph paths (28.4,
// quadratics raised to cubics), go as outline records through the emitters and the decomposer
// bridge into the real decomposer; the printed page, decoded with jbigkit, matches FreeType's own
// 1-bit rendering of the same glyphs within a pixel at the edges, plain and with simulated bold.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "DdiFontHost.h"
#include "DdiJob.h"
#include "GlyphPath.h"
#include "PdevModel.h"
#include "StreamInspector.h"
#include "ZephrenFolder.h"
#include "gsf_Filter.h"
#include "pdev_Pdev.h"
#include "support/GlyphReferee.h"
#include "support/ScratchDir.h"

namespace {

constexpr MIX kCopyPen = 0x0D0D;
// 4 mm of printable offset at 600 dpi: 94.49 pixels.
constexpr double kOffset = 40.0 * 600.0 / 254.0;
// 100-pixel glyphs: 12 points at 600 dpi, the em of 2048 units taken to 1600 (28.4).
constexpr int kPixels = 100;
constexpr float kScale = 1600.0f / 2048.0f;
// Pixels on one side only, at the edges: at most this share of all.
constexpr int kEdgePercent = 4;

// A font of FreeType's glyphs for the characters of a string, laid out along a baseline by
// FreeType's advances.
class FreeTypeText {
public:
    FreeTypeText(FreeTypeFace& face, const std::u16string& text, POINTL origin, ULONG uniq, FLONG type)
        : string_(text)
    {
        xform_.m11 = xform_.m22 = kScale;
        ifi_.fwdUnitsPerEm = 2048;
        double x = origin.x;
        for (char16_t c : text) {
            OutlineBuilder outline;
            if (!face.outline(c, outline))
                return;
            FntOutlinePath p = outline.path();
            DdiPath* path = &paths_.emplace_back(GlyphRunsOf(p)).path;
            glyphs_.push_back({c, path, nullptr});
            positions_.push_back({c, nullptr, {static_cast<LONG>(std::lround(x)), origin.y}});
            characters.push_back(c);
            x += face.advance(c);
        }
        font_.fo.iUniq = uniq;
        font_.fo.flFontType = type;
        font_.xform = &xform_;
        font_.ifi = &ifi_;
        font_.glyphs = glyphs_.data();
        font_.glyphCount = static_cast<ULONG>(glyphs_.size());
        text_.so.cGlyphs = static_cast<ULONG>(positions_.size());
        text_.so.flAccel = SO_HORIZONTAL;
        text_.so.pwszOrg = string_.data();
        text_.so.pgp = positions_.data();
        text_.positions = positions_.data();
        ok = positions_.size() == text.size();
    }

    bool draw(DjDocument& d)
    {
        BRUSHOBJ black{0, nullptr, 0};
        return DDI_Call<PFN_DrvTextOut>(&d.driver, INDEX_DrvTextOut, &d.surface, &text_.so, &font_.fo,
                                        static_cast<CLIPOBJ*>(nullptr), static_cast<RECTL*>(nullptr),
                                        static_cast<RECTL*>(nullptr), &black, static_cast<BRUSHOBJ*>(nullptr),
                                        static_cast<POINTL*>(nullptr), kCopyPen) == TRUE;
    }

    // The glyph origins on the printed page.
    std::vector<std::pair<int, int>> pageOrigins() const
    {
        std::vector<std::pair<int, int>> out;
        for (const GLYPHPOS& g : positions_)
            out.emplace_back(static_cast<int>(std::lround(g.ptl.x + kOffset)),
                             static_cast<int>(std::lround(g.ptl.y + kOffset)));
        return out;
    }

    std::vector<uint32_t> characters;
    bool ok = false;

private:
    std::u16string string_;
    std::deque<GlyphPath> paths_;
    std::vector<DdiGlyph> glyphs_;
    std::vector<GLYPHPOS> positions_;
    DdiXform xform_{};
    IFIMETRICS ifi_{};
    DdiFontObject font_{};
    DdiString text_{};
};

// The black pixels of a decoded page between two rows.
RefereeInk inkBetween(const SiImage& page, uint32_t top, uint32_t bottom)
{
    RefereeInk ink;
    const size_t row = (page.width + 7) / 8;
    for (uint32_t y = top; y < bottom && y < page.height; ++y)
        for (uint32_t x = 0; x < page.width; ++x)
            if (((page.bitmap[y * row + x / 8] >> (7 - x % 8)) & 1) != 0)
                ink.insert({static_cast<int>(x), static_cast<int>(y)});
    return ink;
}

// The plain line and then the bold one printed on one page through a driver folder of the
// libraries (boldInMode1: the filter switched to graphics mode 1 between them, as a page of a
// model with item 1293 set is); the decoded page, its error set when anything failed.
SiImage printLines(const DjLibraries& libraries, FreeTypeText& plain, FreeTypeText& bold, bool boldInMode1)
{
    SiImage failed;
    ScratchDir dir;
    const std::string folder = dir.path("driver") + "/";
    std::string log;
    if (!dir.ok() || !DJ_PrepareFolder(folder, libraries, log)) {
        failed.error = "no driver folder: " + log;
        return failed;
    }
    DjDocument d;
    const bool open = DJ_OpenDocument(d, folder, log);
    const bool drawn = open && DDI_Call<PFN_DrvStartPage>(&d.driver, INDEX_DrvStartPage, &d.surface) == TRUE &&
                       plain.draw(d) &&
                       (!boldInMode1 ||
                        gsf_SetGraphicsMode(static_cast<PdevState*>(d.pdev)->drawing.filter, 1, 0) == 0) &&
                       bold.draw(d) && DDI_Call<PFN_DrvSendPage>(&d.driver, INDEX_DrvSendPage, &d.surface) == TRUE;
    std::vector<uint8_t> bytes;
    const bool closed = DJ_CloseDocument(d, &bytes);
    if (!drawn || !closed) {
        failed.error = "the page was not printed: " + log;
        return failed;
    }
    const SiJob job = SI_InspectJob(bytes.data(), bytes.size());
    if (job.error != "" || job.pages.size() != 1) {
        failed.error = "not one page: " + job.error + job.listing;
        return failed;
    }
    return SI_DecodePage(job.pages[0]);
}

} // namespace

TEST(TextRefereeTest, TextThroughTheRealDecomposerMatchesFreeTypesRendering)
{
    ASSERT_TRUE(pdevModels());
    FreeTypeFace face(ZEPH_REFEREE_FONT, kPixels);
    ASSERT_TRUE(face.ok()) << ZEPH_REFEREE_FONT;
    const std::u16string text = u"AgQR@&8Wes";
    FreeTypeText plain(face, text, {300, 400}, 7, 0);
    FreeTypeText bold(face, text, {300, 800}, 8, FO_SIM_BOLD);
    ASSERT_TRUE(plain.ok && bold.ok);
    // The host's model has no graphics-mode setting (item 1293): the page's filter takes mode 1 as
    // a page of a model with it set does, through the library's own filter and channel.
    const SiImage page = printLines(builtLibraries(), plain, bold, true);
    ASSERT_EQ(page.error, "");

    // The plain line's glyphs stand between 120 pixels above their baseline and 40 below.
    const RefereeInk plainInk = inkBetween(page, 280 + 94, 440 + 95);
    RefereeInk referee;
    ASSERT_TRUE(RefereePlace(face, plain.characters, plain.pageOrigins(), 0.0, plainInk, referee));
    // The 28.4 points of the cubics raised from the quadratics move edges by up to 1/16 pixel: a
    // few more edge pixels differ than between FreeType's own outline and rendering.
    EXPECT_EQ(RefereeAgreement(plainInk, referee, kEdgePercent), "");

    // At 12 points and 600 dpi in graphics mode 1 the emboldening value is 2 + 8 (1200 / 485
    // rounded, then 8 added): the decomposer sweeps a pen of 2/600 inch along the outline, which
    // makes each glyph 2 pixels wider and higher with its left and top edges kept. FreeType's
    // emboldening keeps the left and bottom edges, so its glyphs move down by the 2 pixels.
    FreeTypeFace emboldened(ZEPH_REFEREE_FONT, kPixels);
    emboldened.embolden(2.0, 2.0);
    const RefereeInk boldInk = inkBetween(page, 680 + 94, 850 + 95);
    RefereeInk boldReferee;
    ASSERT_TRUE(RefereePlace(emboldened, bold.characters, bold.pageOrigins(), 0.0, boldInk, boldReferee, 0.0,
                             2.0));
    EXPECT_EQ(RefereeAgreement(boldInk, boldReferee, kEdgePercent), "");
    // Simulated bold draws more ink than the plain line.
    EXPECT_GT(boldInk.size(), plainInk.size() * 11 / 10);
}

// Simulated bold outside graphics modes 1 and 2 draws bolder only with the resource file's
// emboldening base (string 18): printed without the file beside the library, the bold line is the
// plain line's ink; with it, each glyph is swept by a 2-pixel pen (12 points at 600 dpi).
TEST(TextRefereeTest, SimulatedBoldNeedsTheResourceFilesBase)
{
    ASSERT_TRUE(pdevModels());
    FreeTypeFace face(ZEPH_REFEREE_FONT, kPixels);
    ASSERT_TRUE(face.ok()) << ZEPH_REFEREE_FONT;
    const std::u16string text = u"AgQR@&8Wes";
    for (const bool withResources : {false, true}) {
        SCOPED_TRACE(withResources ? "with the resource file" : "without the resource file");
        DjLibraries libraries = builtLibraries();
        if (withResources)
            libraries.zephui = ZEPHUI_PATH;
        FreeTypeText plain(face, text, {300, 400}, 7, 0);
        FreeTypeText bold(face, text, {300, 800}, 8, FO_SIM_BOLD);
        ASSERT_TRUE(plain.ok && bold.ok);
        const SiImage page = printLines(libraries, plain, bold, false);
        ASSERT_EQ(page.error, "");
        const RefereeInk plainInk = inkBetween(page, 280 + 94, 440 + 95);
        const RefereeInk boldInk = inkBetween(page, 680 + 94, 850 + 95);
        ASSERT_FALSE(plainInk.empty());
        if (!withResources) {
            EXPECT_EQ(boldInk.size(), plainInk.size());
            continue;
        }
        FreeTypeFace emboldened(ZEPH_REFEREE_FONT, kPixels);
        emboldened.embolden(2.0, 2.0);
        RefereeInk boldReferee;
        ASSERT_TRUE(RefereePlace(emboldened, bold.characters, bold.pageOrigins(), 0.0, boldInk, boldReferee, 0.0,
                                 2.0));
        EXPECT_EQ(RefereeAgreement(boldInk, boldReferee, kEdgePercent), "");
        EXPECT_GT(boldInk.size(), plainInk.size() * 11 / 10);
    }
}
