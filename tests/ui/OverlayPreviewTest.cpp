// The overlay page's preview: its sixteen colours and text colour, where the bitmap overlay goes
// (a table worked by hand), and the three preview controls painted on a page as a user sees them
// (written as PNGs into out/ui/ to be looked at).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "DMA_ItemTable.h"
#include "PageFixture.h"
#include "Paint.h"
#include "View.h"
#include "ddm_Value.h"
#include "pic_OverlayPreview.h"
#include "ui_Fonts.h"
#include "ui_SheetAccess.h"
#include "support/ScratchDir.h"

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

namespace {

using namespace page_fixture;

constexpr const char* kPreviewSource = R"(dialog 140
caption "Overlay"
style WS_CHILD | WS_VISIBLE | DS_CONTROL
at 0 0 330 150
control 1451 Static "" 4 4 100 140 WS_VISIBLE
control 1453 Static "" 112 4 100 140 WS_VISIBLE
control 1470 Static "" 220 4 100 140 WS_VISIBLE
)";

// The overlay page's three previews on a page of the test sheet, subclassed as the overlay page
// subclasses them, with the overlay settings a user would choose.
class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(templates_.module, nullptr);
        page_ = pageWindow(templates_.module, open_.ui, 140);
        ASSERT_NE(page_, nullptr);
        // The page's holder, a small dialog of the fixture, grown to show the whole page.
        RECT size{0, 0, 330, 150};
        MapDialogRect(page_, &size);
        SetWindowPos(GetAncestor(page_, GA_ROOT), nullptr, 0, 0, size.right + 16, size.bottom + 40,
                     SWP_NOMOVE | SWP_NOZORDER);
        for (LONG id : {kPicPreviewFramed, kPicPreviewPlain, kPicPreviewSmall}) {
            HWND c = GetDlgItem(page_, id);
            ASSERT_NE(c, nullptr);
            const auto previous = reinterpret_cast<SheetWindowProc>(
                SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&pic_OverlayPreviewProc)));
            open_.sheet.overlayProcPrevious = previous;
        }
        open_.sheet.overlayProcInstalled = &pic_OverlayPreviewProc;
        BYTE* d = open_.ui->current.devmode;
        BYTE* p = open_.ui->current.printerData;
        ASSERT_EQ(ddm_SetValueArg(d, p, 297, DDM_TYPE_STRING, 12, u"Draft"), 0);
        ASSERT_EQ(ddm_SetValueArg(d, p, 299, DDM_TYPE_STRING, 12, u"DRAFT"), 0);
        ASSERT_EQ(ddm_SetValueArg(d, p, 305, DDM_TYPE_STRING, 24, u"DejaVu Sans"), 0);
        ASSERT_EQ(ddm_SetValueArg(d, p, 1857, DDM_TYPE_STRING, 2, u""), 0);
        for (auto [id, value] : std::initializer_list<std::pair<WORD, LONG>>{
                 {7, 1}, {20, 600}, {270, 0}, {301, LONG(RGB(200, 0, 0))}, {302, 1}, {303, 0x202}, {306, 48},
                 {307, 700}, {308, 0}, {311, 300}, {319, 0}, {1287, 0}, {1288, 0}, {1856, 100}})
            open_.setCurrent(id, value);
    }
    void TearDown() override
    {
        if (page_ != nullptr)
            closePage(page_);
        // What the sheet's end frees: the font list the text overlay's lookup made and the
        // framed preview's captured background.
        ui_FreeSheetFonts(&open_.sheet);
        ui_RemoveBitmapNode(&open_.sheet, kPicPreviewFramed);
    }
    // The preview as shown: its client pixels (0xRRGGBB), after a paint.
    std::vector<uint32_t> shown(LONG id, int* w, int* h)
    {
        HWND c = GetDlgItem(page_, id);
        ShowWindow(GetAncestor(page_, GA_ROOT), SW_SHOW);
        ShowWindow(page_, SW_SHOW);
        ShowWindow(c, SW_SHOW);
        // As the overlay page asks for a new picture: the control's rectangle in the page, erased,
        // so that the page's background is painted again under the framed control before it
        // captures it.
        RECT place;
        GetWindowRect(c, &place);
        POINT corner{place.left, place.top}, far{place.right, place.bottom};
        ScreenToClient(page_, &corner);
        ScreenToClient(page_, &far);
        const RECT inPage{corner.x, corner.y, far.x, far.y};
        InvalidateRect(page_, &inPage, TRUE);
        InvalidateRect(c, nullptr, TRUE);
        PLT_PumpMessages();
        RECT r;
        GetClientRect(c, &r);
        *w = r.right;
        *h = r.bottom;
        std::vector<uint32_t> pixels;
        HDC dc = GetDC(c);
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x) {
                const COLORREF v = GetPixel(dc, x, y);
                pixels.push_back((v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF));
            }
        ReleaseDC(c, dc);
        return pixels;
    }
    void writePng(const std::string& name)
    {
        PLT_WriteWindowPng(GetAncestor(page_, GA_ROOT), (outFolder() + name).c_str(), false);
    }

    OpenSheet open_;
    TemplateModule templates_{"Overlay page", {{"preview.dlg", kPreviewSource}, {"dialog.dlg", kDialogSource}}};
    HWND page_ = nullptr;
    ScratchDir dir_;
};

