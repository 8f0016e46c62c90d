// The page of bit-block transfers (tools/ddi_host/DdiPageImages.cpp) printed through
// libzephren.so's DDI calls into the real decomposer and decoded with jbigkit, with image rotation
// off and on. It prints the same page as the same drawing sent straight to the HB_* calls, written
// here by hand from what each DDI call means: pixel for pixel, but for few pixels within two of
// an edge, where the roads may sample an image's edge or round a clip's edge differently.
// Each region also prints what its call means - checks and stripes of black and white exactly,
// away from a band of two pixels at each cell edge (the masked image's stripes too); inverted
// regions their black and white; red, green and blue images the same grey as brushes of their colour, three greys apart.
#include <gtest/gtest.h>

#include "HostFolderFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DdiPageImages.h"
#include "DdiPageStraight.h"
#include "Memory.h"
#include "PageCompare.h"
#include "PdevModel.h"
#include "StraightJob.h"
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
// Against the straight page: a pixel may differ when a pixel of its other colour lies within this
// band in either page (an image's edge sampled, or a clip's edge rounded, a pixel apart; a sliver
// of a cell that one road's clip keeps), and differing pixels are at most this share of the black
// ones, in thousandths.
constexpr long kEdgeBand = 2;
constexpr long kEdgePerMille = 5;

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

bool inClip(const std::vector<RECTL>& clip, LONG x, LONG y)
{
    for (const RECTL& c : clip)
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom)
            return true;
    return clip.empty();
}

