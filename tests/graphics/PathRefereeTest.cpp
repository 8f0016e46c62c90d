// The referee of the path calls: the host document's page of paths, drawn through libzephren.so's
// DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath into the real decomposer, prints the same
// page as the same drawings sent straight to the HB_* calls (written here by hand from what each
// DDI call means: the pen's width and dashes taken through the world transform, a region clip as
// the path of its rectangles, an ellipse as an ellipse), both decoded with jbigkit. The two roads
// may rasterise an edge differently (a wide line's outline, the Bézier of an ellipse against the
// decomposer's own), so pixels may differ only next to an edge of the other page, and few of them.
// The page's text goes through DrvTextOut under a region clip; its other road is the same glyph
// outline records drawn in the same clip.
#include <gtest/gtest.h>

#include "HostFolderFixture.h"

#include <string>
#include <vector>

#include "DdiJob.h"
#include "DdiPagePaths.h"
#include "DdiPageStraight.h"
#include "PdevModel.h"
#include "PageCompare.h"
#include "StraightJob.h"
#include "StreamInspector.h"
#include "ZephrenFolder.h"
#include "support/ScratchDir.h"

namespace {

// Differing pixels at most this share, in thousandths of the black ones.
constexpr long kEdgePerMille = 30;

// The page drawn straight into a job of the sample job's blocks.
std::vector<uint8_t> straightJob(const std::string& dir, std::string& log)
{
    return StraightPage(dir, log,
                        [&log](const SjEntries& hb, HB_Handle h) { return DJ_DrawPathPageStraight(hb, h, log); });
}

// Within margin pixels of the region (margin below 0: inside it by that many).
bool inRegion(const std::vector<RECTL>& region, LONG x, LONG y, LONG margin)
{
    for (const RECTL& r : region)
        if (x >= r.left - margin && x < r.right + margin && y >= r.top - margin && y < r.bottom + margin)
            return true;
    return false;
}

}

class PathRefereeTest : public HostFolderFixture {};

TEST_F(PathRefereeTest, ThePathPageThroughTheDdiPrintsAsTheSameDrawingSentStraight)
{
    const DjResult printed = DJ_PrintDrawnPages(folder, {DJ_DrawPathPage});
    ASSERT_TRUE(printed.ok) << printed.log;
    const std::vector<uint8_t>& ddiBytes = printed.job;
    const std::vector<uint8_t> straightBytes = straightJob(dir.path("") + "/", log);
    ASSERT_FALSE(straightBytes.empty()) << log;

    const DecodedPage ddi = PC_Decode(ddiBytes);
    const DecodedPage straight = PC_Decode(straightBytes);
    ASSERT_GT(straight.black, 100000) << "the page holds its drawings";
    // The pages place their origin by their own axis: the drawings are compared where they lie.
    EXPECT_NEAR(ddi.right - ddi.left, straight.right - straight.left, 2);
    EXPECT_NEAR(ddi.bottom - ddi.top, straight.bottom - straight.top, 2);
    const LONG dx = ddi.left - straight.left, dy = ddi.top - straight.top;
    // The straight page's origin is its corner; the driver's surface begins at the printable
    // area, 4 mm (94.5 pixels) in.
    EXPECT_NEAR(dx, 94.5, 1.0);
    EXPECT_NEAR(dy, 94.5, 1.0);
    const PageDifference d = PC_Compare(straight, ddi, dx, dy, 1);
    EXPECT_EQ(d.awayFromEdges, 0) << "pixels differ only next to an edge: " << d.where;
    EXPECT_LE(d.differing * 1000, kEdgePerMille * straight.black) << d.differing << " of " << straight.black;

    // The clipped text printed through DrvTextOut: ink inside its region, cut strokes reaching the
    // region's top edge, none around it where the unclipped glyphs stand.
    const DjClippedText& text = DJ_PathPageText();
    long inside = 0, outside = 0, atTop = 0;
    const RECTL& first = text.clip[0];
    for (LONG y = text.origin.y - text.pixels; y < text.origin.y + text.pixels / 2; ++y)
        for (LONG x = text.origin.x - text.pixels; x < text.origin.x + LONG(text.text.size()) * text.pixels; ++x) {
            if (!ddi.at(x + dx, y + dy))
                continue;
            if (inRegion(text.clip, x, y, -1)) {
                ++inside;
                atTop += y < first.top + 2 && x < first.right ? 1 : 0;
            } else if (!inRegion(text.clip, x, y, 1)) {
                ++outside;
            }
        }
    EXPECT_GT(inside, 20000) << "the text is printed";
    EXPECT_GT(atTop, 20) << "the region cuts the glyphs' tops";
    EXPECT_EQ(outside, 0) << "nothing is printed outside the region";
}
