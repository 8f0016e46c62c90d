// The page-buffer generator and its raster manager: a white 24-bit page, the painters (solid,
// pattern, image, coverage) with every raster-operation code, the row window over memory and
// the image spool file, what does not fit, and the heap given back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Imager/MEM_Heap.h"
#include "Imager/MEM_Manager.h"
#include "PageManager/PM_Generator.h"
#include "PageManager/PM_VBGenerator.h"
#include "PageManager/PM_VBRasterManager.h"
#include "PmTestHeap.h"
#include "Library/Decomposer/Renderer/RndTestRig.h"

namespace {

using Bytes = std::vector<uint8_t>;

class PmPageBufferTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Several tests finish with a page still open, so the destroy has to succeed in that state
        // as well as after EndPage.
        if (generator != nullptr) {
            EXPECT_EQ(PM_DestroyGenerator(generator), 0);
        }
    }

    void open(int32_t width, int32_t height, int32_t flag = 0)
    {
        // Lets one test open a new page for each of its cases on the same heap. The former
        // generator goes first, so its page does not take room from the next.
        if (generator != nullptr)
            PM_DestroyGenerator(generator);
        generator = PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, width, height,
                                       PM_MODE_PAGE_BUFFER);
        ASSERT_NE(generator, nullptr);
        // Refreshed on each open(), since the record of the former generator is gone by now.
        g = static_cast<PM_VBGenerator*>(generator->record);
        ASSERT_EQ(PM_Generator_StartPage(generator, width, height, flag, nullptr), 0);
    }
    int32_t begin(uint32_t rgb, int32_t rop = PM_ROP_COPY, const PM_Pattern* pattern = nullptr)
    {
        // Moves the colour up by one byte, from 0x112233 to 0x11223300, the form SetAttribute
        // takes.
        return PM_Generator_SetAttribute(generator, 0, static_cast<int32_t>(rgb << 8), pattern, rop);
    }
    int32_t span(int32_t y, int32_t x0, int32_t x1)
    {
        // Both ends are painted, so span(7, 2, 3) colours two pixels. The arguments are narrowed
        // to 16 bits and must fit.
        const PmClipSpan s{int16_t(y), int16_t(x0), int16_t(x1)};
        return PM_Generator_FillClipSpan(generator, &s);
    }
    // The three bytes of a pixel as "rrggbb".
    std::string pixel(int32_t x, int32_t y) const
    {
        // Reads the page memory directly and without a range check. The coordinates must lie on
        // the page, and the page must still be open, because EndPage sets the buffer pointer to
        // null.
        const uint8_t* p = g->buffer + y * g->rowBytes + x * 3;
        char text[8];
        std::snprintf(text, sizeof text, "%02x%02x%02x", p[0], p[1], p[2]);
        return text;
    }
    std::string pixels(int32_t y, int32_t x0, int32_t x1) const
    {
        std::string out;
        for (int32_t x = x0; x <= x1; ++x)
            out += (x > x0 ? " " : "") + pixel(x, y);
        return out;
    }

    PmTestHeap heap;
    PM_Generator* generator = nullptr;
    PM_VBGenerator* g = nullptr;
};

}  // namespace

TEST_F(PmPageBufferTest, ANewPageIsWhiteWithRowsPackedAndTheRecordPointsAtIt)
{
    // Emptied first, so that the line found below comes from this open().
    RndLogLines().clear();
    open(100, 50, 1);
    EXPECT_TRUE(RndLogged("PM : PageBuffer  1 (w:  100 x h:   50)\n"));
    ASSERT_NE(g->buffer, nullptr);
    EXPECT_EQ(g->rowBytes, 300);
    const Bytes white(100 * 50 * 3, 0xFF);
    EXPECT_EQ(std::memcmp(g->buffer, white.data(), white.size()), 0);
    ASSERT_EQ(begin(0x112233), 0);
    ASSERT_EQ(span(7, 2, 3), 0);
    // Row y starts at byte 300 y.
    EXPECT_EQ(g->buffer[300 * 7 + 6], 0x11);
    // Pixels 2 and 3 take bytes 6 to 11 of the row. Bytes 5 and 12, just outside the span, must
    // still be white.
    EXPECT_EQ(g->buffer[300 * 7 + 11], 0x33);
    EXPECT_EQ(g->buffer[300 * 7 + 12], 0xFF);
    EXPECT_EQ(g->buffer[300 * 7 + 5], 0xFF);
    PmPageRecord* page = nullptr;
    ASSERT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
    EXPECT_EQ(page->width, 100);
    EXPECT_EQ(page->height, 50);
    EXPECT_EQ(page->pageBuffer, 1);
    EXPECT_EQ(page->colourKind, 1);
    EXPECT_EQ(page->nonCopy, 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(page->rows), g->buffer);
    // The heap is locked at this point and unlocked by EndPage. An open page alone does not lock
    // it: the image test below finds 0 after EndImage with its page still open.
    EXPECT_EQ(heap.listHeap()->locked, 1);
    EXPECT_EQ(PM_Generator_EndPage(generator), 0);
    EXPECT_EQ(heap.listHeap()->locked, 0);
    // EndPage drops the buffer, and from then on GetDisplayList has no page to hand out and
    // returns 1.
    EXPECT_EQ(g->buffer, nullptr);
    EXPECT_EQ(PM_Generator_GetDisplayList(generator, &page), 1);
}

