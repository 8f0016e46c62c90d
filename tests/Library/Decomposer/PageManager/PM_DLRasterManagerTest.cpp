// The raster manager: where images go (heap or spool file) and what limits they meet, the
// per-band account, pattern reuse and reduction, and carrying rasters over a reset.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Imager/MEM_Heap.h"
#include "Imager/MEM_Manager.h"
#include "PageManager/PM_DLRasterManager.h"
#include "PmTestHeap.h"

namespace {

// Gives each test a manager on its own test heap. Images go in through add(), patterns directly
// through PM_DLRasterManager_AddPattern, and the tests then look at the returned rasters and at
// the manager's own fields. TearDown destroys the manager while the heap member still exists,
// which the manager's memory comes from.
class PmRasterTest : public ::testing::Test {
protected:
    static constexpr int32_t kArea = 400;  // band budget 400 * 192 = 76800 bytes

    void SetUp() override { open(kArea, 300); }
    // The pointer is null here when a test has destroyed the manager itself.
    void TearDown() override { PM_DLRasterManager_Destroy(manager); }

    void open(int32_t width, int32_t height)
    {
        // Lets a test start over with an empty manager for each of its cases; on the first call
        // the pointer is still null.
        PM_DLRasterManager_Destroy(manager);
        // Taken after the old manager is gone and before the new one takes memory, so it is the
        // level the heap must return to once the manager is destroyed.
        topBefore = heap.listHeap()->topUnits;
        manager = PM_DLRasterManager_Create(heap.memory(), width, height);
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(PM_DLRasterManager_StartPage(manager, width, height), 0);
    }

    // 0 with a raster, 0 without (no room) or 1 (refused).
    int32_t add(PmImage& image, PmRaster** raster = nullptr, PmRaster* pattern = nullptr)
    {
        // Starts as null and is handed on whatever the result, so callers tell a stored image from
        // one without room by the pointer, as both return 0.
        PmRaster* stored = nullptr;
        const int32_t result = PM_DLRasterManager_AddImage(manager, &image, &stored, 12, pattern);
        if (raster != nullptr)
            *raster = stored;
        return result;
    }
    // Only meant for rasters that came from adding or restoring an image; a pattern raster has
    // another layout behind its head.
    const PmImageRaster* image(PmRaster* raster) { return reinterpret_cast<const PmImageRaster*>(raster); }

    // Reads back part of the spool file. The flush and the seek are needed because the stream was
    // last written to, and C does not allow reading straight after writing. The final seek puts
    // the position back at the end, where further pixels belong.
    std::vector<uint8_t> spoolBytes(long offset, size_t count)
    {
        std::vector<uint8_t> bytes(count);
        FILE* f = PM_DLRasterManager_GetImageFile(manager);
        fflush(f);
        EXPECT_EQ(fseek(f, offset, SEEK_SET), 0);
        EXPECT_EQ(fread(bytes.data(), 1, count, f), count);
        fseek(f, 0, SEEK_END);
        return bytes;
    }

    PmTestHeap heap;
    PM_DLRasterManager* manager = nullptr;
    int32_t topBefore = 0;
};

// An image drawn at its own size: width and height serve as destination and as source. The
// trailing zeros and nulls are the fields that the manager fills in, among them inFile, buffer and
// spoolFile.
PmImage request(int32_t x, int32_t y, int32_t width, int32_t height, int32_t kind)
{
    return PmImage{x, y, width, height, width, height, kind, 0, 0, nullptr, nullptr};
}

// Origin 0,0 and two colours that differ from each other, so that a test can tell whether they
// were kept or replaced. The pixels are only pointed to and have to live until the pattern has
// been added. The id comes first here but last in the structure.
PM_Pattern pattern(int32_t id, int32_t kind, const uint8_t* pixels, int32_t width = 2, int32_t height = 2)
{
    return PM_Pattern{0, 0, width, height, kind, 0xFF000000u, 0x00FF0000u, pixels, id};
}

}  // namespace

