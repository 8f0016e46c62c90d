// Palettes, display bitmaps from DIBs and icons in the GDI handle table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "GdiBlit.h"
#include "GdiPicture.h"
#include "support/MagickReferee.h"

namespace {

// Builds a LOGPALETTE in a byte buffer, because the struct itself has room for one entry and the
// rest must follow it in memory. Entry i is red i, green 0, blue 255 - i, so an entry can be told
// by its colour. Callers cast data() back to LOGPALETTE and must keep the vector alive while they
// use that pointer.
std::vector<BYTE> logPalette(int count)
{
    // LOGPALETTE already contains one entry, so this leaves one spare, and a count of 0 still gets
    // valid storage.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (count > 0 ? count : 1));
    auto* p = reinterpret_cast<LOGPALETTE*>(storage.data());
    p->palVersion = 0x300;
    p->palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i)
        p->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i), 0, static_cast<BYTE>(255 - i), 0};
    return storage;
}

}  // namespace

constexpr int kDefaultPalette = 15;  // GetStockObject's DEFAULT_PALETTE

TEST(GdiPictureTest, APaletteIsRealisedOnlyWhenSelectedAndIsNotDeletedWhileSelected)
{
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // A new context holds the stock palette of the 20 static colours.
    EXPECT_EQ(RealizePalette(dc), 20u);
    // The buffer is kept for the whole test, as a second palette is made from it further down.
    std::vector<BYTE> storage = logPalette(16);
    HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(storage.data()));
    ASSERT_NE(palette, nullptr);
    // Entry 3 was built with blue 255 - 3 = 252, which shows the entries were copied in order.
    EXPECT_EQ(GDI_Palette(palette)->entries[3].peBlue, 252);
    // SelectPalette returns the palette it replaces. The test must hold on to it, since selecting
    // it back is what releases the new one.
    const HPALETTE first = SelectPalette(dc, palette, FALSE);
    EXPECT_EQ(first, GetStockObject(kDefaultPalette));
    EXPECT_EQ(RealizePalette(dc), 16u);
    // The context still has the palette selected, so the delete is refused and the handle stays
    // valid for the lines below.
    EXPECT_EQ(DeleteObject(palette), FALSE);
    // Selecting back what the context had frees the palette, as a painter that restores does.
    EXPECT_EQ(SelectPalette(dc, first, FALSE), palette);
    EXPECT_EQ(DeleteObject(palette), TRUE);
    // Second round: this time the palette is never selected out, and deleting the context has to
    // release it.
    palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(storage.data()));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(SelectPalette(dc, palette, FALSE), first);
    // The context goes first, with the palette still selected in it. The delete on the next line
    // succeeds because that selection ended with the context.
    EXPECT_EQ(DeleteDC(dc), TRUE);
    EXPECT_EQ(DeleteObject(palette), TRUE);
    EXPECT_EQ(DeleteObject(first), TRUE) << "a stock object's delete is a quiet no-op";
    // The stock record can still be read with its 20 entries after the delete that reported
    // success.
    EXPECT_EQ(GDI_Palette(first)->count, 20);
    // The counts just outside the accepted range of 1 to 256.
    for (int count : {0, 257}) {
        // The buffer is built small and the count is then overwritten. For 257 it has room for two
        // entries, so the refusal must come from the count, before the entries are read.
        std::vector<BYTE> bad = logPalette(count > 256 ? 1 : 0);
        reinterpret_cast<LOGPALETTE*>(bad.data())->palNumEntries = static_cast<WORD>(count);
        EXPECT_EQ(CreatePalette(reinterpret_cast<LOGPALETTE*>(bad.data())), nullptr) << count;
    }
    // The stock palette is still there at this point, so the live count leaves stock objects out
    // and shows just what the test failed to free.
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_PALETTE), 0);
}

