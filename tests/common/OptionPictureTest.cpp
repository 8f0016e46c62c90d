// Option pictures made into icons: the colour pixels and the top-down mask of the icon against
// ImageMagick's reading of the same picture written as BMP files; refused pictures; icons of a
// model's option list and what the list's release leaves behind; the icon the model compiler makes
// of a bitmap file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DddModels.h"
#include "GdiPicture.h"
#include "PrinterFixture.h"
#include "ddm_OptionList.h"
#include "ddm_Picture.h"
#include "support/MagickReferee.h"
#include "support/ScratchDir.h"

namespace {

// A picture with the sizes needed to find its parts, which lie back to back: the header, the
// colour table at 40, the colour rows at 40 + tableBytes, and the mask another colourBytes further
// on.
struct Dib {
    std::vector<BYTE> bytes;
    DWORD headerSize = 40;
    DWORD tableBytes = 0;
    DWORD colourBytes = 0;
};

// Overwrites four bytes in the machine's byte order, which must be little-endian to suit the DIB
// and BMP fields. The vector is not grown, so at + 4 has to lie within it.
void put32(std::vector<BYTE>& v, size_t at, DWORD x)
{
    std::memcpy(&v[at], &x, 4);
}

// A packed DIB of width x rows at `bits` bits per pixel (height field 2 x rows): a table of
// distinct colours, indexes (3x + 5y) mod colours, a mask with a diagonal and a border.
Dib makeDib(int width, int rows, int bits, DWORD clrUsed = 0)
{
    Dib d;
    // 24-bit pixels carry their own colours and need no table. Otherwise clrUsed gives the table
    // length, and 0 means the full set, such as 256 at 8 bits.
    const DWORD colours = bits == 24 ? 0 : clrUsed != 0 ? clrUsed : 1u << bits;
    // Rows are padded to whole 4-byte units: 32 pixels at 4 bits take 16 bytes, and 33 pixels at 1
    // bit take 8.
    const DWORD stride = (DWORD(width) * bits + 31) / 32 * 4;
    d.tableBytes = colours * 4;
    d.colourBytes = stride * DWORD(rows);
    const DWORD maskStride = (DWORD(width) + 31) / 32 * 4;
    // Everything starts as zero, which the packed pixels and mask bits rely on because they are
    // only ORed in. A 32 x 32 picture at 4 bits comes to 40 + 64 + 512 + 128 = 744 bytes.
    d.bytes.assign(40 + d.tableBytes + d.colourBytes + maskStride * DWORD(rows), 0);
    put32(d.bytes, 0, 40);
    put32(d.bytes, 4, DWORD(width));
    // An icon's header counts the colour rows and the mask rows together, hence twice the height.
    put32(d.bytes, 8, DWORD(2 * rows));
    // One plane, then the bit count; both are 16-bit fields whose high bytes stay zero.
    d.bytes[12] = 1;
    d.bytes[14] = static_cast<BYTE>(bits);
    put32(d.bytes, 32, clrUsed);
    for (DWORD i = 0; i < colours; ++i) {
        // Table entries are stored blue, green, red. The green value 255 - i differs for each of
        // up to 256 entries, so no two colours are alike even where the other two wrap round.
        d.bytes[40 + 4 * i] = static_cast<BYTE>(i * 37);
        d.bytes[40 + 4 * i + 1] = static_cast<BYTE>(255 - i);
        d.bytes[40 + 4 * i + 2] = static_cast<BYTE>(i * 11 + 3);
    }
    BYTE* pixels = d.bytes.data() + 40 + d.tableBytes;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            // The height is positive, so row 0 in memory is the bottom row of the picture.
            BYTE* row = pixels + size_t(y) * stride;
            const DWORD index = colours == 0 ? 0 : DWORD(3 * x + 5 * y) % colours;
            // Below 8 bits the leftmost pixel sits in the highest bits of its byte: at 4 bits
            // pixel 3 is the low half of byte 1, and at 1 bit it is shifted left by 4.
            if (bits == 8)
                row[x] = static_cast<BYTE>(index);
            else if (bits == 4)
                row[x / 2] |= static_cast<BYTE>(index << (x % 2 == 0 ? 4 : 0));
            else if (bits == 1)
                row[x / 8] |= static_cast<BYTE>(index << (7 - x % 8));
            else {
                // Blue, green and red again, each varying differently with x and y so that a swap
                // of axes or channels would show.
                row[3 * x] = static_cast<BYTE>(x * 8);
                row[3 * x + 1] = static_cast<BYTE>(y * 8);
                row[3 * x + 2] = static_cast<BYTE>(x + y);
            }
        }
    BYTE* mask = pixels + d.colourBytes;
    // The border runs only along the left column and the last stored row, so the pattern looks
    // different upside down and a mask that was not turned over would fail the comparison. Pixel 9
    // of a row is bit 0x40 of its second byte.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (x == y || x == 0 || y == rows - 1 || (x + 2 * y) % 7 == 0)
                mask[maskStride * DWORD(y) + DWORD(x) / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    return d;
}

// A BMP file of the given header, table and rows; the file header is 14 bytes.
std::vector<BYTE> bmpFile(const BYTE* header, DWORD headerBytes, const BYTE* table, DWORD tableBytes, const BYTE* rows,
                          DWORD rowBytes, LONG height)
{
    // The pieces are joined without checks: the header must be at least 40 bytes for the fields
    // patched below, and rowBytes must cover the given height.
    std::vector<BYTE> f(14 + headerBytes + tableBytes + rowBytes, 0);
    f[0] = 'B';
    f[1] = 'M';
    put32(f, 2, DWORD(f.size()));
    // Where the pixel rows begin, counted from the start of the file.
    put32(f, 10, 14 + headerBytes + tableBytes);
    std::memcpy(&f[14], header, headerBytes);
    // The header copied from an icon picture holds the doubled height, but only one set of rows
    // follows here, so the true height replaces it.
    put32(f, 14 + 8, DWORD(height));
    // The image size may be 0 for uncompressed rows, which spares working it out for the colours
    // and the mask separately.
    put32(f, 14 + 20, 0);
    std::memcpy(&f[14 + headerBytes], table, tableBytes);
    std::memcpy(&f[14 + headerBytes + tableBytes], rows, rowBytes);
    return f;
}

// ImageMagick's RGB pixels of a BMP file, top row first.
std::vector<uint8_t> magickRgb(const ScratchDir& dir, const std::vector<BYTE>& bmp, int* w, int* h)
{
    const std::string in = dir.path("picture.bmp");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before ImageMagick opens it. Each call overwrites the previous picture.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    return MagickReadRgb(dir, in, w, h);
}

// An item's option list on a printer of a model the test compiled; null when it cannot be built.
struct CompiledOptions {
    // The list is built last, from the handle, context and buffers set up before it, so the
    // members must stay declared in this order. The buffers are left zeroed and no resource module
    // is passed.
    CompiledOptions(const std::u16string& name, const std::string& file, WORD item)
        : printer(name, DddModels::get().path(file)), c(printer.handle), devmode(DDM_DEVMODE_SIZE),
          printerData(DDM_PRINTERDATA_SIZE),
          list(c.context == nullptr ? nullptr
                                    : ddm_BuildOptionListChecked(printer.handle, c.context, item, nullptr, 0, nullptr,
                                                                 devmode.data(), printerData.data(), nullptr))
    {
    }
    Printer printer;
    Context c;
    std::vector<BYTE> devmode, printerData;
    // Not freed by this struct: the tests release it themselves to check the result and the
    // objects that remain.
    DdmOptionList* list;
};

}  // namespace

