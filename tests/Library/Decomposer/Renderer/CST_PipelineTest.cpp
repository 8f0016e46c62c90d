// The per-class pipeline of single colours and image spans, on tables set up by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Renderer/CST_Adjust.h"
#include "Renderer/CST_HostTables.h"
#include "Renderer/CST_InputMatch.h"
#include "Renderer/CST_Pipeline.h"

namespace {

// Recognisable tables: gray curve 3i + 7, ink curve k adds 10 (k + 1), both modulo 256.
uint8_t grayCurve(int i)
{
    // The cast keeps the low eight bits: entry 255 is 772 - 768 = 4, the value expected where a
    // colour is first driven to full black.
    return static_cast<uint8_t>(i * 3 + 7);
}

uint8_t inkCurve(int k, int i)
{
    // Each ink gets its own shift, so a curve applied to the wrong ink changes the result. For
    // yellow (k = 1), 255 + 20 wraps to 19.
    return static_cast<uint8_t>(i + 10 * (k + 1));
}

// A grid that is linear in its coordinates, so that interpolated values can be worked by
// hand: black 15 g0, yellow 15 g1, magenta 15 g2, cyan 5 (g0 + g1 + g2); input curves identity.
std::vector<uint8_t> linearGrid()
{
    // The fill differs from what the loops write in most places, so a lookup outside the curves
    // and entries tends to stand out.
    std::vector<uint8_t> table(CST_GRID_TABLE_SIZE, 0xEE);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            table[CST_GRID_INPUT_CURVES + 256 * c + i] = static_cast<uint8_t>(i);
    for (int g0 = 0; g0 < 17; ++g0)
        for (int g1 = 0; g1 < 17; ++g1)
            for (int g2 = 0; g2 < 17; ++g2) {
                // The first coordinate moves slowest: 289 is 17 * 17, so cell corner (15, 15, 0)
                // is entry 15 * 289 + 15 * 17 = 4590, at four bytes an entry.
                uint8_t* e = &table[CST_GRID_ENTRIES + 4 * (g0 * 289 + g1 * 17 + g2)];
                // An entry stores its inks in the reverse of the colour's order: black is byte 3
                // here but byte 0 of a converted colour. The largest values, 15 * 16 and 5 * 48,
                // are both 240 and fit a byte.
                e[3] = static_cast<uint8_t>(15 * g0);
                e[2] = static_cast<uint8_t>(15 * g1);
                e[1] = static_cast<uint8_t>(15 * g2);
                e[0] = static_cast<uint8_t>(5 * (g0 + g1 + g2));
            }
    return table;
}

// Supplies a zeroed converter and one grid shared by the three classes. A test sets modes, flags
// and settings first and then calls prepare, which derives the tables from them.
class CstPipelineTest : public ::testing::Test {
protected:
    CstPipelineTest() : cv(std::make_unique<CstColorConverter>()), grid(linearGrid()) {}

    // What the build leaves behind, without the host: records from the settings, our curves
    // and grid.
    void prepare()
    {
        for (int t = 0; t < CST_CLASS_COUNT; ++t) {
            // The build may write corrected settings back into the source, so the settings must be
            // in place before this call and may differ after it.
            CST_BuildInputMatch(&cv->inputMatch[t], &cv->source[t]);
            CST_BuildAdjust(&cv->adjust[t], &cv->adjustSettings[t]);
            for (int i = 0; i < 256; ++i) {
                cv->curves[t].grayCurve[i] = grayCurve(i);
                for (int k = 0; k < 4; ++k)
                    cv->curves[t].outputCurves[k][i] = inkCurve(k, i);
            }
            // Only the address is stored. The vector has to outlive the converter's use of it and
            // must not be resized, and a converter reset to its initial state needs prepare again.
            cv->grid[t] = grid.data();
        }
    }

