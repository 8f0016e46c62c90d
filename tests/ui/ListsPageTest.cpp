// Lists and combo boxes on the lists page with a user at the screen: which options and settings
// are listed and how they are selected, clicks, keys, double-clicks, the drop-down, the combo
// box's edit part and the conflict box; the entries' painting read back from the page; the page
// written as a picture.
#include <gtest/gtest.h>

#include "ComboBox.h"
#include "DeviceContext.h"
#include "Edit.h"
#include "Gdi.h"
#include "GdiPicture.h"
#include "ListsFixture.h"
#include "Paint.h"
#include "ResourceImages.h"
#include "System.h"
#include "User.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "rule_Conflict.h"
#include "support/FreshProcess.h"
#include "support/ui/ListSteps.h"
#include "support/ui/UiSession.h"
#include "ui_ItemState.h"
#include "ui_OptionCache.h"
#include "ui_Services.h"
#include "util_Lock.h"
#include "util_Module.h"

using namespace lists_fixture;

namespace {

HWND currentPage(UiSession& s)
{
    HWND sheet = s.active();
    return s.ui([sheet] { return PLT_SheetCurrentPage(sheet); });
}

LONG_PTR resourceIcon(UiSession& s, LONG id)
{
    return s.ui([id] { return reinterpret_cast<LONG_PTR>(LoadIconW(util_GetResourceModule(), MAKEINTRESOURCEW(id))); });
}

int minVisible(UiSession& s, int id)
{
    HWND combo = s.control(id);
    return s.ui([combo] { return static_cast<int>(SendMessageW(combo, CB_GETMINVISIBLE, 0, 0)); });
}

}  // namespace

TEST(ListsPageTest, ListsShowTheAvailableOptionsAndSelectByTextOrPositionAsTheirStyleSays)
{
    ListsSheet open("listsshow");
    Templates templates;
    open.setCurrent(8, 9);  // A4
    UiSession s;
    s.start([&] { runListsSheet(&open.sheet, open.ui, templates.module); });

    // Tray 1 is unavailable in portrait and not listed; the manual feed is marked not possible.
    EXPECT_EQ(s.items(kSourceList), (std::vector<std::u16string>{u"Auto", u"Manual"}));
    EXPECT_EQ(s.itemData(kSourceList, 0), 0);
    EXPECT_EQ(s.itemData(kSourceList, 1), resourceIcon(s, kListIconUnavailable));
    EXPECT_EQ(s.items(kSourceCombo), (std::vector<std::u16string>{u"Auto", u"Manual"}));
    EXPECT_EQ(s.items(kResolutionList), (std::vector<std::u16string>{u"600"}));

    // The sorted combo box finds A4 by its text: by position (option 2) it would show "Custom size".
    EXPECT_EQ(s.items(kPaperCombo),
              (std::vector<std::u16string>{u"A4", u"B5 (JIS)", u"Custom size (0 x 0 mm)", u"Custom1 (210 x 297 mm)",
                                           u"Letter", u"Letter Small"}));
    EXPECT_EQ(s.selection(kPaperCombo), 0);
    EXPECT_EQ(s.items(kOrientationCombo), (std::vector<std::u16string>{u"Portrait", u"Landscape"}));
    EXPECT_EQ(s.selection(kOrientationCombo), 0);

    // A list of settings without any shows the one text; the size's edit part shows the value.
    EXPECT_EQ(s.items(kEmptyList), (std::vector<std::u16string>{u"(No settings to show)"}));
    EXPECT_EQ(s.text(s.control(kSizeCombo)), u"10");

    // Control 1018 drops down 14 entries, every other combo box 10.
    EXPECT_EQ(minVisible(s, kSourceCombo), 14);
    EXPECT_EQ(minVisible(s, kPaperCombo), 10);
    EXPECT_EQ(minVisible(s, kSizeCombo), 10);

    EXPECT_TRUE(s.png(outFolder() + "lists-portrait.png"));

    // A choice in the sorted list applies the option of that text; the unsorted one by position.
    s.select(kPaperCombo, u"Letter");
    EXPECT_EQ(open.current(8), 1);
    EXPECT_EQ(s.selection(kPaperCombo), 4);
    s.select(kOrientationCombo, u"Landscape");
    EXPECT_EQ(open.current(7), 2);
    EXPECT_EQ(s.selection(kOrientationCombo), 1);
    // In landscape the rules are quiet: every source is listed, the lists refilled by the change.
    EXPECT_EQ(s.items(kSourceList), (std::vector<std::u16string>{u"Auto", u"Tray 1", u"Manual"}));
    EXPECT_EQ(s.itemData(kSourceList, 2), 0);
    EXPECT_EQ(s.items(kResolutionList), (std::vector<std::u16string>{u"600", u"300"}));

    EXPECT_TRUE(s.png(outFolder() + "lists-landscape.png"));
    s.cancel();
}