TEST(OptionPictureTest, IconsHoldTheDibsPixelsAndItsMaskTopDown)
{
    ScratchDir dir;
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const Dib d = makeDib(32, 32, bits);
        HICON icon = nullptr;
        HPALETTE palette = nullptr;
        ASSERT_EQ(ddm_CreateIconFromDib(nullptr, d.bytes.data(), DWORD(d.bytes.size()), &icon, &palette), 1);
        const GdiIcon* record = GDI_Icon(icon);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->width, 32);
        ASSERT_EQ(record->height, 32);
        // Whatever the depth of the source, the icon is kept at the display's depth.
        ASSERT_EQ(record->bitCount, kDisplayBitsPerPixel);

        // The colour image as ImageMagick reads it.
        int w = 0, h = 0;
        const std::vector<uint8_t> rgb =
            magickRgb(dir, bmpFile(d.bytes.data(), 40, d.bytes.data() + 40, d.tableBytes, d.bytes.data() + 40 + d.tableBytes,
                                   d.colourBytes, 32),
                      &w, &h);
        ASSERT_EQ(rgb.size(), 32u * 32 * 3);
        // Differences are counted and checked once, so a broken picture gives one number instead
        // of up to 1024 failures.
        int wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The icon's rows run from the top like ImageMagick's, but its pixels take 4 bytes
                // with blue first, so p[2] is compared with the red q[0].
                const BYTE* p = record->colour + size_t(y) * record->stride + 4 * x;
                const uint8_t* q = &rgb[(size_t(y) * 32 + x) * 3];
                wrong += p[2] != q[0] || p[1] != q[1] || p[0] != q[2];
            }
        EXPECT_EQ(wrong, 0);

        // The mask as a 1-bit BMP of black (0) and white (1).
        std::vector<BYTE> maskHeader(d.bytes.begin(), d.bytes.begin() + 40);
        // The copied header becomes that of a 1-bit picture with two colours; the width stays and
        // bmpFile corrects the height.
        maskHeader[14] = 1;
        put32(maskHeader, 32, 2);
        const BYTE blackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        const std::vector<uint8_t> maskRgb =
            magickRgb(dir, bmpFile(maskHeader.data(), 40, blackWhite, 8, d.bytes.data() + 40 + d.tableBytes + d.colourBytes,
                                   4 * 32, 32),
                      &w, &h);
        ASSERT_EQ(maskRgb.size(), 32u * 32 * 3);
        wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The leftmost pixel is the top bit of its byte, so pixel 10 is bit 5 of byte 1.
                const bool set = (record->mask[size_t(y) * record->maskStride + x / 8] >> (7 - x % 8)) & 1;
                // Black and white have equal channels, so looking at red is enough.
                wrong += set != (maskRgb[(size_t(y) * 32 + x) * 3] != 0);
            }
        EXPECT_EQ(wrong, 0);

        // A 256-colour picture carries the palette of its table.
        if (bits == 8) {
            // Entry 5 starts at byte 60 of the picture: blue 185, green 250, red 58. The palette
            // lists red first, so the offsets are crossed over.
            const GdiPalette* p = GDI_Palette(palette);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(p->count, 256);
            EXPECT_EQ(p->entries[5].peRed, d.bytes[40 + 4 * 5 + 2]);
            EXPECT_EQ(p->entries[5].peBlue, d.bytes[40 + 4 * 5]);
            // The palette and the icon belong to the caller and are released separately.
            EXPECT_EQ(DeleteObject(palette), TRUE);
        } else {
            EXPECT_EQ(palette, nullptr);
        }
        EXPECT_EQ(DestroyIcon(icon), TRUE);
    }
    // These are totals for the process, not differences, so they also depend on earlier tests
    // having released their objects.
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_ICON), 0);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), 0);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_PALETTE), 0);
    EXPECT_EQ(GDI_OpenContexts(), 0);
}

