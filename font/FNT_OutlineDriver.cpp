/*
 * Turns a packed glyph outline into a result record by unpacking its codes into a point list and
 * running a raster job over that list. A run fills in the mode, measures the box, picks the pen
 * strength and checks the grid before it creates the job. Allocator, rasteriser handle and output
 * blocks belong together: the driver holds the first two, and output goes back through the release
 * call of the same driver before that driver is destroyed. Each run also leaves its status in the
 * driver.
 */
#include "FNT_OutlineDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "FNT_RasterAlloc.h"

namespace {

// One independent choice within the mode word: the bits it occupies, and the value used when none
// of them is set.
struct ModeGroup {
    int32_t mask;
    int32_t fallback;
};
constexpr ModeGroup kModeGroups[] = {
    {FNT_FLAG_DROPOUT_MASK, FNT_FLAG_DROPOUT_ON}, {FNT_FLAG_UNUSED_MASK, 0x4},
    {FNT_FLAG_RULE_MASK, FNT_FLAG_NONZERO},       {FNT_FLAG_PEN_MASK, FNT_FLAG_NO_PEN},
    {FNT_FLAG_DEPTH_MASK, FNT_FLAG_ONE_BIT},      {FNT_FLAG_FORM_MASK, FNT_FLAG_SPANS},
};

// Points each segment code takes; 0 for close, end and codes without meaning.
constexpr int32_t pointsOf(uint8_t code)
{
    // These counts drive both the bounds check and the advance in appendOutline, so they must
    // match the points its switch reads for each code.
    switch (code) {
    case FNT_SEG_MOVE:
    case FNT_SEG_LINE: return 1;
    case FNT_SEG_QUADRATIC: return 2;
    case FNT_SEG_CUBIC: return 3;
    default: return 0;
    }
}

uint8_t codeAt(const FntOutlinePath* path, int32_t i)
{
    // A byte 0x12 holds code 1 at the even index and code 2 at the odd one.
    const uint8_t pair = path->codes[i / 2];
    return (i & 1) == 0 ? static_cast<uint8_t>(pair >> 4) : static_cast<uint8_t>(pair & 0x0F);
}

int32_t finish(FntOutlineDriver* driver, int32_t status)
{
    driver->status = status;
    return status;
}

// Appends the path's points; false when a code asks for points the path does not have.
bool appendOutline(const FntOutlinePath* path, FntPointList* list)
{
    // Index of the first point not yet consumed; each code moves it on by the count it needs, even
    // when its point is not appended.
    int32_t next = 0;
    uint8_t contour = 0;
    bool any = false;
    FntPointEntry last{};
    auto append = [&](int32_t k, uint8_t onCurve) {
        FntPointEntry e{path->points[2 * k], path->points[2 * k + 1], onCurve, contour};
        FNT_PointListAppend(list, &e);
        last = e;
        any = true;
    };
    for (int32_t i = 0; i < path->codeCount; ++i) {
        const uint8_t code = codeAt(path, i);
        const int32_t need = pointsOf(code);
        // Tested before any read, so points are never read past pointCount: a cubic with two
        // points left fails here. Points appended earlier stay in the list, which the caller
        // destroys.
        if (need > path->pointCount - next)
            return false;
        switch (code) {
        case FNT_SEG_MOVE: append(next, 1); break;
        case FNT_SEG_LINE:
            // A line to the point appended last has no length and is dropped, though its point is
            // still consumed.
            if (!(any && last.x == path->points[2 * next] && last.y == path->points[2 * next + 1]))
                append(next, 1);
            break;
        case FNT_SEG_QUADRATIC:
            append(next, 0);
            append(next + 1, 1);
            break;
        case FNT_SEG_CUBIC:
            append(next, 0);
            append(next + 1, 0);
            append(next + 2, 1);
            break;
        // Later points carry the next contour number, which is how the list tells contours apart.
        case FNT_SEG_CLOSE: ++contour; break;
        default: break;
        }
        next += need;
    }
    return true;
}

} // namespace

int32_t FNT_ModeWithDefaults(int32_t mode)
{
    for (const ModeGroup& g : kModeGroups)
        if ((mode & g.mask) == 0)
            mode |= g.fallback;
    return mode;
}

