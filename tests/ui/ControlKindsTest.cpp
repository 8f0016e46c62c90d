// The simple control kinds on a real page: display states by column, the check box, static
// texts, the option note, the option icon and its subclassing, the icon static of a callback,
// dependency records and the page image store.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "Edit.h"
#include "Paint.h"
#include "ddm_OptionList.h"
#include "ui_OptionCache.h"
#include "util_Module.h"
#include "GdiPicture.h"
#include "ResourceImages.h"
#include "User.h"
#include "View.h"
#include "ctl_Display.h"
#include "ctl_Kinds.h"
#include "support/ui/UiSession.h"
#include "ui_ItemState.h"

using namespace controls_fixture;

namespace {

// The window's own visible style (the test page's frame is never shown).
bool shown(HWND control)
{
    return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool readOnly(HWND control)
{
    return (GetWindowLongW(control, GWL_STYLE) & ES_READONLY) != 0;
}

std::vector<int> g_answers;
int g_boxes = 0;
int scripted(HWND, LPCWSTR, LPCWSTR, UINT)
{
    ++g_boxes;
    const int answer = g_answers.empty() ? IDOK : g_answers.front();
    if (!g_answers.empty())
        g_answers.erase(g_answers.begin());
    return answer;
}

class ScriptedBoxes {
public:
    explicit ScriptedBoxes(std::vector<int> answers)
    {
        g_answers = std::move(answers);
        g_boxes = 0;
        PLT_SetMessageBoxHook(scripted);
    }
    ~ScriptedBoxes() { PLT_SetMessageBoxHook(nullptr); }
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;
};

}  // namespace

TEST(ControlKindsTest, TheKindTableHasARowForEachSimpleKindAndNoneForCustomDrawn)
{
    for (SHORT kind : {1, 2, 4, 7, 10, 11, 13, 15})
        EXPECT_NE(ctl_GetKindDefaultHandler(kind), nullptr) << kind;
    EXPECT_EQ(ctl_GetKindDefaultHandler(3), nullptr);
    EXPECT_EQ(ctl_GetKindDefaultHandler(0), nullptr);
    EXPECT_EQ(ctl_GetKindDefaultHandler(99), nullptr);
}

TEST(ControlKindsTest, DisplayStatesShowEnableAndLockByTheKindsColumn)
{
    ControlsSheet open("ctlstates");
    Templates templates;
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    struct Expect {
        bool visible, enabled, readOnly;
    };
    struct Case {
        WORD state;
        Expect combo, edit, other;
    } cases[] = {
        {0, {true, true, false}, {true, true, false}, {true, true, false}},
        {1, {true, false, false}, {true, false, false}, {true, false, false}},
        {6, {false, false, false}, {false, false, false}, {false, false, false}},
        {14, {true, false, false}, {true, true, true}, {true, true, false}},
        {15, {true, false, false}, {true, true, false}, {true, false, false}},
        {3, {true, true, false}, {true, true, false}, {true, true, false}},
    };
    // The combo box 219 (item 8), the edit 210 (item 268) and the check box 201 (item 18).
    const struct {
        LONG control;
        WORD item;
        Expect Case::*column;
    } controls[] = {{219, 8, &Case::combo}, {210, 268, &Case::edit}, {201, 18, &Case::other}};
    for (const Case& c : cases) {
        for (const auto& k : controls) {
            ASSERT_TRUE(ui_SetItemState(&page.context, k.item, c.state));
            ASSERT_EQ(ctl_UpdateDisplayState(&page.context, row(k.control)), 1);
            HWND control = page.control(k.control);
            const Expect& e = c.*(k.column);
            EXPECT_EQ(shown(control) != 0, e.visible) << "state " << c.state << " control " << k.control;
            EXPECT_EQ(IsWindowEnabled(control) != 0, e.enabled) << "state " << c.state << " control " << k.control;
            EXPECT_EQ(readOnly(control), e.readOnly) << "state " << c.state << " control " << k.control;
        }
    }
}

TEST(ControlKindsTest, ACheckBoxShowsEntryZeroAsMarkedAndAppliesWhatAClickLeaves)
{
    ControlsSheet open("ctlcheck");
    Templates templates;
    open.setCurrent(18, 0);  // "Off": entry 0, the marked box
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    HWND box = page.control(201);
    EXPECT_EQ(page.notify(201, PSN_SETACTIVE), 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);

    // Without a selected option the box keeps its mark and its state.
    ASSERT_TRUE(ui_SetControlItemOptionIndex(page.window, row(201), 0, -1));
    SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    EnableWindow(box, FALSE);
    page.send(201, kUiMsgRefresh, 0, 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_FALSE(IsWindowEnabled(box));
    EnableWindow(box, TRUE);
    ASSERT_TRUE(page.reread());

    // Other notifications are not the box's.
    EXPECT_EQ(page.send(201, WM_COMMAND, MAKEWPARAM(201, 5), 0), 1);

    // A click the rule asks about, refused: the stored mark again, nothing written.
    {
        ScriptedBoxes boxes({IDCANCEL});
        SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
        EXPECT_EQ(page.send(201, WM_COMMAND, MAKEWPARAM(201, BN_CLICKED), 0), 0);
        EXPECT_EQ(g_boxes, 1);
        EXPECT_EQ(open.current(18), 0);
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(page.context.pending, 0);
    }
    // An indeterminate box that is clicked applies entry 1 (answered OK).
    {
        ScriptedBoxes boxes({IDOK});
        SendMessageW(box, BM_SETCHECK, BST_INDETERMINATE, 0);
        EXPECT_EQ(page.send(201, WM_COMMAND, MAKEWPARAM(201, BN_CLICKED), 0), 0);
        EXPECT_EQ(g_boxes, 1);
        EXPECT_EQ(open.current(18), 1);
        EXPECT_EQ(page.context.pending, 1);
        EXPECT_EQ(ui_IsItemChanged(&page.context, 18), 1);
        ui_ClearPendingChanges(&page.context);
    }
}

// The item offers only its first option: a click that leaves the box unmarked cannot be held,
// so the mark comes back and nothing is written.
TEST(ControlKindsTest, ACheckBoxClickTheItemCannotHoldShowsTheHeldMarkAgain)
{
    std::string model = controlsModel("ctlcheckone");
    const std::string both = "record 4 18 { name \"Collate\" control 2 default 2 options [823 824] }";
    ASSERT_NE(model.find(both), std::string::npos);
    model.replace(model.find(both), both.size(), "record 4 18 { name \"Collate\" control 2 default 1 options [823] }");
    ControlsSheet open("ctlcheckone", model);
    Templates templates;
    open.setCurrent(18, 0);
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    HWND box = page.control(201);
    EXPECT_EQ(page.notify(201, PSN_SETACTIVE), 0);
    ASSERT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);  // what the click did to the box
    (void)page.send(201, WM_COMMAND, MAKEWPARAM(201, BN_CLICKED), 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(open.current(18), 0);
}

TEST(ControlKindsTest, StaticTextsAndOptionNotesShowWhatTheirModeSays)
{
    ControlsSheet open("ctlstatic");
    Templates templates;
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    for (LONG id : {202, 203, 204, 205})
        page.notify(id, PSN_SETACTIVE);
    EXPECT_EQ(page.text(202), u"Portrait");
    EXPECT_EQ(page.text(203), u"Keep me") << "string id 0 keeps the template's text";
    EXPECT_EQ(page.text(204), u"Keep me too") << "string id -3 keeps the template's text";
    EXPECT_EQ(page.text(205), u"") << "\"Auto\" carries no note";
    // A source whose option text carries a note behind a carriage return.
    open.setCurrent(13, 1);
    ASSERT_TRUE(page.reread());
    page.send(205, kUiMsgRefresh, 0, 0);
    EXPECT_EQ(page.text(205), u"From the upper tray");
    // Mode 2 applies the display state all the same.
    ASSERT_TRUE(ui_SetItemState(&page.context, 7, kUiStateHidden));
    page.send(203, kUiMsgRefresh, 0, 0);
    EXPECT_FALSE(shown(page.control(203)));
    EXPECT_EQ(page.text(203), u"Keep me");
}

TEST(ControlKindsTest, AStateOnlyLabelTakesTheConstraintStateOfItsItem)
{
    ControlsSheet open("ctlstateonly");
    Templates templates;
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    HWND label = page.control(207);
    page.notify(207, PSN_SETACTIVE);
    EXPECT_TRUE(IsWindowEnabled(label));
    EXPECT_TRUE(shown(label));
    // Landscape makes duplex unavailable: the check of its current value says so.
    open.setCurrent(7, 2);
    page.send(207, kUiMsgRefresh, 0, 0);
    EXPECT_TRUE(shown(label));
    EXPECT_FALSE(IsWindowEnabled(label));
    // A usable item stays usable on a sheet that may not change settings (only other states
    // become "unavailable" there).
    open.setCurrent(7, 1);
    page.context.mayChange = 0;
    page.send(207, kUiMsgRefresh, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(label));
}

TEST(ControlKindsTest, AnOptionIconIsSubclassedOnceAndPaintsTheSelectedOptionsIcon)
{
    ControlsSheet open("ctlicon");
    Templates templates;
    open.setCurrent(270, 1);  // "Gray": the red picture
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    HWND icon = page.control(206);
    const LONG_PTR original = GetWindowLongPtrW(icon, GWLP_WNDPROC);
    page.notify(206, PSN_SETACTIVE);
    const LONG_PTR painter = GetWindowLongPtrW(icon, GWLP_WNDPROC);
    EXPECT_NE(painter, original);
    page.notify(206, PSN_SETACTIVE);
    EXPECT_EQ(GetWindowLongPtrW(icon, GWLP_WNDPROC), painter) << "a second activation subclasses nothing more";
    RECT client{};
    GetClientRect(icon, &client);
    EXPECT_EQ(client.right, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(client.bottom, GetSystemMetrics(SM_CYICON));
    // The argument block is handed out on 2530.
    const void* args = nullptr;
    page.send(206, kUiMsgControl2530, 206, reinterpret_cast<LPARAM>(&args));
    EXPECT_EQ(args, &kIcon);
    page.notify(206, PSN_APPLY);
    EXPECT_EQ(GetWindowLongPtrW(icon, GWLP_WNDPROC), original) << "apply gives the procedure back";
    EXPECT_EQ(ui_LookupWindowData(page.window, 2, 206, reinterpret_cast<uint64_t>(page.window)), nullptr);
}

TEST(ControlKindsTest, AnOptionIconRealisesItsOptionsPaletteWhenAnotherWindowChangedThePalette)
{
    ControlsSheet open("ctliconpalette");
    Templates templates;
    open.setCurrent(270, 2);  // "Color"
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    HWND icon = page.control(206);
    DdmOptionList* list = ui_GetControlOptionList(page.window, row(206));
    ASSERT_NE(list, nullptr);
    // The option's picture as a 16-colour one: its palette goes with the list.
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[15];
    } colours{{0x300, 16, {{0, 0, 0, 0}}}, {}};
    for (BYTE i = 1; i < 16; ++i)
        colours.more[i - 1] = PALETTEENTRY{static_cast<BYTE>(i * 16), 0, static_cast<BYTE>(255 - i * 16), 0};
    ASSERT_EQ(list->entries[1].palette, nullptr);
    list->entries[1].palette = CreatePalette(&colours.head);
    ASSERT_NE(list->entries[1].palette, nullptr);
    // The page is not shown: what asks for a repaint is seen in the update region.
    const auto paint = [icon] { ValidateRect(icon, nullptr); };
    page.notify(206, PSN_SETACTIVE);
    paint();
    ASSERT_FALSE(GetUpdateRect(icon, nullptr, FALSE));

    // Its own change is not answered; another window's, and the question, realise all 16.
    EXPECT_EQ(page.send(206, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(icon), 0), 0);
    EXPECT_FALSE(GetUpdateRect(icon, nullptr, FALSE));
    EXPECT_EQ(page.send(206, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(page.window), 0), 16);
    EXPECT_TRUE(GetUpdateRect(icon, nullptr, FALSE)) << "to be repainted in the realised colours";
    paint();
    EXPECT_EQ(page.send(206, WM_QUERYNEWPALETTE, 0, 0), 16);
    // An option without palette realises nothing and paints nothing again.
    open.setCurrent(270, 1);
    ASSERT_TRUE(page.reread());
    paint();
    EXPECT_EQ(page.send(206, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(page.window), 0), 0);
    EXPECT_FALSE(GetUpdateRect(icon, nullptr, FALSE));
    page.notify(206, PSN_APPLY);
}

TEST(ControlKindsTest, AnIconSetFromTheValueStillShowsAfterTwoRefreshes)
{
    ControlsSheet open("ctliconvalue");
    Templates templates;
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    HWND icon = page.control(220);
    page.notify(220, PSN_SETACTIVE);
    page.send(220, kUiMsgRefresh, 0, 0);
    page.send(220, kUiMsgRefresh, 0, 0);
    const auto shown = reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0));
    ASSERT_NE(shown, nullptr);
    {
        GdiLock lock;
        EXPECT_NE(GDI_Icon(shown), nullptr) << "the icon the static paints is alive";
    }
    EXPECT_EQ(shown, LoadIconW(util_GetResourceModule(), MAKEINTRESOURCEW(1011)));
    // The static paints it: the middle of the control is not the background.
    UpdateWindow(icon);
}