TEST_F(PmRasterTest, SmallImagesStayInTheHeapAfterTheirPaletteAndLargeOnesGoToTheSpoolFile)
{
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        int32_t kind;
        int32_t palette;
        bool inFile;
    };
    // The sizes show the rules for bytes per row and the limit for the heap. Ten 1-bit pixels take
    // two whole bytes, so three rows are 6 bytes, and 24-bit rows have no padding either. 64 * 63
    // * 4 = 16128 bytes still stay in the heap while 64 * 64 * 4 = 16384 go to the file.
    const Case cases[] = {
        {"8-bit 100 x 100 (10000 bytes)", 100, 100, PM_IMAGE_INDEXED8, 768, false},
        {"8-bit 200 x 100 (20000 bytes)", 200, 100, PM_IMAGE_INDEXED8, 768, true},
        {"1-bit 10 x 3 (6 bytes)", 10, 3, PM_IMAGE_BILEVEL, 6, false},
        {"24-bit 10 x 10 (300 bytes)", 10, 10, PM_IMAGE_RGB24, 0, false},
        {"32-bit 64 x 64 (16384 bytes)", 64, 64, PM_IMAGE_RGB32, 0, true},
        {"32-bit 64 x 63 (16128 bytes)", 64, 63, PM_IMAGE_RGB32, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager per case, as the file images are expected at offset 0 and an earlier one
        // would push them further on.
        open(kArea, 300);
        PmImage req = request(3, 4, c.width, c.height, c.kind);
        PmRaster* raster = nullptr;
        ASSERT_EQ(add(req, &raster), 0);
        ASSERT_NE(raster, nullptr);
        const PmImageRaster* r = image(raster);
        EXPECT_EQ(r->head.rasterKind, PM_RASTER_IMAGE);
        EXPECT_EQ(r->head.pixelKind, c.kind);
        EXPECT_EQ(r->head.reserved, 0);
        EXPECT_EQ(r->head.code, 12);
        EXPECT_EQ(r->head.x, 3);
        EXPECT_EQ(r->sourceWidth, c.width);
        EXPECT_EQ(r->reserved, nullptr);
        EXPECT_EQ(req.inFile, c.inFile ? 1 : 0);
        // The palette sits at the very start of the buffer: 256 colours of three bytes for 8-bit
        // images, two for 1-bit ones.
        if (c.palette > 0) {
            EXPECT_EQ(r->palette, req.buffer);
        } else {
            EXPECT_EQ(r->palette, nullptr);
        }
        // Just one of the two places is in use: a file image has null pixels and an offset, a heap
        // image has pixels and the offset -1. The palette stays in the heap in both cases, so a
        // file image has no buffer only if it has no palette.
        if (c.inFile) {
            EXPECT_EQ(r->pixels, nullptr);
            EXPECT_EQ(r->fileOffset, 0);
            EXPECT_EQ(req.spoolFile, PM_DLRasterManager_GetImageFile(manager));
            EXPECT_EQ(req.buffer == nullptr, c.palette == 0);
        } else {
            EXPECT_EQ(r->pixels, req.buffer + c.palette);
            EXPECT_EQ(r->fileOffset, -1);
            EXPECT_EQ(req.spoolFile, nullptr);
        }
    }
}

TEST_F(PmRasterTest, FileImagesFollowEachOtherInTheSpoolFile)
{
    PmImage first = request(0, 0, 200, 100, PM_IMAGE_INDEXED8);
    // Starts at row 150, below the end of the first image, so the two do not compete for the
    // budget of one band.
    PmImage second = request(0, 150, 100, 200, PM_IMAGE_INDEXED8);
    PmRaster* a = nullptr;
    PmRaster* b = nullptr;
    ASSERT_EQ(add(first, &a), 0);
    ASSERT_EQ(add(second, &b), 0);
    EXPECT_EQ(image(a)->fileOffset, 0);
    // The place in the file is reserved when the image is added, before a single pixel is written:
    // 200 * 100 bytes for the first. The palettes are not counted, or the offset would be 768
    // higher.
    EXPECT_EQ(image(b)->fileOffset, 20000);
    EXPECT_EQ(manager->spoolSize, 40000);
}