TEST_F(PmPageBufferTest, SolidFillsApplyTheirTwoOperandCode)
{
    struct Case {
        uint32_t under;  // colour painted first with plain copy
        uint32_t colour;
        int32_t rop;
        const char* expected;
        int32_t nonCopy;
    };
    const Case cases[] = {
        {0xFFFFFF, 0x112233, 12, "112233", 0},
        {0x445566, 0x112233, 10, "445566", 1},  // leaves the page
        {0x445566, 0x112233, 0, "000000", 1},
        {0x445566, 0x112233, 15, "ffffff", 1},
        {0x445566, 0x112233, 6, "557755", 1},   // D xor S
        {0x445566, 0x0F0F0F, 3, "f0f0f0", 1},   // not S
        {0x445566, 0x0F0F0F, 8, "040506", 1},   // S and D
        // A three-operand code that does not read the pattern becomes the two-operand one.
        {0x445566, 0x112233, 0x10000 | 0xCC, "112233", 0},
        {0x445566, 0x112233, 0x10000 | 0x66, "557755", 1},
    };
    // Bit 2S + D of a two-operand code is the result for source bit S and page bit D. Code 6,
    // binary 0110, gives 1 where they differ: 0x44 and 0x11 make 0x55, 0x55 and 0x22 make 0x77.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rop 0x" << std::hex << c.rop);
        // A new page for each case, so nonCopy tells of this case's codes alone. The undercolour
        // is an object of its own, painted with plain copy, which leaves the flag at 0.
        open(20, 4);
        ASSERT_EQ(begin(c.under), 0);
        ASSERT_EQ(span(1, 0, 19), 0);
        ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
        ASSERT_EQ(begin(c.colour, c.rop), 0);
        // 0xCC holds the bits 1100 twice, once for P clear and once for P set, so P has no say and
        // the code shrinks to 1100, which is 12. No pattern may be set up for it.
        EXPECT_EQ(g->pattern, nullptr);
        ASSERT_EQ(span(1, 3, 5), 0);
        EXPECT_EQ(pixels(1, 2, 6), pixel(2, 1) + " " + c.expected + " " + c.expected + " " + c.expected + " " +
                                       pixel(6, 1));
        EXPECT_EQ(pixel(3, 0), "ffffff");
        EXPECT_EQ(g->page->nonCopy, c.nonCopy);
    }
}

TEST(PmPageBufferRopTest, EveryCodeFollowsTheBitRuleOnRandomBytes)
{
    // 37 bytes: whole 8-byte words and a tail.
    constexpr int kBytes = 37;
    std::mt19937 random(5);
    Bytes p(kBytes), s(kBytes), d(kBytes);
    for (int i = 0; i < kBytes; ++i) {
        p[i] = uint8_t(random());
        s[i] = uint8_t(random());
        d[i] = uint8_t(random());
    }
    // The reference goes bit by bit: the operands form an index, and that bit of the code is the
    // result. With P = 1, S = 0 and D = 1 the index is 5; code 0xF0 has bits 4 to 7 set and gives
    // 1, the value of P.
    auto truth = [](uint8_t code, uint8_t pb, uint8_t sb, uint8_t db, bool three) {
        uint8_t r = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int P = (pb >> bit) & 1, S = (sb >> bit) & 1, D = (db >> bit) & 1;
            const int index = three ? 4 * P + 2 * S + D : 2 * S + D;
            r = uint8_t(r | (((code >> index) & 1) << bit));
        }
        return r;
    };
    for (int code = 0; code < 16; ++code) {
        Bytes out = d;
        // The destination is the D operand and the result at once, so each code starts from a new
        // copy of d.
        PM_VBCombine2(uint8_t(code), s.data(), out.data(), kBytes);
        for (int i = 0; i < kBytes; ++i)
            ASSERT_EQ(out[i], truth(uint8_t(code), 0, s[i], d[i], false)) << "code " << code << " byte " << i;
    }
    for (int code = 0; code < 256; ++code) {
        Bytes out = d;
        PM_VBCombine3(uint8_t(code), p.data(), s.data(), out.data(), kBytes);
        for (int i = 0; i < kBytes; ++i)
            ASSERT_EQ(out[i], truth(uint8_t(code), p[i], s[i], d[i], true)) << "code " << code << " byte " << i;
    }
}