int countColour(const std::vector<uint32_t>& pixels, uint32_t colour)
{
    return int(std::count(pixels.begin(), pixels.end(), colour));
}

TEST_F(PreviewWindow, TheTextOverlayIsDrawnOnThePaperInTheTextColour)
{
    int w = 0, h = 0;
    const std::vector<uint32_t> portrait = shown(kPicPreviewPlain, &w, &h);
    EXPECT_GT(countColour(portrait, 0xC80000), 20) << "the text and its frame in red";
    writePng("overlay-preview-text-portrait.png");
    open_.setCurrent(7, 2);
    open_.setCurrent(1288, 1);
    const std::vector<uint32_t> landscape = shown(kPicPreviewPlain, &w, &h);
    EXPECT_GT(countColour(landscape, 0xC80000), countColour(portrait, 0xC80000)) << "repeated over the page";
    writePng("overlay-preview-text-landscape-tiled.png");
    // Repeating ignores the position code.
    open_.setCurrent(303, 0x303);
    EXPECT_EQ(shown(kPicPreviewPlain, &w, &h), landscape);
    // Colour mode 1 turns the text grey.
    open_.setCurrent(270, 1);
    const std::vector<uint32_t> grey = shown(kPicPreviewPlain, &w, &h);
    EXPECT_EQ(countColour(grey, 0xC80000), 0);
    const uint8_t g = uint8_t((200 * 85) >> 8);
    EXPECT_GT(countColour(grey, uint32_t(g) << 16 | g << 8 | g), 20);
}

TEST_F(PreviewWindow, TheBitmapOverlayGoesBottomRightFor0x303AndTopLeftOtherwise)
{
    // A blue picture of 40 x 20 pixels at 100 pixels a metre: at 210 mm over the paper
    // bitmap's 110 pixels, 40 x 100 / (100 x 1.909) = 20 by 10 preview pixels at 100 %.
    const LONG pw = 40, ph = 20, stride = pw * 3;
    std::vector<BYTE> file(54 + stride * ph);
    file[0] = 'B';
    file[1] = 'M';
    const DWORD off = 54;
    std::memcpy(&file[10], &off, 4);
    const BITMAPINFOHEADER header{40, pw, ph, 1, 24, BI_RGB, 0, 100, 100, 0, 0};
    std::memcpy(&file[14], &header, 40);
    for (LONG i = 0; i < pw * ph; ++i)
        file[54 + 3 * i] = 0xFF;  // blue
    const std::string path = dir_.path("blue.bmp");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const std::u16string windowsPath = PLT_HostPathToWindows(path);
    ASSERT_EQ(ddm_SetValueArg(open_.ui->current.devmode, open_.ui->current.printerData, 1857, DDM_TYPE_STRING,
                              LONG(2 * (windowsPath.size() + 1)), windowsPath.c_str()),
              0);
    struct Case {
        WORD position;
        WORD orientation;
        LONG x, y;  // a pixel inside the picture, from the paper area's corner
        const char* png;
    };
    // Portrait area 106 x 151: 0x303 at x 106 - 20 - 2 = 84, y 151 - 10 - 2 = 139; landscape
    // 151 x 106 (J = 297 / 155): 40 x 100 / (100 x 1.916) = 20, so x 129, y 94 (O = 10).
    const Case cases[] = {
        {0x303, 1, 84 + 10, 139 + 5, "overlay-preview-bitmap-portrait.png"},
        {0x101, 1, 10, 5, nullptr},
        {0x000, 1, 10, 5, nullptr},
        {0x303, 2, 129 + 10, 94 + 5, "overlay-preview-bitmap-landscape.png"},
    };
    for (const Case& c : cases) {
        open_.setCurrent(303, c.position);
        open_.setCurrent(7, c.orientation);
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = shown(kPicPreviewFramed, &w, &h);
        const LONG paperW = c.orientation == 1 ? 110 : 155, paperH = c.orientation == 1 ? 155 : 110;
        const LONG left = (w - paperW) / 2 + 2, top = (h - paperH) / 2 + 2;
        EXPECT_EQ(pixels[size_t(top + c.y) * w + left + c.x], 0x0000FFu) << c.position;
        EXPECT_EQ(countColour(pixels, 0x0000FF), 20 * 10) << c.position;
        if (c.png != nullptr)
            writePng(c.png);
    }
    // Tiles of 20 x 10 cover the paper area whole.
    open_.setCurrent(7, 1);
    open_.setCurrent(1288, 1);
    int w = 0, h = 0;
    const std::vector<uint32_t> tiled = shown(kPicPreviewFramed, &w, &h);
    EXPECT_EQ(countColour(tiled, 0x0000FF), 106 * 151);
    writePng("overlay-preview-bitmap-tiled.png");
}

}  // namespace
