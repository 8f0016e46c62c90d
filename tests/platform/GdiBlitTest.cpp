// Raster operations: every ROP3 code against the per-bit formula, the picture pages' transparent
// steps pixel for pixel, mirrored copies and stretches.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "GdiBlit.h"
#include "GdiDraw.h"
#include "GdiPicture.h"
#include "support/GdiTransparent.h"

namespace {

// A DIB section selected into its own memory context.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap the context came with. It goes back in before the section is deleted, because GDI
    // does not delete a bitmap that is still selected.
    HGDIOBJ old = nullptr;
    // The pixels belong to the section and are gone once the bitmap is deleted.
    BYTE* bits = nullptr;
    int width = 0, height = 0, bitCount = 0, stride = 0;

    // Rows are rounded up to whole 32-bit units: 21 pixels of 4 bits are 84 bits, which take three
    // units or 12 bytes. The negative height in the header puts the top row first, so row y begins
    // at y times stride.
    Surface(int w, int h, int bits_, const RGBQUAD* table = nullptr, int colours = 0)
        : width(w), height(h), bitCount(bits_), stride((w * bits_ + 31) / 32 * 4)
    {
        // Sized for the largest table, the 256 colours of an 8-bit bitmap. It is zeroed, so a
        // surface without a table has no stray entries.
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        *header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, WORD(bits_), BI_RGB, 0, 0, 0, 0, DWORD(colours)};
        // The colours must follow the header directly, where BITMAPINFO has its table.
        if (table != nullptr)
            std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), table, sizeof(RGBQUAD) * colours);
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE*>(p);
        old = SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Valid for 32-bit surfaces only, since x counts four-byte pixels. The coordinates are not
    // checked.
    uint32_t& at32(int x, int y) { return reinterpret_cast<uint32_t*>(bits + size_t(y) * stride)[x]; }
    void randomise(std::mt19937& random)
    {
        for (int i = 0; i < stride * height; ++i)
            bits[i] = BYTE(random());
    }
};

// The referee: each result bit is bit p·4 + s·2 + d of the operation's index.
uint32_t ropByBits(uint8_t rop, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t out = 0;
    for (int b = 0; b < 32; ++b) {
        // With p and s set and d clear the index is 6. For the operation 0xCC, bit 6 is 1, equal
        // to s; its bits are set exactly where s is, so it copies the source.
        const int index = int((p >> b & 1) << 2 | (s >> b & 1) << 1 | (d >> b & 1));
        out |= uint32_t(rop >> index & 1) << b;
    }
    return out;
}

} // namespace

TEST(GdiBlitTest, EveryRop3MatchesThePerBitFormulaOnRandom32BitTiles)
{
    // A fixed seed gives the same pixels on each run, so a reported position can be reproduced.
    std::mt19937 random(84);
    Surface target(19, 13, 32), source(23, 17, 32), tile(8, 8, 32);
    tile.randomise(random);
    HBRUSH pattern = CreatePatternBrush(tile.bitmap);
    ASSERT_NE(pattern, nullptr);
    HGDIOBJ oldBrush = SelectObject(target.dc, pattern);
    ASSERT_NE(oldBrush, nullptr);
    std::vector<uint32_t> before(size_t(target.width) * target.height);
    // The operation's number goes into bits 16 to 23 of the code passed to BitBlt.
    for (int rop = 0; rop < 256; ++rop) {
        target.randomise(random);
        source.randomise(random);
        // The copy overwrites the target, but the formula needs the old pixel as d. At 32 bits the
        // rows have no padding, so one block copy matches the vector's layout.
        std::memcpy(before.data(), target.bits, before.size() * 4);
        // Offsets on both sides; the copy runs past the target's right and bottom edges.
        ASSERT_EQ(BitBlt(target.dc, 3, 2, 18, 12, source.dc, 1, 4, DWORD(rop) << 16 | 0x20), TRUE);
        // Visits the whole target, so the columns left of 3 and the rows above 2 are checked to be
        // unchanged.
        for (int y = 0; y < target.height; ++y)
            for (int x = 0; x < target.width; ++x) {
                const uint32_t d = before[size_t(y) * target.width + x];
                uint32_t want = d;
                if (x >= 3 && y >= 2) {
                    const uint32_t s = source.at32(x - 3 + 1, y - 2 + 4);
                    // The brush is anchored at the target's origin, not at the corner of the
                    // rectangle: the first column drawn, x = 3, takes the tile's column 3.
                    const uint32_t p = tile.at32(x % 8, y % 8);
                    want = ropByBits(uint8_t(rop), p, s, d);
                }
                ASSERT_EQ(target.at32(x, y), want) << "rop " << rop << " at " << x << "," << y;
            }
    }
    // The brush must be out of the context before it can be deleted.
    SelectObject(target.dc, oldBrush);
    EXPECT_EQ(DeleteObject(pattern), TRUE);
}

