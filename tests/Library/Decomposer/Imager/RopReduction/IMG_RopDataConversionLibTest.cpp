// The pixel library: the twelve classifier rows, the black-and-white test, the 1-bit data and
// the pixel-map comparison, with data that does not fit its description refused softly.
// Sample bytes are worked by hand: samples narrower than a byte are packed from the top bit.
#include <gtest/gtest.h>

#include <vector>

#include "MEM_Manager.h"
#include "RopFixture.h"
#include "RopReduction/IMG_RopDataConversionLib.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Image {
    int32_t colorSpace;
    int32_t order;
    uint8_t bits;
    int32_t width, height;
    Bytes data;
    Bytes palette;        // 3 bytes an entry for colour space 2, 1 for 3
    int32_t entries = -1;  // -1: as many as the palette holds
};

class RopDataTest : public RopFixture {
protected:
    IMG_RopImageDesc desc(const Image& image)
    {
        IMG_RopImageDesc d{};
        d.context = &context;
        d.colorSpace = image.colorSpace;
        d.order = image.order;
        d.bits = image.bits;
        d.width = image.width;
        d.height = image.height;
        d.data = image.data.data();
        d.dataSize = static_cast<uint32_t>(image.data.size());
        if (image.colorSpace >= 2) {
            const int32_t entryBytes = image.colorSpace == 2 ? 3 : 1;
            d.paletteBits = 8;
            d.palette = image.palette.data();
            d.paletteByteSize = static_cast<int32_t>(image.palette.size());
            d.paletteEntries = image.entries >= 0 ? image.entries : d.paletteByteSize / entryBytes;
        }
        return d;
    }
    // IsBlackWhite's answer: 1 true, 0 false, -1 refused.
    int blackWhite(const Image& image)
    {
        const IMG_RopImageDesc d = desc(image);
        bool out = false;
        const int32_t result = IMG_RopDataConversionLib_IsBlackWhite(&d, &out);
        return result != 0 ? -1 : out ? 1 : 0;
    }
    // The 1-bit data, or nothing when refused.
    Bytes mask(const Image& image, uint8_t* inverted = nullptr)
    {
        const IMG_RopImageDesc d = desc(image);
        IMG_RopMask m{};
        if (IMG_RopDataConversionLib_MakeMask(&d, &m) != 0) {
            EXPECT_EQ(m.data, nullptr);
            return {};
        }
        Bytes bytes(m.data, m.data + m.size);
        if (inverted != nullptr)
            *inverted = m.inverted;
        MEM_Free(heap.memory(), m.data);
        return bytes;
    }
    struct Comparison {
        int32_t result;
        bool agree;
        uint8_t overWhite, overBlack;
    };
    Comparison compare(const Image& reference, const Image& other)
    {
        const IMG_RopImageDesc r = desc(reference);
        const IMG_RopImageDesc o = desc(other);
        Comparison c{};
        uint8_t classes[2] = {0xEE, 0xEE};
        c.result = IMG_RopDataConversionLib_ComparePixelMaps(&r, &o, &c.agree, classes);
        c.overWhite = classes[0];
        c.overBlack = classes[1];
        return c;
    }
};

constexpr uint8_t B = IMG_PIXEL_BLACK;
constexpr uint8_t W = IMG_PIXEL_WHITE;
constexpr uint8_t O = IMG_PIXEL_OTHER;

const Bytes kBlackWhiteRed = {0, 0, 0, 255, 255, 255, 255, 0, 0};  // RGB palette entries
const Bytes kBlackWhite = {0, 0, 0, 255, 255, 255};
const Bytes kWhiteBlack = {255, 255, 255, 0, 0, 0};

}  // namespace

