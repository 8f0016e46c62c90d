// Images drawn through a one-bit mask (ROP4 0xAACC: the source where the mask is 1; 0xCCAA: where
// it is 0) through libzephren.so's DDI calls into the real decomposer, decoded with jbigkit. A
// table of masks at 1:1, stretched three times and to a half, with and without a staircase region
// clip, each over a striped background drawn first: every pixel of the page is worked out here
// from what the calls mean (the source's pixel where the mask selects it inside the clip, the
// background elsewhere) and compared. At 1:1 and 3x the arithmetic is exact and so is the
// comparison; at a half, the source pixel a device pixel samples is a matter of rounding, so a
// pixel may print as one of its neighbours does; along the clip's edges the decomposer rounds
// the region's outline (4 mm in from the paper's corner, at a fraction of a pixel) either way.
// A mask of noise (runs of a pixel or a few, no two rows alike) at 1:1 and three times, also on
// a source many times wider than high (its tiles go strip by strip of columns).
// A one-bit source through a table of black and white prints the same page. The same page printed on a job that turns its
// images, and stored and replayed in reverse order, prints the same.
#include <gtest/gtest.h>

#include "HostFolderFixture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BltFixture.h"
#include "DdiClip.h"
#include "Memory.h"
#include "StreamInspector.h"
#include "pdev_State.h"
#include "rot_Rotate.h"