TEST(ListsPageTest, TheDropDownHeightIsLeftAsItIsBeforeVersion51)
{
    // The system's version is decided once per process: a fresh one that starts on 5.0.
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        util_AttachProcess(nullptr);
        PLT_SetOsVersion({VER_PLATFORM_WIN32_NT, 5, 0, 2195, 0});
        Templates templates;
        HWND page = page_fixture::pageWindow(templates.module, nullptr, kTemplate);
        problems.check(page != nullptr, "the lists page");
        MessageContext context{};
        context.window = page;
        for (const int id : {kSourceCombo, kPaperCombo}) {
            ctl_ComboBoxHandler(&context, WM_INITDIALOG, 0, 0, row(id), row(id)->args);
            problems.equal(static_cast<int>(SendDlgItemMessageW(page, id, CB_GETMINVISIBLE, 0, 0)),
                           UI_COMBO_DEFAULT_VISIBLE, "the drop-down's own height");
        }
        page_fixture::closePage(page);
        return problems.text();
    });
}

TEST(ListsPageTest, OnOffEntriesToggleWithAClickOrSpaceAndARefusedToggleIsShownAgain)
{
    ListsSheet open("listsswitch");
    Templates templates;
    UiSession s;
    s.start([&] { runListsSheet(&open.sheet, open.ui, templates.module); });
    const std::u16string sheetTitle = s.title();
    EXPECT_EQ(s.items(kSwitchList), (std::vector<std::u16string>{u"Duplex\tOff", u"Collate\tOff"}));
    EXPECT_EQ(s.itemData(kSwitchList, 0), resourceIcon(s, kListIconOn)) << "duplex 1";
    EXPECT_EQ(s.itemData(kSwitchList, 1), resourceIcon(s, kListIconOff)) << "collation 0";
    EXPECT_EQ(s.selection(kSwitchList), 0) << "the first setting is the active one";

    // A click on collation asks first (portrait): Cancel keeps it off and the list as it was.
    s.select(kSwitchList, 1);
    ASSERT_NE(s.title(), sheetTitle) << "the conflict box is up";
    s.cancel();
    EXPECT_EQ(open.current(18), 0);
    EXPECT_EQ(s.items(kSwitchList)[1], u"Collate\tOff");
    EXPECT_EQ(s.itemData(kSwitchList, 1), resourceIcon(s, kListIconOff));
    EXPECT_EQ(s.selection(kSwitchList), 0) << "the active setting is given back";

    // Answered OK the toggle is written, with what the rule forces.
    s.select(kSwitchList, 1);
    ASSERT_NE(s.title(), sheetTitle);
    s.ok();
    EXPECT_EQ(open.current(18), 1);
    EXPECT_EQ(open.current(16), 2) << "the rule's forced duplex";
    EXPECT_EQ(s.items(kSwitchList), (std::vector<std::u16string>{u"Duplex\tLong", u"Collate\tOn"}));
    EXPECT_EQ(s.itemData(kSwitchList, 1), resourceIcon(s, kListIconOn));
    EXPECT_EQ(s.selection(kSwitchList), 1);

    // Space on the selected entry toggles it back; turning it off asks nothing.
    const size_t boxes = s.boxes().size();
    s.key(VK_SPACE);
    EXPECT_EQ(s.title(), sheetTitle);
    EXPECT_EQ(s.boxes().size(), boxes);
    EXPECT_EQ(open.current(18), 0);
    EXPECT_EQ(s.items(kSwitchList)[1], u"Collate\tOff");
    EXPECT_EQ(s.itemData(kSwitchList, 1), resourceIcon(s, kListIconOff));
    s.cancel();
}

