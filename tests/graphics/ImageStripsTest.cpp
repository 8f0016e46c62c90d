// A picture drawn through libzephren.so's DrvBitBlt in one call prints the same page as the same
// picture drawn a strip of rows at a time, as a program prints a large image: strips from the top
// in equal heights, and from the bottom in heights that grow and shrink, so a strip's rows follow
// a taller one's. One table row for each way a source goes to the printer: 24-bit pixels, 8-bit
// indices through a colour table, black-and-white sources as image masks in the brush's colour
// (one-bit through a table, and 24-bit), and a 24-bit source under a one-bit mask.
#include <gtest/gtest.h>

#include "HostFolderFixture.h"

#include <string>
#include <vector>

#include "BltFixture.h"
#include "StreamInspector.h"

namespace {

constexpr LONG kWidth = 601; // rows of 24-bit pixels not ending on a 4-byte boundary
constexpr LONG kHeight = 400;
constexpr LONG kLeft = 300;
constexpr LONG kTop = 500;
constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr ROP4 kSourceOverBrush = 0xB8B8; // where the source is black, the brush
constexpr ROP4 kSourceUnderMask = 0xAACC;  // the source where the mask is 1, the page elsewhere

enum class Road { Rgb, Indexed, OneBitBlackWhite, RgbBlackWhite, Masked };

ULONG formatOf(Road road)
{
    switch (road) {
    case Road::Indexed:
        return BMF_8BPP;
    case Road::OneBitBlackWhite:
        return BMF_1BPP;
    default:
        return BMF_24BPP;
    }
}

// Smooth ramps crossed by a fine checker, so a row out of place or a stale one changes the
// halftoned page; 8-bit indices go through a table of greys with some entries tinted. The
// black-and-white sources are the checker over a ring; the mask is a disc crossed by stripes.
struct Picture {
    explicit Picture(Road r)
        : road(r), bitmap(formatOf(r), kWidth, kHeight), mask(BMF_1BPP, kWidth, kHeight),
          blackWhite({0x000000, 0xFFFFFF})
    {
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x) {
                const ULONG fine = ((x / 3 + y / 5) & 1) != 0 ? 40 : 0;
                const LONG dx = 2 * x - kWidth, dy = 2 * y - kHeight;
                const LONG d2 = dx * dx + dy * dy;
                const bool ring = d2 > kHeight * kHeight / 4 && d2 < kHeight * kHeight;
                const bool white = (fine != 0) != ring;
                if (road == Road::Indexed)
                    bitmap.row(y)[x] = BYTE((x + 2 * y) % 256);
                else if (road == Road::OneBitBlackWhite && white)
                    bitmap.row(y)[x / 8] |= BYTE(0x80 >> (x % 8));
                else if (road == Road::RgbBlackWhite)
                    bitmap.put24(x, y, white ? 0xFFFFFF : 0x000000);
                else if (road != Road::OneBitBlackWhite)
                    bitmap.put24(x, y, ULONG(x * 255 / kWidth) | (y * 255 / kHeight + fine) << 8 |
                                           ((x + y) % 200 + fine) << 16);
                if (d2 < kHeight * kHeight && (y / 7) % 3 != 0)
                    mask.row(y)[x / 8] |= BYTE(0x80 >> (x % 8));
            }
        for (ULONG i = 0; i < 256; ++i)
            table[i] = (i * 0x010101u) ^ (i % 7 == 0 ? 0x3F0000u : 0);
        xlate.flXlate = XO_TABLE;
        xlate.cEntries = 256;
        xlate.pulXlate = table;
    }
    XLATEOBJ* translation()
    {
        if (road == Road::Indexed)
            return &xlate;
        return road == Road::OneBitBlackWhite ? &blackWhite.xo : nullptr;
    }
    ROP4 rop() const
    {
        if (road == Road::Masked)
            return kSourceUnderMask;
        return road == Road::OneBitBlackWhite || road == Road::RgbBlackWhite ? kSourceOverBrush : kSourceCopy;
    }
    Road road;
    TestBitmap bitmap;
    TestBitmap mask;
    TestTable blackWhite;
    ULONG table[256] = {};
    XLATEOBJ xlate{};
};

