// Picture controls on a test page: value pictures by the active item, the option pictures of the
// model's picture records (all, and installed options only), the state icons, the layout
// preview, the colour sample's palette, a clickable picture, and the page painted in a sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommonControls.h"
#include "ControlsFixture.h"
#include "Message.h"
#include "Paint.h"
#include "PropertySheet.h"
#include "ResourceImages.h"
#include "View.h"
#include "bmp_Background.h"
#include "bmp_Control.h"
#include "pic_ColourSample.h"
#include "pic_Layout.h"
#include "pic_OptionPictures.h"
#include "pic_StateIcon.h"
#include "pic_ValuePicture.h"
#include "ui_SummaryTips.h"
#include "support/ui/UiSession.h"
#include "ui_SheetAccess.h"
#include "util_Module.h"

namespace {

// The arguments come in the order blue, green, red, so (0, 0, 255) is red.
std::string dibHex(BYTE blue, BYTE green, BYTE red)
{
    return controls_fixture::solidDibHex(blue, green, red, false);
}

// The page's id must be the same in the page record, in the message context and in the answer to
// kUiMsgPageId, so they all take it from here.
constexpr LONG kPage = 35;
// Must equal the number in the "dialog 400" line of the template below, as the page is created by
// this id.
constexpr LONG kTemplate = 400;

// Control 1186 has a row in the table but no line here: it is made at run time in the place of
// item 3620. The four state icon controls need SS_ICON, because a static control keeps an icon for
// STM_GETICON only with that style.
const char* kSource = R"(dialog 400
caption "Pictures"
style WS_CHILD | DS_CONTROL
at 0 0 300 210
control 3620 Static "" 7 7 60 50
control 1187 Static "" 75 7 60 50
control 1310 Static "" 143 7 60 50
control 1199 Static "" 7 62 20 20 SS_ICON
control 1205 Static "" 30 62 20 20 SS_ICON
control 1508 Static "" 53 62 20 20 SS_ICON
control 1531 Static "" 76 62 20 20 SS_ICON
control 1282 Static "" 100 62 90 40
control 3838 Static "" 200 62 90 120
control 2235 Static "" 7 110 50 30
control 2240 Static "" 75 110 40 40
)";

