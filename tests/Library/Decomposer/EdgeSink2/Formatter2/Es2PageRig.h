// A page formatter of either family on a line pool of its own, in-memory page streams and sink,
// with rows described run by run. Its pages are read back to pixels by the stream inspector's
// page decoders (PageStreamPixels.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "Imager/HB_Blocks.h"
#include "Library/Decomposer/EdgeSink/EsTestHost.h"
#include "Library/Decomposer/EdgeSink/SifTestStreams.h"
#include "PageStreamPixels.h"

// One run: a colour (one byte, or four bytes as a little-endian word) or its image pixels.
struct Es2TestRun {
    bool image = false;
    int32_t x0 = 0;
    int32_t x1 = 0;
    uint32_t cls = 0;
    uint32_t colour = 0;
    std::vector<uint32_t> pixels;
    bool sameAsAbove = false;
};
using Es2TestRow = std::vector<Es2TestRun>;

// The pixels of a row as it was drawn.
std::vector<uint32_t> Es2RowPixels(const Es2TestRow& row, int32_t width);

struct Es2RigSetup {
    int32_t formatterId = 0x6100;
    int32_t option = 0;
    EsPixelFormat first = {1, 1, 0, 0};  // monochrome pages
    EsPixelFormat second = {4, 4, 0, 0}; // colour pages
    int32_t attributeCode1 = 0;
    int32_t attributeCode2 = 0;
    int32_t maxWidth = 64;
    int32_t maxHeight = 64;
};

class Es2PageRig {
public:
    explicit Es2PageRig(const Es2RigSetup& setup);
    ~Es2PageRig();

    // A whole page: plane, page, rows, page end; the first failure's result, else EndPage's.
    int32_t page(int32_t planeFlag, int32_t width, const std::vector<Es2TestRow>& rows);
    // Fills a node of the pool with the row; false when it does not fit.
    bool fill(EsLineNode* node, const Es2TestRow& row, int32_t bytesPerPixel) const;
    std::vector<std::string> streamFiles(int32_t count) const;

    Es2RigSetup setup;
    EsTestHost host{48u << 20};
    SifTestStreams streams{5};
    SifTestSink sink;
    EdgeSinkSpec spec{};
    Es2PlaneParams params[2] = {{1, 8, {31, 31, 3, 31}, INT32_MIN}, {1, 1, {31, 31, 3, 31}, INT32_MIN}};
    EsLinePool* pool = nullptr;
    EsFormatter* formatter = nullptr;
};
