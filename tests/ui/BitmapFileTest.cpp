// BMP files for bitmap overlays: files ImageMagick writes (BMP3 at 1, 4, 8 and 24 bits, BMP2's
// 12-byte core header) and files written here with a 40-byte header (16-bit 5-6-5 bit fields,
// 32 bits) are read and drawn; ImageMagick's own reading of each file is the referee of the
// pixels. Grey mode is checked pixel by pixel against the formula, and the headers the reader
// refuses show message 9363, a file without "BM" 9364, each once for the same file in a row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DddModels.h"
#include "GdiBlit.h"
#include "GdiPicture.h"
#include "Memory.h"
#include "Path.h"
#include "SheetFixture.h"
#include "User.h"
#include "pic_BitmapFile.h"
#include "support/MagickReferee.h"
#include "support/ScratchDir.h"

namespace {

// One pixel as three bytes in red, green, blue order, with no padding. writePpm and magickPixels
// copy whole vectors of it as raw bytes, so a fourth member or another order would break both. The
// tests pass pictures around as vectors of these with the top row first: testPicture makes the
// colours, ImageMagick or bmpFile turns them into a BMP, and drawnPixels brings back what the
// reader and pic_DrawDib made of it, for comparison with magickPixels or the picture itself.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A picture of w x h colours that no two neighbours share, from a few colours when asked.
std::vector<Rgb> testPicture(int w, int h, int colours)
{
    std::vector<Rgb> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The sum runs modulo colours, so a small count yields a small palette and a count
            // above the largest sum leaves it unreduced. With 1000 colours, x=1 and y=0 give k=7:
            // red 7*37+11=270 wraps to 14, green is 255-161=94, blue is 637&0xFF=125.
            const int k = (x * 7 + y * 13) % colours;
            p.push_back(Rgb{uint8_t(k * 37 + 11), uint8_t(255 - k * 23), uint8_t((k * 91) & 0xFF)});
        }
    return p;
}

// Binary mode keeps a pixel byte of 10 from being widened to a line-end pair on Windows. P6 rows
// have no padding, so the vector is written in one piece.
void writePpm(const std::string& path, const std::vector<Rgb>& p, int w, int h)
{
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size() * 3));
}

// ImageMagick's reading of a file, as RGB rows from the top.
std::vector<Rgb> magickPixels(const ScratchDir& dir, const std::string& file, int* w, int* h)
{
    // w and h are outputs that the reader fills in; the pixel count comes from the returned bytes,
    // three to a pixel.
    const std::vector<uint8_t> rgb = MagickReadRgb(dir, file, w, h);
    std::vector<Rgb> p(rgb.size() / 3);
    std::memcpy(p.data(), rgb.data(), rgb.size());
    return p;
}

// The DIB drawn 1:1 with pic_DrawDib into a 32-bit DIB section, read back as RGB rows.
std::vector<Rgb> drawnPixels(HGLOBAL dib, int w, int h)
{
    BITMAPINFO info{};
    // The negative height makes the section top-down, and 32-bit rows need no padding, so pixel i
    // of the picture sits at byte 4*i.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    const RECT to{0, 0, w, h}, from{0, 0, w, h};
    std::vector<Rgb> p;
    // A result other than h leaves the vector empty, so a failed drawing shows up as a size or
    // content mismatch in the caller.
    if (pic_DrawDib(dc, &to, dib, &from, SRCCOPY) == h) {
        const auto* b = static_cast<const BYTE*>(bits);
        for (int i = 0; i < w * h; ++i)
            p.push_back(Rgb{b[4 * i + 2], b[4 * i + 1], b[4 * i]});
    }
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a device context.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    return p;
}

// A copy of a memory DIB that outlives the global block. block starts at the header, so a table or
// the bit-field masks begin at offset 40, and the pixels follow them.
struct Dib {
    BITMAPINFOHEADER header{};
    std::vector<BYTE> block;
};

// The whole block is copied, and GlobalSize may report more than was asked for, so callers may
// test for a least size but not an exact one. The caller still owns the handle and frees it.
Dib lockedCopy(HGLOBAL dib)
{
    Dib d;
    const auto* p = static_cast<const BYTE*>(GlobalLock(dib));
    d.block.assign(p, p + GlobalSize(dib));
    std::memcpy(&d.header, p, sizeof d.header);
    GlobalUnlock(dib);
    return d;
}