TEST(OptionPictureTest, PicturesTooLargeOrOverrunningTheirDataAreRefused)
{
    // Each case gives a picture, the bytes to take off its end and the verdict expected from both
    // the check and the icon creation. "The colour table cut" keeps 52 of its 1076 bytes: far less
    // than the table its header calls for.
    struct Case {
        const char* what;
        Dib dib;
        int cut; // bytes taken off the end
        int usable;
    } cases[] = {
        {"32 x 32 at 4 bits", makeDib(32, 32, 4), 0, 1},
        {"1 x 1 at 24 bits", makeDib(1, 1, 24), 0, 1},
        {"16 colours used of 8 bits", makeDib(8, 8, 8, 16), 0, 1},
        {"33 pixels wide", makeDib(33, 32, 1), 0, 0},
        {"33 rows after halving", makeDib(32, 33, 1), 0, 0},
        {"the mask's last byte missing", makeDib(32, 32, 4), 1, 0},
        {"the mask missing", makeDib(32, 32, 4), 4 * 32, 0},
        {"the colour table cut", makeDib(8, 1, 8), 256 * 4, 0},
        {"a header alone", makeDib(1, 1, 1), 0, 1},
    };
    // The index refers to the last row of the table above and must follow if rows are added before
    // it.
    cases[8].dib.bytes.resize(30); // a 40-byte header in 30 bytes
    cases[8].usable = 0;
    for (Case& k : cases) {
        const DWORD bytes = DWORD(k.dib.bytes.size()) - DWORD(k.cut);
        EXPECT_EQ(ddm_IsUsablePicture(k.dib.bytes.data(), bytes), k.usable) << k.what;
        HICON icon = nullptr;
        HPALETTE palette = nullptr;
        // Allocations of exactly the given size, so that ASan sees any read past them.
        std::vector<BYTE> exact(k.dib.bytes.begin(), k.dib.bytes.begin() + bytes);
        // Creation has to agree with the check for every case, and must leave the icon null when
        // it refuses.
        EXPECT_EQ(ddm_CreateIconFromDib(nullptr, exact.data(), bytes, &icon, &palette), k.usable) << k.what;
        EXPECT_EQ(icon != nullptr, k.usable != 0) << k.what;
        DestroyIcon(icon);
    }
    std::vector<BYTE> odd = makeDib(4, 4, 4).bytes;
    odd[14] = 16; // 16 bits per pixel
    EXPECT_EQ(ddm_IsUsablePicture(odd.data(), DWORD(odd.size())), 0);
    odd = makeDib(4, 4, 4).bytes;
    // Read as a signed number this is -8, the doubled height of 4 rows with the sign turned.
    put32(odd, 8, 0xFFFFFFF8); // a top-down height
    EXPECT_EQ(ddm_IsUsablePicture(odd.data(), DWORD(odd.size())), 0);
    EXPECT_EQ(ddm_IsUsablePicture(nullptr, 100), 0);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_ICON), 0);
}