    std::unique_ptr<CstColorConverter> cv;
    std::vector<uint8_t> grid;
};

// One row is a complete setup for one colour: mode, class, flags and settings, then the four bytes
// before and after. Bytes that a mode does not write are listed with their input value, so stray
// writes are caught as well.
struct PixelCase {
    const char* why;
    uint16_t mode;
    // May lie outside the classes: 3 and -1 are used to show that such values are served by class
    // 0.
    int32_t objectClass;
    uint32_t flags;       // of the class (class 0 for classes other than 1 and 2)
    uint32_t control;
    int32_t whitePoint, gammaCode;
    int8_t brightness, contrast, saturation;
    uint8_t in[4];        // blue, green, red, byte 3
    uint8_t out[4];
};

// Modes: 0 RGB, 3 four inks, 4 inverted gray, 5 gray. Worked by hand:
// - gray L = (28 b + 151 g + 77 r) >> 8; (10, 200, 30) gives 128;
// - saturation -100 (S = 0.5) on pure red: red 42598 >> 2 = 10649, green and blue rows
//   0.15 -> 9830 >> 2 = 2457, times 65535 >> 22: 166 and 38;
// - simple rule (0, 128, 255): K = 0, then 255 - 0, 255 - 128, 255 - 255;
// - grid (255, 254, 0): cell (15, 15, 0), fractions (16, 14, 0): black 240, yellow
//   (2 * 225 + 14 * 240) >> 4 = 238, magenta 0, cyan (2 * 155 + 14 * 160) >> 4 = 159.
const PixelCase kPixelCases[] = {
    {"6500 K, gamma 1.0: mid gray encoded as sRGB", 0, 0, 0x0009, 0, 6500, 10, 0, 0, 0, {128, 128, 128, 5}, {188, 188, 188, 5}},
    {"6500 K, gamma 2.2: nearly unchanged", 0, 1, 0x0011, 0, 6500, 22, 0, 0, 0, {128, 128, 128, 5}, {129, 129, 129, 5}},
    {"5000 K: white kept white through the corners", 0, 2, 0x0019, 0, 5000, 10, 0, 0, 0, {255, 255, 255, 5}, {255, 255, 255, 5}},
    {"matching needs the master bit", 0, 0, 0x0018, 0, 6500, 10, 0, 0, 0, {128, 128, 128, 5}, {128, 128, 128, 5}},
    {"saturation -100 halves the colour", 0, 0, 0x0201, 0, 0, 0, 0, 0, -100, {0, 0, 255, 1}, {38, 38, 166, 1}},
    {"gray, contrast 100: 128 becomes 90", 5, 0, 0x0901, 0, 0, 0, 0, 100, 0, {128, 128, 128, 9}, {90, 128, 128, 9}},
    {"gray, contrast 100: 0 stays 0", 5, 0, 0x0901, 0, 0, 0, 0, 100, 0, {0, 0, 0, 9}, {0, 0, 0, 9}},
    {"gray, contrast 100: 255 stays 255", 5, 0, 0x0901, 0, 0, 0, 0, 100, 0, {255, 255, 255, 9}, {255, 255, 255, 9}},
    {"inverted gray, non-white to black, gray curve", 4, 0, 0x0004, 0, 0, 0, 0, 0, 0, {10, 200, 30, 0}, {4, 200, 30, 0}},
    {"inverted gray without curves", 4, 0, 0x0800, 0, 0, 0, 0, 0, 0, {10, 200, 30, 0}, {127, 200, 30, 0}},
    {"gray through the gray curve", 5, 1, 0x0000, 0, 0, 0, 0, 0, 0, {10, 200, 30, 0}, {135, 200, 30, 0}},
    {"four inks: a neutral prints with black only", 3, 0, 0x0002, 0, 0, 0, 0, 0, 0, {128, 128, 128, 7}, {132, 0, 0, 0}},
    {"four inks: non-white neutral to full black", 3, 1, 0x0004, 0, 0, 0, 0, 0, 0, {128, 128, 128, 7}, {grayCurve(255), 0, 0, 0}},
    {"four inks: white neutral stays white", 3, 1, 0x0006, 0, 0, 0, 0, 0, 0, {255, 255, 255, 7}, {grayCurve(0), 0, 0, 0}},
    {"class 2 never takes the black-only path", 3, 2, 0x1002, 0, 0, 0, 0, 0, 0, {128, 128, 128, 7}, {137, 20, 30, 40}},
    {"simple rule", 3, 0, 0x1800, 0, 0, 0, 0, 0, 0, {0, 128, 255, 0}, {0, 255, 127, 0}},
    {"simple rule and ink curves", 3, 0, 0x1000, 0, 0, 0, 0, 0, 0, {0, 128, 255, 0}, {10, 19, 157, 40}},
    {"grid: white is the last entry exactly", 3, 1, 0x0800, 0, 0, 0, 0, 0, 0, {255, 255, 255, 0}, {240, 240, 240, 240}},
    {"grid: black is the first entry", 3, 1, 0x0800, 0, 0, 0, 0, 0, 0, {0, 0, 0, 9}, {0, 0, 0, 0}},
    {"grid: 255 reaches coordinate 16, 254 stays in cell 15", 3, 1, 0x0800, 0, 0, 0, 0, 0, 0, {255, 254, 0, 0}, {240, 238, 0, 159}},
    {"output stage skipped: colour leaves as RGB", 3, 1, 0x0000, 4, 0, 0, 0, 0, 0, {10, 20, 30, 40}, {10, 20, 30, 40}},
    {"output stage skipped: neutral leaves as gray", 3, 0, 0x0002, 4, 0, 0, 0, 0, 0, {128, 128, 128, 9}, {128, 0, 0, 0}},
    {"class 3 is class 0", 3, 3, 0x1800, 0, 0, 0, 0, 0, 0, {0, 128, 255, 0}, {0, 255, 127, 0}},
    {"class -1 is class 0", 3, -1, 0x1800, 0, 0, 0, 0, 0, 0, {0, 128, 255, 0}, {0, 255, 127, 0}},
};

}  // namespace

