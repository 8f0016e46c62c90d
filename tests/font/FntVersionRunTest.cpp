// The OS version code as text runs see it, each code in a process of its own (the engine takes
// the code when it is made): code 2 fills in the default style flags and draws turned TextOut
// glyphs from 24-bit bitmaps, code 4 keeps every font off the outline path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "FntRunFixture.h"
#include "FNT_GlyphCache.h"
#include "FNT_FontCache.h"
#include "System.h"
#include "support/GlyphReferee.h"

namespace {

// The run fixture's steps inside a child process; failures are printed and make the exit code.
class VersionRun : public FntRunTest {
public:
    void TestBody() override {}
    static void addFaces() { SetUpTestSuite(); }
    static void resetFaces() { TearDownTestSuite(); }
    bool ok = true;
    void check(bool good, const char* what)
    {
        if (!good) {
            std::fprintf(stderr, "failed: %s\n", what);
            ok = false;
        }
    }
    Pixels run(const Font& f, const Run& r)
    {
        check(setFont(f) == 0, "font");
        double at[2] = {600, 300};
        check(draw(r, at) == 0, "run");
        Pixels drawn = finish();
        startPage();
        return drawn;
    }
    void code2()
    {
        VersionRun& t = *this;
        FntRunTest::SetUp();
        t.check(t.state()->osVersion == 2 && t.state()->defaultStyleFlags == 3, "code 2 and its style default");
        // A small italic font turned by 90 degrees: the default style sends it to TextOut.
        Font f;
        f.height = -40;
        f.italic = 1;
        f.escapement = 900;
        const Run r = ascii("Ab", 40);
        const Pixels deep = t.run(f, r);
        t.check(t.state()->outlineCapable == 0 && t.state()->font.style == 3, "TextOut path, style 3");
        t.check(!deep.empty(), "24-bit glyphs print");
        // A quarter turn counter-clockwise reaches GDI as escapement 2700: the run goes down the
        // page from the origin (600, 300) with the glyphs' tops towards +x, so "Ab" (about 30
        // pixels high, 65 long) stands taller than wide, right of and below the origin. Unturned
        // it would lie wide and above it; turned the other way, above and left of it.
        int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
        for (const auto& [x, y] : deep) {
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        t.check(maxY - minY >= 50 && maxX - minX >= 20, "the run is drawn whole");
        t.check(maxY - minY > 3 * (maxX - minX) / 2, "the turned run is taller than wide");
        t.check(minX >= 598 && maxX <= 640 && minY >= 298 && maxY <= 380,
                "the turned run lies below and right of its origin");
        if (!t.ok)
            std::fprintf(stderr, "ink x %d..%d, y %d..%d\n", minX, maxX, minY, maxY);
        t.state()->osVersion = 6;
        const Pixels flat = t.run(f, r);
        // The same run from 1-bit bitmaps: as many pixels, each within a pixel of the other's ink
        // (the font service renders the two depths separately).
        bool near = deep.size() == flat.size();
        for (const auto& p : deep)
            near = near && RefereeTouches(flat, p);
        for (const auto& p : flat)
            near = near && RefereeTouches(deep, p);
        t.check(near, "24-bit and 1-bit TextOut agree");
        if (!near)
            std::fprintf(stderr, "%s\n", difference(deep, flat).c_str());
        FntRunTest::TearDown();
        // No exit handlers: the child reports by its code alone.
        _exit(t.ok && !testing::Test::HasFailure() ? 0 : 1);
    }

    void code4()
    {
        VersionRun& t = *this;
        FntRunTest::SetUp();
        t.check(t.state()->osVersion == 4 && t.state()->noOutline == 1, "code 4 and its no-outline flag");
        Font f;  // an outline face at 100 pixels
        const Pixels drawn = t.run(f, ascii("Ab", 80));
        t.check(t.state()->outlineCapable == 0, "TextOut path");
        t.check(!drawn.empty(), "glyphs print");
        t.check(FNT_GlyphCache_LiveEntries(t.state()->fontCache->glyphs) == 0, "TextOut glyphs are not cached");
        FntRunTest::TearDown();
        // No exit handlers: the child reports by its code alone.
        _exit(t.ok && !testing::Test::HasFailure() ? 0 : 1);
    }
};

void asCode2()
{
    PLT_SetOsVersion({1, 4, 10, 1, 0});
    VersionRun t;
    t.code2();
}

void asCode4()
{
    PLT_SetOsVersion({2, 4, 0, 1, 0});
    VersionRun t;
    t.code4();
}

TEST(FntVersionRunTest, Code2DrawsTurnedTextOutGlyphsFrom24BitBitmaps)
{
    VersionRun::addFaces();
    EXPECT_EXIT(asCode2(), ::testing::ExitedWithCode(0), "");
    VersionRun::resetFaces();
}

TEST(FntVersionRunTest, Code4KeepsEveryFontOnTextOut)
{
    VersionRun::addFaces();
    EXPECT_EXIT(asCode4(), ::testing::ExitedWithCode(0), "");
    VersionRun::resetFaces();
}

} // namespace