int32_t FNT_EmboldenStrength(int16_t code, float pointSize, int32_t givenWidth, bool widthGiven, bool* pen)
{
    *pen = false;
    // Code 0 wins even over a given width.
    if (code == 0)
        return 0;
    // A given width is used as it stands for every nonzero code, including those below 5 that give
    // no strength by themselves.
    if (widthGiven) {
        *pen = true;
        return givenWidth;
    }
    if (code < 5)
        return 0;
    // The factor k grows with the point size: 12 points gives 2, 30 points gives 7 and 41 points
    // gives 9. The cap of 1.0e6 is applied before the cast, so a huge size cannot overflow it.
    const double z = pointSize;
    int64_t k = 1;
    if (z > 29.0)
        k = static_cast<int64_t>(std::min(std::trunc((z - 29.0) / 6.0 + 7.0), 1.0e6));
    else if (z > 25.0)
        k = 6;
    else if (z > 21.0)
        k = 5;
    else if (z > 15.0)
        k = 4;
    else if (z > 6.5)
        k = 2;
    *pen = true;
    // Code 10 at 12 points has 6 steps and k = 2; the product 12 is above 3, so the result is 2 *
    // (6 / 3) = 4. Code 5 at that size has a product of 2 and gets the minimum of 1.
    const int64_t steps = code - 4;
    if (steps * k <= 3)
        return 1;
    // The product is formed in 64 bits, since a large code with a large k can pass the 32-bit
    // range.
    return static_cast<int32_t>(std::min<int64_t>(k * (steps / 3), INT32_MAX));
}

FntOutlineDriver* FNT_OutlineDriver_Create(MEM_Manager* pool, int32_t resolutionX, int32_t resolutionY)
{
    // The allocator comes first because the handle and the driver itself are taken from it; a
    // failure undoes them in reverse order.
    FntRasterAlloc* alloc = FNT_RasterAllocCreate(pool);
    if (alloc == nullptr)
        return nullptr;
    FntRasterizerHandle* handle = FNT_RasterizerHandleCreate(alloc);
    auto* driver = handle != nullptr
                       ? static_cast<FntOutlineDriver*>(FNT_RasterAlloc(alloc, sizeof(FntOutlineDriver)))
                       : nullptr;
    if (driver == nullptr) {
        FNT_RasterizerHandleDestroy(handle);
        FNT_RasterAllocDestroy(alloc);
        return nullptr;
    }
    driver->alloc = alloc;
    driver->rasterizer = handle;
    driver->status = 0;
    driver->resolutionX = resolutionX;
    driver->resolutionY = resolutionY;
    return driver;
}

void FNT_OutlineDriver_Destroy(FntOutlineDriver* driver)
{
    if (driver == nullptr)
        return;
    // Copied out because the driver lives in this allocator's memory and cannot be read once it is
    // freed.
    FntRasterAlloc* alloc = driver->alloc;
    FNT_RasterizerHandleDestroy(driver->rasterizer);
    FNT_RasterFree(alloc, driver);
    FNT_RasterAllocDestroy(alloc);
}