constexpr BoundItem kColourMode[] = {{270, 3}};
constexpr BoundItem kDuplex[] = {{16, 3}};
// The order counts: the tests select these by index, 0 for the marker item 36921 and 1 for item
// 390.
constexpr BoundItem kSourceKind[] = {{36921, 3}, {390, 3}};
constexpr PictureArgs kLayoutArgs{pic_LayoutPreviewBuilder, 0, nullptr, 0, 1, kPicBackgroundFace, 0};
constexpr PictureArgs kOptionArgs{pic_OptionPictures, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs k3838Args{pic_ValuePicture3838, 0, nullptr, 0, 1, kPicBackgroundFace, 0};
constexpr PictureArgs k2235Args{pic_ValuePicture2235, 0, nullptr, 0, 1, kPicBackgroundFace, 0};
// Has no builder but a fixed bitmap, 5410. The 77 is the command that a click posts to the page,
// which makes this the one clickable picture.
constexpr PictureArgs kClickArgs{nullptr, 5410, nullptr, 77, 1, kPicBackgroundPatternBrush, 0};

// The second column must match the length of the item array in the third. Rows with a null handler
// are served by the default handler of their kind. The first row has no control id and is passed
// over when messages are sent.
constexpr ControlRecord kRows[] = {
    {kUiNone, 0, nullptr, 0, nullptr, nullptr, kUiNone, kUiNone, nullptr},
    {1186, 0, nullptr, 14, pic_LayoutPreviewHandler, &kLayoutArgs, kUiNone, kUiNone, nullptr},
    {1187, 1, kColourMode, 14, nullptr, &kOptionArgs, kUiNone, kUiNone, nullptr},
    {1310, 0, nullptr, 3, bmp_PictureControlHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1199, 0, nullptr, 3, bmp_PictureControlHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1205, 0, nullptr, 3, bmp_PictureControlHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1508, 0, nullptr, 3, bmp_PictureControlHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1531, 0, nullptr, 3, bmp_PictureControlHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1282, 0, nullptr, 3, bmp_PictureControlHandler, nullptr, kUiNone, kUiNone, nullptr},
    {3838, 1, kDuplex, 14, nullptr, &k3838Args, kUiNone, kUiNone, nullptr},
    {2235, 2, kSourceKind, 14, nullptr, &k2235Args, kUiNone, kUiNone, nullptr},
    {2240, 0, nullptr, 14, nullptr, &kClickArgs, kUiNone, kUiNone, nullptr},
};
// Counts the first row without a control as well, since the engine gets the whole table.
constexpr LONG kRowCount = static_cast<LONG>(std::size(kRows));
constexpr ControlSet kControls{kRows, kRowCount, 1, nullptr, nullptr, 0};
inline constexpr PageInfo kInfo{kTemplate, controls_fixture::procedure<kPage>, kPage, 300, 0, nullptr, 0};
constexpr PageRecord kPages[] = {{kPage, &kControls, &kInfo}};

// Returns the address inside kRows and not a copy, so a test can compare it with the pointer
// stored as a window property. An unknown id gives null, so send may be called only with an id
// from the table.
const ControlRecord* row(LONG id)
{
    for (const ControlRecord& r : kRows)
        if (r.controlId == id)
            return &r;
    return nullptr;
}

// The paper model of device class 3 (field 23 = 2) with three picture records: one without
// conditions, one for colour mode 2, one for installed option 4100 = 1; and one whose empty value
// list fails with operator 1 and one whose empty list holds with operator 2.
std::string picturesModel(const std::string& stem, int deviceField)
{
    // Starts from the shared paper model and edits its text, so everything not replaced below
    // stays as that model has it.
    std::string text = paperModelNamed(stem);
    // Replaces the first match only. A missing anchor is reported as a failure and leaves the text
    // as it was, so a change in the base model's wording or spacing shows up here by name.
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    // Field 23 decides how the layout preview behaves: 2 makes it draw layout pictures, 0 makes it
    // show the summary cells with tips.
    replace("  field 23 1\n", "  field 23 " + std::to_string(deviceField) + "\n");
    // Inserts the new records in front of record 4 7 and writes that line's start again at the
    // end, so the original record survives. A placement is x, y and the bitmap record, so 902 puts
    // the green bitmap 1202 at (32, 0). The colours are red, green, blue, yellow and cyan in the
    // order of their ids, so a wrong pick can be told from its pixels.
    replace("  record 4 7 {",
            "  record 12 1201 { format 1 dib hex " + dibHex(0, 0, 255) + " }\n"
            "  record 12 1202 { format 1 dib hex " + dibHex(0, 255, 0) + " }\n"
            "  record 12 1203 { format 1 dib hex " + dibHex(255, 0, 0) + " }\n"
            "  record 12 1204 { format 1 dib hex " + dibHex(0, 255, 255) + " }\n"
            "  record 12 1205 { format 1 dib hex " + dibHex(255, 255, 0) + " }\n"
            "  record 9 901 { conditions [] placement (0 0 1201) }\n"
            "  record 9 902 { conditions [(0 1 270 value 8 2 0)] placement (32 0 1202) }\n"
            "  record 9 903 { conditions [(0 1 4100 value 8 1 0)] placement (0 32 1203) }\n"
            "  record 9 904 { conditions [(0 1 270 value 8 none 0)] placement (32 32 1204) }\n"
            "  record 9 905 { conditions [(0 2 270 value 8 none 0)] placement (64 0 1205) }\n"
            "  record 4 7 {");
    return text;
}

// A sheet whose model carries the picture records above and whose only page is kPages.
class PicturesSheet : public page_fixture::OpenSheet {
public:
    explicit PicturesSheet(const std::string& stem, int deviceField = 2)
        : OpenSheet(false, stem, picturesModel(stem, deviceField), kPages, 1)
    {
    }
    // What the sheet host frees when the sheet ends.
    ~PicturesSheet()
    {
        // This body runs before the base class is destroyed, so the sheet's lists can still be
        // reached through it.
        ui_FreeBitmapChain(&sheet);
        pic_FreeColourSample(&sheet);
        ui_FreeSummaryRecord(&sheet);
    }
};

// Compiles the page's template together with the fixture's own dialog source. The tests declare it
// before the page, so it is destroyed after the page's window has been closed.
class Templates : public page_fixture::TemplateModule {
public:
    Templates() : TemplateModule("Pictures page", {{"pictures.dlg", kSource}, {"dialog.dlg", page_fixture::kDialogSource}}) {}
};

// The page on the test thread, its rows initialised as the engine does.
class OpenPictures {
public:
    OpenPictures(PicturesSheet& open, HMODULE templates)
    {
        // The window comes first because the context, the controls and the values all refer to it.
        // It is null when the template cannot be opened, which the steps below turn into ok =
        // false.
        window = page_fixture::pageWindow(templates, open.ui, kTemplate);
        // The page answers the page-id query, as the engine's pages do.
        const DLGPROC answering = [](HWND, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
            // Returning 0 leaves every other message to the default dialog handling.
            if (message != kUiMsgPageId)
                return 0;
            *reinterpret_cast<LONG*>(lParam) = kPage;
            // The return value only says that the message was handled, so the id itself travels
            // through the pointer in lParam.
            return 1;
        };
        if (window != nullptr)
            SetWindowLongPtrW(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(answering));
        ui_FillMessageContext(&context, window, WM_NOTIFY, kPage, kUiProcPage);
        // The controls are set up before their values are read, and the chain stops at the first
        // failure. The tests assert ok before they use the page.
        ok = window != nullptr && ui_InitPageControls(&context, window, kRows, kRowCount) &&
             ui_ReadPageValues(&context, kRows, kRowCount);
        // Tells each handler to initialise its control, in table order, as WM_INITDIALOG would on
        // a running page.
        for (const ControlRecord& r : kRows)
            if (r.controlId != kUiNone)
                send(r.controlId, WM_INITDIALOG, 0, 0);
    }
    ~OpenPictures()
    {
        // The controls are released while their window still exists, and the window is closed
        // last.
        ui_ReleasePageControls(window, kRows, kRowCount);
        ui_ClearMessageContext(&context);
        page_fixture::closePage(window);
    }
    LONG_PTR notify(LONG id, int code)
    {
        // The header can live on the stack, because send calls the handler directly and returns
        // only when it is done.
        NMHDR header{window, 0, static_cast<UINT>(code)};
        return send(id, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    }
    LONG_PTR send(LONG id, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const ControlRecord* r = row(id);
        // The context is used again for every message, so the number and the kind's handler are
        // set anew each time.
        context.message = static_cast<LONG>(message);
        context.kindHandler = ctl_GetKindDefaultHandler(r->kind);
        // The row's own handler goes before the default of its kind. With neither, the message is
        // answered with 0.
        const ControlHandler handler = r->handler != nullptr ? r->handler : context.kindHandler;
        return handler != nullptr ? handler(&context, message, wParam, lParam, r, r->args) : 0;
    }
    // The builder's list: its first bitmap's pixels and the number of items, or the code.
    int build(PictureBuilder builder, LONG id, std::vector<BitmapItem>* items)
    {
        BitmapItem* list = nullptr;
        HPALETTE palette = nullptr;
        const int code = builder(util_GetResourceModule(), window, id, &list, &palette);
        // The list has no count; it ends at the first item without a bitmap. Items are appended,
        // so the caller has to empty the vector between two builds.
        for (BitmapItem* at = list; at != nullptr && at->bitmap != nullptr; ++at)
            items->push_back(*at);
        if (list != nullptr)
            GlobalFree(list);  // the bitmaps stay with the caller
        // The palette is not needed for comparing pixels, so it is deleted here, whatever the code
        // was.
        if (palette != nullptr)
            DeleteObject(palette);
        return code;
    }

    HWND window = nullptr;
    MessageContext context{};
    // True only when the window was made, its controls were set up and their values read.
    bool ok = false;
};

std::vector<uint32_t> pixels(HBITMAP bitmap)
{
    BITMAP size{};
    GetObjectW(bitmap, sizeof size, &size);
    BITMAPINFO info{};
    // The negative height asks for the rows from the top down, so out[0] is the top left pixel. At
    // 32 bits a row needs no padding, so width * height elements are enough.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), size.bmWidth, -size.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> out(size_t(size.bmWidth) * size.bmHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, bitmap, 0, UINT(size.bmHeight), out.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    // The high byte of a 32 bit BI_RGB pixel carries no colour. Clearing it leaves 0xRRGGBB, so
    // bitmaps from different sources can be compared.
    for (uint32_t& p : out)
        p &= 0xFFFFFF;
    return out;
}

// Loads the picture that a test expects, in the same form as pixels gives for a built one. The
// bitmap and the palette belong to this function and are deleted here.
std::vector<uint32_t> resourcePixels(DWORD id)
{
    HPALETTE palette = nullptr;
    HBITMAP bitmap = nullptr;
    EXPECT_EQ(bmp_LoadResourceBitmap(util_GetResourceModule(), nullptr, id, &palette, &bitmap), 0) << id;
    std::vector<uint32_t> out = pixels(bitmap);
    DeleteObject(bitmap);
    if (palette != nullptr)
        DeleteObject(palette);
    return out;
}

// Releases the bitmaps that build left with the caller and empties the vector, so the next build
// starts again at items[0].
void freeItems(std::vector<BitmapItem>& items)
{
    for (BitmapItem& i : items)
        DeleteObject(i.bitmap);
    items.clear();
}

}  // namespace

TEST(PictureControlsTest, ValuePicturesFollowTheActiveItemAndTheOrientation)
{
    PicturesSheet open("valuepictures");
    Templates templates;
    OpenPictures page(open, templates.module);
    ASSERT_TRUE(page.ok);
    std::vector<BitmapItem> items;
    // 3838 with DDM 16 = 2: 5359 in portrait, 5360 in landscape.
    open.setCurrent(16, 2);
    open.setCurrent(7, 1);
    // Item 16 reaches the builder through the page's values, so they have to be read again after a
    // change. The orientation, item 7, needs no such step: the switch to landscape below is seen
    // at once.
    ASSERT_TRUE(ui_ReadPageValues(&page.context, kRows, kRowCount));
    ASSERT_EQ(page.build(pic_ValuePicture3838, 3838, &items), 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(pixels(items[0].bitmap), resourcePixels(5359));
    freeItems(items);
    open.setCurrent(7, 2);
    ASSERT_EQ(page.build(pic_ValuePicture3838, 3838, &items), 0);
    EXPECT_EQ(pixels(items[0].bitmap), resourcePixels(5360));
    freeItems(items);
    open.setCurrent(16, 7);
    ASSERT_TRUE(ui_ReadPageValues(&page.context, kRows, kRowCount));
    EXPECT_EQ(page.build(pic_ValuePicture3838, 3838, &items), 6) << "a value without a row";

    // 2235 shows nothing while its active item is 36921, and the tray of DDM 390 otherwise.
    open.setCurrent(390, 3);
    ASSERT_TRUE(ui_ReadPageValues(&page.context, kRows, kRowCount));
    // Index 0 is item 36921, which marks that there is no picture to show.
    ASSERT_TRUE(ui_SetControlActiveItem(page.window, row(2235), 0));
    EXPECT_EQ(page.build(pic_ValuePicture2235, 2235, &items), 6);
    // Activation turns the builder's code 6 into a hidden control, so an old picture does not stay
    // on the page.
    page.notify(2235, PSN_SETACTIVE);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page.window, 2235))) << "the marker item hides the picture";
    // Index 1 is item 390. Its value 3 has the picture 5324, while the value 5 tested further down
    // has none.
    ASSERT_TRUE(ui_SetControlActiveItem(page.window, row(2235), 1));
    ASSERT_EQ(page.build(pic_ValuePicture2235, 2235, &items), 0);
    EXPECT_EQ(pixels(items[0].bitmap), resourcePixels(5324));
    freeItems(items);
    open.setCurrent(390, 5);
    ASSERT_TRUE(ui_ReadPageValues(&page.context, kRows, kRowCount));
    EXPECT_EQ(page.build(pic_ValuePicture2235, 2235, &items), 6) << "5 has no row";
    EXPECT_EQ(page.build(pic_ValuePicture2235, 9999, &items), 6) << "no such control on the page";
}

