// The pages' bitmaps: resource and packed-DIB loading (the palette route for 256 colours), the
// magenta key drawn exactly on both mask routes, and the mirrored copy against ImageMagick.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Dialog.h"
#include "GdiBlit.h"
#include "Loader.h"
#include "Memory.h"
#include "Paint.h"
#include "Path.h"
#include "ResourceImages.h"
#include "bmp_Bitmap.h"
#include "bmp_Paint.h"
#include "support/MagickReferee.h"
#include "support/ScratchDir.h"

namespace {

// The static local makes the first call load the file and later calls return the same handle.
// Nothing frees it, so resource pointers stay valid for the whole run.
HMODULE resources()
{
    // Mapped as a data file, the module gives its resources without its entry point being run.
    static HMODULE module =
        LoadLibraryExW(PLT_HostPathToWindows(ZEPH_RESOURCE_FILE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

// A memory context holding a bitmap: the display's 32 bits, or a DIB section of the depth.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The object the context held at first. It must be selected back before the bitmap is deleted,
    // because GDI does not delete a bitmap that a context still holds.
    HGDIOBJ old = nullptr;
    int width, height;

    // A depth of 32 gives a device bitmap and another depth gives a DIB section, so the same test
    // can drive both kinds of target through one context.
    Canvas(int w, int h, int bits = 32) : width(w), height(h)
    {
        dc = CreateCompatibleDC(nullptr);
        if (bits == 32) {
            HDC screen = GetDC(nullptr);
            // Made compatible with the screen and not with dc: a new memory context holds a 1 by 1
            // monochrome bitmap, so a bitmap compatible with it would have one bit per pixel.
            bitmap = CreateCompatibleBitmap(screen, w, h);
            ReleaseDC(nullptr, screen);
        } else {
            BITMAPINFO info{};
            // The negative height makes the section top-down, so its first row is the top one.
            info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, WORD(bits), BI_RGB, 0, 0, 0, 0, 0};
            void* pixels = nullptr;
            // The section owns the pixel memory and DeleteObject releases it. The pointer is not
            // kept, since put and get go through GDI calls that convert the depth.
            bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        }
        old = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        // The order matters: deselect, delete the bitmap, then delete the context.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Whole picture as 0xRRGGBB values, top row first.
    void put(const std::vector<uint32_t>& colours) { putInto(bitmap, dc, width, height, colours); }
    std::vector<uint32_t> get() const { return pixelsOf(bitmap, width, height); }

    // The picture must have w * h entries, because SetDIBits reads h full rows from the buffer.
    // Being static, it also serves displayBitmap, which has no Canvas.
    static void putInto(HBITMAP b, HDC dc, int w, int h, const std::vector<uint32_t>& colours)
    {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<uint32_t> bgr(colours.size());
        for (size_t i = 0; i < colours.size(); ++i)
            bgr[i] = colours[i];  // 0xRRGGBB is blue, green, red in memory
        // SetDIBits returns the number of rows it set, so a short copy fails too. ASSERT_EQ leaves
        // only this helper; the calling test goes on.
        ASSERT_EQ(SetDIBits(dc, b, 0, UINT(h), bgr.data(), &info, DIB_RGB_COLORS), h);
    }
    // GDI converts the bitmap to 32 bits and top-down rows whatever its own depth, so pictures
    // from different routes can be compared as plain vectors.
    static std::vector<uint32_t> pixelsOf(HBITMAP b, int w, int h)
    {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<uint32_t> out(size_t(w) * h);
        HDC dc = CreateCompatibleDC(nullptr);
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function
        // has one to return.
        EXPECT_EQ(GetDIBits(dc, b, 0, UINT(h), out.data(), &info, DIB_RGB_COLORS), h);
        DeleteDC(dc);
        // The fourth byte of a 32-bit BI_RGB pixel carries no colour, so it is cleared before
        // comparing with 0xRRGGBB values.
        for (uint32_t& p : out)
            p &= 0xFFFFFF;
        return out;
    }
};

// The caller owns the returned bitmap. The temporary context only serves SetDIBits, and the bitmap
// is never selected into it.
HBITMAP displayBitmap(int w, int h, const std::vector<uint32_t>& colours)
{
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    Canvas::putInto(b, dc, w, h, colours);
    DeleteDC(dc);
    return b;
}

}  // namespace

// Key pixels show the target; every other colour stays, including the colours nearest the key
// that a mask quantised through an 8-bit cube would have lost.
TEST(BitmapTest, TheMagentaKeyShowsTheTargetAndEveryOtherColourStaysOnBothMaskRoutes)
{
    // Placed at (5, 7) in the 30 by 20 target, the picture covers columns 5 to 21 and rows 7 to
    // 15, so it is not clipped. A width of 17 is no multiple of 8, so a one-bit mask row ends
    // inside a byte.
    const int pw = 17, ph = 9;
    // A fixed seed gives the same picture in every run, since the standard fixes the sequence of
    // mt19937.
    std::mt19937 random(5);
    const uint32_t nearKey[] = {0xFE00FF, 0xFF01FF, 0xFF00FE, 0xF000F0, 0xE600E6, 0xFFFFFF, 0x000000, 0xFF0000};
    std::vector<uint32_t> picture(size_t(pw) * ph);
    // Pixels go in threes: the key, a colour from nearKey, a random one. Pixel 4 has 4 % 3 = 1 and
    // 4 / 3 = 1, so it takes nearKey[1], 0xFF01FF.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = i % 3 == 0 ? 0xFF00FF : i % 3 == 1 ? nearKey[(i / 3) % 8] : random() & 0xFFFFFF;
    for (const int depth : {32, 24}) {
        SCOPED_TRACE(depth == 32 ? "32 bits: the two-tone DIB route" : "24 bits: the monochrome route");
        Canvas target(30, 20, depth);
        // Checks that the context reports the depth under test, so that a run cannot pass under
        // the other route's name.
        ASSERT_EQ(GetDeviceCaps(target.dc, BITSPIXEL), depth);
        std::vector<uint32_t> before(30 * 20);
        // Multiplying by a large odd number gives neighbouring pixels unlike colours, so a shifted
        // pixel shows. Pixel 1 becomes 0x9E3779B1, cut to 0x3779B1.
        for (size_t i = 0; i < before.size(); ++i)
            before[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
        target.put(before);
        BitmapItem* list = bmp_AllocList(1);
        ASSERT_NE(list, nullptr);
        list[0] = {displayBitmap(pw, ph, picture), 5, 7};
        const RECT rect{0, 0, 30, 20};
        std::vector<uint32_t> expected = before;
        // The expected picture is worked out pixel by pixel. Picture pixel (0, 0) is the key, so
        // target index 7 * 30 + 5 = 215 keeps its old colour; pixel (1, 0) is 0xFE00FF and goes to
        // index 216.
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw && x + 5 < 30; ++x)
                if (y + 7 < 20 && picture[size_t(y) * pw + x] != 0xFF00FF)
                    expected[size_t(y + 7) * 30 + x + 5] = picture[size_t(y) * pw + x];
        // TRUE turns the key on. The FALSE after it leaves the background unpainted, so the pixels
        // from before must survive around the picture and under the key.
        ASSERT_EQ(bmp_PaintItemList(nullptr, nullptr, target.dc, &rect, list, nullptr, TRUE, FALSE, 0), 0);
        EXPECT_EQ(target.get(), expected);
        // The picture is untouched: a second paint over a fresh target gives the same.
        EXPECT_EQ(Canvas::pixelsOf(list[0].bitmap, pw, ph), picture);
        // Without fresh pixels the first paint's result would still be there, and a second paint
        // that drew nothing would pass.
        target.put(before);
        ASSERT_EQ(bmp_PaintItemList(nullptr, nullptr, target.dc, &rect, list, nullptr, TRUE, FALSE, 0), 0);
        EXPECT_EQ(target.get(), expected);
        // Without the switch the key colour is drawn as it is.
        target.put(before);
        ASSERT_EQ(bmp_PaintItemList(nullptr, nullptr, target.dc, &rect, list, nullptr, FALSE, FALSE, 0), 0);
        const std::vector<uint32_t> plain = target.get();
        // Target pixel (5, 7) is picture pixel (0, 0), which holds the key.
        EXPECT_EQ(plain[size_t(7) * 30 + 5], 0xFF00FFu);
        bmp_FreeObjectTable(list);
    }
}

TEST(BitmapTest, APaintedListStartsOnTheBackgroundAndRefusesBadArguments)
{
    Canvas target(12, 6);
    target.put(std::vector<uint32_t>(72, 0x123456));
    BitmapItem* list = bmp_AllocList(1);
    ASSERT_NE(list, nullptr);
    // The 2 by 2 picture has the key at its top left and bottom right. At (3, 1) its top row falls
    // on target indexes 15 and 16, and its bottom row on 27 and 28.
    list[0] = {displayBitmap(2, 2, {0xFF00FF, 0x010203, 0x040506, 0xFF00FF}), 3, 1};
    const RECT rect{0, 0, 12, 6};
    ASSERT_EQ(bmp_PaintItemList(nullptr, nullptr, target.dc, &rect, list, nullptr, TRUE, TRUE, RGB(1, 1, 1)), 0);
    const std::vector<uint32_t> got = target.get();
    const uint32_t face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
    // GetSysColor answers 0x00BBGGRR while the pixels here are 0xRRGGBB, so red and blue change
    // places: 0xC8D0D4 becomes 0xD4D0C8.
    const uint32_t faceRgb = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16);
    EXPECT_EQ(got[0], faceRgb) << "any other colour is the button face";
    EXPECT_EQ(got[size_t(1) * 12 + 3], faceRgb) << "a key pixel over the face";
    EXPECT_EQ(got[size_t(1) * 12 + 4], 0x010203u);
    EXPECT_EQ(got[size_t(2) * 12 + 3], 0x040506u);
    // The context, the rectangle and the list are each left out in turn; every one of them is
    // required and its absence answers 1.
    EXPECT_EQ(bmp_PaintItemList(nullptr, nullptr, nullptr, &rect, list, nullptr, TRUE, TRUE, 0), 1);
    EXPECT_EQ(bmp_PaintItemList(nullptr, nullptr, target.dc, nullptr, list, nullptr, TRUE, TRUE, 0), 1);
    EXPECT_EQ(bmp_PaintItemList(nullptr, nullptr, target.dc, &rect, nullptr, nullptr, TRUE, TRUE, 0), 1);
    // The pattern brush of bitmap 374 fills a background of 0x808000.
    ASSERT_EQ(bmp_PaintItemList(resources(), nullptr, target.dc, &rect, list, nullptr, FALSE, TRUE, 0x808000), 0);
    HBITMAP pattern = LoadBitmapW(resources(), MAKEINTRESOURCEW(374));
    ASSERT_NE(pattern, nullptr);
    const std::vector<uint32_t> tile = Canvas::pixelsOf(pattern, 8, 8);
    const std::vector<uint32_t> filled = target.get();
    // Pixel (10, 5) lies outside the small picture, so it shows the brush alone. The 8 by 8
    // pattern repeats from the target's corner: 10 % 8 = 2, hence tile pixel (2, 5).
    EXPECT_EQ(filled[size_t(5) * 12 + 10], tile[size_t(5) * 8 + 2]);
    DeleteObject(pattern);
    bmp_FreeObjectTable(list);
}

TEST(BitmapTest, TheMirroredBitmapEqualsImageMagicksFlop)
{
    // An odd width leaves a middle column that stays in place: column x moves to 22 - x, so 11
    // maps to itself.
    const int w = 23, h = 9;
    std::mt19937 random(23);
    std::vector<uint32_t> colours(size_t(w) * h);
    for (uint32_t& c : colours)
        c = random() & 0xFFFFFF;
    HBITMAP picture = displayBitmap(w, h, colours);
    HBITMAP mirrored = bmp_MirrorBitmap(picture);
    ASSERT_NE(mirrored, nullptr);
    BITMAP size{};
    ASSERT_NE(GetObjectW(mirrored, sizeof size, &size), 0);
    EXPECT_EQ(size.bmWidth, w);
    EXPECT_EQ(size.bmHeight, h);
    std::vector<uint8_t> rgb;
    // Three bytes per pixel in red, green, blue order, without row padding; the result is unpacked
    // the same way below.
    for (uint32_t c : colours)
        rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    ScratchDir dir;
    int fw = 0, fh = 0;
    const std::vector<uint8_t> flopped = MagickRefereed(dir, rgb, w, h, 3, "-flop", &fw, &fh);
    // This must stop the test, because the loop below reads three bytes of the result for every
    // pixel.
    ASSERT_EQ(flopped.size(), rgb.size()) << "ImageMagick ran";
    ASSERT_EQ(fw, w);
    const std::vector<uint32_t> ours = Canvas::pixelsOf(mirrored, w, h);
    int wrong = 0;
    // Wrong pixels are counted, so a bad mirror gives one failure and not one for each pixel.
    for (size_t i = 0; i < ours.size(); ++i)
        wrong += ours[i] != (uint32_t(flopped[3 * i]) << 16 | uint32_t(flopped[3 * i + 1]) << 8 | flopped[3 * i + 2]);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Canvas::pixelsOf(picture, w, h), colours) << "the original stays";
    EXPECT_EQ(bmp_MirrorBitmap(nullptr), nullptr);
    DeleteObject(picture);
    DeleteObject(mirrored);
}

