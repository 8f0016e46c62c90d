// The overlay page's preview: its sixteen colours and text colour, where the bitmap overlay goes
// (a table worked by hand), and the preview painted as a user sees it.
#include <gtest/gtest.h>

#include <vector>

#include "DMA_ItemTable.h"
#include "ddm_Value.h"
#include "pic_OverlayPreview.h"

namespace {

TEST(OverlayPreviewTest, ThePictureGoesWhereItsCodeSaysOrTilesAtItsOwnSteps)
{
    // 100 x 50 pixels at 100 pixels a metre, 100 %, 2 mm a preview pixel: R = 50, O = 25 in a
    // paper area of 106 x 151.
    BITMAPINFOHEADER h{40, 100, 50, 1, 24, 0, 0, 100, 100, 0, 0};
    struct Case {
        const char* what;
        LONG width, height, ppm;
        LONG scale;
        WORD position;
        int tile;
        PicPicturePlace want;
    };
    const Case cases[] = {
        {"0x303: bottom right", 100, 50, 100, 100, 0x303, 0, {54, 124, 50, 25, 0, 0}},
        {"0x101: top left", 100, 50, 100, 100, 0x101, 0, {0, 0, 50, 25, 0, 0}},
        {"0x202: centre and middle", 100, 50, 100, 100, 0x202, 0, {27, 62, 50, 25, 0, 0}},
        {"0x301: right, top", 100, 50, 100, 100, 0x301, 0, {54, 0, 50, 25, 0, 0}},
        {"0x103: left, bottom", 100, 50, 100, 100, 0x103, 0, {0, 124, 50, 25, 0, 0}},
        {"code 0: top left", 100, 50, 100, 100, 0, 0, {0, 0, 50, 25, 0, 0}},
        {"code 0x404: top left", 100, 50, 100, 100, 0x404, 0, {0, 0, 50, 25, 0, 0}},
        {"code 0x300: top left", 100, 50, 100, 100, 0x300, 0, {0, 0, 50, 25, 0, 0}},
        {"tiles: 106 / 50 + 1 across, 151 / 25 + 1 down", 100, 50, 100, 100, 0x303, 1, {0, 0, 50, 25, 3, 7}},
        {"tiling at scale 0 places one picture", 100, 50, 100, 0, 0x303, 1, {103, 148, 1, 1, 0, 0}},
        {"no resolution in the file: 3780 a metre", 7560, 3780, 0, 100, 0x101, 0, {0, 0, 100, 50, 0, 0}},
        // A picture smaller than one preview pixel is one pixel: the tiles never divide by 0.
        {"a dot tiles at one pixel", 1, 1, 100, 1, 0, 1, {0, 0, 1, 1, 107, 152}},
    };
    for (const Case& c : cases) {
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biXPelsPerMeter = h.biYPelsPerMeter = c.ppm;
        PicPicturePlace got{};
        pic_PlaceOverlayPicture(&h, c.scale, 2.0, c.position, c.tile, 106, 151, &got);
        EXPECT_EQ(got.x, c.want.x) << c.what;
        EXPECT_EQ(got.y, c.want.y) << c.what;
        EXPECT_EQ(got.width, c.want.width) << c.what;
        EXPECT_EQ(got.height, c.want.height) << c.what;
        EXPECT_EQ(got.cols, c.want.cols) << c.what;
        EXPECT_EQ(got.rows, c.want.rows) << c.what;
    }
}

TEST(OverlayPreviewTest, SixteenColoursTheirTintsAndTheTextColour)
{
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printerData(DDM_PRINTERDATA_SIZE);
    ASSERT_EQ(ddm_SetItemNumber(301, devmode.data(), printerData.data(), LONG(RGB(10, 20, 30))), 0);
    ASSERT_EQ(ddm_SetItemNumber(1287, devmode.data(), printerData.data(), 0), 0);
    PicPreviewColours c{};
    ASSERT_EQ(pic_PreviewColours(devmode.data(), printerData.data(), 0, &c), 1);
    // Index colour 0 is 0x0033FF (red FF, green 33); its tint 128 + c / 2.
    EXPECT_EQ(c.entries[0].peRed, 0xFF);
    EXPECT_EQ(c.entries[0].peGreen, 0x33);
    EXPECT_EQ(c.entries[0].peBlue, 0x00);
    EXPECT_EQ(c.entries[8].peRed, 128 + 0xFF / 2);
    EXPECT_EQ(c.entries[8].peGreen, 128 + 0x33 / 2);
    EXPECT_EQ(c.entries[8].peBlue, 128);
    EXPECT_EQ(c.entries[7].peRed, 10);
    EXPECT_EQ(c.entries[15].peBlue, 128 + 15);
    EXPECT_EQ(c.entries[3].peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ(c.text, PALETTERGB(10, 20, 30));
    // Light text takes the tint; grey mode every entry's grey.
    ASSERT_EQ(ddm_SetItemNumber(1287, devmode.data(), printerData.data(), 1), 0);
    ASSERT_EQ(pic_PreviewColours(devmode.data(), printerData.data(), 1, &c), 1);
    const BYTE g15 = BYTE(((128 + 5 + 128 + 15) * 85 + (128 + 10) * 86) >> 8);
    EXPECT_EQ(c.text, PALETTERGB(g15, g15, g15));
    const BYTE g0 = BYTE(((0xFF + 0) * 85 + 0x33 * 86) >> 8);
    EXPECT_EQ(c.entries[0].peRed, g0);
    EXPECT_EQ(c.entries[0].peGreen, g0);
    EXPECT_EQ(c.entries[0].peBlue, g0);
}

}  // namespace
