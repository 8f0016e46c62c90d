// Two roads' pages decoded with jbigkit and compared where their drawings lie: the referees of the
// DDI host's pages against the same drawings sent straight to the HB_* calls.
#pragma once
#include <string>
#include <vector>

#include "StreamInspector.h"

struct DecodedPage {
    SiImage image;
    long left = 0, top = 0, right = -1, bottom = -1; // the black pixels' bounds
    long black = 0;
    bool at(long x, long y) const;
};

// The page's black pixels counted and their bounds found anew.
void PC_Bound(DecodedPage& page);
// The job's single page decoded (a failure is a test failure and leaves the page empty).
DecodedPage PC_Decode(const std::vector<uint8_t>& job);
// Every page of the job decoded, in order.
std::vector<DecodedPage> PC_DecodePages(const std::vector<uint8_t>& job);

struct PageDifference {
    long dx = 0, dy = 0;      // where the straight page's drawing lies in the other page
    long differing = 0;       // pixels that differ
    long awayFromEdges = 0;   // of those, pixels with no pixel of their colour within band in both pages
    long left = 0, top = 0, right = -1, bottom = -1; // the bounds of those, in straight-page pixels
    std::string where;        // a few of them, "(x,y)" in straight-page pixels
};

// Where a differing pixel must find a pixel of the other page's colour within the band to lie on an
// edge: in both pages (an edge moved), or in either (also a sliver one page has and the other not).
enum class PcEdge { InBoth, InEither };

// Compares other with straight shifted by (dx, dy) over the straight page's drawing and band pixels
// around it: a pixel may differ only on an edge (above) that the two roads rasterise a little
// differently.
PageDifference PC_Compare(const DecodedPage& straight, const DecodedPage& other, long dx, long dy, long band,
                          PcEdge edge = PcEdge::InBoth);
