// Engine pixels into the decomposer's rows: the translation classes, RGB and mask rows of every
// depth, the shift to a byte boundary and the copied blocks of source and mask rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DdiFontHost.h"
#include "Memory.h"
#include "xlt_Pixels.h"

namespace {

// Writes the high nibble of each byte first and takes the bytes in memory order, so an expected
// string reads like the row itself.
std::string hexOf(const BYTE* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// The shift binds before the mask, which clears the bit each channel would get from its upper
// neighbour and drops the top byte: 0x302010 becomes 0x181008. Being neither an identity nor a
// byte swap, it forces a call for each pixel.
ULONG darker(ULONG colour)
{
    return colour >> 1 & 0x7F7F7F;
}

// The surface borrows the vector's storage, so the vector must outlive it and must not be resized
// meanwhile. The stride is passed apart from the width, which lets rows carry padding or none.
SURFOBJ surfaceOf(std::vector<BYTE>& bytes, ULONG format, LONG width, LONG height, LONG stride)
{
    SURFOBJ s{};
    s.sizlBitmap = {width, height};
    s.iBitmapFormat = format;
    s.lDelta = stride;
    s.pvScan0 = bytes.data();
    return s;
}

}

TEST(PixelRowsTest, TranslationsAreClassifiedByTheirByteMasks)
{
    DdiXlate identity{}, swap{}, low24{}, other{};
    identity.translate = DDI_XlateIdentity;
    swap.translate = DDI_XlateSwapRedBlue;
    low24.translate = DDI_XlateLow24;
    other.translate = darker;
    // The expected codes are the ones the RGB row test passes in by hand: 6 for a byte swap, 10
    // for dropping the fourth byte, 2 for a call per pixel. Depth matters as well: identity gives
    // 0 at 24 bits but 2 at 32.
    const struct {
        DdiXlate* xlate;
        LONG bits, expected;
    } rows[] = {
        {nullptr, 24, 0},   {&identity, 8, 0},  {&identity, 24, 0}, {&identity, 32, 2},
        {&swap, 24, 6},     {&swap, 32, 6},     {&low24, 32, 10},   {&low24, 24, 2},
        {&other, 24, 2},    {&identity, 16, 2},
    };
    for (const auto& r : rows)
        EXPECT_EQ(xlt_ClassifyTranslation(r.xlate != nullptr ? &r.xlate->xo : nullptr, r.bits), r.expected)
            << r.bits;
}

TEST(PixelRowsTest, RgbRowsOfEachDepth)
{
    DdiXlate swap{}, low24{}, other{};
    swap.translate = DDI_XlateSwapRedBlue;
    low24.translate = DDI_XlateLow24;
    other.translate = darker;
    const BYTE p24[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    // The same two pixels as p24, with a filler byte 0xEE after each that must not turn up in the
    // output.
    const BYTE p32[] = {0x10, 0x20, 0x30, 0xEE, 0x40, 0x50, 0x60, 0xEE};
    const BYTE p16[] = {0x02, 0x01, 0xFE, 0xFF};
    BYTE out[6] = {};
    swap.calls = 0;
    xlt_TranslateRowRgb(p24, out, &swap.xo, 6, 24, 2);
    EXPECT_EQ(hexOf(out, 6), "302010605040");
    xlt_TranslateRowRgb(p32, out, &swap.xo, 6, 32, 2);
    EXPECT_EQ(hexOf(out, 6), "302010605040");
    EXPECT_EQ(swap.calls, 0u) << "swapped byte-wise";
    xlt_TranslateRowRgb(p32, out, &low24.xo, 10, 32, 2);
    EXPECT_EQ(hexOf(out, 6), "102030405060");
    EXPECT_EQ(low24.calls, 0u);
    xlt_TranslateRowRgb(p24, out, &other.xo, 2, 24, 2);
    EXPECT_EQ(hexOf(out, 6), "081018202830");
    EXPECT_EQ(other.calls, 2u) << "one call a pixel";
    xlt_TranslateRowRgb(p16, out, &other.xo, 2, 16, 2);
    EXPECT_EQ(hexOf(out, 6), "0100007f7f00") << "0x0102 >> 1 & 0x7F7F7F = 0x01; 0xFFFE >> 1 & 0x7F7F7F = 0x7F7F";
}

TEST(PixelRowsTest, MaskRowsSetTheBitOfEveryWhitePixel)
{
    // Only index 1 is white; index 2 is there to show that a non-zero colour is not enough to set
    // a bit.
    ULONG table[3] = {0x000000, 0xFFFFFF, 0x00FF00};
    DdiXlate indexed{};
    indexed.xo.flXlate = XO_TABLE;
    indexed.xo.cEntries = 3;
    indexed.xo.pulXlate = table;
    DdiXlate swap{};
    swap.translate = DDI_XlateSwapRedBlue;
    BYTE out[2] = {};
    // 4-bit: 1 0 1 2 1 15 (past the table: not white) 1 1 | 1
    const BYTE four[] = {0x10, 0x12, 0x1F, 0x11, 0x10};
    xlt_TranslateRowMask(four, out, &indexed.xo, 0, 4, 9);
    EXPECT_EQ(hexOf(out, 2), "ab80");
    const BYTE eight[] = {1, 1, 0, 2, 9};
    xlt_TranslateRowMask(eight, out, &indexed.xo, 0, 8, 5);
    EXPECT_EQ(hexOf(out, 1), "c0");
    // The middle pixel misses white by one bit in one channel, giving 101 and so 0xa0. Swapping
    // red and blue cannot change whether a pixel is white, hence the same byte below.
    const BYTE rgb[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
    xlt_TranslateRowMask(rgb, out, nullptr, 0, 24, 3);
    EXPECT_EQ(hexOf(out, 1), "a0");
    xlt_TranslateRowMask(rgb, out, &swap.xo, 6, 24, 3);
    EXPECT_EQ(hexOf(out, 1), "a0");
    EXPECT_EQ(swap.calls, 0u);
    // Without a table every indexed pixel is not white.
    DdiXlate none{};
    // The output still holds 0xa0 from the row before, so 00 also shows that the byte is
    // overwritten.
    xlt_TranslateRowMask(eight, out, &none.xo, 0, 8, 5);
    EXPECT_EQ(hexOf(out, 1), "00");
}

TEST(PixelRowsTest, RowsShiftToTheTopBit)
{
    const BYTE row[] = {0x0A, 0xBC, 0xDE};
    BYTE out[3] = {};
    // Dropping the top 4 bits of 0A BC DE leaves A, BC and D in the 16 bits asked for.
    xlt_ShiftRow(row, out, 16, 4);
    EXPECT_EQ(hexOf(out, 2), "abcd");
    // Bit 7 of 0x0A is 0 and the eight bits of 0xBC follow: 0 10111100 regroups as 01011110 0,
    // which is 5e 00.
    xlt_ShiftRow(row, out, 9, 7);
    EXPECT_EQ(hexOf(out, 2), "5e00") << "only the bits that exist are read";
}

// A 4-bit source at x = 3 begins one byte into the scan line and is shifted by 4 bits; a 24-bit
// identity source is copied without translating a pixel; a swapped one is swapped.
TEST(PixelRowsTest, SourceRowsOfARectangle)
{
    std::vector<BYTE> four = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    SURFOBJ s4 = surfaceOf(four, BMF_4BPP, 8, 2, 4);
    HGLOBAL block = nullptr;
    POINTL at{3, 0};
    BYTE* rows = xlt_CopySourceRows(&s4, 4, 2, &at, nullptr, 0, &block);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(hexOf(rows, 4), "3456bcde") << "pixels 3 to 6 of each row";
    GlobalUnlock(block);
    GlobalFree(block);

    std::vector<BYTE> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A stride of 6 is just two 3-byte pixels, without padding to four bytes, so the second row is
    // found only by following lDelta.
    SURFOBJ s24 = surfaceOf(rgb, BMF_24BPP, 2, 2, 6);
    DdiXlate identity{}, swap{};
    identity.translate = DDI_XlateIdentity;
    swap.translate = DDI_XlateSwapRedBlue;
    at = {1, 0};
    rows = xlt_CopySourceRows(&s24, 1, 2, &at, &identity.xo, 0, &block);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(hexOf(rows, 6), "0405060a0b0c") << "identity: copied";
    EXPECT_EQ(identity.calls, 4u) << "the four probes, none a pixel";
    GlobalFree(block);
    rows = xlt_CopySourceRows(&s24, 1, 2, &at, &swap.xo, 0, &block);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(hexOf(rows, 6), "0605040c0b0a");
    // Again just the four probes: translating the two pixels by calls would have made it six.
    EXPECT_EQ(swap.calls, 4u);
    GlobalFree(block);
    // Mask rows of the 24-bit source: one bit a pixel.
    std::vector<BYTE> whites = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    SURFOBJ sw = surfaceOf(whites, BMF_24BPP, 2, 2, 6);
    at = {0, 0};
    rows = xlt_CopySourceRows(&sw, 2, 2, &at, nullptr, 1, &block);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(hexOf(rows, 2), "8040");
    GlobalFree(block);
    // Outside the surface, an unknown format, a 16-bit source without a translation: no block.
    at = {1, 1};
    EXPECT_EQ(xlt_CopySourceRows(&s24, 2, 2, &at, nullptr, 0, &block), nullptr);
    // The variable still held the handle freed above, so the failing call itself must have cleared
    // it.
    EXPECT_EQ(block, nullptr);
    SURFOBJ odd = s24;
    odd.iBitmapFormat = 9;
    // Back inside the surface, so that only the format can be the reason for refusal.
    at = {0, 0};
    EXPECT_EQ(xlt_CopySourceRows(&odd, 1, 1, &at, nullptr, 0, &block), nullptr);
    SURFOBJ s16 = surfaceOf(rgb, BMF_16BPP, 3, 2, 6);
    EXPECT_EQ(xlt_CopySourceRows(&s16, 1, 1, &at, nullptr, 0, &block), nullptr);
}

TEST(PixelRowsTest, MaskRowsOfARectangle)
{
    // Each row has two bytes of pixels and two of padding. Bits 4 to 11 of 0F F0 are ff, and those
    // of AA 55 are a5.
    std::vector<BYTE> mask = {0x0F, 0xF0, 0x00, 0x00, 0xAA, 0x55, 0x00, 0x00};
    SURFOBJ s = surfaceOf(mask, BMF_1BPP, 16, 2, 4);
    HGLOBAL block = nullptr;
    POINTL at{4, 0};
    BYTE* rows = xlt_CopyMaskRows(&s, 8, 2, &at, &block);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(hexOf(rows, 2), "ffa5");
    GlobalFree(block);
    // 10 + 8 passes the width of 16, so the rectangle is refused rather than cut to fit.
    at = {10, 0};
    EXPECT_EQ(xlt_CopyMaskRows(&s, 8, 2, &at, &block), nullptr);
}