TEST_F(RopDataTest, EachClassifierRowReadsItsLayout)
{
    // Three pixels a row: black, white, other; the 1-bit data has the white one set (0x40).
    // The one-bit palettes are copied bit for bit instead and judged by their palettes.
    struct Row {
        int32_t classifier;
        Image image;
        Bytes mask;
        uint8_t inverted;
        int blackWhite = 0;
    };
    const Row rows[] = {
        {0, {0, 1, 8, 3, 1, {0, 0, 0, 255, 255, 255, 1, 2, 3}, {}}, {0x40}, 0},
        // samples 0 0 0 F F F 1 2 3, then three padding samples
        {1, {0, 1, 4, 3, 1, {0x00, 0x0F, 0xFF, 0x12, 0x30, 0x00}, {}}, {0x40}, 0},
        // a red, a green and a blue row
        {2, {0, 0, 8, 3, 1, {0, 255, 1, 0, 255, 2, 0, 255, 3}, {}}, {0x40}, 0},
        // planes of 2-bit samples: R 0 3 1 = 00 11 01 00, G 0 3 2 = 00 11 10 00, B 0 3 3 = 00 11 11 00
        {3, {0, 0, 2, 3, 1, {0x34, 0x38, 0x3C}, {}}, {0x40}, 0},
        {4, {1, 1, 8, 3, 1, {255, 0, 128}, {}}, {0x40}, 0},
        // 2-bit ink 3 0 1 = 11 00 01 00
        {5, {1, 1, 2, 3, 1, {0xC4}, {}}, {0x40}, 0},
        {6, {2, 1, 8, 3, 1, {0, 1, 2}, kBlackWhiteRed}, {0x40}, 0},
        // indices 0 1 1; entry 0 white: copied and flagged
        {7, {2, 1, 1, 3, 1, {0x60}, {255, 255, 255, 255, 0, 0}}, {0x60}, 1},
        // indices 0 1 2 as nibbles
        {8, {2, 1, 4, 3, 1, {0x01, 0x20}, kBlackWhiteRed}, {0x40}, 0},
        {9, {3, 1, 8, 3, 1, {0, 1, 2}, {255, 0, 77}}, {0x40}, 0},
        {10, {3, 1, 1, 3, 1, {0x60}, {0, 255}}, {0x60}, 1, 1},
        // 2-bit indices 0 1 2 = 00 01 10 00
        {11, {3, 1, 2, 3, 1, {0x18}, {255, 0, 77}}, {0x40}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.classifier);
        const IMG_RopImageDesc d = desc(row.image);
        EXPECT_EQ(IMG_RopDataConversionLib_FindClassifier(&d), row.classifier);
        EXPECT_EQ(blackWhite(row.image), row.blackWhite);
        uint8_t inverted = 9;
        EXPECT_EQ(mask(row.image, &inverted), row.mask);
        EXPECT_EQ(inverted, row.inverted);
    }
    // Layouts no row reads.
    const Image unread[] = {
        {1, 0, 8, 3, 1, {255, 0, 128}, {}},        // grey in planar order
        {2, 0, 8, 3, 1, {0, 1, 2}, kBlackWhiteRed},  // palette in planar order
        {4, 1, 8, 3, 1, {255, 0, 128}, {}},        // no such colour space
        {1, 1, 3, 3, 1, {0, 0}, {}},               // 3 bits a sample
    };
    for (const Image& image : unread) {
        const IMG_RopImageDesc d = desc(image);
        EXPECT_EQ(IMG_RopDataConversionLib_FindClassifier(&d), -1);
        EXPECT_EQ(blackWhite(image), -1);
        EXPECT_TRUE(mask(image).empty());
    }
}

TEST_F(RopDataTest, BlackAndWhiteMeansEveryPixelOrThePaletteOfAOneBitImage)
{
    struct Row {
        const char* what;
        Image image;
        int answer;
    };
    const Row rows[] = {
        {"RGB black and white", {0, 1, 8, 2, 1, {0, 0, 0, 255, 255, 255}, {}}, 1},
        {"RGB off by one", {0, 1, 8, 2, 1, {0, 0, 0, 254, 255, 255}, {}}, 0},
        {"one-bit palette white and black, any bits", {2, 1, 1, 8, 1, {0x5A}, kWhiteBlack}, 1},
        {"one-bit palette white and red", {2, 1, 1, 8, 1, {0x00}, {255, 255, 255, 255, 0, 0}}, 0},
        {"one-bit palette black and black", {2, 1, 1, 8, 1, {0x00}, {0, 0, 0, 0, 0, 0}}, 0},
        {"one-entry palette of black, index 0 only", {2, 1, 1, 8, 1, {0x00}, {0, 0, 0}}, 1},
        {"four-bit palette of black and white", {2, 1, 4, 4, 1, {0x01, 0x10}, kBlackWhite}, 1},
        {"ink palette white and black", {3, 1, 1, 8, 1, {0xF0}, {0, 255}}, 1},
        // a row holds three times eight samples: 000 111, then padding
        {"RGB 1-bit samples are black or white", {0, 1, 1, 2, 1, {0x1C, 0, 0}, {}}, 1},
        {"grey with an other pixel past the first run", {1, 1, 8, 300, 1, Bytes(300, 0), {}}, 1},
        {"an empty image", {0, 1, 8, 0, 0, {}, {}}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(blackWhite(row.image), row.answer);
    }
    Image wide{1, 1, 8, 300, 2, Bytes(600, 255), {}};
    wide.data[599] = 7;  // the last pixel, in the second run of the second row
    EXPECT_EQ(blackWhite(wide), 0);
}

TEST_F(RopDataTest, TheMaskSetsTheWhitePixels)
{
    // Grey 0 is white: set bits exactly where the value is 0.
    const Image grey{1, 1, 8, 10, 2, {0, 255, 0, 0, 9, 255, 255, 255, 255, 0,  //
                                      255, 255, 255, 255, 255, 255, 255, 255, 0, 0},
                     {}};
    EXPECT_EQ(mask(grey), (Bytes{0xB0, 0x40, 0x00, 0xC0}));
    // A one-bit palette with black first is copied as it is, not flagged.
    uint8_t inverted = 9;
    EXPECT_EQ(mask(Image{2, 1, 1, 10, 1, {0xA5, 0xC0}, kBlackWhite}, &inverted), (Bytes{0xA5, 0xC0}));
    EXPECT_EQ(inverted, 0);
    // No memory: refused with the buffer report, nothing left behind.
    reports().clear();
    leaveFree(64);
    EXPECT_TRUE(mask(Image{1, 1, 8, 100, 100, Bytes(10000, 0), {}}).empty());
    release();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].rfind("Cannot allocate buffer 1300 bytes", 0), 0u);
}