TEST(GdiPictureTest, ADibBecomesTopDownDisplayPixelsOf32Bits)
{
    // 3 x 2 at 4 bits, bottom up: the lower row indexes 1 2 3, the upper row 4 5 6.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
    // The colour table starts right after the header. With biClrUsed at 0 a 4-bit DIB has the full
    // 16 entries.
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    // Blue i, green 2i and red 3i differ for any i but 0, so swapped channels would show. The
    // largest value is 15 * 3 = 45, which fits a byte.
    for (int i = 0; i < 16; ++i)
        table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i * 2), static_cast<BYTE>(i * 3), 0};
    // A row of 3 pixels at 4 bits takes 12 bits and is padded to 4 bytes. The high half of a byte
    // is the left pixel: 0x12, 0x30 reads as 1, 2, 3 and then padding.
    const BYTE bits[8] = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0};
    HBITMAP bitmap = CreateDIBitmap(nullptr, h, CBM_INIT, bits, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    // Filled with 0xEE so that a byte the call leaves unwritten can't pass for the expected zero
    // in the unused channel.
    std::vector<BYTE> pixels(2 * 12, 0xEE);
    // Two rows of 3 pixels at 4 bytes make 2 * 12 = 24 bytes.
    ASSERT_EQ(GetBitmapBits(bitmap, LONG(pixels.size()), pixels.data()), 24);
    // Top row: colours 4, 5, 6 as blue, green, red, unused (32 bits a pixel).
    const BYTE top[12] = {4, 8, 12, 0, 5, 10, 15, 0, 6, 12, 18, 0};
    const BYTE bottom[12] = {1, 2, 3, 0, 2, 4, 6, 0, 3, 6, 9, 0};
    EXPECT_EQ(std::memcmp(pixels.data(), top, 12), 0);
    EXPECT_EQ(std::memcmp(pixels.data() + 12, bottom, 12), 0);
    // A buffer smaller than the bitmap is filled as far as it goes, even in the middle of a pixel,
    // and the result is the number of bytes copied.
    EXPECT_EQ(GetBitmapBits(bitmap, 5, pixels.data()), 5);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    h->biCompression = 1; // run lengths are not read
    EXPECT_EQ(CreateDIBitmap(nullptr, h, CBM_INIT, bits, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
              nullptr);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), 0);
}

TEST(GdiPictureTest, IconsKeepTheirPixelsAndMaskAndRefuseBadShapes)
{
    // One pixel of 24 bits takes 3 bytes and is padded to 4; the mask row of one bit is padded to
    // 4 as well. Two rows give 8 bytes for both buffers.
    std::vector<BYTE> colour(4 * 2, 0x5A), mask(4 * 2, 0xC3);
    HICON icon = CreateIcon(nullptr, 1, 2, 1, 24, mask.data(), colour.data());
    ASSERT_NE(icon, nullptr);
    const GdiIcon* record = GDI_Icon(icon);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->stride, 4);
    EXPECT_EQ(record->maskStride, 4);
    // Byte 7 is the padding at the end of the second colour row, and mask byte 4 starts the second
    // mask row. Rows are therefore copied at full stride, not just their pixels.
    EXPECT_EQ(record->colour[7], 0x5A);
    EXPECT_EQ(record->mask[4], 0xC3);
    // The refusals change one argument of the good call at a time: zero width, two planes, 8 bits,
    // 16 bits, then no mask.
    EXPECT_EQ(CreateIcon(nullptr, 0, 2, 1, 24, mask.data(), colour.data()), nullptr);
    EXPECT_EQ(CreateIcon(nullptr, 1, 2, 2, 24, mask.data(), colour.data()), nullptr);
    EXPECT_EQ(CreateIcon(nullptr, 1, 2, 1, 8, mask.data(), colour.data()), nullptr);
    EXPECT_EQ(CreateIcon(nullptr, 1, 2, 1, 16, mask.data(), colour.data()), nullptr);
    EXPECT_EQ(CreateIcon(nullptr, 1, 2, 1, 24, nullptr, colour.data()), nullptr);
    EXPECT_EQ(DestroyIcon(icon), TRUE);
    // The handle is stale after the first destroy, so the second reports failure instead of
    // freeing twice.
    EXPECT_EQ(DestroyIcon(icon), FALSE);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_ICON), 0);
}