TEST_F(PmPageBufferTest, APatternTilesLeftOfAndAboveItsOriginWithNonNegativePhases)
{
    // A 3 x 2 pattern of kind 2 whose pixels name their column and row, origin (4, 3).
    constexpr int32_t kW = 3, kH = 2;
    // Four bytes a cell, row after row: column 2 of row 1 starts at byte (1 x 3 + 2) x 4 = 20.
    Bytes cells(kW * kH * 4);
    for (int32_t r = 0; r < kH; ++r)
        for (int32_t c = 0; c < kW; ++c) {
            uint8_t* cell = &cells[size_t(r * kW + c) * 4];
            cell[0] = uint8_t(0x10 + c);
            cell[1] = uint8_t(0x20 + r);
            cell[2] = 0x30;
            cell[3] = 0x99;  // the fourth byte is dropped
        }
    const PM_Pattern pattern{4, 3, kW, kH, PM_PATTERN_RGB32, 0, 0, cells.data(), 7};
    open(12, 6);
    ASSERT_EQ(begin(0, PM_ROP_COPY, &pattern), 0);
    // The origin is stored reduced to one tile, 4 mod 3 = 1 and 3 mod 2 = 1, which leaves the
    // tiling as it was.
    EXPECT_EQ(g->pattern->originX, 1);
    EXPECT_EQ(g->pattern->originY, 1);
    for (int32_t y = 0; y < 6; ++y)
        ASSERT_EQ(span(y, 0, 11), 0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            // The % operator takes the sign of its left operand, so the size is added before a
            // second remainder. At pixel 0,0 the column is -4 % 3 = -1, then 2, and the row -3 % 2
            // = -1, then 1, which gives 122130.
            char expected[8];
            std::snprintf(expected, sizeof expected, "%02x%02x30", 0x10 + (((x - 4) % kW) + kW) % kW,
                          0x20 + (((y - 3) % kH) + kH) % kH);
            ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(PmPageBufferTest, MaskPatternsLeaveOrPaintTheirClearPixels)
{
    // Two rows of two cells, one byte each: 0xFF is a set pixel and 0x00 a clear one, so row 0
    // alternates between them.
    const uint8_t cells[4] = {0xFF, 0x00, 0x00, 0xFF};
    struct Case {
        int32_t kind;
        int32_t rop;
        const char* row0;  // pixels 0..3 over a page of 0x808080
    };
    const Case cases[] = {
        {PM_PATTERN_MASK, PM_ROP_COPY, "aabbcc 808080 aabbcc 808080"},
        {PM_PATTERN_TWO_COLOUR, PM_ROP_COPY, "aabbcc 010203 aabbcc 010203"},
        // Under an operation the clear pixels are 0 in the pen: xor leaves them.
        {PM_PATTERN_MASK, 6, "2a3b4c 808080 2a3b4c 808080"},
        // A three-operand fill without an image takes the pattern as P and S: 0x5A is D xor P.
        {PM_PATTERN_TWO_COLOUR, 0x10000 | 0x5A, "2a3b4c 818283 2a3b4c 818283"},
        // 0xF0 copies P.
        {PM_PATTERN_TWO_COLOUR, 0x10000 | 0xF0, "aabbcc 010203 aabbcc 010203"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " rop 0x" << std::hex << c.rop);
        open(8, 2);
        ASSERT_EQ(begin(0x808080), 0);
        ASSERT_EQ(span(0, 0, 7), 0);
        // Set cells stand for 0xAABBCC and clear ones for 0x010203. Xor with the page's 0x80 turns
        // the first into 2a3b4c and the second into 818283.
        const PM_Pattern pattern{0, 0, 2, 2, c.kind, 0xAABBCC00u, 0x01020300u, cells, -1};
        ASSERT_EQ(begin(0, c.rop, &pattern), 0);
        ASSERT_EQ(span(0, 0, 3), 0);
        EXPECT_EQ(pixels(0, 0, 3), c.row0);
        // The flag follows the code and not its effect: 0xF0 merely copies P and still marks the
        // page.
        EXPECT_EQ(g->page->nonCopy, c.rop == PM_ROP_COPY ? 0 : 1);
    }
}

TEST_F(PmPageBufferTest, AThreeOperandCodeWithoutAPatternPaintsTheColourAsTheBuiltInPattern)
{
    open(8, 8);
    ASSERT_EQ(begin(0x808080), 0);
    ASSERT_EQ(span(0, 0, 7), 0);
    // In the index 4P + 2S + D, 0x5A has bits 1, 3, 4 and 6 set, where exactly one of P and D is
    // 1, so it cannot do without P. The pattern supplied for it carries the drawing colour: 0x80
    // xor 0xAA is 0x2A.
    ASSERT_EQ(begin(0xAABBCC, 0x10000 | 0x5A), 0);
    ASSERT_NE(g->pattern, nullptr);
    EXPECT_EQ(g->pattern->width, 8);
    ASSERT_EQ(span(0, 1, 2), 0);
    EXPECT_EQ(pixels(0, 0, 3), "808080 2a3b4c 2a3b4c 808080");
}

// ---- Images

namespace {
// An image stored through StartImage, its palette and pixels copied where the request says.
int32_t StartImage(PM_Generator* generator, PmImage* request, const Bytes& palette, const Bytes& pixels)
{
    // The request is input and output at once. Success fills in buffer, inFile and spoolFile, on
    // which the steps below depend.
    if (PM_Generator_StartImage(generator, request) != 0)
        return 1;
    // The palette goes to the front of the buffer in either form of storage. Its size must be what
    // the image kind calls for, 6 bytes for two colours or 768 for 256, because pixels in memory
    // follow it directly.
    if (!palette.empty())
        std::memcpy(request->buffer, palette.data(), palette.size());
    // With inFile set the pixels go to the spool file, from the position it was handed over at,
    // and the buffer takes the palette alone. The flush sends them out before the generator reads
    // them back.
    if (request->inFile) {
        return std::fwrite(pixels.data(), 1, pixels.size(), request->spoolFile) == pixels.size() &&
                       std::fflush(request->spoolFile) == 0
                   ? 0
                   : 1;
    }
    std::memcpy(request->buffer + palette.size(), pixels.data(), pixels.size());
    return 0;
}
}  // namespace

TEST_F(PmPageBufferTest, ImagesCopyAtScaleOneAndRepeatSourcePixelsWhenEnlarged)
{
    const Bytes rgb = {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33};
    struct Case {
        int32_t dw;
        int32_t dh;
        const char* row;  // pixels 1..9 of each painted row
    };
    const Case cases[] = {
        {4, 1, "ffffff 010203 111213 212223 313233 ffffff ffffff ffffff ffffff"},
        // Step 0x8000 from 0x4000: each source pixel covers two page pixels.
        {8, 2, "ffffff 010203 010203 111213 111213 212223 212223 313233 313233"},
    };
    // Source positions are 16.16 fixed point. At double width the page pixels 0, 1 and 2 read
    // positions 0x4000, 0xC000 and 0x14000, whose whole parts are the source pixels 0, 0 and 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dw);
        open(12, 4);
        ASSERT_EQ(begin(0, PM_ROP_COPY), 0);
        // The image sits at x = 2, y = 1. The spans below run from 0 to 11, but paint is expected
        // from 2 to 5 at scale one and from 2 to 9 at double width, with white beside it.
        PmImage request{2, 1, c.dw, c.dh, 4, 1, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
        ASSERT_EQ(StartImage(generator, &request, {}, rgb), 0);
        EXPECT_EQ(request.inFile, 0);
        EXPECT_EQ(heap.listHeap()->locked, 1);
        const PmClipSpan spans[2] = {{1, 0, 11}, {2, 0, 11}};
        ASSERT_EQ(PM_Generator_EndImage(generator, spans, c.dh), 0);
        // The lock lasts from StartImage to EndImage, the time in which the caller writes through
        // the pointer it was given.
        EXPECT_EQ(heap.listHeap()->locked, 0);
        for (int32_t y = 1; y <= c.dh; ++y)
            EXPECT_EQ(pixels(y, 1, 9), c.row);
        EXPECT_EQ(pixel(2, 0), "ffffff");
        ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
    }
}

TEST_F(PmPageBufferTest, PaletteImagesExpandToTheirColours)
{
    open(16, 2);
    ASSERT_EQ(begin(0, PM_ROP_COPY), 0);
    // 1-bit, width 10: two bytes a row; bit 1 gives the second colour.
    PmImage bits{0, 0, 10, 1, 10, 1, PM_IMAGE_BILEVEL, 0, 0, nullptr, nullptr};
    // The highest bit of a byte is the leftmost pixel. The set bits are therefore pixels 0, 2 and
    // 9, and the last six bits of the second byte are padding.
    ASSERT_EQ(StartImage(generator, &bits, {0, 0, 0, 0xA0, 0xB0, 0xC0}, {0b10100000, 0b01000000}), 0);
    const PmClipSpan row0{0, 0, 9};
    ASSERT_EQ(PM_Generator_EndImage(generator, &row0, 1), 0);
    EXPECT_EQ(pixels(0, 0, 9), "a0b0c0 000000 a0b0c0 000000 000000 000000 000000 000000 000000 a0b0c0");
    ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);

    ASSERT_EQ(begin(0, PM_ROP_COPY), 0);
    Bytes palette(768, 0);
    // Entry i is red i, green 0 and blue 255 - i, so index 7 becomes 0700f8 and index 255 becomes
    // ff0000.
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(i);
        palette[size_t(i) * 3 + 2] = uint8_t(255 - i);
    }
    PmImage indexed{3, 1, 3, 1, 3, 1, PM_IMAGE_INDEXED8, 0, 0, nullptr, nullptr};
    ASSERT_EQ(StartImage(generator, &indexed, palette, {0, 7, 255}), 0);
    const PmClipSpan row1{1, 0, 15};
    ASSERT_EQ(PM_Generator_EndImage(generator, &row1, 1), 0);
    EXPECT_EQ(pixels(1, 2, 6), "ffffff 0000ff 0700f8 ff0000 ffffff");
}