Picture* picture = nullptr; // the one the pages draw

// Rows [top, bottom) of the picture at their place on the page.
bool drawRows(DjDocument& d, LONG top, LONG bottom)
{
    RECTL rect{kLeft, kTop + top, kLeft + kWidth, kTop + bottom};
    POINTL at{0, top};
    BRUSHOBJ brush{0x000000, nullptr, 0};
    const bool masked = picture->road == Road::Masked;
    return DDI_Call<PFN_DrvBitBlt>(&d.driver, INDEX_DrvBitBlt, &d.surface, &picture->bitmap.surface,
                                   masked ? &picture->mask.surface : static_cast<SURFOBJ*>(nullptr),
                                   static_cast<CLIPOBJ*>(nullptr), picture->translation(), &rect, &at,
                                   masked ? &at : static_cast<POINTL*>(nullptr), &brush, &at,
                                   picture->rop()) == TRUE;
}

bool oneCall(DjDocument& d, std::string& log)
{
    if (drawRows(d, 0, kHeight))
        return true;
    log += "the picture was refused\n";
    return false;
}

bool stripsFromTheTop(DjDocument& d, std::string& log)
{
    for (LONG top = 0; top < kHeight; top += 16)
        if (!drawRows(d, top, std::min(top + 16, kHeight))) {
            log += "a strip from the top was refused\n";
            return false;
        }
    return true;
}

bool stripsFromTheBottom(DjDocument& d, std::string& log)
{
    const LONG heights[] = {1, 90, 3, 57, 2, 120, 7, 40, 80};
    LONG bottom = kHeight;
    for (size_t i = 0; bottom > 0; ++i) {
        const LONG top = std::max<LONG>(bottom - heights[i % std::size(heights)], 0);
        if (!drawRows(d, top, bottom)) {
            log += "a strip from the bottom was refused\n";
            return false;
        }
        bottom = top;
    }
    return true;
}

long blackPixels(const SiImage& image)
{
    long count = 0;
    for (uint8_t byte : image.bitmap)
        count += __builtin_popcount(byte);
    return count;
}

}

class ImageStripsTest : public HostFolderFixture {};

TEST_F(ImageStripsTest, APictureInStripsPrintsAsInOneCall)
{
    const struct {
        Road road;
        const char* name;
    } roads[] = {
        {Road::Rgb, "24-bit pixels"},
        {Road::Indexed, "8-bit indices"},
        {Road::OneBitBlackWhite, "one-bit black and white"},
        {Road::RgbBlackWhite, "24-bit black and white"},
        {Road::Masked, "24-bit pixels under a mask"},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.name);
        Picture p(r.road);
        picture = &p;
        const DjResult printed = DJ_PrintDrawnPages(folder, {oneCall, stripsFromTheTop, stripsFromTheBottom});
        picture = nullptr;
        ASSERT_TRUE(printed.ok) << printed.log;
        const SiJob job = SI_InspectJob(printed.job.data(), printed.job.size());
        ASSERT_EQ(job.error, "") << job.listing;
        ASSERT_EQ(job.pages.size(), 3u);
        const SiImage whole = SI_DecodePage(job.pages[0]);
        ASSERT_EQ(whole.error, "");
        // The picture is on the page, in black and white dots.
        const long black = blackPixels(whole);
        EXPECT_GT(black, kWidth * kHeight / 8);
        EXPECT_LT(black, kWidth * kHeight * 7 / 8);
        EXPECT_EQ(job.pages[1].jbig, job.pages[0].jbig) << "strips from the top";
        EXPECT_EQ(job.pages[2].jbig, job.pages[0].jbig) << "strips from the bottom";
    }
}
