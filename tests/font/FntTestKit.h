// Helpers for the glyph rasteriser tests: a job pool, outlines built by segment, and the
// output record read back into a pixel grid.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FNT_OutlineDriver.h"
#include "support/GlyphOutline.h"

struct MEM_Manager;

class FntTestPool {
public:
    FntTestPool();
    ~FntTestPool();
    FntTestPool(const FntTestPool&) = delete;
    FntTestPool& operator=(const FntTestPool&) = delete;
    MEM_Manager* memory() const { return memory_; }

private:
    void* listArena_ = nullptr;
    void* renderArena_ = nullptr;
    MEM_Manager* memory_ = nullptr;
};

// A glyph image in absolute pixel positions: pixel (x, y) covers [x, x + 1) x [y, y + 1).
struct GlyphImage {
    int originX = 0;
    int originY = 0;
    int cols = 0;
    int rows = 0;
    std::vector<uint8_t> pixels; // row-major, 0 or the level

    uint8_t at(int x, int y) const;
    int inked() const;
    std::string picture() const; // '#' and '.', one line per row, for failure messages
};

int16_t headerWord(const uint8_t* record, int offset);
double headerBox(const uint8_t* record, int index);
// Reads a span-form or bitmap-form output (1-bit or grey); the origin is the box's floor.
GlyphImage decodeOutput(const FntRasterResult& result);

// Runs one outline through a driver and decodes it; status receives the driver's result.
GlyphImage rasterize(FntOutlineDriver* driver, OutlineBuilder& outline, int32_t mode, int32_t* status = nullptr,
                     int16_t emboldening = 0, float pointSize = 12.0f, int32_t width = 0, bool widthGiven = false);

// Runs points straight through a rasteriser job of the given kind over the points' box, with
// the embolden amount; the caller releases the result through the driver.
int32_t runPointList(FntOutlineDriver* driver, const std::vector<FntPointEntry>& points, int32_t flags,
                     int32_t embolden, FntRasterResult& result, int32_t kind = FNT_JOB_SPANS);

// A pool and a 600-dpi outline driver for each test.
class FntDriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    FntScan& scan() { return driver_->rasterizer->rasterizer->scan; }

    FntTestPool pool_;
    FntOutlineDriver* driver_ = nullptr;
};