TEST_F(RopDataTest, PixelMapsRelateTheOtherImageToTheReferencesBlackAndWhite)
{
    const Image blackWhiteBits{2, 1, 1, 8, 1, {0x5A}, kBlackWhite};
    const Image sameBits{2, 1, 1, 8, 1, {0x5A}, kBlackWhite};
    const Image complementBits{2, 1, 1, 8, 1, {0xA5}, kBlackWhite};
    const Image otherBits{2, 1, 1, 8, 1, {0x5B}, kBlackWhite};
    const Image ref{1, 1, 8, 4, 1, {255, 0, 0, 255}, {}};        // black white white black
    const Image inverse{1, 1, 8, 4, 1, {0, 255, 255, 0}, {}};
    const Image blackOnWhite{1, 1, 8, 4, 1, {0, 255, 255, 9}, {}};  // other over a black pixel
    const Image mixedBoth{1, 1, 8, 4, 1, {0, 255, 9, 9}, {}};
    const Image refWithOther{1, 1, 8, 4, 1, {255, 0, 9, 255}, {}};
    struct Row {
        const char* what;
        const Image& reference;
        const Image& other;
        Comparison expected;
    };
    const Row rows[] = {
        {"equal one-bit images", blackWhiteBits, sameBits, {0, true, W, B}},
        {"complementary one-bit images", blackWhiteBits, complementBits, {0, true, B, W}},
        {"one-bit images differing in a bit", blackWhiteBits, otherBits, {0, false, 0, 0}},
        {"black wherever the reference is white", ref, inverse, {0, true, B, W}},
        {"one set mixed", ref, blackOnWhite, {0, true, B, W | O}},
        {"both sets mixed", ref, mixedBoth, {0, false, B | O, W | O}},
        {"the reference not black and white", refWithOther, ref, {-1, false, 0, 0}},
        {"sizes differ", ref, Image{1, 1, 8, 3, 1, {0, 0, 0}, {}}, {0, false, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Comparison c = compare(row.reference, row.other);
        EXPECT_EQ(c.result, row.expected.result);
        EXPECT_EQ(c.agree, row.expected.agree);
        if (c.result == 0) {
            EXPECT_EQ(c.overWhite, row.expected.overWhite);
            EXPECT_EQ(c.overBlack, row.expected.overBlack);
        }
    }
    // A one-bit palette of neither one nor two entries cannot be compared by its bits.
    const Image threeEntries{2, 1, 1, 8, 1, {0x5A}, kBlackWhiteRed};
    EXPECT_EQ(compare(blackWhiteBits, threeEntries).result, -1);
}

TEST_F(RopDataTest, DataThatDoesNotFitItsDescriptionIsNeitherBlackAndWhiteNorMasked)
{
    struct Row {
        const char* what;
        Image image;
    };
    const Row rows[] = {
        {"RGB one byte short", {0, 1, 8, 2, 1, {0, 0, 0, 255, 255}, {}}},
        {"RGB one byte long", {0, 1, 8, 2, 1, {0, 0, 0, 255, 255, 255, 0}, {}}},
        {"planar RGB with one plane", {0, 0, 8, 2, 1, {0, 255}, {}}},
        {"grey rows counted without padding", {1, 1, 1, 12, 2, {0xFF, 0xF0, 0xFF}, {}}},
        {"an index past the palette", {2, 1, 8, 3, 1, {0, 1, 5}, kBlackWhite}},
        {"an index past a short palette block", {3, 1, 8, 2, 1, {0, 2}, {0, 255}, 3}},
        {"a set bit of a one-entry palette", {2, 1, 1, 8, 1, {0x01}, {0, 0, 0}}},
        {"a one-bit palette one byte short", {2, 1, 1, 9, 1, {0x00}, kWhiteBlack}},
        {"negative width", {1, 1, 8, -2, 1, {}, {}}},
    };
    const Image good{0, 1, 8, 2, 1, {0, 0, 0, 255, 255, 255}, {}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(blackWhite(row.image), 0);  // an answer, not a failure
        EXPECT_TRUE(mask(row.image).empty());
        const Comparison asOther = compare(good, row.image);
        const Comparison asReference = compare(row.image, good);
        if (row.image.width == good.width && row.image.height == good.height) {
            EXPECT_EQ(asOther.result, 0);
            EXPECT_FALSE(asOther.agree);
            EXPECT_EQ(asReference.result, 0);
            EXPECT_FALSE(asReference.agree);
        }
    }
    // A bad index decides before a reference pixel that is neither black nor white.
    const Image refOtherThenBadIndex{2, 1, 8, 2, 1, {2, 7}, kBlackWhiteRed};
    const Image twoPixels{1, 1, 8, 2, 1, {0, 0}, {}};
    const Comparison c = compare(refOtherThenBadIndex, twoPixels);
    EXPECT_EQ(c.result, 0);
    EXPECT_FALSE(c.agree);
}