uint8_t greyOf(Rgb c)
{
    // The weights 85, 86 and 85 add up to 256, so the shift divides exactly and white stays 255.
    // Red 0x40, green 0x40, blue 0x10 gives (80*85 + 64*86) >> 8 = 12304 >> 8 = 48.
    return uint8_t(((c.r + c.b) * 85 + c.g * 86) >> 8);
}

// A BMP file with a 40-byte header: masks (bit fields) and table entries after it, rows padded.
std::vector<BYTE> bmpFile(LONG width, LONG height, WORD bits, DWORD compression, const std::vector<DWORD>& masks,
                          const std::vector<DWORD>& table, const std::vector<BYTE>& rows, DWORD clrUsed = 0,
                          DWORD sizeImage = 0)
{
    // 14 bytes of file header and 40 of info header, zeroed. Nothing checks that the arguments
    // agree with each other, which lets the refusal test build contradictory headers.
    std::vector<BYTE> f(14 + 40);
    // Masks and table entries take four bytes each, so a 5-6-5 file with three masks has its
    // pixels at 14+40+12=66.
    const DWORD offBits = DWORD(14 + 40 + 4 * masks.size() + 4 * table.size());
    f[0] = 'B';
    f[1] = 'M';
    const DWORD total = DWORD(offBits + rows.size());
    // The file header's fields lie at unaligned offsets (size at 2, pixel offset at 10), so they
    // are copied bytewise instead of through a cast pointer.
    std::memcpy(&f[2], &total, 4);
    std::memcpy(&f[10], &offBits, 4);
    const BITMAPINFOHEADER h{40, width, height, 1, bits, compression, sizeImage, 2835, 2835, clrUsed, 0};
    std::memcpy(&f[14], &h, 40);
    for (DWORD v : masks)
        f.insert(f.end(), reinterpret_cast<const BYTE*>(&v), reinterpret_cast<const BYTE*>(&v) + 4);
    for (DWORD v : table)
        f.insert(f.end(), reinterpret_cast<const BYTE*>(&v), reinterpret_cast<const BYTE*>(&v) + 4);
    f.insert(f.end(), rows.begin(), rows.end());
    return f;
}

void writeFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Grey mode is global state of the reader, so it is set to 0 both before and after each test;
// otherwise a test that ends early in grey mode would change the colours of the next one.
class BitmapFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DddModels::get().ok());
        placeSheetResources();
        PLT_ClearMessageBoxLog();
        pic_SetGreyMode(0);
    }
    void TearDown() override { pic_SetGreyMode(0); }
    // The caller owns the returned block and releases it with GlobalFree; null means the file was
    // refused.
    HGLOBAL read(const std::string& path) { return pic_ReadBitmapFile(PLT_HostPathToWindows(path).c_str(), nullptr); }
    std::vector<std::u16string> boxTexts()
    {
        std::vector<std::u16string> texts;
        for (const PltBoxRecord& r : PLT_MessageBoxLog())
            texts.push_back(r.text);
        return texts;
    }
    ScratchDir dir_;
};

