/*
 * Decodes jobs into one-bit pages and measures how two pages differ around a drawing. Decoding
 * fills a page's image and then the bounds of its black pixels. The comparison takes its window
 * from the bounds of the straight page, so an image that changes must go through PC_Bound again
 * first. Differences close to an edge are tolerated; the others are counted and located.
 */
#include "PageCompare.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Searches a square of 2 * band + 1 pixels a side. Off the page counts as white, so white is found
// just beyond the border.
bool nearby(const DecodedPage& page, long x, long y, bool black, long band)
{
    for (long dy = -band; dy <= band; ++dy)
        for (long dx = -band; dx <= band; ++dx)
            if (page.at(x + dx, y + dy) == black)
                return true;
    return false;
}

}

bool DecodedPage::at(long x, long y) const
{
    if (x < 0 || y < 0 || x >= long(image.width) || y >= long(image.height))
        return false;
    const size_t row = (image.width + 7) / 8;
    // The leftmost pixel is the high bit of its byte: x = 10 is bit 5 of byte 1.
    return ((image.bitmap[size_t(y) * row + size_t(x) / 8] >> (7 - x % 8)) & 1) != 0;
}

void PC_Bound(DecodedPage& p)
{
    p.black = 0;
    // The start values lie off the page, so the first black pixel replaces them all; a blank page
    // keeps right and bottom at -1.
    p.left = long(p.image.width);
    p.top = long(p.image.height);
    p.right = p.bottom = -1;
    for (long y = 0; y < long(p.image.height); ++y)
        for (long x = 0; x < long(p.image.width); ++x)
            if (p.at(x, y)) {
                ++p.black;
                p.left = std::min(p.left, x);
                p.top = std::min(p.top, y);
                p.right = std::max(p.right, x);
                p.bottom = std::max(p.bottom, y);
            }
}

namespace {

DecodedPage decodeOne(const SiPage& page)
{
    DecodedPage p;
    p.image = SI_DecodePage(page);
    EXPECT_EQ(p.image.error, "");
    PC_Bound(p);
    return p;
}

}

std::vector<DecodedPage> PC_DecodePages(const std::vector<uint8_t>& bytes)
{
    const SiJob job = SI_InspectJob(bytes.data(), bytes.size());
    EXPECT_EQ(job.error, "") << job.listing;
    std::vector<DecodedPage> pages;
    for (const SiPage& page : job.pages)
        pages.push_back(decodeOne(page));
    return pages;
}

DecodedPage PC_Decode(const std::vector<uint8_t>& bytes)
{
    std::vector<DecodedPage> pages = PC_DecodePages(bytes);
    if (pages.size() != 1) {
        ADD_FAILURE() << pages.size() << " pages";
        return DecodedPage{};
    }
    return std::move(pages[0]);
}

PageDifference PC_Compare(const DecodedPage& straight, const DecodedPage& other, long dx, long dy, long band,
                          PcEdge edge)
{
    PageDifference d;
    d.dx = dx;
    d.dy = dy;
    d.left = long(straight.image.width);
    d.top = long(straight.image.height);
    for (long y = straight.top - band; y <= straight.bottom + band; ++y)
        for (long x = straight.left - band; x <= straight.right + band; ++x) {
            const bool s = straight.at(x, y), t = other.at(x + dx, y + dy);
            if (s == t)
                continue;
            ++d.differing;
            // Each page is searched for the colour the other has here. A lone black dot in one
            // page finds white around itself but no black in the other, so it passes only with
            // InEither.
            const bool inStraight = nearby(straight, x, y, t, band), inOther = nearby(other, x + dx, y + dy, s, band);
            if (edge == PcEdge::InBoth ? inStraight && inOther : inStraight || inOther)
                continue;
            if (++d.awayFromEdges <= 10)
                d.where += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
            d.left = std::min(d.left, x);
            d.top = std::min(d.top, y);
            d.right = std::max(d.right, x);
            d.bottom = std::max(d.bottom, y);
        }
    return d;
}
