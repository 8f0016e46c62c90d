/*
 * Implements the Button and Static window classes, registers them with the other control classes,
 * and provides the dialog helpers for check marks and access keys. Each window keeps its state,
 * image and font in its extra bytes; a button's input messages change the state word through
 * setState, which invalidates the window, and WM_PAINT then redraws from those bytes, the styles
 * and the window text. Clicks end in click, which updates the mark first and then sends BN_CLICKED
 * to the parent. UI_RegisterSystemClasses has to run before windows of these classes are created.
 */
#include "Controls.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "ComboBox.h"
#include "CommonControls.h"
#include "ControlDraw.h"
#include "Dialog.h"
#include "Edit.h"
#include "ListBox.h"
#include "Paint.h"
#include "ResourceImages.h"
#include "ScrollBar.h"
#include "View.h"
#include "WindowTable.h"

namespace {

// Extra bytes of both classes: the state word, then the image a static shows.
constexpr int kStateLong = 0;
constexpr int kImageLong = static_cast<int>(sizeof(LONG_PTR));
// IMAGE_ICON or IMAGE_BITMAP: decides how the handle at kImageLong is drawn and how it is
// destroyed.
constexpr int kImageKindLong = 2 * static_cast<int>(sizeof(LONG_PTR));
constexpr int kImageOwnedLong = 3 * static_cast<int>(sizeof(LONG_PTR));  // loaded by the static itself
constexpr int kFontLong = 4 * static_cast<int>(sizeof(LONG_PTR));        // WM_SETFONT's font
// Five pointer-sized slots: with 8-byte ones the offsets are 0, 8, 16, 24 and 32, and the total
// 40. Both classes register with this size, so a new slot must raise it.
constexpr int kExtraBytes = 5 * static_cast<int>(sizeof(LONG_PTR));
// Lies clear of the two low bits, which hold the BST_ check value, so masking with 3 or ~3 never
// touches it.
constexpr LONG_PTR kPushed = 0x100;
constexpr int kCheckBox = 13;  // the side of a check box's square and a radio's circle

LONG_PTR stateOf(HWND w)
{
    return GetWindowLongPtrW(w, kStateLong);
}

// Repaints only on a real change, so setting the same state again causes no flicker.
void setState(HWND w, LONG_PTR state)
{
    if (state != stateOf(w)) {
        SetWindowLongPtrW(w, kStateLong, state);
        InvalidateRect(w, nullptr, TRUE);
    }
}

// Eight characters hold "Static" and its terminator. A longer class name is cut to seven
// characters, which still cannot equal the six compared here.
bool isStatic(HWND w)
{
    WCHAR name[8] = {};
    GetClassNameW(w, name, 8);
    return std::u16string_view(name) == u"Static";
}

// The text as drawn and where its access key is in it (-1: none); a static with SS_NOPREFIX
// shows its & signs.
std::u16string textOf(HWND w, int* mark)
{
    if (isStatic(w) && (GetWindowLongW(w, GWL_STYLE) & SS_NOPREFIX)) {
        *mark = -1;
        return UI_WindowText(w);
    }
    return UI_ShownText(w, mark);
}

// Two nested edges with their colours swapped read as a groove. In a rectangle two pixels high the
// inner edge falls on the same two rows, leaving one shadow line above one highlight line.
void etched(HDC dc, const RECT& r)
{
    UI_Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    UI_Edge(dc, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
}

// One line of text in the rectangle: 0 left, 1 centred, 2 right; centred down when asked. The
// character at mark (the access key; -1 none) is underlined in the text's colour.
void textLine(HDC dc, const RECT& r, std::u16string_view text, int align, bool middle, int top, int mark = -1)
{
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    // In a rectangle from 0 to 100, text 40 wide starts at 30 when centred and at 60 when
    // right-aligned. Text wider than the rectangle starts left of it in both cases.
    const int x = align == 1 ? (r.left + r.right - size.cx) / 2 : align == 2 ? r.right - size.cx : r.left;
    const int y = middle ? (r.top + r.bottom - size.cy) / 2 : top;
    TextOutW(dc, x, y, text.data(), static_cast<int>(text.size()));
    // textBlock passes the mark relative to each line, so a key on an earlier line arrives
    // negative and one on a later line arrives past the end; neither is underlined here.
    if (mark < 0 || static_cast<size_t>(mark) >= text.size())
        return;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The underline spans the width of the text before the key to the width including it, measured
    // from where the line was drawn.
    const int from = x + UI_TextWidth(dc, text.substr(0, static_cast<size_t>(mark)));
    const int to = x + UI_TextWidth(dc, text.substr(0, static_cast<size_t>(mark) + 1));
    const int under = y + static_cast<int>(tm.tmAscent) + 1;
    // Taking the context's text colour makes the underline follow a parent's choice or the grey of
    // a disabled control. The brush is made here and must be deleted here.
    HBRUSH ink = CreateSolidBrush(GetTextColor(dc));
    const RECT line{from, under, to, under + 1};
    FillRect(dc, &line, ink);
    DeleteObject(ink);
}

// Text broken into lines at its line ends and, when wrapping, at spaces to fit the width; mark
// as textLine's, counted in the whole text.
void textBlock(HDC dc, const RECT& r, const std::u16string& text, int align, bool wrap, int mark)
{
    // Each line is a view into text, so the pointer difference is its offset: mark 12 in a line
    // that starts at 10 becomes 2. Lines must stay views; a copied string would break this sum.
    const auto markIn = [&](std::u16string_view line) {
        return mark < 0 ? -1 : mark - static_cast<int>(line.data() - text.data());
    };
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, u"Ag", 2, &size);
    const int lineHeight = size.cy > 0 ? size.cy : 16;
    int y = r.top;
    size_t at = 0;
    // The <= lets empty text, or text ending in a line end, still go through once for its last
    // empty line. After that line at is size + 1 and the loop stops; lines starting below the
    // rectangle are not begun.
    while (at <= text.size() && y < r.bottom) {
        size_t end = text.find(u'\n', at);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string_view line(text.data() + at, end - at);
        // A "\r\n" pair counts as one line end: the search finds the "\n" and the "\r" left before
        // it is dropped.
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        // Each pass draws one piece that fits and removes it from the front; the last piece, or an
        // unwrapped line, is left for the textLine after the loop.
        while (wrap && !line.empty()) {
            size_t fits = line.size();
            // Shortens the piece until it fits. "one two three" is tried whole, then as "one two",
            // then as "one"; without a space to break at, it loses one character at a time.
            // Stopping at 1 means a character is used up even in a rectangle narrower than it,
            // without which the wrapping would never end.
            for (;;) {
                GetTextExtentPoint32W(dc, line.data(), static_cast<int>(fits), &size);
                if (size.cx <= r.right - r.left || fits <= 1)
                    break;
                // Searching only the first fits - 1 characters makes each try shorter than the one
                // before. A space at 0 would leave an empty piece, so it counts as no space.
                const size_t space = line.substr(0, fits - 1).rfind(u' ');
                fits = space == std::u16string_view::npos || space == 0 ? fits - 1 : space;
            }
            if (fits >= line.size())
                break;
            textLine(dc, r, line.substr(0, fits), align, false, y, markIn(line));
            y += lineHeight;
            line.remove_prefix(fits);
            // The spaces at a break belong to neither line, so the next one starts with a word.
            while (!line.empty() && line.front() == u' ')
                line.remove_prefix(1);
        }
        textLine(dc, r, line, align, false, y, markIn(line));
        y += lineHeight;
        at = end + 1;
    }
}

// The parent's colours: the text colour it sets on the context and the background brush it
// answers; false when the brush is no colour (the background is left as it is).
bool askColours(HWND w, HDC dc, UINT message, HBRUSH* brush)
{
    // These defaults must be set before the parent is asked: its handler runs inside SendMessageW
    // and may replace them on the same context.
    SetTextColor(dc, GetSysColor(IsWindowEnabled(w) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // Text is drawn opaque unless the parent says otherwise: its box takes the face colour.
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    HWND parent = GetParent(w);
    LRESULT answer = parent != nullptr ? SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(w))
                                       : 0;
    *brush = answer != 0 ? reinterpret_cast<HBRUSH>(answer) : UI_SysBrush(COLOR_BTNFACE);
    COLORREF ignored;
    return UI_BrushColour(*brush, &ignored);
}

// A control's paint: BeginPaint's context with the control's font, the client rectangle and the
// styles.
struct ControlPaint {
    // Declaration order matters: dc comes after ps, the structure BeginPaint fills. Meant for
    // WM_PAINT only, with dc checked for null before drawing.
    explicit ControlPaint(HWND window) : w(window), dc(BeginPaint(window, &ps))
    {
        GetClientRect(w, &r);
        style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
        if (dc != nullptr)
            oldFont = UI_SelectControlFont(dc, reinterpret_cast<HFONT>(GetWindowLongPtrW(w, kFontLong)));
    }
    ~ControlPaint()
    {
        if (dc == nullptr)
            return;
        // The font goes back while the context is still valid; EndPaint gives the context up.
        SelectObject(dc, oldFont);
        EndPaint(w, &ps);
    }
    // A copy would end the same paint twice.
    ControlPaint(const ControlPaint&) = delete;
    ControlPaint& operator=(const ControlPaint&) = delete;
    HWND w;
    PAINTSTRUCT ps;
    HDC dc;
    RECT r;
    DWORD style;
    HGDIOBJ oldFont = nullptr;
};

// Buttons.

DWORD kindOf(HWND w)
{
    // Read from the style at each use, because BM_SETSTYLE can change a button's kind while it
    // lives.
    return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)) & BS_TYPEMASK;
}