namespace {

// Stores the low 16 bits of v, low byte first, whatever the host's byte order. Higher bits are
// dropped, which put32 relies on for its first half. The vector must already reach at + 2 bytes.
void put16(std::vector<BYTE>& b, size_t at, uint32_t v)
{
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}

void put32(std::vector<BYTE>& b, size_t at, uint32_t v)
{
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

// A DIB made of random pixels: its BITMAPINFO (header, table or masks) and its rows.
struct RandomDib {
    std::vector<BYTE> info;
    std::vector<BYTE> bits;
    // Points into info, so it holds only as long as that vector is neither resized nor destroyed.
    const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// Fills a DIB from the generator: table first, then pixels row by row in memory order. A negative
// height means top-down and is stored as is in the header; the row count uses its absolute value.
// masks is read only for BI_BITFIELDS, and clrUsed of 0 stands for a full table.
RandomDib randomDib(std::mt19937& random, int width, int height, int bitCount, DWORD compression,
                    const DWORD* masks, DWORD clrUsed)
{
    RandomDib d;
    // A 4-bit DIB gets 16 colours with clrUsed 0 and 11 with clrUsed 11. Depths above 8 have no
    // table.
    const DWORD colours = bitCount <= 8 ? (clrUsed != 0 ? clrUsed : 1u << bitCount) : 0;
    // Three DWORD masks take 12 bytes and sit where a colour table would.
    const size_t extra = bitCount <= 8 ? colours * 4 : compression == BI_BITFIELDS ? 12 : 0;
    d.info.assign(40 + extra, 0);
    // The numbers below are byte offsets of BITMAPINFOHEADER fields: size 0, width 4, height 8,
    // planes 12, bit count 14, compression 16, colours used 32. The others stay 0.
    put32(d.info, 0, 40);
    put32(d.info, 4, uint32_t(width));
    put32(d.info, 8, uint32_t(height));
    put16(d.info, 12, 1);
    put16(d.info, 14, uint32_t(bitCount));
    put32(d.info, 16, compression);
    put32(d.info, 32, clrUsed);
    for (DWORD i = 0; i < colours; ++i)
        put32(d.info, 40 + 4 * i, random() & 0xFFFFFF);
    if (compression == BI_BITFIELDS)
        for (int i = 0; i < 3; ++i)
            put32(d.info, 40 + 4 * size_t(i), masks[i]);
    // Rows are rounded up to 4 bytes. For 13 pixels at 4 bits: (52 + 31) / 32 = 2, times 4 gives 8
    // bytes; at 24 bits: (312 + 31) / 32 = 10 gives 40.
    const int stride = (width * bitCount + 31) / 32 * 4;
    const int rows = height < 0 ? -height : height;
    // The new bytes are zero, which the |= packing below needs.
    d.bits.resize(size_t(stride) * rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* row = d.bits.data() + size_t(y) * stride;
            if (bitCount <= 8) {
                // Staying below the table's size keeps a short table valid: with 11 colours the
                // indexes run from 0 to 10.
                const uint32_t v = random() % colours;
                // Small pixels are packed from the top of the byte down. At 4 bits an even x goes
                // to the high half; at 1 bit x = 0 is bit 7 and x = 7 is bit 0.
                if (bitCount == 8)
                    row[x] = BYTE(v);
                else if (bitCount == 4)
                    row[x / 2] |= BYTE(v << ((x & 1) ? 0 : 4));
                else
                    row[x / 8] |= BYTE(v << (7 - x % 8));
            } else {
                // Bytes are fully random, so bits that carry no colour, such as the fourth byte of
                // a 32-bit BI_RGB pixel, are set too and must not disturb the result.
                for (int k = 0; k < bitCount / 8; ++k)
                    row[x * bitCount / 8 + k] = BYTE(random());
            }
        }
    return d;
}

// ImageMagick's reading of the DIB as a BMP file: RGB bytes, top row first.
std::vector<uint8_t> magickReads(const ScratchDir& dir, const RandomDib& d)
{
    // The 14-byte BMP file header: "BM", the file size at offset 2 and the offset of the pixels at
    // 10. With a full 8-bit table the pixels start at 14 + 40 + 1024 = 1078.
    std::vector<BYTE> file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, uint32_t(14 + d.info.size() + d.bits.size()));
    put32(file, 10, uint32_t(14 + d.info.size()));
    file.insert(file.end(), d.info.begin(), d.info.end());
    file.insert(file.end(), d.bits.begin(), d.bits.end());
    const std::string in = dir.path("in.bmp"), out = dir.path("out.ppm");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the converter opens it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // A failed conversion gives an empty vector, which the caller's size check turns into a test
    // failure.
    if (std::system((MagickConvertTool() + " " + in + " -depth 8 " + out).c_str()) != 0)
        return {};
    std::ifstream f(out, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    f >> magic >> w >> h >> maxValue;
    // Exactly one whitespace byte separates the PPM header from the pixels. Skipping more could
    // swallow pixel bytes that happen to look like whitespace.
    f.get();
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    f.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    // A short read leaves the stream failed, and a maximum other than 255 would mean samples of
    // another scale; both give an empty result.
    return f && maxValue == 255 ? rgb : std::vector<uint8_t>{};
}

} // namespace

TEST(GdiPictureTest, DibsOfEveryDepthAndOrderReadAsImageMagickReadsThem)
{
    struct Row {
        int bits;
        DWORD compression;
        DWORD masks[3];
        DWORD clrUsed;
    };
    // The rows with 11 and 200 colours have a table shorter than their depth allows, so the pixels
    // start earlier than after a full table.
    const Row rows[] = {
        {1, BI_RGB, {}, 0},
        {4, BI_RGB, {}, 0},
        {4, BI_RGB, {}, 11},
        {8, BI_RGB, {}, 0},
        {8, BI_RGB, {}, 200},
        {16, BI_RGB, {}, 0},
        {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0},
        {24, BI_RGB, {}, 0},
        {32, BI_RGB, {}, 0},
        {32, BI_BITFIELDS, {0x00FF0000, 0x0000FF00, 0x000000FF}, 0},
    };
    // A fixed seed makes runs repeatable. The generator is shared by the whole loop, so adding a
    // row changes the pixels of those after it.
    std::mt19937 random(144);
    ScratchDir dir;
    // A width of 13 leaves padding at the end of rows at 1, 4, 8, 16 and 24 bits, so a wrong
    // stride shows up from the second row on.
    const int width = 13, rowsHigh = 7;
    for (const Row& row : rows)
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.bits << " bits, compression " << row.compression << ", masks "
                                            << row.masks[0] << ", top-down " << topDown);
            const RandomDib d =
                randomDib(random, width, topDown ? -rowsHigh : rowsHigh, row.bits, row.compression, row.masks, row.clrUsed);
            const std::vector<uint8_t> rgb = magickReads(dir, d);
            ASSERT_EQ(rgb.size(), size_t(width) * rowsHigh * 3);
            HBITMAP bitmap = CreateDIBitmap(nullptr, &d.bmi()->bmiHeader, CBM_INIT, d.bits.data(), d.bmi(), DIB_RGB_COLORS);
            ASSERT_NE(bitmap, nullptr);
            // Read back as a top-down DIB of 32 bits.
            BITMAPINFO out{};
            // The negative height asks for the top row first, the order in which magickReads
            // returns its rows, whatever the order of the source.
            out.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -rowsHigh, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            std::vector<BYTE> pixels(size_t(width) * rowsHigh * 4);
            ASSERT_EQ(GetDIBits(nullptr, bitmap, 0, rowsHigh, pixels.data(), &out, DIB_RGB_COLORS), rowsHigh);
            int wrong = 0;
            // DIB pixels are blue, green, red and the PPM's are red, green, blue, hence bytes 2,
            // 1, 0 against 0, 1, 2. Mismatches are counted so that a bad format gives one failure,
            // not 91.
            for (size_t i = 0; i < size_t(width) * rowsHigh; ++i)
                wrong += pixels[4 * i + 2] != rgb[3 * i] || pixels[4 * i + 1] != rgb[3 * i + 1] ||
                         pixels[4 * i] != rgb[3 * i + 2];
            EXPECT_EQ(wrong, 0);
            // StretchDIBits one to one onto a 24-bit DIB section lands the same colours.
            HDC dc = CreateCompatibleDC(nullptr);
            BITMAPINFO section{};
            section.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -rowsHigh, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
            void* sectionBits = nullptr;
            HBITMAP target = CreateDIBSection(dc, &section, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
            // Drawing on the context lands in the section's memory once it is selected, and
            // sectionBits reads it directly.
            HGDIOBJ old = SelectObject(dc, target);
            ASSERT_EQ(StretchDIBits(dc, 0, 0, width, rowsHigh, 0, 0, width, rowsHigh, d.bits.data(), d.bmi(),
                                    DIB_RGB_COLORS, SRCCOPY),
                      rowsHigh);
            wrong = 0;
            // The section's 24-bit rows of 39 bytes are padded to 40.
            const int stride = (width * 24 + 31) / 32 * 4;
            for (int y = 0; y < rowsHigh; ++y)
                for (int x = 0; x < width; ++x) {
                    const BYTE* p = static_cast<BYTE*>(sectionBits) + size_t(y) * stride + 3 * x;
                    const uint8_t* q = &rgb[(size_t(y) * width + x) * 3];
                    wrong += p[2] != q[0] || p[1] != q[1] || p[0] != q[2];
                }
            EXPECT_EQ(wrong, 0);
            // The section has to leave the context before it is deleted. Its pixels belong to it,
            // so the comparison above comes first.
            SelectObject(dc, old);
            EXPECT_EQ(DeleteObject(target), TRUE);
            EXPECT_EQ(DeleteDC(dc), TRUE);
            EXPECT_EQ(DeleteObject(bitmap), TRUE);
        }
}

TEST(GdiPictureTest, AnEightBitReadHoldsBlackAndWhiteAndMapsEveryPixelToTheNearestEntry)
{
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(display, 5, 1);
    ASSERT_NE(bitmap, nullptr);
    // As little-endian 32-bit values these are blue, green, red, unused in memory. White, black
    // and magenta must be matched exactly; the last two need only the nearest entry.
    const uint32_t pixels[5] = {0xFFFFFF, 0x000000, 0xFF00FF, 0x808080, 0x123456};
    BITMAPINFO in{};
    in.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 5, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    ASSERT_EQ(SetDIBits(display, bitmap, 0, 1, pixels, &in, DIB_RGB_COLORS), 1);
    // BITMAPINFO has room for one colour, but an 8-bit read writes a table of 256 behind the
    // header.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } out{};
    out.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 5, 1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    // Five indexes are padded to a row of 8 bytes.
    BYTE indexes[8] = {};
    ASSERT_EQ(GetDIBits(display, bitmap, 0, 1, indexes, reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS), 1);
    // Puts a table entry into the same 0xRRGGBB form as pixels, so the two compare directly.
    const auto colourOf = [&](BYTE i) {
        const RGBQUAD& q = out.colours[i];
        return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
    };
    EXPECT_EQ(colourOf(indexes[0]), 0xFFFFFFu);
    EXPECT_EQ(colourOf(indexes[1]), 0x000000u);
    EXPECT_EQ(colourOf(indexes[2]), 0xFF00FFu);
    // Any other colour: no entry of the table is nearer than the one chosen.
    const auto distance = [](uint32_t a, uint32_t b) {
        int d = 0;
        // Squared distance over the three channels, one byte per shift. The largest sum is 3 * 255
        // * 255 = 195075, well inside an int.
        for (int s = 0; s < 24; s += 8) {
            const int c = int(a >> s & 0xFF) - int(b >> s & 0xFF);
            d += c * c;
        }
        return d;
    };
    // Comparing with >= lets equally near entries pass, so the test does not fix which of them is
    // chosen.
    for (int k : {3, 4})
        for (int i = 0; i < 256; ++i)
            ASSERT_GE(distance(colourOf(BYTE(i)), pixels[k]), distance(colourOf(indexes[k]), pixels[k])) << k << " " << i;
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    EXPECT_EQ(DeleteDC(display), TRUE);
}

TEST(GdiPictureTest, ARealisedPaletteGivesSetDibitsItsColoursAndPaletteColoursLandExactly)
{
    std::mt19937 random(256);
    // LOGPALETTE brings the first entry, and 255 more make 256.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        logical->palPalEntry[i] = PALETTEENTRY{BYTE(random()), BYTE(random()), BYTE(random()), PC_NOCOLLAPSE};
    HPALETTE palette = CreatePalette(logical);
    ASSERT_NE(palette, nullptr);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(display);
    EXPECT_EQ(SelectPalette(dc, palette, FALSE), GetStockObject(kDefaultPalette));
    EXPECT_EQ(RealizePalette(dc), 256u);
    HBITMAP bitmap = CreateCompatibleBitmap(display, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    // An 8-bit DIB whose table is the palette: every pixel takes its entry's colour.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    // Top-down and 16 wide, so index i lands at x = i % 16, y = i / 16. Rows of 16 bytes need no
    // padding.
    info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16, -16, 1, 8, BI_RGB, 0, 0, 0, 0, 256};
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = logical->palPalEntry[i];
        // PALETTEENTRY has red first and RGBQUAD blue first, so the fields are matched by name.
        info.colours[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    BYTE indexes[256];
    // 7 shares no factor with 256, so the products modulo 256 visit each entry once. Pixel 37, for
    // example, takes 259 - 256 = entry 3.
    for (int i = 0; i < 256; ++i)
        indexes[i] = BYTE(i * 7);
    ASSERT_EQ(SetDIBits(dc, bitmap, 0, 16, indexes, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 16);
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = logical->palPalEntry[indexes[i]];
        ASSERT_EQ(GetPixel(dc, i % 16, i / 16), RGB(e.peRed, e.peGreen, e.peBlue)) << i;
    }
    // The same through the palette's indexes (DIB_PAL_COLORS: the table holds WORD indexes).
    struct {
        BITMAPINFOHEADER header;
        WORD indexes[256];
    } byIndex{};
    byIndex.header = info.header;
    // The table runs backwards to tell a lookup through it from direct use of the pixel as a
    // palette index: pixel 0 has index 0, whose slot holds 255, so it must get entry 255.
    for (int i = 0; i < 256; ++i)
        byIndex.indexes[i] = WORD(255 - i);
    ASSERT_EQ(SetDIBits(dc, bitmap, 0, 16, indexes, reinterpret_cast<BITMAPINFO*>(&byIndex), DIB_PAL_COLORS), 16);
    const PALETTEENTRY& last = logical->palPalEntry[255];
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(last.peRed, last.peGreen, last.peBlue));
    // Entry 7 by PALETTERGB and by PALETTEINDEX.
    const PALETTEENTRY& seven = logical->palPalEntry[7];
    const COLORREF colour = RGB(seven.peRed, seven.peGreen, seven.peBlue);
    EXPECT_EQ(SetPixel(dc, 3, 3, PALETTERGB(seven.peRed, seven.peGreen, seven.peBlue)), colour);
    EXPECT_EQ(SetPixel(dc, 4, 3, PALETTEINDEX(7)), colour);
    EXPECT_EQ(GetPixel(dc, 4, 3), colour);
    EXPECT_EQ(GetNearestPaletteIndex(palette, colour) < 256, true);
    // Without a buffer the call returns the palette's size and ignores the range; with one it
    // returns the number of entries copied.
    EXPECT_EQ(GetPaletteEntries(palette, 7, 1, nullptr), 256u);
    PALETTEENTRY got{};
    EXPECT_EQ(GetPaletteEntries(palette, 7, 1, &got), 1u);
    EXPECT_EQ(got.peFlags, PC_NOCOLLAPSE);
    SelectObject(dc, old);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    // The context still holds the palette, so it has to go before the palette can be deleted.
    EXPECT_EQ(DeleteDC(dc), TRUE);
    EXPECT_EQ(DeleteDC(display), TRUE);
    EXPECT_EQ(DeleteObject(palette), TRUE);
}

TEST(GdiPictureTest, AnIconsMaskAndColoursReadBackAndDrawAsAndThenXor)
{
    std::mt19937 random(32);
    // 32 pixels take 128 bytes a row in colour and 4 bytes in the mask, both already multiples of
    // 4.
    std::vector<BYTE> colour(32 * 32 * 4), mask(4 * 32);
    for (BYTE& b : colour)
        b = BYTE(random());
    // The fourth byte of each pixel is cleared, as the read-back below compares whole rows, that
    // byte included.
    for (size_t i = 3; i < colour.size(); i += 4)
        colour[i] = 0;
    for (BYTE& b : mask)
        b = BYTE(random());
    HICON icon = CreateIcon(nullptr, 32, 32, 1, 32, mask.data(), colour.data());
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // The two bitmaps handed out in info belong to the test, which deletes them at the end.
    ASSERT_EQ(GetIconInfo(icon, &info), TRUE);
    // The colours as 32-bit DIB rows, top down.
    BITMAPINFO read{};
    read.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<BYTE> rows(colour.size());
    ASSERT_EQ(GetDIBits(nullptr, info.hbmColor, 0, 32, rows.data(), &read, DIB_RGB_COLORS), 32);
    EXPECT_EQ(rows, colour);
    std::vector<BYTE> maskRows(mask.size());
    ASSERT_EQ(GetBitmapBits(info.hbmMask, LONG(maskRows.size()), maskRows.data()), LONG(mask.size()));
    EXPECT_EQ(maskRows, mask);
    // Drawn over a known background: background AND mask, then XOR colour.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO section{};
    section.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 40, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    HBITMAP target = CreateDIBSection(dc, &section, DIB_RGB_COLORS, &p, nullptr, 0);
    auto* pixels = static_cast<uint32_t*>(p);
    for (int i = 0; i < 40 * 40; ++i)
        pixels[i] = random() & 0xFFFFFF;
    // A copy is needed because the drawing overwrites the background in place.
    const std::vector<uint32_t> before(pixels, pixels + 40 * 40);
    HGDIOBJ old = SelectObject(dc, target);
    // Width and height of 0 without DI_DEFAULTSIZE draw the icon at its own 32 x 32.
    ASSERT_EQ(DrawIconEx(dc, 5, 6, icon, 0, 0, 0, nullptr, DI_NORMAL), TRUE);
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            uint32_t want = before[size_t(y) * 40 + x];
            // The icon covers x 5 to 36 and y 6 to 37. Outside it the wanted value stays the old
            // background, so stray writes count as wrong too.
            if (x >= 5 && x < 37 && y >= 6 && y < 38) {
                const int ix = x - 5, iy = y - 6;
                // A set mask bit keeps the background and a clear one blacks it out before the
                // XOR. The leftmost pixel is the top bit: ix = 10 is byte 1, bit 0x80 >> 2 = 0x20.
                const bool keep = mask[size_t(iy) * 4 + ix / 8] & (0x80 >> (ix % 8));
                uint32_t c;
                std::memcpy(&c, &colour[(size_t(iy) * 32 + ix) * 4], 4);
                want = (keep ? want : 0) ^ c;
            }
            wrong += (pixels[size_t(y) * 40 + x] & 0xFFFFFF) != (want & 0xFFFFFF);
        }
    EXPECT_EQ(wrong, 0);
    // A copy made from the two bitmaps is the same icon.
    HICON again = CreateIconIndirect(&info);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::memcmp(GDI_Icon(again)->colour, colour.data(), colour.size()), 0);
    EXPECT_EQ(std::memcmp(GDI_Icon(again)->mask, mask.data(), mask.size()), 0);
    // target must be out of the context before the loop can delete it.
    SelectObject(dc, old);
    for (HBITMAP b : {target, info.hbmColor, info.hbmMask})
        EXPECT_EQ(DeleteObject(b), TRUE);
    EXPECT_EQ(DeleteDC(dc), TRUE);
    EXPECT_EQ(DestroyIcon(again), TRUE);
    EXPECT_EQ(DestroyIcon(icon), TRUE);
}