TEST(ListsPageTest, KeysStepThroughTheListAndAnswerAsTheKindSays)
{
    ListsSheet open("listskeys");
    Templates templates;
    UiSession s;
    s.start([&] { runListsSheet(&open.sheet, open.ui, templates.module); });
    HWND page = currentPage(s);

    // Down on the last entry does nothing.
    s.select(kResolutionList, 0);
    s.key(VK_DOWN);
    EXPECT_EQ(open.current(14), 0x02580258);
    EXPECT_EQ(s.selection(kResolutionList), 0);

    // In a list of settings the moving keys make the next setting the active one; nothing is written.
    s.select(kSettingsList, 0);
    s.key(VK_DOWN);
    EXPECT_EQ(s.selection(kSettingsList), 1);
    s.key(VK_END);
    EXPECT_EQ(s.selection(kSettingsList), 2);
    EXPECT_EQ(open.current(7), 1);
    EXPECT_EQ(open.current(13), 15);

    // Keys other than space and the moving keys answer -1; combo boxes answer -2.
    struct Case {
        int control;
        UINT key;
        LRESULT answer;
    } cases[] = {
        {kResolutionList, 'A', -1}, {kResolutionList, VK_RETURN, -1}, {kResolutionList, VK_DELETE, -1},
        {kResolutionList, VK_HOME, -2}, {kSettingsList, 'A', -1}, {kSourceCombo, VK_DOWN, -2},
        {kSourceCombo, 'A', -2},
    };
    for (const Case& c : cases) {
        HWND control = s.control(c.control);
        const LRESULT answer = s.ui([&] {
            return SendMessageW(page, WM_VKEYTOITEM, MAKEWPARAM(c.key, 0), reinterpret_cast<LPARAM>(control));
        });
        EXPECT_EQ(answer, c.answer) << c.control << " key " << c.key;
    }
    s.cancel();
}

TEST(ListsPageTest, ADoubleClickCyclesToTheNextListedOptionOrKeepsTheValue)
{
    ListsSheet open("listscycle");
    Templates templates;
    UiSession s;
    s.start([&] { runListsSheet(&open.sheet, open.ui, templates.module); });

    // In portrait 300 dpi is unavailable: the cycle comes back to 600 and nothing is written.
    doubleClickEntry(s, kResolutionList, 0);
    EXPECT_EQ(open.current(14), 0x02580258);
    EXPECT_TRUE(s.boxes().empty());

    s.select(kOrientationCombo, u"Landscape");
    doubleClickEntry(s, kResolutionList, 0);
    EXPECT_EQ(open.current(14), 0x012C012C);
    EXPECT_EQ(s.selection(kResolutionList), 1);
    doubleClickEntry(s, kSourceList, 0);
    EXPECT_EQ(open.current(13), 1) << "Auto cycles to Tray 1";
    s.cancel();
}

TEST(ListsPageTest, AnInPlaceUpdateRewritesOnlyTheEntriesOfTheChangedAndTheActiveSettings)
{
    ListsSheet open("listsinplace");
    Templates templates;
    UiSession s;
    s.start([&] { runListsSheet(&open.sheet, open.ui, templates.module); });
    EXPECT_EQ(s.items(kSettingsList),
              (std::vector<std::u16string>{u"Orientation\tPortrait", u"Source\tAuto", u"Resolution\t600"}));
    // Choosing a setting makes it the list's active one.
    s.select(kSettingsList, 2);
    EXPECT_EQ(s.selection(kSettingsList), 2);
    HWND list = s.control(kSettingsList);
    s.ui([list] {
        for (WPARAM i = 0; i < 3; ++i)
            SendMessageW(list, LB_SETITEMDATA, i, 0x77);
    });
    s.select(kOrientationCombo, u"Landscape");
    EXPECT_EQ(s.items(kSettingsList),
              (std::vector<std::u16string>{u"Orientation\tLandscape", u"Source\tAuto", u"Resolution\t600"}));
    EXPECT_EQ(s.itemData(kSettingsList, 0), 0) << "the changed setting's entry is new";
    EXPECT_EQ(s.itemData(kSettingsList, 1), 0x77) << "the source's entry stays";
    EXPECT_EQ(s.itemData(kSettingsList, 2), 0) << "the active setting's entry is new";
    EXPECT_EQ(s.selection(kSettingsList), 2);
    s.cancel();
}

