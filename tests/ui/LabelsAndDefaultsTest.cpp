// Labels as the engine composes and shows them (the mnemonic of a label text marked in the name or
// appended, hidden items, read-only sheets), the availability a conflict gives a control as a
// user sees it, restoring a page's defaults, and a picture click that steps to the next option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChangeFixture.h"
#include "Controls.h"
#include "ddm_Defaults.h"
#include "ui_Label.h"
#include "ui_PageDefaults.h"
#include "util_Module.h"
#include "support/ui/UiSession.h"

using namespace change_fixture;

namespace {

// Texts longer than 127 characters come back cut, because the buffer also holds the terminator.
std::u16string textOf(HWND window)
{
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
}

std::u16string label(HMODULE resources, LPCWSTR name, LONG mnemonic, LONG suffix, LPCWSTR extra = nullptr)
{
    LPWSTR text = nullptr;
    if (!ui_BuildLabelText(resources, &text, name, mnemonic, suffix, extra))
        return u"<none>";
    std::u16string copy = text;
    GlobalFree(text);
    return copy;
}

// The window's own visibility (the test page's dialog is never shown).
bool shown(HWND window)
{
    // IsWindowVisible also looks at the parents and would answer false for a control on a hidden
    // dialog, so the style bit is read directly.
    return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

std::string pngPath(const std::string& name)
{
    const std::string file = ZEPH_RESOURCE_FILE;
    // Keeps the folder up to and including the last slash. Without a slash, rfind gives npos,
    // adding 1 wraps to 0, and the bare name remains.
    return file.substr(0, file.rfind('/') + 1) + name;
}

// Replaces two fields of a table row and leaves the shared table alone. The flags are held by
// pointer, so they must outlive the returned row.
ControlRecord rowWith(const ControlRecord& row, LONG labelTextId, const ControlFlags* flags)
{
    ControlRecord copy = row;
    copy.labelTextId = labelTextId;
    copy.flags = flags;
    return copy;
}

// The engine's test page on a sheet of its own, and the label 103 of its source list.
struct LabelPage {
    // Tests must check page.ok before they use label, since the lookup depends on the dialog
    // having been created.
    explicit LabelPage(const char* stem) : open(stem), page(open, templates.module), label(GetDlgItem(page.window, 103))
    {
    }
    // The declaration order matters: members are initialised in this order, and page needs both
    // templates and open. They are destroyed in reverse, so the page goes before the sheet and the
    // module it was built from.
    TestTemplates templates;
    ChangeSheet open;
    OpenPage page;
    HWND label;
};

}  // namespace

TEST(LabelsAndDefaultsTest, ALabelMarksItsMnemonicInTheNameOrEndsWithTheMnemonicText)
{
    ChangeSheet open("labeltext");
    HMODULE resources = util_GetResourceModule();
    ASSERT_NE(resources, nullptr);
    // String 9300 is "(&P)", 466 ":", 477 "...".
    EXPECT_EQ(label(resources, u"Paper size", 9300, kUiStringLabelSuffix), u"&Paper size:");
    EXPECT_EQ(label(resources, u"Output paper", 9300, kUiStringLabelSuffix), u"Out&put paper:") << "without case";
    // The name has no P to mark, so the whole mnemonic text is appended, ahead of the suffix.
    EXPECT_EQ(label(resources, u"Source", 9300, kUiStringLabelSuffix), u"Source(&P):");
    // The extra text comes directly after the name, before the mnemonic and the suffix.
    EXPECT_EQ(label(resources, u"Source", 9300, kUiStringButtonSuffix, u" 1-9"), u"Source 1-9(&P)...");
    EXPECT_EQ(label(resources, u"Duplex", kUiNone, kUiNone), u"Duplex");
    LPWSTR text = nullptr;
    // Without a name string there is no label at all, even though a mnemonic is given, and the
    // pointer stays null.
    EXPECT_EQ(ui_LoadLabelText(resources, &text, kUiNone, 9300, kUiNone, nullptr), 0);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(ui_BuildItemLabel(resources, &text, open.sheet.context, 16, 9300, kUiStringLabelSuffix, nullptr), 1);
    EXPECT_EQ(std::u16string(text), u"Du&plex:") << "the model's item name";
    GlobalFree(text);
}

TEST(LabelsAndDefaultsTest, AHiddenItemsLabelIsRenamedOnRefreshOnlyWithALabelText)
{
    LabelPage p("labelhidden");
    ASSERT_TRUE(p.page.ok);
    OpenPage& page = p.page;
    HWND label = p.label;
    ASSERT_TRUE(ui_UpdateLabels(&page.context, kRows, kRowCount, kUiLabelsActivation));
    EXPECT_EQ(textOf(label), u"Source(&P):");
    ASSERT_TRUE(ui_SetItemState(&page.context, 13, kUiStateHidden));
    // GPTR zeroes the memory, so the second word is already the 0 that ends the list. The list is
    // handed to the context and not freed here.
    auto* changed = static_cast<WORD*>(GlobalAlloc(GPTR, 2 * sizeof(WORD)));
    changed[0] = 13;
    ui_SetPendingChangeList(&page.context, changed);
    const ControlRecord plain = rowWith(kRows[1], kUiNone, nullptr);
    // A marker text, which shows whether the refresh wrote to the label at all.
    SetWindowTextW(label, u"old");
    ASSERT_TRUE(ui_UpdateLabels(&page.context, &plain, 1, kUiLabelsRefresh));
    EXPECT_EQ(textOf(label), u"old") << "hidden, no label text: left as it was";
    EXPECT_FALSE(shown(label));
    // The same refresh with the table's own row, which has a label text, writes the label again
    // while it stays hidden and disabled.
    ASSERT_TRUE(ui_UpdateLabels(&page.context, kRows, kRowCount, kUiLabelsRefresh));
    EXPECT_EQ(textOf(label), u"Source(&P):");
    EXPECT_FALSE(shown(label));
    EXPECT_FALSE(IsWindowEnabled(label));
}

TEST(LabelsAndDefaultsTest, OnAReadOnlySheetALabelFollowsItsFlags)
{
    TestTemplates templates;
    ChangeSheet open("labelreadonly");
    OpenPage page(open, templates.module);
    ASSERT_TRUE(page.ok);
    // Clearing mayChange is what makes the page read-only for the label update.
    page.context.mayChange = 0;
    HWND label = GetDlgItem(page.window, 103);
    HWND control = GetDlgItem(page.window, 102);
    const ControlFlags keep{kUiFlagKeepOnReadOnly};
    const ControlFlags follows{kUiFlagLabelFollows};
    struct Case {
        const char* what;
        const ControlFlags* flags;
        bool controlEnabled;
        bool visible;
        bool enabled;
    };
    // The label starts hidden and disabled each time.
    const Case cases[] = {
        {"no flags: shown disabled", nullptr, true, true, false},
        {"flag 1: left alone", &keep, true, false, false},
        {"flag 4, control enabled", &follows, true, true, true},
        {"flag 4, control disabled", &follows, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWindow(label, SW_HIDE);
        EnableWindow(label, FALSE);
        // Set before the update, because a label with flag 4 takes its state from the control at
        // that moment.
        EnableWindow(control, c.controlEnabled ? TRUE : FALSE);
        const ControlRecord row = rowWith(kRows[1], 9300, c.flags);
        ASSERT_TRUE(ui_UpdateLabels(&page.context, &row, 1, kUiLabelsActivation));
        EXPECT_EQ(shown(label), c.visible);
        EXPECT_EQ(IsWindowEnabled(label) != 0, c.enabled);
    }
}

TEST(LabelsAndDefaultsTest, LandscapeGreysTheDuplexBoxAsTheUserWatches)
{
    TestTemplates templates;
    ChangeSheet open("labelgrey");
    UiSession s;
    s.start([&] { runChangeSheet(open, templates.module); });
    HWND sheet = s.active();
    // Window queries go through s.ui, while the sheet itself runs from the function given to
    // start.
    HWND page = s.ui([sheet] { return PLT_SheetCurrentPage(sheet); });
    HWND duplex = s.ui([page] { return GetDlgItem(page, 104); });
    EXPECT_TRUE(s.enabled(duplex));
    EXPECT_TRUE(s.png(pngPath("change-page-before.png")));
    // The click on control 105 will propose the value 2, landscape, so this must be set before the
    // click.
    script().proposals[105] = 2;
    s.click(s.ui([page] { return GetDlgItem(page, 105); }));
    ASSERT_EQ(script().results, std::vector<int>{kUiChangeWritten});
    // Stops the test here if no refresh came, since back() on an empty vector is undefined.
    ASSERT_FALSE(script().refreshes.empty());
    EXPECT_EQ(script().refreshes.back(), std::vector<WORD>{7});
    EXPECT_FALSE(s.enabled(duplex)) << "duplex is unavailable in landscape";
    EXPECT_TRUE(s.png(pngPath("change-page-after.png")));
    // Going back to 1 must lift the conflict again, so the box is greyed by the current values and
    // not for good.
    script().proposals[105] = 1;
    s.click(s.ui([page] { return GetDlgItem(page, 105); }));
    EXPECT_TRUE(s.enabled(duplex));
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(LabelsAndDefaultsTest, RestoringDefaultsSkipsFlaggedRowsAndThePageRow)
{
    TestTemplates templates;
    ChangeSheet open("defaults");
    OpenPage page(open, templates.module);
    ASSERT_TRUE(page.ok);
    // These five items are moved off their starting values so that a restored item can be told
    // from one that was skipped. The page values are read afterwards, so the context sees the
    // changed settings.
    open.setCurrent(7, 2);
    open.setCurrent(13, 1);
    open.setCurrent(16, 2);
    open.setCurrent(18, 0);
    open.setCurrent(263, 50);
    ASSERT_TRUE(ui_ReadPageValues(&page.context, kRows, kRowCount));
    open.sheet.activeTopPage = kFirst;  // its edit shows the zoom
    // The referee of the zoom: the library's default of the item.
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot zoom{};
    ASSERT_EQ(ddm_GetItemDefault(open.sheet.context, 263, &type, &size, &zoom), 1);
    const LONG zoomDefault = ddm_ValueAsInt(type, &zoom);
    // Freed only after the number has been taken out of the slot.
    ddm_FreeItemDefault(263, &zoom, type);
    // Answers OK to any message box, so that none can hold up the test.
    PLT_SetMessageBoxHook([](HWND, LPCWSTR, LPCWSTR, UINT) { return IDOK; });
    LONG count = -1;
    WORD* list = nullptr;
    ASSERT_EQ(ui_RestorePageDefaults(&page.context, open.ui->current.devmode, open.ui->current.printerData, &count,
                                     &list),
              1);
    // The list follows the restoring order rather than the item numbers. The count of 3 leaves out
    // the terminator, and items 16 and 18 appear in neither.
    EXPECT_EQ(idsOf(list), (std::vector<WORD>{13, 7, 263}));
    EXPECT_EQ(count, 3);
    // The list of restored items belongs to the caller.
    GlobalFree(list);
    EXPECT_EQ(open.current(13), 15);
    EXPECT_EQ(open.current(7), 1);
    EXPECT_EQ(open.current(263), zoomDefault);
    EXPECT_EQ(open.current(16), 2) << "a row flagged 2 keeps its item";
    EXPECT_EQ(open.current(18), 0) << "the page-level row keeps its item";
}

TEST(LabelsAndDefaultsTest, APictureClickStepsToTheNextAvailableOptionOnly)
{
    TestTemplates templates;
    ChangeSheet open("picture");
    OpenPage page(open, templates.module);
    ASSERT_TRUE(page.ok);
    PLT_SetMessageBoxHook([](HWND, LPCWSTR, LPCWSTR, UINT) { return IDOK; });
    // A copy of the source row with another kind, so the step works on item 13 and the shared
    // table stays as it is.
    ControlRecord picture = kRows[1];
    picture.kind = 14;
    // Auto (0) is selected; Tray 1 (1) and Manual (2) are unavailable.
    ASSERT_EQ(ui_GetActiveOptionIndex(page.window, &picture), 0);
    ASSERT_TRUE(ui_SetOptionState(&page.context, 13, 1, kUiStateDisabled));
    ASSERT_TRUE(ui_SetOptionState(&page.context, 13, 2, kUiStateDisabled));
    // With options 1 and 2 disabled the search comes back to option 0. That still answers 1, but
    // the value stays 15 and nothing is marked as pending.
    EXPECT_EQ(ui_StepToNextOption(&page.context, &picture), 1);
    EXPECT_EQ(open.current(13), 15);
    EXPECT_EQ(page.context.pending, 0);
    // Manual in state 4 (a notice) may be chosen; Tray 1 is passed over.
    ASSERT_TRUE(ui_SetOptionState(&page.context, 13, 2, 4));
    // Starting from option 0, the disabled option 1 is skipped and option 2 is taken, which writes
    // Manual's value 4.
    EXPECT_EQ(ui_StepToNextOption(&page.context, &picture), 1);
    EXPECT_EQ(open.current(13), 4);
    EXPECT_EQ(page.context.pending, 1);
    // The context keeps the address of the row, not a copy, so the row must live as long as the
    // context may use it.
    EXPECT_EQ(page.context.changer, &picture);
    EXPECT_EQ(idsOf(page.context.changed).front(), 13);
    // An item that is not available itself does not step.
    ASSERT_TRUE(ui_SetItemState(&page.context, 13, kUiStateDisabled));
    // Here the answer is 0, unlike the step above that found no other option and still gave 1.
    EXPECT_EQ(ui_StepToNextOption(&page.context, &picture), 0);
}

TEST(LabelsAndDefaultsTest, ALabelWithoutAnAccessKeyTakesAFreeLetterOfItsPage)
{
    // A sheet's frame with its Apply button, the page the label is on and another page shown
    // beside it while the page is made.
    HWND frame = CreateWindowExW(0, u"Static", u"sheet", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    const auto make = [](const char16_t* cls, const char16_t* text, HWND parent, DWORD style = 0) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 80, 20, parent, nullptr, nullptr, nullptr);
    };
    // The frame's own button takes A, which the page's labels must then avoid as well.
    make(u"Button", u"&Apply", frame);
    HWND page = make(u"#32770", u"page", frame);
    HWND other = make(u"#32770", u"other", frame);
    // The page's own keys are P and L. In the text with SS_NOPREFIX the ampersands are plain
    // characters and claim no key.
    make(u"Static", u"&Paper size:", page);
    make(u"Button", u"Co&llate", page, BS_AUTOCHECKBOX);
    make(u"Static", u"100 && more", page, SS_NOPREFIX);
    make(u"Static", u"&Scale:", other);
    // The label starts with U as its key, which the first case expects to find again.
    HWND label = make(u"Static", u"O&utput paper:", page);
    // The cases run in order on one label, so each starts with the key the previous one left.
    // "Paper tray:" has no S from "Scale:", and P is taken, so T is marked. "Pad" has no T, and P
    // and A are taken, which leaves D. "Pa" has nothing left. Reordering the rows can change the
    // results.
    const struct {
        const char16_t* given;
        const char16_t* shown;
        const char* why;
    } cases[] = {
        {u"Output paper:", u"O&utput paper:", "the letter it had, found in the new text"},
        {u"Scale:", u"&Scale:", "its letter gone: a word's first letter, the other page's keys not counted"},
        {u"Paper tray:", u"Paper &tray:", "P is the page's: the next word's first letter"},
        {u"Pad", u"Pa&d", "no word's first letter free: another letter"},
        {u"Pa", u"Pa", "every letter taken: as given"},
        {u"T&wo-sided:", u"T&wo-sided:", "a text with its own key keeps it"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ui_SetLabelText(label, c.given), 1);
        EXPECT_EQ(textOf(label), std::u16string(c.shown)) << c.why;
    }
    // A missing window or a missing text is refused with 0.
    EXPECT_EQ(ui_SetLabelText(nullptr, u"x"), 0);
    EXPECT_EQ(ui_SetLabelText(label, nullptr), 0);
    // Destroying the frame also destroys its child windows, so the pages and controls need no
    // calls of their own.
    DestroyWindow(frame);
}