TEST_F(PmPageBufferTest, AnImageUnderAThreeOperandCodeMeetsThePattern)
{
    open(8, 1);
    ASSERT_EQ(begin(0x808080), 0);
    ASSERT_EQ(span(0, 0, 7), 0);
    const uint8_t cells[2] = {0xFF, 0x00};
    const PM_Pattern pattern{0, 0, 2, 1, PM_PATTERN_TWO_COLOUR, 0xF0F0F000u, 0x0F0F0F00u, cells, -1};
    // 0xB8: D where S is set, P elsewhere.
    ASSERT_EQ(begin(0, 0x10000 | 0xB8, &pattern), 0);
    // The pattern alternates 0xF0 and 0x0F by column. Pixel 2 shows that the choice falls bit by
    // bit: its source FF 00 FF keeps the page's 0x80 in the outer bytes and takes the pattern's
    // 0xF0 in the middle. Pixel 4 lies past the image and keeps the page colour.
    PmImage request{0, 0, 4, 1, 4, 1, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
    ASSERT_EQ(StartImage(generator, &request, {}, {0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0x00, 0xFF, 0, 0, 0}), 0);
    const PmClipSpan row{0, 0, 3};
    ASSERT_EQ(PM_Generator_EndImage(generator, &row, 1), 0);
    // S all set keeps D; S clear takes P; mixed bytes mix.
    EXPECT_EQ(pixels(0, 0, 4), "808080 0f0f0f 80f080 0f0f0f 808080");
}

TEST_F(PmPageBufferTest, CoverageBlendsTheColourOverThePage)
{
    struct Case {
        int32_t dw;
        uint8_t coverage;
        const char* pixel;
    };
    const Case cases[] = {
        {1, 128, "7e7e7e"},  // unscaled: (0 + 255 x 127) >> 8 = 126
        {2, 128, "7f7f7f"},  // scaled: (255 x 127 + 0) / 255 = 127
        {1, 0, "ffffff"},
        {2, 255, "000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dw << " " << int(c.coverage));
        open(4, 4);
        // Code 6 with black ink would leave the page white, as 255 xor 0 is 255. The dark results
        // therefore show that blending took its place.
        ASSERT_EQ(begin(0x000000, 6), 0);  // the code is not applied
        PmEnlargedImage request{1, 1, c.dw, c.dw, 1, 1, 0, nullptr, nullptr};
        ASSERT_EQ(PM_Generator_StartEnlargedImage(generator, &request), 0);
        ASSERT_NE(request.pixels, nullptr);
        EXPECT_EQ(request.inFile, 0);
        // At coverage 0 the unscaled formula would give (255 x 255) >> 8 = 254. The expected
        // ffffff means that such a pixel is left as it is.
        request.pixels[0] = c.coverage;
        const PmClipSpan spans[2] = {{1, 0, 3}, {2, 0, 3}};
        // The image is square, so dw is also its number of rows and of spans. With dw = 2 the
        // check at 2,2 covers the far corner of the enlarged pixel.
        ASSERT_EQ(PM_Generator_EndEnlargedImage(generator, spans, c.dw), 0);
        EXPECT_EQ(pixel(1, 1), c.pixel);
        EXPECT_EQ(pixel(c.dw, c.dw), c.pixel);
        EXPECT_EQ(pixel(0, 1), "ffffff");
        EXPECT_EQ(g->enlarged, 0);
    }
}

// ---- The raster manager

namespace {
class PmVbRasterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Works on the raster manager directly, without a generator handle around it.
        manager = PM_VBRasterManager_Create(heap.memory(), 1000, 1000);
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(PM_VBRasterManager_StartPage(manager, 1000, 1000), 0);
    }
    // Tests here leave their last image or pattern stored, so the destroy runs with it still in
    // place.
    void TearDown() override { PM_VBRasterManager_Destroy(manager); }

    PmTestHeap heap{16u << 20};
    PM_VBRasterManager* manager = nullptr;
};
}  // namespace

