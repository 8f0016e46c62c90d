/*
 * Runs a combo box made of up to three windows: the box, a popup list and, except in the
 * drop-down-list style, an edit child. The list owns the items and the selection; the box forwards
 * item messages to it and then has showSelection bring the field in line. Keys, clicks and focus
 * changes pass through drop, closeUp, moveKey and the focus helpers, which tell the parent with
 * CBN_ codes. A parent may destroy the box while handling such a code, so the state must not be
 * touched afterwards until IsWindow has confirmed the box.
 */
#include "ComboBox.h"

#include <algorithm>
#include <string>

#include "ControlDraw.h"
#include "Controls.h"
#include "Dialog.h"
#include "Edit.h"
#include "ListBox.h"
#include "WindowTable.h"

namespace {

// One per box, made at WM_NCCREATE and dropped at WM_NCDESTROY.
struct ComboState {
    HWND edit = nullptr;
    HWND list = nullptr;
    WNDPROC editProc = nullptr;  // the edit part's own procedure, under ours
    bool dropped = false;
    int openSel = -1;  // the selection when the list opened, for a cancel
    int minVisible = UI_COMBO_DEFAULT_VISIBLE;
    // Height of the text area alone; fitHeight adds the frame around it.
    int fieldHeight = 16;
    HFONT font = nullptr;
    bool settingText = false;  // the box itself sets the edit part's text: no CBN_EDITCHANGE
    // The box or its edit part has the focus, as last told to the parent.
    bool focused = false;
    UiTypeAhead typeAhead;
};

DWORD styleOf(HWND w)
{
    return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
}

bool dropList(HWND w)
{
    // The low two bits hold the kind as a number, not as flags: CBS_DROPDOWNLIST is 3 and contains
    // the bits of the other two, so only an equality test tells them apart.
    return (styleOf(w) & 3) == CBS_DROPDOWNLIST;
}

bool ownerDrawn(HWND w)
{
    return (styleOf(w) & CBS_OWNERDRAWFIXED) != 0;
}

RECT inner(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    // Leaves out the 2-pixel sunken edge.
    return {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
}

RECT buttonRect(HWND w)
{
    RECT r = inner(w);
    r.left = r.right - GetSystemMetrics(SM_CXVSCROLL);
    if (r.left < r.right - (r.right - r.left))
        r.left = r.right;
    return r;
}

// The area for the text: what the edge and the arrow button leave, less a margin of 1 pixel on
// each side.
RECT fieldRect(HWND w)
{
    RECT r = inner(w);
    r.right = buttonRect(w).left;
    return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

// Sends to the list, or answers CB_ERR when the list is gone, as after WM_DESTROY. CB_ERR and
// LB_ERR are both -1, so callers need only test for a negative result.
LRESULT toList(const ComboState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    return s.list != nullptr && IsWindow(s.list) ? SendMessageW(s.list, message, wParam, lParam) : CB_ERR;
}

int cursel(const ComboState& s)
{
    return static_cast<int>(toList(s, LB_GETCURSEL, 0, 0));
}

// The text of a row, empty for a bad index. LB_GETTEXT also writes a terminator, so a text of 3
// units needs a buffer of 4, cut back to 3 afterwards.
std::u16string itemText(const ComboState& s, int index)
{
    const LRESULT n = toList(s, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0)
        return {};
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    toList(s, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

// The field shows the selection: the edit part's text, or the box's own.
void showSelection(HWND w, ComboState& s)
{
    const int sel = cursel(s);
    const std::u16string text = sel >= 0 ? itemText(s, sel) : std::u16string();
    if (s.edit != nullptr) {
        // Setting the text makes the edit part send EN_CHANGE; the flag keeps that from reaching
        // the parent as if the user had typed.
        s.settingText = true;
        SetWindowTextW(s.edit, text.c_str());
        s.settingText = false;
        if (GetFocus() == s.edit)
            SendMessageW(s.edit, EM_SETSEL, 0, -1);
    }
    // Goes straight to the default procedure to store the box's own text. Sending WM_SETTEXT to
    // the box would search the list and, without an edit part, call this function again.
    DefWindowProcW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    InvalidateRect(w, nullptr, TRUE);
}

// Where the list opens, in screen coordinates right under the box. It shows between 1 and
// minVisible rows plus its 1-pixel border: 3 rows of 16 pixels give 50. An empty list still gets
// one row.
RECT droppedRect(HWND w, const ComboState& s)
{
    RECT r;
    GetWindowRect(w, &r);
    const LRESULT n = toList(s, LB_GETCOUNT, 0, 0);
    const int rows = std::clamp(static_cast<int>(n), 1, s.minVisible);
    const int height = rows * static_cast<int>(toList(s, LB_GETITEMHEIGHT, 0, 0)) + 2;
    return {r.left, r.bottom, r.right, r.bottom + height};
}

void drop(HWND w, ComboState& s)
{
    if (s.dropped || !IsWindowEnabled(w) || s.list == nullptr)
        return;
    // Told before the list is measured, because parents often fill it only now. The handler may
    // also destroy either window, hence the check that follows.
    UI_Notify(w, CBN_DROPDOWN);
    if (!IsWindow(w) || !IsWindow(s.list))
        return;
    // Read after the notification, so a cancel returns to the selection the parent left.
    s.openSel = cursel(s);
    const RECT r = droppedRect(w, s);
    SetWindowPos(s.list, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
    if (s.openSel >= 0)
        toList(s, LB_SETTOPINDEX, static_cast<WPARAM>(s.openSel), 0);
    // Shown without activation: the focus stays with the box or its edit part, which go on
    // handling the keys.
    ShowWindow(s.list, SW_SHOWNA);
    s.dropped = true;
    // With the capture, clicks outside the list reach it too, so it can close.
    SetCapture(s.list);
    InvalidateRect(w, nullptr, TRUE);
}

enum class Close { Chosen, Cancel, Quiet };

// Closes the open list: a choice (index, or the current selection for -1), a cancel that puts
// the selection back, or a close without a word but CBN_CLOSEUP.
void closeUp(HWND w, ComboState& s, Close how, int index)
{
    if (!s.dropped)
        return;
    // Cleared before anything else, since releasing the capture and notifying the parent can lead
    // back here; a second call then returns at once.
    s.dropped = false;
    if (GetCapture() == s.list)
        ReleaseCapture();
    ShowWindow(s.list, SW_HIDE);
    InvalidateRect(w, nullptr, TRUE);
    const int before = cursel(s);
    if (how == Close::Chosen) {
        // Only a row other than the current one is a change. Keys move the selection while the
        // list is open and have already sent CBN_SELCHANGE, so index -1 just confirms with
        // CBN_SELENDOK.
        if (index >= 0 && index != before) {
            toList(s, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
            showSelection(w, s);
            UI_Notify(w, CBN_SELCHANGE);
            if (!IsWindow(w))
                return;
        }
        UI_Notify(w, CBN_SELENDOK);
    } else if (how == Close::Cancel) {
        // Undoes moves made by keys while the list was open. The row is put back without
        // CBN_SELCHANGE; an openSel of -1 clears the selection again.
        if (before != s.openSel) {
            toList(s, LB_SETCURSEL, static_cast<WPARAM>(s.openSel), 0);
            showSelection(w, s);
        }
        UI_Notify(w, CBN_SELENDCANCEL);
    }
    if (IsWindow(w))
        UI_Notify(w, CBN_CLOSEUP);
}

// A key's move of the selection: told with CBN_SELCHANGE, and CBN_SELENDOK while closed.
bool moveKey(HWND w, ComboState& s, UINT key)
{
    // Returns true when the key is one of ours, even if the selection cannot move, so the caller
    // does not pass it on.
    const int n = static_cast<int>(toList(s, LB_GETCOUNT, 0, 0));
    const int sel = cursel(s);
    // A page is one row less than the list shows, which keeps one row in view. With minVisible 10,
    // Page Down goes from row 3 to 12, and from no selection to row 8, the last of the first page.
    const int page = s.minVisible > 1 ? s.minVisible - 1 : 1;
    int to;
    switch (key) {
    case VK_UP: to = sel - 1; break;
    case VK_DOWN: to = sel + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = sel - page; break;
    case VK_NEXT: to = sel < 0 ? page - 1 : sel + page; break;
    default: return false;
    }
    // With no rows the clamp below would have an upper bound under its lower one.
    if (n == 0)
        return true;
    to = std::clamp(to, 0, n - 1);
    if (to == sel)
        return true;
    toList(s, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    showSelection(w, s);
    UI_Notify(w, CBN_SELCHANGE);
    // While the list is open the choice is not final; closeUp reports its end.
    if (IsWindow(w) && !s.dropped)
        UI_Notify(w, CBN_SELENDOK);
    return true;
}

// Called when the box or its edit part loses the focus. A move between the two is not a loss. An
// open list is closed as a cancel first, so the parent hears CBN_CLOSEUP before CBN_KILLFOCUS.
void focusLeft(HWND w, ComboState& s)
{
    HWND now = GetFocus();
    if (now == w || (s.edit != nullptr && now == s.edit) || !s.focused)
        return;
    closeUp(w, s, Close::Cancel, -1);
    if (!IsWindow(w))
        return;
    s.focused = false;
    InvalidateRect(w, nullptr, TRUE);
    UI_Notify(w, CBN_KILLFOCUS);
}

void focusCame(HWND w, ComboState& s)
{
    // The focus can be reported more than once; the parent is told just the first time.
    if (s.focused)
        return;
    s.focused = true;
    InvalidateRect(w, nullptr, TRUE);
    UI_Notify(w, CBN_SETFOCUS);
}

bool forKeys(UINT key, bool dropped)
{
    // Home and End are missing because the edit part needs them for its caret. Enter and Escape
    // belong to the box only while the list is open; otherwise the dialog may use them.
    return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_F4 ||
           (dropped && (key == VK_RETURN || key == VK_ESCAPE));
}

// The edit part's procedure over its own: the keys that move the selection go to the box.
LRESULT editPart(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND combo = GetParent(edit);
    auto* s = combo != nullptr ? UI_ControlState<ComboState>(combo) : nullptr;
    // Falls back to the plain edit procedure while the box has no state or the original procedure
    // is not yet stored.
    const WNDPROC own = s != nullptr && s->editProc != nullptr ? s->editProc : UI_EditProc;
    const bool dropped = s != nullptr && s->dropped;
    switch (message) {
    case WM_GETDLGCODE:
        // While the list is open, the dialog must not take Enter for OK or Escape for Cancel.
        return CallWindowProcW(own, edit, message, wParam, lParam) | (dropped ? DLGC_WANTALLKEYS : 0);
    case WM_KEYDOWN:
        if (s != nullptr && forKeys(static_cast<UINT>(wParam), dropped))
            return SendMessageW(combo, message, wParam, lParam);
        break;
    case WM_CHAR:
        if (dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE))
            return 0;
        break;
    default:
        break;
    }
    return CallWindowProcW(own, edit, message, wParam, lParam);
}

// Asks the parent for the height of an owner-drawn part: item -1 is the field, 0 the list rows.
// The structure starts with the fallback, so a parent that does not answer leaves it, and a height
// outside 1 to 255 is replaced by it.
int measure(HWND w, int item, int fallback)
{
    HWND parent = GetParent(w);
    RECT r;
    GetClientRect(w, &r);
    MEASUREITEMSTRUCT m{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(w)), static_cast<UINT>(item),
                        static_cast<UINT>(r.right - r.left), static_cast<UINT>(fallback), 0};
    if (parent != nullptr)
        SendMessageW(parent, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
    return m.itemHeight > 0 && m.itemHeight <= 255 ? static_cast<int>(m.itemHeight) : fallback;
}

// The box's height follows from fieldHeight, whatever the caller asked for; the width is kept. The
// 6 pixels are edge 2 and margin 1, above and below: a field of 16 gives a box of 22, and
// fieldRect finds the 16 again for the edit part.
void fitHeight(HWND w, ComboState& s)
{
    RECT r;
    GetWindowRect(w, &r);
    SetWindowPos(w, nullptr, 0, 0, r.right - r.left, s.fieldHeight + 6, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (s.edit != nullptr) {
        const RECT f = fieldRect(w);
        MoveWindow(s.edit, f.left, f.top, f.right - f.left, f.bottom - f.top, TRUE);
    }
}

// Makes the list and, where the style has one, the edit part. The height is settled first because
// both are placed from the box's rectangle. False makes WM_CREATE answer -1, which ends the
// creation.
bool create(HWND w, ComboState& s, const CREATESTRUCTW& cs)
{
    const int line = UI_LineHeight(s.font);
    s.fieldHeight = ownerDrawn(w) ? measure(w, -1, line) : line;
    const int itemHeight = ownerDrawn(w) ? measure(w, 0, line) : line;
    fitHeight(w, s);
    const DWORD style = styleOf(w);
    const DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | (ownerDrawn(w) ? LBS_OWNERDRAWFIXED : 0) |
                            ((style & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0) | ((style & CBS_SORT) ? LBS_SORT : 0);
    RECT r;
    GetWindowRect(w, &r);
    // A popup and not a child, so it can reach beyond the box and its parent. The box itself goes
    // along as the creation parameter.
    s.list = CreateWindowExW(WS_EX_TOPMOST, u"ComboLBox", nullptr, listStyle, r.left, r.bottom, r.right - r.left,
                             itemHeight + 2, GetAncestor(w, GA_ROOT), nullptr, cs.hInstance, w);
    if (s.list == nullptr)
        return false;
    SendMessageW(s.list, LB_SETITEMHEIGHT, 0, itemHeight);
    if (dropList(w))
        return true;
    const RECT f = fieldRect(w);
    // A name below 0x10000 is a resource number and not a pointer to text, so it must not be read
    // as one.
    const bool named = cs.lpszName != nullptr && reinterpret_cast<uintptr_t>(cs.lpszName) >= 0x10000;
    s.edit = CreateWindowExW(0, u"Edit", named ? cs.lpszName : nullptr,
                             WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ((style & WS_DISABLED) ? WS_DISABLED : 0), f.left,
                             f.top, f.right - f.left, f.bottom - f.top, w,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(UI_COMBO_EDIT_ID)), cs.hInstance, nullptr);
    if (s.edit == nullptr)
        return false;
    // Put in last: from here on the edit part's messages pass through editPart, which hands on
    // what it does not keep to the procedure stored here.
    s.editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editPart)));
    return true;
}

void paint(HWND w, ComboState& s)
{
    UiControlPaint paint(w, s.font);
    HDC dc = paint.dc;
    if (dc == nullptr)
        return;
    const RECT client = paint.client;
    const bool enabled = paint.enabled;
    // A disabled field is grey, as a disabled edit is: the parent is asked as for a static.
    const HBRUSH brush = UI_ControlColours(w, dc, enabled ? WM_CTLCOLORLISTBOX : WM_CTLCOLORSTATIC,
                                           enabled ? COLOR_WINDOW : COLOR_BTNFACE, enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    FillRect(dc, &client, brush);
    UI_SunkenField(dc, client);
    UI_ArrowButton(dc, buttonRect(w), 1, s.dropped, enabled);
    // Only without an edit part does the box draw its text; otherwise the child window covers the
    // field.
    if (dropList(w)) {
        const RECT f = fieldRect(w);
        const int sel = cursel(s);
        // Not highlighted while the list is open, as the list shows the selection then.
        const bool focused = s.focused && !s.dropped;
        if (ownerDrawn(w)) {
            // Without a selection the owner gets item number -1 and data 0, and is still asked to
            // draw the empty field.
            UINT state = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
            const LRESULT data = sel >= 0 ? toList(s, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0) : 0;
            DRAWITEMSTRUCT d{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(w)), static_cast<UINT>(sel), ODA_DRAWENTIRE, state,
                             w, dc, f, static_cast<ULONG_PTR>(data)};
            // What the owner draws stays in the field, clear of the arrow beside it.
            SaveDC(dc);
            IntersectClipRect(dc, f.left, f.top, f.right, f.bottom);
            if (HWND parent = GetParent(w))
                SendMessageW(parent, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
            // Undoes the clipping along with the fonts and colours the owner may have left
            // selected.
            RestoreDC(dc, -1);
        } else {
            if (focused) {
                UI_FillSys(dc, f, COLOR_HIGHLIGHT);
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
            SetBkMode(dc, TRANSPARENT);
            const std::u16string text = sel >= 0 ? itemText(s, sel) : std::u16string();
            TextOutW(dc, f.left + 1, f.top, text.data(), static_cast<int>(text.size()));
            if (focused)
                DrawFocusRect(dc, &f);
        }
    }
}

// Answers with the edit part's text, or else with the selected row's. wParam counts the
// terminator: room for 4 units and the text "Letter" copy "Let", end it and return 3.
LRESULT getText(const ComboState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (s.edit != nullptr)
        return SendMessageW(s.edit, message, wParam, lParam);
    const int sel = cursel(s);
    const std::u16string text = sel >= 0 ? itemText(s, sel) : std::u16string();
    if (message == WM_GETTEXTLENGTH)
        return static_cast<LRESULT>(text.size());
    auto* out = reinterpret_cast<LPWSTR>(lParam);
    if (out == nullptr || wParam == 0)
        return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

} // namespace

// The list's way back to the box after a click; a negative index counts as a cancel.
void UI_ComboListClicked(HWND combo, int index)
{
    auto* s = UI_ControlState<ComboState>(combo);
    if (s != nullptr)
        closeUp(combo, *s, index >= 0 ? Close::Chosen : Close::Cancel, index);
}

LRESULT UI_ComboBoxProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = UI_ControlState<ComboState>(w);
    // Messages can come before the state exists and after it is dropped; they get the default
    // treatment.
    if (s == nullptr && message != WM_NCCREATE)
        return DefWindowProcW(w, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
        if (UI_MakeControlState<ComboState>(w) == nullptr)
            return FALSE;
        return DefWindowProcW(w, message, wParam, lParam);
    case WM_CREATE:
        return create(w, *s, *reinterpret_cast<const CREATESTRUCTW*>(lParam)) ? 0 : -1;
    case WM_DESTROY:
        // The list is a popup and does not go down with the box as the edit child does. Clearing
        // the pointer makes later toList calls answer CB_ERR.
        if (s->list != nullptr && IsWindow(s->list))
            DestroyWindow(s->list);
        s->list = nullptr;
        return 0;
    case WM_NCDESTROY:
        UI_DropControlState<ComboState>(w);
        return DefWindowProcW(w, message, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT b = buttonRect(w);
        // With an edit part only the arrow opens the list; a drop-down list opens from a click
        // anywhere on it.
        if (!dropList(w) && (p.x < b.left || p.x >= b.right))
            return 0;
        // Moving the focus notifies the parent, which may destroy the box, so it is checked before
        // the list opens.
        SetFocus(s->edit != nullptr ? s->edit : w);
        if (IsWindow(w))
            drop(w, *s);
        return 0;
    }
    case WM_KEYDOWN: {
        const UINT key = static_cast<UINT>(wParam);
        // F4 opens and closes; closing with it accepts the current row, as Enter does.
        if (key == VK_F4) {
            if (s->dropped)
                closeUp(w, *s, Close::Chosen, -1);
            else
                drop(w, *s);
            return 0;
        }
        if (s->dropped && key == VK_RETURN) {
            closeUp(w, *s, Close::Chosen, -1);
            return 0;
        }
        if (s->dropped && key == VK_ESCAPE) {
            closeUp(w, *s, Close::Cancel, -1);
            return 0;
        }
        if (moveKey(w, *s, key))
            return 0;
        return DefWindowProcW(w, message, wParam, lParam);
    }
    case WM_CHAR: {
        // Search by typing is for the drop-down list only, and control characters are no part of a
        // prefix.
        if (!dropList(w) || wParam < 0x20)
            return 0;
        bool fromCurrent = false;
        const std::u16string prefix = UI_TypeAhead(s->typeAhead, static_cast<char16_t>(wParam), &fromCurrent);
        // LB_FINDSTRING starts after the row it is given. To let the current row match again, the
        // search starts one earlier: with row 4 selected, 3 is passed and row 4 is tried first.
        const int after = fromCurrent ? cursel(*s) - 1 : cursel(*s);
        const int found = static_cast<int>(toList(*s, LB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(prefix.c_str())));
        if (found >= 0 && found != cursel(*s)) {
            toList(*s, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            showSelection(w, *s);
            UI_Notify(w, CBN_SELCHANGE);
            if (IsWindow(w) && !s->dropped)
                UI_Notify(w, CBN_SELENDOK);
        }
        return 0;
    }
    case WM_SETFOCUS:
        // The box hands the focus on to its edit part, whose EN_SETFOCUS then leads to focusCame.
        if (s->edit != nullptr) {
            SetFocus(s->edit);
            if (GetFocus() == s->edit)
                SendMessageW(s->edit, EM_SETSEL, 0, -1);
            return 0;
        }
        focusCame(w, *s);
        return 0;
    case WM_KILLFOCUS:
        // With an edit part this is only the hand-over; its EN_KILLFOCUS reports the real loss.
        if (s->edit == nullptr)
            focusLeft(w, *s);
        return 0;
    case WM_COMMAND:
        // The edit part's notifications end here and go on to the parent as the box's own CBN_
        // codes.
        if (s->edit != nullptr && reinterpret_cast<HWND>(lParam) == s->edit) {
            switch (HIWORD(wParam)) {
            case EN_CHANGE:
                if (!s->settingText)
                    UI_Notify(w, CBN_EDITCHANGE);
                break;
            case EN_SETFOCUS:
                focusCame(w, *s);
                break;
            case EN_KILLFOCUS:
                focusLeft(w, *s);
                break;
            default:
                break;
            }
        }
        return 0;
    case WM_SETTEXT: {
        if (s->edit != nullptr) {
            s->settingText = true;
            const LRESULT done = SendMessageW(s->edit, WM_SETTEXT, wParam, lParam);
            s->settingText = false;
            return done;
        }
        // Without an edit part the text can only be that of an existing row: the whole list is
        // searched for an exact match, and without one nothing changes.
        const LRESULT found = lParam != 0 ? toList(*s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam) : CB_ERR;
        if (found < 0)
            return CB_ERR;
        toList(*s, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
        showSelection(w, *s);
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return getText(*s, message, wParam, lParam);
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (s->edit != nullptr)
            SendMessageW(s->edit, WM_SETFONT, wParam, lParam);
        toList(*s, WM_SETFONT, wParam, FALSE);
        // Owner-drawn heights came from the parent and stay; otherwise field and rows follow the
        // new font.
        if (!ownerDrawn(w)) {
            s->fieldHeight = UI_LineHeight(s->font);
            toList(*s, LB_SETITEMHEIGHT, 0, s->fieldHeight);
            fitHeight(w, *s);
        }
        if (lParam)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_ENABLE:
        if (s->edit != nullptr)
            EnableWindow(s->edit, static_cast<BOOL>(wParam));
        // A disabled box must not keep an open list that holds the capture.
        if (!wParam)
            closeUp(w, *s, Close::Cancel, -1);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        paint(w, *s);
        return 0;
    case WM_ERASEBKGND:
        // Reported as done because paint fills the whole client area; erasing first would only
        // flicker.
        return 1;
    // The item messages pass through with their arguments unchanged, and the list's results fit as
    // they are, since the LB_ and CB_ error values are equal.
    case CB_ADDSTRING:
        return toList(*s, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING:
        return toList(*s, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
        // Read before the deletion, which may change it. With row 2 selected, deleting row 0 or 2
        // refreshes a drop-down list's field, deleting row 5 does not; a text in an edit part is
        // left alone.
        const int sel = cursel(*s);
        const LRESULT left = toList(*s, LB_DELETESTRING, wParam, lParam);
        if (left >= 0 && dropList(w) && static_cast<int>(wParam) <= sel)
            showSelection(w, *s);
        return left;
    }
    case CB_RESETCONTENT:
        toList(*s, LB_RESETCONTENT, 0, 0);
        // Nothing is selected any more, so this empties the field, the edit part's text included.
        showSelection(w, *s);
        return CB_OKAY;
    case CB_GETCOUNT:
        return toList(*s, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL:
        return cursel(*s);
    case CB_SETCURSEL: {
        // A selection set by the program sends no CBN_SELCHANGE. The field is refreshed whatever
        // the result, because index -1 clears the selection but answers with the error value.
        const LRESULT done = toList(*s, LB_SETCURSEL, wParam, 0);
        showSelection(w, *s);
        return done;
    }
    case CB_SELECTSTRING: {
        const LRESULT found = toList(*s, LB_SELECTSTRING, wParam, lParam);
        if (found >= 0)
            showSelection(w, *s);
        return found;
    }
    case CB_GETLBTEXT:
        return toList(*s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return toList(*s, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING:
        return toList(*s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
        return toList(*s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETITEMDATA:
        return toList(*s, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA:
        return toList(*s, LB_SETITEMDATA, wParam, lParam);
    case CB_GETTOPINDEX:
        return toList(*s, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX:
        return toList(*s, LB_SETTOPINDEX, wParam, 0);
    case CB_SHOWDROPDOWN:
        if (wParam)
            drop(w, *s);
        else
            closeUp(w, *s, Close::Quiet, -1);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
        if (lParam == 0)
            return CB_ERR;
        *reinterpret_cast<RECT*>(lParam) = droppedRect(w, *s);
        return TRUE;
    case CB_SETITEMHEIGHT:
        if (lParam <= 0 || lParam > 255)
            return CB_ERR;
        // Index -1 means the field, whose new height resizes the box. Other indexes set the height
        // of all rows alike, so the index itself is not passed on.
        if (static_cast<int>(wParam) == -1) {
            s->fieldHeight = static_cast<int>(lParam);
            fitHeight(w, *s);
            InvalidateRect(w, nullptr, TRUE);
            return CB_OKAY;
        }
        return toList(*s, LB_SETITEMHEIGHT, 0, lParam);
    case CB_GETITEMHEIGHT:
        return static_cast<int>(wParam) == -1 ? s->fieldHeight : toList(*s, LB_GETITEMHEIGHT, 0, 0);
    case CB_LIMITTEXT:
        if (s->edit != nullptr)
            SendMessageW(s->edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        return s->edit != nullptr ? SendMessageW(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        if (s->edit == nullptr)
            return CB_ERR;
        // Start and end are packed as 16-bit words and must be widened with their sign, so that
        // 0xFFFF becomes the -1 EM_SETSEL knows: an lParam of 0xFFFF0000 is start 0, end -1, and
        // selects all.
        SendMessageW(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam)))),
                     static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lParam))));
        return TRUE;
    case CB_SETMINVISIBLE:
        if (static_cast<int>(wParam) < 1)
            return FALSE;
        // Takes effect the next time the list opens; an open one keeps its size.
        s->minVisible = static_cast<int>(wParam);
        return TRUE;
    case CB_GETMINVISIBLE:
        return s->minVisible;
    default:
        return DefWindowProcW(w, message, wParam, lParam);
    }
}

extern "C" BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info)
{
    auto* s = IsWindow(combo) ? UI_ControlState<ComboState>(combo) : nullptr;
    WCHAR name[16] = {};
    // The class name is checked before a field of the state is read, as another control's state
    // would have a different layout.
    if (s == nullptr || info == nullptr || GetClassNameW(combo, name, 16) == 0 || std::u16string_view(name) != u"ComboBox")
        return FALSE;
    info->rcItem = fieldRect(combo);
    info->rcButton = buttonRect(combo);
    info->stateButton = s->dropped ? 0x8 : 0;
    info->hwndCombo = combo;
    // Without an edit part the box itself stands in as the item window.
    info->hwndItem = s->edit != nullptr ? s->edit : combo;
    info->hwndList = s->list;
    return TRUE;
}
