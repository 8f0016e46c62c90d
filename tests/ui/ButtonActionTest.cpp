// Push buttons on the actions page, clicked by a user at the screen: the sub-dialog's OK and
// Cancel, its gate, a sheet of sub-pages, the page's defaults, the shell, the file dialog, and the
// first page's own buttons.
#include <gtest/gtest.h>

#include "Launcher.h"

#include "ActionsFixture.h"
#include "CommonDialogs.h"
#include "Folder.h"
#include "ddm_Defaults.h"
#include "support/ui/UiSession.h"

using namespace actions_fixture;

namespace {

// The click gives the field the focus, and selecting from 0 to -1 marks its whole text, so the
// typed text replaces the old value and is not added to it.
void typeInto(UiSession& s, int id, const std::u16string& text)
{
    HWND field = s.control(id);
    s.click(field);
    s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
    s.type(text);
}

// A message box under the driver's caption is the active window.
bool boxShown(UiSession& s)
{
    // Only the active window's title is compared, so a box lying behind another window does not
    // count.
    return s.title() == u"Printing Preferences";
}

}  // namespace

TEST(ButtonActionTest, OkWithAnInvalidFieldKeepsTheSubDialogOpenAndCancelLeavesThePageAsItWas)
{
    ActionsSheet open("subdialog");
    Templates templates;
    // Set before the page opens, so that it starts from known values: 274 is the offset and 18 the
    // switch that goes with it.
    open.setCurrent(274, 3);
    open.setCurrent(18, 0);
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    // Taken with the page already open, so the comparison covers just what the sub-dialog does.
    const std::vector<BYTE> before = open.settings();

    // Cancel: what the sub-dialog changed goes with it, byte for byte.
    s.click(s.control(302));
    ASSERT_EQ(s.dialogId(), 250);
    // This click comes before the offset is typed; after OK it shows as item 18 being 1.
    s.click(s.control(252));
    typeInto(s, 251, u"5");
    // Tab moves the focus out of the field, so the 5 has been entered and left before Cancel
    // discards it.
    s.tab();
    // Control 2 is IDCANCEL, and control 1, used below, is IDOK.
    s.click(s.control(2));
    EXPECT_NE(s.dialogId(), 250);
    EXPECT_EQ(open.settings(), before);

    // OK with an offset past its range: the field's message, and the dialog stays.
    s.click(s.control(302));
    ASSERT_EQ(s.dialogId(), 250);
    s.click(s.control(252));
    typeInto(s, 251, u"99");
    // Counted before OK, so that the check below sees a new box and not an earlier one.
    const size_t boxes = s.boxes().size();
    s.click(s.control(1));
    ASSERT_TRUE(boxShown(s)) << "the field tells why";
    // Closes however many messages the field raises; the dialog behind them can be looked at only
    // when none is active.
    while (boxShown(s))
        s.ok();
    EXPECT_GT(s.boxes().size(), boxes);
    EXPECT_EQ(s.dialogId(), 250) << "the invalid offset keeps the dialog open";
    EXPECT_EQ(open.current(274), 3) << "and the page's settings untouched";
    // The focus matters to the next step, which types without clicking the field again.
    EXPECT_EQ(s.focus(), s.control(251)) << "the field has the focus back\n" << s.tree();
    HWND field = s.control(251);
    // Selects the refused 99, so that the 7 replaces it and does not make 997 or 799.
    s.ui([field] { SendMessageW(field, EM_SETSEL, 0, -1); });
    s.type(u"7");
    s.click(s.control(1));
    EXPECT_NE(s.dialogId(), 250);
    // OK stores both changes together: the offset in item 274 and the switch in item 18.
    EXPECT_EQ(open.current(274), 7);
    EXPECT_EQ(open.current(18), 1);
    EXPECT_EQ(s.text(s.control(332)), u"7") << "the page shows what the sub-dialog set";
    s.cancel();
}