TEST(OptionPictureTest, AModelsOptionPicturesBecomeIconsAndARefusedOneLeavesNone)
{
    // Two digits a byte, high half first, as the model's "bytes hex" expects: 0x4F gives "4F".
    auto hex = [](const std::vector<BYTE>& bytes) {
        static const char digits[] = "0123456789ABCDEF";
        std::string s;
        for (BYTE b : bytes) {
            s += digits[b >> 4];
            s += digits[b & 15];
        }
        return s;
    };
    // Three options for item 270: a usable 256-colour picture, one that is 40 pixels wide, and one
    // with no picture at all. The bad picture still compiles because it is given as raw bytes, so
    // the refusal happens when the list is built.
    const std::string model = "file \"pictures.ddd\" {\n identifier \"pictures\" version \"V:1.0.0\" format 5632"
                              " model \"Picture Printer\"\n"
                              " record 4 270 { name \"Color Mode\" control 2 default 1 options [1001 1002 1003] }\n"
                              " record 14 1001 { name \"Gray\" value value 8 1 data 1801 }\n"
                              " record 14 1002 { name \"Color\" value value 8 2 data 1802 }\n"
                              " record 14 1003 { name \"Plain\" value value 8 3 }\n"
                              " record 18 1801 { bytes hex " +
                              hex(makeDib(32, 32, 8).bytes) + " }\n record 18 1802 { bytes hex " +
                              hex(makeDib(40, 32, 1).bytes) + " }\n}\n";
    std::string error;
    ASSERT_TRUE(DddModels::get().compile(model, &error)) << error;
    {
        const CompiledOptions options(u"Pictures", "pictures.ddd", 270);
        DdmOptionList* list = options.list;
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, 3);
        EXPECT_NE(ddm_GetOptionIcon(list, 0), nullptr);
        EXPECT_NE(ddm_GetOptionExtra(list, 0), nullptr); // 256 colours: its palette
        EXPECT_EQ(ddm_GetOptionIcon(list, 1), nullptr);  // 40 pixels wide: refused
        EXPECT_EQ(ddm_GetOptionIcon(list, 2), nullptr);
        // Two options carry pictures but only one icon exists, so the refused picture left nothing
        // half made.
        EXPECT_EQ(GDI_LiveObjects(GDI_KIND_ICON), 1);
        // Releases the icon and palette along with the entries; the counts below depend on it.
        EXPECT_EQ(ddm_FreeOptionList(list), 1);
    }
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_ICON), 0);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_PALETTE), 0);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), 0);
    EXPECT_EQ(GDI_OpenContexts(), 0);
}