TEST_F(PmVbRasterTest, AWholeSmallImageIsOneWindowAndRowsOnlyMoveForward)
{
    PmImage request{0, 0, 100, 100, 100, 100, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
    PmVbImage* image = nullptr;
    ASSERT_EQ(PM_VBRasterManager_AddImage(manager, &request, &image, 12, nullptr), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(request.inFile, 0);
    EXPECT_EQ(image->fileOffset, -1);
    // A window row holds 100 expanded pixels of 3 bytes, 300 bytes in all. 1747 such rows would
    // fit, more than the 100 there are, so the first fetch makes the whole image the window.
    EXPECT_EQ(PM_VB_WINDOW_BYTES / PM_VBRasterManager_WindowRowBytes(image), 1747);
    ASSERT_EQ(PM_VBRasterManager_FetchRow(manager, 5), 0);
    EXPECT_EQ(image->firstRow, 0);
    EXPECT_EQ(image->lastRow, 99);
    EXPECT_EQ(image->window, image->pixels);  // no copy for pixels in memory
    testing::internal::CaptureStdout();
    // A row past the end is refused without harm to the window, and row 99 can still be fetched
    // afterwards.
    EXPECT_EQ(PM_VBRasterManager_FetchRow(manager, 100), 1);
    ASSERT_EQ(PM_VBRasterManager_FetchRow(manager, 99), 0);
    testing::internal::GetCapturedStdout();

    // A tall image moves its window on; a row before the window fails.
    PmImage tall{0, 0, 30000, 20, 30000, 20, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
    // Stored while the first image is still held, with no FreeImage in between.
    ASSERT_EQ(PM_VBRasterManager_AddImage(manager, &tall, &image, 12, nullptr), 0);
    ASSERT_EQ(PM_VBRasterManager_FetchRow(manager, 5), 0);  // 5 rows of 90000 bytes a window
    EXPECT_EQ(image->firstRow, 5);
    EXPECT_EQ(image->lastRow, 9);
    // Windows begin at multiples of their row count: 17 / 5 is 3, so this one holds rows 15 to 19,
    // and rows 10 to 14 are passed over. Row 3 then lies before the window and is refused, so
    // callers must ask for rows in rising order.
    ASSERT_EQ(PM_VBRasterManager_FetchRow(manager, 17), 0);
    EXPECT_EQ(image->firstRow, 15);
    EXPECT_EQ(image->lastRow, 19);
    testing::internal::CaptureStdout();
    EXPECT_EQ(PM_VBRasterManager_FetchRow(manager, 3), 1);
    // A search from the end that may start no later than position 0 can match at the very
    // beginning alone, so this tests for a prefix.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ERR:Library/Decomposer/PageManager/PM_VBRasterManager.cpp,", 0),
              0u);
}

TEST_F(PmVbRasterTest, BadImagesAndPatternsAreRefused)
{
    const uint8_t cells[64] = {};
    struct Case {
        const char* what;
        PmImage request;
    };
    const Case images[] = {
        {"zero source width", {0, 0, 4, 4, 0, 4, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr}},
        {"destination smaller", {0, 0, 3, 4, 4, 4, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr}},
        {"destination 0x7FFF", {0, 0, 0x7FFF, 4, 4, 4, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr}},
        {"x below -32766", {-32767, 0, 4, 4, 4, 4, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr}},
        {"y at 0x7FFF", {0, 0x7FFF, 4, 4, 4, 4, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr}},
        // Kinds without a row form the painters can read get no buffer to fill.
        {"32-bit kind", {0, 0, 4, 4, 4, 4, PM_IMAGE_RGB32, 0, 0, nullptr, nullptr}},
        {"kind 3", {0, 0, 4, 4, 4, 4, 3, 0, 0, nullptr, nullptr}},
        // 32766 x 32766 x 3 bytes wraps in 32 bits; counted in 64 it is beyond the file limit.
        {"beyond the file limit", {0, 0, 32766, 32766, 32766, 32766, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr}},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : images) {
        SCOPED_TRACE(c.what);
        // A copy, because the call writes into the request while the table is const.
        PmImage request = c.request;
        // Starts as a non-null address, so the null found after the call proves that a refusal
        // clears the result. The address does not stand for a real image.
        PmVbImage* image = reinterpret_cast<PmVbImage*>(&request);
        EXPECT_EQ(PM_VBRasterManager_AddImage(manager, &request, &image, 12, nullptr), 1);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(request.buffer, nullptr);
        // After a refusal the manager must not hold a half-made image either.
        EXPECT_EQ(manager->image, nullptr);
    }
    struct PatternCase {
        const char* what;
        PM_Pattern pattern;
    };
    const PatternCase patterns[] = {
        {"negative origin", {-1, 0, 8, 8, 0, 0, 0, cells, -1}},
        {"zero width", {0, 0, 0, 8, 0, 0, 0, cells, -1}},
        {"wider than the page", {0, 0, 1001, 1, 0, 0, 0, cells, -1}},
        {"no pixels", {0, 0, 8, 8, 0, 0, 0, nullptr, -1}},
        {"kind 3", {0, 0, 8, 8, 3, 0, 0, cells, -1}},
    };
    // Each pattern has one bad value beside good ones; 1001 is a single pixel more than the page
    // width of 1000.
    for (const PatternCase& c : patterns) {
        SCOPED_TRACE(c.what);
        PmVbPattern* stored = nullptr;
        EXPECT_EQ(PM_VBRasterManager_AddPattern(manager, &c.pattern, &stored, 12), 1);
        EXPECT_EQ(stored, nullptr);
    }
    testing::internal::GetCapturedStdout();
    const PM_Pattern good{10, 3, 8, 2, 0, 0, 0, cells, -1};
    PmVbPattern* stored = nullptr;
    ASSERT_EQ(PM_VBRasterManager_AddPattern(manager, &good, &stored, 12), 0);
    // The stored origin is reduced to one tile: 10 mod 8 is 2 and 3 mod 2 is 1.
    EXPECT_EQ(stored->originX, 2);
    EXPECT_EQ(stored->originY, 1);
}

TEST(PmVbRasterFileTest, WithAFullHeapThePaletteStaysAndThePixelsGoToTheFileFromOffsetZero)
{
    PmTestHeap heap(4u << 20);
    PM_VBRasterManager* manager = PM_VBRasterManager_Create(heap.memory(), 4000, 4000);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(PM_VBRasterManager_StartPage(manager, 4000, 4000), 0);
    // 3000 x 600 palette indices (1.8 MB) do not fit beside a ballast that leaves ~1 MB.
    void* ballast = MEM_AllocTop(heap.memory(), 2u << 20);
    // Takes half of the 4 MiB heap. The 1,800,000 pixel bytes then find no room, while the 768
    // bytes of the palette still do.
    ASSERT_NE(ballast, nullptr);
    constexpr int32_t kW = 3000, kH = 600;
    PmImage request{0, 0, kW, kH, kW, kH, PM_IMAGE_INDEXED8, 0, 0, nullptr, nullptr};
    PmVbImage* image = nullptr;
    ASSERT_EQ(PM_VBRasterManager_AddImage(manager, &request, &image, 12, nullptr), 0);
    EXPECT_EQ(request.inFile, 1);
    ASSERT_NE(request.spoolFile, nullptr);
    // The caller writes from where the file stands, so position 0 has to agree with the fileOffset
    // of 0 below. An image kept in memory has -1 there.
    EXPECT_EQ(std::ftell(request.spoolFile), 0);
    EXPECT_EQ(image->pixels, nullptr);
    EXPECT_EQ(image->fileOffset, 0);
    // The buffer is the palette alone in this case, 768 bytes, so the pixels must not be written
    // through it.
    ASSERT_EQ(request.buffer, image->palette);
    for (int i = 0; i < 256; ++i) {
        request.buffer[i * 3] = uint8_t(i);
        request.buffer[i * 3 + 1] = uint8_t(i ^ 0x55);
        request.buffer[i * 3 + 2] = 7;
    }
    Bytes pixels(size_t(kW) * kH);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 13) >> 3);
    ASSERT_EQ(std::fwrite(pixels.data(), 1, pixels.size(), request.spoolFile), pixels.size());
    // A stream needs a flush or a seek between writing and reading, and the flush also makes the
    // pixels visible to another handle on the file.
    ASSERT_EQ(std::fflush(request.spoolFile), 0);
    // 58 rows of 9000 bytes a window: rows read back across several windows.
    for (int32_t r : {0, 57, 58, 200, 599}) {
        SCOPED_TRACE(r);
        // The rows are asked for in rising order, as the window does not move back. With 58 rows a
        // window, 57 is the last row of the first and 58 the first of the next; 599 is the last
        // row of the image.
        ASSERT_EQ(PM_VBRasterManager_FetchRow(manager, r), 0);
        // The window starts at firstRow and holds rows already expanded to three bytes a pixel,
        // though the file has one index byte for each.
        const uint8_t* row = image->window + size_t(r - image->firstRow) * kW * 3;
        for (int32_t c : {0, 1, 2999}) {
            const uint8_t index = pixels[size_t(r) * kW + size_t(c)];
            EXPECT_EQ(row[c * 3], index);
            EXPECT_EQ(row[c * 3 + 1], uint8_t(index ^ 0x55));
            EXPECT_EQ(row[c * 3 + 2], 7);
        }
    }
    // Given back in the reverse order of allocation: image, ballast, manager.
    PM_VBRasterManager_FreeImage(manager);
    MEM_FreeTop(heap.memory(), ballast);
    PM_VBRasterManager_Destroy(manager);
}