TEST_F(CstPipelineTest, WorkedValues)
{
    for (const PixelCase& c : kPixelCases) {
        *cv = CstColorConverter{};
        // Repeats the rule the converter is expected to follow, so the flags and settings land in
        // the class it will really use. For objectClass 3 they go to class 0, and the others stay
        // zero.
        const int t = c.objectClass == 1 || c.objectClass == 2 ? c.objectClass : 0;
        cv->outputMode = c.mode;
        cv->controlFlags = c.control;
        cv->classFlags[t] = c.flags;
        cv->source[t] = {c.whitePoint, c.gammaCode};
        cv->adjustSettings[t] = {c.brightness, c.contrast, c.saturation, 0};
        // Comes after the settings, since the matching and adjustment tables are computed from
        // them, and after the reset, which dropped the grid pointer.
        prepare();
        uint8_t colour[4];
        std::memcpy(colour, c.in, 4);
        // Receives the original class number, not t, so the converter has to do the folding
        // itself.
        EXPECT_EQ(CST_ConvertPixel(cv.get(), colour, c.objectClass), 0);
        EXPECT_EQ(0, std::memcmp(colour, c.out, 4))
            << c.why << ": got " << int(colour[0]) << "," << int(colour[1]) << "," << int(colour[2]) << ","
            << int(colour[3]);
    }
}

namespace {

struct SpanConfig {
    uint16_t mode;
    int32_t objectClass;
    uint32_t flags;
    uint32_t control;
};

// Every branch of the span pipeline that has a single-colour twin (no profile is loaded, so
// the ICC bits change nothing).
const SpanConfig kSpanConfigs[] = {
    {0, 0, 0x0000, 0}, {0, 0, 0x0399, 0}, {1, 1, 0x0069, 0},
    {4, 0, 0x0000, 0}, {4, 0, 0x0385, 0}, {5, 1, 0x0819, 0}, {5, 2, 0x0184, 0}, {4, 0, 0x0199, 4},
    {3, 0, 0x0002, 0}, {3, 0, 0x1006, 0}, {3, 1, 0x039B, 0}, {3, 0, 0x0886, 0}, {3, 0, 0x0002, 4},
    {3, 2, 0x0002, 0}, {3, 2, 0x0000, 0}, {3, 1, 0x1399, 0}, {3, 2, 0x0819, 0}, {3, 0, 0x0119, 4},
};

bool isGray(uint16_t mode)
{
    return mode == 4 || mode == 5;
}

// Bytes a pixel that the mode produces: 1 for the gray modes 4 and 5, 3 for modes 0 and 1, and 4
// for the remaining one in use, mode 3.
int outputChannels(uint16_t mode)
{
    return isGray(mode) ? 1 : mode <= 1 ? 3 : 4;
}

std::vector<uint8_t> testPixels(size_t count)
{
    // A fixed seed with a generator whose sequence the standard defines gives the same pixels on
    // each run, so a failing pixel number can be looked up again.
    std::mt19937 random(7);
    std::vector<uint8_t> pixels(3 * count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = &pixels[3 * i];
        const uint32_t r = random();
        // Random colours are seldom neutral, so each fifth pixel is made so to reach the
        // black-only path. Half of these are white: pixel 10 is 255 throughout, pixel 5 a random
        // gray.
        if (i % 5 == 0) {
            p[0] = p[1] = p[2] = static_cast<uint8_t>(i % 10 == 0 ? 255 : r);  // neutrals and white
        } else {
            p[0] = static_cast<uint8_t>(r);
            p[1] = static_cast<uint8_t>(r >> 8);
            // Pixels such as 7 and 14 get full red beside random blue and green, which reaches the
            // top end of one grid axis.
            p[2] = static_cast<uint8_t>(i % 7 == 0 ? 255 : r >> 16);
        }
    }
    return pixels;
}

}  // namespace