// The resource's own table and indexes give each pixel's colour.
TEST(BitmapTest, ResourceBitmapsLoadThroughTheirPaletteOrAsDeviceBitmaps)
{
    // A bitmap resource starts at its BITMAPINFOHEADER, without a file header, so the table and
    // the indexes can be read straight from the locked bytes.
    HRSRC found = FindResourceW(resources(), MAKEINTRESOURCEW(373), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    const auto* h = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(resources(), found)));
    // The arithmetic below takes one byte per pixel, so another depth must end the test here.
    ASSERT_EQ(h->biBitCount, 8);
    const auto* table = reinterpret_cast<const RGBQUAD*>(h + 1);
    // A biClrUsed of 0 stands for the full 256 entries; the pixel rows begin right after the
    // table.
    const BYTE* bits = reinterpret_cast<const BYTE*>(table + (h->biClrUsed != 0 ? h->biClrUsed : 256));
    const int w = h->biWidth, rows = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    // DIB rows are padded to four bytes: a width of 5 takes (5 + 3) / 4 * 4 = 8.
    const int stride = (w + 3) / 4 * 4;

    HPALETTE palette = nullptr;
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(bmp_LoadResourceBitmap(resources(), nullptr, 373, &palette, &bitmap), 0);
    ASSERT_NE(palette, nullptr) << "a 256-colour picture brings its palette";
    // With no buffer given, GetPaletteEntries answers how many entries the palette has.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 256u);
    const std::vector<uint32_t> got = Canvas::pixelsOf(bitmap, w, rows);
    int wrong = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            // A positive height stores the bottom row first. With 3 rows, the top row, y = 0, is
            // stored row 2.
            const int fileRow = h->biHeight < 0 ? y : rows - 1 - y;
            const RGBQUAD q = table[bits[size_t(fileRow) * stride + x]];
            wrong += got[size_t(y) * w + x] != (uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue);
        }
    EXPECT_EQ(wrong, 0);
    // Only the bitmap goes; the palette is handed to the next load.
    DeleteObject(bitmap);
    // A palette passed in is used and kept.
    HPALETTE given = palette;
    ASSERT_EQ(bmp_LoadResourceBitmap(resources(), nullptr, 373, &palette, &bitmap), 0);
    EXPECT_EQ(palette, given);
    DeleteObject(bitmap);
    DeleteObject(palette);

    // A 24-bit picture is a device bitmap without a palette, as LoadBitmapW makes it.
    palette = nullptr;
    // Starting from null, the palette shows whether this load made one.
    ASSERT_EQ(bmp_LoadResourceBitmap(resources(), nullptr, 530, &palette, &bitmap), 0);
    EXPECT_EQ(palette, nullptr);
    HBITMAP reference = LoadBitmapW(resources(), MAKEINTRESOURCEW(530));
    EXPECT_EQ(Canvas::pixelsOf(bitmap, 110, 155), Canvas::pixelsOf(reference, 110, 155));
    DeleteObject(reference);
    DeleteObject(bitmap);

    EXPECT_EQ(bmp_LoadResourceBitmap(resources(), nullptr, 9, &palette, &bitmap), 5);
    EXPECT_EQ(bmp_LoadResourceBitmap(resources(), nullptr, 0, &palette, &bitmap), 5);
    // The variable still held the handle deleted above, so null here proves that a failed load
    // clears it.
    EXPECT_EQ(bitmap, nullptr);
    // A 256-colour picture needs somewhere to put its palette, so a null palette pointer is
    // refused with its own code.
    EXPECT_EQ(bmp_LoadResourceBitmap(resources(), nullptr, 373, nullptr, &bitmap), 6);
}

