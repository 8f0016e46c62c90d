// Palettes, display bitmaps from DIBs and icons in the GDI handle table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GdiPicture.h"

namespace {

std::vector<BYTE> logPalette(int count)
{
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (count > 0 ? count : 1));
    auto* p = reinterpret_cast<LOGPALETTE*>(storage.data());
    p->palVersion = 0x300;
    p->palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i)
        p->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i), 0, static_cast<BYTE>(255 - i), 0};
    return storage;
}

}  // namespace

TEST(GdiPictureTest, APaletteIsRealisedOnlyWhenSelectedAndIsNotDeletedWhileSelected)
{
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(RealizePalette(dc), GDI_ERROR);
    std::vector<BYTE> storage = logPalette(16);
    HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(storage.data()));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GDI_Palette(palette)->entries[3].peBlue, 252);
    EXPECT_EQ(SelectPalette(dc, palette, FALSE), nullptr);
    EXPECT_EQ(RealizePalette(dc), 16u);
    EXPECT_EQ(DeleteObject(palette), FALSE);
    EXPECT_EQ(DeleteDC(dc), TRUE);
    EXPECT_EQ(DeleteObject(palette), TRUE);
    for (int count : {0, 257}) {
        std::vector<BYTE> bad = logPalette(count > 256 ? 1 : 0);
        reinterpret_cast<LOGPALETTE*>(bad.data())->palNumEntries = static_cast<WORD>(count);
        EXPECT_EQ(CreatePalette(reinterpret_cast<LOGPALETTE*>(bad.data())), nullptr) << count;
    }
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_PALETTE), 0);
}

TEST(GdiPictureTest, ADibBecomesTopDownDisplayPixelsOf32Bits)
{
    // 3 x 2 at 4 bits, bottom up: the lower row indexes 1 2 3, the upper row 4 5 6.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < 16; ++i)
        table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i * 2), static_cast<BYTE>(i * 3), 0};
    const BYTE bits[8] = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0};
    HBITMAP bitmap = CreateDIBitmap(nullptr, h, CBM_INIT, bits, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    std::vector<BYTE> pixels(2 * 12, 0xEE);
    ASSERT_EQ(GetBitmapBits(bitmap, LONG(pixels.size()), pixels.data()), 24);
    // Top row: colours 4, 5, 6 as blue, green, red, unused (32 bits a pixel).
    const BYTE top[12] = {4, 8, 12, 0, 5, 10, 15, 0, 6, 12, 18, 0};
    const BYTE bottom[12] = {1, 2, 3, 0, 2, 4, 6, 0, 3, 6, 9, 0};
    EXPECT_EQ(std::memcmp(pixels.data(), top, 12), 0);
    EXPECT_EQ(std::memcmp(pixels.data() + 12, bottom, 12), 0);
    EXPECT_EQ(GetBitmapBits(bitmap, 5, pixels.data()), 5);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    h->biCompression = 1; // run lengths are not read
    EXPECT_EQ(CreateDIBitmap(nullptr, h, CBM_INIT, bits, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
              nullptr);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), 0);
}

TEST(GdiPictureTest, IconsKeepTheirPixelsAndMaskAndRefuseBadShapes)
{
    std::vector<BYTE> colour(4 * 2, 0x5A), mask(4 * 2, 0xC3);
    HICON icon = CreateIcon(nullptr, 1, 2, 1, 24, mask.data(), colour.data());
    ASSERT_NE(icon, nullptr);
    const GdiIcon* record = GDI_Icon(icon);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->stride, 4);
    EXPECT_EQ(record->maskStride, 4);
    EXPECT_EQ(record->colour[7], 0x5A);
    EXPECT_EQ(record->mask[4], 0xC3);
    EXPECT_EQ(CreateIcon(nullptr, 0, 2, 1, 24, mask.data(), colour.data()), nullptr);
    EXPECT_EQ(CreateIcon(nullptr, 1, 2, 2, 24, mask.data(), colour.data()), nullptr);
    EXPECT_EQ(CreateIcon(nullptr, 1, 2, 1, 8, mask.data(), colour.data()), nullptr);
    EXPECT_EQ(CreateIcon(nullptr, 1, 2, 1, 24, nullptr, colour.data()), nullptr);
    EXPECT_EQ(DestroyIcon(icon), TRUE);
    EXPECT_EQ(DestroyIcon(icon), FALSE);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_ICON), 0);
}