// An option's icon a model names by a bitmap file: the file's pixels as ImageMagick reads them and a
// mask that hides none of them; a file wider than an icon is a compile error.
TEST(OptionPictureTest, ABitmapFileBecomesAnOptionIconWithEveryPixelShown)
{
    ScratchDir dir;
    const std::string file = dir.path("margins.bmp"), wide = dir.path("wide.bmp");
    // A vertical gradient with an off-centre rectangle, so that flipped rows or exchanged channels
    // would change pixels. The command must succeed, which needs ImageMagick's convert on the
    // path.
    ASSERT_EQ(std::system(("convert -size 32x32 gradient:'#2050d0'-'#f0c020' -fill '#c02020' -draw 'rectangle 4,6 12,20' "
                           "-type TrueColor BMP3:'" + file + "'")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("convert -size 40x32 xc:white -type TrueColor BMP3:'" + wide + "'").c_str()), 0);
    // Both pictures go into a model of the same name, so the good one is compiled under the name
    // the refused one used. Here "bytes" is followed by a file path instead of hex digits.
    const auto model = [](const std::string& picture) {
        return "file \"bitmapicon.ddd\" {\n identifier \"bitmapicon\" version \"V:1.0.0\" format 5632"
               " model \"Picture Printer\"\n"
               " record 4 383 { name \"Margin option\" control 2 default 1 options [1001] }\n"
               " record 14 1001 { name \"Within the margins\" value value 8 0 data 1801 }\n"
               " record 18 1801 { bytes \"" + picture + "\" }\n}\n";
    };
    std::string error;
    // Unlike raw hex bytes, a bitmap file is checked for its size by the compiler, and the message
    // has to state the limit.
    EXPECT_FALSE(DddModels::get().compile(model(wide), &error));
    EXPECT_NE(error.find("32 pixels"), std::string::npos) << error;
    ASSERT_TRUE(DddModels::get().compile(model(file), &error)) << error;
    {
        const CompiledOptions options(u"Bitmap icon", "bitmapicon.ddd", 383);
        DdmOptionList* list = options.list;
        ASSERT_NE(list, nullptr);
        const GdiIcon* icon = GDI_Icon(ddm_GetOptionIcon(list, 0));
        ASSERT_NE(icon, nullptr);
        ASSERT_EQ(icon->width, 32);
        ASSERT_EQ(icon->height, 32);
        int w = 0, h = 0;
        // ImageMagick reads the original file, so the comparison covers both the compiler's
        // conversion and the making of the icon.
        const std::vector<uint8_t> rgb = MagickReadRgb(dir, file, &w, &h);
        ASSERT_EQ(rgb.size(), 32u * 32 * 3);
        int wrong = 0, hidden = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const BYTE* p = icon->colour + size_t(y) * icon->stride + 4 * x;
                const uint8_t* q = &rgb[(size_t(y) * 32 + x) * 3];
                wrong += p[2] != q[0] || p[1] != q[1] || p[0] != q[2];
                // A set mask bit lets the background through, so every bit must be 0 for the whole
                // picture to show.
                hidden += (icon->mask[size_t(y) * icon->maskStride + x / 8] >> (7 - x % 8)) & 1;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(hidden, 0);
        EXPECT_EQ(ddm_FreeOptionList(list), 1);
    }
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_ICON), 0);
}