// Each case is a pair of settings, a builder and the positions expected from it. In the grey case
// record 902 drops out because item 270 is 1 and not 2, and 903 comes in at (0, 32). The builder
// for installed options also drops 905, whose empty list counts for the other builder.
TEST(PictureControlsTest, OptionPicturesAreTheRecordsWhoseConditionsHold)
{
    PicturesSheet open("optionpictures");
    Templates templates;
    OpenPictures page(open, templates.module);
    ASSERT_TRUE(page.ok);
    struct Case {
        const char* name;
        LONG colourMode, option4100;
        PictureBuilder builder;
        std::vector<std::pair<LONG, LONG>> places;  // of the items, in record order
    };
    const Case cases[] = {
        // 901 always; 902 with colour mode 2; 904's empty list fails with operator 1, 905's
        // holds with operator 2; 903 with option 4100 installed.
        {"colour, no option", 2, 0, pic_OptionPictures, {{0, 0}, {32, 0}, {64, 0}}},
        {"grey, option", 1, 1, pic_OptionPictures, {{0, 0}, {0, 32}, {64, 0}}},
        // 1310: only installed options count, every other condition is false.
        {"installed only, option", 2, 1, pic_InstalledOptionPictures, {{0, 0}, {0, 32}}},
        {"installed only, none", 2, 0, pic_InstalledOptionPictures, {{0, 0}}},
    };
    for (const Case& c : cases) {
        // The values are not read again after this: the conditions are tested against the current
        // settings.
        open.setCurrent(270, c.colourMode);
        open.setCurrent(4100, c.option4100);
        std::vector<BitmapItem> items;
        // Both builders run for control 1187, so the difference between the cases comes from the
        // builder and the settings alone.
        ASSERT_EQ(page.build(c.builder, 1187, &items), 0) << c.name;
        std::vector<std::pair<LONG, LONG>> places;
        for (const BitmapItem& i : items)
            places.emplace_back(i.x, i.y);
        EXPECT_EQ(places, c.places) << c.name;
        if (!items.empty()) {
            // Record 901 has no conditions and comes first in the model, so its picture leads the
            // list in every case.
            EXPECT_EQ(pixels(items[0].bitmap)[0], 0xFF0000u) << c.name << ": record 901's red picture";
        }
        freeItems(items);
    }
}