TEST(ButtonActionTest, AGateWhoseConflictIsRefusedKeepsTheSubDialogShut)
{
    ActionsSheet open("gate");
    Templates templates;
    // Duplex in landscape: the duplex item's own rule makes it unavailable.
    open.setCurrent(7, 2);
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    s.click(s.control(303));
    // A refusal may or may not come with a message. The test accepts either and clears the box, so
    // that dialogId sees the window underneath.
    if (boxShown(s))
        s.cancel();
    EXPECT_NE(s.dialogId(), 250) << "the gate stays shut\n" << s.tree();
    // In portrait the gate has nothing to say.
    open.setCurrent(7, 1);
    // The same button is clicked in the same session, so the one difference is the orientation, 1
    // for portrait where 2 was landscape. This proves that the first click was stopped by the rule
    // and not by a dead button.
    s.click(s.control(303));
    EXPECT_EQ(s.dialogId(), 250);
    s.click(s.control(2));
    s.cancel();
}

TEST(ButtonActionTest, AGateTheUserCancelsKeepsTheSubDialogShutAndAnswers1)
{
    // Duplex in landscape asks the user (rule kind 8, whose Cancel cancels) where the other tests' model
    // refuses it.
    std::string model = actionsModel("gatecancel");
    const std::string refusing = "record 7 952 { trigger (0 0 16 value 2 none) flags 1 ";
    // If the model's wording changes, the search fails here with a clear message; replace at npos
    // would throw.
    ASSERT_NE(model.find(refusing), std::string::npos);
    // Only the rule's flags change, from 1, which refuses, to 8, which asks. Trigger and item
    // stay, so both variants react to the same setting.
    model.replace(model.find(refusing), refusing.size(), "record 7 952 { trigger (0 0 16 value 2 none) flags 8 ");
    // The answer alone does not tell whether the dialog opens: a cancelled question and an
    // accepted one both give 1, while a refusal gives 0. That is why opens is a column of its own.
    struct Case {
        const char* what;
        // Used as a flag: a non-empty text picks the changed model built above, and the word
        // itself is not read.
        const char* model;  // empty: the refusing one
        bool ok;
        bool opens;
        int answer;
    } cases[] = {
        {"asked and cancelled", "asks", false, false, 1},
        {"asked and accepted", "asks", true, true, 1},
        {"refused", "", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty string lets ActionsSheet use its usual model, the one that refuses.
        ActionsSheet open("gatecancel", c.model[0] != 0 ? model : std::string());
        Templates templates;
        open.setCurrent(7, 2);
        UiSession s;
        s.start([&] { runActions(open, templates.module); });
        const std::vector<BYTE> before = open.settings();
        s.click(s.control(303));
        if (c.model[0] != 0) {
            ASSERT_TRUE(boxShown(s)) << "the rule's question\n" << s.tree();
            if (c.ok)
                s.ok();
            else
                s.cancel();
        }
        // Clears boxes that are still up, such as a refusal's message, before the dialog is looked
        // at.
        while (boxShown(s))
            s.cancel();
        // One comparison covers both outcomes: the sub-dialog must be there when the case opens it
        // and must not be there otherwise.
        EXPECT_EQ(s.dialogId() == 250, c.opens) << s.tree();
        // An opened sub-dialog has to be cancelled before the page can be. The settings are
        // compared only for a shut gate, since an accepted question may change them.
        if (c.opens)
            s.click(s.control(2));
        else
            EXPECT_EQ(open.settings(), before) << "a shut gate changes nothing";
        // The fixture records the gate's answer, which is read through the session like the other
        // state of the running page.
        EXPECT_EQ(s.ui([] { return lastGateAnswer; }), c.answer);
        s.cancel();
    }
}

TEST(ButtonActionTest, ASheetOfSubPagesWithPage56IsAWizardAndFeature57LeavesPage39Out)
{
    for (const bool feature : {false, true}) {
        ActionsSheet open(feature ? "wizard57" : "wizard");
        Templates templates;
        UiSession s;
        s.start([&] { runActions(open, templates.module); });
        // Capabilities are kept in words of 32 bits, so feature 57 is bit 57 - 32 = 25 of word 1.
        // It is set before the click that opens the sheet, so the sheet is built with it.
        if (feature)
            s.ui([&] { open.sheet.capabilities[1] |= 1u << (57 - 32); });
        s.click(s.control(304));
        // The wizard starts on the page with control 256 in both runs, although page 39 comes
        // before it when it is there.
        EXPECT_TRUE(s.visible(s.control(256))) << "the start page is the wizard step";
        EXPECT_TRUE(s.visible(s.control(PLT_SHEET_BACK))) << "a wizard's buttons";
        if (!feature) {
            // Going back and forward again proves both the order of the pages and that the start
            // page is not the first one.
            s.wizardBack();
            EXPECT_TRUE(s.visible(s.control(255))) << "page 39 comes before it";
            s.wizardNext();
            EXPECT_TRUE(s.visible(s.control(256)));
        } else {
            // A null handle and not just a hidden control: the page does not exist in this sheet.
            EXPECT_EQ(s.control(255), nullptr) << "page 39 is left out";
        }
        // The first cancel closes the wizard and the one below closes the page that opened it.
        s.cancel();
        EXPECT_TRUE(s.visible(s.control(302))) << "back on the page";
        s.cancel();
    }
}

TEST(ButtonActionTest, RestoreDefaultsResetsThePagesItemsExceptTheKeptOnes)
{
    ActionsSheet open("defaults");
    Templates templates;
    // Both items are moved before the page opens: 7 is one the button resets, and 268 is one it
    // keeps.
    open.setCurrent(7, 2);
    open.setCurrent(268, 20);
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    // The page's window is taken before the click, because the radio buttons are asked by number
    // through their parent.
    HWND page = currentPage(s);
    s.click(s.control(301));
    EXPECT_EQ(open.current(7), 1) << "orientation back to portrait";
    EXPECT_EQ(open.current(268), 20) << "the slider's row keeps its item";
    // Stored value and shown state are checked apart, since a reset that changed only the settings
    // would leave the old radio button marked. Here 320 is portrait.
    EXPECT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 320); }), BST_CHECKED) << "and the page shows it";
    EXPECT_EQ(s.focus(), s.control(301));
    s.cancel();
}

