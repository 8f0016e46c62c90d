// The DDI host's page of bit-block transfers: source copies, XOR and brush-selected sources,
// destination inversion, a masked copy, pattern fills, and images of 1, 4, 8, 24 and 32 bits,
// stretched and clipped, with red, green and blue images beside brushes of the same colours. Every
// region is a square of the page's grid; the test that referees the page reads the same table.
#pragma once
#include <string>
#include <vector>

#include "DdiClip.h"
#include "DdiJob.h"

// What a region prints: black, white, a grey (ink between the two), stripes of black and white
// (columns of cell pixels starting black), checks, or a brush's stripes (columns of cell pixels
// whose phase follows the paper's corner, not the region).
enum class DjInk { Black, White, Grey, Stripes, Checks, Pattern };

struct DjRegion {
    const char* what;
    DjRect rect;       // surface pixels
    DjInk ink;
    LONG cell;         // Stripes and Checks: cell size in pixels
    int sameGreyAs;    // Grey: index of the region that prints the same grey, or -1
};

// The regions of the page in the order they are drawn.
const std::vector<DjRegion>& DJ_ImageRegions();
// The clip the region's drawing is clipped to (its edges on cell edges; outside it the page
// stays white): one rectangle, several (a region), or none (empty).
const std::vector<RECTL>& DJ_ImageClip(size_t region);
// Draws the page's content between DrvStartPage and DrvSendPage; false with the failing call in log.
bool DJ_DrawImagesPage(DjDocument& d, std::string& log);