TEST(GdiBlitTest, NamedOperationsAreTheirFormulas)
{
    struct Row {
        const char* name;
        DWORD code;
        uint32_t (*formula)(uint32_t p, uint32_t s, uint32_t d);
    };
    const Row rows[] = {
        {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
        {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
        {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
        {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
        {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
        {"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
        {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
        {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
        {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
        {"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
        {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
        {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
        {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
        {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return ~0u; }},
    };
    // The eight bits of each byte run through the eight combinations of p, s and d in index order,
    // so the result's byte is the operation's own number. SRCAND shows it: 0xCC & 0xAA is 0x88.
    const uint32_t p = 0xF0F0F0F0, s = 0xCCCCCCCC, d = 0xAAAAAAAA;
    for (const Row& row : rows)
        EXPECT_EQ(GDI_Rop3(uint8_t(row.code >> 16), p, s, d), row.formula(p, s, d)) << row.name;
}

TEST(GdiBlitTest, IndexedAndMonochromeTargetsTakeTheRopOnTheirIndexes)
{
    std::mt19937 random(7);
    RGBQUAD table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{BYTE(random()), BYTE(random()), BYTE(random()), 0};
    // 8 and 4 bits with one table on both sides: the indexes combine as they are.
    for (int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        const int colours = 1 << bits;
        Surface target(21, 5, bits, table, colours), source(21, 5, bits, table, colours);
        target.randomise(random);
        source.randomise(random);
        const std::vector<BYTE> before(target.bits, target.bits + target.stride * target.height);
        ASSERT_EQ(BitBlt(target.dc, 0, 0, 21, 5, source.dc, 0, 0, SRCINVERT), TRUE);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 21; ++x) {
                // At 4 bits two pixels share a byte, the even column in the upper half. Column 5
                // is therefore the lower half of byte 2.
                const auto pixel = [&](const BYTE* b) {
                    const BYTE v = b[size_t(y) * target.stride + x * bits / 8];
                    return bits == 8 ? v : BYTE((x & 1) ? v & 0xF : v >> 4);
                };
                ASSERT_EQ(pixel(target.bits), BYTE(pixel(before.data()) ^ pixel(source.bits))) << x << "," << y;
            }
    }
    // Colour onto a 1-bit device bitmap: the source's background colour becomes 1, the rest 0;
    // and back: 0 takes the target's text colour, 1 its background colour.
    Surface colour(10, 1, 32);
    // Columns 0, 3, 6 and 9 get the colour that is made the background below. A pixel holds red in
    // its upper bytes and blue in its lowest, so 0x00123456 is RGB(0x12, 0x34, 0x56).
    for (int x = 0; x < 10; ++x)
        colour.at32(x, 0) = x % 3 == 0 ? 0x00123456 : 0x00FFFFFF;
    HDC monoDc = CreateCompatibleDC(nullptr);
    // A new memory context holds a 1-bit bitmap, so a bitmap compatible with it is 1-bit too.
    HBITMAP mono = CreateCompatibleBitmap(monoDc, 10, 1);
    ASSERT_NE(mono, nullptr);
    HGDIOBJ old = SelectObject(monoDc, mono);
    SetBkColor(colour.dc, RGB(0x12, 0x34, 0x56));
    ASSERT_EQ(BitBlt(monoDc, 0, 0, 10, 1, colour.dc, 0, 0, SRCCOPY), TRUE);
    // The colour surface is now the target, so its text and background colours decide what the
    // bits turn into.
    SetTextColor(colour.dc, RGB(1, 2, 3));
    SetBkColor(colour.dc, RGB(200, 100, 50));
    ASSERT_EQ(BitBlt(colour.dc, 0, 0, 10, 1, monoDc, 0, 0, SRCCOPY), TRUE);
    // A set bit gives RGB(200, 100, 50), which is 0xC86432 as a pixel, and a clear bit gives
    // 0x010203. The top byte is not part of the colour and is masked off.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(colour.at32(x, 0) & 0xFFFFFF, x % 3 == 0 ? 0x00C86432u : 0x00010203u) << x;
    SelectObject(monoDc, old);
    EXPECT_EQ(DeleteObject(mono), TRUE);
    EXPECT_EQ(DeleteDC(monoDc), TRUE);
}

TEST(GdiBlitTest, TransparentStepsPutAMagentaKeyedPictureOverTheBackgroundPixelExact)
{
    std::mt19937 random(161);
    const int w = 110, h = 155;
    // The target is larger than the picture on each side, so drawing outside the picture's
    // rectangle shows up as wrong pixels.
    Surface target(w + 20, h + 10, 32), picture(w, h, 32), expected(w + 20, h + 10, 32);
    target.randomise(random);
    // The expected image starts as the same random background, and only pixels without the key
    // colour are then written over it.
    std::memcpy(expected.bits, target.bits, size_t(target.stride) * target.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blobs of key colour among random colours, some of them white and black.
            const bool key = ((x / 7) + (y / 5)) % 3 == 0;
            const uint32_t c = key ? 0xFF00FF : (random() % 9 == 0 ? 0xFFFFFF : random() % 9 == 0 ? 0 : random() & 0xFFFFFF);
            picture.at32(x, y) = c;
            // The offsets 11 and 4 must match those passed to DrawTransparent below.
            if (!key)
                expected.at32(x + 11, y + 4) = c;
        }
    HDC scratch = CreateCompatibleDC(target.dc);
    HBITMAP mask = CreateCompatibleBitmap(target.dc, w, h);
    ASSERT_NE(mask, nullptr);
    std::vector<BYTE> rows;
    ASSERT_TRUE(gdi_test::DrawTransparent(target.dc, 11, 4, picture.dc, w, h, scratch, mask, rows));
    // Wrong pixels are counted so that a failure reports one number instead of thousands of lines.
    // The top byte is ignored because the background's is random and carries no colour.
    int wrong = 0;
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x)
            wrong += (target.at32(x, y) & 0xFFFFFF) != (expected.at32(x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(DeleteObject(mask), TRUE);
    EXPECT_EQ(DeleteDC(scratch), TRUE);
}

TEST(GdiBlitTest, ARightToLeftContextMirrorsColumnsExactly)
{
    std::mt19937 random(3);
    Surface source(37, 9, 32);
    source.randomise(random);
    Surface mirror(37, 9, 32);
    // SetLayout returns the layout it replaces, and 0 is the left-to-right one a new context
    // starts with.
    EXPECT_EQ(SetLayout(mirror.dc, LAYOUT_RTL), 0u);
    ASSERT_EQ(BitBlt(mirror.dc, 0, 0, 37, 9, source.dc, 0, 0, SRCCOPY), TRUE);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(mirror.at32(x, y), source.at32(36 - x, y)) << x << "," << y;
    // Both sides mirrored: a plain copy again.
    Surface again(37, 9, 32);
    SetLayout(again.dc, LAYOUT_RTL);
    SetLayout(mirror.dc, LAYOUT_RTL);
    ASSERT_EQ(BitBlt(again.dc, 0, 0, 37, 9, mirror.dc, 0, 0, SRCCOPY), TRUE);
    // Whole rows can be compared because 32-bit rows have no padding bytes.
    EXPECT_EQ(std::memcmp(again.bits, mirror.bits, size_t(again.stride) * 9), 0);
    // A logical rectangle at the left lands at the right.
    Surface filled(10, 2, 32);
    SetLayout(filled.dc, LAYOUT_RTL);
    const RECT r{0, 0, 3, 2};
    ASSERT_EQ(FillRect(filled.dc, &r, GetStockObject(WHITE_BRUSH)), 1);
    // The logical columns 0 to 2 become 9, 8 and 7 in a bitmap ten pixels wide, and the others
    // keep their zeros.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(filled.at32(x, 1), x >= 7 ? 0xFFFFFFu : 0u) << x;
}

TEST(GdiBlitTest, StretchTakesTheNearestPixelAndNegativeSizesMirror)
{
    Surface source(4, 2, 32), target(8, 4, 32);
    // Each source pixel gets its own value above zero, so the value found in the target tells
    // which pixel it came from.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            source.at32(x, y) = uint32_t(y * 16 + x + 1);
    ASSERT_EQ(StretchBlt(target.dc, 0, 0, 8, 4, source.dc, 0, 0, 4, 2, SRCCOPY), TRUE);
    // Doubling both sides spreads each source pixel over a two by two block: target (5, 3) reads
    // source (2, 1), whose value is 19.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(target.at32(x, y), uint32_t((y / 2) * 16 + x / 2 + 1)) << x << "," << y;
    // A negative target width runs the copy from x leftwards, x included.
    ASSERT_EQ(StretchBlt(target.dc, 3, 0, -4, 2, source.dc, 0, 0, 4, 2, SRCCOPY), TRUE);
    // The source's first column lands at x = 3 and its last at x = 0, so the values read 4, 3, 2,
    // 1.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(target.at32(x, 0), uint32_t(4 - x)) << x;
    // Shrinking: the pixel under each target pixel's centre, the second of each pair.
    Surface small(2, 1, 32);
    ASSERT_EQ(StretchBlt(small.dc, 0, 0, 2, 1, source.dc, 0, 0, 4, 2, SRCCOPY), TRUE);
    // The target pixel covers source columns 0 and 1 and rows 0 and 1. Its centre falls on pixel
    // (1, 1), with the value 16 + 1 + 1; the next one reaches column 3 and gives 20.
    EXPECT_EQ(small.at32(0, 0), 18u);
    EXPECT_EQ(small.at32(1, 0), 20u);
}

TEST(GdiBlitTest, BadContextsAndSourcelessOperationsAreRefused)
{
    Surface target(4, 4, 32);
    EXPECT_EQ(BitBlt(nullptr, 0, 0, 1, 1, target.dc, 0, 0, SRCCOPY), FALSE);
    EXPECT_EQ(BitBlt(target.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY), FALSE) << "the operation reads a source";
    EXPECT_EQ(BitBlt(target.dc, 0, 0, 1, 1, nullptr, 0, 0, PATCOPY), TRUE) << "it reads none";
    // PatBlt has no source to offer, so an operation that reads one is refused.
    EXPECT_EQ(PatBlt(target.dc, 0, 0, 1, 1, SRCCOPY), FALSE);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // A display context without a pixel buffer is no error: the call succeeds and draws nothing.
    EXPECT_EQ(BitBlt(display, 0, 0, 4, 4, target.dc, 0, 0, SRCCOPY), TRUE) << "no pixels to draw into";
    // A source rectangle partly outside its bitmap touches only the pixels it has.
    target.at32(0, 0) = 7;
    // Starting at (1, 1), the source has a single pixel to give, and it lands on the target's (0,
    // 0). Target (1, 1) would need source (2, 2), which does not exist, so it keeps its 0.
    Surface other(2, 2, 32);
    other.at32(1, 1) = 9;
    ASSERT_EQ(BitBlt(target.dc, 0, 0, 4, 4, other.dc, 1, 1, SRCCOPY), TRUE);
    EXPECT_EQ(target.at32(0, 0), 9u);
    EXPECT_EQ(target.at32(1, 1), 0u);
    EXPECT_EQ(DeleteDC(display), TRUE);
}
