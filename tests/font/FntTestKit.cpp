/*
 * Runs outlines or bare point lists through the rasteriser and turns the output record into a
 * pixel grid that tests can probe by absolute position. The fixture's pool supplies the memory
 * from two arenas, and the driver built on it lives from SetUp to TearDown. An outline goes
 * through the driver, is decoded and then released in one call. A point list goes straight to a
 * rasteriser job, and its result stays with the caller, who decodes and releases it.
 */
#include "FntTestKit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "MEM_Manager.h"

namespace {
constexpr uint32_t kListBytes = 4u << 20;
constexpr uint32_t kRenderBytes = 256u << 10;
} // namespace

FntTestPool::FntTestPool()
{
    // aligned_alloc wants a size that is a multiple of the alignment; 4 MiB and 256 KiB both are
    // multiples of 64.
    listArena_ = std::aligned_alloc(64, kListBytes);
    renderArena_ = std::aligned_alloc(64, kRenderBytes);
    if (listArena_ != nullptr && renderArena_ != nullptr)
        memory_ = MEM_CreateManager(listArena_, renderArena_, kListBytes, kRenderBytes, 2, "/tmp/");
}

FntTestPool::~FntTestPool()
{
    // The manager works inside the arenas, so it goes before they are freed.
    MEM_DestroyManager(memory_);
    std::free(listArena_);
    std::free(renderArena_);
}

uint8_t GlyphImage::at(int x, int y) const
{
    const int c = x - originX;
    const int r = y - originY;
    // Positions outside the image read as empty, so tests can probe around a glyph without knowing
    // its box.
    if (c < 0 || r < 0 || c >= cols || r >= rows)
        return 0;
    return pixels[static_cast<size_t>(r) * cols + c];
}

int GlyphImage::inked() const
{
    int n = 0;
    for (uint8_t p : pixels)
        n += p != 0 ? 1 : 0;
    return n;
}

std::string GlyphImage::picture() const
{
    std::string s = "origin " + std::to_string(originX) + "," + std::to_string(originY) + "\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            s += pixels[static_cast<size_t>(r) * cols + c] != 0 ? '#' : '.';
        s += '\n';
    }
    return s;
}

int16_t headerWord(const uint8_t* record, int offset)
{
    int16_t v;
    // Copied byte by byte because a record offset need not be aligned for the type; headerBox does
    // the same for doubles.
    std::memcpy(&v, record + offset, sizeof(v));
    return v;
}

double headerBox(const uint8_t* record, int index)
{
    double v;
    std::memcpy(&v, record + FNT_OUTPUT_BOX_OFFSET + 8 * index, sizeof(v));
    return v;
}

GlyphImage decodeOutput(const FntRasterResult& result)
{
    GlyphImage image;
    const uint8_t* out = result.output;
    if (out == nullptr)
        return image;
    // Floor and not a cast, which would round toward zero: a box starting at -0.5 has its origin
    // at -1.
    image.originX = static_cast<int>(std::floor(result.box[0]));
    image.originY = static_cast<int>(std::floor(result.box[1]));
    image.rows = headerWord(out, 96);
    image.cols = headerWord(out, 98);
    image.pixels.assign(static_cast<size_t>(image.rows) * image.cols, 0);
    const bool bitmap = (result.mode & FNT_FLAG_FORM_MASK) == FNT_FLAG_BITMAP;
    if (bitmap) {
        const int rowBytes = headerWord(out, 100);
        const int bpp = out[103];
        const uint8_t* data = out + FNT_OUTPUT_BITMAP_DATA;
        for (int r = 0; r < image.rows; ++r)
            for (int c = 0; c < image.cols; ++c) {
                // The leftmost pixel is the highest bit: column 9 is bit 6 of byte 1. A set bit
                // becomes 255, so 1-bit and grey images share one scale.
                uint8_t v = bpp == 1 ? ((data[r * rowBytes + c / 8] >> (7 - c % 8)) & 1) * 255
                                     : data[r * rowBytes + c];
                image.pixels[static_cast<size_t>(r) * image.cols + c] = v;
            }
        return image;
    }
    const int bpp = headerWord(out, 100);
    const int tableRows = headerWord(out, 102);
    const uint8_t* counts = out + FNT_OUTPUT_SPAN_COUNTS;
    // The spans of all rows follow the count table back to back. This pointer moves on through the
    // loops and is never reset, so rows must be read in order, none skipped.
    const uint8_t* spans = counts + 2 * tableRows;
    for (int r = 0; r < tableRows; ++r) {
        uint16_t n;
        std::memcpy(&n, counts + 2 * r, 2);
        for (int k = 0; k < n; ++k) {
            // A 1-bit span is two words, 4 bytes, and carries no level, so full ink is assumed. A
            // grey one puts its level first and takes 6.
            int16_t level = 255;
            int16_t x0;
            int16_t x1;
            if (bpp == 1) {
                std::memcpy(&x0, spans, 2);
                std::memcpy(&x1, spans + 2, 2);
                spans += 4;
            } else {
                std::memcpy(&level, spans, 2);
                std::memcpy(&x0, spans + 2, 2);
                std::memcpy(&x1, spans + 4, 2);
                spans += 6;
            }
            for (int x = x0; x <= x1; ++x)
                if (r < image.rows && x >= 0 && x < image.cols)
                    image.pixels[static_cast<size_t>(r) * image.cols + x] = static_cast<uint8_t>(level);
        }
    }
    return image;
}

