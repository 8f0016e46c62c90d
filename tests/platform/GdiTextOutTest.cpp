// TextOut into DIB sections: FreeType, placing each glyph itself on the turned baseline,
// referees where the ink lands; a hand-drawn raster face pins quarter turns pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/GdiTestSupport.h"

using namespace gdi_test;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// The bits belong to the bitmap behind the handle and vanish when it is deleted, so ink has to be
// read before DeleteObject. The struct frees nothing itself.
struct Dib {
    HBITMAP handle = nullptr;
    BYTE* bits = nullptr;
    int width = 0, height = 0, stride = 0, bitCount = 0;
};

// A negative height asks for top-down rows, a positive one for bottom-up rows. With the default
// colours, entry 0 is white and entry 1 black, so black text on a zeroed 1-bit section sets bits.
Dib makeDib(int width, int height, int bitCount, RGBQUAD zero = {255, 255, 255, 0}, RGBQUAD one = {0, 0, 0, 0})
{
    // BITMAPINFO declares room for one colour, so the header is laid out here with the two entries
    // a 1-bit image needs.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{};
    info.header = {sizeof(BITMAPINFOHEADER), width, height, 1, static_cast<WORD>(bitCount), BI_RGB, 0, 0, 0, 2, 0};
    info.colours[0] = zero;
    info.colours[1] = one;
    Dib dib;
    void* bits = nullptr;
    dib.handle = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    dib.bits = static_cast<BYTE*>(bits);
    dib.width = width;
    dib.height = height < 0 ? -height : height;
    // Rows are padded to four bytes: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes,
    // although 5 would hold them.
    dib.stride = (width * bitCount + 31) / 32 * 4;
    dib.bitCount = bitCount;
    return dib;
}

// Pixels whose value is 1 (1 bit) or not black (24 bits), in page coordinates.
Pixels inkOf(const Dib& dib, bool topDown = true)
{
    Pixels ink;
    for (int y = 0; y < dib.height; ++y) {
        // In a bottom-up section the last stored row is the top of the page, so y is flipped to
        // keep the resulting coordinates comparable with top-down ones.
        const BYTE* row = dib.bits + (topDown ? y : dib.height - 1 - y) * dib.stride;
        for (int x = 0; x < dib.width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is byte 1 with mask 0x20.
            // At 24 bits black text would count as no ink, so such a test needs another text
            // colour.
            const bool set = dib.bitCount == 1 ? (row[x / 8] & (0x80 >> (x % 8))) != 0
                                               : (row[3 * x] | row[3 * x + 1] | row[3 * x + 2]) != 0;
            if (set)
                ink.insert({x, y});
        }
    }
    return ink;
}

// FreeType's own placement: glyph origins on the baseline ascent below the reference point,
// whole-pixel advances, all turned counter-clockwise on the page by the escapement.
Pixels freeTypeRun(const std::u16string& text, double em, double escapementDegrees, int x, int y)
{
    Referee ref(kFolder + "/DejaVuSans.ttf");
    // Sizes are in 1/64 point, and at 72 dpi a point is one pixel, so an em of 40 becomes 2560.
    EXPECT_EQ(FT_Set_Char_Size(ref.face, 0, std::lround(em * 64), 72, 72), 0);
    const double a = escapementDegrees * 3.14159265358979323846 / 180;
    const double c = std::cos(a), s = std::sin(a);
    // TextOut's reference point is the top of the cell, so the baseline lies this many whole
    // pixels below it, measured across the run.
    const double ascent = std::lround(ref.winAscent() * em / ref.units());
    // Page y grows downwards, hence the minus sign. At 90 degrees c is 0 and s is 1, so the run
    // moves along (0, -1), up the page, and the cell's downward direction becomes (1, 0), to the
    // right.
    const double alongX = c, alongY = -s, downX = s, downY = c;
    // The matrix is in 16.16 fixed point and in FreeType's upward y axis, where this is a plain
    // counter-clockwise rotation.
    FT_Matrix turn{std::lround(c * 65536), std::lround(-s * 65536), std::lround(s * 65536), std::lround(c * 65536)};
    Pixels ink;
    double pen = 0;
    for (char16_t ch : text) {
        const double px = x + ascent * downX + pen * alongX;
        const double py = y + ascent * downY + pen * alongY;
        const double fx = std::floor(px), fy = std::floor(py);
        // The origin is split into a whole pixel, added back when ink is collected, and a fraction
        // in 1/64 pixel that FreeType applies before rasterizing. The y part is negated because
        // FreeType's axis points up.
        FT_Vector delta{std::lround((px - fx) * 64), -std::lround((py - fy) * 64)};
        FT_Set_Transform(ref.face, &turn, &delta);
        EXPECT_EQ(FT_Load_Char(ref.face, ch, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER | FT_LOAD_TARGET_MONO),
                  0);
        const FT_GlyphSlotRec& g = *ref.face->glyph;
        // Rows are pitch bytes apart, which can exceed the bytes the width needs. bitmap_top
        // counts upwards from the origin, so it is subtracted to reach a page row.
        for (unsigned r = 0; r < g.bitmap.rows; ++r)
            for (unsigned col = 0; col < g.bitmap.width; ++col)
                if (g.bitmap.buffer[r * g.bitmap.pitch + col / 8] & (0x80 >> (col % 8)))
                    ink.insert({static_cast<int>(fx) + g.bitmap_left + static_cast<int>(col),
                                static_cast<int>(fy) - g.bitmap_top + static_cast<int>(r)});
        // The linear advance is a 16.16 value that the transform does not turn, so it remains a
        // length along the baseline. The slot's ordinary advance would already be rotated.
        pen += std::lround(g.linearHoriAdvance / 65536.0);
    }
    return ink;
}

