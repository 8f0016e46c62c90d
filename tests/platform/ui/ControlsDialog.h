// The controls dialog (template 102 of the dialog fixture) and its procedure, which writes what
// the controls tell it into a trace a test reads: "30 EN_CHANGE", "50 CBN_SELENDOK",
// "60 WM_VSCROLL 4 10" (code, position), "41 WM_VKEYTOITEM 40 3" (key, caret); and every
// WM_DRAWITEM it is asked for. The test sets the answers to WM_MEASUREITEM, WM_VKEYTOITEM and
// WM_CTLCOLORLISTBOX, and may act on a notification (onCommand).
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ComboBox.h"
#include "DeviceContext.h"
#include "Controls.h"
#include "Dialog.h"
#include "Edit.h"
#include "ListBox.h"
#include "Paint.h"
#include "ScrollBar.h"
#include "platform/ui/DialogFixture.h"
#include "support/ui/UiSession.h"

namespace uitest {

constexpr int kDialogControls = 102;
constexpr int kPlainEdit = 30, kPasswordEdit = 31, kReadOnlyEdit = 32, kNoteEdit = 33;
constexpr int kSortedList = 40, kDrawnList = 41, kColumnList = 42;
constexpr int kDropList = 50, kDropEdit = 51, kDrawnCombo = 52;
constexpr int kVerticalBar = 60, kHorizontalBar = 61;

struct DrawRecord {
    UINT type, id, item, action, state;
    HWND window;
    HDC dc;
    RECT rect;
    ULONG_PTR data;
};

struct ControlsRun {
    std::vector<std::string> trace;
    std::vector<DrawRecord> draws;
    std::map<std::pair<int, int>, UINT> heights;  // (control, entry) to the WM_MEASUREITEM answer
    std::function<LRESULT(UINT key, int caret)> vkey;
    HBRUSH listBrush = nullptr;
    std::vector<UINT> colourAsks;  // the WM_CTLCOLOR* messages, in order
    std::function<void(HWND dialog, int id, WORD code)> onCommand;
    std::function<void(HWND dialog)> onInit;
};
inline ControlsRun* controlsRun = nullptr;

inline std::string notificationName(int id, WORD code)
{
    static const char* const kEdit[] = {"EN_SETFOCUS", "EN_KILLFOCUS", "EN_CHANGE", "EN_UPDATE", "EN_ERRSPACE"};
    static const char* const kList[] = {"", "LBN_SELCHANGE", "LBN_DBLCLK", "LBN_SELCANCEL", "LBN_SETFOCUS", "LBN_KILLFOCUS"};
    static const char* const kCombo[] = {"", "CBN_SELCHANGE", "CBN_DBLCLK", "CBN_SETFOCUS", "CBN_KILLFOCUS",
                                         "CBN_EDITCHANGE", "CBN_EDITUPDATE", "CBN_DROPDOWN", "CBN_CLOSEUP",
                                         "CBN_SELENDOK", "CBN_SELENDCANCEL"};
    if (id >= 30 && id < 40 && code == EN_MAXTEXT)
        return "EN_MAXTEXT";
    if (id >= 30 && id < 40 && code >= 0x100 && code <= 0x500 && code % 0x100 == 0)
        return kEdit[code / 0x100 - 1];
    if (id >= 40 && id < 50 && code >= 1 && code <= 5)
        return kList[code];
    if (id >= 50 && id < 60 && code >= 1 && code <= 10)
        return kCombo[code];
    return std::to_string(code);
}

inline INT_PTR controlsProc(HWND d, UINT m, WPARAM wp, LPARAM lp)
{
    ControlsRun* run = controlsRun;
    if (run == nullptr)
        return FALSE;
    switch (m) {
    case WM_INITDIALOG:
        if (run->onInit)
            run->onInit(d);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(d, id);
            return TRUE;
        }
        run->trace.push_back(std::to_string(id) + " " + notificationName(id, HIWORD(wp)));
        if (run->onCommand)
            run->onCommand(d, id, HIWORD(wp));
        return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        run->trace.push_back(std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(lp))) +
                             (m == WM_VSCROLL ? " WM_VSCROLL " : " WM_HSCROLL ") + std::to_string(LOWORD(wp)) + " " +
                             std::to_string(static_cast<SHORT>(HIWORD(wp))));
        return TRUE;
    case WM_VKEYTOITEM: {
        run->trace.push_back(std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(lp))) + " WM_VKEYTOITEM " +
                             std::to_string(LOWORD(wp)) + " " + std::to_string(HIWORD(wp)));
        // The answer is the procedure's own value; 0 would mean "not handled".
        return run->vkey ? static_cast<INT_PTR>(run->vkey(LOWORD(wp), HIWORD(wp))) : -1;
    }
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        const auto found = run->heights.find({static_cast<int>(mi->CtlID), static_cast<int>(mi->itemID)});
        if (found == run->heights.end())
            return FALSE;
        mi->itemHeight = found->second;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        run->draws.push_back({di->CtlType, di->CtlID, di->itemID, di->itemAction, di->itemState, di->hwndItem, di->hDC,
                              di->rcItem, di->itemData});
        const bool selected = (di->itemState & ODS_SELECTED) != 0;
        FillRect(di->hDC, &di->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        // The entry's text, right of a square of its own: what a page's drawer would show.
        const bool combo = di->CtlType == ODT_COMBOBOX;
        const LRESULT n = di->itemID == static_cast<UINT>(-1) ? -1
                                                             : SendMessageW(di->hwndItem, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN,
                                                                            di->itemID, 0);
        if (n > 0 && n < 64) {
            WCHAR text[64] = {};
            SendMessageW(di->hwndItem, combo ? CB_GETLBTEXT : LB_GETTEXT, di->itemID, reinterpret_cast<LPARAM>(text));
            const RECT square{di->rcItem.left + 2, di->rcItem.top + 3, di->rcItem.left + 12, di->rcItem.bottom - 3};
            FillRect(di->hDC, &square, GetSysColorBrush(COLOR_BTNSHADOW));
            SetBkMode(di->hDC, TRANSPARENT);
            SetTextColor(di->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            TextOutW(di->hDC, di->rcItem.left + 16, di->rcItem.top, text, static_cast<int>(n));
        }
        return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
        run->colourAsks.push_back(m);
        if (m == WM_CTLCOLORLISTBOX && run->listBrush != nullptr)
            return reinterpret_cast<INT_PTR>(run->listBrush);
        return FALSE;
    default:
        return FALSE;
    }
}