namespace {

struct DibCase {
    const char* name;
    WORD bits;
    // Copied into biClrUsed as it is; 0 means a full table for the depth.
    DWORD clrUsed;
    // A negative height means the top row is stored first.
    LONG width, height;
    bool palette;  // the 256-colour route
};

// A packed DIB whose pixel (x, y) is index (x + 2y) mod the colours, or for 24 bits the colour
// 0x(x)(y)(x+y) in red, green, blue; the table entry i is (i, 255 - i, i * 3).
std::vector<BYTE> packedDib(const DibCase& c, int colours)
{
    const LONG rows = c.height < 0 ? -c.height : c.height;
    // Rows are rounded up to 32 bits: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
    // bytes, one of them padding.
    const int stride = (c.width * c.bits + 31) / 32 * 4;
    std::vector<BYTE> d(40 + 4 * size_t(colours) + size_t(stride) * rows);
    BITMAPINFOHEADER h{40, c.width, c.height, 1, c.bits, BI_RGB, 0, 0, 0, c.clrUsed, 0};
    std::memcpy(d.data(), &h, 40);
    for (int i = 0; i < colours; ++i) {
        // RGBQUAD lists blue first. The blue value wraps at a byte: entry 100 gives 300, stored as
        // 44.
        const RGBQUAD q{BYTE(i * 3), BYTE(255 - i), BYTE(i), 0};
        std::memcpy(&d[40 + 4 * size_t(i)], &q, 4);
    }
    BYTE* bits = d.data() + 40 + 4 * colours;
    for (int y = 0; y < rows; ++y) {
        BYTE* row = bits + size_t(c.height < 0 ? y : rows - 1 - y) * stride;
        for (int x = 0; x < c.width; ++x)
            if (c.bits == 24) {
                row[3 * x] = BYTE(x + y);
                row[3 * x + 1] = BYTE(y);
                row[3 * x + 2] = BYTE(x);
            } else {
                // The modulo keeps the index inside the table: with 5 colours, pixel (3, 1) is 5 %
                // 5 = 0. Only 24 bits come with 0 colours, and they take the other branch.
                GDI_WritePixel(row, x, c.bits, uint32_t((x + 2 * y) % colours));
            }
    }
    return d;
}

}  // namespace

