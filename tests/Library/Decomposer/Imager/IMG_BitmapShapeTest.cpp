// The bitmap shapes on their own, against a page-manager interface that keeps what it is
// handed: the stored format of images (destination, pixel kind and palette) for every colour
// kind, depth and averaging, the reduction to the image resolution, the collapse of a
// vanishing extent, the mask's transfer into device size and orientation, and the shapes the
// constructors refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "IMG_ImageMaskShape.h"
#include "IMG_ImageRecords.h"
#include "IMG_ImageShape.h"
#include "ImgHeapUnits.h"
#include "ImgShapeFixture.h"
#include "MEM_Manager.h"

namespace {

// Writes two uppercase digits a byte with no separators, so {0xFF, 0x00} gives "FF00". part holds
// the two digits and the terminating zero.
std::string hex(const uint8_t* bytes, size_t count)
{
    std::string text;
    char part[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(part, sizeof part, "%02X", bytes[i]);
        text += part;
    }
    return text;
}

// Keeps the last image, mask and bitmap it is handed; an image gets a buffer of its own.
struct RasterSink {
    // The state is static because the callbacks are plain function pointers. It therefore outlives
    // a test, and reset() has to run before each draw whose counts or contents are checked.
    static inline IMG_ImageRequest image{};
    static inline uint8_t imageOffsets[2]{};
    static inline std::vector<uint8_t> buffer;
    static inline int32_t ends = 0;
    static inline IMG_MaskRequest mask{};
    static inline std::vector<uint8_t> maskBits;
    static inline uint8_t maskOffsets[2]{};
    static inline int32_t masks = 0;

    static int32_t startImage(IMG_PageManagerInterface*, IMG_ImageRequest* r, uint8_t addX, uint8_t addY)
    {
        const size_t w = size_t(r->sourceWidth), h = size_t(r->sourceHeight);
        // The palette sits in front of the pixels, three bytes an entry: two entries take 6 bytes
        // and 256 take 768. RGB has none.
        const size_t palette = r->kind == 1 ? 6 : r->kind == 2 ? 768 : 0;
        // One-bit rows are padded to whole bytes, so 10 pixels need (10 + 7) / 8 = 2 bytes a row.
        // The other kinds take three bytes or one byte a pixel without padding.
        const size_t pixels = r->kind == 0 ? 3 * w * h : r->kind == 1 ? (w + 7) / 8 * h : w * h;
        // The filler makes a byte the shape never wrote show up as CD, where a zero could pass for
        // black or for index 0.
        buffer.assign(palette + pixels, 0xCD);
        // The request also carries the answer: the shape learns here that it writes to memory, and
        // where. The pixels arrive only after this callback returns, so the tests read the buffer
        // once the draw is over.
        r->inMemory = 1;
        r->buffer = buffer.data();
        r->spoolFile = nullptr;
        // Copied after the answer is filled in, so the kept request includes the buffer it was
        // given.
        image = *r;
        imageOffsets[0] = addX, imageOffsets[1] = addY;
        return 0;
    }
    static int32_t endImage(IMG_PageManagerInterface*)
    {
        ++ends;
        return 0;
    }
    static int32_t drawMask(IMG_PageManagerInterface*, const IMG_MaskRequest* m, uint8_t addX, uint8_t addY)
    {
        mask = *m;
        // The bits are copied, so the checks after the draw do not depend on how long the shape
        // keeps its own.
        maskBits.assign(m->bits, m->bits + m->byteCount);
        maskOffsets[0] = addX, maskOffsets[1] = addY;
        ++masks;
        return 0;
    }
    static void reset()
    {
        image = IMG_ImageRequest{};
        buffer.clear();
        ends = masks = 0;
        mask = IMG_MaskRequest{};
        maskBits.clear();
    }
};

class BitmapShapeTest : public ImgShapeFixture {
protected:
    void SetUp() override
    {
        ImgShapeFixture::SetUp();
        RasterSink::reset();
        // Only these three entries are replaced. Other calls still reach the fixture's recorder,
        // which is how the mask test can read "start 3" from taken().
        recorder.pmi.startImage = RasterSink::startImage;
        recorder.pmi.endImage = RasterSink::endImage;
        recorder.pmi.drawMask = RasterSink::drawMask;
    }
    // An image record placed at (10, 20), a and d image pixels a user unit, at the output's
    // resolution.
    static IMG_ImageRecord imageRecord(int32_t colorSpace, uint8_t depth, uint16_t width, uint16_t height, float a,
                                       float d)
    {
        IMG_ImageRecord r{};
        // a and d divide the size: 100 pixels with a = 0.1 cover 1000 user units, and with a = 2
        // they cover 50.
        r.x = 10, r.y = 20, r.a = a, r.d = d;
        r.width = width;
        r.height = height;
        r.colorSpace = colorSpace;
        r.interleaved = 1;
        r.depth = depth;
        // RGB takes three bytes a pixel; the other colour spaces pack their samples and round each
        // row up to a byte. Ten 4-bit samples take (40 + 7) / 8 = 5 bytes, so a 10 x 10 image
        // holds 50. Callers size their pixel vectors by this.
        r.rowBytes = static_cast<uint16_t>(colorSpace == 0 ? 3 * width : (width * depth + 7) / 8);
        r.imageSize = r.rowBytes * height;
        r.collapse = 1;
        r.xScale = r.yScale = 1;
        return r;
    }
    // Draws the image and keeps the shape for a look afterwards.
    int32_t draw(const IMG_ImageRecord& record, const std::vector<uint8_t>& pixels,
                 const std::vector<uint8_t>& palette = {})
    {
        shape = IMG_ImageShape_New(&context, &record, palette.empty() ? nullptr : palette.data(), pixels.data(),
                                   nullptr);
        // EXPECT is used because a fatal assertion needs a function returning void. The -2 below
        // keeps a refused constructor apart from a draw that fails with -1, which one test
        // expects.
        EXPECT_NE(shape, nullptr);
        if (shape == nullptr)
            return -2;
        // The tag filter is enabled anew before each draw, here and in the mask tests.
        EXPECT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
        return shape->draw(shape, &recorder.pmi, tagFilter, &gc.ctm);
    }
    // The cast relies on the bitmap shape lying at the start of the image shape.
    IMG_ImageShape* image() const { return reinterpret_cast<IMG_ImageShape*>(shape); }
    void TearDown() override
    {
        // The last shape goes before the fixture it was built from. A test that destroys a shape
        // itself must clear the pointer or draw again at once, or it would be destroyed twice.
        if (shape != nullptr) {
            EXPECT_EQ(shape->destroy(shape), 0);
        }
        ImgShapeFixture::TearDown();
    }