TEST(ButtonActionTest, RestoreDefaultsWhoseConflictIsCancelledPutsEverySettingBack)
{
    // The status tells how the page's command ended: 2 when the user cancels the list, 1 when it
    // is accepted.
    struct Case {
        const char* what;
        bool cancel;
        LONG status;
    } cases[] = {
        {"cancelled", true, 2},
        {"accepted", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionsSheet open("defaultsconflict");
        Templates templates;
        // Landscape with the manual feed: portrait, the page's default, fires the source's rule,
        // and the model's defaults then put the source back, which the user is asked about.
        open.setCurrent(7, 2);
        open.setCurrent(13, 4);
        // These two items take no part in the conflict. They make sure that cancelling puts back
        // more than the pair the rule is about.
        open.setCurrent(274, 6);
        open.setCurrent(5146, 77);
        UiSession s;
        s.start([&] { runActions(open, templates.module); });
        HWND page = currentPage(s);
        // The whole settings block is kept, so a change left behind in an item the test does not
        // name also fails the comparison.
        const std::vector<BYTE> before = open.settings();
        s.click(s.control(301));
        ASSERT_TRUE(boxShown(s)) << "the list of changed settings\n" << s.tree();
        if (c.cancel)
            s.cancel();
        else
            s.ok();
        // One answer is enough: no second question follows.
        EXPECT_FALSE(boxShown(s));
        EXPECT_EQ(s.ui([] { return lastStatus; }), c.status);
        if (c.cancel) {
            EXPECT_EQ(open.settings(), before) << "every setting as it was";
            // Control 321 is the landscape button, so the page is drawn again from the restored
            // settings.
            EXPECT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 321); }), BST_CHECKED) << "and shown so";
            // The text of 332 follows item 274, which was 6 before the click.
            EXPECT_EQ(s.text(s.control(332)), u"6");
        } else {
            EXPECT_EQ(open.current(7), 1);
            // The test asks only that the source has left the manual feed, so it does not depend
            // on the model's default number.
            EXPECT_NE(open.current(13), 4) << "the source is back at its default";
            EXPECT_NE(open.current(274), 6);
            EXPECT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 320); }), BST_CHECKED);
        }
        s.cancel();
    }
}

