// Help of a page in each kind of help file (".chm" through the HTML Help control, ".hlp" through
// WinHelp, anything else nothing), the small slot handlers (page-id query, item height, the
// warning boxes, colours), the broadcasts to a page's controls and the tool-tip window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "CommonControls.h"
#include "support/DriverFolder.h"
#include "support/FreshProcess.h"
#include "ListBox.h"
#include "PageFixture.h"
#include "Path.h"
#include "PropertySheet.h"
#include "Registry.h"
#include "User.h"
#include "WinHelp.h"
#include "ui_Help.h"
#include "ui_MessageContext.h"
#include "ui_Routing.h"
#include "ui_Slots.h"
#include "ui_ToolTip.h"
#include "util_Module.h"

using namespace page_fixture;

namespace {

// The HTML Help control is found through this class key; its default value holds the path of the
// library to load.
constexpr char16_t kHtmlHelpKey[] = u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";

// The path must be shorter than helpPath: the copy writes no terminator and checks no length, so
// the end of the text comes from the zeros filled in first. The fill also removes the tail of a
// longer path set by an earlier case.
void setHelpFile(SheetContext& sheet, const std::u16string& path)
{
    std::fill(std::begin(sheet.helpPath), std::end(sheet.helpPath), u'\0');
    std::copy(path.begin(), path.end(), sheet.helpPath);
}

// The middle of a control in screen coordinates, packed as WM_CONTEXTMENU carries the pointer: x
// in the low word, y in the high word.
LPARAM centre(HWND page, int id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(page, id), &r);
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The help requests a user makes on the page: the help button, F1 on a control, the context menu.
struct Request {
    // WM_NOTIFY or WM_HELP; ask() treats any other value as the context menu.
    UINT message;
    int control;  // 0: the page's help button
};

// Calls the engine's page procedure directly, because the window made by pageWindow has a
// procedure that ignores everything. This also lets a test pass a page id that is not the window's
// own. The header and the help info live on the stack, so they are valid only during the call.
INT_PTR ask(HWND page, LONG pageId, const Request& r)
{
    NMHDR header{page, 0, static_cast<UINT>(PSN_HELP)};
    // F1 names its target twice, by control id and by window handle. Both are filled from the same
    // control so that they agree.
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, r.control, GetDlgItem(page, r.control), 0, {0, 0}};
    switch (r.message) {
    case WM_NOTIFY:
        return ui_PageProcedure(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header), pageId, kUiProcPage);
    case WM_HELP:
        return ui_PageProcedure(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info), pageId, kUiProcPage);
    default:
        return ui_PageProcedure(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(page, r.control)),
                                centre(page, r.control), pageId, kUiProcPage);
    }
}

}  // namespace

TEST(PageHelpTest, AHelpFileOfTheOldKindGetsTheTopicsOfThePageAndItsControls)
{
    OpenSheet open;
    TestTemplates templates;
    HWND page = pageWindow(templates.module, open.ui);
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    setHelpFile(open.sheet, u"C:\\Driver\\zeph.hlp");
    WinHelp_ClearLog();
    ask(page, kPage, {WM_NOTIFY, 0});
    ask(page, kPage, {WM_HELP, 102});
    ask(page, kPage, {WM_CONTEXTMENU, 105});
    const std::vector<WinHelpCall> calls = WinHelp_Log();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].window, page);
    EXPECT_EQ(calls[0].file, u"C:\\Driver\\zeph.hlp");
    EXPECT_EQ(calls[0].command, HELP_CONTEXT);
    EXPECT_EQ(calls[0].data, 4242u) << "the page's help context";
    EXPECT_EQ(calls[1].window, GetDlgItem(page, 102));
    EXPECT_EQ(calls[1].command, HELP_WM_HELP);
    // The pairs of kPageHelp laid out flat, without the closing 0, 0. Both control requests carry
    // the whole map, so the same list is expected for 102 and for 105.
    const std::vector<DWORD> map = {102, 5000, 105, 5010};
    EXPECT_EQ(calls[1].pairs, map);
    EXPECT_EQ(calls[2].window, GetDlgItem(page, 105));
    EXPECT_EQ(calls[2].command, HELP_CONTEXTMENU);
    EXPECT_EQ(calls[2].pairs, map);
    // Closing the page tells the old help engine to quit.
    WinHelp_ClearLog();
    // The engine hears of the closing only through this direct call; closePage later destroys the
    // real window, whose own procedure does nothing. Clearing the log just before makes HELP_QUIT
    // the single entry.
    ui_PageProcedure(page, WM_DESTROY, 0, 0, kPage, kUiProcPage);
    ASSERT_EQ(WinHelp_Log().size(), 1u);
    EXPECT_EQ(WinHelp_Log()[0].command, HELP_QUIT);
    closePage(page);
}

