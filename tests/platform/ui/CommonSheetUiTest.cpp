/*
 * These tests load `compstui.dll`, call its `CommonPropertySheetUIW` and check in which order it
 * calls back into a sheet function. `sheetFunction` adds pages on INIT, fills the header, takes
 * the result and sees DESTROY, noting each call in the `Recorder` that the global `rec` points to.
 * When the sheet is applied, `pageProc` reports a result through the callback that INIT saved,
 * which links the pages to the SET_RESULT call. Tests set the recorder's answers first, then run
 * the sheet in a `UiSession`, or call the entry directly where no sheet may appear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommonSheetUi.h"
#include "Loader.h"
#include "platform/ui/DialogFixture.h"
#include "support/ui/UiSession.h"

using namespace uitest;

namespace {

// A recording sheet function: each call is written down as "REASON" (SET_RESULT with its
// handle and result); INIT adds the pages it is told to and answers what it is told; the pages
// report result 1 through the UI's callback when they apply, as a printer sheet's pages do.
struct Recorder {
    std::vector<std::string> calls;
    HMODULE module = nullptr;
    int pages = 2;
    LONG initAnswer = 1;
    LONG headerAnswer = 1;
    bool reportOnApply = true;
    // One answer for each page tried, in order: the handle of an added page, or 0 for a refused
    // one, which is then the last entry.
    std::vector<LONG_PTR> addAnswers;
    // Starts at -1 so that a refusal, which is 0, can be told from a call never made.
    LONG_PTR nullPageAnswer = -1;
    HPROPSHEETPAGE lastPage = nullptr;
    // Kept beyond INIT, together with the callback, so that pages can report later and a test can
    // try the handle after the session has ended.
    HANDLE comPropSheet = nullptr;
    PFNCOMPROPSHEET callback = nullptr;
    ULONG_PTR userData = 0;
    // The header is given a pointer into this string, so it must not change while a sheet is open.
    std::u16string title = u"Office printer";
    WORD headerFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
};
// The procedures are plain functions that carry no test object, so they reach the recorder through
// this pointer. The fixture sets it on construction and clears it in TearDown; it owns nothing.
Recorder* rec;

INT_PTR pageProc(HWND page, UINT m, WPARAM, LPARAM lp)
{
    if (m != WM_NOTIFY)
        return m == WM_INITDIALOG;
    const auto* note = reinterpret_cast<const PSHNOTIFY*>(lp);
    // The report goes out under the first page's handle, whichever page is being applied.
    if (static_cast<int>(note->hdr.code) == PSN_APPLY && rec->reportOnApply)
        rec->callback(rec->comPropSheet, CPSFUNC_SET_RESULT, rec->addAnswers.front(), CPSUI_OK);
    // A dialog procedure hands back a notification's answer through DWLP_MSGRESULT and returns
    // TRUE to have it used; 0 lets the apply go on.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    return TRUE;
}

LONG sheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        rec->calls.push_back("INIT");
        EXPECT_EQ(info->cbSize, sizeof(PROPSHEETUI_INFO));
        // Must equal the `lParam` the tests pass to the entry along with this function.
        EXPECT_EQ(info->lParamInit, 77);
        rec->comPropSheet = info->hComPropSheet;
        rec->callback = info->pfnComPropSheet;
        // Read back on DESTROY, to show that the value is kept from one call to the next.
        info->UserData = 0xC0FFEE;
        rec->nullPageAnswer = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, 0, 0);
        for (int i = 0; i < rec->pages; ++i) {
            PROPSHEETPAGEW p{};
            p.dwSize = sizeof(p);
            p.hInstance = rec->module;
            // Two templates take turns: pages 0 and 2 use 200, page 1 uses 202.
            p.pszTemplate = MAKEINTRESOURCEW(i % 2 == 0 ? 200 : 202);
            p.pfnDlgProc = pageProc;
            rec->lastPage = CreatePropertySheetPageW(&p);
            const LONG_PTR answer = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                          reinterpret_cast<LPARAM>(rec->lastPage), 0);
            // Stored before the check, so the refusal is recorded too and `lastPage` is left at
            // the refused page.
            rec->addAnswers.push_back(answer);
            if (answer == 0)
                break;
        }
        return rec->initAnswer;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        rec->calls.push_back("HEADER");
        auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        header->Flags = rec->headerFlags;
        header->pTitle = rec->title.data();
        header->hInst = rec->module;
        header->IconID = 64082;
        return rec->headerAnswer;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        rec->calls.push_back("SET_RESULT " + std::to_string(reinterpret_cast<uintptr_t>(set->hSetResult)) + " " +
                             std::to_string(set->Result));
        // The sheet function passes the result on here; a reported 1 reaches the caller as
        // CPSUI_OK.
        info->Result = static_cast<ULONG_PTR>(set->Result);
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        rec->calls.push_back("DESTROY");
        rec->userData = info->UserData;
        return 1;
    default:
        // An unexpected reason leaves a mark that breaks the comparison of the call lists.
        rec->calls.push_back("?");
        return -1;
    }
}

using Calls = std::vector<std::string>;

struct CommonSheetUiTest : ::testing::Test {
    CommonSheetUiTest() { rec = &recorder; }
    void SetUp() override
    {
        recorder.module = fixture.module;
        library = LoadLibraryW(u"compstui.dll");
        ASSERT_NE(library, nullptr);
        entry = reinterpret_cast<CommonPropertySheetUIWProc>(GetProcAddress(library, "CommonPropertySheetUIW"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when the library may not have been
        // loaded.
        if (library != nullptr)
            FreeLibrary(library);
        // Handles messages still queued, so that the counts below are taken after them.
        PLT_PumpMessages();
        EXPECT_EQ(PLT_LiveWindows(), 0);
        EXPECT_EQ(PLT_LiveSheetPages(), 0);
        rec = nullptr;
    }
    DialogModule fixture{"sheets.zrc"};
    Recorder recorder;
    HMODULE library = nullptr;
    CommonPropertySheetUIWProc entry = nullptr;
};

} // namespace

TEST_F(CommonSheetUiTest, OkReportsThePagesResultBeforeDestroy)
{
    UiSession s;
    // Neither starting value is a result the entry gives here, so both must have been written.
    LONG answer = -99;
    DWORD result = 99;
    s.start([&] { answer = entry(nullptr, sheetFunction, 77, &result); });
    // The header's title and flags: "<title> Properties", no Apply button.
    EXPECT_EQ(s.title(), u"Office printer Properties");
    EXPECT_EQ(s.control(PLT_SHEET_APPLY), nullptr);
    EXPECT_EQ(PLT_LastSheetUiHeader().iconId, 64082u);
    EXPECT_EQ(recorder.calls, (Calls{"INIT", "HEADER"}));
    s.ok();
    EXPECT_TRUE(s.finished());
    // The page reports through the handle its addition was answered with: at once, and only once
    // as no cancel result follows it.
    EXPECT_EQ(recorder.addAnswers.size(), 2u);
    EXPECT_NE(recorder.addAnswers[0], 0);
    EXPECT_NE(recorder.addAnswers[0], recorder.addAnswers[1]);
    // If the first page's handle were 5, the third entry would read `SET_RESULT 5 1`.
    EXPECT_EQ(recorder.calls,
              (Calls{"INIT", "HEADER", "SET_RESULT " + std::to_string(recorder.addAnswers[0]) + " 1", "DESTROY"}));
    EXPECT_EQ(answer, CPSUI_OK);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(recorder.userData, 0xC0FFEEu);
}

TEST_F(CommonSheetUiTest, CancelWithoutAReportedResultSetsCancelBeforeDestroy)
{
    UiSession s;
    LONG answer = -99;
    DWORD result = 99;
    s.start([&] { answer = entry(nullptr, sheetFunction, 77, &result); });
    s.cancel();
    // No page has reported, so the handle is 0 and the result is CPSUI_CANCEL, also 0.
    EXPECT_EQ(recorder.calls, (Calls{"INIT", "HEADER", "SET_RESULT 0 0", "DESTROY"}));
    EXPECT_EQ(answer, CPSUI_CANCEL);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
}

TEST_F(CommonSheetUiTest, OkWithoutAReportFromAnyPageIsACancel)
{
    recorder.reportOnApply = false;
    UiSession s;
    DWORD result = 99;
    s.start([&] { entry(nullptr, sheetFunction, 77, &result); });
    // OK alone does not make a success; without a page's report the outcome equals that of a
    // Cancel.
    s.ok();
    EXPECT_EQ(recorder.calls, (Calls{"INIT", "HEADER", "SET_RESULT 0 0", "DESTROY"}));
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
}

TEST_F(CommonSheetUiTest, AFailedInitShowsNoSheetAndDestroysTheAddedPages)
{
    struct Case {
        LONG initAnswer, headerAnswer;
        Calls calls;
    };
    // An INIT that answers 0 or -1 is followed by no further call, not even DESTROY. Once INIT has
    // succeeded, a refused header still brings DESTROY.
    const Case cases[] = {
        {0, 1, {"INIT"}},
        {-1, 1, {"INIT"}},
        {1, 0, {"INIT", "HEADER", "DESTROY"}},
    };
    for (const Case& c : cases) {
        // One recorder serves all the cases, so calls and handles of the previous round must go
        // first.
        recorder.calls.clear();
        recorder.addAnswers.clear();
        recorder.initAnswer = c.initAnswer;
        recorder.headerAnswer = c.headerAnswer;
        DWORD result = 99;
        // Called without a session, since no sheet opens that would wait for a user.
        EXPECT_EQ(entry(nullptr, sheetFunction, 77, &result), ERR_CPSUI_GETLASTERROR) << c.initAnswer;
        // A failed call leaves the caller's result as it was.
        EXPECT_EQ(result, 99u) << c.initAnswer;
        EXPECT_EQ(recorder.calls, c.calls) << c.initAnswer;
        EXPECT_EQ(PLT_LiveSheetPages(), 0) << c.initAnswer;
        EXPECT_EQ(PLT_LiveWindows(), 0) << c.initAnswer;
    }
}

TEST_F(CommonSheetUiTest, PagesAreAddedUntilTheLimitAndANullPageIsRefused)
{
    // Three more than the limit, but the loop stops at the first refusal. With a limit of 10, 13
    // pages would be planned and 11 tried: ten handles, then a 0.
    recorder.pages = PLT_CPSUI_MAX_PAGES + 3;
    recorder.initAnswer = 0;  // no sheet: only the additions are looked at
    DWORD result = 0;
    entry(nullptr, sheetFunction, 77, &result);
    EXPECT_EQ(recorder.nullPageAnswer, 0);
    ASSERT_EQ(recorder.addAnswers.size(), static_cast<size_t>(PLT_CPSUI_MAX_PAGES + 1));
    for (int i = 0; i < PLT_CPSUI_MAX_PAGES; ++i)
        EXPECT_NE(recorder.addAnswers[static_cast<size_t>(i)], 0) << i;
    EXPECT_EQ(recorder.addAnswers.back(), 0);
    // The refused page stays its maker's; the added ones went with the failed INIT.
    EXPECT_EQ(PLT_LiveSheetPages(), 1);
    EXPECT_TRUE(DestroyPropertySheetPage(recorder.lastPage));
    // A handle of a session that ended is refused.
    EXPECT_EQ(recorder.callback(recorder.comPropSheet, CPSFUNC_SET_RESULT, 1, CPSUI_OK), 0);
    EXPECT_EQ(entry(nullptr, nullptr, 0, nullptr), ERR_CPSUI_GETLASTERROR);
}

TEST_F(CommonSheetUiTest, AnExactTitleIsShownAsGiven)
{
    recorder.title = u"Office printer Printing Preferences";
    // Added to PSUIHDRF_PROPTITLE, which stays set, so the exact title must win and no "
    // Properties" may follow it.
    recorder.headerFlags |= PSUIHDRF_EXACT_PTITLE;
    UiSession s;
    LONG answer = -99;
    DWORD result = 99;
    s.start([&] { answer = entry(nullptr, sheetFunction, 77, &result); });
    EXPECT_EQ(s.title(), u"Office printer Printing Preferences");
    s.cancel();
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(answer, CPSUI_CANCEL);
}