TEST(ListsPageTest, TheComboBoxsEditPartCommitsTypedTextAsAFreeEntry)
{
    ListsSheet open("listsedit");
    Templates templates;
    UiSession s;
    s.start([&] { runListsSheet(&open.sheet, open.ui, templates.module); });
    const std::u16string sheetTitle = s.title();
    HWND combo = s.control(kSizeCombo);
    HWND edit = s.ui([combo] { return GetDlgItem(combo, UI_COMBO_EDIT_ID); });
    EXPECT_EQ(s.items(kSizeCombo), (std::vector<std::u16string>{u"8", u"10", u"12"}));
    const auto typeIn = [&](const std::u16string& text) {
        s.click(edit);
        s.ui([edit] { return SendMessageW(edit, EM_SETSEL, 0, -1); });
        s.type(text);
        s.tab();
    };
    // A size of no listed option is taken as typed; no entry is selected.
    typeIn(u"150");
    EXPECT_EQ(open.current(306), 150);
    EXPECT_EQ(s.text(combo), u"150");
    EXPECT_EQ(s.selection(kSizeCombo), -1);
    // Past the item's range (7 to 600) the range check refuses it: the stored size comes back.
    typeIn(u"700");
    ASSERT_NE(s.title(), sheetTitle) << "the range box";
    s.ok();
    EXPECT_EQ(open.current(306), 150);
    EXPECT_EQ(s.text(combo), u"150");
    // A listed option chosen from the list.
    s.select(kSizeCombo, u"12");
    EXPECT_EQ(open.current(306), 12);
    EXPECT_EQ(s.text(combo), u"12");
    EXPECT_EQ(s.selection(kSizeCombo), 2);
    s.cancel();
}