TEST(PictureControlsTest, StateIconsAreSetAtActivationAndRefresh)
{
    PicturesSheet open("stateicons");
    Templates templates;
    OpenPictures page(open, templates.module);
    ASSERT_TRUE(page.ok);
    const auto shown = [&](LONG id) {
        return reinterpret_cast<HICON>(SendMessageW(GetDlgItem(page.window, id), STM_GETICON, 0, 0));
    };
    // LoadIconW hands out a shared icon, and loading the same resource again gives the same
    // handle. That is why handles can be compared here, and why the icon must not be destroyed.
    const auto icon = [](LONG id) {
        HICON shared = LoadIconW(util_GetResourceModule(), MAKEINTRESOURCEW(id));
        EXPECT_NE(shared, nullptr) << id;
        return shared;
    };
    // Item 267 is the shift position and item 437 the side. The first icon is set by activation,
    // the following ones by a refresh, so both ways are covered.
    open.setCurrent(267, 3);
    open.setCurrent(437, 0);
    page.notify(1199, PSN_SETACTIVE);
    EXPECT_EQ(shown(1199), icon(359)) << "shift position 3";
    open.setCurrent(437, 3);
    page.send(1199, kUiMsgRefresh, 0, 0);
    EXPECT_EQ(shown(1199), icon(999)) << "437 = 3: the second column";
    open.setCurrent(267, 0);
    page.send(1199, kUiMsgRefresh, 0, 0);
    EXPECT_EQ(shown(1199), icon(363));
    // Every position of either side and feed edge has its icon in the resource file.
    for (LONG side : {0, 1, 2, 3})
        for (LONG position = 0; position <= 8; ++position) {
            // Goes through all 36 pairs of side and position for both controls. Code 0 shows that
            // the icon was found and set.
            open.setCurrent(267, position);
            open.setCurrent(437, side);
            EXPECT_EQ(pic_SetStateIcon(page.window, 1199), 0) << position << " " << side;
            EXPECT_EQ(pic_SetStateIcon(page.window, 1205), 0) << position << " " << side;
        }
    // Puts control 1199 back to a known icon. The side is still 3 from the loop, and position 0
    // with side 3 gives 363.
    open.setCurrent(267, 0);
    page.send(1199, kUiMsgRefresh, 0, 0);
    // A control without state icons answers 5 and is left as it was, and so are the others.
    EXPECT_EQ(pic_SetStateIcon(page.window, 3838), 5);
    EXPECT_EQ(shown(3838), nullptr);
    EXPECT_EQ(shown(1199), icon(363));
    // Items 1291 and 322 are the two booklet values. Both at 1 give icon 803 and both at 0 give
    // 806.
    open.setCurrent(1291, 1);
    open.setCurrent(322, 1);
    page.notify(1508, PSN_SETACTIVE);
    EXPECT_EQ(shown(1508), icon(803));
    open.setCurrent(1291, 0);
    open.setCurrent(322, 0);
    page.send(1508, kUiMsgRefresh, 0, 0);
    EXPECT_EQ(shown(1508), icon(806));
}

