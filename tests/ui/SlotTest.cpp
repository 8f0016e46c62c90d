// The dispatch of page procedures: every message of the 31-row table reaches its slot's default
// handler for each procedure kind, notifications outside the table and unknown messages reach
// none, a page replaces exactly the slot it names, and a page without directory entry runs its
// handlers with an empty table.
#include <gtest/gtest.h>

#include <vector>

#include "CommonControls.h"
#include "PageFixture.h"
#include "PropertySheet.h"
#include "ui_Help.h"
#include "ui_PageInit.h"
#include "ui_Routing.h"
#include "ui_Slots.h"

namespace {

// One expected row of the dispatch table. The message, and for WM_NOTIFY also the code, selects
// the slot; kind1, kind3 and kind4 are the default handlers for kUiProcPage, kUiProcNestedPage and
// kUiProcDialog. A nullptr means that the row exists but has no default handler for that kind.
struct SlotRow {
    UINT message;
    int code;  // WM_NOTIFY's code
    int slot;
    SlotHandler kind1;
    SlotHandler kind3;
    SlotHandler kind4;
};

// The expected table, written out by hand so that the routing code is not checked against itself.
// Rows stand in slot order, and only slots 0, 1 and 21 differ between the procedure kinds.
const std::vector<SlotRow>& slotRows()
{
    static const std::vector<SlotRow> rows = {
        {WM_COMMAND, 0, 0, ui_OnPageCommand, ui_OnControlMessage, ui_OnDialogCommand},
        {WM_INITDIALOG, 0, 1, ui_OnInitPage, ui_OnInitNestedPage, ui_OnInitModal},
        {WM_NOTIFY, PSN_SETACTIVE, 2, ui_OnSetActive, ui_OnSetActive, ui_OnSetActive},
        {WM_NOTIFY, PSN_KILLACTIVE, 3, ui_OnKillActive, ui_OnKillActive, ui_OnKillActive},
        {WM_NOTIFY, PSN_RESET, 4, ui_OnReset, ui_OnReset, ui_OnReset},
        {WM_NOTIFY, PSN_APPLY, 5, ui_OnApply, ui_OnApply, ui_OnApply},
        {WM_NOTIFY, PSN_HELP, 6, ui_OnHelp, ui_OnHelp, ui_OnHelp},
        {WM_NOTIFY, TCN_SELCHANGE, 7, nullptr, nullptr, nullptr},
        {WM_NOTIFY, PSN_WIZFINISH, 8, ui_OnAnswerZero, ui_OnAnswerZero, ui_OnAnswerZero},
        {WM_VSCROLL, 0, 9, ui_OnControlMessage, ui_OnControlMessage, ui_OnControlMessage},
        {WM_HSCROLL, 0, 10, ui_OnControlMessage, ui_OnControlMessage, ui_OnControlMessage},
        {WM_HELP, 0, 11, ui_OnHelp, ui_OnHelp, ui_OnHelp},
        {WM_CONTEXTMENU, 0, 12, ui_OnHelp, ui_OnHelp, ui_OnHelp},
        {WM_MEASUREITEM, 0, 13, ui_OnMeasureItem, ui_OnMeasureItem, ui_OnMeasureItem},
        {WM_DRAWITEM, 0, 14, ui_OnControlMessage, ui_OnControlMessage, ui_OnControlMessage},
        {WM_ERASEBKGND, 0, 15, nullptr, nullptr, nullptr},
        {WM_VKEYTOITEM, 0, 16, ui_OnControlMessage, ui_OnControlMessage, ui_OnControlMessage},
        {WM_QUERYNEWPALETTE, 0, 17, ui_OnBroadcast, ui_OnBroadcast, ui_OnBroadcast},
        {WM_PALETTECHANGED, 0, 18, ui_OnBroadcast, ui_OnBroadcast, ui_OnBroadcast},
        {WM_PAINT, 0, 19, ui_OnBroadcast, ui_OnBroadcast, ui_OnBroadcast},
        {WM_MOUSEMOVE, 0, 20, nullptr, nullptr, nullptr},
        {WM_DESTROY, 0, 21, ui_OnCloseHelp, nullptr, nullptr},
        {2529, 0, 22, ui_OnPageIdQuery, ui_OnPageIdQuery, ui_OnPageIdQuery},
        {2530, 0, 23, ui_OnControlMessage, ui_OnControlMessage, ui_OnControlMessage},
        {2531, 0, 24, ui_OnControlMessage, ui_OnControlMessage, ui_OnControlMessage},
        {2528, 0, 25, ui_OnShowWarnings, ui_OnShowWarnings, ui_OnShowWarnings},
        {2532, 0, 26, ui_OnPictureClick, ui_OnPictureClick, ui_OnPictureClick},
        {2533, 0, 27, ui_OnControlMessage, ui_OnControlMessage, ui_OnControlMessage},
        {WM_CTLCOLOR, 0, 28, ui_OnAnswerZero, ui_OnAnswerZero, ui_OnAnswerZero},
        {WM_CTLCOLORSTATIC, 0, 29, ui_OnAnswerZero, ui_OnAnswerZero, ui_OnAnswerZero},
        {WM_CTLCOLORLISTBOX, 0, 30, ui_OnAnswerZero, ui_OnAnswerZero, ui_OnAnswerZero},
    };
    return rows;
}

// Fills the caller's header and returns its address as the lParam, so the header must outlive the
// call that reads it. The cast brings negative codes back to the unsigned form: PSN_SETACTIVE is
// held as -200 in the int and goes out as 4294967096.
LPARAM notification(NMHDR* header, int code)
{
    *header = NMHDR{nullptr, 0, static_cast<UINT>(code)};
    return reinterpret_cast<LPARAM>(header);
}

// Starts at -2, a count no case expects, so a handler that was never called cannot look like one
// called with an empty table.
INT_PTR g_seenCount = -2;
const ControlRecord* g_seenTable = nullptr;
// Records the control table it is handed. The answer 42 differs from the 0 given when nothing
// handles a message, which shows that the handler's own result is passed back.
INT_PTR noteCall(HWND, UINT, WPARAM, LPARAM, LONG, const SlotCall* call)
{
    g_seenCount = call->count;
    g_seenTable = call->table;
    return 42;
}

}  // namespace