GlyphImage rasterize(FntOutlineDriver* driver, OutlineBuilder& outline, int32_t mode, int32_t* status,
                     int16_t emboldening, float pointSize, int32_t width, bool widthGiven)
{
    FntRasterResult result{};
    FntOutlinePath path = outline.path();
    int32_t s = FNT_OutlineDriver_Run(driver, &result, mode, &path, emboldening, pointSize, width, widthGiven);
    if (status != nullptr)
        *status = s;
    // Decoded before the release, which gives the output record back; the image holds its own copy
    // of the pixels.
    GlyphImage image = decodeOutput(result);
    FNT_OutlineDriver_Release(driver, &result);
    return image;
}

int32_t runPointList(FntOutlineDriver* driver, const std::vector<FntPointEntry>& points, int32_t flags,
                     int32_t embolden, FntRasterResult& result, int32_t kind)
{
    FntPointList* list = FNT_PointListCreate(driver->alloc, 1);
    // decodeOutput takes the form, spans or bitmap, from the result's mode, so it is set here
    // where no driver does it.
    result.mode = flags;
    for (size_t k = 0; k < points.size(); ++k) {
        const FntPointEntry& p = points[k];
        FNT_PointListAppend(list, &p);
        // The first point sets the box and later ones widen it. Starting from zeros would pull the
        // origin into the box of a glyph that lies away from it.
        result.box[0] = k == 0 ? p.x : std::min<double>(result.box[0], p.x);
        result.box[1] = k == 0 ? p.y : std::min<double>(result.box[1], p.y);
        result.box[2] = k == 0 ? p.x : std::max<double>(result.box[2], p.x);
        result.box[3] = k == 0 ? p.y : std::max<double>(result.box[3], p.y);
    }
    FntRasterJob* job = FNT_RasterJobCreate(driver->alloc, kind, driver->resolutionX, driver->resolutionY);
    int32_t status = FNT_RasterJobConfigure(job, flags, driver->rasterizer, nullptr);
    // The amount is set and the job run only after a successful configuration; otherwise its
    // status is returned and the job and list are still destroyed.
    if (status == 0) {
        FNT_RasterJobSetEmbolden(job, embolden);
        status = FNT_RasterJobRun(job, &result, list);
    }
    FNT_RasterJobDestroy(job);
    FNT_PointListDestroy(list);
    return status;
}

void FntDriverTest::SetUp()
{
    driver_ = FNT_OutlineDriver_Create(pool_.memory(), 600, 600);
    ASSERT_NE(driver_, nullptr);
}

void FntDriverTest::TearDown()
{
    // Runs before the fixture's members are destroyed, so the pool the driver was created on is
    // still there.
    FNT_OutlineDriver_Destroy(driver_);
}