    IMG_BitmapShape* shape = nullptr;
};

}  // namespace

TEST_F(BitmapShapeTest, TheStoredFormatFollowsColourKindDepthAndAveraging)
{
    // Unreduced images are 32 x 32 pixels drawn 32 x 32; reduced ones 64 x 64 drawn 32 x 32
    // with box averaging. Every source pixel is the same, so the first stored pixel shows the
    // destination. The stored palette's first two entries are given.
    struct Case {
        const char* what;
        int32_t colorSpace;
        uint8_t depth;
        bool reduced;
        std::vector<uint8_t> palette;
        uint8_t sample;          // every byte of the source
        int32_t pmKind;          // 0 RGB, 1 1-bit with 2 entries, 2 8-bit with 256
        uint32_t mode;           // effective averaging
        const char* paletteHead; // first two stored entries
        const char* firstPixel;  // first stored bytes; "" not checked
    };
    // Index 0 is red and index 1 blue, so a source made of index 1 must come out as 0000FF once it
    // is turned into RGB.
    const std::vector<uint8_t> redBlue = {0xFF, 0, 0, 0, 0, 0xFF};
    const std::vector<uint8_t> blackWhite = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    // One byte an entry, stored as its complement in all three channels: 0x10 gives 255 - 16 =
    // 0xEF and 0x20 gives 0xDF.
    const std::vector<uint8_t> lookup = {0x10, 0x20, 0x30};
    // An averaged image cannot keep palette indices, as the mean of two indices names an unrelated
    // colour. It is therefore resolved first, to RGB or to ink levels under the ramp 255 - i.
    // Samples of 4 bits in gray or lookup form fall back to mode 0 and keep their indices, while
    // 1-bit ones stay bits in mode 1. Four-bit samples are stored one to a byte, so 0x33 begins
    // with 03.
    const Case cases[] = {
        {"RGB", 0, 8, false, {}, 0x24, 0, 0, "", "242424"},
        {"gray 8-bit: the ink ramp", 1, 8, false, {}, 0x40, 2, 0, "FFFFFFFEFEFE", "40"},
        {"gray 4-bit: the ramp in steps of 17", 1, 4, false, {}, 0x33, 2, 0, "FFFFFFEEEEEE", "03"},
        {"gray 1-bit: white then black", 1, 1, false, {}, 0xFF, 1, 0, "FFFFFF000000", "FF"},
        {"RGB palette 1-bit: its two entries", 2, 1, false, redBlue, 0xFF, 1, 0, "FF00000000FF", "FF"},
        {"RGB palette 1-bit, one entry: black after it", 2, 1, false, {0xFF, 0, 0}, 0xFF, 1, 0, "FF0000000000",
         "FF"},
        {"lookup 1-bit: 255 - v", 3, 1, false, lookup, 0xFF, 1, 0, "EFEFEFDFDFDF", "FF"},
        {"lookup 8-bit: 255 - v", 3, 8, false, lookup, 0x01, 2, 0, "EFEFEFDFDFDF", "01"},
        {"RGB palette 8-bit: copied", 2, 8, false, redBlue, 0x01, 2, 0, "FF00000000FF", "01"},
        {"averaged RGB palette 8-bit: RGB", 2, 8, true, redBlue, 0x01, 0, 2, "", "0000FF"},
        {"averaged RGB palette 4-bit: RGB", 2, 4, true, redBlue, 0x11, 0, 2, "", "0000FF"},
        {"averaged RGB palette, a sample past its entries: black", 2, 8, true, redBlue, 0xF0, 0, 2, "", "000000"},
        {"averaged lookup, a sample past its entries: full ink", 3, 8, true, lookup, 0xF0, 2, 2, "FFFFFFFEFEFE", "FF"},
        {"averaged gray two-entry palette 1-bit: ink levels", 2, 1, true, blackWhite, 0xFF, 2, 2, "FFFFFFFEFEFE", ""},
        {"averaged colour palette 1-bit: RGB", 2, 1, true, redBlue, 0xFF, 0, 2, "", "0000FF"},
        {"averaged gray 8-bit: ink levels", 1, 8, true, {}, 0x40, 2, 2, "FFFFFFFEFEFE", "40"},
        {"averaged lookup 8-bit: ink levels", 3, 8, true, lookup, 0x01, 2, 2, "FFFFFFFEFEFE", ""},
        {"averaged gray 4-bit: sampled instead", 1, 4, true, {}, 0x33, 2, 0, "FFFFFFEEEEEE", "03"},
        {"averaged gray 1-bit: reduced as bits", 1, 1, true, {}, 0xFF, 1, 1, "FFFFFF000000", "FF"},
        {"averaged lookup 4-bit: sampled instead", 3, 4, true, lookup, 0x11, 2, 0, "EFEFEFDFDFDF", "01"},
        {"averaged lookup 1-bit: reduced as bits", 3, 1, true, lookup, 0xFF, 1, 1, "EFEFEFDFDFDF", "FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterSink::reset();
        // Either way 32 x 32 = 1024 device pixels are covered. That is above the 512 below which
        // 8-bit gray turns into RGB, so the gray rows keep their palette here.
        const uint16_t size = c.reduced ? 64 : 32;
        IMG_ImageRecord record = imageRecord(c.colorSpace, c.depth, size, size, c.reduced ? 2.0f : 1.0f,
                                             c.reduced ? 2.0f : 1.0f);
        // Smoothing is asked for in every row, yet the unreduced ones expect mode 0: it takes
        // effect only when pixels are actually dropped.
        record.smoothReduce = 1;
        record.smoothReduceParam = 16;
        // A lookup counts one byte an entry and an RGB palette three, so lookup has 3 entries and
        // redBlue 6 / 3 = 2.
        record.paletteEntries = static_cast<uint16_t>(c.colorSpace == 3 ? c.palette.size() : c.palette.size() / 3);
        record.paletteByteSize = static_cast<int32_t>(c.palette.size());
        const std::vector<uint8_t> pixels(size_t(record.imageSize), c.sample);
        ASSERT_EQ(draw(record, pixels, c.palette), 0);
        EXPECT_EQ(RasterSink::image.kind, c.pmKind);
        EXPECT_EQ(image()->effectiveMode, c.mode);
        EXPECT_EQ(RasterSink::image.sourceWidth, 32);
        EXPECT_EQ(RasterSink::image.destinationWidth, 32);
        EXPECT_EQ(RasterSink::ends, 1);
        // Must agree with the layout startImage sets up, since it is the offset of the first pixel
        // in the buffer.
        const size_t paletteBytes = c.pmKind == 1 ? 6 : c.pmKind == 2 ? 768 : 0;
        const std::string head = c.paletteHead;
        if (paletteBytes > 0) {
            EXPECT_EQ(hex(RasterSink::buffer.data(), 6), head);
        }
        const std::string first = c.firstPixel;
        if (!first.empty()) {
            EXPECT_EQ(hex(RasterSink::buffer.data() + paletteBytes, first.size() / 2), first);
        }
        EXPECT_EQ(shape->destroy(shape), 0);
        // Cleared so that TearDown does not destroy the last row's shape again.
        shape = nullptr;
    }
}

TEST_F(BitmapShapeTest, ASmallGrayImageIsStoredAsRgbAndA4BitGrayOneAsIndices)
{
    // 10 x 10 device pixels: fewer than 512, so the gray samples become RGB.
    const IMG_ImageRecord small = imageRecord(1, 8, 10, 10, 1, 1);
    ASSERT_EQ(draw(small, std::vector<uint8_t>(100, 0x40)), 0);
    EXPECT_EQ(RasterSink::image.kind, 0);
    EXPECT_EQ(image()->smallGray, 1);
    // The sample is an amount of ink, so it is complemented: 255 - 0x40 = 0xBF in each channel.
    EXPECT_EQ(hex(RasterSink::buffer.data(), 3), "BFBFBF");
    EXPECT_EQ(shape->destroy(shape), 0);
    // Small 1- and 4-bit gray images keep their own formats: the transfer makes no RGB of them.
    RasterSink::reset();
    const IMG_ImageRecord nibbles = imageRecord(1, 4, 10, 10, 1, 1);
    shape = nullptr;
    ASSERT_EQ(draw(nibbles, std::vector<uint8_t>(50, 0xF0)), 0);
    EXPECT_EQ(RasterSink::image.kind, 2);
    EXPECT_EQ(image()->smallGray, 0);
    // The first sample is 15: full ink, black.
    EXPECT_EQ(RasterSink::buffer[768], 0x0F);
    // Entry 15 of the 4-bit ramp is 255 - 15 * 17 = 0, found 45 bytes into the palette.
    EXPECT_EQ(hex(RasterSink::buffer.data() + 15 * 3, 3), "000000");
}

TEST_F(BitmapShapeTest, AnImageIsReducedOnlyBeyondItsResolution)
{
    struct Case {
        const char* what;
        float a;        // image pixels per user unit
        bool smooth;
        uint16_t target;
        uint32_t mode;
        float term;     // the placed matrix's a term
    };
    // The limit is the drawn size times the image scale. Drawn 1000 wide at 0.5 it is 500, more
    // than the 100 pixels there are, so nothing is dropped; drawn 100 wide it is 50. The expected
    // matrix term is the stored width over the source width, 50 / 100 = 0.5, whatever a is.
    const Case cases[] = {
        {"100 pixels drawn 1000 at half resolution: not reduced", 0.1f, true, 100, 0, 1},
        {"100 pixels drawn 100 at half resolution: 50, averaged", 1, true, 50, 2, 0.5f},
        {"the same without smoothing: 50, sampled", 1, false, 50, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterSink::reset();
        IMG_ImageRecord record = imageRecord(0, 8, 100, 100, c.a, c.a);
        record.xScale = record.yScale = 0.5f;
        record.smoothReduce = c.smooth ? 1 : 0;
        ASSERT_EQ(draw(record, std::vector<uint8_t>(size_t(record.imageSize), 0x80)), 0);
        EXPECT_EQ(RasterSink::image.sourceWidth, c.target);
        EXPECT_EQ(RasterSink::image.sourceHeight, c.target);
        // The drawn size follows from a alone and is not touched by the reduction. Adding a half
        // rounds the quotient instead of cutting it off.
        EXPECT_EQ(RasterSink::image.destinationWidth, int(100 / c.a + 0.5f));
        EXPECT_EQ(image()->effectiveMode, c.mode);
        EXPECT_FLOAT_EQ(image()->place.matrix.a, c.term);
        EXPECT_FLOAT_EQ(image()->place.matrix.d, c.term);
        EXPECT_EQ(shape->destroy(shape), 0);
        shape = nullptr;
    }
}

TEST_F(BitmapShapeTest, AVanishingExtentCollapsesToOnePixelAtItsCentreWithoutTheOffset)
{
    // 10 image pixels a hundredth of a pixel each: 0.1 pixels wide from x 5.3.
    IMG_ImageRecord record = imageRecord(0, 8, 10, 10, 100, 1);
    record.x = 5.3f;
    ASSERT_EQ(draw(record, std::vector<uint8_t>(size_t(record.imageSize), 0x80)), 0);
    // The image spans 5.3 to 5.4 with its centre at 5.35, which lies in pixel 5. Only the x axis
    // collapses: it loses its added offset and is cut to one source column, while y keeps its 10
    // rows and its offset of 1.
    EXPECT_EQ(RasterSink::image.destinationWidth, 1);
    EXPECT_EQ(RasterSink::image.x, 5);
    EXPECT_EQ(RasterSink::image.destinationHeight, 10);
    EXPECT_EQ(RasterSink::imageOffsets[0], 0);
    EXPECT_EQ(RasterSink::imageOffsets[1], 1);
    EXPECT_EQ(RasterSink::image.sourceWidth, 1);
    // Without collapse nothing is drawn.
    EXPECT_EQ(shape->destroy(shape), 0);
    RasterSink::reset();
    record.collapse = 0;
    // The draw still reports success, so the missing endImage call is the only sign that the image
    // was left out.
    ASSERT_EQ(draw(record, std::vector<uint8_t>(size_t(record.imageSize), 0x80)), 0);
    EXPECT_EQ(RasterSink::ends, 0);
}

TEST_F(BitmapShapeTest, AnImageUnderASkewedCtmFailsAndAMaskDrawsNothing)
{
    // A turn by 45 degrees, enlarged by the square root of 2: neither image axis falls on a device
    // axis.
    gc.ctm = IMG_Matrix{1, 1, -1, 1, 0, 0};
    EXPECT_EQ(draw(imageRecord(0, 8, 4, 4, 1, 1), std::vector<uint8_t>(48, 0)), -1);
    IMG_ImageMaskRecord mask{};
    mask.a = mask.d = 1;
    mask.width = mask.height = 8;
    mask.dataSize = 8;
    const uint8_t bits[8] = {};
    IMG_BitmapShape* m = IMG_ImageMaskShape_New(&context, &mask, bits);
    ASSERT_NE(m, nullptr);
    // Enabled again because this mask bypasses draw(), which did it for the image.
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(m->draw(m, &recorder.pmi, tagFilter, &gc.ctm), 0);
    EXPECT_EQ(RasterSink::masks, 0);
    EXPECT_EQ(m->destroy(m), 0);
}

TEST_F(BitmapShapeTest, AMaskIsTransferredWhenItShrinksOrTurnsAndDrawnAsItIsOtherwise)
{
    // A 16 x 16 mask whose left half is set, drawn where it is clear: a transferred mask is
    // turned to draw its set bits.
    std::vector<uint8_t> bits(32);
    // A row is two bytes, so setting the even ones makes each row FF00.
    for (size_t i = 0; i < bits.size(); i += 2)
        bits[i] = 0xFF;
    struct Case {
        const char* what;
        float a;
        IMG_Matrix ctm;
        int32_t width, deviceWidth;
        uint8_t polarity;
        const char* firstRow;  // the first row of stored bits
    };
    // Halving FF00 leaves F0, which is inverted to 0F and drawn with polarity 1. The quarter turn
    // maps (x, y) to (100 - y, x), so source column 0, set all the way down, becomes the first
    // device row and inverts to 0000.
    const Case cases[] = {
        {"enlarged upright: as it is", 0.5f, {1, 0, 0, 1, 0, 0}, 16, 32, 0, "FF00"},
        {"reduced to half: transferred", 2, {1, 0, 0, 1, 0, 0}, 8, 8, 1, "0F"},
        {"a quarter turn: source columns become device rows", 1, {0, 1, -1, 0, 100, 0}, 16, 16, 1, "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterSink::reset();
        gc.ctm = c.ctm;
        IMG_ImageMaskRecord mask{};
        mask.x = 40, mask.y = 40, mask.a = c.a, mask.d = c.a;
        mask.width = mask.height = 16;
        mask.dataSize = 32;
        mask.inverted = 0;
        IMG_BitmapShape* m = IMG_ImageMaskShape_New(&context, &mask, bits.data());
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
        EXPECT_EQ(m->draw(m, &recorder.pmi, tagFilter, &gc.ctm), 0);
        // Fatal, because the checks below read maskBits, which is empty when no mask was drawn.
        ASSERT_EQ(RasterSink::masks, 1);
        EXPECT_EQ(RasterSink::mask.sourceWidth, c.width);
        EXPECT_EQ(RasterSink::mask.destinationWidth, c.deviceWidth);
        EXPECT_EQ(RasterSink::mask.polarity, c.polarity);
        EXPECT_EQ(hex(RasterSink::maskBits.data(), std::string(c.firstRow).size() / 2), c.firstRow);
        // Only the quarter turn has a = 0. Row 8, at byte 16, comes from the first clear source
        // column and is FFFF after the inversion.
        if (c.ctm.a == 0) {
            EXPECT_EQ(hex(RasterSink::maskBits.data() + 8 * 2, 2), "FFFF");
        }
        EXPECT_EQ(m->destroy(m), 0);
    }
    EXPECT_EQ(taken().front(), "start 3");
}

TEST_F(BitmapShapeTest, TheConstructorRefusesWhatCannotBeDrawnAndGivesBackWhatItOwned)
{
    struct Case {
        const char* what;
        int32_t colorSpace;
        uint8_t depth;
        uint16_t entries;
        float scale;
        const char* file;
    };
    // One bit can index only two entries, and the scale must lie above 0 and not exceed 1. Each
    // row breaks one rule and leaves the rest of the record acceptable.
    const Case cases[] = {
        {"a 1-bit RGB palette of three entries", 2, 1, 3, 1, nullptr},
        {"a palette with gray samples", 1, 8, 2, 1, nullptr},
        {"a scale of 0", 0, 8, 0, 0, nullptr},
        {"a scale above 1", 0, 8, 0, 1.5f, nullptr},
        {"a data file that does not open", 0, 8, 0, 1, "/nonexistent/zeph-image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Measured before the blocks are allocated, so the comparison at the end shows whether
        // each of them was returned.
        const int32_t before = ImgFreeUnits(heap.memory());
        IMG_ImageRecord record = imageRecord(c.colorSpace, c.depth, 4, 4, 1, 1);
        record.xScale = c.scale;
        record.paletteEntries = c.entries;
        record.paletteByteSize = 3 * c.entries;
        // With these flags the blocks belong to the constructor even when it returns null: it must
        // free them itself, and the test must not.
        record.dataOwned = 1;
        record.paletteOwned = 1;
        auto* data = static_cast<uint8_t*>(MEM_Alloc(heap.memory(), 64));
        auto* palette = c.entries > 0 ? static_cast<uint8_t*>(MEM_Alloc(heap.memory(), 16)) : nullptr;
        // With a file name the data block is not passed in, so it stays the test's own and is
        // freed below.
        EXPECT_EQ(IMG_ImageShape_New(&context, &record, palette, c.file != nullptr ? nullptr : data, c.file), nullptr);
        if (c.file != nullptr)
            MEM_Free(heap.memory(), data);
        EXPECT_EQ(ImgFreeUnits(heap.memory()), before);
    }
}