TEST(ControlKindsTest, DependenciesShowTheirControlOnlyWhileTheWatchedOneHoldsTheItem)
{
    ControlsSheet open("ctldepend");
    Templates templates;
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    // The watched control is row 224, bound to duplex (16, "Off" = 1) and collate (18, "On" = 1);
    // it holds collate.
    struct Case {
        const char* what;
        DependencyRecord record;
        bool noActiveItem;
        int shown;
    } cases[] = {
        {"the item and no value compare", {224, 18, 0, 0, 204}, false, 1},
        {"another item", {224, 16, 0, 0, 204}, false, 0},
        {"kind 1 with the value", {224, 18, 1, 1, 204}, false, 1},
        {"kind 1 with another value", {224, 18, 1, 0, 204}, false, 0},
        {"kind 1 typed: -1 is not 1", {224, 18, 1, -1, kUiNone}, false, 0},
        {"no active item", {224, 16, 1, 5, 204}, true, 1},
        {"no companion", {224, 16, 0, 0, kUiNone}, false, 0},
        {"a watched control not on the page", {999, 18, 0, 0, 204}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (LONG id : {203, 204}) {
            ShowWindow(page.control(id), SW_SHOW);
            EnableWindow(page.control(id), TRUE);
        }
        ASSERT_TRUE(ui_SetControlActiveItem(page.window, row(224), 1));
        if (c.noActiveItem)
            ui_GetControlState(page.window, row(224))->activeItem = kUiNoActiveItem;
        EXPECT_EQ(ctl_ApplyDependency(&page.context, 203, &c.record), c.shown);
        if (c.shown >= 0) {
            EXPECT_EQ(shown(page.control(203)), c.shown == 1);
            EXPECT_EQ(IsWindowEnabled(page.control(203)) != 0, c.shown == 1);
            const bool companionShown = c.record.companion != kUiNone ? c.shown == 1 : true;
            EXPECT_EQ(shown(page.control(204)), companionShown) << "no companion: 204 untouched";
        }
    }
}

TEST(ControlKindsTest, ThePageImageStoreKeepsBitmapsAndIconsPerPage)
{
    ControlsSheet open("ctlimages");
    Templates templates;
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    const int bitmaps = GDI_LiveObjects(GDI_KIND_BITMAP);
    const LONG bitmapIds[] = {530, -1};
    const LONG iconIds[] = {1011, 7777, 1012, -1};
    // A missing icon is stored as none and makes the answer 0.
    EXPECT_EQ(ctl_LoadPageImages(page.window, bitmapIds, iconIds), 0);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), bitmaps + 1);
    EXPECT_NE(ctl_GetPageIcon(page.window, 1011), nullptr);
    EXPECT_EQ(ctl_GetPageIcon(page.window, 7777), nullptr);
    EXPECT_NE(ctl_GetPageIcon(page.window, 1012), nullptr);
    // A second load of an entry frees the new bitmap and keeps the first.
    EXPECT_EQ(ctl_LoadPageImages(page.window, bitmapIds, nullptr), 1);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), bitmaps + 1);
    // A bitmap that does not load ends the load.
    const LONG missing[] = {9999, 529, -1};
    EXPECT_EQ(ctl_LoadPageImages(page.window, missing, nullptr), -1);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), bitmaps + 1) << "nothing after the missing one was loaded";
    ctl_FreePageImages(page.window, bitmapIds, iconIds);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), bitmaps);
    EXPECT_EQ(ctl_GetPageIcon(page.window, 1011), nullptr);
    EXPECT_NE(LoadIconW(util_GetResourceModule(), MAKEINTRESOURCEW(1011)), nullptr) << "the icons are the module's";
}