TEST(BitmapTest, PackedDibsOfEveryDepthLoadWithTheirColours)
{
    // The last column expects a palette only for 8 bits with a full table of 256; 40 entries at
    // the same depth must load without one.
    const DibCase cases[] = {
        {"1 bit, table of 2", 1, 0, 9, 3, false},
        {"4 bits, biClrUsed 0: 16 entries", 4, 0, 7, 4, false},
        {"4 bits, 5 entries", 4, 5, 7, -4, false},
        {"8 bits, biClrUsed 0: 256 entries, palette route", 8, 0, 5, 3, true},
        {"8 bits, 256 entries, top-down", 8, 256, 6, -2, true},
        {"8 bits, 40 entries", 8, 40, 6, 2, false},
        {"24 bits, odd width", 24, 0, 5, 3, false},
    };
    for (const DibCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The table size follows the header's rule: 24 bits have none, a non-zero biClrUsed
        // counts, and 0 means two to the power of the depth, so 16 for 4 bits.
        const int colours = c.bits == 24 ? 0 : c.clrUsed != 0 ? int(c.clrUsed) : 1 << c.bits;
        const std::vector<BYTE> dib = packedDib(c, colours);
        HPALETTE palette = nullptr;
        HBITMAP bitmap = nullptr;
        ASSERT_EQ(bmp_CreateFromPackedDib(nullptr, nullptr, dib.data(), DWORD(dib.size()), &palette, &bitmap), 0);
        EXPECT_EQ(palette != nullptr, c.palette);
        const LONG rows = c.height < 0 ? -c.height : c.height;
        const std::vector<uint32_t> got = Canvas::pixelsOf(bitmap, c.width, rows);
        int wrong = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < c.width; ++x) {
                uint32_t want;
                if (c.bits == 24) {
                    want = uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t(x + y);
                } else {
                    const int i = (x + 2 * y) % colours;
                    // The same formula as the table in packedDib, with the mask standing for its
                    // byte wrap.
                    want = uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i * 3 & 0xFF);
                }
                wrong += got[size_t(y) * c.width + x] != want;
            }
        EXPECT_EQ(wrong, 0);
        DeleteObject(bitmap);
        if (palette != nullptr)
            DeleteObject(palette);
        // One byte short of the rows: refused, nothing made.
        ASSERT_EQ(bmp_CreateFromPackedDib(nullptr, nullptr, dib.data(), DWORD(dib.size() - 1), &palette, &bitmap), 6);
        EXPECT_EQ(bitmap, nullptr);
    }
}

