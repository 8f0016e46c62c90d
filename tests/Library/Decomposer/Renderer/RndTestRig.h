// What Renderer tests render with: hand-built display lists, a capturing formatter behind the
// Distributor, and a rig that owns the heaps, the line pool, the converter and the Renderer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EdgeSink/ES_Distributor.h"
#include "EdgeSink/ES_LinePool.h"
#include "Library/Decomposer/PageManager/PmTestHeap.h"
#include "PageManager/PM_DisplayList.h"
#include "Renderer/CST_ColorConverter.h"
#include "Renderer/RND_PageExtents.h"
#include "Renderer/RND_Renderer.h"
#include "support/HostPool.h"

// A display list built by hand: objects are kept in the builder, row lists newest first.
class DlBuilder {
public:
    DlBuilder(int32_t width, int32_t height, int32_t colourKind = 0);

    PmPageRecord& page() { return page_; }
    PmRowTables& rows() { return rows_; }

    // Four colour bytes as the list stores them (red, green, blue, code on RGB pages).
    static uint32_t Rgb(uint8_t red, uint8_t green, uint8_t blue, uint8_t code = 12);

    PmDlObject* rectangle(uint32_t number, int32_t row, int32_t rows, int32_t x0, int32_t x1, uint32_t colour,
                          uint32_t objectClass = 0);
    PmDlObject* edge(uint32_t number, int32_t row, int32_t rows, int32_t x, int32_t dx, uint32_t colour);
    PmDlObject* trapezoid(uint32_t kind, uint32_t number, int32_t row, int32_t rows, int32_t xl, int32_t xr,
                          int32_t dxl, int32_t dxr, uint32_t colour);
    // A span list: first span x0..x1 on row, then the code bytes.
    PmDlObject* path(uint32_t number, int32_t row, int32_t x0, int32_t x1, const std::vector<uint8_t>& codes,
                     uint32_t colour);
    // An object painted from a raster (pattern or image record).
    PmDlObject* sourced(uint32_t number, int32_t row, int32_t rows, int32_t x0, int32_t x1, void* raster,
                        uint32_t objectClass = 0);

private:
    PmDlObject* add(uint32_t kind, uint32_t number, int32_t row, uint16_t a, uint16_t b, const void* payload,
                    size_t payloadBytes, uint64_t source, uint32_t objectClass);

    std::vector<std::unique_ptr<uint32_t[]>> objects_;
    std::vector<uint8_t> flags_;
    std::vector<PmDlObject*> heads_;
    PmRowTables rows_{};
    PmPageRecord page_{};
};

// One row as the formatter received it.
struct RndRow {
    std::vector<EsRun> runs;
    std::vector<uint8_t> pixels;  // every pixel's bytes in the page format, solid runs spread out
    int32_t imageKind = 0;
    int32_t check = 0;  // ES_CheckLineNode's answer
};

// A formatter that keeps every row it is given and gives the node back to the pool.
struct RndCapture {
    EsFormatter ops;
    EsLinePool* pool = nullptr;
    int32_t startPages = 0;
    int32_t endPages = 0;
    int32_t startPlanes = 0;
    int32_t endPlanes = 0;
    int32_t width = 0;
    int32_t height = 0;
    EsPixelFormat format{};
    EsSpoolDescriptors input{};
    EsSpoolDescriptors output{};
    RndPageExtents extents{};
    uint8_t* lent = nullptr;
    int32_t lentSize = 0;
    std::vector<RndRow> rows;
    int32_t failWriteAt = -1;  // row whose WriteLine fails
    int32_t keepFrom = -1;     // rows from this one on keep their node from the pool

    RndCapture();
    // The run covering x on row y.
    const EsRun& at(int32_t y, int32_t x) const;
    // "x0-x1:class:colour bytes" for every run of a row, space separated.
    std::string text(int32_t y) const;
    // The hex bytes of pixel x on row y, from its run's colour or image pixels.
    std::string pixel(int32_t y, int32_t x) const;
    // pixel() for x0..x1, space separated.
    std::string pixels(int32_t y, int32_t x0, int32_t x1) const;
    // The class of every pixel of row y, one digit each.
    std::string classes(int32_t y) const;
};

// Everything the Renderer works with, on real heaps and a real line pool.
class RndRig {
public:
    explicit RndRig(int32_t maxWidth = 4961, int32_t maxHeight = 7016, int32_t pixelSize = 4);
    ~RndRig();

    MEM_Manager* memory() const { return heap.memory(); }
    // Renders into the direct pass with the given pixel format {colour space, bytes, alpha, order}.
    int32_t render(PmPageRecord& page, EsPixelFormat format);

    PmTestHeap heap{8u << 20, 0x500000};
    HostPool host{8u << 20};
    std::unique_ptr<HB_ColorBlock> block;
    CstColorConverter* converter = nullptr;
    EsLinePool* pool = nullptr;
    RndCapture output;
    RndCapture intermediate;
    EsDistributor* distributor = nullptr;
    RndRenderer* renderer = nullptr;
};

// Every MEM_Log line since the last call of RndLogLines' clear.
std::vector<std::string>& RndLogLines();
// Whether that line was logged.
bool RndLogged(const std::string& line);