// The same control plays two parts, chosen by field 23 of the model. The first block has its own
// scope, so its page and sheet are gone before the second sheet is opened.
TEST(PictureControlsTest, TheLayoutPreviewDrawsForDeviceClass3Or4AndOtherwiseSetsUpItsTips)
{
    {
        PicturesSheet open("layoutdrawn", 2);
        Templates templates;
        OpenPictures page(open, templates.module);
        ASSERT_TRUE(page.ok);
        HWND preview = GetDlgItem(page.window, 1186);
        ASSERT_NE(preview, nullptr) << "made in the place of item 3620";
        EXPECT_EQ(GetWindowLongPtrW(preview, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
        // The property holds the address of the table row itself, so the pointers must be equal.
        EXPECT_EQ(GetPropW(preview, kPicRecordProperty), row(1186));
        std::vector<BitmapItem> items;
        open.setCurrent(7, 2);
        open.setCurrent(295, 1);
        ASSERT_EQ(page.build(pic_LayoutPreviewBuilder, 1186, &items), 0);
        // 5412 is the one page picture 5410 plus 2 for landscape.
        EXPECT_EQ(pixels(items[0].bitmap), resourcePixels(5412)) << "one page in landscape";
        freeItems(items);
        // Item 321 is the layout type, and a type without pictures gives code 6.
        open.setCurrent(321, 5);
        EXPECT_EQ(page.build(pic_LayoutPreviewBuilder, 1186, &items), 6) << "another layout type";
    }
    PicturesSheet open("layouttips", 0);
    Templates templates;
    OpenPictures page(open, templates.module);
    ASSERT_TRUE(page.ok);
    HWND preview = GetDlgItem(page.window, 1186);
    ASSERT_NE(preview, nullptr);
    // The client edge tells the two parts apart: the tip version has it, the drawn version does
    // not.
    EXPECT_NE(GetWindowLongPtrW(preview, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    std::vector<BitmapItem> items;
    // Device class 1 draws no layout pictures: each summary cell whose tip tells something gets its
    // own picture instead, the orientation's upright, collated sets; entry 4 has nothing to tell.
    ASSERT_EQ(page.build(pic_LayoutPreviewBuilder, 1186, &items), 0);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(pixels(items[0].bitmap), resourcePixels(5821)) << "portrait";
    // With the origin at 0, 0 the cell is relative to the control, which is also how an item is
    // placed.
    EXPECT_EQ(items[0].x, ui_SummaryCell(0, 0, 0).left);
    EXPECT_EQ(items[0].y, ui_SummaryCell(0, 0, 0).top);
    EXPECT_EQ(pixels(items[1].bitmap), resourcePixels(5823)) << "collated sets";
    EXPECT_EQ(items[1].y, ui_SummaryCell(1, 0, 0).top);
    for (const BitmapItem& item : items)
        EXPECT_FALSE(item.x == ui_SummaryCell(4, 0, 0).left && item.y == ui_SummaryCell(4, 0, 0).top);
    freeItems(items);
    // The six summary tools on the page kind's tool-tip window, each a cell of the grid over the
    // preview when its entry has something to tell.
    HWND tip = open.sheet.toolTips[0];
    ASSERT_NE(tip, nullptr);
    // All six tools are registered, even those with nothing to tell. Such a tool keeps its place
    // with an empty text and an empty rectangle.
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 6);
    // Looks a tool up by the page's window and its id, 7000 plus the entry, and returns its text
    // and rectangle. The second message needs the same structure, whose text pointer still leads
    // to the local buffer.
    const auto tool = [&](UINT_PTR id, RECT* rect) {
        WCHAR text[256] = {};
        TOOLINFOW info{sizeof(TOOLINFOW), 0, page.window, id, {}, nullptr, text, 0};
        EXPECT_TRUE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info))) << id;
        *rect = info.rect;
        SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
        return std::u16string(text);
    };
    RECT placed{};
    // The tools' rectangles are in client coordinates of the page, so the preview's corner has to
    // be converted from screen coordinates first.
    GetWindowRect(preview, &placed);
    POINT corner{placed.left, placed.top};
    ScreenToClient(page.window, &corner);
    RECT cell{};
    EXPECT_EQ(tool(7000, &cell), u"Orientation: Portrait");
    EXPECT_EQ(cell.left, corner.x + 2);
    EXPECT_EQ(cell.top, corner.y);
    EXPECT_EQ(cell.right - cell.left, 32);
    EXPECT_EQ(cell.bottom - cell.top, 32);
    EXPECT_EQ(tool(7001, &cell), u"Collate: On");
    EXPECT_EQ(cell.top, corner.y + 32) << "entry 1: second row";
    EXPECT_EQ(tool(7004, &cell), u"") << "none of entry 4's conditions holds";
    // No mouse position lies inside an empty rectangle, so this tool cannot bring up a blank tip.
    EXPECT_TRUE(cell.right <= cell.left && cell.bottom <= cell.top) << "an empty rectangle";
    // A change reaches the tips on the next refresh.
    open.setCurrent(7, 2);
    // The tips are written at refresh and do not follow the setting by themselves.
    page.send(1186, kUiMsgRefresh, 0, 0);
    EXPECT_EQ(tool(7000, &cell), u"Orientation: Landscape");
}