bool isRadio(DWORD kind)
{
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool isCheck(DWORD kind)
{
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

bool isPush(DWORD kind)
{
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

// An auto radio button clears the other auto radio buttons of its group.
void clearGroup(HWND w)
{
    HWND parent = GetParent(w);
    if (parent == nullptr)
        return;
    // The group is walked as a ring, ending when it comes back to w or when there is no further
    // item.
    for (HWND at = GetNextDlgGroupItem(parent, w, FALSE); at != nullptr && at != w;
         at = GetNextDlgGroupItem(parent, at, FALSE)) {
        // Plain BS_RADIOBUTTON items are left to the program. BM_SETCHECK also takes WS_TABSTOP
        // from the buttons it clears, so the tab stop stays with the checked one.
        if (kindOf(at) == BS_AUTORADIOBUTTON && GetParent(at) == parent)
            SendMessageW(at, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The common end of a mouse release, the space bar and BM_CLICK. The mark changes before
// BN_CLICKED goes out, so a parent that asks for the check state in its handler gets the new one.
// Of the kinds with a mark, only the auto ones change here; for the others the parent decides.
// BS_AUTO3STATE goes round with (check + 1) % 3: unchecked 0, checked 1, indeterminate 2, then 0
// again.
void click(HWND w)
{
    const DWORD kind = kindOf(w);
    const LONG_PTR state = stateOf(w);
    const LONG_PTR check = state & 3;
    if (kind == BS_AUTOCHECKBOX)
        setState(w, (state & ~3) | (check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED));
    else if (kind == BS_AUTO3STATE)
        setState(w, (state & ~3) | (check + 1) % 3);
    else if (kind == BS_AUTORADIOBUTTON) {
        SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0);
        clearGroup(w);
    }
    // The messages sent for a radio button can run code that destroys the window, so it is tested
    // before its parent and id are used. A group box sends no click.
    if (kind == BS_GROUPBOX || !IsWindow(w))
        return;
    if (HWND parent = GetParent(w))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), BN_CLICKED), reinterpret_cast<LPARAM>(w));
}

// A round button: a white disc in a grey ring, with a dot when selected; the corners of its
// square keep the background.
void radioMark(HDC dc, const RECT& box, bool selected, int markColour)
{
    HPEN ring = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, ring);
    // The window brush belongs to the system and is not deleted, unlike the ring's pen.
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    // Both old objects go back first: a pen must not be deleted while it is selected into a
    // context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(ring);
    if (!selected)
        return;
    // The dot: five rows round the middle pixel, the outer two cut at the corners.
    const int cx = (box.left + box.right - 1) / 2, cy = (box.top + box.bottom - 1) / 2;
    // In a 13-pixel box at 0 the middle is 6, so the dot covers rows 4 to 8 with widths 3, 5, 5, 5
    // and 3.
    for (int dy = -2; dy <= 2; ++dy) {
        const int half = dy == -2 || dy == 2 ? 1 : 2;
        UI_FillSys(dc, {cx - half, cy + dy, cx + half + 1, cy + dy + 1}, markColour);
    }
}

// A square box: white, or light for the third state with a grey block; checked, a tick of three
// one-pixel strokes down to the lower left and up to the upper right.
void checkMark(HDC dc, const RECT& box, LONG_PTR check, int markColour)
{
    UI_FillSys(dc, box, check == BST_INDETERMINATE ? COLOR_3DLIGHT : COLOR_WINDOW);
    UI_Edge(dc, box, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    if (check == BST_INDETERMINATE) {
        // Three pixels in on each side: a 13-pixel box gets a 7-pixel block.
        UI_FillSys(dc, {box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, COLOR_GRAYTEXT);
        return;
    }
    if (check != BST_CHECKED)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(markColour));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // With the box at 0 the first stroke runs from (3, 5) to (5, 7) and up towards (9, 3); LineTo
    // leaves out its end point, so the last pixel is (8, 4). Each pass is one row lower, which
    // makes the tick three pixels thick.
    for (int i = 0; i < 3; ++i) {
        MoveToEx(dc, box.left + 3, box.top + 5 + i, nullptr);
        LineTo(dc, box.left + 5, box.top + 7 + i);
        LineTo(dc, box.left + 9, box.top + 3 + i);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Redraws the whole button each time, since WM_ERASEBKGND leaves the background to it. Push
// buttons and group boxes return early; what remains below is a mark with a label beside it.
void paintButton(HWND w)
{
    ControlPaint paint(w);
    HDC dc = paint.dc;
    if (dc == nullptr)
        return;
    const RECT r = paint.r;
    const DWORD style = paint.style;
    const DWORD kind = style & BS_TYPEMASK;
    const LONG_PTR state = stateOf(w);
    int mark = -1;
    const std::u16string text = textOf(w, &mark);
    if (isPush(kind)) {
        // The brush is dropped, but the parent is still asked, because it may set the text colour
        // on the context.
        HBRUSH ignored;  // a push button's face is always the button colour
        (void)askColours(w, dc, WM_CTLCOLORBTN, &ignored);
        UI_FillSys(dc, r, COLOR_BTNFACE);
        RECT face = r;
        if (kind == BS_DEFPUSHBUTTON) {
            // The default button's dark frame takes the outermost pixel, and the raised edge moves
            // one pixel in.
            UI_Edge(dc, face, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
            face = {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
        }
        if (state & kPushed)
            UI_Edge(dc, face, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
        else
            UI_Edge(dc, face, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
        // Centred in r, not in face, so the text stays put whether the button is pushed or the
        // default one.
        textLine(dc, r, text, 1, true, 0, mark);
        if (GetFocus() == w) {
            const RECT focus{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
            DrawFocusRect(dc, &focus);
        }
        return;
    }
    HBRUSH brush;
    // When the parent's brush has no colour the fill is skipped and what lies behind stays
    // visible.
    if (askColours(w, dc, WM_CTLCOLORSTATIC, &brush))
        FillRect(dc, &r, brush);
    if (kind == BS_GROUPBOX) {
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, u"Ag", 2, &size);
        // The frame starts half a text line down, so the label sits across its top edge: with
        // 16-pixel text the line is 8 pixels below the top. "Ag" is measured so that an empty
        // label gives the same frame.
        etched(dc, {r.left, r.top + size.cy / 2, r.right, r.bottom});
        if (!text.empty()) {
            GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
            // The label's box leaves two pixels on each side of the text: it starts at 8, the text
            // at 10, and it ends at 12 plus the text's width. Filling it clears the frame line
            // behind the words.
            const RECT label{r.left + 8, r.top, r.left + 12 + size.cx, r.top + size.cy};
            if (askColours(w, dc, WM_CTLCOLORSTATIC, &brush))
                FillRect(dc, &label, brush);
            textLine(dc, {label.left + 2, label.top, label.right, label.bottom}, text, 0, false, r.top, mark);
        }
        return;
    }
    // Check boxes and radio buttons: the mark's square at the left (the right with BS_LEFTTEXT).
    const bool leftText = (style & BS_LEFTTEXT) != 0;
    // Centred down: in a control 20 pixels high the 13-pixel mark starts at (20 - 13) / 2 = 3.
    const int top = (r.top + r.bottom - kCheckBox) / 2;
    const RECT box = leftText ? RECT{r.right - kCheckBox, top, r.right, top + kCheckBox}
                              : RECT{r.left, top, r.left + kCheckBox, top + kCheckBox};
    const int markColour = IsWindowEnabled(w) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
    if (isRadio(kind))
        radioMark(dc, box, (state & 3) != BST_UNCHECKED, markColour);
    else
        checkMark(dc, box, state & 3, markColour);
    // Four pixels separate mark and text; with BS_LEFTTEXT the text is right-aligned against that
    // gap.
    const RECT label = leftText ? RECT{r.left, r.top, box.left - 4, r.bottom} : RECT{box.right + 4, r.top, r.right, r.bottom};
    textLine(dc, label, text, leftText ? 2 : 0, true, 0, mark);
    if (GetFocus() == w) {
        // Round the text, inside the control.
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
        const int left = leftText ? label.right - size.cx : label.left;
        const int top = (label.top + label.bottom - size.cy) / 2;
        // One pixel larger than the text on each side, then clipped to the control so that long
        // text cannot push it outside. LONG is named because the operands mix int and LONG.
        const RECT focus{std::max<LONG>(r.left, left - 1), std::max<LONG>(r.top, top - 1),
                         std::min<LONG>(r.right, left + size.cx + 1), std::min<LONG>(r.bottom, top + size.cy + 1)};
        DrawFocusRect(dc, &focus);
    }
}

// Serves each button kind with one procedure; the kind is looked up again for every message. Font
// messages are answered before the switch.
LRESULT CALLBACK_button(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD kind = kindOf(w);
    if (LRESULT answer = 0; UI_FontMessage(w, kFontLong, message, wParam, lParam, &answer))
        return answer;
    switch (message) {
    // Tells the dialog code how to treat the control in keyboard navigation and which push button
    // is currently the default.
    case WM_GETDLGCODE:
        if (kind == BS_GROUPBOX)
            return DLGC_STATIC;
        if (isRadio(kind))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (kind == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (kind == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case WM_NCHITTEST:
        // A group box lets the mouse through, so the controls it surrounds get their clicks.
        return kind == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click;
    // treating it as a press keeps that click from being lost.
    case WM_LBUTTONDBLCLK:
        if (kind == BS_GROUPBOX)
            return 0;
        // Capture first: a box the focus change brings up ends it, and the press with it.
        SetCapture(w);
        SetFocus(w);
        if (GetCapture() == w)
            setState(w, stateOf(w) | kPushed);
        return 0;
    case WM_LBUTTONUP:
        // A release counts only after a press that was recorded here; one whose capture was lost
        // during the focus change never set kPushed.
        if (!(stateOf(w) & kPushed))
            return 0;
        // The pushed look and the capture are given up before click, because the parent's handler
        // may open a dialog or destroy this window. Nothing may use w after click.
        setState(w, stateOf(w) & ~kPushed);
        if (GetCapture() == w)
            ReleaseCapture();
        click(w);
        return 0;
    case WM_KEYDOWN:
        // Space clicks as soon as the key goes down, without passing through the pushed state.
        if (wParam == VK_SPACE && kind != BS_GROUPBOX) {
            click(w);
            return 0;
        }
        return DefWindowProcW(w, message, wParam, lParam);
    case BM_CLICK:
        if (IsWindowEnabled(w))
            click(w);
        return 0;
    case BM_GETCHECK:
        // Push buttons and group boxes have no mark and answer 0.
        return isCheck(kind) || isRadio(kind) ? (stateOf(w) & 3) : 0;
    case BM_SETCHECK: {
        if (!isCheck(kind) && !isRadio(kind))
            return 0;
        LONG_PTR check = static_cast<LONG_PTR>(wParam) & 3;
        // Two-state kinds and radio buttons have no third state, so a request for it becomes
        // checked.
        if (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE)
            check = BST_CHECKED;
        // Replaces only the check bits, so a button held down stays pushed. No BN_CLICKED follows:
        // setting a mark from code does not notify the parent.
        setState(w, (stateOf(w) & ~3) | check);
        // The tab stop of a radio group moves to its checked button.
        if (isRadio(kind)) {
            const DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
            SetWindowLongW(w, GWL_STYLE, static_cast<LONG>(check != BST_UNCHECKED ? style | WS_TABSTOP : style & ~WS_TABSTOP));
        }
        return 0;
    }
    case BM_GETSTATE: {
        const LONG_PTR s = stateOf(w);
        // Translates the internal kPushed bit into the public one: a checked, pushed button with
        // the focus answers 1 | 4 | 8 = 13.
        return (s & 3) | ((s & kPushed) ? BST_PUSHED : 0) | (GetFocus() == w ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
        setState(w, wParam ? (stateOf(w) | kPushed) : (stateOf(w) & ~kPushed));
        return 0;
    case BM_SETSTYLE: {
        const DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
        // Only the low 16 bits, where the button styles live, are replaced; the window styles such
        // as WS_VISIBLE above them are kept.
        SetWindowLongW(w, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF)));
        if (lParam)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focus rectangle is part of the paint, so gaining or losing the focus needs a redraw.
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        // The default procedure stores the new text first; the repaint then reads it back.
        const LRESULT r = DefWindowProcW(w, message, wParam, lParam);
        InvalidateRect(w, nullptr, TRUE);
        return r;
    }
    case WM_PAINT:
        paintButton(w);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done; painting fills the background itself, which avoids a flash
        // between the two.
        return 1;
    default:
        return DefWindowProcW(w, message, wParam, lParam);
    }
}

// Statics.

DWORD staticKind(HWND w)
{
    return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)) & SS_TYPEMASK;
}

// A static sized to its image unless it centres the image in its own rectangle.
void takeImage(HWND w, HGDIOBJ image, UINT kind)
{
    // An image handed in belongs to whoever handed it; the one it replaces goes back to them.
    if (reinterpret_cast<HGDIOBJ>(GetWindowLongPtrW(w, kImageLong)) != image)
        SetWindowLongPtrW(w, kImageOwnedLong, 0);
    SetWindowLongPtrW(w, kImageLong, reinterpret_cast<LONG_PTR>(image));
    SetWindowLongPtrW(w, kImageKindLong, static_cast<LONG_PTR>(kind));
    SIZE size;
    // The control's position and its place in the stacking order are kept by the flags, so the
    // zeros passed for them are ignored.
    if (image != nullptr && !(GetWindowLongW(w, GWL_STYLE) & SS_CENTERIMAGE) && UI_ImageSize(image, &size))
        SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    InvalidateRect(w, nullptr, TRUE);
}

// Draws according to the style's type; types without a case of their own are drawn as text.
void paintStatic(HWND w)
{
    ControlPaint paint(w);
    HDC dc = paint.dc;
    if (dc == nullptr)
        return;
    const RECT r = paint.r;
    const DWORD style = paint.style;
    const DWORD kind = style & SS_TYPEMASK;
    HBRUSH brush;
    const bool opaque = askColours(w, dc, WM_CTLCOLORSTATIC, &brush);
    switch (kind) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
        UI_FillSys(dc, r, kind == SS_BLACKRECT ? COLOR_3DDKSHADOW : kind == SS_GRAYRECT ? COLOR_BTNSHADOW : COLOR_WINDOW);
        break;
    case SS_BLACKFRAME:
        // The same colour on all four sides turns the edge into a plain frame.
        UI_Edge(dc, r, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW);
        break;
    case SS_ETCHEDHORZ:
        etched(dc, {r.left, r.top, r.right, r.top + 2});
        break;
    case SS_ETCHEDVERT:
        etched(dc, {r.left, r.top, r.left + 2, r.bottom});
        break;
    case SS_ETCHEDFRAME:
        etched(dc, r);
        break;
    case SS_ICON:
    case SS_BITMAP: {
        if (opaque)
            FillRect(dc, &r, brush);
        const auto image = reinterpret_cast<HGDIOBJ>(GetWindowLongPtrW(w, kImageLong));
        SIZE size;
        if (image != nullptr && UI_ImageSize(image, &size)) {
            const bool centre = (style & SS_CENTERIMAGE) != 0;
            // The client rectangle starts at 0, so its right and bottom are its size: a 32-pixel
            // icon in a width of 100 starts at 34. An image larger than the control gets a
            // negative start and is cut evenly on both sides.
            const int x = centre ? (r.right - size.cx) / 2 : 0, y = centre ? (r.bottom - size.cy) / 2 : 0;
            if (GetWindowLongPtrW(w, kImageKindLong) == IMAGE_ICON)
                DrawIcon(dc, x, y, image);
            else
                UI_DrawBitmap(dc, x, y, image);
        }
        break;
    }
    default: {
        if (opaque)
            FillRect(dc, &r, brush);
        // Types other than centre and right are aligned left, and only the three named below wrap;
        // the rest break just at their own line ends.
        const int align = kind == SS_CENTER ? 1 : kind == SS_RIGHT ? 2 : 0;
        const bool wrap = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
        // A sunken static's edge is its border: the text keeps inside it.
        const RECT inside = (style & SS_SUNKEN) ? RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1} : r;
        int mark = -1;
        const std::u16string text = textOf(w, &mark);
        // For text, SS_CENTERIMAGE means a single line centred down, without wrapping or breaking
        // at line ends.
        if (style & SS_CENTERIMAGE)
            textLine(dc, inside, text, align, true, 0, mark);
        else
            textBlock(dc, inside, text, align, wrap, mark);
        break;
    }
    }
    // Drawn last, so the edge lies over the image or fill.
    if (style & SS_SUNKEN)
        UI_Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
}

LRESULT CALLBACK_static(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD kind = staticKind(w);
    const bool image = kind == SS_ICON || kind == SS_BITMAP;
    if (LRESULT answer = 0; UI_FontMessage(w, kFontLong, message, wParam, lParam, &answer))
        return answer;
    switch (message) {
    case WM_NCCREATE: {
        // An image static's text names its picture: 0xFFFF and the resource id.
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // A name below 0x10000 is a number and not a pointer, so it must be ruled out before its
        // first character is read.
        if (image && cs->lpszName != nullptr && reinterpret_cast<uintptr_t>(cs->lpszName) >= 0x10000 &&
            cs->lpszName[0] == 0xFFFF) {
            // The character after the marker is the id itself: 0xFFFF followed by 101 loads
            // resource 101 from the creating instance.
            const LPCWSTR id = MAKEINTRESOURCEW(cs->lpszName[1]);
            HGDIOBJ picture = kind == SS_ICON ? LoadIconW(cs->hInstance, id) : LoadBitmapW(cs->hInstance, id);
            // Stored directly, without takeImage: sizing the window to the picture waits until
            // WM_CREATE. A failed load stores null and is not marked as owned.
            SetWindowLongPtrW(w, kImageLong, reinterpret_cast<LONG_PTR>(picture));
            SetWindowLongPtrW(w, kImageKindLong, kind == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP);
            SetWindowLongPtrW(w, kImageOwnedLong, picture != nullptr);
            // The default procedure gets a copy without the name, so the marker and id do not
            // become the window's text.
            CREATESTRUCTW plain = *cs;
            plain.lpszName = nullptr;
            return DefWindowProcW(w, message, wParam, reinterpret_cast<LPARAM>(&plain));
        }
        return DefWindowProcW(w, message, wParam, lParam);
    }
    case WM_CREATE: {
        const auto picture = reinterpret_cast<HGDIOBJ>(GetWindowLongPtrW(w, kImageLong));
        // Runs the picture through takeImage now, which sizes the control to it unless
        // SS_CENTERIMAGE is set.
        if (picture != nullptr)
            takeImage(w, picture, static_cast<UINT>(GetWindowLongPtrW(w, kImageKindLong)));
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        // Without SS_NOTIFY the mouse passes through to the window behind.
        return (GetWindowLongW(w, GWL_STYLE) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case STM_SETICON: {
        // Read before takeImage overwrites it; the caller gets the previous handle back.
        const LONG_PTR old = GetWindowLongPtrW(w, kImageLong);
        if (kind == SS_ICON)
            takeImage(w, reinterpret_cast<HGDIOBJ>(wParam), IMAGE_ICON);
        return kind == SS_ICON ? old : 0;
    }
    case STM_GETICON:
        return kind == SS_ICON ? GetWindowLongPtrW(w, kImageLong) : 0;
    case STM_SETIMAGE: {
        // The image type must match the static's style; otherwise nothing changes and the answer
        // is 0.
        if ((wParam == IMAGE_ICON && kind != SS_ICON) || (wParam == IMAGE_BITMAP && kind != SS_BITMAP) ||
            (wParam != IMAGE_ICON && wParam != IMAGE_BITMAP))
            return 0;
        const LONG_PTR old = GetWindowLongPtrW(w, kImageLong);
        takeImage(w, reinterpret_cast<HGDIOBJ>(lParam), static_cast<UINT>(wParam));
        return old;
    }
    case STM_GETIMAGE:
        // Asking for the other image type answers 0, even when an image is set.
        return static_cast<WPARAM>(GetWindowLongPtrW(w, kImageKindLong)) == wParam ? GetWindowLongPtrW(w, kImageLong) : 0;
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProcW(w, message, wParam, lParam);
        InvalidateRect(w, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        // askColours picks grey or normal text from the enabled state, so a change needs a redraw.
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_NCDESTROY:
        // The picture a template named was loaded here and goes with the control.
        if (GetWindowLongPtrW(w, kImageOwnedLong) != 0) {
            const auto picture = reinterpret_cast<HGDIOBJ>(GetWindowLongPtrW(w, kImageLong));
            // Icons and bitmaps are released by different calls, so the stored kind must match the
            // handle.
            if (GetWindowLongPtrW(w, kImageKindLong) == IMAGE_ICON)
                DestroyIcon(picture);
            else
                DeleteObject(picture);
        }
        return DefWindowProcW(w, message, wParam, lParam);
    case WM_PAINT:
        paintStatic(w);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProcW(w, message, wParam, lParam);
    }
}

// A check box's or radio button's mark in the window tree, under its line: a tour's reader sees
// what the user ticked.
void describeMark(HWND w, int depth, std::string* out)
{
    const DWORD kind = kindOf(w);
    const LONG_PTR mark = stateOf(w) & 3;
    if ((!isCheck(kind) && !isRadio(kind)) || mark == BST_UNCHECKED)
        return;
    out->append(static_cast<size_t>(2 * depth), ' ').append(mark == BST_CHECKED ? "checked\n" : "indeterminate\n");
}

} // namespace

// May be called repeatedly and from several threads: the first call registers everything and the
// others wait for it to finish.
void UI_RegisterSystemClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Button and Static reserve the slots defined above; the edit, list, combo and scroll-bar
        // classes reserve a single long for their state. ComboLBox is a second name for the list
        // box's procedure.
        static const WNDCLASSEXW kClasses[] = {
            {sizeof(WNDCLASSEXW), CS_DBLCLKS, CALLBACK_button, 0, kExtraBytes, nullptr, nullptr, nullptr, nullptr,
             nullptr, u"Button", nullptr},
            {sizeof(WNDCLASSEXW), 0, CALLBACK_static, 0, kExtraBytes, nullptr, nullptr, nullptr, nullptr, nullptr,
             u"Static", nullptr},
            {sizeof(WNDCLASSEXW), CS_DBLCLKS, DefDlgProcW, 0, DLGWINDOWEXTRA, nullptr, nullptr, nullptr,
             UI_SysBrush(COLOR_BTNFACE), nullptr, PLT_DIALOG_CLASS, nullptr},
            {sizeof(WNDCLASSEXW), CS_DBLCLKS, UI_EditProc, 0, UI_CONTROL_EXTRA, nullptr, nullptr, nullptr, nullptr,
             nullptr, u"Edit", nullptr},
            {sizeof(WNDCLASSEXW), CS_DBLCLKS, UI_ListBoxProc, 0, UI_CONTROL_EXTRA, nullptr, nullptr, nullptr, nullptr,
             nullptr, u"ListBox", nullptr},
            {sizeof(WNDCLASSEXW), CS_DBLCLKS, UI_ListBoxProc, 0, UI_CONTROL_EXTRA, nullptr, nullptr, nullptr, nullptr,
             nullptr, u"ComboLBox", nullptr},
            {sizeof(WNDCLASSEXW), CS_DBLCLKS, UI_ComboBoxProc, 0, UI_CONTROL_EXTRA, nullptr, nullptr, nullptr, nullptr,
             nullptr, u"ComboBox", nullptr},
            {sizeof(WNDCLASSEXW), CS_DBLCLKS, UI_ScrollBarProc, 0, UI_CONTROL_EXTRA, nullptr, nullptr, nullptr, nullptr,
             nullptr, u"ScrollBar", nullptr},
        };
        for (const WNDCLASSEXW& c : kClasses)
            RegisterClassExW(&c);
        UI_SetRowsDescriber(u"Button", describeMark);
        UI_RegisterCommonControls();
    });
}

extern "C" {

// FALSE means only that the dialog has no control with this id; TRUE does not say that the control
// could take a mark.
BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND button = GetDlgItem(dialog, id);
    if (button == nullptr)
        return FALSE;
    SendMessageW(button, BM_SETCHECK, check, 0);
    return TRUE;
}

// Answers 0 both for an unchecked button and for a missing one.
UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    return button != nullptr ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    // Tested before the loop, so a missing target leaves the group as it was.
    if (GetDlgItem(dialog, check) == nullptr)
        return FALSE;
    // Ids without a control are skipped. A target outside first to last is not checked itself,
    // while those in the range are still cleared.
    for (int id = first; id <= last; ++id)
        if (HWND button = GetDlgItem(dialog, id))
            SendMessageW(button, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

}

// Removes the access-key signs from the text and reports where the key is in what remains. "Save
// && E&xit" becomes "Save & Exit" with the mark at 8, the x.
std::u16string UI_ShownText(HWND control, int* mark)
{
    const std::u16string text = UI_WindowText(control);
    std::u16string shown;
    int key = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        // An & takes the next character with it, so "&&" shows one sign. An & at the very end has
        // nothing to mark and is shown as it is.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            // The first marked character wins; later single signs are removed without moving the
            // mark. The position is taken before the character is added, so it is that character's
            // index in shown.
            if (text[i] != u'&' && key < 0)
                key = static_cast<int>(shown.size());
        }
        shown.push_back(text[i]);
    }
    if (mark != nullptr)
        *mark = key;
    return shown;
}

// The key comes back in upper case for a to z and unchanged otherwise, or 0 when there is none.
char16_t UI_AccessKey(HWND control)
{
    // Follows textOf: where the & signs are shown as text they mark no key.
    if (isStatic(control) && (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX))
        return 0;
    int mark = -1;
    const std::u16string shown = UI_ShownText(control, &mark);
    if (mark < 0)
        return 0;
    const char16_t c = shown[static_cast<size_t>(mark)];
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}