TEST(SlotTest, EveryRowOfTheMessageTableReachesItsKindsDefaultHandler)
{
    // A row dropped from the expected table would otherwise just go unchecked by the loop.
    ASSERT_EQ(slotRows().size(), 31u);
    for (const SlotRow& row : slotRows()) {
        for (SHORT kind : {kUiProcPage, kUiProcNestedPage, kUiProcDialog}) {
            SCOPED_TRACE(testing::Message() << "slot " << row.slot << " kind " << kind);
            NMHDR header{};
            // Neither this handler nor slot -9 is expected by any row, so a lookup that leaves an
            // output unwritten fails even where nullptr is the right handler.
            SlotHandler handler = reinterpret_cast<SlotHandler>(1);
            int slot = -9;
            // The answer tells that a row was found, not that a handler exists: WM_ERASEBKGND
            // gives 1 with slot 15 and a null handler.
            EXPECT_EQ(ui_GetDefaultSlotHandler(row.message, 0, notification(&header, row.code), kind, &handler, &slot),
                      1);
            EXPECT_EQ(slot, row.slot);
            const SlotHandler expected = kind == kUiProcPage ? row.kind1 : kind == kUiProcNestedPage ? row.kind3 : row.kind4;
            EXPECT_EQ(handler, expected);
        }
    }
    const UiMessageRow* table = ui_GetMessageTable();
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(table[i].slot, i) << "slot numbers are row numbers";
    // Message 0 ends the table, so it needs a 32nd entry after the 31 rows.
    EXPECT_EQ(table[31].message, 0);
}

