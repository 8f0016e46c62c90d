// Context state, pens, brushes and shapes, DrawTextW and the call recorder, on 32-bit DIB
// sections read pixel by pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Gdi.h"
#include "GdiDevice.h"
#include "GdiDraw.h"
#include "GdiPicture.h"

namespace {

// Draws through GDI calls on a memory context and then reads the result straight from the bits of
// a 32-bit section selected into it. SetUp builds that pair before each test and TearDown takes it
// apart, so tests share no pixels or context state. A test usually draws, collects the pixels of
// one colour with where() and compares them with a set made by box(); clear() separates steps
// within a test. Pens, brushes and fonts that a test selects must be swapped out again before they
// are deleted.
class GdiDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        // The negative height makes the section top-down, so row 0 is the top row. A row is 128 *
        // 4 = 512 bytes with no padding, which is why pixels_ can be indexed as y * kWidth + x.
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<uint32_t*>(bits);
        old_ = SelectObject(dc_, bitmap_);
        ASSERT_NE(old_, nullptr);
    }
    void TearDown() override
    {
        // The bitmap has to leave the context before it can be deleted. The section's memory goes
        // with it, so pixels_ is dead from here on.
        SelectObject(dc_, old_);
        EXPECT_EQ(DeleteObject(bitmap_), TRUE);
        EXPECT_EQ(DeleteDC(dc_), TRUE);
    }
    // Masks off the top byte, which carries no colour in a BI_RGB pixel. Coordinates are not
    // checked: x must be 0 to 127 and y 0 to 47.
    uint32_t at(int x, int y) const { return pixels_[y * kWidth + x] & 0xFFFFFF; }
    // Writes memory directly, so origins, clip and raster mode have no effect on it.
    void clear(uint32_t v)
    {
        for (int i = 0; i < kWidth * kHeight; ++i)
            pixels_[i] = v;
    }
    // The pixels of a value, as (x, y).
    std::set<std::pair<int, int>> where(uint32_t v) const
    {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (at(x, y) == v)
                    s.insert({x, y});
        return s;
    }
    static constexpr int kWidth = 128, kHeight = 48;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* pixels_ = nullptr;
};

// Pixel values as at() returns them, with red in the high byte. A COLORREF has red in the low
// byte, so RGB(255, 0, 0) is 0x0000FF as an argument but reads back as 0xFF0000.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// Half-open like a RECT: right and bottom are excluded, so box(10, 5, 20, 12) holds 10 * 7 = 70
// pixels. It is empty when right <= left or bottom <= top.
std::set<std::pair<int, int>> box(int left, int top, int right, int bottom)
{
    std::set<std::pair<int, int>> s;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            s.insert({x, y});
    return s;
}

} // namespace

TEST_F(GdiDraw, RectangleOutlinesWithThePenAndFillsInsideRightAndBottomExcluded)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(dc_, pen), oldBrush = SelectObject(dc_, brush);
    ASSERT_EQ(Rectangle(dc_, 10, 5, 20, 12), TRUE);
    std::set<std::pair<int, int>> outline = box(10, 5, 20, 12);
    // Taking the 8 * 5 = 40 inner pixels from the 70 of the whole box leaves a frame of 30, one
    // pixel thick.
    for (const auto& p : box(11, 6, 19, 11))
        outline.erase(p);
    EXPECT_EQ(where(kRed), outline);
    EXPECT_EQ(where(kBlue), box(11, 6, 19, 11));
    // Without a pen the fill is one pixel smaller on the right and bottom; a hollow brush fills nothing.
    clear(0);
    // With the null pen the fill covers x 10 to 18 and y 5 to 10, which is 9 * 6 = 54 pixels. The
    // result of this call can be dropped because oldPen already holds the context's first pen.
    SelectObject(dc_, GetStockObject(NULL_PEN));
    ASSERT_EQ(Rectangle(dc_, 10, 5, 20, 12), TRUE);
    EXPECT_EQ(where(kBlue), box(10, 5, 19, 11));
    clear(0);
    SelectObject(dc_, pen);
    SelectObject(dc_, GetStockObject(HOLLOW_BRUSH));
    ASSERT_EQ(Rectangle(dc_, 10, 5, 20, 12), TRUE);
    EXPECT_EQ(where(kRed), outline);
    // 6144 - 30 = 6114 pixels must still be 0, which shows that the inside of the frame was not
    // painted in any colour.
    EXPECT_EQ(where(0).size(), size_t(kWidth * kHeight) - outline.size());
    SelectObject(dc_, oldPen);
    SelectObject(dc_, oldBrush);
    EXPECT_EQ(DeleteObject(pen), TRUE);
    EXPECT_EQ(DeleteObject(brush), TRUE);
}