TEST_F(PmRasterTest, BadImageRequestsAreRefused)
{
    struct Case {
        const char* what;
        PmImage image;
    };
    // Every entry must give 1, which is different from the 0 with a null raster for an image that
    // merely finds no room. The last size stays just below the forbidden 0xFFFF: 0xFFFE * 0xFFFE *
    // 3 comes out as -786420 in signed 32 bits, which a plain comparison with an upper limit would
    // let through.
    const Case cases[] = {
        {"unknown kind", request(0, 0, 10, 10, 3)},
        {"zero source width", request(0, 0, 0, 10, PM_IMAGE_RGB24)},
        {"destination narrower than the source", {0, 0, 9, 20, 10, 10, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr}},
        {"destination wider, but shorter", {0, 0, 20, 9, 10, 10, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr}},
        {"destination of 0xFFFF", {0, 0, 0xFFFF, 10, 10, 10, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr}},
        {"x beyond 32766", request(32767, 0, 10, 10, PM_IMAGE_RGB24)},
        {"y below -32766", request(0, -32767, 10, 10, PM_IMAGE_RGB24)},
        // 0x2000 * 0x2000 * 4 = 0x10000000: the spool file never reaches that.
        {"pixel bytes of 0x10000000", request(0, 0, 0x2000, 0x2000, PM_IMAGE_RGB32)},
        // 0x8000 * 0x8000 * 4 wraps to 0 in 32 bits and would pass as a tiny heap image.
        {"pixel bytes that wrap 32 bits", request(0, 0, 0x8000, 0x8000, PM_IMAGE_RGB32)},
        {"24-bit pixel bytes that wrap 32 bits", request(0, 0, 0xFFFE, 0xFFFE, PM_IMAGE_RGB24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because adding takes a request it can write to and the table is constant.
        PmImage req = c.image;
        // Any non-null value will do; the null found afterwards then has to come from the call.
        PmRaster* raster = reinterpret_cast<PmRaster*>(&req);
        EXPECT_EQ(add(req, &raster), 1);
        EXPECT_EQ(raster, nullptr);
        EXPECT_EQ(req.buffer, nullptr);
    }
    // Nothing may be left behind by the refusals, neither a listed image nor reserved space in the
    // file.
    EXPECT_EQ(manager->images, nullptr);
    EXPECT_EQ(manager->spoolSize, 0);
}

TEST_F(PmRasterTest, AnImageThatWouldFillTheSpoolFileAsksForAFallback)
{
    // Setting the counter directly stands for a file of nearly 256 MB without writing one. The
    // image needs 20000 bytes, so the sum is exactly 0x10000000, which is already too much; one
    // byte less, as below, still fits. The result is 0 in both cases, since the image itself is
    // valid.
    manager->spoolSize = 0x10000000 - 20000;
    PmImage tooMuch = request(0, 0, 200, 100, PM_IMAGE_INDEXED8);
    PmRaster* raster = nullptr;
    EXPECT_EQ(add(tooMuch, &raster), 0);
    EXPECT_EQ(raster, nullptr);
    manager->spoolSize = 0x10000000 - 20001;
    EXPECT_EQ(add(tooMuch, &raster), 0);
    EXPECT_NE(raster, nullptr);
}

// Images at y = 2 with 10 rows lie in band 0 only and need 10 * source width * 4 bytes there;
// at y = 2 with 20 rows they reach band 1 too and need rows 0..13 (14 rows) in band 0.
TEST_F(PmRasterTest, TheBandBudgetTakesAFirstImageWholeButNoImageBeyondIt)
{
    struct Step {
        int32_t sourceWidth;
        int32_t rows;
        bool stored;
        int32_t committed;  // band 0 afterwards
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Worked through: 3000 * 10 * 4 = 120000 bytes are cut to 76800, after which even a 10 by 10
    // image finds no room. In the second case 40000 + 40000 is over the budget, but 40000 + 36000
    // = 76000 is not. In the last one the second image needs 800 * 14 * 4 = 44800 in band 0 and
    // would just reach the budget, which is too much for an image over two bands.
    const Case cases[] = {
        {"a first image alone above the budget is cut to it",
         {{3000, 10, true, 76800}, {10, 10, false, 76800}}},
        {"a second image over the budget is refused", {{1000, 10, true, 40000}, {1000, 10, false, 40000},
                                                       {900, 10, true, 76000}}},
        // 32000 + 44800 = 76800: reaching the budget is allowed for one band only.
        {"reaching the budget in one band", {{800, 10, true, 32000}, {1120, 10, true, 76800}}},
        {"reaching the budget over two bands", {{800, 10, true, 32000}, {800, 20, false, 32000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The account starts from zero for each case, while the steps inside a case build on each
        // other.
        open(kArea, 300);
        for (const Step& s : c.steps) {
            PmImage req{0, 2, s.sourceWidth, s.rows, s.sourceWidth, s.rows, PM_IMAGE_RGB32, 0, 0, nullptr, nullptr};
            PmRaster* raster = nullptr;
            EXPECT_EQ(add(req, &raster), 0);
            EXPECT_EQ(raster != nullptr, s.stored);
            // Checked after images without room as well: they must leave the account alone, or a
            // smaller one could not follow.
            EXPECT_EQ(manager->bands[0].committed, s.committed);
        }
    }
}

TEST_F(PmRasterTest, ABandTakesNoMoreImagesThanTheAreaIsWide)
{
    // With an area 3 wide a band takes two images and the third gets no raster. Each needs only 1
    // * 1 * 4 bytes, so it is their number that stops it, not the budget.
    open(3, 50);
    for (int i = 0; i < 3; ++i) {
        PmImage req = request(0, 0, 1, 1, PM_IMAGE_INDEXED8);
        PmRaster* raster = nullptr;
        EXPECT_EQ(add(req, &raster), 0);
        EXPECT_EQ(raster != nullptr, i < 2) << i;
    }
    // An image elsewhere on the page is still taken.
    PmImage below = request(0, 40, 1, 1, PM_IMAGE_INDEXED8);
    PmRaster* raster = nullptr;
    EXPECT_EQ(add(below, &raster), 0);
    EXPECT_NE(raster, nullptr);
}

TEST_F(PmRasterTest, AnImageOffThePageUsesNoBand)
{
    // x = kArea is the first column to the right of the page. On the page this image would use up
    // the whole budget of band 0; here it is accepted without being entered in any band.
    PmImage beside = request(kArea, 0, 3000, 10, PM_IMAGE_RGB32);
    ASSERT_EQ(add(beside), 0);
    EXPECT_EQ(manager->bands[0].committed, 0);
    EXPECT_EQ(manager->bands[0].imageCount, 0);
}

TEST_F(PmRasterTest, ARefusedImageLeavesTheBandsAsTheyWere)
{
    // Kind 5 is refused, but the size would fill band 0. Had the band been charged before the
    // refusal, the valid image that follows, with its 40000 bytes, would find no room.
    PmImage wrongKind{0, 2, 3000, 10, 3000, 10, 5, 0, 0, nullptr, nullptr};
    EXPECT_EQ(add(wrongKind), 1);
    EXPECT_EQ(manager->bands[0].committed, 0);
    PmImage next{0, 2, 1000, 10, 1000, 10, PM_IMAGE_RGB32, 0, 0, nullptr, nullptr};
    PmRaster* raster = nullptr;
    EXPECT_EQ(add(next, &raster), 0);
    EXPECT_NE(raster, nullptr);
}

TEST_F(PmRasterTest, PatternsAreReusedByBrushIdAndCodeOrByEqualAnonymousPixels)
{
    const uint8_t pixels[4] = {0xFF, 0, 0, 0xFF};
    const uint8_t other[4] = {0, 0xFF, 0xFF, 0};
    struct Use {
        PM_Pattern pattern;
        uint8_t code;
        int32_t sameAs;  // index of an earlier use that must give the same raster, or -1
    };
    struct Case {
        const char* what;
        std::vector<Use> uses;
    };
    // With an id other than -1, id and code decide and the pixels are not compared; this holds for
    // -7 too. Ids 7 and 17 share one slot, so the second pushes out the first and the third use
    // needs a new raster. Patterns with id -1 are compared by pixels, and only with the latest of
    // their kind.
    const Case cases[] = {
        {"same id, same code", {{pattern(7, 1, pixels), 12, -1}, {pattern(7, 1, other), 12, 0}}},
        {"same id, other code", {{pattern(7, 1, pixels), 12, -1}, {pattern(7, 1, pixels), 6, -1}}},
        {"id sharing the slot", {{pattern(7, 1, pixels), 12, -1}, {pattern(17, 1, pixels), 12, -1},
                                 {pattern(7, 1, pixels), 12, -1}}},
        {"anonymous twice", {{pattern(-1, 1, pixels), 12, -1}, {pattern(-1, 1, pixels), 12, 0}}},
        {"anonymous, other pixels", {{pattern(-1, 1, pixels), 12, -1}, {pattern(-1, 1, other), 12, -1}}},
        {"anonymous with another between", {{pattern(-1, 1, pixels), 12, -1}, {pattern(-1, 1, other), 12, -1},
                                            {pattern(-1, 1, pixels), 12, -1}}},
        {"negative id", {{pattern(-7, 1, pixels), 12, -1}, {pattern(-7, 1, other), 12, 0}}},
        {"an id does not disturb the anonymous slot", {{pattern(-1, 1, pixels), 12, -1}, {pattern(3, 1, other), 12, -1},
                                                       {pattern(-1, 1, pixels), 12, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(kArea, 300);
        std::vector<PmRaster*> rasters;
        for (const Use& use : c.uses) {
            PmRaster* raster = nullptr;
            ASSERT_EQ(PM_DLRasterManager_AddPattern(manager, &use.pattern, &raster, use.code), 0);
            ASSERT_NE(raster, nullptr);
            if (use.sameAs >= 0) {
                EXPECT_EQ(raster, rasters[size_t(use.sameAs)]);
            }
            // A use that is not a repeat must differ from every earlier raster, not just from the
            // last one. The condition on sameAs skips the loop for repeats.
            for (size_t i = 0; i < rasters.size() && use.sameAs < 0; ++i)
                EXPECT_NE(raster, rasters[i]) << "use " << rasters.size() << " matched " << i;
            rasters.push_back(raster);
        }
    }
}

TEST_F(PmRasterTest, AStoredPatternKeepsItsPhaseColoursAndACopyOfItsPixels)
{
    uint8_t pixels[6] = {0xFF, 0, 0xFF, 0, 0xFF, 0};
    // The origin lies beyond the pattern's size on purpose, so that the stored phase shows the
    // remainder. The mask has one byte per pixel, hence six for 3 by 2.
    PM_Pattern p{10, 7, 3, 2, PM_PATTERN_MASK, 0x11223300u, 0x44556600u, pixels, 9};
    PmRaster* raster = nullptr;
    ASSERT_EQ(PM_DLRasterManager_AddPattern(manager, &p, &raster, 0xF0), 0);
    const auto* r = reinterpret_cast<const PmPatternRaster*>(raster);
    EXPECT_EQ(r->head.rasterKind, PM_RASTER_PATTERN);
    EXPECT_EQ(r->head.reserved, 0);
    EXPECT_EQ(r->head.code, 0xF0);
    EXPECT_EQ(r->head.x, 1);  // 10 mod 3
    EXPECT_EQ(r->head.y, 1);  // 7 mod 2
    EXPECT_EQ(r->head.width, 3);
    EXPECT_EQ(r->head.height, 2);
    // Colours are stored from the highest byte down, so 0x11223300 becomes 0x11, 0x22, 0x33, 0
    // whatever the byte order of the machine.
    EXPECT_EQ(std::vector<uint8_t>(r->foreground, r->foreground + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0}));
    EXPECT_EQ(std::vector<uint8_t>(r->background, r->background + 4), (std::vector<uint8_t>{0x44, 0x55, 0x66, 0}));
    pixels[1] = 0x77;  // the brush's pixels may change afterwards
    EXPECT_EQ(std::vector<uint8_t>(r->pixels, r->pixels + 6), (std::vector<uint8_t>{0xFF, 0, 0xFF, 0, 0xFF, 0}));
}

TEST_F(PmRasterTest, AFourBytePatternOfAtMostTwoColoursBecomesATwoColourMask)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> pixels;  // four pixels of four bytes
        uint8_t kind;
        std::vector<uint8_t> stored;
        std::vector<uint8_t> foreground;
        std::vector<uint8_t> background;
    };
    // The colour of the first pixel becomes the foreground and is stored as 0xFF, the other
    // becomes the background and 0. The fourth byte of a pixel takes no part in the comparison:
    // the values 9, 1 and 0 do not make new colours. With one colour both are the same, and with
    // three the pixels and the brush's own colours are kept.
    const Case cases[] = {
        {"black and white",
         {0, 0, 0, 9, 255, 255, 255, 9, 255, 255, 255, 1, 0, 0, 0, 0},
         PM_PATTERN_TWO_COLOUR, {0xFF, 0, 0, 0xFF}, {0, 0, 0, 0}, {255, 255, 255, 0}},
        // Pixels blue first (blue 1, green 2, red 3); the colours red first like every colour.
        {"one colour", {1, 2, 3, 0, 1, 2, 3, 7, 1, 2, 3, 0, 1, 2, 3, 0}, PM_PATTERN_TWO_COLOUR,
         {0xFF, 0xFF, 0xFF, 0xFF}, {3, 2, 1, 0}, {3, 2, 1, 0}},
        {"three colours", {0, 0, 0, 0, 255, 255, 255, 0, 9, 9, 9, 0, 0, 0, 0, 0}, PM_PATTERN_RGB32,
         {0, 0, 0, 0, 255, 255, 255, 0, 9, 9, 9, 0, 0, 0, 0, 0}, {0xFF, 0, 0, 0}, {0, 0xFF, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The id -1 matters, as all cases share one manager: with a common id and code the second
        // case would get back the raster of the first.
        const PM_Pattern p = pattern(-1, PM_PATTERN_RGB32, c.pixels.data());
        PmRaster* raster = nullptr;
        ASSERT_EQ(PM_DLRasterManager_AddPattern(manager, &p, &raster, 12), 0);
        const auto* r = reinterpret_cast<const PmPatternRaster*>(raster);
        EXPECT_EQ(r->head.pixelKind, c.kind);
        EXPECT_EQ(std::vector<uint8_t>(r->pixels, r->pixels + c.stored.size()), c.stored);
        EXPECT_EQ(std::vector<uint8_t>(r->foreground, r->foreground + 4), c.foreground);
        EXPECT_EQ(std::vector<uint8_t>(r->background, r->background + 4), c.background);
    }
}

TEST_F(PmRasterTest, BadPatternsAreRefused)
{
    const uint8_t pixels[4] = {};
    // In turn no width, a negative height, an unknown kind, no pixels and a width one beyond the
    // area. The last claims 401 pixels while the array has four bytes, so it has to be refused
    // before the pixels are read.
    PM_Pattern cases[] = {
        pattern(1, 1, pixels, 0, 2), pattern(1, 1, pixels, 2, -1), pattern(1, 3, pixels), pattern(1, 1, nullptr),
        pattern(1, 1, pixels, kArea + 1, 1),
    };
    // Made separately because pattern() sets both origins to 0.
    PM_Pattern negativeOrigin = pattern(1, 1, pixels);
    negativeOrigin.originX = -1;
    for (const PM_Pattern& p : cases) {
        PmRaster* raster = nullptr;
        EXPECT_EQ(PM_DLRasterManager_AddPattern(manager, &p, &raster, 12), 1);
        EXPECT_EQ(raster, nullptr);
    }
    PmRaster* raster = nullptr;
    EXPECT_EQ(PM_DLRasterManager_AddPattern(manager, &negativeOrigin, &raster, 12), 1);
}

TEST_F(PmRasterTest, ClearingThePageGivesBackEverythingAndDeletesTheSpoolFile)
{
    const uint8_t pixels[4] = {1, 2, 3, 4};
    const PM_Pattern p = pattern(4, PM_PATTERN_MASK, pixels);
    PmRaster* raster = nullptr;
    ASSERT_EQ(PM_DLRasterManager_AddPattern(manager, &p, &raster, 12), 0);
    PmImage inMemory = request(0, 0, 10, 10, PM_IMAGE_INDEXED8);
    PmImage inFile = request(0, 0, 200, 100, PM_IMAGE_INDEXED8);
    ASSERT_EQ(add(inMemory), 0);
    ASSERT_EQ(add(inFile), 0);
    // The 100 bytes of the small image stay in the heap, so the one file on disk comes from the
    // 20000 bytes of the large one.
    EXPECT_EQ(heap.filesOnDisk(), 1);
    PM_DLRasterManager_ClearPage(manager);
    EXPECT_EQ(heap.filesOnDisk(), 0);
    EXPECT_EQ(PM_DLRasterManager_GetImageFile(manager), nullptr);
    // Destroyed here rather than in TearDown so that the heap can be measured afterwards. The
    // pointer must then be cleared, or TearDown would destroy the manager a second time.
    PM_DLRasterManager_Destroy(manager);
    manager = nullptr;
    // Compared with the level from before the manager was created, so memory kept by either the
    // images or the pattern would show.
    EXPECT_EQ(heap.listHeap()->topUnits, topBefore);
}

TEST_F(PmRasterTest, APatternSurvivesAResetThroughItsTemporaryFile)
{
    // Four different colours, so the pattern is stored with its 16 bytes as they are and not
    // reduced to a mask.
    const uint8_t pixels[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    PM_Pattern p = pattern(6, PM_PATTERN_RGB32, pixels);
    p.originX = 1;
    PmRaster* before = nullptr;
    ASSERT_EQ(PM_DLRasterManager_AddPattern(manager, &p, &before, 0xF0), 0);
    // Copied by value because the reset drops the raster that before points to. Its pixel pointer
    // is of no use after that, so the pixels are compared with the local array instead.
    const PmPatternRaster saved = *reinterpret_cast<const PmPatternRaster*>(before);
    // The order is fixed: save while the raster still exists, reset, then restore into the emptied
    // page.
    ASSERT_EQ(PM_DLRasterManager_SavePattern(manager, before), 0);
    ASSERT_EQ(PM_DLRasterManager_ResetPage(manager), 0);
    EXPECT_EQ(manager->patterns, nullptr);
    PmRaster* after = nullptr;
    ASSERT_EQ(PM_DLRasterManager_RestorePattern(manager, &after), 0);
    const auto* r = reinterpret_cast<const PmPatternRaster*>(after);
    EXPECT_EQ(r->head.pixelKind, saved.head.pixelKind);
    EXPECT_EQ(r->head.code, 0xF0);
    EXPECT_EQ(r->head.x, 1);
    // Eight bytes cover both colours in one comparison, as long as the background directly follows
    // the foreground.
    EXPECT_EQ(std::memcmp(r->foreground, saved.foreground, 8), 0);
    EXPECT_EQ(std::vector<uint8_t>(r->pixels, r->pixels + 16), std::vector<uint8_t>(pixels, pixels + 16));
    // The pattern comes back without its id 6, so later uses can match it only as an anonymous
    // one, by its pixels.
    EXPECT_EQ(manager->patterns->id, -1);
    EXPECT_EQ(heap.filesOnDisk(), 1);  // only the new spool file
    // Restoring twice has nothing to restore.
    EXPECT_EQ(PM_DLRasterManager_RestorePattern(manager, &after), 1);
}

TEST_F(PmRasterTest, AnImageSurvivesAResetAtTheStartOfTheNewSpoolFile)
{
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        bool withPattern;
    };
    const Case cases[] = {
        {"in memory", 10, 10, false},
        {"in the spool file, after another", 200, 100, false},
        {"with its pattern", 10, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(kArea, 300);
        // A file image ahead of it, so that the saved one does not start at offset 0.
        PmImage ahead = request(0, 200, 150, 150, PM_IMAGE_INDEXED8);
        ASSERT_EQ(add(ahead), 0);
        std::vector<uint8_t> filler(150 * 150, 0xEE);
        // Adding an image only reserves its place; the caller writes the pixels. These 22500 bytes
        // bring the file position to where the next file image begins, and their value 0xEE would
        // show up if the wrong part of the file were saved.
        ASSERT_EQ(fwrite(filler.data(), 1, filler.size(), ahead.spoolFile), filler.size());

        const uint8_t patternPixels[4] = {0xFF, 0, 0, 0xFF};
        const PM_Pattern p = pattern(2, PM_PATTERN_MASK, patternPixels);
        PmRaster* patternRaster = nullptr;
        // The pattern is only handed over with the image, not saved by a call of its own, so it
        // has to travel with the image.
        if (c.withPattern) {
            ASSERT_EQ(PM_DLRasterManager_AddPattern(manager, &p, &patternRaster, 0xE2), 0);
        }
        PmImage req = request(5, 6, c.width, c.height, PM_IMAGE_INDEXED8);
        PmRaster* raster = nullptr;
        ASSERT_EQ(add(req, &raster, patternRaster), 0);
        std::vector<uint8_t> palette(768);
        std::vector<uint8_t> pixels(size_t(c.width * c.height));
        // Palette and pixels follow different sequences, so bytes that are shifted or taken from
        // the wrong block do not match.
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = uint8_t(i * 7);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 13 + 1);
        std::memcpy(req.buffer, palette.data(), palette.size());
        // The caller has to follow inFile: pixels of a file image go to the spool file, those of a
        // heap image into the buffer behind the 768 bytes of the palette.
        if (req.inFile)
            ASSERT_EQ(fwrite(pixels.data(), 1, pixels.size(), req.spoolFile), pixels.size());
        else
            std::memcpy(req.buffer + 768, pixels.data(), pixels.size());

        // Has to happen before the reset, which empties the list of images and starts a new spool
        // file.
        ASSERT_EQ(PM_DLRasterManager_SaveImage(manager, raster), 0);
        ASSERT_EQ(PM_DLRasterManager_ResetPage(manager), 0);
        EXPECT_EQ(manager->images, nullptr);
        PmRaster* restored = nullptr;
        ASSERT_EQ(PM_DLRasterManager_RestoreImage(manager, &restored), 0);
        const PmImageRaster* r = image(restored);
        EXPECT_EQ(r->head.x, 5);
        EXPECT_EQ(r->head.y, 6);
        EXPECT_EQ(r->sourceWidth, c.width);
        // An image that was in the heap comes back as a file image too, whatever its size, so
        // after a restore the pixels are found only in the spool file.
        EXPECT_EQ(r->pixels, nullptr);
        EXPECT_EQ(r->fileOffset, 0);
        // Only the restored image counts: the one ahead of it is gone, and the palette, which
        // returns to the heap, takes no space in the file.
        EXPECT_EQ(manager->spoolSize, c.width * c.height);
        EXPECT_EQ(std::vector<uint8_t>(r->palette, r->palette + 768), palette);
        EXPECT_EQ(spoolBytes(0, pixels.size()), pixels);
        EXPECT_EQ(r->pattern != nullptr, c.withPattern);
        if (c.withPattern) {
            EXPECT_EQ(std::vector<uint8_t>(r->pattern->pixels, r->pattern->pixels + 4),
                      std::vector<uint8_t>(patternPixels, patternPixels + 4));
        }
        // The file that carried the image over the reset is gone, and so is the old spool file.
        EXPECT_EQ(heap.filesOnDisk(), 1);
    }
}