TEST(SlotTest, MessagesAndNotificationsOutsideTheTableReachNoHandler)
{
    struct Case {
        const char* what;
        UINT message;
        int code;
        SHORT kind;
        int slot;
    };
    // An unmatched notification and a kind without handlers both leave slot 0, which is also
    // WM_COMMAND's slot. The slot alone therefore does not prove a match; the answer and the
    // handler do.
    const Case cases[] = {
        {"PSN_QUERYCANCEL", WM_NOTIFY, PSN_QUERYCANCEL, kUiProcPage, 0},
        {"PSN_WIZNEXT", WM_NOTIFY, PSN_WIZNEXT, kUiProcDialog, 0},
        {"an unknown message", WM_USER + 7, 0, kUiProcPage, -1},
        {"WM_TIMER", WM_TIMER, 0, kUiProcNestedPage, -1},
        {"procedure kind 2", WM_COMMAND, 0, 2, 0},
    };
    for (const Case& c : cases) {
        NMHDR header{};
        // Both outputs start with wrong values, because a failed lookup must overwrite them and
        // not leave an earlier handler in place.
        SlotHandler handler = noteCall;
        int slot = 99;
        EXPECT_EQ(ui_GetDefaultSlotHandler(c.message, 0, notification(&header, c.code), c.kind, &handler, &slot), 0)
            << c.what;
        EXPECT_EQ(slot, c.slot) << c.what;
        EXPECT_EQ(handler, nullptr) << c.what;
    }
    // The procedure answers 0 for them.
    NMHDR header{};
    EXPECT_EQ(ui_PageProcedure(nullptr, WM_NOTIFY, 0, notification(&header, PSN_QUERYCANCEL), 1, kUiProcPage), 0);
}

TEST(SlotTest, APageReplacesOnlyTheSlotItNames)
{
    // The second argument is the slot the page names, the last the slot the lookup found. The
    // handler is replaced only when they agree.
    SlotHandler handler = ui_OnControlMessage;
    EXPECT_EQ(ui_SetSlotHandler(noteCall, 1, &handler, 0), 0) << "found slot 0, not 1";
    EXPECT_EQ(handler, ui_OnControlMessage);
    EXPECT_EQ(ui_SetSlotHandler(noteCall, 0, &handler, 0), 1);
    EXPECT_EQ(handler, noteCall);
    EXPECT_EQ(ui_SetSlotDrawHandler(ui_OnAnswerZero, 14, &handler, 14), 1);
    EXPECT_EQ(handler, ui_OnAnswerZero);
    // Agreement is not enough outside 0 to 30. Refusing -1 matters because the lookup reports it
    // for unknown messages.
    EXPECT_EQ(ui_SetSlotHandler(noteCall, 31, &handler, 31), 0) << "slots above 30 are refused";
    EXPECT_EQ(ui_SetSlotHandler(noteCall, -1, &handler, -1), 0);
    EXPECT_EQ(handler, ui_OnAnswerZero);
}

TEST(SlotTest, APageOutsideTheDirectoryRunsItsHandlersWithAnEmptyTable)
{
    page_fixture::OpenSheet open;
    page_fixture::TestTemplates templates;
    HWND window = CreateDialogParamW(templates.module, MAKEINTRESOURCEW(page_fixture::kDialogTemplate), nullptr,
                                     [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    ASSERT_NE(window, nullptr);
    // The invoker takes no sheet argument, so the sheet's data is attached to the window before
    // the first call.
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(open.ui));
    struct Case {
        LONG pageId;
        LONG count;
    };
    // 58 is a page id, but not of this sheet; -4 is the id no page answers.
    for (const Case c : {Case{59, 0}, Case{58, 0}, Case{-4, 0}, Case{page_fixture::kPage, page_fixture::kPageRowCount}}) {
        // Reset for each case, since three cases in a row expect 0 and a stale count would pass.
        g_seenCount = -2;
        // An id without a directory entry does not stop the call: the handler still runs and its
        // 42 comes back, so handlers must cope with a null table and count 0.
        EXPECT_EQ(ui_InvokeSlotHandler(window, WM_COMMAND, 0, 0, c.pageId, kUiProcPage, noteCall), 42);
        EXPECT_EQ(g_seenCount, c.count) << c.pageId;
        EXPECT_EQ(g_seenTable, c.count != 0 ? page_fixture::kPageRows : nullptr) << c.pageId;
    }
    // Slots without a default handler, such as 7 or 15, depend on this null check.
    EXPECT_EQ(ui_InvokeSlotHandler(window, WM_COMMAND, 0, 0, 1, kUiProcPage, nullptr), 0) << "no handler";
    DestroyWindow(window);
}