// Each case departs from a request that the previous test shows working, by its file name, page
// id, control or visibility, and must leave the WinHelp log empty.
TEST(PageHelpTest, RequestsThatNameNoTopicDoNothing)
{
    OpenSheet open;
    TestTemplates templates;
    HWND page = pageWindow(templates.module, open.ui);
    ShowWindow(page, SW_SHOW);
    struct Case {
        const char* what;
        const char16_t* file;
        LONG pageId;
        Request request;
        bool hide105;
    };
    // In "C:\Dri.ver\zeph" the last point belongs to the folder, so what follows it is "ver\zeph"
    // and matches no help kind. Page 12 is outside the directory because kPages holds only 30 and
    // 31. Controls 101 and 104 exist on the page but have no entry in kPageHelp.
    const Case cases[] = {
        {"another kind of file", u"C:\\Driver\\zeph.txt", kPage, {WM_NOTIFY, 0}, false},
        {"an extension in another case", u"C:\\Driver\\zeph.HLP", kPage, {WM_NOTIFY, 0}, false},
        {"no extension after the last point", u"C:\\Dri.ver\\zeph", kPage, {WM_NOTIFY, 0}, false},
        {"no help file", u"", kPage, {WM_NOTIFY, 0}, false},
        {"page id -4", u"C:\\Driver\\zeph.hlp", kUiNoPage, {WM_NOTIFY, 0}, false},
        {"a page outside the directory", u"C:\\Driver\\zeph.hlp", 12, {WM_NOTIFY, 0}, false},
        {"F1 on a control missing from the help map", u"C:\\Driver\\zeph.hlp", kPage, {WM_HELP, 101}, false},
        {"the menu over a control missing from the map", u"C:\\Driver\\zeph.hlp", kPage, {WM_CONTEXTMENU, 104}, false},
        {"the menu over a hidden control", u"C:\\Driver\\zeph.hlp", kPage, {WM_CONTEXTMENU, 105}, true},
    };
    for (const Case& c : cases) {
        setHelpFile(open.sheet, c.file);
        // Set anew for every case, so that hiding 105 in one case cannot carry over into another.
        ShowWindow(GetDlgItem(page, 105), c.hide105 ? SW_HIDE : SW_SHOW);
        WinHelp_ClearLog();
        ask(page, c.pageId, c.request);
        EXPECT_TRUE(WinHelp_Log().empty()) << c.what;
    }
    closePage(page);
}

TEST(PageHelpTest, AnHtmlHelpFileIsAskedForTopicsAndClosedWithItsWindows)
{
    // The body reports through Problems and returns the collected text instead of using the EXPECT
    // macros.
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        // Must come before the first request, as the engine reaches the control through this
        // registration. The null value name writes the key's default value.
        PLT_SetRegistryText(HKEY_CLASSES_ROOT, kHtmlHelpKey, nullptr, PLT_HostPathToWindows(ZHHCTRL_PATH).c_str());
        OpenSheet open;
        TestTemplates templates;
        HWND page = pageWindow(templates.module, open.ui);
        ShowWindow(page, SW_SHOW);
        setHelpFile(open.sheet, u"C:\\Driver\\zeph.chm");
        WinHelp_ClearLog();
        ask(page, kPage, {WM_NOTIFY, 0});
        ask(page, kPage, {WM_HELP, 105});
        ask(page, kPage, {WM_CONTEXTMENU, 102});
        ask(page, kPage, {WM_HELP, 101});  // not in the map: nothing
        ui_PageProcedure(page, WM_DESTROY, 0, 0, kPage, kUiProcPage);
        // The log is shared by several kinds of help call, so only those with the HtmlHelp source
        // are kept, in their order.
        std::vector<PltHelpCall> calls;
        for (const PltHelpCall& call : PLT_HelpLog())
            if (call.source == PltHelpCall::HtmlHelp)
                calls.push_back(call);
        problems.equal(calls.size(), size_t{5}, "calls");
        // The first three calls answer the page button, F1 on 105 and the menu on 102, with topics
        // 4242, 5010 and 5000. The last two come from WM_DESTROY, and the fourth names the window
        // type "main".
        const UINT expectedCommands[] = {15, 15, 15, 6, 18};
        const DWORD_PTR expectedData[] = {4242, 5010, 5000};
        // A failed count does not stop the body, so the loops are also bounded by the calls really
        // logged.
        for (size_t i = 0; i < 5 && i < calls.size(); ++i)
            problems.equal(calls[i].command, expectedCommands[i], "command");
        for (size_t i = 0; i < 3 && i < calls.size(); ++i)
            problems.equal(calls[i].data, expectedData[i], "topic");
        problems.check(calls.size() > 3 && calls[3].text == u"main", "window type main");
        problems.check(WinHelp_Log().empty(), "no WinHelp");
        closePage(page);
        return problems.text();
    });
}