// ---- Memory

TEST(PmPageBufferHeapTest, EverythingGoesBackToTheHeapAndAPageTooLargeLeavesItAlone)
{
    PmTestHeap heap(4u << 20);
    MEM_Heap* list = heap.listHeap();
    const int32_t topBefore = list->topUnits;
    const int32_t bottomBefore = list->bottomUnits;
    PM_Generator* generator =
        PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, 2000, 2000, PM_MODE_PAGE_BUFFER);
    ASSERT_NE(generator, nullptr);
    // A failed StartPage must return to this level and not to topBefore, as the generator exists
    // by now. The page would need 12,000,000 bytes of a heap of 4,194,304.
    const int32_t topCreated = list->topUnits;
    // 2000 x 2000 x 3 bytes is more than the heap holds.
    testing::internal::CaptureStdout();
    EXPECT_EQ(PM_Generator_StartPage(generator, 2000, 2000, 0, nullptr), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERR:Library/Decomposer/PageManager/PM_VBGenerator.cpp,"),
              std::string::npos);
    EXPECT_EQ(list->topUnits, topCreated);
    // A page that fits, with a pattern and an image in it.
    ASSERT_EQ(PM_Generator_StartPage(generator, 500, 500, 0, nullptr), 0);
    const uint8_t cells[4] = {0xFF, 0, 0, 0xFF};
    const PM_Pattern pattern{0, 0, 2, 2, 0, 0xFF000000u, 0, cells, -1};
    ASSERT_EQ(PM_Generator_SetAttribute(generator, 0, 0, &pattern, 0x10000 | 0xB8), 0);
    PmImage request{0, 0, 20, 20, 10, 10, PM_IMAGE_BILEVEL, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &request), 0);
    // Two colours take 6 bytes, and ten rows of ten 1-bit pixels take 2 bytes each, 20 in all.
    std::memset(request.buffer, 0x5A, 6 + 20);
    const PmClipSpan spans[2] = {{0, 0, 19}, {1, 0, 19}};
    ASSERT_EQ(PM_Generator_EndImage(generator, spans, 2), 0);
    ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
    PmPageRecord* page = nullptr;
    ASSERT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
    EXPECT_EQ(page->nonCopy, 1);
    ASSERT_EQ(PM_Generator_EndPage(generator), 0);
    EXPECT_EQ(PM_DestroyGenerator(generator), 0);
    // Both ends must be back at their first levels, whichever end the page, the pattern and the
    // image were taken from.
    EXPECT_EQ(list->topUnits, topBefore);
    EXPECT_EQ(list->bottomUnits, bottomBefore);
}