TEST(GdiPictureTest, MaskFieldsWiderThanEightBitsKeepTheirTopEightBits)
{
    // 2-10-10-10: red 1023, green 512, blue 3 -> 255, 128, 0 (the fields' top eight bits).
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{{sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0}, {0x3FF00000, 0x000FFC00, 0x000003FF}};
    // Ten bits become eight by dropping two: 1023 >> 2 = 255, 512 >> 2 = 128, 3 >> 2 = 0. Blue
    // tells cutting from rounding, since 3 * 255 / 1023 is about 0.75 and would round to 1.
    const DWORD pixel = 1023u << 20 | 512u << 10 | 3u;
    HBITMAP bitmap = CreateDIBitmap(nullptr, &info.header, CBM_INIT, &pixel, reinterpret_cast<BITMAPINFO*>(&info),
                                    DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    BYTE out[4] = {};
    ASSERT_EQ(GetBitmapBits(bitmap, 4, out), 4);
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(out[1], 128);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
}

TEST(GdiPictureTest, GetObjectDescribesBitmapsFontsAndPalettesAndRefusesTheRest)
{
    HDC screen = CreateCompatibleDC(nullptr);
    HDC displayDc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP display = CreateCompatibleBitmap(displayDc, 7, 5);
    ASSERT_NE(display, nullptr);
    // With no buffer the call returns the size it needs.
    EXPECT_EQ(GetObjectW(display, 0, nullptr), int(sizeof(BITMAP)));
    BITMAP b{};
    ASSERT_EQ(GetObjectW(display, sizeof b, &b), int(sizeof(BITMAP)));
    EXPECT_EQ(b.bmType, 0);
    EXPECT_EQ(b.bmWidth, 7);
    EXPECT_EQ(b.bmHeight, 5);
    // Seven pixels of 4 bytes each.
    EXPECT_EQ(b.bmWidthBytes, 28);
    EXPECT_EQ(b.bmPlanes, 1);
    EXPECT_EQ(b.bmBitsPixel, 32);
    EXPECT_EQ(GetObjectW(display, sizeof b - 1, &b), 0) << "too small";
    // A bottom-up DIB section of 8 bits and odd width: rows padded to 4 bytes.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD table[256];
    } info{{sizeof(BITMAPINFOHEADER), 5, 3, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, {}};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(GetObjectW(section, sizeof b, &b), int(sizeof(BITMAP)));
    EXPECT_EQ(b.bmWidth, 5);
    EXPECT_EQ(b.bmHeight, 3);
    EXPECT_EQ(b.bmWidthBytes, 8);
    EXPECT_EQ(b.bmBitsPixel, 8);

    // Zeroed first, so the bytes after the name are defined and the whole struct can be compared
    // below.
    LOGFONTW request{};
    request.lfHeight = -13;
    request.lfWeight = FW_BOLD;
    request.lfItalic = 1;
    std::memcpy(request.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
    HFONT font = CreateFontIndirectW(&request);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(GetObjectW(font, 0, nullptr), int(sizeof(LOGFONTW)));
    LOGFONTW back{};
    ASSERT_EQ(GetObjectW(font, sizeof back, &back), int(sizeof(LOGFONTW)));
    EXPECT_EQ(std::memcmp(&back, &request, sizeof back), 0);
    // A shorter buffer takes the fixed fields and as much of the name as fits.
    LOGFONTW part{};
    // The fixed fields are five LONGs and eight BYTEs, 28 bytes; 4 more hold two characters, "De".
    // Slot 2 is still 0 from the initialisation, so nothing was written past the given size.
    ASSERT_EQ(GetObjectW(font, 28 + 4, &part), 32);
    EXPECT_EQ(part.lfHeight, -13);
    EXPECT_EQ(part.lfFaceName[0], u'D');
    EXPECT_EQ(part.lfFaceName[2], 0);
    // One byte less would cut into the fixed fields, and that is refused.
    EXPECT_EQ(GetObjectW(font, 27, &part), 0);

    // Two structs of 8 bytes give 16 in a row: 4 for version and count, then 12 for exactly three
    // entries.
    LOGPALETTE three[2]{};
    three[0].palVersion = 0x300;
    three[0].palNumEntries = 3;
    HPALETTE palette = CreatePalette(three);
    ASSERT_NE(palette, nullptr);
    WORD count = 0;
    // A palette is described by its entry count alone, as a WORD of 2 bytes.
    ASSERT_EQ(GetObjectW(palette, sizeof count, &count), 2);
    EXPECT_EQ(count, 3);

    EXPECT_EQ(GetObjectW(screen, sizeof b, &b), 0) << "a context has no description here";
    ASSERT_EQ(DeleteObject(display), TRUE);
    EXPECT_EQ(GetObjectW(display, sizeof b, &b), 0) << "a stale handle";
    EXPECT_EQ(GetObjectW(nullptr, sizeof b, &b), 0);
    DeleteObject(section);
    DeleteObject(font);
    DeleteObject(palette);
    DeleteDC(screen);
    DeleteDC(displayDc);
}