TEST(PictureControlsTest, TheColourSampleRewritesItsRangesAndTurnsGreyInColourMode1)
{
    PicturesSheet open("coloursample");
    Templates templates;
    OpenPictures page(open, templates.module);
    ASSERT_TRUE(page.ok);
    std::vector<BitmapItem> items;
    // The builder has nothing to work on before activation has loaded the sample, and answers 5.
    EXPECT_EQ(page.build(pic_ColourSampleBuilder, 1282, &items), 5) << "loaded at activation";
    page.notify(1282, PSN_SETACTIVE);
    ASSERT_NE(open.sheet.colourSample, nullptr);
    // Builds the sample again from the current settings and returns its 256 palette entries. The
    // list and the palette are freed on each call; only the copied entries are kept.
    const auto entries = [&] {
        BitmapItem* list = nullptr;
        HPALETTE palette = nullptr;
        EXPECT_EQ(pic_ColourSampleBuilder(util_GetResourceModule(), page.window, 1282, &list, &palette), 0);
        std::vector<PALETTEENTRY> e(256);
        GetPaletteEntries(palette, 0, 256, e.data());
        bmp_FreeObjectTable(list);
        DeleteObject(palette);
        return e;
    };
    open.setCurrent(270, 2);
    // The reference for the comparisons below, taken in colour mode 2 before any adjustment is
    // set.
    const std::vector<PALETTEENTRY> plain = entries();
    // By object type: type 2 (277) lights entries 2-97 only; the common brightness (274) none.
    open.setCurrent(1314, 1);
    open.setCurrent(277, 60);
    // Set against the other value on purpose: if the common brightness were used by mistake,
    // entries 100 and 120 would change too.
    open.setCurrent(274, -60);
    std::vector<PALETTEENTRY> byType = entries();
    // Compares the three colours only and leaves the flags of the entry out.
    const auto same = [](const PALETTEENTRY& a, const PALETTEENTRY& b) {
        return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
    };
    // Entry 0 lies outside all ranges, and 50, 100 and 120 lie in one range each: 2 to 97, 98 to
    // 113 and 114 to 127.
    EXPECT_TRUE(same(byType[0], plain[0]));
    EXPECT_FALSE(same(byType[50], plain[50]));
    EXPECT_TRUE(same(byType[100], plain[100]));
    EXPECT_TRUE(same(byType[120], plain[120]));
    // Common settings: 274 for all of 2-127.
    open.setCurrent(1314, 0);
    // Item 274 is still -60 from the step before, and it now applies to each range. Entry 200 lies
    // beyond 127 and keeps its colour.
    std::vector<PALETTEENTRY> common = entries();
    EXPECT_FALSE(same(common[50], plain[50]));
    EXPECT_FALSE(same(common[120], plain[120]));
    EXPECT_TRUE(same(common[200], plain[200]));
    // Colour mode 1: grey.
    open.setCurrent(270, 1);
    open.setCurrent(274, 0);
    std::vector<PALETTEENTRY> grey = entries();
    // Grey means equal red, green and blue. The exact shade is checked in the test of the
    // adjustment function.
    for (int i = 2; i <= 127; ++i)
        EXPECT_TRUE(grey[i].peRed == grey[i].peGreen && grey[i].peGreen == grey[i].peBlue) << i;
    // Leaving the page releases the sample, and the pointer must be null so that the next
    // activation loads it again.
    page.notify(1282, PSN_KILLACTIVE);
    EXPECT_EQ(open.sheet.colourSample, nullptr);
}

