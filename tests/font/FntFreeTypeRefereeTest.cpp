// FreeType referees the rasteriser: the same unhinted outlines of a DejaVu font at 100 px,
// drawn by the outline driver with the text path's mode and by FreeType's 1-bit renderer.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "FntTestKit.h"
#include "support/FreeTypeGlyphs.h"

namespace {

using Pixel = std::pair<int, int>;

// Counts p itself as well as its eight neighbours, so the answer is also true when ink holds p.
// The caller passes the set that lacks p, which leaves the neighbours to decide.
bool touches(const std::set<Pixel>& ink, Pixel p)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (ink.count({p.first + dx, p.second + dy}) != 0)
                return true;
    return false;
}

TEST(FreeTypeRefereeTest, GlyphsAt100PixelsMatchFreeTypesMonoRendering)
{
    FreeTypeFace face(ZEPH_REFEREE_FONT, 100);
    ASSERT_TRUE(face.ok()) << ZEPH_REFEREE_FONT;
    FntTestPool pool;
    FntOutlineDriver* driver = FNT_OutlineDriver_Create(pool.memory(), 600, 600);
    ASSERT_NE(driver, nullptr);
    const char32_t text[] = U"AaBgQRSW@&%8eis1/|,.-~";
    for (const char32_t* c = text; *c != 0; ++c) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(*c));
        OutlineBuilder outline;
        ASSERT_TRUE(face.outline(*c, outline));
        std::vector<Pixel> theirs;
        ASSERT_TRUE(face.monoPixels(*c, theirs));
        int32_t status = -1;
        GlyphImage image = rasterize(driver, outline, FNT_MODE_GLYPH_SPANS, &status);
        ASSERT_EQ(status, 0);

        std::set<Pixel> b(theirs.begin(), theirs.end());
        std::set<Pixel> a;
        // The image is addressed in the glyph's own pixel coordinates, not from zero, so the loops
        // start at its origin. That puts both sets in one coordinate system and lets them be
        // compared pixel by pixel.
        for (int y = image.originY; y < image.originY + image.rows; ++y)
            for (int x = image.originX; x < image.originX + image.cols; ++x)
                if (image.at(x, y) != 0)
                    a.insert({x, y});
        // Without this check two blank renderings would pass: the union would be empty and 0
        // mismatches is within 3 percent of 0.
        ASSERT_FALSE(b.empty());
        std::set<Pixel> all = a;
        all.insert(b.begin(), b.end());
        int mismatched = 0;
        for (const Pixel& p : all) {
            const bool inA = a.count(p) != 0;
            const bool inB = b.count(p) != 0;
            if (inA == inB)
                continue;
            ++mismatched;
            // A pixel drawn by one side only must lie next to ink of the other, so an outline may
            // shift by one pixel but no stray dot or missing stroke gets through.
            EXPECT_TRUE(touches(inA ? b : a, p))
                << "pixel " << p.first << "," << p.second << (inA ? " only ours" : " only FreeType's");
        }
        // Integer division rounds the allowance down: a union of 1000 pixels allows 30 mismatches,
        // one of 33 pixels allows none.
        EXPECT_LE(mismatched, static_cast<int>(all.size()) * 3 / 100)
            << mismatched << " of " << all.size() << "\n"
            << image.picture();
    }
    FNT_OutlineDriver_Destroy(driver);
}

} // namespace