// Counts the pixels found in one set but not the other, in both directions, so missing ink and
// stray ink weigh the same.
size_t differing(const Pixels& a, const Pixels& b)
{
    size_t n = 0;
    for (const auto& p : a)
        n += b.count(p) == 0;
    for (const auto& p : b)
        n += a.count(p) == 0;
    return n;
}

class GdiTextOut : public GdiFonts {
protected:
    void SetUp() override
    {
        // The base class makes the memory context first, so the bitmap count is taken with that
        // context already in place. TearDown likewise counts after the context is gone.
        GdiFonts::SetUp();
        bitmaps_ = GDI_LiveObjects(GDI_KIND_BITMAP);
    }
    void TearDown() override
    {
        GdiFonts::TearDown();
        EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), bitmaps_) << "every bitmap made is deleted";
    }
    // Draws the text with a font of the request into a fresh top-down DIB and answers the ink.
    Pixels draw(const LOGFONTW& font, const std::u16string& text, int x, int y, int bitCount = 1)
    {
        Dib dib = makeDib(400, -400, bitCount);
        EXPECT_NE(dib.handle, nullptr);
        HGDIOBJ oldBitmap = SelectObject(dc_, dib.handle);
        HFONT handle = CreateFontIndirectW(&font);
        HGDIOBJ oldFont = SelectObject(dc_, handle);
        EXPECT_EQ(TextOutW(dc_, x, y, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size())), TRUE);
        const Pixels ink = inkOf(dib);
        // SelectObject returns what was selected before, which confirms that the font was still in
        // place. It also releases the font, which has to happen before the delete.
        EXPECT_EQ(SelectObject(dc_, oldFont), handle);
        EXPECT_EQ(DeleteObject(handle), TRUE);
        EXPECT_EQ(SelectObject(dc_, oldBitmap), dib.handle);
        EXPECT_EQ(DeleteObject(dib.handle), TRUE);
        return ink;
    }
    int32_t bitmaps_ = 0;
};

} // namespace

TEST_F(GdiTextOut, EachGlyphLandsWhereFreeTypePlacesItOnTheTurnedBaseline)
{
    // Escapement is in tenths of a degree, so 300 is a 30-degree slant, the one case here that is
    // not a quarter turn.
    for (LONG escapement : {0, 900, 300, 2700}) {
        LOGFONTW font = request(u"DejaVu Sans", -40);
        font.lfEscapement = font.lfOrientation = escapement;
        const Pixels ours = draw(font, u"Hal", 200, 200);
        const Pixels theirs = freeTypeRun(u"Hal", 40, escapement / 10.0, 200, 200);
        ASSERT_GT(theirs.size(), 300u) << escapement;
        // Up to 2 percent of the pixels may differ: with 350 reference pixels that is 7. The size
        // check above keeps an empty reference run from passing.
        EXPECT_LE(differing(ours, theirs) * 50, theirs.size()) << "escapement " << escapement;
    }
}