TEST_F(GdiDraw, EllipsesAndPolygonsAreDrawnWithoutAntialiasing)
{
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc_, pen);
    // Right and bottom are excluded, so the ellipse spans x 4 to 24 and y 4 to 16. Both sizes are
    // odd (21 and 13), which gives it a single centre pixel at (14, 10).
    ASSERT_EQ(Ellipse(dc_, 4, 4, 25, 17), TRUE);
    const POINT triangle[3] = {{30, 4}, {60, 4}, {45, 40}};
    ASSERT_EQ(Polygon(dc_, triangle, 3), TRUE);
    // Only the three colours: no blended edge pixels.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_TRUE(at(x, y) == 0 || at(x, y) == kRed || at(x, y) == kBlue) << x << "," << y << " " << at(x, y);
    // The ellipse stays in its box, touches its four sides and is mirror-symmetric.
    std::set<std::pair<int, int>> ellipse;
    // The triangle starts at x = 30, so stopping before 28 collects ellipse pixels only.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 28; ++x)
            if (at(x, y) != 0)
                ellipse.insert({x, y});
    // Start values lie outside the surface so that the first pixel replaces them. An ellipse that
    // drew nothing leaves 99 and -1 and fails the four side checks below.
    int left = 99, right = -1, top = 99, bottom = -1;
    for (const auto& [x, y] : ellipse) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        // Mirroring about the centre adds the two end columns: x = 4 maps to 24 and x = 14 to
        // itself. Rows do the same with 4 + 16.
        EXPECT_TRUE(ellipse.count({4 + 24 - x, y})) << x << "," << y;
        EXPECT_TRUE(ellipse.count({x, 4 + 16 - y})) << x << "," << y;
    }
    EXPECT_EQ(left, 4);
    EXPECT_EQ(right, 24);
    EXPECT_EQ(top, 4);
    EXPECT_EQ(bottom, 16);
    EXPECT_EQ(at(14, 10), kBlue) << "the centre is filled";
    EXPECT_EQ(at(45, 20), kBlue) << "inside the triangle";
    EXPECT_EQ(at(45, 4), kRed) << "its top edge";
    // The left side runs from (30, 4) to (45, 40), so at y = 20 it is at x = 30 + 15 * 16 / 36,
    // about 36.7. Column 31 is outside and column 45 inside.
    EXPECT_EQ(at(31, 20), 0u) << "outside it";
    SelectObject(dc_, oldBrush);
    SelectObject(dc_, oldPen);
    EXPECT_EQ(DeleteObject(brush), TRUE);
    EXPECT_EQ(DeleteObject(pen), TRUE);
}

TEST_F(GdiDraw, AnXorPenDrawnTwiceLeavesThePixelsAsTheyWere)
{
    // The unsigned product wraps, which is well defined, and gives neighbouring pixels unrelated
    // values. A drawing that overwrote pixels instead of combining with them could not be undone
    // on such a background.
    for (int i = 0; i < kWidth * kHeight; ++i)
        pixels_[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    const std::vector<uint32_t> before(pixels_, pixels_ + kWidth * kHeight);
    // SetROP2 returns the mode it replaces, so this also checks that a new context starts with
    // R2_COPYPEN.
    EXPECT_EQ(SetROP2(dc_, R2_XORPEN), R2_COPYPEN);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(12, 200, 99));
    HGDIOBJ oldPen = SelectObject(dc_, pen);
    // Combining by XOR with the same value twice gives p ^ c ^ c = p. No brush is selected here,
    // so the context's default one fills the inside under the same mode and has to cancel out as
    // well.
    ASSERT_EQ(Ellipse(dc_, 3, 3, 40, 30), TRUE);
    // Without this check an Ellipse that drew nothing would pass the comparison after the second
    // call.
    EXPECT_NE(std::vector<uint32_t>(pixels_, pixels_ + kWidth * kHeight), before);
    ASSERT_EQ(Ellipse(dc_, 3, 3, 40, 30), TRUE);
    EXPECT_EQ(std::vector<uint32_t>(pixels_, pixels_ + kWidth * kHeight), before);
    SelectObject(dc_, oldPen);
    EXPECT_EQ(DeleteObject(pen), TRUE);
}