TEST(PmPageBufferHeapTest, APageOfThirtyTwoThousandPixelsSquareIsCountedIn64BitsAndRefused)
{
    // 32766 x 32766 x 3 bytes is beyond 31 bits: counted in 32 it would turn negative.
    PmTestHeap heap;
    MEM_Heap* list = heap.listHeap();
    PM_Generator* generator =
        PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, 32766, 32766, PM_MODE_PAGE_BUFFER);
    ASSERT_NE(generator, nullptr);
    const int32_t topCreated = list->topUnits;
    testing::internal::CaptureStdout();
    // The page needs 3,220,832,268 bytes, which as a signed 32-bit number reads -1,074,135,028 and
    // could pass for a size that fits. After the refusal the heap level is unchanged and the
    // buffer is null.
    EXPECT_EQ(PM_Generator_StartPage(generator, 32766, 32766, 0, nullptr), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(list->topUnits, topCreated);
    EXPECT_EQ(static_cast<PM_VBGenerator*>(generator->record)->buffer, nullptr);
    EXPECT_EQ(PM_DestroyGenerator(generator), 0);
}

TEST(PmPageBufferHeapTest, StartPageOnAnOpenPageEndsItFirst)
{
    PmTestHeap heap(4u << 20);
    MEM_Heap* list = heap.listHeap();
    const int32_t topBefore = list->topUnits;
    PM_Generator* generator =
        PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, 800, 800, PM_MODE_PAGE_BUFFER);
    ASSERT_NE(generator, nullptr);
    auto* g = static_cast<PM_VBGenerator*>(generator->record);
    // Two pages of 1.9 MB each fit only when the first goes before the second comes.
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        // No EndPage stands between the passes. Three pages come to 5,760,000 bytes against
        // 4,194,304 in the heap, so pages left behind would make a later start fail.
        ASSERT_EQ(PM_Generator_StartPage(generator, 800, 800, 0, nullptr), 0);
        // White again, although the pass before painted this pixel.
        EXPECT_EQ(g->buffer[0], 0xFF);
        ASSERT_EQ(PM_Generator_SetAttribute(generator, 0, 0x01020300, nullptr, PM_ROP_COPY), 0);
        const PmClipSpan span{0, 0, 9};
        ASSERT_EQ(PM_Generator_FillClipSpan(generator, &span), 0);
        EXPECT_EQ(g->buffer[0], 0x01);
    }
    // Each start counts, whether or not it had to end a page first. The third page is still open
    // when the generator is destroyed.
    EXPECT_EQ(g->pageCount, 3);
    EXPECT_EQ(PM_DestroyGenerator(generator), 0);
    EXPECT_EQ(list->topUnits, topBefore);
}

TEST(PmPageBufferRenderTest, TheRendererRefusesAPageBufferRecord)
{
    RndRig rig(64, 8);
    PmTestHeap heap;
    PM_Generator* generator =
        PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, 64, 8, PM_MODE_PAGE_BUFFER);
    ASSERT_NE(generator, nullptr);
    ASSERT_EQ(PM_Generator_StartPage(generator, 64, 8, 0, nullptr), 0);
    PmPageRecord* page = nullptr;
    ASSERT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
    testing::internal::CaptureStdout();
    // The record's rows point at pixels and not at a display list. The refusal has to come before
    // the output is told of a page, so its count of started pages stays 0.
    EXPECT_EQ(rig.render(*page, EsPixelFormat{2, 4, 2, 1}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ERR:Library/Decomposer/Renderer/RND_Renderer.cpp,", 0), 0u);
    EXPECT_EQ(rig.output.startPages, 0);
    // The page still belongs to the generator after the refusal and is ended as usual.
    EXPECT_EQ(PM_Generator_EndPage(generator), 0);
    EXPECT_EQ(PM_DestroyGenerator(generator), 0);
}