class CstSpanTest : public CstPipelineTest {
protected:
    void configure(const SpanConfig& c)
    {
        *cv = CstColorConverter{};
        cv->outputMode = c.mode;
        cv->controlFlags = c.control;
        // The classes are configured alike, so a configuration's objectClass brings out only the
        // differences that the pipeline itself makes between classes.
        for (int t = 0; t < CST_CLASS_COUNT; ++t) {
            cv->classFlags[t] = c.flags;
            // Neither these values nor the adjustments below are neutral, so a matching or
            // adjustment step left out of one path but not the other changes the bytes.
            cv->source[t] = {9300, 18};
            cv->adjustSettings[t] = {-12, 30, 40, 0};
        }
        prepare();
    }
};

// Uses the single-colour conversion as the reference for spans: the same pixels go through both,
// for each configuration. This finds disagreement between the two, not an error they share; the
// worked values cover that.
TEST_F(CstSpanTest, SpansAgreeWithSingleColours)
{
    constexpr uint32_t kCount = 500;
    const std::vector<uint8_t> pixels = testPixels(kCount);
    for (const SpanConfig& c : kSpanConfigs) {
        configure(c);
        // Interleaved three-byte source, interleaved four-byte destination.
        std::vector<uint8_t> src = pixels;
        // The same 0x55 stands in byte 3 of each single colour below, so both conversions start
        // from equal contents.
        std::vector<uint8_t> dst(4 * kCount, 0x55);
        uint8_t* srcCh[3] = {&src[0], &src[1], &src[2]};
        uint8_t* dstCh[4] = {&dst[0], &dst[1], &dst[2], &dst[3]};
        CstSpan s{3, 3, kCount, srcCh};
        CstSpan d{4, 4, kCount, dstCh};
        ASSERT_EQ(CST_ConvertSpan(cv.get(), &s, &d, c.objectClass), 0);
        for (uint32_t i = 0; i < kCount; ++i) {
            // Taken from the untouched pixels and not from src, so the reference does not depend
            // on what the span conversion did to its buffers.
            uint8_t colour[4] = {pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2], 0x55};
            ASSERT_EQ(CST_ConvertPixel(cv.get(), colour, c.objectClass), 0);
            // With the output stage skipped a colour leaves as RGB; byte 3 is not part of it.
            const int channels = c.control != 0 ? std::min(outputChannels(c.mode), 3) : outputChannels(c.mode);
            // Compares just the bytes the mode defines. Mode 3 has four, or three when the output
            // stage is skipped.
            for (int k = 0; k < channels; ++k)
                ASSERT_EQ(dst[4 * i + k], colour[k]) << "mode " << c.mode << " flags 0x" << std::hex << c.flags
                                                     << " class " << c.objectClass << std::dec << " pixel " << i
                                                     << " channel " << k;
        }
    }
}

