// A reader of the printer's tagged stream for tests: lists every command and takes each page
// apart into its attribute bytes, its data blocks and its set-end flag.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SifParsedPage {
    std::vector<uint8_t> attributes; // the items between 'C' and 'Q'
    std::vector<uint32_t> blockSizes;
    std::vector<uint8_t> data;       // the blocks' bytes, joined
    int32_t setEnd = -1;
};

struct SifParsedJob {
    std::string error;               // empty when the whole stream was read
    std::string commands;            // every command byte in order, e.g. "ACQRRSDB"
    std::vector<uint8_t> jobAttributes;
    std::vector<SifParsedPage> pages;
};

SifParsedJob SifParseTaggedStream(const std::string& stream);