TEST(PictureControlsTest, AClickablePictureShowsTheHandAndPostsItsCommand)
{
    PicturesSheet open("clickable");
    Templates templates;
    OpenPictures page(open, templates.module);
    ASSERT_TRUE(page.ok);
    HWND control = GetDlgItem(page.window, 2240);
    // The answer 1 says that the control has set the cursor itself.
    EXPECT_EQ(SendMessageW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control), 0), 1);
    SendMessageW(control, WM_LBUTTONDOWN, 0, 0);
    MSG msg{};
    // The click goes to the control, but the message is posted to the page that owns it. The
    // filter accepts this one message only, and its wParam is the 77 from kClickArgs.
    ASSERT_TRUE(PeekMessageW(&msg, page.window, kUiMsgPictureClick, kUiMsgPictureClick, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 77u);
    // Not clickable: no hand, nothing posted.
    HWND other = GetDlgItem(page.window, 3838);
    EXPECT_NE(SendMessageW(other, WM_SETCURSOR, reinterpret_cast<WPARAM>(other), 0), 1);
    SendMessageW(other, WM_LBUTTONDOWN, 0, 0);
    // The message of the first click was removed above, so one found here could only come from
    // this control.
    EXPECT_FALSE(PeekMessageW(&msg, page.window, kUiMsgPictureClick, kUiMsgPictureClick, PM_REMOVE));
    DestroyWindow(control);
    EXPECT_EQ(GetPropW(control, kPicRecordProperty), nullptr);
}

