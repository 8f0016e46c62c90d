// OVRA2 and DUZI2 pages back to pixels: the readers' symbols replayed with the five candidates
// of the strict match (left, above, above-left, above-right, and two right above or `distance`
// to the left), the OVRA2 runs by move-to-front place; and jobs of such pages cut into pages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The page's rows from its streams (headers already taken off). Gray pages have one byte per
// pixel, colour pages four; fill is the blank row's byte (0, or 255 for 32-bit pixel and symbol
// pages). layout: 1, 4 or 5 as the coder word. components: the coded bytes of a pixel (1, 3 on
// RGB pages, 4), from firstByte on; a literal takes the other byte from its left neighbour.
// False with a reason when a stream does not parse.
struct Es2DecodeShape {
    int32_t width;
    int32_t height;
    int32_t components; // 1 or 4
    int32_t layout;
    int32_t distance;
    uint8_t fill;
    int32_t firstByte = 0; // of the coded bytes: 1 on RGB pages with the alpha byte first
};
bool Es2DecodeOvra2Page(const std::vector<std::string>& streams, const Es2DecodeShape& shape,
                        std::vector<std::vector<uint32_t>>& rows, std::string& error);
bool Es2DecodeDuzi2Page(const std::vector<std::string>& streams, const Es2DecodeShape& shape,
                        std::vector<std::vector<uint32_t>>& rows, std::string& error);

// One page of a job of page streams: one byte a gray pixel, four a CMYK pixel in memory order.
struct SiStreamPage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 0; // 1 or 4
    std::vector<std::vector<uint32_t>> rows;
};
// A job of OVRA2 (ovra2 true) or DUZI2 pages as the host gets them from the pixel-interleaved
// coder: behind the job header when there is one, each page its 16-byte header and one stream,
// up to the job trailer or the end; a single page file (.ovr, .lrl) is such a job. The pages are
// read with the session's plane parameters: blank rows of 255 on CMYK pages, candidate 4 eight
// to the left on gray pages and two right above on CMYK pages. False with a reason when a page
// does not read (the pages before it are kept).
bool SI_DecodePageStreams(const uint8_t* bytes, size_t length, bool ovra2, std::vector<SiStreamPage>& pages,
                          std::string& error);
// A gray page as a PGM (P5) of 255 less each amount of ink, so that paper is white; a CMYK page
// as a PAM (P7, TUPLTYPE CMYK) with the session's K, C, M, Y pixel bytes put in C, M, Y, K order.
bool SI_WritePageImage(const std::string& path, const SiStreamPage& page);