// Pixels of the region that print other than its call means (white outside its clip).
long wrongPixels(const SiImage& page, const DjRegion& r, const std::vector<RECTL>& clip)
{
    long wrong = 0;
    for (LONG y = r.rect.top + kEdge; y < r.rect.bottom - kEdge; ++y)
        for (LONG x = r.rect.left + kEdge; x < r.rect.right - kEdge; ++x) {
            const LONG dx = x - r.rect.left, dy = y - r.rect.top;
            bool expect = r.ink == DjInk::Black;
            if (r.ink == DjInk::Stripes || r.ink == DjInk::Checks) {
                if (nearEdge(dx, r.cell) || (r.ink == DjInk::Checks && nearEdge(dy, r.cell)))
                    continue;
                expect = ((dx / r.cell + (r.ink == DjInk::Checks ? dy / r.cell : 0)) & 1) == 0 && inClip(clip, x, y);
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

// The page's drawing sent straight to the HB_* calls, written from what each DDI call of the page
// means. Sources are 80 x 80 in cells of 10, drawn four times larger; rows are packed top-down.
constexpr int kSource = 80;
// The surface begins at the printable area, 4 mm in from the paper's corner.
constexpr float kPrintableOffset = 40 * 600 / 254.0f;
constexpr int kSourceCell = 10;
constexpr uint8_t kInk[3] = {0, 0, 0};
constexpr uint8_t kPaper[3] = {0xFF, 0xFF, 0xFF};

struct Straight {
    const SjEntries& hb;
    HB_Handle h;
    bool ok = true;
    void call(int32_t rc) { ok = ok && rc == 0; }
    void rect(const DjRect& r)
    {
        call(hb.SetFillMode(h, 1));
        call(hb.SetDrawMode(h, 2));
        call(hb.DrawRectangle(h, float(r.left), float(r.top), float(r.right), float(r.bottom), 1));
    }
    // A solid rectangle of the colour under copy-pen.
    void fill(const DjRect& r, const uint8_t* rgb)
    {
        call(hb.SetRopMode(h, 1, 13));
        call(hb.SetSolidColor(h, 2, 4, rgb));
        rect(r);
    }
    // A source of kSource x kSource pixels stretched into r under the ROP3.
    void image(const DjRect& r, int rop3, uint16_t space, uint16_t depth, const std::vector<uint8_t>& palette,
               const std::vector<uint8_t>& rows)
    {
        call(hb.SetRopMode(h, 2, rop3));
        const float a = float(kSource) / float(r.right - r.left), d = float(kSource) / float(r.bottom - r.top);
        const uint16_t entries = uint16_t(palette.size() / 3);
        call(hb.DrawImage(h, float(r.left), float(r.top), a, 0, 0, d, 0, 0, kSource, kSource, 0, 0, 0, 1, space, 8,
                          entries, uint32_t(palette.size()), palette.empty() ? nullptr : palette.data(), 1, depth,
                          1, uint32_t(rows.size()), nullptr, rows.data(), nullptr));
    }
};

// Cell (x / cell, y / cell) is black when the sum of its indices is even (checks) or its column is
// (stripes).
bool blackCell(int x, int y, int cell, bool checks)
{
    return ((x / cell + (checks ? y / cell : 0)) & 1) == 0;
}

// Rows of bits pixels: black and white as index 0 and 1 up to 8 bits, as RGB above.
std::vector<uint8_t> rowsOf(int bits, bool checks)
{
    const size_t stride = (size_t(bits) * kSource + 7) / 8;
    std::vector<uint8_t> rows(stride * kSource, 0);
    for (int y = 0; y < kSource; ++y)
        for (int x = 0; x < kSource; ++x) {
            const bool black = blackCell(x, y, kSourceCell, checks);
            uint8_t* row = rows.data() + stride * size_t(y);
            if (bits == 24) {
                std::memset(row + 3 * x, black ? 0 : 0xFF, 3);
            } else if (!black) {
                const int bit = x * bits + bits - 1;
                row[bit / 8] |= uint8_t(0x80 >> (bit % 8));
            }
        }
    return rows;
}

// A palette of count RGB entries: black, white, a middle grey for the rest.
std::vector<uint8_t> paletteOf(int count)
{
    std::vector<uint8_t> p(3 * size_t(count), 0x80);
    std::memcpy(p.data(), kInk, 3);
    std::memcpy(p.data() + 3, kPaper, 3);
    return p;
}

// A mask of 1 bits where the cells are black.
std::vector<uint8_t> maskOf(int side, int cell)
{
    const size_t stride = (size_t(side) + 7) / 8;
    std::vector<uint8_t> bits(stride * size_t(side), 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (blackCell(x, y, cell, false))
                bits[stride * size_t(y) + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    return bits;
}

DjRect unite(const DjRect& a, const DjRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool drawStraight(const SjEntries& hb, HB_Handle h)
{
    const std::vector<DjRegion>& regions = DJ_ImageRegions();
    Straight s{hb, h};
    s.call(hb.SetAxis(h, 1, 0, 0, 1, kPrintableOffset, kPrintableOffset));
    // Source copy of 24-bit checks.
    s.image(regions[0].rect, 0xCC, 4, 8, {}, rowsOf(24, true));
    // Stripes XORed onto black: where the source is white the black turns white.
    s.fill(regions[1].rect, kInk);
    s.image(regions[1].rect, 0x66, 4, 8, {}, rowsOf(24, false));
    // 0xB8 with a black brush: the brush where the 1-bit source is black, the page elsewhere; a
    // source of only black and white is an image mask in the brush's colour.
    s.call(hb.SetRopMode(h, 1, 13));
    s.call(hb.SetSolidColor(h, 2, 4, kInk));
    {
        const DjRect& r = regions[2].rect;
        const std::vector<uint8_t> mask = maskOf(kSource, kSourceCell);
        s.call(hb.DrawImageMask(h, float(r.left), float(r.top), float(kSource) / float(r.right - r.left), 0, 0,
                                float(kSource) / float(r.bottom - r.top), 0, 0, kSource, kSource, 0,
                                uint32_t(mask.size()), mask.data()));
    }
    // Destination inverted over white and over black.
    s.fill(regions[4].rect, kInk);
    s.call(hb.SetRopMode(h, 1, 6));
    s.rect(unite(regions[3].rect, regions[4].rect));
    // 0xCCAA under a mask of stripes: the black source where the mask is 0, the page (white)
    // where it is 1, drawn as black ink through the stripes.
    {
        const DjRect& r = regions[5].rect;
        const int side = int(r.right - r.left);
        const std::vector<uint8_t> stripes = maskOf(side, int(regions[5].cell));
        s.call(hb.SetRopMode(h, 1, 13));
        s.call(hb.SetSolidColor(h, 2, 4, kInk));
        s.call(hb.DrawImageMask(h, float(r.left), float(r.top), 1, 0, 0, 1, 0, 0, uint16_t(side), uint16_t(side), 0,
                                uint32_t(stripes.size()), stripes.data()));
    }
    // An 8 x 8 brush of four black columns and four white ones, copied and XORed onto black. The
    // job draws brushes at 200 dpi (its pattern resolution), three of the page's pixels a brush
    // pixel: stripes of 12. The decomposer lays a brush out from the paper's corner on both roads,
    // not from the surface's origin 4 mm in.
    const std::vector<uint8_t> tile = maskOf(24, 12);
    const HB_IntPoint origin{0, 0};
    s.call(hb.SetMaskPattern(h, &origin, 2, 4, 4, 0, kInk, kPaper, 2, 24, 24, tile.data()));
    s.call(hb.SetRopMode(h, 1, 13));
    s.rect(regions[6].rect);
    s.fill(regions[7].rect, kInk);
    s.call(hb.SetMaskPattern(h, &origin, 2, 4, 4, 0, kInk, kPaper, 2, 24, 24, tile.data()));
    s.call(hb.SetRopMode(h, 1, 7));
    s.rect(regions[7].rect);
    // Checks of 1, 4, 8 bits (indexed, palettes of 2, 16 and 256 entries), 24 and 32 bits (the
    // latter's fourth byte unused: the same RGB pixels), two of them in their clips.
    const int bits[5] = {1, 4, 8, 24, 24};
    for (int i = 0; i < 5; ++i) {
        const bool indexed = bits[i] <= 8;
        const std::vector<RECTL>& clip = DJ_ImageClip(size_t(8 + i));
        if (!clip.empty())
            s.ok = s.ok && DJ_StraightRegionClip(hb, h, clip);
        s.image(regions[size_t(8 + i)].rect, 0xCC, indexed ? 11 : 4, uint16_t(indexed ? bits[i] : 8),
                indexed ? paletteOf(1 << bits[i]) : std::vector<uint8_t>{}, rowsOf(bits[i], true));
        if (!clip.empty())
            s.call(hb.InitClip(h));
    }
    // Red, green and blue images beside brushes of their colours.
    const uint8_t colours[3][3] = {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}};
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> rows(size_t(kSource) * kSource * 3);
        for (size_t p = 0; p < rows.size(); p += 3) {
            rows[p] = colours[i][2]; // stored blue, green, red
            rows[p + 1] = colours[i][1];
            rows[p + 2] = colours[i][0];
        }
        s.image(regions[size_t(13 + 2 * i)].rect, 0xCC, 4, 8, {}, rows);
        s.fill(regions[size_t(14 + 2 * i)].rect, colours[i]);
    }
    return s.ok;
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

class BltRefereeTest : public HostFolderFixture {};

TEST_F(BltRefereeTest, ThePageOfBlitsPrintsWhatEachCallMeansTurnedOrNot)
{
    const SiImage pages[2] = {printPage(folder, DJ_DrawImagesPage), printPage(folder, drawTurned)};
    const std::vector<DjRegion>& regions = DJ_ImageRegions();
    for (int turned = 0; turned < 2; ++turned) {
        const SiImage& page = pages[turned];
        ASSERT_EQ(page.error, "");
        ASSERT_FALSE(page.bitmap.empty());
        for (size_t i = 0; i < regions.size(); ++i) {
            const DjRegion& r = regions[i];
            SCOPED_TRACE(std::string(r.what) + (turned != 0 ? ", turned" : ""));
            if (r.ink == DjInk::Pattern)
                continue; // against the straight page below
            if (r.ink != DjInk::Grey) {
                EXPECT_EQ(wrongPixels(page, r, DJ_ImageClip(i)), 0);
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

TEST_F(BltRefereeTest, ThePageOfBlitsPrintsAsTheSameDrawingSentStraightTurnedOrNot)
{
    const std::vector<uint8_t> straightBytes = StraightPage(dir.path("") + "/", log, drawStraight);
    ASSERT_FALSE(straightBytes.empty()) << log;
    const DecodedPage straight = PC_Decode(straightBytes);
    ASSERT_GT(straight.black, 500000) << "the page holds its drawings";
    const DjPageDrawing draws[2] = {DJ_DrawImagesPage, drawTurned};
    for (int turned = 0; turned < 2; ++turned) {
        SCOPED_TRACE(turned != 0 ? "turned" : "unturned");
        const DjResult printed = DJ_PrintDrawnPages(folder, {draws[turned]});
        ASSERT_TRUE(printed.ok) << printed.log;
        const DecodedPage ddi = PC_Decode(printed.job);
        // Both pages place the drawing at the printable area: they are compared pixel for pixel,
        // halftoned greys included.
        const PageDifference d = PC_Compare(straight, ddi, 0, 0, kEdgeBand, PcEdge::InEither);
        EXPECT_EQ(d.awayFromEdges, 0) << d.differing << " pixels differ, " << d.awayFromEdges
                                      << " away from an edge, within (" << d.left << "," << d.top << ")-("
                                      << d.right << "," << d.bottom << "): " << d.where;
        EXPECT_LE(d.differing * 1000, kEdgePerMille * straight.black) << d.differing << " of " << straight.black;
    }
}