TEST(PictureControlsTest, ThePageShowsItsPicturesOverTheDialogBackground)
{
    PicturesSheet open("picturespage");
    Templates templates;
    // The settings are made before the sheet runs, so the pictures are right when the page is
    // first shown and need no refresh.
    open.setCurrent(16, 2);
    open.setCurrent(7, 1);
    open.setCurrent(270, 2);
    open.setCurrent(267, 3);
    UiSession s;
    // Here the sheet runs its real page procedures in a session, unlike in the tests above, which
    // call the handlers directly.
    s.start([&] { page_fixture::runPages(kPages, 1, &open.sheet, open.ui, templates.module, u"Pictures sheet"); });
    HWND sheet = s.active();
    HWND page = s.ui([sheet] { return PLT_SheetCurrentPage(sheet); });
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(s.png(page_fixture::outFolder() + "pictures.png"));
    // The option pictures: record 901's red square at the control's corner, record 902's green
    // one beside it; the key colour around them shows the dialog, never magenta.
    const auto at = [&](LONG id, int x, int y) {
        // The device context is taken and released within one call on the session, so the pixel is
        // read between two paints.
        return s.ui([&] {
            HWND c = GetDlgItem(page, id);
            HDC dc = GetDC(c);
            const COLORREF colour = GetPixel(dc, x, y);
            ReleaseDC(c, dc);
            return colour;
        });
    };
    // Record 901 is placed at (0, 0) and 902 at (32, 0), so x = 5 falls in the red square and x =
    // 40 in the green one.
    EXPECT_EQ(at(1187, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(at(1187, 40, 5), RGB(0, 255, 0));
    // 3838 shows bitmap 5359 over the button face: no key pixel is left.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(at(3838, 0, 0), face) << "the key colour in the corner shows the face";
    s.cancel();
}

TEST(PictureControlsTest, ACapturedBackgroundIsKeptPerControlAndItsEraseMarkMovesOnce)
{
    PicturesSheet open("captured");
    Templates templates;
    OpenPictures page(open, templates.module);
    ASSERT_TRUE(page.ok);
    HWND control = GetDlgItem(page.window, 1187);
    // The first capture makes a node for the control and answers 1. The second answers 0 and adds
    // none.
    ASSERT_EQ(bmp_CaptureBackground(control), 1);
    EXPECT_EQ(bmp_CaptureBackground(control), 0) << "one node per control";
    BitmapNode* node = ui_FindBitmapNode(control);
    ASSERT_NE(node, nullptr);
    // Refreshing with the mark kept: the new node is pending while the old one was not erased.
    ASSERT_EQ(bmp_RefreshBackground(control, TRUE), 1);
    // A refresh puts a new node in place of the old one, so the node has to be looked up again;
    // the earlier pointer must not be used.
    node = ui_FindBitmapNode(control);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->marks[0], 1u);
    // Invalidating uses the pending mark up: marks[0] goes from 1 to 0 and marks[1] becomes 1.
    // That is how the mark moves only once.
    EXPECT_EQ(bmp_InvalidateControl(page.window, 1187), 0);
    EXPECT_EQ(node->marks[0], 0u);
    EXPECT_EQ(node->marks[1], 1u) << "the mark moved to erased";
    ASSERT_EQ(bmp_RefreshBackground(control, TRUE), 1);
    EXPECT_EQ(ui_FindBitmapNode(control)->marks[0], 0u) << "an erased node passes no mark on";
    // With FALSE the mark is not asked for, so the new node has none pending.
    ASSERT_EQ(bmp_RefreshBackground(control, FALSE), 1);
    EXPECT_EQ(ui_FindBitmapNode(control)->marks[0], 0u);
    // A control that is not on the page and a null page both give code 6.
    EXPECT_EQ(bmp_InvalidateControl(page.window, 4444), 6);
    EXPECT_EQ(bmp_InvalidateControl(nullptr, 1187), 6);
}

TEST(PictureControlsTest, RestingOnALayoutPreviewCellShowsItsSummaryAndAnEmptyCellNothing)
{
    // Field 23 is 0, so the preview has the summary cells with their tips.
    PicturesSheet open("layouthover", 0);
    Templates templates;
    UiSession s;
    s.start([&] { page_fixture::runPages(kPages, 1, &open.sheet, open.ui, templates.module, u"Pictures sheet"); });
    HWND sheet = s.active();
    HWND page = s.ui([sheet] { return PLT_SheetCurrentPage(sheet); });
    ASSERT_NE(page, nullptr);
    HWND tip = open.sheet.toolTips[0];
    ASSERT_NE(tip, nullptr);
    // Moves the mouse to the middle of an entry's cell and lets the tip's initial delay pass. The
    // cell is computed from the preview's screen corner, because the mouse input takes screen
    // coordinates.
    const auto restOn = [&](int entry) {
        s.ui([&] {
            RECT r{};
            GetWindowRect(GetDlgItem(page, 1186), &r);
            const RECT cell = ui_SummaryCell(entry, r.left, r.top);
            return PLT_MouseInput(PltMouse::Move, {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        });
        s.advance(PLT_TOOLTIP_INITIAL_DELAY);
    };
    restOn(0);
    EXPECT_TRUE(s.visible(tip));
    EXPECT_EQ(s.text(tip), u"Orientation: Portrait");
    EXPECT_TRUE(s.png(page_fixture::outFolder() + "layout-tip.png"));
    // The tip of entry 0 is still up at this point, so this also shows that moving on to an empty
    // cell takes it down.
    restOn(4);
    EXPECT_FALSE(s.visible(tip)) << "entry 4 has nothing to tell";
    s.cancel();
    // Cancelling must end the sheet's run, not only hide its window.
    EXPECT_TRUE(s.finished());
}