TEST_F(BitmapFile, ImageMagicksFilesOfEveryPaletteDepthAndBothHeadersReadAsImageMagickReadsThem)
{
    struct Case {
        const char* format;
        int colours;
        int width, height;
        WORD bits;
    };
    const Case cases[] = {
        {"BMP3", 2, 13, 5, 1},
        {"BMP3", 16, 9, 4, 4},
        {"BMP3", 200, 7, 6, 8},
        {"BMP3", 1000, 7, 5, 24},  // odd width: rows padded by one byte
        {"BMP2", 16, 11, 3, 4},    // the 12-byte core header with 16 RGBTRIPLEs
        {"BMP2", 2, 5, 5, 1},
    };
    for (const Case& c : cases) {
        const std::string tag = std::string(c.format) + "-" + std::to_string(c.bits);
        const std::string ppm = dir_.path(tag + ".ppm"), bmp = dir_.path(tag + ".bmp");
        // The number of colours steers the depth ImageMagick picks: 2 fit in 1 bit, up to 16 in 4
        // bits, and the 42 pixels of the 7 x 6 picture hold more than 16 colours and so need 8.
        writePpm(ppm, testPicture(c.width, c.height, c.colours), c.width, c.height);
        // Uncompressed: the reader takes rows as they are and refuses run-length coding (9363).
        const std::string type = c.bits == 24 ? " -type TrueColor -compress None " : " -type Palette -compress None ";
        ASSERT_EQ(std::system((MagickConvertTool() + " " + ppm + type + c.format + ":" + bmp).c_str()), 0) << tag;
        std::ifstream raw(bmp, std::ios::binary);
        BYTE head[30] = {};
        raw.read(reinterpret_cast<char*>(head), sizeof head);
        // Two little-endian bytes are enough to tell 12 from 40.
        const DWORD headerSize = DWORD(head[14]) | DWORD(head[15]) << 8;
        ASSERT_EQ(headerSize, std::string(c.format) == "BMP2" ? 12u : 40u) << tag;
        // The bit count follows 2-byte width and height fields in the core header, at 14+10=24,
        // but 4-byte ones in the info header, at 14+14=28. Checking it here keeps a case from
        // silently testing another depth.
        ASSERT_EQ(headerSize == 12 ? head[24] : head[28], c.bits) << tag << ": ImageMagick chose another depth";
        int w = 0, h = 0;
        const std::vector<Rgb> referee = magickPixels(dir_, bmp, &w, &h);
        ASSERT_EQ(w, c.width);
        HGLOBAL dib = read(bmp);
        ASSERT_NE(dib, nullptr) << tag;
        const Dib d = lockedCopy(dib);
        EXPECT_EQ(d.header.biSize, 40u) << tag << ": a core header is widened";
        EXPECT_EQ(d.header.biBitCount, c.bits) << tag;
        EXPECT_EQ(drawnPixels(dib, w, h), referee) << tag;
        GlobalFree(dib);
    }
    // Files that read well must not leave a message box behind.
    EXPECT_TRUE(boxTexts().empty());
}