TEST_F(GdiDraw, APatternBrushTilesItsBitmapFromTheDeviceOrigin)
{
    // A 1-bit 8 x 8 checker as a device bitmap: 0 takes the text colour, 1 the background colour.
    BYTE rows[16];
    // CreateBitmap takes rows padded to 16 bits: one byte of pixels and one of padding, 16 bytes
    // for 8 rows. The high bit is the leftmost pixel, so 0x55 sets odd columns and 0xAA even ones.
    for (int y = 0; y < 8; ++y)
        rows[2 * y] = (y % 2) ? 0xAA : 0x55, rows[2 * y + 1] = 0;
    HBITMAP checker = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(checker);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(DeleteObject(checker), TRUE) << "the brush keeps its own copy";
    // The colours are set after the brush was made, so the fill must take them from the context
    // when it paints and not when the brush is created.
    SetTextColor(dc_, RGB(255, 0, 0));
    SetBkColor(dc_, RGB(0, 255, 0));
    const RECT r{3, 2, 30, 20};
    ASSERT_EQ(FillRect(dc_, &r, brush), 1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= 3 && x < 30 && y >= 2 && y < 20;
            // The parity uses surface coordinates, not the distance from the rectangle's corner.
            // At the corner (3, 2) the sum is 5, so the pixel is green; a tile starting at that
            // corner would put a red one there.
            const bool one = ((x + y) % 2) == 1;  // 0x55 on even rows: bit set at odd x
            ASSERT_EQ(at(x, y), inside ? (one ? kGreen : kRed) : 0u) << x << "," << y;
        }
    EXPECT_EQ(DeleteObject(brush), TRUE);
}