namespace {

struct Surface {
    std::vector<COLORREF> pixels;
    int width = 0;
    COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// The list's client as painted, and the height of text in the list's font.
Surface readList(UiSession& s, int id, int* textHeight)
{
    HWND list = s.control(id);
    return s.ui([list, textHeight] {
        UpdateWindow(list);
        RECT client{};
        GetClientRect(list, &client);
        HDC dc = GetDC(list);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        *textHeight = metrics.tmHeight;
        SelectObject(dc, old);
        Surface out;
        out.width = client.right;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                out.pixels.push_back(GetPixel(dc, x, y));
        ReleaseDC(list, dc);
        return out;
    });
}

RECT entryRect(UiSession& s, int id, int index)
{
    HWND list = s.control(id);
    return s.ui([list, index] {
        RECT r{};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return r;
    });
}

// The first column of the entry, from `from` on, that holds a pixel other than the background.
int firstInk(const Surface& surface, const RECT& r, int from, COLORREF background)
{
    for (int x = from; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            if (surface.at(x, y) != background)
                return x;
    return -1;
}

bool holdsColour(const Surface& surface, const RECT& r, int from, COLORREF colour)
{
    for (int x = from; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            if (surface.at(x, y) == colour)
                return true;
    return false;
}

}  // namespace

TEST(ListsPageTest, ColourSquaresAndTextsArePaintedWhereTheArithmeticPutsThemAtBothDpis)
{
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        const int before = PLT_SetDisplayDpi(dpi);
        ListsSheet open("listsdraw" + std::to_string(dpi));
        Templates templates;
        UiSession s;
        s.start([&] { runListsSheet(&open.sheet, open.ui, templates.module); });
        const int textAt = dpi * 20 / 96;
        // Red is colour number 1, the own colour item 1855's, sky colour number 2.
        const COLORREF fills[] = {0x0033FF, 0x00204080, 0x3399FF};
        int height = 0;
        Surface surface = readList(s, kColourList, &height);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const RECT r = entryRect(s, kColourList, i);
            ASSERT_LE(r.bottom, static_cast<LONG>(surface.pixels.size() / static_cast<size_t>(surface.width)));
            EXPECT_EQ(r.bottom - r.top, dpi == 96 ? 15 : 23) << "the engine's item height";
            const COLORREF background = GetSysColor(i == 0 ? COLOR_HIGHLIGHT : COLOR_WINDOW);
            const int top = r.top + (r.bottom - r.top - height) / 2;
            // The square: a side of the text's height, a black frame, the colour inside.
            EXPECT_EQ(surface.at(r.left, top), RGB(0, 0, 0));
            EXPECT_EQ(surface.at(r.left + height - 1, top + height - 1), RGB(0, 0, 0));
            EXPECT_EQ(surface.at(r.left + height / 2, top), RGB(0, 0, 0));
            EXPECT_EQ(surface.at(r.left + height / 2, top + height / 2), fills[i]);
            EXPECT_EQ(surface.at(r.left + 1, top + 1), fills[i]);
            EXPECT_EQ(surface.at(r.left + height, top + height / 2), background) << "right of the square";
            if (top > r.top) {
                EXPECT_EQ(surface.at(r.left + height / 2, top - 1), background) << "above the square";
            }
            // The text starts at 20 pixels (scaled) and not before.
            const int ink = firstInk(surface, r, r.left + height, background);
            EXPECT_GE(ink, r.left + textAt);
            EXPECT_LE(ink, r.left + textAt + 1) << "a glyph's own bearing at most";
            EXPECT_TRUE(holdsColour(surface, r, r.left + textAt, GetSysColor(i == 0 ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)));
        }
        // Disabled: the window's colour behind grey text, the square as before.
        HWND list = s.control(kColourList);
        s.ui([list] { return EnableWindow(list, FALSE); });
        surface = readList(s, kColourList, &height);
        const RECT r = entryRect(s, kColourList, 0);
        EXPECT_EQ(surface.at(r.right - 2, r.top + 1), GetSysColor(COLOR_WINDOW));
        EXPECT_TRUE(holdsColour(surface, r, r.left + textAt, GetSysColor(COLOR_GRAYTEXT)));
        EXPECT_FALSE(holdsColour(surface, r, r.left + textAt, GetSysColor(COLOR_WINDOWTEXT)));
        EXPECT_EQ(surface.at(r.left + height / 2, r.top + (r.bottom - r.top - height) / 2 + height / 2), fills[0]);
        s.cancel();
        PLT_SetDisplayDpi(before);
    }
}

namespace {

// A 32 x 32 icon of 32-bit colours whose shown pixels lie within the top-left extent x extent
// square, none symmetric about its middle.
struct TestIcon {
    BYTE mask[32 * 4];
    DWORD colour[32 * 32];
    bool shown(int x, int y) const { return (mask[y * 4 + x / 8] & (0x80 >> (x % 8))) == 0; }
};

TestIcon makeIcon(int extent)
{
    TestIcon icon{};
    std::memset(icon.mask, 0xFF, sizeof icon.mask);
    for (int y = 0; y < extent; ++y)
        for (int x = 0; x < extent; ++x)
            if ((x + 2 * y) % 5 != 0 || x == extent - 1) {
                icon.mask[y * 4 + x / 8] = static_cast<BYTE>(icon.mask[y * 4 + x / 8] & ~(0x80 >> (x % 8)));
                icon.colour[y * 32 + x] = static_cast<DWORD>((x * 7) << 16 | (y * 7) << 8 | 0x40);
            }
    return icon;
}

}  // namespace

TEST(ListsDrawTest, ARightToLeftIconIsDrawnFromAPerPixelMirrorOfItsSmallestCell)
{
    struct Case {
        int extent;
        int cell;
    } cases[] = {{16, 16}, {12, 16}, {20, 24}, {24, 24}, {30, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extent);
        const TestIcon original = makeIcon(c.extent);
        HICON icon = CreateIcon(nullptr, 32, 32, 1, 32, original.mask, reinterpret_cast<const BYTE*>(original.colour));
        ASSERT_NE(icon, nullptr);

        // The mirrored copy: within the cell each row reversed, mask and colours alike.
        HICON mirrored = ctl_MirrorIcon(icon);
        ASSERT_NE(mirrored, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(mirrored, &info));
        TestIcon copy{};
        EXPECT_EQ(GetBitmapBits(info.hbmMask, sizeof copy.mask, copy.mask), static_cast<LONG>(sizeof copy.mask));
        EXPECT_EQ(GetBitmapBits(info.hbmColor, sizeof copy.colour, copy.colour), static_cast<LONG>(sizeof copy.colour));
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int from = x < c.cell && y < c.cell ? c.cell - 1 - x : x;
                ASSERT_EQ(copy.shown(x, y), original.shown(from, y)) << x << "," << y;
                if (original.shown(from, y)) {
                    ASSERT_EQ(copy.colour[y * 32 + x] & 0xFFFFFF, original.colour[y * 32 + from]) << x << "," << y;
                }
            }
        DestroyIcon(mirrored);

        // Drawn into a right-to-left context: the surface holds the mirror of the cell.
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP surface = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(surface, nullptr);
        std::memset(bits, 0xFF, 32 * 32 * 4);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, surface);
        SetLayout(dc, LAYOUT_RTL);
        ctl_DrawIcon(dc, 0, 0, icon);
        const auto* drawn = static_cast<const DWORD*>(bits);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int from = x < c.cell && y < c.cell ? c.cell - 1 - x : x;
                const DWORD expected = original.shown(from, y) ? original.colour[y * 32 + from] : 0xFFFFFF;
                ASSERT_EQ(drawn[y * 32 + x] & 0xFFFFFF, expected) << x << "," << y;
            }
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(surface);
        DestroyIcon(icon);
    }
    // Another shape is drawn as it is: no mirrored copy.
    const BYTE small[16 * 4] = {};
    HICON sixteen = CreateIcon(nullptr, 16, 16, 1, 1, small, small);
    EXPECT_EQ(ctl_MirrorIcon(sixteen), nullptr);
    DestroyIcon(sixteen);
}

