// Takes a printer job apart: the PJL-style job header, the tagged page stream, the trailer.
// Lists the stream's commands and hands each page's JBIG image to jbigkit for decoding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SiPage {
    std::vector<uint8_t> attributes; // the items between 'C' and 'Q', as they stand
    std::vector<uint8_t> jbig;       // the page's data blocks, joined
    uint32_t blocks = 0;
    int32_t setEnd = -1;             // the page end's set flag; -1 when the page was not ended
};

struct SiJob {
    std::string error;               // empty when the whole job was read: header, stream to its job
                                     // end, trailer
    size_t headerLength = 0;
    size_t streamLength = 0;
    size_t trailerLength = 0;
    std::string listing;             // one line per command; runs of data blocks as one line
    std::vector<SiPage> pages;
};

struct SiImage {
    std::string error;               // empty when jbigkit read the whole image
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bitmap;     // (width + 7) / 8 bytes a row, 1 = black
};

// The header is the universal exit and the "@PJL" lines behind it, up to and including the
// "@PJL ENTER LANGUAGE" line when there is one; the stream starts there and ends after its job
// end 'B'; the rest is the trailer.
SiJob SI_InspectJob(const uint8_t* bytes, size_t length);
// The length of that header; 0 when there is none.
size_t SI_JobHeaderLength(const uint8_t* bytes, size_t length);
// Why the file's header does not start a job (empty, cut inside a line, nothing after it
// although no exit closes it), with the byte where it stopped; "" when it does.
std::string SI_CheckJobHeader(const uint8_t* bytes, size_t length);
// Why the bytes from `from` are not a trailer (the universal exit and "@PJL" lines each ending in
// LF; nothing only where no job header opened the job or no stream follows it); "" when they are.
std::string SI_CheckTrailer(const uint8_t* bytes, size_t from, size_t length);
SiImage SI_DecodePage(const SiPage& page);
// The bytes of an item value of the given type; -1 for a type the stream does not know.
int32_t SI_ValueBytes(uint8_t type);
// A raw PBM (P4): the bitmap's rows are already in its byte order.
bool SI_WritePbm(const std::string& path, const SiImage& image);
// Removes the page images NAME-page-N.pbm, .pgm or .pam in the folder, so that no picture an
// earlier job left looks like the pages of the next.
void SI_RemovePageImages(const std::string& folder, const std::string& name);