TEST_F(GdiDraw, AHollowBrushFillsNothing)
{
    clear(0x123456);
    const RECT r{3, 2, 30, 20};
    // The call reports success although it paints nothing.
    EXPECT_EQ(FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
    EXPECT_EQ(where(0x123456).size(), size_t(kWidth * kHeight)) << "the pixels under it are kept";
}

TEST_F(GdiDraw, OriginsMoveTheDrawingAndTheClipHoldsIt)
{
    POINT old{};
    EXPECT_EQ(SetViewportOrgEx(dc_, 10, 5, &old), TRUE);
    // A logical point maps to the device as logical - window origin + viewport origin. Here (0, 0)
    // becomes (0 - 3 + 10, 0 - 1 + 5) = (7, 4).
    EXPECT_EQ(SetWindowOrgEx(dc_, 3, 1, nullptr), TRUE);
    POINT window{};
    EXPECT_EQ(GetWindowOrgEx(dc_, &window), TRUE);
    EXPECT_EQ(window.x, 3);
    EXPECT_EQ(window.y, 1);
    const RECT one{0, 0, 1, 1};
    FillRect(dc_, &one, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(where(0xFFFFFF), box(7, 4, 8, 5));
    clear(0);
    // The clip is given in logical units and lands on device x 7 to 11 and y 4 to 8. GetClipBox
    // answers in logical units again, hence 0 and 5 below.
    EXPECT_EQ(IntersectClipRect(dc_, 0, 0, 5, 5), SIMPLEREGION);
    RECT clip{};
    EXPECT_EQ(GetClipBox(dc_, &clip), SIMPLEREGION);
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.right, 5);
    // Mapped to the device this runs from (-43, -46) to (207, 104), so it covers the whole surface
    // and only the clip can limit the fill.
    const RECT wide{-50, -50, 200, 100};
    FillRect(dc_, &wide, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(where(0xFFFFFF), box(7, 4, 12, 9));
    // A null region removes the clip; the same fill then reaches all 6144 pixels.
    EXPECT_EQ(SelectClipRgn(dc_, nullptr), SIMPLEREGION);
    FillRect(dc_, &wide, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(where(0xFFFFFF).size(), size_t(kWidth * kHeight));
}

TEST_F(GdiDraw, RestoreDcBringsBackOriginClipFontColoursAndModes)
{
    LOGFONTW request{};
    request.lfHeight = 20;
    HFONT font = CreateFontIndirectW(&request);
    HGDIOBJ stockFont = SelectObject(dc_, font);
    SetTextColor(dc_, RGB(1, 2, 3));
    SetBkColor(dc_, RGB(4, 5, 6));
    SetViewportOrgEx(dc_, 2, 3, nullptr);
    IntersectClipRect(dc_, 0, 0, 10, 10);
    // Everything set above belongs to level 1. The modes were not touched yet, so their defaults
    // are saved with it.
    const int level = SaveDC(dc_);
    EXPECT_EQ(level, 1);
    // This takes the font out of the current state only. Level 1 still refers to it, and deleting
    // it now would leave the later restore with a dead handle.
    SelectObject(dc_, stockFont);
    EXPECT_EQ(DeleteObject(font), FALSE) << "a saved state still holds it";
    SetTextColor(dc_, RGB(9, 9, 9));
    SetBkColor(dc_, RGB(8, 8, 8));
    SetBkMode(dc_, TRANSPARENT);
    SetTextAlign(dc_, TA_RIGHT | TA_RTLREADING);
    SetROP2(dc_, R2_NOT);
    SetLayout(dc_, LAYOUT_RTL);
    SetViewportOrgEx(dc_, 20, 30, nullptr);
    SelectClipRgn(dc_, nullptr);
    EXPECT_EQ(SaveDC(dc_), 2);
    // The refused call must leave the saved levels intact, since the next line restores level 1.
    EXPECT_EQ(RestoreDC(dc_, 5), FALSE) << "no such level";
    ASSERT_EQ(RestoreDC(dc_, level), TRUE) << "back past level 2 in one step";
    EXPECT_EQ(GetTextColor(dc_), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(dc_), RGB(4, 5, 6));
    EXPECT_EQ(GetBkMode(dc_), OPAQUE);
    EXPECT_EQ(GetTextAlign(dc_), TA_LEFT);
    EXPECT_EQ(GetROP2(dc_), R2_COPYPEN);
    EXPECT_EQ(GetLayout(dc_), 0u);
    POINT origin{};
    GetViewportOrgEx(dc_, &origin);
    EXPECT_EQ(origin.x, 2);
    EXPECT_EQ(origin.y, 3);
    RECT clip{};
    GetClipBox(dc_, &clip);
    EXPECT_EQ(clip.right, 10);
    EXPECT_EQ(clip.bottom, 10);
    // SelectObject returns what it displaces, which reveals the restored font and at the same time
    // frees it for the DeleteObject at the end.
    EXPECT_EQ(SelectObject(dc_, stockFont), font) << "the font selected when saved";
    // -1 asks for the latest saved state. Going back to level 1 used up both levels, so there is
    // none.
    EXPECT_EQ(RestoreDC(dc_, -1), FALSE) << "nothing saved any more";
    EXPECT_EQ(DeleteObject(font), TRUE);
}

TEST(GdiCapsTest, TheDisplayAnswersNinetySixDotsAndThirtyTwoBitsAndMulDivRounds)
{
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(display, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(display, PLANES), 1);
    HDC memory = CreateCompatibleDC(display);
    EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 1) << "its stock bitmap";
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 0);
    EXPECT_EQ(DeleteDC(memory), TRUE);
    EXPECT_EQ(DeleteDC(display), TRUE);
    struct Row {
        int a, b, c, want;
    };
    // Halves round away from zero: 7.5 gives 8, -7.5 gives -8 and -3.5 gives -4, while 15 * 120 /
    // 96 = 18.75 gives 19. The answer is -1 for a zero divisor and for a result that does not fit
    // in an int: 2^30 * 8 / 2 is 2^32.
    const Row rows[] = {{15, 96, 96, 15}, {15, 120, 96, 19}, {5, 3, 2, 8},    {-5, 3, 2, -8},
                        {5, -3, 2, -8},   {1, 1, 0, -1},     {1 << 30, 8, 2, -1}, {7, 1, -2, -4}};
    for (const Row& r : rows)
        EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.want) << r.a << " " << r.b << " " << r.c;
}