// Named, so that its helpers meet no other file's in a unity batch.
namespace maskedblt {
namespace {

// 4 mm of printable offset at 600 dpi.
constexpr LONG kOffset = 94;
// Sources above 64 x 64 are turned on rotating jobs.
constexpr LONG kSource = 80;
constexpr LONG kCell = 260;
constexpr LONG kLeft = 200;
constexpr LONG kTop = 200;
// The background reaches this far past each destination, so ink outside it shows too.
constexpr LONG kMargin = 6;
constexpr WORD kIdReverseOrder = 1312;

enum class Mask { Ones, Zeros, Disc, Checkerboard, Border, Noise };
constexpr Mask kMasks[] = {Mask::Ones, Mask::Zeros, Mask::Disc, Mask::Checkerboard, Mask::Border};
// Destination sides: 1:1, three times, a half.
constexpr LONG kSides[] = {kSource, 3 * kSource, kSource / 2};
constexpr ROP4 kRops[] = {0xAACC, 0xCCAA};

bool maskBit(Mask m, LONG x, LONG y)
{
    switch (m) {
    case Mask::Ones:
        return true;
    case Mask::Zeros:
        return false;
    case Mask::Disc: {
        const LONG dx = 2 * x + 1 - kSource, dy = 2 * y + 1 - kSource;
        return dx * dx + dy * dy <= (kSource - 8) * (kSource - 8);
    }
    case Mask::Checkerboard:
        return ((x + y) & 1) != 0;
    case Mask::Border:
        return x == 0 || y == 0 || x == kSource - 1 || y == kSource - 1;
    case Mask::Noise: {
        // Runs of one to a few pixels that no two rows repeat.
        const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
        return ((h * 2654435761u) >> 29) % 2 != 0;
    }
    }
    return false;
}

// The source: checks of 4 pixels; the background: columns of 3 pixels, in surface pixels.
bool sourceBlack(LONG x, LONG y)
{
    return ((x / 4 + y / 4) & 1) == 0;
}

bool backgroundBlack(LONG x, LONG y)
{
    return ((x / 3 + y / 9) & 1) == 0;
}

// side: the destination's height, the source being kSource high; sourceWidth: the source's and
// the mask's width, the destination as much wider as it is higher.
struct Case {
    Mask mask;
    LONG side;
    bool clipped;
    ROP4 rop4;
    RECTL dest;
    LONG sourceWidth = kSource;
};

// Noise on a wide source: several strips of tiles.
constexpr LONG kWideSource = 700;

// Every combination in a grid of cells.
std::vector<Case> cases()
{
    std::vector<Case> out;
    int n = 0;
    for (ROP4 rop4 : kRops)
        for (bool clipped : {false, true})
            for (LONG side : kSides)
                for (Mask m : kMasks) {
                    const LONG x = kLeft + kCell * (n % 10), y = kTop + kCell * (n / 10);
                    out.push_back({m, side, clipped, rop4, {x, y, x + side, y + side}});
                    ++n;
                }
    // Noise after the rest, in the cells that follow. Which source pixel a device pixel shows
    // where the image is drawn smaller is a matter of rounding that noise leaves no neighbour
    // to allow for: at 1:1 and three times only.
    for (ROP4 rop4 : kRops)
        for (bool clipped : {false, true})
            for (LONG side : {kSource, 3 * kSource}) {
                const LONG x = kLeft + kCell * (n % 10), y = kTop + kCell * (n / 10);
                out.push_back({Mask::Noise, side, clipped, rop4, {x, y, x + side, y + side}});
                ++n;
            }
    // Each wide one on rows of cells of its own.
    LONG y = kTop + kCell * ((n + 9) / 10);
    for (ROP4 rop4 : kRops)
        for (bool clipped : {false, true})
            for (LONG side : {kSource, 3 * kSource}) {
                const LONG width = kWideSource * side / kSource;
                out.push_back({Mask::Noise, side, clipped, rop4, {kLeft, y, kLeft + width, y + side}, kWideSource});
                y += side + kCell - kSource;
            }
    return out;
}

// A staircase of two rectangles that cuts the destination's top right and bottom left away.
std::vector<RECTL> staircase(const RECTL& d)
{
    const LONG w = d.right - d.left, h = d.bottom - d.top;
    return {{d.left - kMargin, d.top - kMargin, d.left + 2 * w / 3, d.top + h / 2},
            {d.left + w / 4, d.top + h / 2, d.right + kMargin, d.bottom + kMargin}};
}

bool inside(const std::vector<RECTL>& rects, LONG x, LONG y)
{
    for (const RECTL& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

bool inClip(const Case& c, LONG x, LONG y)
{
    return !c.clipped || inside(staircase(c.dest), x, y);
}

// What the page shows at surface pixel (x, y) of a case's cell, the pixel inside the clip or not.
bool expectedIn(const Case& c, LONG x, LONG y, bool clipped)
{
    const RECTL& d = c.dest;
    const bool in = x >= d.left && x < d.right && y >= d.top && y < d.bottom && clipped;
    if (!in)
        return backgroundBlack(x, y);
    const LONG sx = (x - d.left) * kSource / c.side, sy = (y - d.top) * kSource / c.side;
    const bool selects = maskBit(c.mask, sx, sy) == ((c.rop4 & 0xFF) == 0xCC);
    return selects ? sourceBlack(sx, sy) : backgroundBlack(x, y);
}

bool expected(const Case& c, LONG x, LONG y)
{
    return expectedIn(c, x, y, inClip(c, x, y));
}

// A pixel beside the clip's edge, which the decomposer may round either way (as for any image).
bool besideClipEdge(const Case& c, LONG x, LONG y)
{
    const bool in = inClip(c, x, y);
    for (LONG dy = -1; dy <= 1; ++dy)
        for (LONG dx = -1; dx <= 1; ++dx)
            if (inClip(c, x + dx, y + dy) != in)
                return true;
    return false;
}

// The source's depth: 24 bits, or 1 bit through a table of black and white (tiles then start
// inside a byte).
ULONG sourceFormat = BMF_24BPP;

TestBitmap sourceBitmap(LONG width)
{
    TestBitmap b(sourceFormat, width, kSource);
    for (LONG y = 0; y < kSource; ++y)
        for (LONG x = 0; x < width; ++x) {
            if (sourceFormat == BMF_24BPP)
                b.put24(x, y, sourceBlack(x, y) ? 0x000000 : 0xFFFFFF);
            else if (!sourceBlack(x, y))
                b.row(y)[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    return b;
}

TestBitmap maskBitmap(Mask m, LONG width)
{
    TestBitmap b(BMF_1BPP, width, kSource);
    for (LONG y = 0; y < kSource; ++y)
        for (LONG x = 0; x < width; ++x)
            if (maskBit(m, x, y))
                b.row(y)[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    return b;
}

// The background of a cell: a 24-bit image copied over the destination and its margin.
bool drawBackground(DjDocument& d, const RECTL& dest)
{
    RECTL area{dest.left - kMargin, dest.top - kMargin, dest.right + kMargin, dest.bottom + kMargin};
    TestBitmap b(BMF_24BPP, area.right - area.left, area.bottom - area.top);
    for (LONG y = 0; y < b.surface.sizlBitmap.cy; ++y)
        for (LONG x = 0; x < b.surface.sizlBitmap.cx; ++x)
            b.put24(x, y, backgroundBlack(area.left + x, area.top + y) ? 0x000000 : 0xFFFFFF);
    POINTL at{0, 0};
    return DDI_Call<PFN_DrvBitBlt>(&d.driver, INDEX_DrvBitBlt, &d.surface, &b.surface, static_cast<SURFOBJ*>(nullptr),
                                   static_cast<CLIPOBJ*>(nullptr), static_cast<XLATEOBJ*>(nullptr), &area, &at,
                                   static_cast<POINTL*>(nullptr), static_cast<BRUSHOBJ*>(nullptr), &at,
                                   ROP4{0xCCCC}) == TRUE;
}

// Each case's background, then its masked image: a bit-block transfer at 1:1, a stretch blit with
// a ROP otherwise.
bool drawCases(DjDocument& d, std::string& log)
{
    TestBitmap source = sourceBitmap(kSource);
    TestBitmap wideSource = sourceBitmap(kWideSource);
    TestTable blackWhite({0x000000, 0xFFFFFF});
    XLATEOBJ* xlate = sourceFormat == BMF_24BPP ? nullptr : &blackWhite.xo;
    bool ok = true;
    ULONG uniq = 300;
    for (const Case& c : cases()) {
        ok = drawBackground(d, c.dest) && ok;
        TestBitmap mask = maskBitmap(c.mask, c.sourceWidth);
        SURFOBJ* from = c.sourceWidth == kSource ? &source.surface : &wideSource.surface;
        const std::vector<RECTL> region = staircase(c.dest);
        DdiClip clip = DDI_RegionClip(++uniq, region.data(), static_cast<ULONG>(region.size()));
        CLIPOBJ* co = c.clipped ? &clip.co : nullptr;
        RECTL dest = c.dest;
        RECTL src{0, 0, c.sourceWidth, kSource};
        POINTL at{0, 0}, maskAt{0, 0};
        BOOL drawn = FALSE;
        if (c.side == kSource)
            drawn = DDI_Call<PFN_DrvBitBlt>(&d.driver, INDEX_DrvBitBlt, &d.surface, from, &mask.surface, co,
                                            xlate, &dest, &at, &maskAt,
                                            static_cast<BRUSHOBJ*>(nullptr), &at, c.rop4);
        else
            drawn = DDI_Call<PFN_DrvStretchBltROP>(&d.driver, INDEX_DrvStretchBltROP, &d.surface, from,
                                                   &mask.surface, co, xlate, static_cast<COLORADJUSTMENT*>(nullptr), &at, &dest, &src, &maskAt,
                                                   ULONG{3}, static_cast<BRUSHOBJ*>(nullptr), c.rop4);
        if (drawn != TRUE)
            log += "a masked blit failed\n";
        ok = drawn == TRUE && ok;
    }
    return ok;
}

bool drawCasesTurned(DjDocument& d, std::string& log)
{
    auto* pdev = static_cast<PdevState*>(d.pdev);
    if (pdev->drawing.rotationBuffer == nullptr)
        pdev->drawing.rotationBuffer = static_cast<RotationBuffer*>(GlobalAlloc(GPTR, sizeof(RotationBuffer)));
    return drawCases(d, log);
}

bool black(const SiImage& page, LONG x, LONG y)
{
    const size_t row = (page.width + 7) / 8;
    x += kOffset;
    y += kOffset;
    return ((page.bitmap[static_cast<size_t>(y) * row + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1) != 0;
}

std::string nameOf(const Case& c)
{
    static const char* const kNames[] = {"ones", "zeros", "disc", "checkerboard", "border", "noise"};
    return std::string(kNames[static_cast<int>(c.mask)]) + ", side " + std::to_string(c.side) +
           (c.sourceWidth != kSource ? ", " + std::to_string(c.sourceWidth) + " wide" : "") +
           (c.clipped ? ", clipped" : "") + (c.rop4 == 0xAACC ? ", 0xAACC" : ", 0xCCAA");
}

// Pixels of the case's cell that print other than expected; where the arithmetic is not exact a
// pixel may print as one of its eight neighbours is expected to, and a pixel beside the clip's
// edge as it would on the edge's other side.
long wrongPixels(const SiImage& page, const Case& c, std::string& where)
{
    const bool exact = c.side % kSource == 0;
    long wrong = 0;
    for (LONG y = c.dest.top - kMargin; y < c.dest.bottom + kMargin; ++y)
        for (LONG x = c.dest.left - kMargin; x < c.dest.right + kMargin; ++x) {
            const bool printed = black(page, x, y);
            if (printed == expected(c, x, y))
                continue;
            if (besideClipEdge(c, x, y) && printed == expectedIn(c, x, y, !inClip(c, x, y)))
                continue;
            bool nearby = false;
            for (LONG dy = -1; !exact && dy <= 1; ++dy)
                for (LONG dx = -1; dx <= 1; ++dx)
                    nearby = nearby || expected(c, x + dx, y + dy) == printed;
            if (nearby)
                continue;
            if (wrong++ < 4)
                where += " (" + std::to_string(x - c.dest.left) + "," + std::to_string(y - c.dest.top) + ")";
        }
    return wrong;
}

SiImage onePage(const std::vector<uint8_t>& bytes)
{
    const SiJob job = SI_InspectJob(bytes.data(), bytes.size());
    EXPECT_EQ(job.error, "");
    if (job.pages.size() != 1) {
        ADD_FAILURE() << job.pages.size() << " pages";
        return {};
    }
    return SI_DecodePage(job.pages[0]);
}

// An indexed source of greys and colours through a noise mask on a wide source (its small tiles
// go as 24-bit pixels): printed three times at the same places, masked, unmasked and not at all,
// so that each pixel's halftone is compared with itself.
enum class IndexedPage { Masked, Whole, Background };
IndexedPage indexedPage = IndexedPage::Masked;

struct IndexedCase {
    LONG side;
    ROP4 rop4;
    RECTL dest;
};

std::vector<IndexedCase> indexedCases()
{
    std::vector<IndexedCase> out;
    LONG y = kTop;
    for (ROP4 rop4 : kRops)
        for (LONG side : {kSource, 3 * kSource}) {
            out.push_back({side, rop4, {kLeft, y, kLeft + kWideSource * side / kSource, y + side}});
            y += side + kCell - kSource;
        }
    return out;
}

bool drawIndexed(DjDocument& d, std::string& log)
{
    TestTable colours({0x000000, 0xFFFFFF, 0x808080, 0x404040, 0xC0C0C0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                       0x00FFFF, 0xFF00FF, 0x202020, 0xE0E0E0, 0x996633, 0x336699, 0x669933});
    TestBitmap source(BMF_4BPP, kWideSource, kSource);
    for (LONG y = 0; y < kSource; ++y)
        for (LONG x = 0; x < kWideSource; ++x) {
            const auto v = static_cast<BYTE>((x * 7 + y * 3 + x / 5) % 16);
            source.row(y)[x / 2] |= static_cast<BYTE>((x & 1) != 0 ? v : v << 4);
        }
    TestBitmap mask = maskBitmap(Mask::Noise, kWideSource);
    bool ok = true;
    for (const IndexedCase& c : indexedCases()) {
        ok = drawBackground(d, c.dest) && ok;
        if (indexedPage == IndexedPage::Background)
            continue;
        const bool whole = indexedPage == IndexedPage::Whole;
        SURFOBJ* m = whole ? nullptr : &mask.surface;
        const ROP4 rop4 = whole ? ROP4{0xCCCC} : c.rop4;
        RECTL dest = c.dest;
        RECTL src{0, 0, kWideSource, kSource};
        POINTL at{0, 0}, maskAt{0, 0};
        const BOOL drawn = DDI_Call<PFN_DrvStretchBltROP>(
            &d.driver, INDEX_DrvStretchBltROP, &d.surface, &source.surface, m, static_cast<CLIPOBJ*>(nullptr),
            &colours.xo, static_cast<COLORADJUSTMENT*>(nullptr), &at, &dest, &src, whole ? nullptr : &maskAt, ULONG{3},
            static_cast<BRUSHOBJ*>(nullptr), rop4);
        if (drawn != TRUE)
            log += "an indexed blit failed\n";
        ok = drawn == TRUE && ok;
    }
    return ok;
}

SiImage indexedPageOf(const std::string& folder, IndexedPage which)
{
    indexedPage = which;
    const DjResult printed = DJ_PrintDrawnPages(folder, {drawIndexed});
    indexedPage = IndexedPage::Masked;
    EXPECT_TRUE(printed.ok) << printed.log;
    return printed.ok ? onePage(printed.job) : SiImage{};
}

class MaskedBltRefereeTest : public HostFolderFixture {};

}

TEST_F(MaskedBltRefereeTest, TheSourcePrintsWhereTheMaskSelectsItAndThePageStaysElsewhere)
{
    const DjResult printed = DJ_PrintDrawnPages(folder, {drawCases});
    ASSERT_TRUE(printed.ok) << printed.log;
    const SiImage page = onePage(printed.job);
    ASSERT_EQ(page.error, "");
    ASSERT_FALSE(page.bitmap.empty());
    for (const Case& c : cases()) {
        std::string where;
        EXPECT_EQ(wrongPixels(page, c, where), 0) << nameOf(c) << ":" << where;
    }
}

TEST_F(MaskedBltRefereeTest, AOneBitSourceThroughItsTablePrintsTheSame)
{
    const DjResult deep = DJ_PrintDrawnPages(folder, {drawCases});
    sourceFormat = BMF_1BPP;
    const DjResult oneBit = DJ_PrintDrawnPages(folder, {drawCases});
    sourceFormat = BMF_24BPP;
    ASSERT_TRUE(deep.ok) << deep.log;
    ASSERT_TRUE(oneBit.ok) << oneBit.log;
    const SiImage page = onePage(deep.job);
    ASSERT_FALSE(page.bitmap.empty());
    EXPECT_TRUE(onePage(oneBit.job).bitmap == page.bitmap);
}

TEST_F(MaskedBltRefereeTest, TurnedAndStoredInReverseOrderTheMaskedImagesPrintTheSame)
{
    const DjResult direct = DJ_PrintDrawnPages(folder, {drawCases});
    ASSERT_TRUE(direct.ok) << direct.log;
    const SiImage page = onePage(direct.job);
    ASSERT_FALSE(page.bitmap.empty());
    const DjResult turned = DJ_PrintDrawnPages(folder, {drawCasesTurned});
    ASSERT_TRUE(turned.ok) << turned.log;
    const SiImage turnedPage = onePage(turned.job);
    EXPECT_TRUE(turnedPage.bitmap == page.bitmap) << "turned";
    // Two pages stored and replayed last first.
    DjDocument d;
    std::string log;
    bool ok = DJ_OpenDocument(d, folder, log, {{kIdReverseOrder, 1}});
    ok = ok && DJ_PrintDrawnPage(d, drawCases, log) && DJ_PrintDrawnPage(d, drawCases, log);
    std::vector<uint8_t> bytes;
    ok = DJ_CloseDocument(d, &bytes) && ok;
    ASSERT_TRUE(ok) << log;
    const SiJob job = SI_InspectJob(bytes.data(), bytes.size());
    ASSERT_EQ(job.error, "");
    ASSERT_EQ(job.pages.size(), 2u);
    for (const SiPage& stored : job.pages) {
        const SiImage replayed = SI_DecodePage(stored);
        ASSERT_EQ(replayed.error, "");
        EXPECT_TRUE(replayed.bitmap == page.bitmap) << "replayed";
    }
}

TEST_F(MaskedBltRefereeTest, AnIndexedSourcePrintsAsItsWholeImageWhereTheMaskSelectsIt)
{
    const SiImage masked = indexedPageOf(folder, IndexedPage::Masked);
    const SiImage whole = indexedPageOf(folder, IndexedPage::Whole);
    const SiImage background = indexedPageOf(folder, IndexedPage::Background);
    ASSERT_FALSE(masked.bitmap.empty());
    ASSERT_EQ(masked.bitmap.size(), whole.bitmap.size());
    ASSERT_EQ(masked.bitmap.size(), background.bitmap.size());
    for (const IndexedCase& c : indexedCases()) {
        long wrong = 0, differing = 0;
        std::string where;
        for (LONG y = c.dest.top - kMargin; y < c.dest.bottom + kMargin; ++y)
            for (LONG x = c.dest.left - kMargin; x < c.dest.right + kMargin; ++x) {
                const bool in = x >= c.dest.left && x < c.dest.right && y >= c.dest.top && y < c.dest.bottom;
                const LONG sx = (x - c.dest.left) * kSource / c.side, sy = (y - c.dest.top) * kSource / c.side;
                const bool selects = in && maskBit(Mask::Noise, sx, sy) == ((c.rop4 & 0xFF) == 0xCC);
                const bool printed = black(masked, x, y);
                differing += black(whole, x, y) != black(background, x, y) ? 1 : 0;
                if (printed == black(selects ? whole : background, x, y))
                    continue;
                if (wrong++ < 4)
                    where += " (" + std::to_string(x - c.dest.left) + "," + std::to_string(y - c.dest.top) + ")";
            }
        EXPECT_EQ(wrong, 0) << "side " << c.side << (c.rop4 == 0xAACC ? ", 0xAACC" : ", 0xCCAA") << ":" << where;
        // The image and the background differ enough for the comparison to tell them apart.
        EXPECT_GT(differing, (c.dest.right - c.dest.left) * (c.dest.bottom - c.dest.top) / 8);
    }
}

}
