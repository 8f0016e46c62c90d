// The fallback render: with output files in the page record the page goes into the intermediate
// pass in the list's own 32-bit layout, whatever the caller asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "RndTestRig.h"

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 6;

struct FallbackCase {
    const char* name;
    int32_t colourKind;
    int32_t nonCopy;
    uint32_t colour;
    const char* row;  // row 2 as the intermediate formatter got it
    int32_t type;
};

const FallbackCase kCases[] = {
    // Red, green, blue stored red first; the spooled page keeps the Renderer's blue-first bytes.
    {"RGB page", 0, 0, DlBuilder::Rgb(0x11, 0x22, 0x33), "0-9:3:ffffff00 10-19:0:33221100 20-63:3:ffffff00", 0},
    {"RGB page with raster operations", 0, 1, DlBuilder::Rgb(0x11, 0x22, 0x33),
     "0-9:3:ffffff00 10-19:0:33221100 20-63:3:ffffff00", 2},
    // Cyan, magenta, yellow, black from the top byte down; spooled black first.
    {"four-ink page", 2, 0, DlBuilder::Rgb(0x0A, 0x14, 0x1E, 0x28),
     "0-9:3:00000000 10-19:0:281e140a 20-63:3:00000000", 0},
};

}  // namespace

TEST(RndFallbackTest, APageWithOutputFilesGoesToTheIntermediatePassInTheListsLayout)
{
    for (const FallbackCase& c : kCases) {
        SCOPED_TRACE(c.name);
        RndRig rig(kWidth, kHeight);
        DlBuilder list(kWidth, kHeight, c.colourKind);
        list.page().nonCopy = c.nonCopy;
        list.page().partialRender = 1;
        FILE* a = std::tmpfile();
        FILE* b = std::tmpfile();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        list.page().outputA = a;
        list.page().outputB = b;
        list.rectangle(1, 2, 1, 10, 19, c.colour);
        // The fallback passes no format and no output location.
        ASSERT_EQ(RND_RenderPage(rig.renderer, rig.distributor, &list.page(), nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(rig.output.startPages, 0);
        EXPECT_EQ(rig.intermediate.startPages, 1);
        EXPECT_EQ(rig.intermediate.endPages, 1);
        EXPECT_EQ(rig.intermediate.startPlanes, 1);
        EXPECT_EQ(rig.intermediate.endPlanes, 1);
        const EsPixelFormat& f = rig.intermediate.format;
        EXPECT_EQ(f.colourSpace, 2);
        EXPECT_EQ(f.components, 4);
        EXPECT_EQ(f.alphaPosition, 2);
        EXPECT_EQ(f.componentOrder, 1);
        EXPECT_EQ(rig.intermediate.output.first, fileno(a));
        EXPECT_EQ(rig.intermediate.output.second, fileno(b));
        EXPECT_EQ(rig.intermediate.input.first, -1);
        EXPECT_EQ(rig.intermediate.extents.fallbackTaken, 1);
        ASSERT_EQ(rig.intermediate.rows.size(), size_t(kHeight));
        EXPECT_EQ(rig.intermediate.text(2), c.row);
        EXPECT_TRUE(RndLogged("RND : type " + std::to_string(c.type) + ", w 64, h 6, colorspace 2, bytes 4, order 1 \n"));
        std::fclose(a);
        std::fclose(b);
    }
}
