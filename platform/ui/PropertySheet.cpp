/*
 * Runs a tabbed property sheet or a wizard as a modal dialog whose frame is built in code and
 * whose pages are child dialogs made from the caller's templates. PropertySheetW gathers the page
 * handles, reads sizes and titles from their templates and runs the frame with CALLBACK_sheet,
 * which turns buttons, tabs and PSM messages into notifications to the pages. A page's window is
 * made only when showPage first needs it. A notification runs the page's own code, which may
 * destroy the frame, so IsWindow is often asked before going on.
 */
#include "PropertySheet.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Controls.h"
#include "LastError.h"
#include "Loader.h"

// What a page handle points to: a private copy of the caller's record. The copy is shallow, so the
// strings and template names it points to must outlive the page. Pointers from record() go stale
// if bytes is ever resized.
struct PltSheetPage {
    std::vector<uint8_t> bytes;  // the caller's record, at least a whole PROPSHEETPAGEW
    PROPSHEETPAGEW* record() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

namespace {

// Layout measures in client pixels: kMargin goes around the tab control and the button row, kGap
// between two buttons.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;

// Guards livePages only. It is not held while a page callback runs, as the callback may make or
// destroy pages and the mutex is not recursive.
std::mutex pagesMutex;
std::vector<PltSheetPage*> livePages;

bool isLive(HPROPSHEETPAGE page)
{
    std::lock_guard<std::mutex> guard(pagesMutex);
    // Compares the pointer without following it, so a handle already destroyed can be asked about.
    return std::find(livePages.begin(), livePages.end(), page) != livePages.end();
}

bool isIntResource(LPCWSTR name)
{
    // Values below 0x10000 are resource ids carried in the pointer; they must not be read as text.
    // Null falls in this range too.
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

// Text given as characters or as a string id of the module.
std::u16string textOrString(HINSTANCE module, LPCWSTR text)
{
    if (text == nullptr)
        return u"";
    if (!isIntResource(text))
        return text;
    // Zeroed, so a string that fails to load gives empty text; a longer one is cut to what fits in
    // 512 characters with its end.
    WCHAR buffer[512] = {};
    LoadStringW(module, static_cast<UINT>(reinterpret_cast<uintptr_t>(text)), buffer, 512);
    return buffer;
}

bool sameTemplate(LPCWSTR a, LPCWSTR b)
{
    // Ids are compared as values, and an id never equals a name. Only two real pointers reach the
    // text comparison.
    if (isIntResource(a) || isIntResource(b))
        return a == b;
    return std::u16string_view(a) == std::u16string_view(b);
}

// One page of a running sheet. The window stays null until makePage succeeds, and that null is how
// the other functions know the page was never shown.
struct Page {
    HPROPSHEETPAGE handle;
    HWND window = nullptr;
    bool changed = false;
    SIZE size{0, 0};
    std::u16string title;
};

// The state of one running sheet. It lives on PropertySheetW's stack and the frame keeps only a
// pointer to it, which holds because the dialog is modal.
struct Sheet {
    HWND frame = nullptr;
    DWORD flags = 0;
    bool wizard = false;
    bool help = false;
    std::vector<Page> pages;
    int start = 0;
    // -1 until the first page is shown.
    int current = -1;
    RECT area{0, 0, 0, 0};  // where pages sit, in the frame's client points
};

Sheet* sheetOf(HWND frame)
{
    return reinterpret_cast<Sheet*>(GetWindowLongPtrW(frame, DWLP_USER));
}

// Sends the page a notification and answers what it said. A page without a window answers 0, which
// callers take as consent. The index is not checked, so it must name an existing page.
LRESULT notifyPage(const Sheet& s, int index, int code, LPARAM lParam)
{
    const Page& p = s.pages[static_cast<size_t>(index)];
    if (p.window == nullptr || !IsWindow(p.window))
        return 0;
    PSHNOTIFY note{{s.frame, 0, static_cast<UINT>(code)}, lParam};
    return SendMessageW(p.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

void showButton(HWND frame, int id, bool shown, bool enabled)
{
    if (HWND b = GetDlgItem(frame, id)) {
        ShowWindow(b, shown ? SW_SHOWNA : SW_HIDE);
        EnableWindow(b, enabled ? TRUE : FALSE);
    }
}

// Apply is enabled as long as one page is marked changed. With PSH_NOAPPLYNOW, or in a wizard, the
// button does not exist and nothing happens.
void updateApply(Sheet& s)
{
    const bool any = std::any_of(s.pages.begin(), s.pages.end(), [](const Page& p) { return p.changed; });
    if (HWND apply = GetDlgItem(s.frame, PLT_SHEET_APPLY))
        EnableWindow(apply, any ? TRUE : FALSE);
}

bool makePage(Sheet& s, int index)
{
    Page& p = s.pages[static_cast<size_t>(index)];
    // Already made: the create callback and WM_INITDIALOG are not run a second time.
    if (p.window != nullptr)
        return true;
    PROPSHEETPAGEW* record = p.handle->record();
    // The page's callback may veto its creation by answering 0; the page then counts as not shown.
    if ((record->dwFlags & PSP_USECALLBACK) && record->pfnCallback != nullptr &&
        record->pfnCallback(nullptr, PSPCB_CREATE, record) == 0)
        return false;
    // The page gets its own record as the WM_INITDIALOG parameter, so it can reach fields such as
    // the caller's data.
    HWND page = UI_CreateChildDialog(record->hInstance, record->pszTemplate, s.frame, record->pfnDlgProc,
                                     reinterpret_cast<LPARAM>(record));
    // The page's WM_INITDIALOG has already run here and may have closed the whole sheet.
    if (page == nullptr || !IsWindow(s.frame))
        return false;
    p.window = page;
    // Pages lie inside the tab control's frame, next after it in tab order (the buttons follow).
    HWND tabs = GetDlgItem(s.frame, PLT_SHEET_TABS);
    SetWindowPos(page, tabs != nullptr ? tabs : HWND_TOP, s.area.left, s.area.top, s.area.right - s.area.left,
                 s.area.bottom - s.area.top, SWP_NOACTIVATE);
    return true;
}

// Shows the page: its window made on the first show, then PSN_SETACTIVE. With ask, the current
// page may refuse to be left (PSN_KILLACTIVE answers non-zero) and nothing changes.
bool showPage(Sheet& s, int index, bool ask)
{
    // Also stops a wizard at its ends: Back on page 0 asks for -1 and the page stays.
    if (index < 0 || index >= static_cast<int>(s.pages.size()))
        return false;
    if (index == s.current)
        return true;
    if (ask && s.current >= 0 && notifyPage(s, s.current, PSN_KILLACTIVE, 0) != 0)
        return false;
    // Looked at before the page is made: a new page's WM_INITDIALOG takes the focus.
    const HWND old = s.current >= 0 ? s.pages[static_cast<size_t>(s.current)].window : nullptr;
    const HWND focus = GetFocus();
    // Focus that is nowhere, or inside the page being left, should move to the new page. Focus on
    // the tabs or a button should stay there.
    const bool focusInOld = focus == nullptr || (old != nullptr && (focus == old || IsChild(old, focus)));
    if (!IsWindow(s.frame) || !makePage(s, index))
        return false;
    // Set before PSN_SETACTIVE goes out, so a page that asks for the current page from its handler
    // gets itself.
    s.current = index;
    Page& p = s.pages[static_cast<size_t>(index)];
    if (HWND tabs = GetDlgItem(s.frame, PLT_SHEET_TABS))
        SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (HWND help = GetDlgItem(s.frame, IDHELP))
        EnableWindow(help, (p.handle->record()->dwFlags & PSP_HASHELP) ? TRUE : FALSE);
    // Sent while the page is still hidden, so it can fill its controls before they are seen.
    notifyPage(s, index, PSN_SETACTIVE, 0);
    if (!IsWindow(s.frame) || !IsWindow(p.window))
        return false;
    // The new page is shown before the old one is hidden, so the bare frame does not show between
    // them.
    ShowWindow(p.window, SW_SHOWNA);
    if (old != nullptr && IsWindow(old))
        ShowWindow(old, SW_HIDE);
    if (focusInOld) {
        if (HWND first = GetNextDlgTabItem(p.window, nullptr, FALSE))
            SetFocus(first);
    } else if (focus != nullptr && IsChild(s.frame, focus) && GetFocus() != focus) {
        SetFocus(focus);  // the tabs keep it
    }
    return true;
}

int pageOfTemplate(const Sheet& s, LPCWSTR name)
{
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (sameTemplate(s.pages[i].handle->record()->pszTemplate, name))
            return static_cast<int>(i);
    // An unknown template gives -1, which showPage refuses and PropertySheetW turns into page 0.
    return -1;
}

// OK (lParam 1) and Apply (lParam 0): the current page lets go, then every page with a window
// applies in page order; a page that refuses is shown and the sheet stays.
void applyAll(Sheet& s, bool ok)
{
    if (s.current >= 0 && notifyPage(s, s.current, PSN_KILLACTIVE, 0) != 0)
        return;
    for (int i = 0; i < static_cast<int>(s.pages.size()); ++i) {
        // A page never shown has no window, so the user cannot have changed anything in it.
        if (s.pages[static_cast<size_t>(i)].window == nullptr)
            continue;
        if (notifyPage(s, i, PSN_APPLY, ok ? 1 : 0) != 0) {
            // Shown without asking, as the current page already agreed to let go above. Pages
            // before this one have applied by now, but the changed marks stay.
            if (IsWindow(s.frame))
                showPage(s, i, false);
            return;
        }
        if (!IsWindow(s.frame))
            return;
    }
    // OK closes with result 1, so the marks and the Apply button no longer matter.
    if (ok) {
        EndDialog(s.frame, 1);
        return;
    }
    for (Page& p : s.pages)
        p.changed = false;
    updateApply(s);
    // The page the user stays on let go before the apply: it takes over again.
    if (s.current >= 0)
        notifyPage(s, s.current, PSN_SETACTIVE, 0);
}

// The current page may keep the sheet open by answering PSN_QUERYCANCEL with non-zero. Otherwise
// the pages that have windows get PSN_RESET and the sheet ends with 0.
void cancel(Sheet& s)
{
    if (s.current >= 0 && notifyPage(s, s.current, PSN_QUERYCANCEL, 0) != 0)
        return;
    for (int i = 0; i < static_cast<int>(s.pages.size()) && IsWindow(s.frame); ++i)
        notifyPage(s, i, PSN_RESET, 0);
    if (IsWindow(s.frame))
        EndDialog(s.frame, 0);
}

// Next (step 1) and Back (-1): the page may stay (-1) or name the template of its successor.
void step(Sheet& s, int direction)
{
    const LRESULT answer = notifyPage(s, s.current, direction > 0 ? PSN_WIZNEXT : PSN_WIZBACK, 0);
    if (answer == -1 || !IsWindow(s.frame))
        return;
    // On page 1, Next with answer 0 goes to page 2; an answer of 130 goes to the page whose
    // template has id 130, wherever it stands in the order.
    const int target = answer == 0 ? s.current + direction
                                   : pageOfTemplate(s, MAKEINTRESOURCEW(static_cast<WORD>(answer)));
    // The page is asked once more, now with PSN_KILLACTIVE, so it can still refuse after it has
    // agreed to the step.
    showPage(s, target, true);
}

// The page keeps the wizard open by answering non-zero. Finishing sends neither PSN_KILLACTIVE nor
// PSN_APPLY, so a wizard page has to save on PSN_WIZFINISH.
void finish(Sheet& s)
{
    if (notifyPage(s, s.current, PSN_WIZFINISH, 0) != 0 || !IsWindow(s.frame))
        return;
    EndDialog(s.frame, 1);
}

void setWizardButtons(Sheet& s, LPARAM flags)
{
    // Next and Finish share one place, so exactly one is shown. PSWIZB_BACK with PSWIZB_FINISH
    // enables Back, hides Next and shows Finish; PSWIZB_DISABLEDFINISH shows Finish greyed.
    const bool finishing = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    showButton(s.frame, PLT_SHEET_BACK, true, (flags & PSWIZB_BACK) != 0);
    showButton(s.frame, PLT_SHEET_NEXT, !finishing, !finishing && (flags & PSWIZB_NEXT) != 0);
    showButton(s.frame, PLT_SHEET_FINISH, finishing, (flags & PSWIZB_FINISH) != 0);
}

// The frame's layout in client pixels: the tab control around the page area (a wizard has
// none), the buttons in a row at the bottom right.
void layout(Sheet& s)
{
    // The sheet is sized for its largest page in each direction, so changing pages does not resize
    // the frame.
    SIZE page{0, 0};
    for (const Page& p : s.pages)
        page = {std::max(page.cx, p.size.cx), std::max(page.cy, p.size.cy)};
    int bottom;
    int width = page.cx + 2 * kMargin;
    if (s.wizard) {
        s.area = {0, 0, page.cx, page.cy};
        bottom = page.cy;
    } else {
        HWND tabs = GetDlgItem(s.frame, PLT_SHEET_TABS);
        RECT display{0, 0, page.cx, page.cy};
        // With TRUE the control turns the page's rectangle into its own, so left and top usually
        // come back negative. If a 200 by 100 page gives {-4, -24, 204, 104}, the control is 208
        // by 128, the page area starts at (11, 31) and the width becomes 222.
        SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&display));
        const int tabWidth = display.right - display.left, tabHeight = display.bottom - display.top;
        MoveWindow(tabs, kMargin, kMargin, tabWidth, tabHeight, FALSE);
        s.area = {kMargin - display.left, kMargin - display.top, kMargin - display.left + page.cx, kMargin - display.top + page.cy};
        bottom = kMargin + tabHeight;
        width = tabWidth + 2 * kMargin;
    }
    std::vector<int> row;
    if (s.wizard)
        row = {PLT_SHEET_BACK, PLT_SHEET_NEXT, IDCANCEL};
    else
        row = {IDOK, IDCANCEL};
    if (!s.wizard && !(s.flags & PSH_NOAPPLYNOW))
        row.push_back(PLT_SHEET_APPLY);
    if (s.help)
        row.push_back(IDHELP);
    // The last button has no gap after it: three buttons take 3 * 81 - 6 = 237 pixels.
    const int rowWidth = static_cast<int>(row.size()) * (kButtonWidth + kGap) - kGap;
    // Small pages must not squeeze the buttons: a row of 237 needs at least 251 with its margins.
    width = std::max(width, rowWidth + 2 * kMargin);
    const int y = bottom + kMargin;
    int x = width - kMargin - rowWidth;
    for (int id : row) {
        MoveWindow(GetDlgItem(s.frame, id), x, y, kButtonWidth, kButtonHeight, FALSE);
        // Finish lies exactly over Next, as setWizardButtons shows only one of them.
        if (id == PLT_SHEET_NEXT)
            MoveWindow(GetDlgItem(s.frame, PLT_SHEET_FINISH), x, y, kButtonWidth, kButtonHeight, FALSE);
        x += kButtonWidth + kGap;
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongW(s.frame, GWL_STYLE));
    // The measures so far are for the client; the caption and borders are added here, and the
    // frame keeps its position.
    RECT frame{0, 0, width, y + kButtonHeight + kMargin};
    AdjustWindowRectEx(&frame, style, FALSE, static_cast<DWORD>(GetWindowLongW(s.frame, GWL_EXSTYLE)));
    SetWindowPos(s.frame, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
}

bool start(Sheet& s)
{
    // Comes before any page is made, because makePage places the page in s.area.
    layout(s);
    if (HWND tabs = GetDlgItem(s.frame, PLT_SHEET_TABS))
        for (size_t i = 0; i < s.pages.size(); ++i) {
            TCITEMW item{TCIF_TEXT, 0, 0, s.pages[i].title.data(), 0, -1, 0};
            SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
    if (s.wizard)
        setWizardButtons(s, PSWIZB_BACK | PSWIZB_NEXT);
    // No page is current yet, so there is nobody to ask.
    return showPage(s, s.start, false);
}

// Ctrl+Tab and Ctrl+PgDn show the next page, Ctrl+Shift+Tab and Ctrl+PgUp the one before, round
// the ends, wherever the focus is; the page may refuse to be left, as for a tab click.
bool pageKeys(HWND frame, const MSG* msg)
{
    // GetKeyState is negative while the key is down.
    if (msg->message != WM_KEYDOWN || GetKeyState(VK_CONTROL) >= 0)
        return false;
    const auto key = static_cast<UINT>(msg->wParam);
    Sheet* s = sheetOf(frame);
    if ((key != VK_TAB && key != VK_NEXT && key != VK_PRIOR) || s == nullptr || s->pages.empty())
        return false;
    const int n = static_cast<int>(s->pages.size());
    const bool back = key == VK_PRIOR || (key == VK_TAB && GetKeyState(VK_SHIFT) < 0);
    // Adding n - 1 steps back without going below zero: with 3 pages, back from page 0 gives (0 +
    // 2) % 3 = 2.
    showPage(*s, (s->current + (back ? n - 1 : 1)) % n, true);
    // The key is taken even if the page refuses to be left, so it does not also move the focus or
    // reach a control.
    return true;
}

// A dialog procedure's return value only says that the message was handled; the sender gets the
// value stored in DWLP_MSGRESULT. Both are needed.
LRESULT answer(HWND frame, LRESULT value)
{
    SetWindowLongPtrW(frame, DWLP_MSGRESULT, value);
    return TRUE;
}

INT_PTR CALLBACK_sheet(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* s = reinterpret_cast<Sheet*>(lParam);
        // Stored first, since making the first page sends notifications whose handlers may send
        // messages back to this frame. Messages that come before this find no Sheet and are left
        // alone.
        SetWindowLongPtrW(frame, DWLP_USER, lParam);
        s->frame = frame;
        // A wizard gets no page keys: they would change the page without PSN_WIZNEXT or
        // PSN_WIZBACK.
        if (!s->wizard)
            UI_SetDialogKeys(frame, pageKeys);
        if (!start(*s) && IsWindow(frame))
            EndDialog(frame, -1);
        // FALSE leaves the focus where showPage put it; TRUE would let the dialog choose its
        // default control.
        return FALSE;
    }
    Sheet* s = sheetOf(frame);
    if (s == nullptr)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        // Only the id counts, so a click, a key and the command posted by PSM_PRESSBUTTON all take
        // the same path.
        switch (LOWORD(wParam)) {
        case IDOK: applyAll(*s, true); return TRUE;
        case PLT_SHEET_APPLY: applyAll(*s, false); return TRUE;
        case IDCANCEL: cancel(*s); return TRUE;
        case IDHELP: notifyPage(*s, s->current, PSN_HELP, 0); return TRUE;
        case PLT_SHEET_BACK: step(*s, -1); return TRUE;
        case PLT_SHEET_NEXT: step(*s, 1); return TRUE;
        case PLT_SHEET_FINISH: finish(*s); return TRUE;
        default: return FALSE;
        }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr || header->idFrom != static_cast<UINT_PTR>(PLT_SHEET_TABS))
            return FALSE;
        // TRUE stops the tab control from changing its selection, so a page that refuses
        // PSN_KILLACTIVE keeps its tab.
        if (static_cast<int>(header->code) == TCN_SELCHANGING)
            return answer(frame, notifyPage(*s, s->current, PSN_KILLACTIVE, 0) != 0 ? TRUE : FALSE);
        if (static_cast<int>(header->code) == TCN_SELCHANGE) {
            // The current page already let go when the tab asked.
            const int chosen = static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0));
            const int before = s->current;
            // The tab control has already moved to the chosen tab, so when the page cannot be
            // shown the selection is put back.
            if (!showPage(*s, chosen, false) && IsWindow(frame) && before >= 0)
                SendMessageW(header->hwndFrom, TCM_SETCURSEL, static_cast<WPARAM>(before), 0);
            return TRUE;
        }
        return FALSE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED:
        // Pages are matched by window; a handle that belongs to none of them changes no mark.
        for (Page& p : s->pages)
            if (p.window == reinterpret_cast<HWND>(wParam))
                p.changed = message == PSM_CHANGED;
        updateApply(*s);
        return answer(frame, 0);
    case PSM_SETWIZBUTTONS:
        if (s->wizard)
            setWizardButtons(*s, lParam);
        return answer(frame, 0);
    case PSM_PRESSBUTTON: {
        // wParam is an index into this table, so its order is part of the message: 1 presses Next,
        // 3 presses OK. A larger value is ignored.
        static const int kButtons[] = {PLT_SHEET_BACK, PLT_SHEET_NEXT, PLT_SHEET_FINISH, IDOK, PLT_SHEET_APPLY, IDCANCEL, IDHELP};
        if (wParam < std::size(kButtons)) {
            const int id = kButtons[wParam];
            // Posted, not sent: the page that asked finishes its own handler before the button
            // acts and perhaps closes the sheet.
            PostMessageW(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(frame, id)));
        }
        return answer(frame, 0);
    }
    case PSM_SETCURSEL: {
        int index = static_cast<int>(wParam);
        // A page handle takes precedence over the index. An unknown handle becomes -1, which
        // showPage refuses.
        if (lParam != 0) {
            index = -1;
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (s->pages[i].handle == reinterpret_cast<HPROPSHEETPAGE>(lParam))
                    index = static_cast<int>(i);
        }
        return answer(frame, showPage(*s, index, true) ? TRUE : FALSE);
    }
    case PSM_GETCURRENTPAGEHWND:
        return answer(frame, s->current >= 0 ? reinterpret_cast<LRESULT>(s->pages[static_cast<size_t>(s->current)].window) : 0);
    case PSM_SETTITLEW: {
        std::u16string title = textOrString(nullptr, reinterpret_cast<LPCWSTR>(lParam));
        if (wParam & PSH_PROPTITLE)
            title += u" Properties";
        SetWindowTextW(frame, title.c_str());
        return answer(frame, 0);
    }
    default:
        return FALSE;
    }
}