TEST(PageHandlersTest, ThePageAnswersItsIdAndItsItemHeightsAndDefaultColours)
{
    OpenSheet open;
    TestTemplates templates;
    HWND page = pageWindow(templates.module, open.ui);
    // Starts as "no page", so reading kPage afterwards proves that the query wrote through lParam;
    // its return value is 0 either way.
    LONG id = kUiNoPage;
    EXPECT_EQ(ui_PageProcedure(page, kUiMsgPageId, 0, reinterpret_cast<LPARAM>(&id), kPage, kUiProcDialog), 0);
    EXPECT_EQ(id, kPage);
    MEASUREITEMSTRUCT measure{};
    measure.CtlID = 102;
    EXPECT_EQ(ui_PageProcedure(page, WM_MEASUREITEM, 102, reinterpret_cast<LPARAM>(&measure), kPage, kUiProcPage), 0);
    EXPECT_EQ(measure.itemHeight, 15u) << "15 at 96 dots per inch";
    // The same structure is used again and still holds 15, so 26 shows that the height was written
    // anew for an item without a control id.
    measure.CtlID = static_cast<UINT>(kUiNone);
    ui_PageProcedure(page, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), kPage, kUiProcPage);
    EXPECT_EQ(measure.itemHeight, 26u);
    // An answer of 0 leaves the colours to the dialog's default handling.
    for (UINT message : {WM_CTLCOLOR, WM_CTLCOLORSTATIC, WM_CTLCOLORLISTBOX})
        EXPECT_EQ(ui_PageProcedure(page, message, 0, 0, kPage, kUiProcPage), 0);
    NMHDR finish{page, 0, static_cast<UINT>(PSN_WIZFINISH)};
    EXPECT_EQ(ui_PageProcedure(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&finish), kPage, kUiProcNestedPage), 0);
    closePage(page);
}

TEST(PageHandlersTest, TheToolTipWindowAlwaysTipsWithinItsWidth)
{
    TestTemplates templates;
    // No UiContext hangs on this page: the tool-tip window needs only a parent window, and a null
    // parent gives null, as checked below.
    HWND page = pageWindow(templates.module, nullptr);
    HWND tip = ui_CreateToolTipWindow(page, 256);
    ASSERT_NE(tip, nullptr);
    WCHAR name[32] = {};
    GetClassNameW(tip, name, 32);
    EXPECT_EQ(std::u16string(name), u"tooltips_class32");
    EXPECT_NE(GetWindowLongW(tip, GWL_STYLE) & TTS_ALWAYSTIP, 0);
    EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 256);
    EXPECT_EQ(ui_CreateToolTipWindow(nullptr, 256), nullptr);
    closePage(page);
}

TEST(BroadcastTest, ValidationStopsAtTheFirstObjectionAndRefreshReachesEveryRow)
{
    // Row 202 has a null handler in the middle of the table, so passing over it must not end the
    // walk.
    const ControlRecord rows[] = {
        {201, 0, nullptr, 0, recording, nullptr, kUiNone, kUiNone, nullptr},
        {202, 0, nullptr, 0, nullptr, nullptr, kUiNone, kUiNone, nullptr},  // no handler: skipped
        {203, 0, nullptr, 0, recording, nullptr, kUiNone, kUiNone, nullptr},
        {204, 0, nullptr, 0, recording, nullptr, kUiNone, kUiNone, nullptr},
        {205, 0, nullptr, 0, recording, nullptr, kUiNone, kUiNone, nullptr},
    };
    struct Case {
        UINT message;
        std::vector<LONG> reached;
        LONG_PTR result;
    };
    // The expected answer is 0, the last argument of the broadcast. Row 203 answers 5 and row 205
    // answers 7. Validation hears 0 from 201, then 5 from 203, and ends there with 5. The other
    // two messages go on through 204, which answers 0, and end with the 7 of row 205.
    const Case cases[] = {
        {kUiMsgValidate, {201, 203}, 5},
        {kUiMsgRefresh, {201, 203, 204, 205}, 7},
        {WM_INITDIALOG, {201, 203, 204, 205}, 7},
    };
    // A plain array, not a global block, so the recorder notes an empty id list for the refresh;
    // the test looks only at the calls.
    const WORD changed[] = {8, 0};
    for (const Case& c : cases) {
        // The recorder is one static object for the whole process, so calls and answers of the
        // previous case must be dropped first.
        recorder() = Recorder{};
        recorder().answers = {{203, 5}, {205, 7}};
        MessageContext context{};
        EXPECT_EQ(ui_BroadcastToControls(&context, c.message, 1, reinterpret_cast<LPARAM>(changed), rows, 5, 0),
                  c.result)
            << c.message;
        std::vector<LONG> reached;
        for (const Call& call : recorder().calls) {
            reached.push_back(call.control);
            EXPECT_EQ(call.message, c.message);
        }
        EXPECT_EQ(reached, c.reached) << c.message;
        EXPECT_EQ(context.message, static_cast<LONG>(c.message));
        EXPECT_EQ(context.kindHandler, nullptr);
    }
    // Every row answering as expected gives the expected value.
    recorder() = Recorder{};
    MessageContext context{};
    EXPECT_EQ(ui_BroadcastToControls(&context, kUiMsgValidate, 0, 0, rows, 5, 0), 0);
    // Five rows less 202, which has no handler.
    EXPECT_EQ(recorder().calls.size(), 4u);
}

