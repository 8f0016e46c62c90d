// Red, green and blue brushes, solid and as 8 x 8 raster patterns realised through the library's
// DrvRealizeBrush, filled through libzephren.so's DrvBitBlt into the real decomposer: decoded with
// jbigkit, the solid and the pattern square of one colour print the same grey (the same share of
// black dots), and the three colours print three different greys, so no road turned red and blue
// round where another did not.
#include <gtest/gtest.h>

#include "HostFolderFixture.h"

#include <string>
#include <vector>

#include "DdiFontHost.h"
#include "DdiJob.h"
#include "PdevModel.h"
#include "StreamInspector.h"
#include "ZephrenFolder.h"
#include "support/ScratchDir.h"

namespace {

constexpr ROP4 kPatCopy = 0xF0F0;
// 4 mm of printable offset at 600 dpi.
constexpr LONG kOffset = 94;
constexpr LONG kSide = 400;

// An 8 x 8 24-bit pattern of one engine colour (0x00RRGGBB: blue, green, red in memory).
struct SolidPattern {
    explicit SolidPattern(ULONG colour) : bytes(8 * 24)
    {
        for (size_t i = 0; i < bytes.size(); i += 3) {
            bytes[i] = static_cast<BYTE>(colour);
            bytes[i + 1] = static_cast<BYTE>(colour >> 8);
            bytes[i + 2] = static_cast<BYTE>(colour >> 16);
        }
        surface.sizlBitmap = {8, 8};
        surface.iBitmapFormat = BMF_24BPP;
        surface.lDelta = 24;
        surface.pvScan0 = bytes.data();
        surface.fjBitmap = BMF_TOPDOWN;
    }
    std::vector<BYTE> bytes;
    SURFOBJ surface{};
};

bool fill(DjDocument& d, const RECTL& rect, BRUSHOBJ* brush)
{
    POINTL origin{0, 0};
    return DDI_Call<PFN_DrvBitBlt>(&d.driver, INDEX_DrvBitBlt, &d.surface, static_cast<SURFOBJ*>(nullptr),
                                   static_cast<SURFOBJ*>(nullptr), static_cast<CLIPOBJ*>(nullptr),
                                   static_cast<XLATEOBJ*>(nullptr), const_cast<RECTL*>(&rect),
                                   static_cast<POINTL*>(nullptr), static_cast<POINTL*>(nullptr), brush, &origin,
                                   kPatCopy) == TRUE;
}

// Black dots per thousand inside a square, a margin of 16 pixels kept from its edges.
long inkPerMille(const SiImage& page, const RECTL& r)
{
    const size_t row = (page.width + 7) / 8;
    long ink = 0, all = 0;
    for (LONG y = r.top + kOffset + 16; y < r.bottom + kOffset - 16; ++y)
        for (LONG x = r.left + kOffset + 16; x < r.right + kOffset - 16; ++x, ++all)
            ink += (page.bitmap[static_cast<size_t>(y) * row + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
    return all != 0 ? ink * 1000 / all : -1;
}

}

class BrushRefereeTest : public HostFolderFixture {};

TEST_F(BrushRefereeTest, SolidAndPatternBrushesOfAColourPrintTheSameGrey)
{
    DjDocument d;
    const bool open = DJ_OpenDocument(d, folder, log);
    EXPECT_TRUE(open) << log;
    const ULONG colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<SolidPattern> patterns;
    for (ULONG c : colours)
        patterns.emplace_back(c);
    DdiXlate identity{};
    identity.translate = DDI_XlateIdentity;
    std::vector<DdiBrush> rasters(3);
    RECTL solidRects[3], rasterRects[3];
    bool drawn = open && DDI_Call<PFN_DrvStartPage>(&d.driver, INDEX_DrvStartPage, &d.surface) == TRUE;
    for (int i = 0; i < 3 && drawn; ++i) {
        solidRects[i] = {200 + 500 * i, 200, 200 + 500 * i + kSide, 200 + kSide};
        rasterRects[i] = {200 + 500 * i, 800, 200 + 500 * i + kSide, 800 + kSide};
        BRUSHOBJ solid{colours[i], nullptr, 0};
        DdiBrush& raster = rasters[static_cast<size_t>(i)];
        raster.bo = {0xFFFFFFFF, nullptr, 0};
        raster.realize = reinterpret_cast<decltype(raster.realize)>(DDI_Entry(&d.driver, INDEX_DrvRealizeBrush));
        raster.target = &d.surface;
        raster.pattern = &patterns[static_cast<size_t>(i)].surface;
        raster.xlate = &identity.xo;
        raster.hatch = 6;
        drawn = raster.realize != nullptr && fill(d, solidRects[i], &solid) && fill(d, rasterRects[i], &raster.bo);
    }
    drawn = drawn && DDI_Call<PFN_DrvSendPage>(&d.driver, INDEX_DrvSendPage, &d.surface) == TRUE;
    EXPECT_TRUE(drawn);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(DJ_CloseDocument(d, &bytes));
    for (DdiBrush& b : rasters)
        if (b.bo.pvRbrush != nullptr)
            EngFreeMem(b.bo.pvRbrush);
    ASSERT_TRUE(drawn);

    const SiJob job = SI_InspectJob(bytes.data(), bytes.size());
    ASSERT_EQ(job.error, "") << job.listing;
    ASSERT_EQ(job.pages.size(), 1u);
    const SiImage page = SI_DecodePage(job.pages[0]);
    ASSERT_EQ(page.error, "");
    long solid[3], raster[3];
    for (int i = 0; i < 3; ++i) {
        solid[i] = inkPerMille(page, solidRects[i]);
        raster[i] = inkPerMille(page, rasterRects[i]);
        EXPECT_GT(solid[i], 0) << i;
        EXPECT_LT(solid[i], 1000) << i;
        // The halftone of one grey over the same area: the same share within a dot in a hundred.
        EXPECT_NEAR(solid[i], raster[i], 10) << "colour " << i;
    }
    EXPECT_GT(std::abs(solid[0] - solid[2]), 30) << "red and blue print different greys";
    EXPECT_GT(std::abs(solid[0] - solid[1]), 30);
    EXPECT_GT(std::abs(solid[1] - solid[2]), 30);
}