int32_t FNT_OutlineDriver_Run(FntOutlineDriver* driver, FntRasterResult* result, int32_t mode,
                              const FntOutlinePath* path, int16_t emboldening, float pointSize, int32_t givenWidth,
                              bool widthGiven)
{
    // The old output pointer is overwritten and not freed, so a record that still owns output must
    // be released before it is run again.
    result->field0 = 0;
    result->field1 = 0;
    // A record that is run again must not show an earlier glyph when this one fails.
    result->output = nullptr;
    result->outputSize = 0;
    result->columns = 0;
    result->rows = 0;
    int32_t m = FNT_ModeWithDefaults(mode);
    // The same threshold as in FNT_EmboldenStrength, where codes below 5 give no strength of their
    // own.
    if (emboldening > 4)
        m = (m & ~FNT_FLAG_PEN_MASK) | FNT_FLAG_EMBOLDEN;
    // A provisional value that the error exits leave behind; the final mode is stored at the end,
    // once the pen is settled.
    result->mode = m;
    result->reserved = 0;
    const bool bitmap = (m & FNT_FLAG_FORM_MASK) == FNT_FLAG_BITMAP;

    // An outline without codes is a success: it yields a zeroed block with one byte set, at an
    // index that depends on the form, and a zero box.
    if (path == nullptr || path->codeCount == 0 || path->codes == nullptr) {
        m = (m & ~FNT_FLAG_FORM_MASK) | (bitmap ? FNT_FLAG_BITMAP : FNT_FLAG_SPANS);
        auto* empty = static_cast<uint8_t*>(FNT_RasterAlloc(driver->alloc, FNT_OUTPUT_EMPTY_BYTES));
        if (empty == nullptr)
            return finish(driver, FNT_DRIVER_NO_MEMORY);
        std::memset(empty, 0, FNT_OUTPUT_EMPTY_BYTES);
        empty[bitmap ? 103 : 100] = 1;
        result->output = empty;
        result->outputSize = FNT_OUTPUT_EMPTY_BYTES;
        std::fill(std::begin(result->box), std::end(result->box), 0.0);
    } else {
        if (path->pointCount > 0 && path->points == nullptr)
            return finish(driver, FNT_DRIVER_NO_MEMORY);
        // A cubic takes the most points, three, so three for each code is always enough room.
        FntPointList* list = FNT_PointListCreate(driver->alloc, 3 * static_cast<int32_t>(path->codeCount));
        if (list == nullptr)
            return finish(driver, FNT_DRIVER_NO_POINT_LIST);
        double box[4] = {0.0, 0.0, 0.0, 0.0};
        bool finite = true;
        // The first point sets all four sides; starting from zero would pull the origin into the
        // box. Control points count too, and since a curve stays within the hull of its points the
        // box may be larger than the shape but not smaller.
        for (int32_t k = 0; k < path->pointCount; ++k) {
            const double x = path->points[2 * k];
            const double y = path->points[2 * k + 1];
            finite = finite && std::isfinite(x) && std::isfinite(y);
            box[0] = k == 0 ? x : std::min(box[0], x);
            box[1] = k == 0 ? y : std::min(box[1], y);
            box[2] = k == 0 ? x : std::max(box[2], x);
            box[3] = k == 0 ? y : std::max(box[3], y);
        }
        // A non-finite point must not hide behind min and max: it spoils the box, which is refused.
        if (!finite)
            std::fill(std::begin(box), std::end(box), std::nan(""));
        std::copy(std::begin(box), std::end(box), std::begin(result->box));
        if (!appendOutline(path, list)) {
            FNT_PointListDestroy(list);
            return finish(driver, FNT_DRIVER_NO_MEMORY);
        }
        bool pen = false;
        // A given width can switch the pen on for codes 1 to 4, which the earlier test on the code
        // alone leaves out.
        const int32_t strength = FNT_EmboldenStrength(emboldening, pointSize, givenWidth, widthGiven, &pen);
        if (pen)
            m = (m & ~FNT_FLAG_PEN_MASK) | FNT_FLAG_EMBOLDEN;
        const bool grey = (m & FNT_FLAG_DEPTH_MASK) > FNT_FLAG_ONE_BIT;
        const int32_t kind = bitmap ? (grey ? FNT_JOB_GREY_BITMAP : FNT_JOB_BITMAP)
                                    : (grey ? FNT_JOB_GREY_SPANS : FNT_JOB_SPANS);
        const bool withPen = (m & FNT_FLAG_PEN_MASK) == FNT_FLAG_EMBOLDEN;
        // Converts 1/600 inch to whole pixels for the grid check: strength 4 at 1200 dots per inch
        // is 8 pixels, and strength 1 at 300 truncates to 0. The job is handed the unconverted
        // strength.
        const double penX = withPen ? std::trunc(strength * static_cast<double>(driver->resolutionX) / 600.0) : 0.0;
        const double penY = withPen ? std::trunc(strength * static_cast<double>(driver->resolutionY) / 600.0) : 0.0;
        // Caller-supplied outlines are unchecked: one that cannot be laid on a grid is refused.
        if (!FNT_ScanGridFits(box[0], box[1], box[2] + 2.0, box[3] + 2.0, penX, penY, grey)) {
            FNT_PointListDestroy(list);
            return finish(driver, FNT_DRIVER_NO_MEMORY);
        }
        FntRasterJob* job = FNT_RasterJobCreate(driver->alloc, kind, driver->resolutionX, driver->resolutionY);
        if (job == nullptr) {
            FNT_PointListDestroy(list);
            return finish(driver, FNT_DRIVER_NO_MEMORY);
        }
        const FntPenRecord cleared{};
        const int32_t configured = FNT_RasterJobConfigure(job, m, driver->rasterizer, &cleared);
        if (configured != 0) {
            FNT_RasterJobDestroy(job);
            FNT_PointListDestroy(list);
            return finish(driver, configured);
        }
        FNT_RasterJobSetEmbolden(job, strength);
        // A failed run leaves the record without output, which is how callers see it.
        (void)FNT_RasterJobRun(job, result, list);
        FNT_RasterJobDestroy(job);
        FNT_PointListDestroy(list);
    }
    // Copied after the run, so it takes the box as the record holds it by then.
    std::copy(std::begin(result->box), std::end(result->box), std::begin(result->drawnBox));
    result->mode = m;
    result->ownerMark = FNT_OWNER_MARK;
    return finish(driver, 0);
}

int32_t FNT_OutlineDriver_Release(FntOutlineDriver* driver, FntRasterResult* result)
{
    // The mark is set only on a successful run, and the failing exits leave output null, so
    // neither a failed nor an already released record frees anything.
    if (result->ownerMark == FNT_OWNER_MARK && result->output != nullptr)
        FNT_RasterFree(driver->alloc, result->output);
    result->ownerMark = 0;
    result->outputSize = 0;
    result->output = nullptr;
    driver->status = 0;
    return 0;
}