// 16-bit 5-6-5 pixels with their masks, and 32-bit pixels, as this test writes them.
std::vector<BYTE> rows565(const std::vector<Rgb>& p, int w, int h)
{
    // Rows round up to four bytes: 7 pixels take 112 bits, (112+31)/32*4 = 16 bytes, of which 14
    // hold pixels and 2 stay zero.
    const int stride = (w * 16 + 31) / 32 * 4;
    std::vector<BYTE> rows(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = p[size_t(h - 1 - y) * w + x];  // bottom-up
            // The low bits are dropped, not rounded. Colour {14, 94, 125} becomes 1, 23 and 15,
            // packed as 0x0AEF.
            const WORD v = WORD((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
            std::memcpy(&rows[size_t(y) * stride + 2 * x], &v, 2);
        }
    return rows;
}

std::vector<BYTE> rows32(const std::vector<Rgb>& p, int w, int h)
{
    std::vector<BYTE> rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = p[size_t(h - 1 - y) * w + x];
            // Blue comes first in the file and the fourth byte is unused. Four bytes a pixel
            // always end on a row boundary, so no padding is added.
            rows.insert(rows.end(), {c.b, c.g, c.r, 0});
        }
    return rows;
}

TEST_F(BitmapFile, BitFieldAndThirtyTwoBitFilesWithAFortyByteHeaderReadAsImageMagickReadsThem)
{
    const int w = 7, h = 4;
    const std::vector<Rgb> picture = testPicture(w, h, 9);
    struct Case {
        const char* name;
        std::vector<BYTE> file;
        int tolerance;  // 5 and 6 bits widen to 8 by scaling or by repeating the top bits
    };
    // An example of the tolerance: a 5-bit value of 3 scales to 3*255/31, about 25, while
    // repeating its top bits gives 24. The 32-bit file loses nothing and must match exactly.
    const Case cases[] = {
        {"565", bmpFile(w, h, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {}, rows565(picture, w, h)), 1},
        {"32", bmpFile(w, h, 32, BI_RGB, {}, {}, rows32(picture, w, h)), 0},
    };
    for (const Case& c : cases) {
        const std::string bmp = dir_.path(std::string(c.name) + ".bmp");
        writeFile(bmp, c.file);
        int rw = 0, rh = 0;
        const std::vector<Rgb> referee = magickPixels(dir_, bmp, &rw, &rh);
        ASSERT_EQ(referee.size(), size_t(w * h)) << c.name;
        HGLOBAL dib = read(bmp);
        ASSERT_NE(dib, nullptr) << c.name;
        const std::vector<Rgb> ours = drawnPixels(dib, w, h);
        // Without this check an empty result from a failed drawing would skip the loop below and
        // pass.
        ASSERT_EQ(ours.size(), referee.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_LE(std::abs(ours[i].r - referee[i].r), c.tolerance) << c.name << " " << i;
            EXPECT_LE(std::abs(ours[i].g - referee[i].g), c.tolerance) << c.name << " " << i;
            EXPECT_LE(std::abs(ours[i].b - referee[i].b), c.tolerance) << c.name << " " << i;
        }
        GlobalFree(dib);
    }
}

TEST_F(BitmapFile, GreyModeTurnsEachPixelAndEntryToTheFormulaWithoutShiftingOddRows)
{
    // 24 bits, odd width: the grey of each pixel against the colour read of the same file.
    const int w = 7, h = 5;
    const std::string ppm = dir_.path("grey.ppm"), bmp = dir_.path("grey.bmp");
    const std::vector<Rgb> picture = testPicture(w, h, 1000);
    writePpm(ppm, picture, w, h);
    ASSERT_EQ(std::system((MagickConvertTool() + " " + ppm + " -type TrueColor BMP3:" + bmp).c_str()), 0);
    pic_SetGreyMode(1);
    HGLOBAL grey = read(bmp);
    ASSERT_NE(grey, nullptr);
    const std::vector<Rgb> drawn = drawnPixels(grey, w, h);
    ASSERT_EQ(drawn.size(), picture.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        // The 24-bit file keeps every colour unchanged, so the generated picture can stand for the
        // colour reading.
        const uint8_t v = greyOf(picture[i]);
        EXPECT_EQ(drawn[i], (Rgb{v, v, v})) << i;
    }
    // The row padding is untouched: rows are walked with their padded length.
    const Dib d = lockedCopy(grey);
    // Seven pixels take 21 bytes and the stride is 24, so the byte tested at 40 + 24*y + 21 is the
    // first padding byte of row y. A walk over tightly packed triples would write grey into it and
    // shift the rows after the first.
    const size_t stride = (w * 3 + 3) / 4 * 4;
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(d.block[40 + y * stride + w * 3], 0) << y;
    GlobalFree(grey);

    // 8 bits: the table's entries.
    const std::string bmp8 = dir_.path("grey8.bmp");
    ASSERT_EQ(std::system((MagickConvertTool() + " " + ppm + " -type Palette -compress None BMP3:" + bmp8).c_str()), 0);
    HGLOBAL pal = read(bmp8);
    ASSERT_NE(pal, nullptr);
    const Dib p = lockedCopy(pal);
    ASSERT_EQ(p.header.biBitCount, 8);
    // The grey table was already copied above, so the same file can now be read again in colour to
    // give the expected input of the formula.
    pic_SetGreyMode(0);
    HGLOBAL colour = read(bmp8);
    const Dib c = lockedCopy(colour);
    for (DWORD i = 0; i < p.header.biClrUsed; ++i) {
        const BYTE* e = &c.block[40 + 4 * i];
        // Table entries are stored blue, green, red, reserved, hence the reversed indexes.
        const uint8_t v = greyOf(Rgb{e[2], e[1], e[0]});
        EXPECT_EQ(p.block[40 + 4 * i], v) << i;
        EXPECT_EQ(p.block[40 + 4 * i + 1], v) << i;
        EXPECT_EQ(p.block[40 + 4 * i + 2], v) << i;
    }
    GlobalFree(pal);
    GlobalFree(colour);

    // 16-bit bit fields: each component's fraction of its mask, the mean written back rounded.
    pic_SetGreyMode(1);
    const std::string bmp16 = dir_.path("grey16.bmp");
    writeFile(bmp16, bmpFile(w, h, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {}, rows565(picture, w, h)));
    HGLOBAL g16 = read(bmp16);
    ASSERT_NE(g16, nullptr);
    const Dib m = lockedCopy(g16);
    const size_t stride16 = (w * 2 + 3) / 4 * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb s = picture[size_t(h - 1 - y) * w + x];
            // Components of 5 and 6 bits have different maxima, so they are averaged as fractions.
            // Pixel {11, 255, 0} gives (1/31 + 63/63 + 0)/3, about 0.344, which writes back as 11,
            // 22 and 11, the word 0x5ACB.
            const double mean = ((s.r >> 3) / 31.0 + (s.g >> 2) / 63.0 + (s.b >> 3) / 31.0) / 3;
            const WORD want = WORD(int(std::floor(mean * 31 + 0.5)) << 11 | int(std::floor(mean * 63 + 0.5)) << 5 |
                                   int(std::floor(mean * 31 + 0.5)));
            WORD got = 0;
            // The three masks take the 12 bytes between the header and the first row.
            std::memcpy(&got, &m.block[40 + 12 + y * stride16 + 2 * x], 2);
            EXPECT_EQ(got, want) << x << "," << y;
        }
    GlobalFree(g16);
}