void destroyAll(const std::vector<HPROPSHEETPAGE>& pages)
{
    for (HPROPSHEETPAGE p : pages)
        DestroyPropertySheetPage(p);
}

// A push button item without a position, as layout places it later. Visibility is left to the
// caller, so Finish can start hidden.
DlgItem button(int id, const char16_t* text, DWORD style)
{
    return {style | WS_CHILD | WS_TABSTOP, 0, 0, 0, 0, 0, static_cast<uint16_t>(id), 0, u"Button", text};
}

} // namespace

HWND PLT_SheetCurrentPage(HWND sheet)
{
    // Goes through a message instead of reading the Sheet, so the answer is worked out by the
    // sheet's own procedure.
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Counts pages created and not yet destroyed, over all threads; a count that stays up after the
// sheets have closed points to a page nobody released.
int32_t PLT_LiveSheetPages()
{
    std::lock_guard<std::mutex> guard(pagesMutex);
    return static_cast<int32_t>(livePages.size());
}

extern "C" {

HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page)
{
    if (page == nullptr || page->dwSize < PLT_PROPSHEETPAGEW_V1_SIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* made = new PltSheetPage;
    // A record of an older, shorter layout is padded with zeros, so reading the later fields is
    // valid and gives zero. A longer one keeps its extra bytes.
    made->bytes.assign(std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)), 0);
    std::memcpy(made->bytes.data(), page, page->dwSize);
    {
        std::lock_guard<std::mutex> guard(pagesMutex);
        livePages.push_back(made);
    }
    PROPSHEETPAGEW* record = made->record();
    // Told on the stored copy, not on the caller's record; PSPCB_RELEASE in
    // DestroyPropertySheetPage is its counterpart.
    if ((record->dwFlags & PSP_USECALLBACK) && record->pfnCallback != nullptr)
        record->pfnCallback(nullptr, PSPCB_ADDREF, record);
    return made;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page)
{
    {
        // The handle leaves the list before anything is freed, so a second destroy finds nothing
        // and fails with ERROR_INVALID_HANDLE. The block ends the lock before the callback runs.
        std::lock_guard<std::mutex> guard(pagesMutex);
        auto at = std::find(livePages.begin(), livePages.end(), page);
        if (at == livePages.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        livePages.erase(at);
    }
    PROPSHEETPAGEW* record = page->record();
    if ((record->dwFlags & PSP_USECALLBACK) && record->pfnCallback != nullptr)
        record->pfnCallback(nullptr, PSPCB_RELEASE, record);
    delete page;
    return TRUE;
}

INT_PTR PropertySheetW(const PROPSHEETHEADERW* header)
{
    if (header == nullptr || header->dwSize < PLT_PROPSHEETHEADERW_V1_SIZE || header->nPages == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // The sheet owns every page it was given from here on, shown or not.
    std::vector<HPROPSHEETPAGE> handles;
    bool bad = false;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
        const auto* at = reinterpret_cast<const uint8_t*>(header->ppsp);
        for (UINT i = 0; i < header->nPages && at != nullptr; ++i) {
            const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(at);
            HPROPSHEETPAGE made = CreatePropertySheetPageW(record);
            if (made == nullptr) {
                bad = true;
                break;
            }
            handles.push_back(made);
            // Records lie end to end and are stepped by their own dwSize, as a caller built for
            // the shorter layout has smaller records than sizeof here.
            at += record->dwSize;
        }
        bad = bad || header->ppsp == nullptr;
    } else {
        // Goes on after a dead handle, so that the live ones are still collected and destroyed
        // with the rest.
        for (UINT i = 0; header->phpage != nullptr && i < header->nPages; ++i)
            if (isLive(header->phpage[i]))
                handles.push_back(header->phpage[i]);
            else
                bad = true;
        bad = bad || header->phpage == nullptr;
    }
    Sheet sheet;
    sheet.flags = header->dwFlags;
    sheet.wizard = (header->dwFlags & PSH_WIZARD) != 0;
    sheet.help = (header->dwFlags & PSH_HASHELP) != 0;
    for (HPROPSHEETPAGE h : handles) {
        const PROPSHEETPAGEW* record = h->record();
        Page p{h, nullptr, false, {0, 0}, {}};
        std::u16string templateTitle;
        if (!UI_DialogTemplateInfo(record->hInstance, record->pszTemplate, &p.size, &templateTitle)) {
            bad = true;
            break;
        }
        // A page's tab shows its own title only with PSP_USETITLE, else the caption of its dialog
        // template.
        p.title = (record->dwFlags & PSP_USETITLE) ? textOrString(record->hInstance, record->pszTitle) : templateTitle;
        // One page with help is enough for the sheet to have the button; showPage then enables it
        // page by page.
        sheet.help = sheet.help || (record->dwFlags & PSP_HASHELP) != 0;
        sheet.pages.push_back(p);
    }
    // Ownership passed to the sheet even though it never opened, so the pages are released here
    // and the caller must not destroy them again.
    if (bad) {
        destroyAll(handles);
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (header->dwFlags & PSH_USEPSTARTPAGE)
        sheet.start = std::max(0, pageOfTemplate(sheet, header->pStartPage));
    else
        sheet.start = header->nStartPage < sheet.pages.size() ? static_cast<int>(header->nStartPage) : 0;

    // The template carries no sizes: WM_INITDIALOG runs layout, which measures the pages and sets
    // the frame. Items are listed in tab order, the tab control first.
    DlgTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.exStyle = WS_EX_CONTROLPARENT;
    t.title = textOrString(header->hInstance, header->pszCaption);
    if (header->dwFlags & PSH_PROPTITLE)
        t.title += u" Properties";
    if (!sheet.wizard)
        t.items.push_back({WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, 0, PLT_SHEET_TABS, 0, WC_TABCONTROLW, u""});
    if (sheet.wizard) {
        t.items.push_back(button(PLT_SHEET_BACK, u"< &Back", WS_VISIBLE));
        t.items.push_back(button(PLT_SHEET_NEXT, u"&Next >", WS_VISIBLE | BS_DEFPUSHBUTTON));
        t.items.push_back(button(PLT_SHEET_FINISH, u"Finish", BS_PUSHBUTTON));
    } else {
        t.items.push_back(button(IDOK, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON));
    }
    t.items.push_back(button(IDCANCEL, u"Cancel", WS_VISIBLE));
    // Starts disabled; updateApply enables it when a page reports PSM_CHANGED.
    if (!sheet.wizard && !(header->dwFlags & PSH_NOAPPLYNOW))
        t.items.push_back(button(PLT_SHEET_APPLY, u"&Apply", WS_VISIBLE | WS_DISABLED));
    if (sheet.help)
        t.items.push_back(button(IDHELP, u"Help", WS_VISIBLE));
    // Blocks until the sheet is closed: 1 for OK or Finish, 0 for Cancel, -1 when the first page
    // could not be shown.
    const INT_PTR result = PLT_DialogBoxIndirect(header->hInstance, t, header->hwndParent, CALLBACK_sheet,
                                                 reinterpret_cast<LPARAM>(&sheet));
    // Only after the dialog has returned, because the page procedures were given pointers into
    // these records.
    destroyAll(handles);
    return result;
}

}