TEST(ButtonActionTest, TheHelpButtonAsksForThePagesTopic)
{
    ActionsSheet open("helpbutton");
    Templates templates;
    const std::u16string file = u"C:\\Driver\\zeph.hlp";
    // The path is copied without its terminator, so the array is cleared first and the zero after
    // the last character comes from here.
    std::fill(std::begin(open.sheet.helpPath), std::end(open.sheet.helpPath), u'\0');
    std::copy(file.begin(), file.end(), open.sheet.helpPath);
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    HWND page = currentPage(s);
    s.click(s.control(308));
    const std::vector<PltHelpCall> calls = s.helpCalls();
    // Must stop the test when no call was logged, because the lines below read the first entry.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].source, PltHelpCall::WinHelp);
    // The help belongs to the page's window and not to the button that was clicked.
    EXPECT_EQ(calls[0].window, page);
    EXPECT_EQ(calls[0].file, file);
    EXPECT_EQ(calls[0].command, HELP_CONTEXT);
    EXPECT_EQ(calls[0].data, static_cast<DWORD_PTR>(kControls.helpContext)) << "the page's own topic";
    s.cancel();
}

TEST(ButtonActionTest, TheShellOpensAResourceStringOrTheModelsDocument)
{
    ActionsSheet open("shell");
    Templates templates;
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    // Button 306 opens a string from the resources and 307 the document named by the model. The
    // order of the clicks fixes the order of the log.
    s.click(s.control(306));
    s.click(s.control(307));
    const std::vector<PltLaunch> launches = s.launches();
    // Exactly two, which also keeps the loop inside the vector.
    ASSERT_EQ(launches.size(), 2u);
    const std::u16string files[] = {u"Printing Preferences", u"guide.pdf"};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(launches[i].kind, PltLaunch::Shell);
        EXPECT_EQ(launches[i].verb, u"open");
        EXPECT_EQ(launches[i].file, files[i]);
        EXPECT_EQ(launches[i].parameters, u"");
        EXPECT_EQ(launches[i].show, SW_SHOW);
    }
    s.cancel();
}

TEST(ButtonActionTest, AFileNameOverItsLimitIsToldAndTheDialogOpensAgain)
{
    ActionsSheet open("filedialog");
    Templates templates;
    // browseSpec is shared by the tests, so it is filled in before the page opens, and kUiNone
    // marks the parts this case does without.
    browseSpec.filterName = kUiNone;
    browseSpec.filterPattern = kUiNone;
    // These two limits reappear in the message below: 20 bytes for the folder, shown also as 20 /
    // 2 = 10 double-byte characters, and 8 for the name.
    browseSpec.nameLimit = 8;
    browseSpec.directoryLimit = 20;
    browseSpec.pathLimit = 200;
    browseSpec.lengthMessage = kFileStringLength;
    browseSpec.directoryString = kUiNone;
    browseSpec.title = kUiNone;
    browseSpec.flags = -1;
    browseSpec.defaultExtension = kUiNone;
    browseSpec.fileNameItem = 297;
    // The name is measured and stored without its extension: averylongname has 13 characters and
    // is over 8, while short has 5 and fits.
    browseSpec.checks = kFileCheckNameLength | kFileNameWithoutExtension;
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    // Read before the first click, as the value that Cancel has to leave alone.
    const std::u16string before = textItem(open, 297);

    s.click(s.control(305));
    ASSERT_NE(s.control(PLT_OFN_NAME), nullptr) << "the file dialog";
    s.cancel();
    EXPECT_EQ(textItem(open, 297), before) << "Cancel stores nothing";

    s.click(s.control(305));
    typeInto(s, PLT_OFN_NAME, u"averylongname.prn");
    const size_t boxes = s.boxes().size();
    s.ok();
    ASSERT_TRUE(boxShown(s)) << "the length message";
    s.ok();
    // Exactly one new box: the dialog that opens again must not repeat the message.
    ASSERT_EQ(s.boxes().size(), boxes + 1);
    EXPECT_EQ(s.lastBox().text,
              u"The folder can have at most 20 bytes (10 double-byte characters) and the file name at most 8 bytes. "
              u"Choose a shorter name.");
    ASSERT_NE(s.control(PLT_OFN_NAME), nullptr) << "the dialog opens again";
    typeInto(s, PLT_OFN_NAME, u"short.prn");
    s.ok();
    EXPECT_EQ(textItem(open, 297), u"short") << "stored without its extension";
    s.cancel();
}

