/*
 * Builds dialog windows from templates, runs modal ones in their own message loop and gives them
 * their keyboard handling: tab order, arrows in groups, access keys, Return and Escape. The modal
 * and modeless entry points go through createIndirect, which makes the window and its controls and
 * sends WM_INITDIALOG; the modal ones then stay in runModal until EndDialog marks the dialog
 * ended. Messages reach DefDlgProcW, which asks the dialog's own procedure first and supplies the
 * defaults. A list of DialogState per thread ties these together: an entry is added once the
 * window exists and is removed, with its font, on WM_NCDESTROY.
 */
#include "Dialog.h"
#include "Edit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Controls.h"
#include "FontFaces.h"
#include "Gdi.h"
#include "LastError.h"
#include "Path.h"
#include "Paint.h"
#include "ResourceImages.h"
#include "WindowTable.h"

namespace {

// The system font's base units, which GetDialogBaseUnits answers.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;
// The screen's dots per inch: a dialog font of 8 points is 11 pixels to the em.
constexpr int kScreenDpi = 96;

// One entry per live dialog window. Entries sit by value in a vector, so a pointer to one is good
// only until another dialog is made or destroyed on this thread.
struct DialogState {
    HWND dialog;
    int templateId;
    int baseX, baseY;
    HFONT font;  // the template's font, given to every control; the dialog owns it
    bool modal;
    bool ended;
    // What EndDialog was given; runModal returns it only when ended is set.
    INT_PTR result;
    HWND focus;  // the control that had the focus when the dialog was last deactivated
    POINT placed;  // where the dialog was made: a modal one still there opens over its owner
    UiDialogKeys keys;  // what looks at the dialog's keys before the dialog manager does
};

// The thread's dialogs (every window belongs to its thread).
std::vector<DialogState>& dialogs()
{
    // Being thread_local, the list shows a thread only its own dialogs, and stateOf answers null
    // for a dialog of another thread.
    thread_local std::vector<DialogState> list;
    return list;
}

// Null for a window that is not a dialog of this thread. Look the state up again after a call that
// may run a dialog procedure, since that can add or erase entries and move the rest.
DialogState* stateOf(HWND dialog)
{
    for (DialogState& d : dialogs())
        if (d.dialog == dialog)
            return &d;
    return nullptr;
}

// Modifier keys as PLT_SetKeyDown last reported them on this thread; GetKeyState answers from
// them, and Tab reads keyShift for its direction.
thread_local bool keyShift = false;
thread_local bool keyControl = false;
thread_local bool keyAlt = false;

// Scales with rounding to the nearest, halves away from zero: 7 * 6 / 4 is 10.5 and gives (42 + 2)
// / 4 = 11, and -7 gives -11. The product is taken in 64 bits so that it cannot overflow. The
// denominator must be positive.
LONG mulDiv(LONG value, int numerator, int denominator)
{
    const int64_t product = static_cast<int64_t>(value) * numerator;
    const int64_t half = denominator / 2;
    return static_cast<LONG>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

// The procedure is stored only after CreateWindowExW has returned, so messages sent while the
// dialog window itself is being made get the default handling alone.
DLGPROC procOf(HWND dialog)
{
    return reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
}

// A control's own styles, not its dialog's: a dialog not shown yet still has a first tab stop.
bool takesFocus(HWND w)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The controls of a dialog in tab order, going down into controls that hold controls.
void flatten(HWND parent, std::vector<HWND>* out)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        // A container is not listed itself, only what it holds, and a hidden or disabled one drops
        // out with its whole content. Plain controls are listed whatever their state, so callers
        // test that themselves.
        if (GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            if (takesFocus(c))
                flatten(c, out);
        } else {
            out->push_back(c);
        }
    }
}

