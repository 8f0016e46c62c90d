/*
 * Draws a page of bit-block transfers whose printed inks are known beforehand, so a test can
 * compare paper and table. The region table fixes where each square lies and what it should print;
 * the drawing function goes through it by index, builds bitmaps in memory and sends them to the
 * driver through DrvBitBlt and DrvStretchBltROP. Raster operations that read the destination
 * depend on what lies there, either white paper or a black fill drawn just before, so their order
 * matters. A failed blit is logged and the later ones still run.
 */
#include "DdiPageImages.h"

#include <cstring>

#include "DdiFontHost.h"

namespace {

constexpr LONG kSide = 320;
constexpr LONG kStep = 400;
constexpr LONG kLeft = 200;
constexpr LONG kTop = 200;
// Sources are 80 x 80 (large enough to be turned on rotating jobs) in cells of 10 pixels,
// stretched four times: cells of 40 on the page.
constexpr LONG kSource = 80;
constexpr LONG kSourceCell = 10;
constexpr LONG kCell = 40;
constexpr ULONG kBlack = 0x000000;
constexpr ULONG kWhite = 0xFFFFFF;

DjRect square(int column, int row, LONG from = 0, LONG to = kSide)
{
    const LONG x = kLeft + kStep * column, y = kTop + kStep * row;
    return {x + from, y, x + to, y + kSide};
}

// Regions are found by their position here: the drawing function uses fixed indexes, the clip
// lookup tests for 10 and 12, and the last field names another entry. Moving a row means changing
// all of these.
const std::vector<DjRegion> regions = {
    {"source copy 0xCC, 24 bits", square(0, 0), DjInk::Checks, kCell, -1},
    {"S xor D 0x66 over black", square(1, 0), DjInk::Stripes, kCell, -1},
    {"brush where the source is black 0xB8", square(2, 0), DjInk::Stripes, kCell, -1},
    {"white inverted 0x5555", square(3, 0, 0, kSide / 2), DjInk::Black, 0, -1},
    {"black inverted 0x5555", square(3, 0, kSide / 2, kSide), DjInk::White, 0, -1},
    // The black source where the mask of stripes is 0: black stripes.
    {"source under a mask 0xCCAA", square(4, 0), DjInk::Stripes, kCell, -1},
    // The job draws brushes at 200 dpi: a brush pixel is three of the page's.
    {"pattern copy 0xF0F0", square(5, 0), DjInk::Pattern, 12, -1},
    {"pattern xor 0x5A5A over black", square(6, 0), DjInk::Pattern, 12, -1},
    {"image of 1 bit", square(0, 1), DjInk::Checks, kCell, -1},
    {"image of 4 bits", square(1, 1), DjInk::Checks, kCell, -1},
    {"image of 8 bits, clipped by a rectangle", square(2, 1), DjInk::Checks, kCell, -1},
    {"image of 24 bits", square(3, 1), DjInk::Checks, kCell, -1},
    {"image of 32 bits, clipped by a region", square(4, 1), DjInk::Checks, kCell, -1},
    {"red image", square(0, 2), DjInk::Grey, 0, -1},
    {"red brush", square(1, 2), DjInk::Grey, 0, 13},
    {"green image", square(2, 2), DjInk::Grey, 0, -1},
    {"green brush", square(3, 2), DjInk::Grey, 0, 15},
    {"blue image", square(4, 2), DjInk::Grey, 0, -1},
    {"blue brush", square(5, 2), DjInk::Grey, 0, 17},
};

// The 8-bit image clipped by one rectangle that cuts its right and bottom, the 32-bit one by a
// staircase of two.
const std::vector<RECTL> noClip;
const std::vector<RECTL> rectClip = {{1000, 600, 1240, 840}};
// The square spans 1800 to 2120 by 600 to 920. The upper step covers its left six cells, the lower
// one its right six, which leaves two blocks of 80 x 160 pixels white.
const std::vector<RECTL> stairClip = {{1800, 600, 2040, 760}, {1880, 760, 2120, 920}};

// An engine bitmap, top-down, rows 4-byte aligned.
struct Bitmap {
    // The surface points into the bitmap's own bytes. Moving a bitmap keeps that buffer and the
    // pointer valid, but a copy's surface would still point at the original's bytes.
    Bitmap(ULONG format, LONG width, LONG height)
    {
        const LONG bits[] = {0, 1, 4, 8, 16, 24, 32};
        depth = bits[format];
        // Rounds a row up to whole 32-bit words: 80 pixels of 1 bit need 10 bytes and get 12.
        stride = (width * depth + 31) / 32 * 4;
        bytes.assign(static_cast<size_t>(stride * height), 0);
        surface.iType = STYPE_BITMAP;
        surface.iBitmapFormat = format;
        surface.sizlBitmap = {width, height};
        surface.lDelta = stride;
        surface.pvScan0 = bytes.data();
        surface.fjBitmap = BMF_TOPDOWN;
    }
    // Pixel value v at (x, y): an index for 1 to 8 bits, the engine colour 0x00RRGGBB above.
    void put(LONG x, LONG y, ULONG v)
    {
        BYTE* row = bytes.data() + static_cast<size_t>(stride * y);
        if (depth < 8) {
            const LONG bit = x * depth;
            // The leftmost pixel takes the highest bits: with 4 bits, x = 1 gives bit 4 and shift
            // 0, the low half of byte 0. The value must fit the depth, or it would spill into the
            // pixel beside it.
            const int shift = 8 - depth - bit % 8;
            row[bit / 8] = static_cast<BYTE>((row[bit / 8] & ~(((1 << depth) - 1) << shift)) | (v << shift));
            return;
        }
        BYTE* p = row + static_cast<size_t>(x * depth / 8);
        for (int k = 0; k < depth / 8; ++k)
            p[k] = static_cast<BYTE>(k < 3 ? v >> (8 * k) : 0);
    }
    LONG depth = 0;
    LONG stride = 0;
    std::vector<BYTE> bytes;
    SURFOBJ surface{};
};

// Black where (x / cell + y / cell) is even (checks) or x / cell is even (stripes); index 0 is
// black and 1 white below 16 bits.
Bitmap pattern(ULONG format, LONG size, LONG cell, bool checks)
{
    Bitmap b(format, size, size);
    for (LONG y = 0; y < size; ++y)
        for (LONG x = 0; x < size; ++x) {
            const bool black = ((x / cell + (checks ? y / cell : 0)) & 1) == 0;
            b.put(x, y, b.depth < 16 ? (black ? 0 : 1) : (black ? kBlack : kWhite));
        }
    return b;
}

Bitmap solid(ULONG colour)
{
    Bitmap b(BMF_24BPP, kSource, kSource);
    for (LONG y = 0; y < kSource; ++y)
        for (LONG x = 0; x < kSource; ++x)
            b.put(x, y, colour);
    return b;
}

// A colour table: black, white, and a middle grey for the rest.
struct Table {
    // The count must be at least 2. The patterns write indexes 0 and 1 alone, so grey on the page
    // would betray a wrong lookup.
    explicit Table(ULONG count) : entries(count, 0x808080)
    {
        entries[0] = kBlack;
        entries[1] = kWhite;
        xo.flXlate = XO_TABLE;
        xo.cEntries = count;
        xo.pulXlate = entries.data();
    }
    std::vector<ULONG> entries;
    XLATEOBJ xo{};
};

RECTL rectOf(const DjRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

class Page {
public:
    Page(DjDocument& d, std::string& log) : d_(d), log_(log) {}

    // DrvBitBlt does not scale, so a source or mask has to be as large as the destination; both
    // are read from (0, 0). The brush origin stays at the surface's corner, whatever the region.
    bool blt(const char* what, SURFOBJ* source, SURFOBJ* mask, XLATEOBJ* xlate, const DjRect& dest, BRUSHOBJ* brush,
             ROP4 rop4)
    {
        RECTL rect = rectOf(dest);
        POINTL at{0, 0}, origin{0, 0};
        const BOOL ok = DDI_Call<PFN_DrvBitBlt>(&d_.driver, INDEX_DrvBitBlt, &d_.surface, source, mask,
                                                static_cast<CLIPOBJ*>(nullptr), xlate, &rect, &at,
                                                mask != nullptr ? &at : static_cast<POINTL*>(nullptr), brush, &origin,
                                                rop4);
        return noted(what, ok);
    }
    bool stretch(const char* what, SURFOBJ* source, XLATEOBJ* xlate, const DjRect& dest, ROP4 rop4 = 0xCCCC,
                 BRUSHOBJ* brush = nullptr, const std::vector<RECTL>& clipRects = noClip)
    {
        DdiClip clip{};
        if (clipRects.size() == 1)
            clip = DDI_RectClip(200, clipRects[0]);
        else if (!clipRects.empty())
            clip = DDI_RegionClip(201, clipRects.data(), static_cast<ULONG>(clipRects.size()));
        RECTL rect = rectOf(dest);
        RECTL src{0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy};
        POINTL origin{0, 0};
        const BOOL ok = DDI_Call<PFN_DrvStretchBltROP>(
            &d_.driver, INDEX_DrvStretchBltROP, &d_.surface, source, static_cast<SURFOBJ*>(nullptr),
            clipRects.empty() ? static_cast<CLIPOBJ*>(nullptr) : &clip.co, xlate, static_cast<COLORADJUSTMENT*>(nullptr), &origin, &rect, &src,
            static_cast<POINTL*>(nullptr), ULONG{3}, brush, rop4);
        return noted(what, ok);
    }
    bool fill(const char* what, const DjRect& dest, BRUSHOBJ* brush, ROP4 rop4)
    {
        return blt(what, nullptr, nullptr, nullptr, dest, brush, rop4);
    }

private:
    bool noted(const char* what, BOOL ok)
    {
        if (ok != TRUE)
            log_ += std::string(what) + ": the blit failed\n";
        return ok == TRUE;
    }
    DjDocument& d_;
    std::string& log_;
};

}

const std::vector<DjRegion>& DJ_ImageRegions()
{
    return regions;
}

const std::vector<RECTL>& DJ_ImageClip(size_t region)
{
    return region == 10 ? rectClip : region == 12 ? stairClip : noClip;
}

bool DJ_DrawImagesPage(DjDocument& d, std::string& log)
{
    Page page(d, log);
    BRUSHOBJ black{kBlack, nullptr, 0};
    Table two(2), sixteen(16), all(256);
    DdiXlate identity{};
    identity.translate = DDI_XlateIdentity;
    Bitmap checks24 = pattern(BMF_24BPP, kSource, kSourceCell, true);
    Bitmap stripes24 = pattern(BMF_24BPP, kSource, kSourceCell, false);
    Bitmap stripes1 = pattern(BMF_1BPP, kSource, kSourceCell, false);
    bool ok = page.stretch(regions[0].what, &checks24.surface, nullptr, regions[0].rect);
    // Each blit stands to the left of "&& ok" so that it runs even after an earlier failure. The
    // XOR needs this black: S xor 0 leaves the source's stripes as they are.
    ok = page.fill("black under the XOR", regions[1].rect, &black, 0x0000) && ok;
    ok = page.stretch(regions[1].what, &stripes24.surface, nullptr, regions[1].rect, 0x6666) && ok;
    // 0xB8 paints the brush where the source is 0 and keeps the destination where it is 1, here
    // the still white paper.
    ok = page.stretch(regions[2].what, &stripes1.surface, &two.xo, regions[2].rect, 0xB8B8, &black) && ok;
    // Blackens the right half alone. The single inversion of the whole square then turns the white
    // left half black and this half white.
    ok = page.fill("black under the inversion", regions[4].rect, &black, 0x0000) && ok;
    ok = page.fill("inversion", square(3, 0), nullptr, 0x5555) && ok;
    // Black everywhere the mask is 0: the columns of the mask's stripes.
    Bitmap blackSource(BMF_24BPP, kSide, kSide);
    // The high byte of 0xCCAA applies where the mask is 0 and copies the source; the low byte
    // applies where it is 1 and keeps the destination. The source is black because a new bitmap's
    // bytes start at zero.
    Bitmap mask = pattern(BMF_1BPP, kSide, kCell, false);
    ok = page.blt(regions[5].what, &blackSource.surface, &mask.surface, nullptr, regions[5].rect, nullptr, 0xCCAA) &&
         ok;
    // An 8 x 8 pattern of four black columns and four white ones, realised by the driver.
    Bitmap tile = pattern(BMF_1BPP, 8, 4, false);
    DdiBrush stripes{};
    // The colour 0xFFFFFFFF marks a brush that is not solid and has to be realised. The tile,
    // colour table and surface set below are held by pointer, so they must outlive both pattern
    // fills.
    stripes.bo = {0xFFFFFFFF, nullptr, 0};
    stripes.realize = reinterpret_cast<decltype(stripes.realize)>(DDI_Entry(&d.driver, INDEX_DrvRealizeBrush));
    stripes.target = &d.surface;
    stripes.pattern = &tile.surface;
    stripes.xlate = &two.xo;
    stripes.hatch = 6;
    ok = stripes.realize != nullptr && page.fill(regions[6].what, regions[6].rect, &stripes.bo, 0xF0F0) && ok;
    ok = page.fill("black under the pattern XOR", regions[7].rect, &black, 0x0000) && ok;
    ok = page.fill(regions[7].what, regions[7].rect, &stripes.bo, 0x5A5A) && ok;
    struct Depth {
        ULONG format;
        XLATEOBJ* xlate;
    } depths[] = {{BMF_1BPP, &two.xo}, {BMF_4BPP, &sixteen.xo}, {BMF_8BPP, &all.xo}, {BMF_24BPP, nullptr},
                  {BMF_32BPP, &identity.xo}};
    // Image i prints region 8 + i: the 32-bit one, i = 4, takes region 12 and with it the
    // staircase clip.
    for (int i = 0; i < 5; ++i) {
        Bitmap b = pattern(depths[i].format, kSource, kSourceCell, true);
        const DjRegion& r = regions[static_cast<size_t>(8 + i)];
        ok = page.stretch(r.what, &b.surface, depths[i].xlate, r.rect, 0xCCCC, nullptr,
                          DJ_ImageClip(static_cast<size_t>(8 + i))) &&
             ok;
    }
    const ULONG colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    // An image and a brush of one colour take neighbouring regions: green, i = 1, prints 15 and
    // 16, where the table expects equal greys.
    for (int i = 0; i < 3; ++i) {
        Bitmap image = solid(colours[i]);
        const DjRegion& r = regions[static_cast<size_t>(13 + 2 * i)];
        ok = page.stretch(r.what, &image.surface, nullptr, r.rect) && ok;
        BRUSHOBJ brush{colours[i], nullptr, 0};
        const DjRegion& b = regions[static_cast<size_t>(14 + 2 * i)];
        ok = page.fill(b.what, b.rect, &brush, 0xF0F0) && ok;
    }
    // Both pattern fills use the same brush object, so its realisation is freed after the second.
    if (stripes.bo.pvRbrush != nullptr)
        EngFreeMem(stripes.bo.pvRbrush);
    return ok;
}