TEST_F(GdiTextOut, EscapementTurnsTheRunCounterClockwiseOnThePage)
{
    struct Row {
        LONG escapement;
        int minX, maxX, minY, maxY;  // where the ink of "Hal" at (200, 200) may lie
    };
    // A 40-pixel em: cell about 47 pixels high, "Hal" about 65 pixels long.
    const Row rows[] = {
        {0, 200, 280, 200, 250},     // right of and below the reference point
        {900, 200, 250, 120, 200},   // runs up the page, the cell to its right
        {2700, 150, 200, 200, 280},  // runs down the page, the cell to its left
        {1800, 120, 200, 150, 200},  // upside down, to the left
    };
    for (const Row& row : rows) {
        LOGFONTW font = request(u"DejaVu Sans", -40);
        font.lfEscapement = font.lfOrientation = row.escapement;
        const Pixels ink = draw(font, u"Hal", 200, 200);
        ASSERT_FALSE(ink.empty());
        // The starting values lie outside the 400-pixel bitmap so that the first pixel replaces
        // them. They would be meaningless without ink, which the assertion above rules out.
        int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
        for (const auto& [x, y] : ink) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        EXPECT_GE(minX, row.minX) << row.escapement;
        EXPECT_LE(maxX, row.maxX) << row.escapement;
        EXPECT_GE(minY, row.minY) << row.escapement;
        EXPECT_LE(maxY, row.maxY) << row.escapement;
        // Each row's bounds leave at most 50 pixels across the run, so an extent above 55 can come
        // from the intended direction alone.
        EXPECT_GT(std::max(maxX - minX, maxY - minY), 55) << "the run's length lies along its direction";
    }
}

TEST_F(GdiTextOut, RasterFaceTurnsByQuarterTurnsPixelForPixel)
{
    const PltFontFace rows[] = {
        {nullptr, nullptr, nullptr, RASTER_FONTTYPE, ZEPH_PLATFORM_FIXTURES "/TestBitmap.bdf", ANSI_CHARSET}};
    // The face stays installed until the base TearDown resets the font list, so this test needs no
    // removal of its own.
    ASSERT_TRUE(PLT_AddInstalledFonts(rows));
    // "L": column 1 of rows 0-9 and row 9 of columns 1-6; "l": columns 3-4 of rows 0-9; an
    // advance of 8. Upright, glyph pixel (col, row) of character i lands at (x + 8i + col, y + row).
    Pixels upright, down;
    // The first character starts at x = 20 and the second 8 further on, so column 3 of "l" in row
    // 0 is (31, 20).
    for (int r = 0; r < 10; ++r) {
        upright.insert({20 + 1, 20 + r});
        upright.insert({20 + 8 + 3, 20 + r});
        upright.insert({20 + 8 + 4, 20 + r});
    }
    // Column 1 of row 9 is already in from the loop above, and the set absorbs the duplicate.
    for (int c = 1; c <= 6; ++c)
        upright.insert({20 + c, 20 + 9});
    // Escapement 2700 runs down the page: (col, row) of character i lands at (x - row, y + 8i + col).
    for (const auto& [px, py] : upright)
        down.insert({40 - (py - 20), 20 + (px - 20)});
    LOGFONTW font = request(u"Test Bitmap", 13);
    EXPECT_EQ(draw(font, u"Ll", 20, 20), upright);
    font.lfEscapement = font.lfOrientation = 2700;
    // The text now starts at (40, 20). The upright pixel (31, 20), 11 along and 0 down, moves to
    // (40, 31): distance along the run becomes y, and distance down the cell is taken off x.
    EXPECT_EQ(draw(font, u"Ll", 40, 20), down);
}

TEST_F(GdiTextOut, InkTakesTheTextColourInEitherDepth)
{
    // 24 bits: the colour itself, blue first.
    Dib colour = makeDib(64, -64, 24);
    ASSERT_NE(colour.handle, nullptr);
    HGDIOBJ old = SelectObject(dc_, colour.handle);
    // The call returns the previous colour, which shows that a new context starts with black text.
    EXPECT_EQ(SetTextColor(dc_, RGB(200, 10, 20)), RGB(0, 0, 0));
    ASSERT_EQ(TextOutA(dc_, 4, 4, "H", 1), TRUE);
    const Pixels ink = inkOf(colour);
    ASSERT_GT(ink.size(), 20u);
    // Each ink pixel must hold the full colour, so blended edges would fail here. The new section
    // is black, which is what lets inkOf tell ink from background.
    for (const auto& [x, y] : ink) {
        const BYTE* p = colour.bits + y * colour.stride + 3 * x;
        ASSERT_EQ(p[0], 20);
        ASSERT_EQ(p[1], 10);
        ASSERT_EQ(p[2], 200);
    }
    // 1 bit with entry 0 black and entry 1 white, bottom-up: black text clears bits.
    Dib mono = makeDib(64, 64, 1, {0, 0, 0, 0}, {255, 255, 255, 0});
    ASSERT_NE(mono.handle, nullptr);
    // A new section is all zeros, which is black under this palette, so black text would leave no
    // trace unless the bitmap is filled with white first.
    std::memset(mono.bits, 0xFF, mono.stride * mono.height);
    EXPECT_EQ(SelectObject(dc_, mono.handle), colour.handle);
    SetTextColor(dc_, RGB(0, 0, 0));
    ASSERT_EQ(TextOutA(dc_, 4, 4, "H", 1), TRUE);
    Pixels cleared;
    // The rows are bottom-up: page row 4 is stored row 59. Ink is a cleared bit here, the reverse
    // of what inkOf looks for, so the loop is written out.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (!(mono.bits[(63 - y) * mono.stride + x / 8] & (0x80 >> (x % 8))))
                cleared.insert({x, y});
    EXPECT_EQ(cleared, ink) << "the same glyph at the same place, rows counted from the bottom";
    EXPECT_EQ(SelectObject(dc_, old), mono.handle);
    EXPECT_EQ(DeleteObject(colour.handle), TRUE);
    EXPECT_EQ(DeleteObject(mono.handle), TRUE);
}