TEST(ButtonActionTest, DirectoryNamesExpandTheirFirstFolderAndDropTheRest)
{
    WCHAR system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::u16string root(system);
    // An answer of 1 means the name was expanded. An unknown name, an empty one and a text without
    // percent signs answer 0. In the second row everything after the first folder is dropped.
    struct Row {
        const char16_t* text;
        int answer;
        std::u16string expected;
    } rows[] = {
        {u"%ICM%", 1, root + u"\\Spool\\Drivers\\Color"},
        {u"%ICM%\\profiles\\more", 1, root + u"\\Spool\\Drivers\\Color"},
        {u"%SYSTEM%", 1, root},
        {u"%DRIVER%", 1, root + u"\\Spool\\Drivers\\x64\\3"},
        {u"%TEMP%", 0, u""},
        {u"%%", 0, u""},
        {u"no folder", 0, u""},
    };
    for (const Row& r : rows) {
        WCHAR out[MAX_PATH] = {};
        EXPECT_EQ(ctl_ExpandDirectory(r.text, out, MAX_PATH), r.answer) << std::string(r.text, r.text + 4);
        // The buffer is compared only after a success; what it holds after a 0 is left open.
        if (r.answer == 1) {
            EXPECT_EQ(std::u16string(out), r.expected);
        }
    }
}

TEST(ButtonActionTest, AnIcmFolderDefaultOpensTheDialogInTheColourFolderWithoutTheRest)
{
    WCHAR system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::u16string colour = std::u16string(system) + u"\\Spool\\Drivers\\Color";
    // Every folder on the way, and the one the dropped text names, so that keeping the text
    // would open the dialog there.
    const std::u16string profiles = colour + u"\\profiles";
    // CreateDirectoryW makes one level at a time, so the path is cut at each backslash in turn.
    // Starting at 3 skips the one after the drive, as in C:\. The results are ignored because
    // folders that exist already make the call fail.
    for (size_t at = profiles.find(u'\\', 3); at != std::u16string::npos; at = profiles.find(u'\\', at + 1))
        CreateDirectoryW(profiles.substr(0, at).c_str(), nullptr);
    // The loop stops at the last backslash, before the profiles folder itself, so that one is made
    // here.
    CreateDirectoryW(profiles.c_str(), nullptr);
    std::string model = actionsModel("icmfolder");
    const std::string anchor = "  record 4 7 {";
    ASSERT_NE(model.find(anchor), std::string::npos);
    // The backslash is escaped twice, once for C++ and once for the model's text, so four here
    // become one in the value. Item 297 gets option 991, which carries the folder as its default.
    model.insert(model.find(anchor), "  record 4 297 { name \"Profile folder\" control 2 default 1 options [991] }\n"
                                     "  record 14 991 { name \"icm\" value value 6 \"%ICM%\\\\profiles\" }\n");
    ActionsSheet open("icmfolder", model);
    Templates templates;
    browseSpec.filterName = kUiNone;
    browseSpec.filterPattern = kUiNone;
    browseSpec.nameLimit = 200;
    browseSpec.directoryLimit = 200;
    browseSpec.pathLimit = 260;
    browseSpec.lengthMessage = kFileStringLength;
    browseSpec.directoryString = kUiNone;
    // The dialog takes its starting folder from the default of this item, the one added to the
    // model above.
    browseSpec.directoryDefaultItem = 297;
    browseSpec.title = kUiNone;
    browseSpec.flags = -1;
    browseSpec.defaultExtension = kUiNone;
    {
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot value{};
        // Checks the model first, so a record that was read wrongly is told apart from a dialog
        // that opens in the wrong folder.
        ASSERT_EQ(ddm_GetItemDefault(open.printer->context, 297, &type, &size, &value), 1) << "the model's default";
        ASSERT_EQ(type, DDM_TYPE_STRING);
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(value.pointer)), u"%ICM%\\profiles");
        // The string belongs to the default just fetched, so it is freed after the comparison that
        // reads it.
        ddm_FreeItemDefault(297, &value, type);
        WIN32_FIND_DATAW found{};
        // Confirms that the colour folder exists before the dialog is asked to open there.
        HANDLE find = FindFirstFileW(colour.c_str(), &found);
        ASSERT_NE(find, INVALID_HANDLE_VALUE) << "the colour folder";
        FindClose(find);
    }
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    s.click(s.control(305));
    ASSERT_NE(s.control(PLT_OFN_NAME), nullptr) << "the file dialog";
    // The profiles folder exists as well, so showing its parent proves that the rest of the text
    // was dropped.
    EXPECT_EQ(s.text(s.control(PLT_OFN_FOLDER)), colour);
    s.cancel();
    s.cancel();
}