TEST(ListsPageTest, OkLeavesThePageWithTheTypedSizeCommittedWhateverTheListsHold)
{
    // The list of no settings has no option list of its own: that does not keep the page.
    ListsSheet open("listsleave");
    Templates templates;
    UiSession s;
    s.start([&] { runListsSheet(&open.sheet, open.ui, templates.module); });
    HWND combo = s.control(kSizeCombo);
    HWND edit = s.ui([combo] { return GetDlgItem(combo, UI_COMBO_EDIT_ID); });
    s.click(edit);
    s.ui([edit] { return SendMessageW(edit, EM_SETSEL, 0, -1); });
    s.type(u"64");
    s.ok();
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(open.current(306), 64);
}

TEST(ListsPageTest, AnItemsOptionListIsBuiltAgainWithFreshStatesAndItsReferencesKept)
{
    ListsSheet open("listsrebuild");
    Templates templates;
    HWND page = page_fixture::pageWindow(templates.module, open.ui, kTemplate);
    MessageContext context{};
    ui_FillMessageContext(&context, page, WM_NOTIFY, kPage, kUiProcPage);
    ASSERT_TRUE(ui_InitPageControls(&context, page, kRows, kRowCount));
    // Item 13 is bound to three rows: its cached list has three references.
    const DdmOptionList* before = ui_GetCachedOptionList(page, 13);
    ASSERT_NE(before, nullptr);
    ItemStateEntry* states = ui_GetItemStateEntry(page, 13);
    ASSERT_NE(states, nullptr);
    ASSERT_EQ(states->optionCount, 3);
    states->options[2]->kind = 2;
    EXPECT_EQ(ctl_RebuildOptionList(page, kPage, 13), 1);
    const DdmOptionList* after = ui_GetCachedOptionList(page, 13);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(ddm_GetOptionCount(after), 3);
    EXPECT_EQ(std::u16string(ddm_GetOptionText(after, 2)), u"Manual");
    EXPECT_EQ(states->optionCount, 3);
    EXPECT_EQ(states->options[2]->kind, 0) << "a fresh ConflictList per entry";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ui_ReleaseOptionList(page, 13), 1) << "reference " << i;
    EXPECT_EQ(ui_GetCachedOptionList(page, 13), nullptr);
    // A page id without table, or an item not cached, builds nothing.
    EXPECT_EQ(ctl_RebuildOptionList(page, 57, 8), 0);
    EXPECT_EQ(ctl_RebuildOptionList(page, kPage, 13), 0);
    for (int i = 0; i < 3; ++i)
        ui_AcquireOptionList(page, util_GetResourceModule(), open.printer->context, 13);
    ui_ReleasePageControls(page, kRows, kRowCount);
    ui_ClearMessageContext(&context);
    page_fixture::closePage(page);
}