TEST_F(GdiTextOut, TextBeforeAnyFontSelectionUsesTheDefaultFace)
{
    Dib dib = makeDib(100, -40, 1);
    HGDIOBJ old = SelectObject(dc_, dib.handle);
    ASSERT_EQ(TextOutW(dc_, 2, 2, u"Ab", 2), TRUE);
    const Pixels stock = inkOf(dib);
    EXPECT_EQ(SelectObject(dc_, old), dib.handle);
    EXPECT_EQ(DeleteObject(dib.handle), TRUE);
    EXPECT_FALSE(stock.empty());
    // The two bitmaps differ in size, but the sets hold page coordinates from the same start
    // point, so they can be compared directly. The positive height 16 asks for a cell height, not
    // an em height.
    EXPECT_EQ(stock, draw(request(u"DejaVu Sans", 16), u"Ab", 2, 2));
}

TEST_F(GdiTextOut, DibSectionsAreCheckedOwnedAndSelectedIntoOneMemoryContext)
{
    struct Row {
        LONG width, height;
        WORD planes, bits;
        DWORD compression;
    };
    // Each row breaks one rule: zero width, zero height, two planes, depths of 16 and 2, a
    // compression other than BI_RGB, a negative width, and finally dimensions whose byte size
    // overflows 32 bits.
    const Row refused[] = {{0, 8, 1, 1, BI_RGB}, {8, 0, 1, 1, BI_RGB}, {8, 8, 2, 1, BI_RGB},
                           {8, 8, 1, 16, BI_RGB}, {8, 8, 1, 2, BI_RGB}, {8, 8, 1, 1, 3},
                           {-8, 8, 1, 24, BI_RGB}, {1 << 30, 1 << 30, 1, 24, BI_RGB}};
    for (const Row& row : refused) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), row.width, row.height, row.planes, row.bits, row.compression, 0, 0, 0, 0, 0};
        // A non-null marker goes in first, so the check below proves that a refused call clears
        // the pointer instead of leaving it untouched.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << row.width << " " << row.bits;
        EXPECT_EQ(bits, nullptr);
    }
    EXPECT_EQ(CreateDIBSection(dc_, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);

    Dib dib = makeDib(33, 5, 1);
    ASSERT_NE(dib.handle, nullptr);
    EXPECT_EQ(dib.stride, 8);
    // makeDib's callers rely on this zeroed start: leftover bits would be counted as ink.
    for (int i = 0; i < dib.stride * dib.height; ++i)
        ASSERT_EQ(dib.bits[i], 0);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC other = CreateCompatibleDC(display);
    EXPECT_EQ(SelectObject(display, dib.handle), nullptr) << "a display context takes no bitmap";
    HGDIOBJ old = SelectObject(dc_, dib.handle);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(SelectObject(other, dib.handle), nullptr) << "one context at a time";
    // Deletion is refused while the bitmap is selected and leaves it usable. The same call
    // succeeds further down, once the old bitmap is selected back.
    EXPECT_EQ(DeleteObject(dib.handle), FALSE) << "selected";
    EXPECT_EQ(TextOutA(display, 0, 0, "a", 1), TRUE) << "nothing to draw into";
    EXPECT_EQ(TextOutA(nullptr, 0, 0, "a", 1), FALSE);
    EXPECT_EQ(TextOutA(dc_, 0, 0, nullptr, 1), FALSE);
    EXPECT_EQ(TextOutA(dc_, 0, 0, "a", 0), TRUE);
    EXPECT_EQ(SelectObject(dc_, old), dib.handle);
    EXPECT_EQ(DeleteObject(dib.handle), TRUE);
    EXPECT_EQ(SelectObject(other, dib.handle), nullptr) << "stale";
    EXPECT_EQ(DeleteDC(other), TRUE);
    EXPECT_EQ(DeleteDC(display), TRUE);
    // The context was deleted just above, so its old handle must be answered with the error value.
    EXPECT_EQ(SetTextColor(other, 0), CLR_INVALID);
}