// String 5146 of the driver's module gives the language as a decimal number: 1037 is Hebrew, 1033
// is US English. The same two warnings are shown under each, and only the style of the boxes may
// differ.
TEST(ShowWarningsTest, HebrewBoxesReadRightToLeftUnderCaption265)
{
    for (const char* language : {"1037", "1033"}) {
        const bool rtl = std::string(language) == "1037";
        EXPECT_IN_FRESH_PROCESS([language, rtl] {
            Problems problems;
            DriverFolder folder(std::string("string 5146 \"") + language + "\"\nstring 265 \"Caption\"\n");
            if (!folder.ok())
                return std::string("folder");
            // The strings 5146 and 265 come from this module, so it is set before the warnings are
            // shown.
            util_SetModuleHandle(LoadLibraryW(folder.library().c_str()));
            // Answers each box at once, so that no box waits for a user.
            PLT_SetMessageBoxHook([](HWND, LPCWSTR, LPCWSTR, UINT) { return IDOK; });
            TestTemplates templates;
            SheetContext sheet{};
            SettingsSet initial{};
            if (!ui_InitSettingsSet(&initial))
                return std::string("settings");
            UiContext* ui = ui_CreateUiContext(nullptr, &sheet, &initial, nullptr);
            HWND page = pageWindow(templates.module, ui);
            // GPTR memory is zeroed, which ends the text list and each text, since copy() adds no
            // terminator. Sixteen bytes hold eight characters, enough for the six of "Second" and
            // its zero.
            sheet.warningTexts = static_cast<UiWarningTexts*>(GlobalAlloc(GPTR, sizeof(UiWarningTexts)));
            sheet.warningTexts->texts[0] = static_cast<LPWSTR>(GlobalAlloc(GPTR, 16));
            std::u16string(u"First").copy(sheet.warningTexts->texts[0], 5);
            sheet.warningTexts->texts[1] = static_cast<LPWSTR>(GlobalAlloc(GPTR, 16));
            std::u16string(u"Second").copy(sheet.warningTexts->texts[1], 6);
            ui_PageProcedure(page, kUiMsgShowWarnings, 0, 0, kPage, kUiProcPage);
            const std::vector<PltBoxRecord> boxes = PLT_MessageBoxLog();
            problems.equal(boxes.size(), size_t{2}, "boxes");
            for (size_t i = 0; i < boxes.size(); ++i) {
                problems.check(boxes[i].caption == u"Caption", "caption");
                problems.check(boxes[i].text == (i == 0 ? u"First" : u"Second"), "text");
                const UINT expected = MB_ICONWARNING | (rtl ? MB_RIGHT | MB_RTLREADING : 0u);
                problems.equal(boxes[i].style, expected, "style");
            }
            // Showing the warnings consumes them: the engine clears the sheet's pointer, so the
            // test must not free the texts itself. The repeated message then finds none, and the
            // log stays at two boxes.
            problems.check(sheet.warningTexts == nullptr, "the texts go once shown");
            ui_PageProcedure(page, kUiMsgShowWarnings, 0, 0, kPage, kUiProcPage);
            problems.equal(PLT_MessageBoxLog().size(), size_t{2}, "nothing more to show");
            closePage(page);
            // The UiContext was created from the initial settings, so it is freed before them.
            ui_FreeUiContext(&ui);
            ui_FreeSettingsSet(&initial);
            return problems.text();
        });
    }
}