// Channel positions come from the pointer list and the distance between pixels from the step, so
// the conversion must not assume that the channels of a pixel are neighbours or in rising order.
TEST_F(CstSpanTest, SeparatePlanesGiveTheSameBytesAsInterleavedPixels)
{
    constexpr uint32_t kCount = 300;
    const std::vector<uint8_t> pixels = testPixels(kCount);
    for (const SpanConfig& c : kSpanConfigs) {
        configure(c);
        const int channels = outputChannels(c.mode);
        std::vector<uint8_t> src = pixels;
        // Both destinations start at zero, so a channel that a configuration leaves unwritten
        // compares as equal.
        std::vector<uint8_t> packed(4 * kCount, 0);
        uint8_t* srcCh[3] = {&src[0], &src[1], &src[2]};
        uint8_t* packedCh[4] = {&packed[0], &packed[1], &packed[2], &packed[3]};
        CstSpan s{3, 3, kCount, srcCh};
        CstSpan d{4, 4, kCount, packedCh};
        ASSERT_EQ(CST_ConvertSpan(cv.get(), &s, &d, c.objectClass), 0);

        // The same source as separate planes; the destination with its channels in reversed
        // byte order (the simple rule writes only four-byte pixels, so the step stays 4).
        std::vector<uint8_t> srcPlanes(3 * kCount);
        for (uint32_t i = 0; i < kCount; ++i)
            for (int k = 0; k < 3; ++k)
                srcPlanes[k * kCount + i] = pixels[3 * i + k];
        std::vector<uint8_t> reversed(4 * kCount, 0);
        // Each plane is kCount bytes long, so green starts at byte 300 and red at byte 600.
        uint8_t* srcPlaneCh[3] = {&srcPlanes[0], &srcPlanes[kCount], &srcPlanes[2 * kCount]};
        // Channel k points at byte 3 - k, so the comparison below reads 4 * i + 3 - k against 4 *
        // i + k in the packed result.
        uint8_t* reversedCh[4] = {&reversed[3], &reversed[2], &reversed[1], &reversed[0]};
        CstSpan sp{3, 1, kCount, srcPlaneCh};
        CstSpan dr{4, 4, kCount, reversedCh};
        ASSERT_EQ(CST_ConvertSpan(cv.get(), &sp, &dr, c.objectClass), 0);
        for (uint32_t i = 0; i < kCount; ++i)
            for (int k = 0; k < channels; ++k)
                ASSERT_EQ(reversed[4 * i + 3 - k], packed[4 * i + k]) << "flags 0x" << std::hex << c.flags << std::dec
                                                                      << " pixel " << i << " channel " << k;
    }
}

// Converting in place requires each pixel to be read before it is overwritten. It works here with
// four-byte pixels on both sides, so source and destination advance together.
TEST_F(CstSpanTest, SpanConvertsInPlaceWhenSourceAndDestinationAreOne)
{
    configure({3, 1, 0x039B, 0});
    constexpr uint32_t kCount = 64;
    const std::vector<uint8_t> pixels = testPixels(kCount);
    // The vector starts zeroed and three bytes are copied into each pixel, so byte 3 is 0, the
    // same as in the single colours used for comparison.
    std::vector<uint8_t> buffer(4 * kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        std::memcpy(&buffer[4 * i], &pixels[3 * i], 3);
    uint8_t* ch[4] = {&buffer[0], &buffer[1], &buffer[2], &buffer[3]};
    CstSpan span{4, 4, kCount, ch};
    ASSERT_EQ(CST_ConvertSpan(cv.get(), &span, &span, 1), 0);
    for (uint32_t i = 0; i < kCount; ++i) {
        // The buffer no longer holds the source at this point, so the reference is computed from
        // the kept pixels.
        uint8_t colour[4] = {pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2], 0};
        ASSERT_EQ(CST_ConvertPixel(cv.get(), colour, 1), 0);
        ASSERT_EQ(0, std::memcmp(&buffer[4 * i], colour, 4)) << "pixel " << i;
    }
}

// Matching works on three channels while a gray destination has one, so intermediate values must
// go neither through missing channel pointers nor back into the source.
TEST_F(CstSpanTest, GraySpanWithMatchingWritesOnlyTheOneDestinationChannel)
{
    // A one-byte-a-pixel gray row with guard bytes on both sides, and a channel list of one.
    configure({4, 0, 0x0019, 0});
    constexpr uint32_t kCount = 40;
    const std::vector<uint8_t> pixels = testPixels(kCount);
    std::vector<uint8_t> src = pixels;
    // Eight guard bytes stand on each side of the 40 gray bytes, which start at row[8].
    std::vector<uint8_t> row(kCount + 16, 0xA5);
    // The list is a heap block of exactly one pointer, so fetching gray[1] would leave the
    // allocation, where a memory checker can report it.
    auto gray = std::make_unique<uint8_t*[]>(1);
    gray[0] = &row[8];
    uint8_t* srcCh[3] = {&src[0], &src[1], &src[2]};
    CstSpan s{3, 3, kCount, srcCh};
    CstSpan d{1, 1, kCount, gray.get()};
    ASSERT_EQ(CST_ConvertSpan(cv.get(), &s, &d, 0), 0);
    for (uint32_t i = 0; i < kCount; ++i) {
        uint8_t colour[4] = {pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2], 0};
        ASSERT_EQ(CST_ConvertPixel(cv.get(), colour, 0), 0);
        ASSERT_EQ(row[8 + i], colour[0]) << "pixel " << i;
    }
    // Covers bytes 0 to 7 and 48 to 55, the two guard strips around the row.
    for (int g = 0; g < 8; ++g) {
        EXPECT_EQ(row[g], 0xA5);
        EXPECT_EQ(row[8 + kCount + g], 0xA5);
    }
    EXPECT_EQ(0, std::memcmp(src.data(), pixels.data(), src.size())) << "the source is only read";
}

