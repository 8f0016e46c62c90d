// The page of bit-block transfers (tools/ddi_host/DdiPageImages.cpp) printed through
// libzephren.so's DDI calls into the real decomposer and decoded with jbigkit: every region prints
// what its call means - checks and stripes of black and white exactly, away from a band of two
// pixels at each cell edge where the decomposer's sampling of a stretched image may fall either
// way; inverted, masked and pattern regions their black and white; red, green and blue images the
// same grey as brushes of their colour. With image rotation on, the large images go turned and
// the page prints the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DdiPageImages.h"
#include "Memory.h"
#include "PdevModel.h"
#include "StreamInspector.h"
#include "ZephrenFolder.h"
#include "pdev_State.h"
#include "rot_Rotate.h"
#include "support/ScratchDir.h"

namespace {

// 4 mm of printable offset at 600 dpi.
constexpr LONG kOffset = 94;
// The band at each cell edge (and region edge) left out of the exact comparison.
constexpr LONG kEdge = 2;

bool black(const SiImage& page, LONG x, LONG y)
{
    const size_t row = (page.width + 7) / 8;
    x += kOffset;
    y += kOffset;
    return ((page.bitmap[static_cast<size_t>(y) * row + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1) != 0;
}

bool nearEdge(LONG v, LONG cell)
{
    const LONG m = v % cell;
    return m < kEdge || m >= cell - kEdge;
}

// Pixels of the region that print other than its call means.
long wrongPixels(const SiImage& page, const DjRegion& r)
{
    long wrong = 0;
    for (LONG y = r.rect.top + kEdge; y < r.rect.bottom - kEdge; ++y)
        for (LONG x = r.rect.left + kEdge; x < r.rect.right - kEdge; ++x) {
            const LONG dx = x - r.rect.left, dy = y - r.rect.top;
            bool expect = r.ink == DjInk::Black;
            if (r.ink == DjInk::Stripes || r.ink == DjInk::Checks) {
                if (nearEdge(dx, r.cell) || (r.ink == DjInk::Checks && nearEdge(dy, r.cell)))
                    continue;
                expect = ((dx / r.cell + (r.ink == DjInk::Checks ? dy / r.cell : 0)) & 1) == 0;
            }
            wrong += black(page, x, y) != expect ? 1 : 0;
        }
    return wrong;
}

long inkPerMille(const SiImage& page, const DjRect& r)
{
    long ink = 0, all = 0;
    for (LONG y = r.top + 16; y < r.bottom - 16; ++y)
        for (LONG x = r.left + 16; x < r.right - 16; ++x, ++all)
            ink += black(page, x, y) ? 1 : 0;
    return ink * 1000 / all;
}

// The page drawn on a job that turns its large images: the rotation buffer the job start gives
// rotating jobs.
bool drawTurned(DjDocument& d, std::string& log)
{
    auto* pdev = static_cast<PdevState*>(d.pdev);
    if (pdev->drawing.rotationBuffer == nullptr)
        pdev->drawing.rotationBuffer = static_cast<RotationBuffer*>(GlobalAlloc(GPTR, sizeof(RotationBuffer)));
    return DJ_DrawImagesPage(d, log);
}

SiImage printPage(const std::string& folder, DjPageDrawing draw)
{
    const DjResult result = DJ_PrintDrawnPages(folder, {draw});
    EXPECT_TRUE(result.ok) << result.log;
    const SiJob job = SI_InspectJob(result.job.data(), result.job.size());
    EXPECT_EQ(job.error, "") << job.listing;
    if (job.pages.size() != 1) {
        ADD_FAILURE() << job.pages.size() << " pages";
        return {};
    }
    return SI_DecodePage(job.pages[0]);
}

}

TEST(BltRefereeTest, ThePageOfBlitsPrintsWhatEachCallMeansTurnedOrNot)
{
    ASSERT_TRUE(pdevModels());
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string folder = dir.path("driver") + "/";
    std::string log;
    ASSERT_TRUE(DJ_PrepareFolder(folder, builtLibraries(), log)) << log;
    const SiImage pages[2] = {printPage(folder, DJ_DrawImagesPage), printPage(folder, drawTurned)};
    const std::vector<DjRegion>& regions = DJ_ImageRegions();
    for (int turned = 0; turned < 2; ++turned) {
        const SiImage& page = pages[turned];
        ASSERT_EQ(page.error, "");
        ASSERT_FALSE(page.bitmap.empty());
        for (size_t i = 0; i < regions.size(); ++i) {
            const DjRegion& r = regions[i];
            SCOPED_TRACE(std::string(r.what) + (turned != 0 ? ", turned" : ""));
            if (r.ink != DjInk::Grey) {
                EXPECT_EQ(wrongPixels(page, r), 0);
                continue;
            }
            const long ink = inkPerMille(page, r.rect);
            EXPECT_GT(ink, 50);
            EXPECT_LT(ink, 950);
            if (r.sameGreyAs >= 0) {
                EXPECT_NEAR(ink, inkPerMille(page, regions[static_cast<size_t>(r.sameGreyAs)].rect), 10);
            }
            if (turned != 0) {
                EXPECT_NEAR(ink, inkPerMille(pages[0], r.rect), 10);
            }
        }
    }
    // Red, green and blue print three different greys.
    const long red = inkPerMille(pages[0], regions[13].rect), green = inkPerMille(pages[0], regions[15].rect),
               blue = inkPerMille(pages[0], regions[17].rect);
    EXPECT_GT(std::labs(red - green), 30);
    EXPECT_GT(std::labs(green - blue), 30);
    EXPECT_GT(std::labs(red - blue), 30);
}