TEST(ButtonActionTest, TheWebPageButtonIsHiddenUnlessTheModelNamesTheDeviceQuery)
{
    // The two rows differ in the third string alone, so nothing else can explain the button's
    // state.
    struct Row {
        const char* strings;
        bool shown;
    } rows[] = {
        {"[\"a\" \"b\" \"c\"]", false},
        {"[\"a\" \"b\" \"10\"]", true},
    };
    for (const Row& r : rows) {
        ActionsSheet open("webpage", actionsModel("webpage", r.strings));
        Templates templates;
        UiSession s;
        s.start([&] { runActions(open, templates.module); });
        HWND button = s.control(3831);
        EXPECT_EQ(s.visible(button), r.shown) << r.strings;
        EXPECT_EQ(s.enabled(button), r.shown) << r.strings;
        if (r.shown) {
            // No device answers the address query here: the click opens no page.
            PLT_ClearLauncherLog();
            s.click(button);
            EXPECT_TRUE(PLT_LauncherLog().empty());
        }
        // Without a status monitor its button is hidden.
        EXPECT_FALSE(s.visible(s.control(309)));
        s.cancel();
    }
}

TEST(ButtonActionTest, TheResetButtonOfAReadOnlySheetResetsOnlyPerUserItems)
{
    ActionsSheet open("reset1090");
    Templates templates;
    open.setCurrent(7, 2);
    open.setCurrent(5146, 77);
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot preset{};
    // The model's default is read and not written down as a number, so the test follows the model.
    ASSERT_EQ(ddm_GetItemDefault(open.printer->context, 5146, &type, &size, &preset), 1);
    // The number is taken out before the slot is freed on the next line.
    const LONG defaultValue = ddm_ValueAsInt(type, &preset);
    ddm_FreeItemDefault(5146, &preset, type);
    // If the default were 77 as well, the reset could not be seen and the test would prove
    // nothing.
    ASSERT_NE(defaultValue, 77);
    // Makes the sheet read-only. It comes after the two settings above and before the page opens,
    // so the page is built in that state.
    open.sheet.mayChange = 0;
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    s.click(s.control(1090));
    EXPECT_EQ(open.current(5146), defaultValue);
    // Item 7 was also moved from its default, so its unchanged value shows that the button passed
    // it over.
    EXPECT_EQ(open.current(7), 2) << "orientation is no per-user item";
    s.cancel();
}