TEST(BitmapTest, PackedDibsWithImpossibleHeadersAreRefused)
{
    // 4 by 4 pixels of 8 bits with 16 entries take 40 + 64 + 16 = 120 bytes. Each bad case spoils
    // one header field of this picture and leaves the size alone.
    const DibCase good{"", 8, 16, 4, 4, false};
    struct Bad {
        const char* name;
        void (*spoil)(BITMAPINFOHEADER&);
    };
    // The huge height asks for 4 * 0x7FFFFFFF = 8589934588 bytes of rows, more than 32 bits hold,
    // so the size check must not rest on a wrapped product.
    const Bad bad[] = {
        {"bit count 3", [](BITMAPINFOHEADER& h) { h.biBitCount = 3; }},
        {"more entries than 8 bits index", [](BITMAPINFOHEADER& h) { h.biClrUsed = 257; }},
        {"width 0", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }},
        {"height 0", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"run-length compression", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
        {"header size 12", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
        {"a huge height", [](BITMAPINFOHEADER& h) { h.biHeight = 0x7FFFFFFF; }},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        std::vector<BYTE> dib = packedDib(good, 16);
        BITMAPINFOHEADER h;
        std::memcpy(&h, dib.data(), 40);
        b.spoil(h);
        std::memcpy(dib.data(), &h, 40);
        HPALETTE palette = nullptr;
        // A value that is not null, so the check below shows that a refusal clears the output.
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
        EXPECT_EQ(bmp_CreateFromPackedDib(nullptr, nullptr, dib.data(), DWORD(dib.size()), &palette, &bitmap), 6);
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_EQ(palette, nullptr);
    }
    HPALETTE palette = nullptr;
    HBITMAP bitmap = nullptr;
    EXPECT_EQ(bmp_CreateFromPackedDib(nullptr, nullptr, nullptr, 100, &palette, &bitmap), 6);
    const std::vector<BYTE> dib = packedDib(good, 16);
    // One byte less than the header: the size passed in decides, although the buffer itself is
    // complete.
    EXPECT_EQ(bmp_CreateFromPackedDib(nullptr, nullptr, dib.data(), 39, &palette, &bitmap), 6);
}
