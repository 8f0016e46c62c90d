// A reader of the printer's tagged stream for tests: lists every command and takes each page
// apart into its attribute bytes, its data blocks and its set-end flag.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SifParsedPage {
    std::vector<uint8_t> attributes; // the items between 'C' and 'Q'
    std::vector<uint32_t> blockSizes;
    std::vector<int32_t> blockPlanes; // the plane item of each block; -1 without one
    std::vector<uint8_t> data;       // the blocks' bytes (or the rows), joined
    std::vector<int32_t> skips;      // the counts of the 'T' commands
    int32_t setEnd = -1;             // -1 when the page end has no set flag
};

struct SifParsedJob {
    std::string error;               // empty when the whole stream was read
    std::string commands;            // every command byte in order, e.g. "ACQRRSDB"
    std::vector<uint8_t> jobAttributes;
    std::vector<SifParsedPage> pages;
};

// Pages whose rows follow the page list bare, rowBytes each, rows to a page; 'T' commands among
// them stand for that many blank rows, which the page's data holds as zero bytes.
struct SifBareRows {
    int32_t rowBytes = 0; // 0: the pages have data blocks
    int32_t rows = 0;
};

SifParsedJob SifParseTaggedStream(const std::string& stream, SifBareRows bare = {});