// The simple rule writes only four-byte pixels. With a step of three the call must still return 0
// and write nothing, since a four-byte write would spill into the next pixel.
TEST_F(CstSpanTest, SimpleRuleLeavesADestinationOfThreeBytesAPixelAlone)
{
    configure({3, 1, 0x1000, 0});
    constexpr uint32_t kCount = 20;
    std::vector<uint8_t> src = testPixels(kCount);
    // The extra byte gives the fourth channel room: its pointer starts at byte 3, and for the last
    // pixel it stands at 3 + 3 * 19 = 60, the final index of the 61.
    std::vector<uint8_t> dst(3 * kCount + 1, 0x3C);
    uint8_t* srcCh[3] = {&src[0], &src[1], &src[2]};
    uint8_t* dstCh[4] = {&dst[0], &dst[1], &dst[2], &dst[3]};
    CstSpan s{3, 3, kCount, srcCh};
    CstSpan d{3, 3, kCount, dstCh};
    ASSERT_EQ(CST_ConvertSpan(cv.get(), &s, &d, 1), 0);
    for (uint8_t b : dst)
        ASSERT_EQ(b, 0x3C);
}

// A missing grid is reported with -1, and the colour or destination keeps its bytes, so a caller
// never receives a half-converted pixel. The failure depends on the path taken: paths that need no
// grid succeed on the same converter.
TEST(CstMissingGridTest, AConversionThatNeedsAMissingGridLeavesThePixelsAndFails)
{
    // Four inks through the grid, tables never built: no grid for any class.
    auto cv = std::make_unique<CstColorConverter>();
    // prepare is not called here, so the grid pointers keep the null they were given when the
    // converter was value-initialised.
    cv->outputMode = 3;
    for (uint32_t& flags : cv->classFlags)
        flags = CST_NO_CURVES;
    for (int32_t objectClass : {0, 1, 2}) {
        SCOPED_TRACE(objectClass);
        uint8_t colour[4] = {0x10, 0x80, 0xF0, 0x33};
        EXPECT_EQ(CST_ConvertPixel(cv.get(), colour, objectClass), -1);
        EXPECT_EQ(std::vector<uint8_t>(colour, colour + 4), (std::vector<uint8_t>{0x10, 0x80, 0xF0, 0x33}));
        std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6};
        // Two four-byte pixels filled with a marker, so even a partly written first pixel would be
        // seen.
        std::vector<uint8_t> dst(8, 0xA5);
        uint8_t* in[3] = {&src[0], &src[1], &src[2]};
        uint8_t* out[4] = {&dst[0], &dst[1], &dst[2], &dst[3]};
        const CstSpan s{3, 3, 2, in};
        const CstSpan d{4, 4, 2, out};
        EXPECT_EQ(CST_ConvertSpan(cv.get(), &s, &d, objectClass), -1);
        EXPECT_EQ(dst, std::vector<uint8_t>(8, 0xA5));
    }
    // A neutral colour takes the black-only path and needs no grid; the simple rule needs none.
    cv->classFlags[0] = CST_NO_CURVES | CST_NEUTRAL_TO_BLACK;
    uint8_t gray[4] = {0x40, 0x40, 0x40, 0};
    EXPECT_EQ(CST_ConvertPixel(cv.get(), gray, 0), 0);
    cv->classFlags[1] = CST_NO_CURVES | CST_SIMPLE_INKS;
    // Pure red has K = 0, so the inks are 255 minus each channel: yellow 255 - 0, magenta 255 - 0
    // and cyan 255 - 255, with no grid lookup.
    uint8_t red[4] = {0, 0, 0xFF, 0};
    EXPECT_EQ(CST_ConvertPixel(cv.get(), red, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(red, red + 4), (std::vector<uint8_t>{0, 0xFF, 0xFF, 0}));  // k y m c
}