TEST_F(BitmapFile, AFileWithoutBmShowsItsMessageOnceAndRepaintingShowsNothing)
{
    const std::string path = dir_.path("not-a-picture.bmp");
    writeFile(path, std::vector<BYTE>(100, 'x'));
    EXPECT_EQ(read(path), nullptr);
    // Repeated reads of one path stand for repaints: each fails, but the log below must hold a
    // single box.
    EXPECT_EQ(read(path), nullptr);
    EXPECT_EQ(read(path), nullptr);
    ASSERT_EQ(PLT_MessageBoxLog().size(), 1u);
    EXPECT_EQ(PLT_MessageBoxLog()[0].text, u"The file is not a BMP picture or cannot be opened.");
    EXPECT_EQ(PLT_MessageBoxLog()[0].caption, u"Bitmap Overlay");
    EXPECT_EQ(PLT_MessageBoxLog()[0].style & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
    // A missing file is the same message, for its own name.
    EXPECT_EQ(read(dir_.path("missing.bmp")), nullptr);
    EXPECT_EQ(PLT_MessageBoxLog().size(), 2u);
}

TEST_F(BitmapFile, HeadersThatDoNotDescribeAPictureAreRefusedWithMessage9363)
{
    // These 8 bytes are fewer than many of the cases' headers call for. Missing rows alone are no
    // ground for refusal, as the padded-rows test below shows, so it is the header that has to be
    // refused.
    const std::vector<BYTE> row(8, 0);
    struct Case {
        const char* what;
        std::vector<BYTE> file;
    };
    std::vector<BYTE> badSize = bmpFile(2, 2, 8, BI_RGB, {}, std::vector<DWORD>(256), row);
    // Byte 14 is the low byte of the info header's size field; the rest of the file stays a plain
    // 8-bit picture.
    badSize[14] = 64;  // a header size of 64
    std::vector<BYTE> shortHeader = bmpFile(2, 2, 24, BI_RGB, {}, {}, {});
    // 30 bytes leave 16 of the 40 header bytes.
    shortHeader.resize(30);
    // The size cases fail at different sums. 0x7FFFFFFF pixels of 4 bytes overflow 32 bits within
    // one row; 0x10000 pixels make a row of 0x40000 bytes that fits, but 0x10000 such rows need
    // 2^34; and 0xFFFFFFF0 passes 32 bits once the 40-byte header is added.
    const Case cases[] = {
        {"width 0", bmpFile(0, 2, 24, BI_RGB, {}, {}, row)},
        {"negative width", bmpFile(-3, 2, 24, BI_RGB, {}, {}, row)},
        {"height 0", bmpFile(2, 0, 24, BI_RGB, {}, {}, row)},
        {"7 bits", bmpFile(2, 2, 7, BI_RGB, {}, {}, row)},
        {"300 entries at 8 bits", bmpFile(2, 2, 8, BI_RGB, {}, {}, row, 300)},
        {"17 entries at 4 bits", bmpFile(2, 2, 4, BI_RGB, {}, {}, row, 17)},
        {"257 entries at 24 bits", bmpFile(2, 2, 24, BI_RGB, {}, {}, row, 257)},
        {"a zero mask", bmpFile(2, 2, 16, BI_BITFIELDS, {0xF800, 0, 0x001F}, {}, row)},
        {"bit fields at 24 bits", bmpFile(2, 2, 24, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, {}, row)},
        {"run-length coded", bmpFile(2, 2, 8, 1, {}, std::vector<DWORD>(256), row)},
        {"rows that overflow 32 bits", bmpFile(0x7FFFFFFF, 2, 32, BI_RGB, {}, {}, row)},
        {"rows too many for the block", bmpFile(0x10000, -0x10000, 32, BI_RGB, {}, {}, row)},
        {"an image size past the block", bmpFile(2, 2, 24, BI_RGB, {}, {}, row, 0, 0xFFFFFFF0)},
        {"header size 64", badSize},
        {"a header cut short", shortHeader},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own file name, since a second failure of the same file in a row shows
        // no message.
        const std::string path = dir_.path("bad-" + std::to_string(n++) + ".bmp");
        writeFile(path, c.file);
        PLT_ClearMessageBoxLog();
        // The count is taken just before the read, so a block allocated and not released on a
        // refusal path is caught.
        const long blocks = PLT_LiveGlobalBlocks();
        EXPECT_EQ(read(path), nullptr) << c.what;
        EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks) << c.what;
        ASSERT_EQ(PLT_MessageBoxLog().size(), 1u) << c.what;
        EXPECT_EQ(PLT_MessageBoxLog()[0].text.substr(0, 31), u"The picture file cannot be read") << c.what;
    }
}