TEST_F(GdiDraw, DrawTextMeasuresWhatTextOutCoversAndLaysOutLines)
{
    LOGFONTW request{};
    request.lfHeight = 14;
    HFONT font = CreateFontIndirectW(&request);
    HGDIOBJ oldFont = SelectObject(dc_, font);
    TEXTMETRICW metrics{};
    ASSERT_EQ(GetTextMetricsW(dc_, &metrics), TRUE);
    // The opaque box TextOutW fills is the rectangle DT_CALCRECT answers.
    SetBkColor(dc_, RGB(0, 255, 0));
    // Text and background share one colour, so the glyphs leave no holes and where(kGreen) is the
    // full text box.
    SetTextColor(dc_, RGB(0, 255, 0));
    // An empty rectangle at the drawing position: DT_CALCRECT keeps its left and top, moves right
    // and bottom, and draws nothing.
    RECT measured{5, 7, 5, 7};
    EXPECT_EQ(DrawTextW(dc_, u"Hello, world", -1, &measured, DT_CALCRECT | DT_SINGLELINE), metrics.tmHeight);
    ASSERT_EQ(TextOutW(dc_, 5, 7, u"Hello, world", 12), TRUE);
    {
        const auto green = where(kGreen), want = box(measured.left, measured.top, measured.right, measured.bottom);
        // Collects only the differences, so a failure prints a short list: plain for pixels
        // painted outside the box, with a minus for pixels missing inside it.
        std::string extra;
        for (const auto& p : green)
            if (!want.count(p))
                extra += std::to_string(p.first) + "," + std::to_string(p.second) + " ";
        for (const auto& p : want)
            if (!green.count(p))
                extra += "-" + std::to_string(p.first) + "," + std::to_string(p.second) + " ";
        EXPECT_EQ(extra, "");
    }
    // Prefixes: "&&" draws one ampersand; DT_NOPREFIX keeps them all.
    SIZE plain{}, amp{};
    GetTextExtentPoint32W(dc_, u"File", 4, &plain);
    GetTextExtentPoint32W(dc_, u"&File", 5, &amp);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc_, u"&File", -1, &r, DT_CALCRECT);
    EXPECT_EQ(r.right, plain.cx);
    r = {0, 0, 0, 0};
    DrawTextW(dc_, u"&&File", -1, &r, DT_CALCRECT);
    EXPECT_EQ(r.right, amp.cx);
    r = {0, 0, 0, 0};
    DrawTextW(dc_, u"&File", -1, &r, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(r.right, amp.cx);
    // Line feeds and word breaks give lines of one cell each.
    r = {0, 0, 0, 0};
    EXPECT_EQ(DrawTextW(dc_, u"one\ntwo\r\nthree", -1, &r, DT_CALCRECT), 3 * metrics.tmHeight);
    SIZE one{};
    GetTextExtentPoint32W(dc_, u"one", 3, &one);
    // There is room for "one" and two more pixels, but not for a second word, so each word gets
    // its own line. The width that comes back is that of the widest line, without the space at the
    // break.
    r = {0, 0, one.cx + 2, 0};
    EXPECT_EQ(DrawTextW(dc_, u"one one one", -1, &r, DT_CALCRECT | DT_WORDBREAK), 3 * metrics.tmHeight);
    EXPECT_EQ(r.right, one.cx);
    // Drawing is held to the rectangle unless DT_NOCLIP.
    clear(0);
    SetBkMode(dc_, TRANSPARENT);
    RECT cut{0, 0, 10, 30};
    DrawTextW(dc_, u"WWWWWW", -1, &cut, DT_SINGLELINE);
    for (const auto& [x, y] : where(kGreen))
        ASSERT_LT(x, 10);
    EXPECT_FALSE(where(kGreen).empty());
    // Draws over the earlier text without clearing. The loop above found no green at x >= 10, so
    // any found now comes from this call.
    DrawTextW(dc_, u"WWWWWW", -1, &cut, DT_SINGLELINE | DT_NOCLIP);
    int beyond = 0;
    for (const auto& [x, y] : where(kGreen))
        beyond += x >= 10;
    EXPECT_GT(beyond, 0);
    // Centred: the box sits in the middle of the rectangle.
    clear(0);
    SetBkMode(dc_, OPAQUE);
    RECT centred{0, 0, 60, 20};
    RECT size{0, 0, 0, 0};
    DrawTextW(dc_, u"ab", -1, &size, DT_CALCRECT | DT_SINGLELINE);
    DrawTextW(dc_, u"ab", -1, &centred, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // Integer division puts an odd spare pixel on the right or bottom: 5 spare columns would leave
    // 2 on the left and 3 on the right.
    const int left = (60 - size.right) / 2, top = (20 - metrics.tmHeight) / 2;
    EXPECT_EQ(where(kGreen), box(left, top, left + size.right, top + metrics.tmHeight));
    SelectObject(dc_, oldFont);
    EXPECT_EQ(DeleteObject(font), TRUE);
}

TEST_F(GdiDraw, TextAlignmentMovesTheReferencePoint)
{
    LOGFONTW request{};
    request.lfHeight = 14;
    HFONT font = CreateFontIndirectW(&request);
    HGDIOBJ oldFont = SelectObject(dc_, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    SIZE size{};
    GetTextExtentPoint32W(dc_, u"Ab", 2, &size);
    SetBkColor(dc_, RGB(0, 255, 0));
    SetTextColor(dc_, RGB(0, 255, 0));
    // The point given to TextOutW becomes the right end of the baseline. The box therefore ends at
    // x = 50 and starts tmAscent rows above y = 30.
    SetTextAlign(dc_, TA_RIGHT | TA_BASELINE);
    ASSERT_EQ(TextOutW(dc_, 50, 30, u"Ab", 2), TRUE);
    EXPECT_EQ(where(kGreen), box(50 - size.cx, 30 - metrics.tmAscent, 50, 30 - metrics.tmAscent + metrics.tmHeight));
    SelectObject(dc_, oldFont);
    EXPECT_EQ(DeleteObject(font), TRUE);
}

TEST_F(GdiDraw, TheRecorderListsEachCallWithItsArguments)
{
    LOGFONTW request{};
    request.lfHeight = -40;
    request.lfWeight = FW_BOLD;
    request.lfItalic = 1;
    request.lfEscapement = 450;
    // Twelve units are the 11 characters of the name and its terminator.
    std::char_traits<char16_t>::copy(request.lfFaceName, u"DejaVu Sans", 12);
    HFONT font = CreateFontIndirectW(&request);
    ASSERT_NE(font, nullptr);
    // The font was made before recording starts, so the expected list begins with SaveDC.
    ASSERT_TRUE(GDI_StartRecording(dc_));
    SaveDC(dc_);
    SetViewportOrgEx(dc_, 4, 5, nullptr);
    Rectangle(dc_, 1, 2, 3, 4);
    PatBlt(dc_, 0, 0, 2, 2, PATCOPY);
    // A font tells its face, height, weight, italic and escapement as it was asked for.
    HGDIOBJ oldFont = SelectObject(dc_, font);
    TextOutW(dc_, 1, 1, u"Hi", 2);
    RestoreDC(dc_, -1);
    char selected[64];
    // The handle's value is known only at run time, so this line of the list is built with the
    // same pointer format.
    std::snprintf(selected, sizeof selected, "SelectObject %p font ", static_cast<void*>(font));
    EXPECT_EQ(std::string(GDI_Recorded(dc_)),
              "SaveDC 1\n"
              "SetViewportOrgEx 4 5\n"
              "Rectangle 1 2 3 4\n"
              "PatBlt 0 0 2 2 (nil) 0 0 2 2 0x00F00021\n" +
                  std::string(selected) +
                  "\"DejaVu Sans\" -40 700 1 450\n"
                  "TextOutW 1 1 2 \"Hi\"\n"
                  "RestoreDC -1\n");
    SelectObject(dc_, oldFont);
    EXPECT_EQ(DeleteObject(font), TRUE);
    // A null context gives an empty string and not a null pointer, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(GDI_Recorded(nullptr), "");
}
