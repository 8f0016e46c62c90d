// A document drawn through libzephren.so's DDI entry points, loaded by the engine harness, comes
// out through libzephdec.so as one captured print job; the stream inspector reads it whole and
// jbigkit decodes every page, which must be black exactly in its rectangle moved by the
// printable offset and white elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DdiJob.h"
#include "PdevModel.h"
#include "StreamInspector.h"
#include "ZephrenFolder.h"
#include "support/ScratchDir.h"

namespace {

// A4 at 600 dpi as the KWM stream carries it: the width padded to whole 32-pixel words.
constexpr uint32_t kPageWidth = 4992;
constexpr uint32_t kPageHeight = 7016;
// 4 mm of printable offset at 600 dpi: 40 x 600 / 254 = 94.49 pixels.
constexpr double kOffset = 40.0 * 600.0 / 254.0;
// The job trailer: ESC %-12345X, "@EOJO", LF.
constexpr size_t kTrailerLength = 9 + 5 + 1;

bool black(const SiImage& image, uint32_t x, uint32_t y)
{
    const size_t row = (image.width + 7) / 8;
    return ((image.bitmap[y * row + x / 8] >> (7 - x % 8)) & 1) != 0;
}

struct Box {
    long left = -1, top = -1, right = -1, bottom = -1; // inclusive
    long count = 0;
};

Box blackBox(const SiImage& image)
{
    Box box;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (black(image, x, y)) {
                if (box.count++ == 0)
                    box = {long(x), long(y), long(x), long(y), 1};
                box.left = std::min(box.left, long(x));
                box.right = std::max(box.right, long(x));
                box.top = std::min(box.top, long(y));
                box.bottom = std::max(box.bottom, long(y));
            }
    return box;
}

}

TEST(DdiRoadTest, ADocumentThroughTheDdiEntriesComesOutAsOnePrinterJob)
{
    // The test process's own common library binds the accessor of the test models' folder.
    ASSERT_TRUE(pdevModels());
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string folder = dir.path("driver") + "/";
    std::string log;
    ASSERT_TRUE(DJ_PrepareFolder(folder, builtLibraries(), log))
        << log;
    const std::vector<DjRect> pages = DJ_SampleDocument();
    ASSERT_EQ(pages.size(), 3u);
    const DjResult result = DJ_PrintDocument(folder, pages);
    ASSERT_TRUE(result.ok) << result.log;

    const SiJob job = SI_InspectJob(result.job.data(), result.job.size());
    ASSERT_EQ(job.error, "") << job.listing;
    const std::string header(result.job.begin(), result.job.begin() + long(job.headerLength));
    EXPECT_EQ(header.rfind("\x1b%-12345X@PJL JOB MODE=PRINTER\n", 0), 0u) << header;
    EXPECT_EQ(job.trailerLength, kTrailerLength);
    EXPECT_EQ(std::string(result.job.end() - long(kTrailerLength), result.job.end()), "\x1b%-12345X@EOJO\n");
    ASSERT_EQ(job.pages.size(), 3u);
    // Each page's attribute list names A4 (0x94 = 2) and no custom size (no 0x95).
    EXPECT_NE(job.listing.find("94=2 9C=5"), std::string::npos) << job.listing;
    EXPECT_EQ(job.listing.find("95="), std::string::npos) << job.listing;
    for (size_t i = 0; i < pages.size(); ++i) {
        const SiImage image = SI_DecodePage(job.pages[i]);
        ASSERT_EQ(image.error, "") << "page " << i + 1;
        EXPECT_EQ(image.width, kPageWidth);
        EXPECT_EQ(image.height, kPageHeight);
        const Box box = blackBox(image);
        const DjRect& r = pages[i];
        // The surface's rectangle, right and bottom excluded, moved by the printable offset.
        EXPECT_LE(std::fabs(box.left - (r.left + kOffset)), 1.0) << "page " << i + 1;
        EXPECT_LE(std::fabs(box.top - (r.top + kOffset)), 1.0) << "page " << i + 1;
        EXPECT_LE(std::fabs(box.right + 1 - (r.right + kOffset)), 1.0) << "page " << i + 1;
        EXPECT_LE(std::fabs(box.bottom + 1 - (r.bottom + kOffset)), 1.0) << "page " << i + 1;
        // Solid inside, white outside: the black pixels fill their box exactly.
        EXPECT_EQ(box.count, (box.right - box.left + 1) * (box.bottom - box.top + 1)) << "page " << i + 1;
    }
}