// The trace entries of one control, in order.
inline std::vector<std::string> traceOf(const ControlsRun& run, int id)
{
    std::vector<std::string> out;
    const std::string prefix = std::to_string(id) + " ";
    for (const std::string& t : run.trace)
        if (t.rfind(prefix, 0) == 0)
            out.push_back(t.substr(prefix.size()));
    return out;
}

// Opens the controls dialog as a user's application would, modal on the session's UI thread.
struct ControlsSession {
    explicit ControlsSession(HMODULE module, const std::function<void(ControlsRun&)>& setup = {})
    {
        controlsRun = &run;
        if (setup)
            setup(run);
        s.start([module] { DialogBoxParamW(module, MAKEINTRESOURCEW(kDialogControls), nullptr, controlsProc, 0); });
        dialog = s.active();
    }
    ~ControlsSession() { controlsRun = nullptr; }
    LRESULT send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        const HWND d = dialog;
        return s.ui([=] { return SendDlgItemMessageW(d, id, message, wParam, lParam); });
    }
    LRESULT sendText(int id, UINT message, WPARAM wParam, const char16_t* text)
    {
        return send(id, message, wParam, reinterpret_cast<LPARAM>(text));
    }
    std::u16string text(int id) { return s.text(s.control(id)); }
    // A point of a control's client, on the screen.
    POINT screen(int id, int x, int y)
    {
        const HWND c = s.control(id);
        return s.ui([c, x, y] {
            POINT p{x, y};
            ClientToScreen(c, &p);
            return p;
        });
    }
    RECT client(int id)
    {
        const HWND c = s.control(id);
        return s.ui([c] {
            RECT r;
            GetClientRect(c, &r);
            return r;
        });
    }
    ControlsRun run;
    UiSession s;
    HWND dialog = nullptr;
};

} // namespace uitest

namespace uitest {

// Every test of the controls leaves no window and no context behind.
struct ControlsTest : ::testing::Test {
    void TearDown() override
    {
        EXPECT_EQ(PLT_LiveWindows(), 0);
        EXPECT_EQ(GDI_OpenContexts(), 0);
    }
    DialogModule fixture;
    HMODULE module() const { return fixture.module; }
};

// A user typing into a list or combo box: after each step's pause (milliseconds on the test
// clock) its letters, then the box's selection.
struct TypedStep {
    DWORD pause;
    const char16_t* typed;
    int selection;
};
inline void expectTypedSelections(ControlsSession& c, int id, std::initializer_list<TypedStep> steps)
{
    const HWND box = c.s.control(id);
    c.s.ui([box] { SetFocus(box); });
    for (const TypedStep& step : steps) {
        SCOPED_TRACE(PLT_WideToUtf8(step.typed));
        if (step.pause != 0)
            c.s.advance(step.pause);
        c.s.type(step.typed);
        EXPECT_EQ(c.s.selection(id), step.selection);
    }
}

inline int count(const std::vector<std::string>& trace, const std::string& entry)
{
    int n = 0;
    for (const std::string& t : trace)
        n += t == entry;
    return n;
}

} // namespace uitest