TEST_F(BitmapFile, TheBlockHoldsThePaddedRowsWhateverTheFileOrItsImageSizeSays)
{
    // 5 x 3 at 24 bits: rows of 16 bytes. A file cut after one row and an image size of 1 still
    // give a block of all three rows, the missing ones zero; grey mode walks them safely.
    const int w = 5, h = -3;
    // One row of five pixels: 15 bytes and one of padding. The changed first byte is the first
    // pixel's blue, so a mix-up of green and blue would alter the grey.
    std::vector<BYTE> rows(16, 0x40);
    rows[0] = 0x10;
    pic_SetGreyMode(1);
    for (DWORD sizeImage : {0u, 1u, 100u}) {
        const std::string path = dir_.path("short-" + std::to_string(sizeImage) + ".bmp");
        writeFile(path, bmpFile(w, h, 24, BI_RGB, {}, {}, rows, 0, sizeImage));
        HGLOBAL dib = read(path);
        ASSERT_NE(dib, nullptr) << sizeImage;
        const Dib d = lockedCopy(dib);
        // Three rows of 16 make 48 bytes; a larger stated size wins, so 100 asks for at least 140
        // with the header.
        ASSERT_GE(d.block.size(), 40u + std::max<size_t>(48, sizeImage)) << sizeImage;
        EXPECT_EQ(d.block[40], greyOf(Rgb{0x40, 0x40, 0x10})) << "top-down first pixel, grey";
        // Grey of black is 0, so the zero fill survives the conversion.
        EXPECT_EQ(d.block[40 + 16], 0) << "the second row was not in the file";
        // Fifteen pixels come back if the drawing reported all 3 rows; a failure would give none.
        EXPECT_EQ(drawnPixels(dib, w, 3).size(), size_t(15));
        GlobalFree(dib);
    }
    EXPECT_TRUE(PLT_MessageBoxLog().empty());
}

TEST_F(BitmapFile, ANullPictureDrawsThePatternOperationAlone)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    const RECT to{1, 1, 3, 3};
    // WHITENESS needs no source pixels, so no source rectangle is given either; success is
    // reported as 1 here, not as a row count.
    EXPECT_EQ(pic_DrawDib(dc, &to, nullptr, nullptr, WHITENESS), 1);
    const auto* p = static_cast<const BYTE*>(bits);
    // The rectangle covers columns and rows 1 and 2. Pixel (1,1) is inside and turns white, while
    // column 3 and pixel (0,0) are outside and keep their zero bytes.
    EXPECT_EQ(p[4 * (1 * 4 + 1)], 0xFF);
    EXPECT_EQ(p[4 * (1 * 4 + 3)], 0x00) << "right edge excluded";
    EXPECT_EQ(p[0], 0x00);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
}

}  // namespace