// With a message the control can answer for that very key; with null it tells its general kind.
LRESULT dialogCode(HWND w, MSG* msg)
{
    return SendMessageW(w, WM_GETDLGCODE, msg != nullptr ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// The checked radio button of the group a radio button is in, or the button itself.
HWND checkedInGroup(HWND dialog, HWND radio)
{
    // Walks round the group until it meets a checked button or is back at the start. The starting
    // button has to be visible and enabled, because GetNextDlgGroupItem passes over others and the
    // walk would not return to it.
    for (HWND at = radio;;) {
        if ((dialogCode(at, nullptr) & DLGC_RADIOBUTTON) && SendMessageW(at, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return at;
        at = GetNextDlgGroupItem(dialog, at, FALSE);
        if (at == nullptr || at == radio)
            return radio;
    }
}

int defaultId(HWND dialog)
{
    // The high word tells whether there is a default button at all; without one, Return stands for
    // IDOK.
    const LRESULT answer = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(static_cast<uintptr_t>(answer)) == DC_HASDEFID ? LOWORD(static_cast<uintptr_t>(answer)) : IDOK;
}

// A command as a button of the id would send it; nothing for a disabled button.
void command(HWND dialog, int id)
{
    // An id without a control is still sent, with a null handle, so Escape cancels a dialog that
    // has no cancel button.
    HWND button = GetDlgItem(dialog, id);
    if (button != nullptr && !IsWindowEnabled(button))
        return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// A null control makes the search begin before the first one. The answer is null when no control
// can take a tab stop.
HWND firstTabStop(HWND dialog)
{
    return GetNextDlgTabItem(dialog, nullptr, FALSE);
}

// Focus the dialog gives (at opening, on tab, on request) selects a field whole, so that typing
// replaces it.
void focusControl(HWND control)
{
    // Handling the focus change may send the focus elsewhere, so the selection is made only if the
    // control really has it and says it understands EM_SETSEL. The range 0 to -1 is the whole
    // text.
    SetFocus(control);
    if (GetFocus() == control && (dialogCode(control, nullptr) & DLGC_HASSETSEL))
        SendMessageW(control, EM_SETSEL, 0, -1);
}

// True when the control and each parent below the dialog are both visible and enabled. The
// dialog's own state is not looked at, so this also works before it is shown.
bool shown(HWND dialog, HWND control)
{
    for (HWND at = control; at != nullptr && at != dialog; at = GetParent(at))
        if (!takesFocus(at))
            return false;
    return true;
}

// Alt and a key: the next control after the focus whose access key it is (so that a second press
// goes on to another with the same key). A label gives the focus to the control after it in tab
// order; a button is pressed, and a check box or radio button takes the focus first.
void accessKey(HWND dialog, char16_t key)
{
    // UI_AccessKey answers letters in upper case, so the typed key is folded the same way before
    // comparing.
    if (key >= u'a' && key <= u'z')
        key = static_cast<char16_t>(key - u'a' + u'A');
    std::vector<HWND> order;
    flatten(dialog, &order);
    const size_t n = order.size();
    // The value n means that the focus is on none of the listed controls. IsChild lets a part
    // inside a control count as that control.
    size_t at = n;
    for (size_t i = 0; i < n; ++i)
        if (order[i] == GetFocus() || IsChild(order[i], GetFocus()))
            at = i;
    for (size_t step = 1; step <= n; ++step) {
        // With five controls and the focus on index 3 the order is 4, 0, 1, 2, 3, so the focused
        // control comes last and is still found when it alone has the key. Without a focus the
        // order is 0 to 4.
        HWND c = order[(at == n ? step - 1 : at + step) % n];
        if (!shown(dialog, c) || UI_AccessKey(c) != key)
            continue;
        const LRESULT code = dialogCode(c, nullptr);
        if (code & DLGC_STATIC) {
            if (HWND next = GetNextDlgTabItem(dialog, c, FALSE)) {
                // A label before a radio group leads to the button that is checked, not simply to
                // the first, so that the choice does not appear to move.
                if (dialogCode(next, nullptr) & DLGC_RADIOBUTTON)
                    next = checkedInGroup(dialog, next);
                focusControl(next);
            }
        } else if (code & DLGC_BUTTON) {
            // Push buttons are clicked where they are and the focus stays in the field being
            // edited; other buttons take it before the click.
            if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
                SetFocus(c);
            SendMessageW(c, BM_CLICK, 0, 0);
        } else {
            focusControl(c);
        }
        return;
    }
}

// The template's font (8 points of the default face when it names none) and its base units: the
// font's average character width across and its full line, ascent and descent, down, so that a
// control 8 units high holds a line of the font.
HFONT dialogFont(const DlgTemplate& t, int* x, int* y)
{
    const int points = t.pointSize != 0 ? t.pointSize : 8;
    LOGFONTW request{};
    // A negative height asks for the em size rather than the line height. For 8 points: (8 * 96 +
    // 36) / 72 = 804 / 72 = 11 pixels, the 36 being half the divisor for rounding.
    request.lfHeight = -((points * kScreenDpi + 36) / 72);
    request.lfWeight = FW_NORMAL;
    const std::u16string_view face = t.face.empty() ? std::u16string_view(PLT_DEFAULT_FACE) : std::u16string_view(t.face);
    // The name is cut to leave room for the terminator, which the zeroed structure already holds.
    face.copy(request.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
    HFONT font = CreateFontIndirectW(&request);
    TEXTMETRICW tm{};
    bool measured = false;
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, font);
        // If the font cannot be measured, the base units are scaled from the system font's 6 by 13
        // at 8 points: 10 points give (60 + 4) / 8 = 8 across and (130 + 4) / 8 = 16 down.
        measured = GetTextMetricsW(dc, &tm) != 0 && tm.tmHeight > 0 && tm.tmAveCharWidth > 0;
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    *x = measured ? static_cast<int>(tm.tmAveCharWidth) : (kBaseX * points + 4) / 8;
    *y = measured ? static_cast<int>(tm.tmHeight) : (kBaseY * points + 4) / 8;
    return font;
}

// The class name as a template gives it, in any case.
bool isEditClass(const std::u16string& className)
{
    static constexpr std::u16string_view kEdit = u"edit";
    // The length is compared first, so std::equal cannot read past the end of the shorter name.
    // Only the letters A to Z are folded.
    return className.size() == kEdit.size() &&
           std::equal(className.begin(), className.end(), kEdit.begin(),
                      [](char16_t a, char16_t b) { return (a >= u'A' && a <= u'Z' ? a + 32 : a) == b; });
}

// Four units across are one baseX and eight down are one baseY. Edges are scaled, not sizes, so
// two controls that touch in units also touch in pixels. With baseX 6, x 7 and cx 7 give edges 11
// and 21, a width of 10, where scaling cx by itself would give 11.
RECT mapUnits(const DialogState& d, int x, int y, int cx, int cy)
{
    return {mulDiv(x, d.baseX, 4), mulDiv(y, d.baseY, 8), mulDiv(x + cx, d.baseX, 4), mulDiv(y + cy, d.baseY, 8)};
}

// Returns null when a window cannot be made or when the dialog was destroyed before this ends, for
// instance by its procedure in WM_INITDIALOG. Once the state is in the list, the font is freed by
// WM_NCDESTROY and must not be deleted here.
HWND createIndirect(HINSTANCE instance, const DlgTemplate& t, HWND owner, DLGPROC proc, LPARAM param, int templateId,
                    bool modal)
{
    UI_RegisterSystemClasses();
    DialogState d{nullptr, templateId, 0, 0, nullptr, modal, false, 0, nullptr, {0, 0}, nullptr};
    d.font = dialogFont(t, &d.baseX, &d.baseY);
    const RECT client = mapUnits(d, t.x, t.y, t.cx, t.cy);
    // The dialog is made hidden so that it does not appear while its controls are still being
    // added and set up; it is shown at the end, or by runModal.
    DWORD style = t.style & ~WS_VISIBLE;
    const bool child = (style & WS_CHILD) != 0;
    // DS_CONTROL becomes WS_EX_CONTROLPARENT, the style by which flatten takes the dialog's
    // controls into its parent's tab order.
    DWORD exStyle = t.exStyle | ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0) |
                    ((style & DS_CONTROL) ? WS_EX_CONTROLPARENT : 0);
    // The template gives the size of the client area, so the frame and caption are added around it
    // here.
    RECT frame{0, 0, client.right - client.left, client.bottom - client.top};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int x = client.left, y = client.top;
    if (!child && owner != nullptr) {
        // A popup's place is counted from its owner's client.
        POINT origin{0, 0};
        ClientToScreen(owner, &origin);
        x += origin.x, y += origin.y;
    }
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // DS_CENTER replaces the template's place altogether, the owner's offset included.
    if (!child && (style & DS_CENTER)) {
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    HWND dialog = CreateWindowExW(exStyle, PLT_DIALOG_CLASS, t.title.c_str(), style, x, y, width, height, owner, nullptr,
                                  instance, nullptr);
    // No state holds the font yet, so it has to be deleted here.
    if (dialog == nullptr) {
        DeleteObject(d.font);
        return nullptr;
    }
    d.dialog = dialog;
    // Kept for centreOverOwner, which takes a different position as a sign that the dialog was
    // moved on purpose.
    d.placed = {x, y};
    // This comes before the controls are made, because the loop below and messages such as
    // WM_GETFONT find the dialog through the list.
    dialogs().push_back(d);
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    for (const DlgItem& item : t.items) {
        // Looked up anew for each control: making one can run code that opens or closes other
        // dialogs and so moves the entries.
        const DialogState* s = stateOf(dialog);
        const RECT r = mapUnits(*s, item.x, item.y, item.cx, item.cy);
        // A control with an image carries a resource id in place of a text: 0xFFFF, then the id,
        // then the terminator.
        const char16_t ordinal[3] = {0xFFFF, item.imageId, 0};
        const LPCWSTR text = item.imageId != 0 ? ordinal : item.text.c_str();
        // An edit with a plain border is drawn sunken, as the other fields are.
        DWORD style = item.style | WS_CHILD, exStyle = item.exStyle;
        if ((style & WS_BORDER) && isEditClass(item.className)) {
            style &= ~WS_BORDER;
            exStyle |= WS_EX_CLIENTEDGE;
        }
        HWND control = CreateWindowExW(exStyle, item.className.c_str(), text, style, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, dialog,
                                       reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance, nullptr);
        // One control that fails gives up the whole dialog. The dialog is tested too, since it may
        // have been destroyed while the control was being made.
        if (control == nullptr || !IsWindow(dialog)) {
            UI_Diagnostic("dialog %d: control %u of class %s cannot be made", templateId, item.id,
                          PLT_WideToUtf8(item.className).c_str());
            if (IsWindow(dialog))
                DestroyWindow(dialog);
            // Set after DestroyWindow, so that nothing done in the teardown replaces the error the
            // caller reads.
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (const DialogState* made = stateOf(dialog))
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(made->font), FALSE);
    }
    HWND first = firstTabStop(dialog);
    // A nonzero answer asks for the default focus, and zero means the procedure has dealt with the
    // focus itself. The first tab stop is searched again because the procedure may have hidden,
    // shown, enabled or disabled controls.
    if (proc != nullptr && proc(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) != 0 && IsWindow(dialog)) {
        first = firstTabStop(dialog);
        if (first != nullptr)
            focusControl(first);
    }
    if (!IsWindow(dialog))
        return nullptr;
    // A modal dialog whose template lacks WS_VISIBLE is still shown, by runModal.
    if (t.style & WS_VISIBLE)
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

// A modal dialog opens centred over its owner, on the screen, unless its procedure placed it.
void centreOverOwner(const DialogState& d, HWND owner)
{
    RECT mine, theirs;
    if (owner == nullptr || !GetWindowRect(d.dialog, &mine) || !GetWindowRect(owner, &theirs) ||
        mine.left != d.placed.x || mine.top != d.placed.y)
        return;
    const int width = mine.right - mine.left, height = mine.bottom - mine.top;
    // The dialog's middle is put on the owner's and then kept on the screen: an owner from 0 to
    // 200 and a dialog 300 wide give -50, which becomes 0. The inner max keeps the upper bound
    // from falling below 0 for a dialog wider than the screen, as std::clamp requires.
    const int x = std::clamp<int>((theirs.left + theirs.right - width) / 2, 0,
                                  std::max(0, GetSystemMetrics(SM_CXSCREEN) - width));
    const int y = std::clamp<int>((theirs.top + theirs.bottom - height) / 2, 0,
                                  std::max(0, GetSystemMetrics(SM_CYSCREEN) - height));
    SetWindowPos(d.dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// focus: what had the focus before the dialog was made.
INT_PTR runModal(HWND dialog, HWND owner, HWND focus)
{
    // Only an owner that was enabled is disabled now and enabled again later; one already
    // disabled, say by another modal dialog, stays so.
    const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    DialogState* d = stateOf(dialog);
    // The procedure may have called EndDialog already in WM_INITDIALOG; the dialog is then never
    // shown here and the loop below ends at once.
    if (d != nullptr && !d->ended) {
        centreOverOwner(*d, owner);
        ShowWindow(dialog, SW_SHOW);
        // A focus the procedure has put on one of the dialog's controls is left there.
        if (GetFocus() == nullptr || !IsChild(dialog, GetFocus()))
            if (HWND first = firstTabStop(dialog))
                focusControl(first);
    }
    bool quit = false;
    int quitCode = 0;
    MSG msg;
    for (;;) {
        // The dialog can be ended or destroyed by a message just handled, and the list may have
        // moved, so the state is fetched before each wait.
        d = stateOf(dialog);
        if (d == nullptr || d->ended)
            break;
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // WM_QUIT is meant for the outer loop too. Its code is kept and posted again once this
        // dialog is cleaned up.
        if (got == 0) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (got < 0)
            break;
        // Keys go to the dialog of the window they are for: this one's, or a modeless one's beside
        // it (the help window).
        if (!UI_DialogKeyboard(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    d = stateOf(dialog);
    // The result is 0 when the loop ended without EndDialog, through a quit, an error or the
    // window being destroyed. It has to be read before DestroyWindow, which erases the state.
    const INT_PTR result = d != nullptr && d->ended ? d->result : 0;
    // The owner takes the activation back before the dialog goes.
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    // The earlier focus may have been destroyed while the dialog was open, hence the test.
    if (focus != nullptr && IsWindow(focus))
        SetFocus(focus);
    if (quit)
        PostQuitMessage(quitCode);
    return result;
}

// The name is taken as an integer resource id, and that number becomes the dialog's template id.
// False means that the template was not found or could not be decoded, the latter with
// ERROR_INVALID_DATA.
bool findTemplate(HINSTANCE instance, LPCWSTR name, DlgTemplate* t, int* id)
{
    HRSRC found = FindResourceW(instance, name, RT_DIALOG);
    if (found == nullptr)
        return false;
    *id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    if (!DLG_Decode(LockResource(LoadResource(instance, found)), SizeofResource(instance, found), t)) {
        UI_Diagnostic("dialog template %d is damaged", *id);
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

// Callers may pass a control as the owner; the window disabled during a modal dialog has to be the
// top-level one around it. A handle no longer valid counts as no owner.
HWND topOwner(HWND owner)
{
    return owner != nullptr && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
}

// Messages whose answer is the dialog procedure's own value, not DWLP_MSGRESULT.
bool answersItself(UINT message)
{
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_COMPAREITEM ||
           message == WM_VKEYTOASCII || message == WM_CHARTOITEM || message == WM_QUERYDRAGICON ||
           message == WM_INITDIALOG;
}

} // namespace

INT_PTR PLT_DialogBoxIndirect(HINSTANCE instance, const DlgTemplate& t, HWND owner, DLGPROC proc, LPARAM param)
{
    owner = topOwner(owner);
    // Read before the dialog is made, since making it moves the focus.
    const HWND focus = GetFocus();
    HWND dialog = createIndirect(instance, t, owner, proc, param, 0, true);
    return dialog != nullptr ? runModal(dialog, owner, focus) : -1;
}

// The owner is used as given, not raised to its top-level window, and the template id is 0 as
// there is no resource.
HWND PLT_CreateDialogIndirect(HINSTANCE instance, const DlgTemplate& t, HWND owner, DLGPROC proc, LPARAM param)
{
    return createIndirect(instance, t, owner, proc, param, 0, false);
}

HWND UI_CreateChildDialog(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param)
{
    DlgTemplate t;
    int id = 0;
    if (!findTemplate(instance, templateName, &t, &id))
        return nullptr;
    // A page inside another window has no frame of its own. WS_VISIBLE is dropped as well, so the
    // caller has to show the page when it wants it.
    constexpr DWORD frame = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED;
    t.style = (t.style & ~frame) | WS_CHILD | DS_CONTROL;
    // The page starts at its parent's client corner; the caller may move it from there.
    t.x = t.y = 0;
    return createIndirect(instance, t, parent, proc, param, id, false);
}

bool UI_DialogTemplateInfo(HINSTANCE instance, LPCWSTR templateName, SIZE* size, std::u16string* title)
{
    DlgTemplate t;
    int id = 0;
    if (size == nullptr || title == nullptr || !findTemplate(instance, templateName, &t, &id))
        return false;
    *title = t.title;
    // A temporary state serves only to carry the base units. The font is made for measuring and
    // deleted at once, and no window is created. With the origin at 0, right and bottom are the
    // client size in pixels.
    DialogState d{};
    DeleteObject(dialogFont(t, &d.baseX, &d.baseY));
    const RECT r = mapUnits(d, 0, 0, t.cx, t.cy);
    *size = {r.right, r.bottom};
    return true;
}

// The function sees keys before the dialog manager, and a key it answers true for goes no further.
// A window that is not a dialog is ignored, and null removes the function.
void UI_SetDialogKeys(HWND dialog, UiDialogKeys keys)
{
    if (DialogState* d = stateOf(dialog))
        d->keys = keys;
}

// Gives -1 for a window that is not a dialog of this thread, and 0 for a dialog made from a
// template in memory.
int PLT_DialogTemplateId(HWND dialog)
{
    const DialogState* d = stateOf(dialog);
    return d != nullptr ? d->templateId : -1;
}

// Has to be called on the thread that handles the dialog's keys, as the flags are kept per thread.
// Keys other than the three modifiers are ignored.
void PLT_SetKeyDown(UINT virtualKey, bool down)
{
    if (virtualKey == VK_SHIFT)
        keyShift = down;
    else if (virtualKey == 0x11)
        keyControl = down;
    else if (virtualKey == VK_MENU)
        keyAlt = down;
}

bool UI_DialogKeyboard(MSG* msg)
{
    if (msg == nullptr || msg->hwnd == nullptr ||
        (msg->message != WM_KEYDOWN && msg->message != WM_CHAR && msg->message != WM_SYSCHAR))
        return false;
    UiWindow* w = UI_WindowAnyThread(msg->hwnd);
    // The search goes to the top-level window, so keys typed in a child page are handled by the
    // dialog around it and Tab can leave the page. If that window is no dialog, the message is
    // left to the caller.
    UiWindow* top = w != nullptr ? UI_TopLevel(w) : nullptr;
    if (top == nullptr || stateOf(top->handle) == nullptr)
        return false;
    return IsDialogMessageW(top->handle, msg) != 0;
}

extern "C" {

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    DlgTemplate t;
    int id = 0;
    if (!findTemplate(instance, templateName, &t, &id))
        return -1;
    owner = topOwner(owner);
    const HWND focus = GetFocus();
    HWND dialog = createIndirect(instance, t, owner, proc, param, id, true);
    // The value -1 tells that no dialog was opened, or that it was destroyed while being set up; a
    // procedure that ends with -1 cannot be told apart from this.
    return dialog != nullptr ? runModal(dialog, owner, focus) : -1;
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    DlgTemplate t;
    int id = 0;
    if (!findTemplate(instance, templateName, &t, &id))
        return nullptr;
    return createIndirect(instance, t, owner, proc, param, id, false);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* d = stateOf(dialog);
    if (d == nullptr || !IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only marks the dialog: runModal sees the mark when the current message has been handled, so
    // the procedure goes on running after this call. A modeless dialog still exists, hidden, until
    // it is destroyed.
    d->ended = true;
    d->result = result;
    // A modal dialog's loop gives its owner back and destroys it; a modeless one only hides.
    if (!d->modal)
        ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dialog's state goes with its window, whatever its procedure answers.
    if (message == WM_NCDESTROY) {
        // The procedure gets this last message while the state and font still exist. The list is
        // searched only afterwards, as the procedure may change it.
        if (DLGPROC proc = procOf(dialog))
            proc(dialog, message, wParam, lParam);
        auto& list = dialogs();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].dialog == dialog) {
                DeleteObject(list[i].font);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
    if (DLGPROC proc = procOf(dialog)) {
        const INT_PTR answer = proc(dialog, message, wParam, lParam);
        // Nonzero means handled. The real result is then what the procedure stored in
        // DWLP_MSGRESULT, except for the messages whose answer is itself the value.
        if (answer != 0)
            return answersItself(message) ? answer : GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
        // The procedure may have destroyed the dialog and still answered 0; the defaults must not
        // run on a window that is gone.
        if (!IsWindow(dialog))
            return 0;
    }
    switch (message) {
    case WM_GETFONT: {
        const DialogState* d = stateOf(dialog);
        return d != nullptr ? reinterpret_cast<LRESULT>(d->font) : 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // Edits and list boxes get the window colour, everything else the dialog's face colour.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX
                                                              ? COLOR_WINDOW
                                                              : COLOR_BTNFACE));
    case DM_GETDEFID: {
        for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
            if (dialogCode(c, nullptr) & DLGC_DEFPUSHBUTTON)
                return static_cast<LRESULT>(MAKELPARAM(GetDlgCtrlID(c), DC_HASDEFID));
        // Zero has no DC_HASDEFID in its high word, which defaultId reads as no default button.
        return 0;
    }
    case DM_SETDEFID: {
        for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
            const LRESULT code = dialogCode(c, nullptr);
            // The push button with the id becomes the default and the other push buttons become
            // plain, so that only one is marked. Check boxes and radio buttons do not report these
            // codes and keep their style. Only direct children are visited.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
                SendMessageW(c, BM_SETSTYLE, GetDlgCtrlID(c) == static_cast<int>(wParam) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                             TRUE);
        }
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        // With lParam set, wParam is the control to go to; otherwise the move is to the next tab
        // stop, or the previous one when wParam is not zero.
        HWND next = lParam != 0 ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (next != nullptr)
            focusControl(next);
        return 0;
    }
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // Closing is turned into the cancel command, which the procedure answers by ending the
        // dialog. A disabled cancel button blocks closing; a missing one does not.
        if (cancel == nullptr || IsWindowEnabled(cancel))
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_ACTIVATE: {
        DialogState* d = stateOf(dialog);
        if (d == nullptr)
            return 0;
        // On deactivation the focused control is remembered, so that the dialog comes back to the
        // same place.
        if (LOWORD(wParam) == 0) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(dialog, focus))
                d->focus = focus;
            return 0;
        }
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(dialog, focus))
            return 0;
        // The remembered control may have been destroyed or moved out of the dialog since, and
        // then the first tab stop is used.
        HWND target = d->focus != nullptr && IsWindow(d->focus) && IsChild(dialog, d->focus) ? d->focus : firstTabStop(dialog);
        SetFocus(target != nullptr ? target : dialog);
        return 0;
    }
    case WM_SETFOCUS: {
        DialogState* d = stateOf(dialog);
        HWND target = d != nullptr && d->focus != nullptr && IsWindow(d->focus) ? d->focus : firstTabStop(dialog);
        // The dialog passes the focus on to a control and keeps it only when there is none to take
        // it.
        if (target != nullptr)
            SetFocus(target);
        return 0;
    }
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

// TRUE means the message is fully dealt with, dispatching included, so the caller must not
// dispatch it again. FALSE is given only for a message that is not for this dialog or its
// children.
BOOL IsDialogMessageW(HWND dialog, MSG* msg)
{
    if (msg == nullptr || dialog == nullptr || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    if (const DialogState* d = stateOf(dialog); d != nullptr && d->keys != nullptr && d->keys(dialog, msg))
        return TRUE;
    // Consumed even when no control has the key.
    if (msg->message == WM_SYSCHAR) {
        accessKey(dialog, static_cast<char16_t>(msg->wParam));
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN) {
        // The control gets the message itself and so can claim just this key. A key it wants
        // leaves the switch by break and is dispatched below like ordinary input.
        const LRESULT code = dialogCode(msg->hwnd, msg);
        const UINT key = static_cast<UINT>(msg->wParam);
        if (!(code & DLGC_WANTALLKEYS)) {
            switch (key) {
            case VK_TAB:
                if (code & DLGC_WANTTAB)
                    break;
                if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), keyShift)) {
                    // Tab enters a radio group at its checked button, from where the arrows go on
                    // to the others.
                    if (dialogCode(next, nullptr) & DLGC_RADIOBUTTON)
                        next = checkedInGroup(dialog, next);
                    focusControl(next);
                }
                return TRUE;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN:
                if (code & DLGC_WANTARROWS)
                    break;
                if (HWND next = GetNextDlgGroupItem(dialog, GetFocus(), key == VK_LEFT || key == VK_UP)) {
                    SetFocus(next);
                    const LRESULT nextCode = dialogCode(next, nullptr);
                    // Only automatic radio buttons are clicked, so that the check follows the
                    // arrows; other controls in a group merely take the focus.
                    if ((nextCode & DLGC_RADIOBUTTON) &&
                        (GetWindowLongW(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                        SendMessageW(next, BM_CLICK, 0, 0);
                }
                return TRUE;
            case VK_RETURN: {
                HWND focus = GetFocus();
                const LRESULT focusCode = focus != nullptr ? dialogCode(focus, nullptr) : 0;
                // A focused push button answers Return itself; from anywhere else Return goes to
                // the dialog's default button.
                command(dialog, (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? GetDlgCtrlID(focus)
                                                                                          : defaultId(dialog));
                return TRUE;
            }
            case VK_ESCAPE:
                command(dialog, IDCANCEL);
                return TRUE;
            default:
                break;
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    const DialogState* d = stateOf(dialog);
    // Both a window that is not a dialog and a null rectangle give the same error.
    if (d == nullptr || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = {mulDiv(rect->left, d->baseX, 4), mulDiv(rect->top, d->baseY, 8), mulDiv(rect->right, d->baseX, 4),
             mulDiv(rect->bottom, d->baseY, 8)};
    return TRUE;
}

LONG GetDialogBaseUnits(void)
{
    // The answer does not depend on any dialog's font: 6 in the low word and 13 in the high word,
    // that is 13 * 65536 + 6 = 851974.
    return static_cast<LONG>(MAKELPARAM(kBaseX, kBaseY));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity)
{
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        // The caller gets an empty text instead of a buffer left unset.
        if (buffer != nullptr && capacity > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, capacity));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL signedValue)
{
    // The same bits read either way: 0xFFFFFFFF is written as -1 when signed and as 4294967295
    // when not.
    const std::string text = signedValue ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value);
    const std::u16string wide(text.begin(), text.end());
    return SetDlgItemTextW(dialog, id, wide.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL signedValue)
{
    WCHAR text[32] = {};
    GetDlgItemTextW(dialog, id, text, 32);
    const WCHAR* at = text;
    while (*at == u' ')
        ++at;
    // A minus is accepted only for signed values; otherwise it is no digit and the text is
    // refused.
    const bool negative = signedValue && *at == u'-';
    at += negative ? 1 : 0;
    uint64_t value = 0;
    bool ok = *at >= u'0' && *at <= u'9';
    for (; ok && *at >= u'0' && *at <= u'9'; ++at) {
        value = value * 10 + static_cast<uint64_t>(*at - u'0');
        // Checked after each digit, so the 64-bit value stops growing long before it could
        // overflow. Signed text may reach 2147483647 or -2147483648; the limit differs by one with
        // the sign.
        ok = value <= (signedValue ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull);
    }
    while (*at == u' ')
        ++at;
    // Spaces may stand before and after the number, but any other character left over makes the
    // text invalid, as does an empty field.
    ok = ok && *at == 0;
    if (translated != nullptr)
        *translated = ok ? TRUE : FALSE;
    // Zero is also a proper value, so only translated tells a failure from a field that holds 0.
    if (!ok)
        return 0;
    return negative ? static_cast<UINT>(-static_cast<int64_t>(value)) : static_cast<UINT>(value);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SendMessageW(item, message, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> order;
    flatten(dialog, &order);
    if (order.empty())
        return nullptr;
    size_t at = order.size();
    // A control's own part (a combo box's edit) stands for the control.
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == control || (control != nullptr && IsChild(order[i], control)))
            at = i;
    const size_t n = order.size();
    // Without a control (or one not in the dialog) the search starts before the first.
    size_t i = at == n ? (previous ? 0 : n - 1) : at;
    // The step comes before the test, so the control itself is tried last: from index 2 of 5 the
    // order is 3, 4, 0, 1, 2. With no control, going forward starts at 4 and tests 0 first; going
    // back starts at 0 and tests 4 first.
    for (size_t step = 0; step < n; ++step) {
        i = previous ? (i + n - 1) % n : (i + 1) % n;
        HWND c = order[i];
        if ((GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) && takesFocus(c))
            return c;
    }
    // With no tab stop at all a control in the dialog keeps its place, and a search without one
    // finds nothing.
    return control != nullptr && at != n ? control : nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (control == nullptr || !IsChild(dialog, control))
        return nullptr;
    // The group: from the nearest control at or before it with WS_GROUP to the next such one.
    HWND parent = GetParent(control);
    std::vector<HWND> siblings;
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        siblings.push_back(c);
    size_t at = 0;
    while (at < siblings.size() && siblings[at] != control)
        ++at;
    size_t first = at;
    // The control itself is tested first, so one with WS_GROUP starts its own group. Without such
    // a style the group reaches back to the first sibling.
    while (first > 0 && !(GetWindowLongW(siblings[first], GWL_STYLE) & WS_GROUP))
        --first;
    size_t end = at + 1;
    while (end < siblings.size() && !(GetWindowLongW(siblings[end], GWL_STYLE) & WS_GROUP))
        ++end;
    const size_t n = end - first;
    size_t i = at - first;
    // Wraps within the group: with WS_GROUP on siblings 2 and 5 and the control at 4, first is 2,
    // end is 5 and n is 3, so the next place is (2 + 1) % 3 = 0, sibling 2. At most n - 1 steps
    // are taken, and if no other control can take the focus the answer is the control itself.
    for (size_t step = 0; step + 1 < n; ++step) {
        i = previous ? (i + n - 1) % n : (i + 1) % n;
        if (takesFocus(siblings[first + i]))
            return siblings[first + i];
    }
    return control;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD)
{
    if (rect == nullptr)
        return FALSE;
    // Grows a client rectangle to the window around it; the menu flag and the extended style are
    // ignored. With a frame of 3 and a caption of 20, {0, 0, 100, 50} becomes {-3, -23, 103, 53}.
    const int frame = (style & (WS_DLGFRAME | WS_THICKFRAME)) ? GetSystemMetrics(SM_CXDLGFRAME)
                      : (style & WS_BORDER)                   ? GetSystemMetrics(SM_CXBORDER)
                                                              : 0;
    // WS_CAPTION is made of two bits, so both are required; a border alone does not bring a
    // caption.
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    rect->left -= frame;
    rect->right += frame;
    rect->top -= frame + caption;
    rect->bottom += frame;
    return TRUE;
}

SHORT GetKeyState(int virtualKey)
{
    const bool down = (virtualKey == VK_SHIFT && keyShift) || (virtualKey == 0x11 && keyControl) ||
                      (virtualKey == static_cast<int>(VK_MENU) && keyAlt);
    // The high bit means down and makes the SHORT negative, so a test for less than zero works as
    // well as a mask. The toggle bit is not reported, and other keys always read as up.
    return down ? static_cast<SHORT>(0x8000) : 0;
}

}
