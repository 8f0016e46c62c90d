// The colour dialog: 48 basic colours, the caller's 16 custom colours, and (fully open, or after
// "Define Custom Colors") the red, green and blue fields with "Add to Custom Colors". A click on a
// swatch takes its colour; OK hands back the colour and the custom colours.
#include <algorithm>
#include <string>

#include "CommonDialogs.h"
#include "ControlDraw.h"
#include "Controls.h"
#include "Dialog.h"
#include "Edit.h"

namespace {

constexpr char16_t kSwatchClass[] = u"PltColorSwatch";
constexpr int kBasicCount = 48;
// The caller's lpCustColors must hold this many entries, as they are copied in and, on OK, back
// out.
constexpr int kCustomCount = 16;

// The basic colours, rows of eight.
constexpr COLORREF kBasic[kBasicCount] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128), RGB(128, 255, 255),
    RGB(0, 128, 255), RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0), RGB(255, 255, 0),
    RGB(128, 255, 0), RGB(0, 255, 64), RGB(0, 255, 255), RGB(0, 128, 192), RGB(128, 128, 192),
    RGB(255, 0, 255), RGB(128, 64, 64), RGB(255, 128, 64), RGB(0, 255, 0), RGB(0, 128, 128),
    RGB(0, 64, 128), RGB(128, 128, 255), RGB(128, 0, 64), RGB(255, 0, 128), RGB(128, 0, 0),
    RGB(255, 128, 0), RGB(0, 128, 0), RGB(0, 128, 64), RGB(0, 0, 255), RGB(0, 0, 160),
    RGB(128, 0, 128), RGB(128, 0, 255), RGB(64, 0, 0), RGB(128, 64, 0), RGB(0, 64, 0),
    RGB(0, 64, 64), RGB(0, 0, 128), RGB(0, 0, 64), RGB(64, 0, 64), RGB(64, 0, 128),
    RGB(0, 0, 0), RGB(128, 128, 0), RGB(128, 128, 64), RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 0, 64), RGB(255, 255, 255)};

// The state of one open dialog. It lives on the stack of ChooseColorW and is reached through
// DWLP_USER; custom is a working copy, so a cancel leaves the caller's array as it was.
struct ColorDialog {
    CHOOSECOLORW* cc;
    COLORREF current;
    COLORREF custom[kCustomCount];
    // Clicking a custom swatch moves it there; after slot 15 it wraps to 0.
    int customSlot;   // the custom swatch "Add" fills next
    // Without it the EN_CHANGE of the first field set would read the other two while they still
    // hold old values.
    bool updating;    // the fields are being set from the colour
};

// A swatch keeps its colour in GWLP_USERDATA and whether it is the chosen one in its state.
struct Swatch {
    bool chosen = false;
};

COLORREF swatchColour(HWND w)
{
    return static_cast<COLORREF>(GetWindowLongPtrW(w, GWLP_USERDATA));
}

void setSwatch(HWND w, COLORREF colour)
{
    // The colour sits in the window itself, so a click handler can read it back without knowing
    // whether the swatch is basic or custom. No erase is asked for, since WM_PAINT covers the
    // whole client area.
    SetWindowLongPtrW(w, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    InvalidateRect(w, nullptr, FALSE);
}

LRESULT swatchProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Returning FALSE here makes the creation of the window fail, so a swatch does not exist
    // without its state.
    case WM_NCCREATE:
        if (UI_MakeControlState<Swatch>(w) == nullptr)
            return FALSE;
        break;
    // The last message a window gets, hence the place to let its state go.
    case WM_NCDESTROY:
        UI_DropControlState<Swatch>(w);
        break;
    case WM_PAINT: {
        UiControlPaint paint(w, nullptr);
        const Swatch* s = UI_ControlState<Swatch>(w);
        // The chosen swatch has a black frame, the others the sunken edge of a field.
        RECT inner = paint.client;
        // The frame of the chosen swatch is 2 pixels wide, the edge of the others 1; inner is what
        // remains for the colour.
        if (s != nullptr && s->chosen) {
            HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
            FillRect(paint.dc, &paint.client, black);
            DeleteObject(black);
            inner = {paint.client.left + 2, paint.client.top + 2, paint.client.right - 2, paint.client.bottom - 2};
        } else {
            UI_Edge(paint.dc, paint.client, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
            inner = {paint.client.left + 1, paint.client.top + 1, paint.client.right - 1, paint.client.bottom - 1};
        }
        HBRUSH fill = CreateSolidBrush(swatchColour(w));
        FillRect(paint.dc, &inner, fill);
        DeleteObject(fill);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Only a swatch with WS_TABSTOP takes the focus on a click, which in colorTemplate is the
        // first of the basic and the first of the custom ones. The click is reported either way.
        if (GetWindowLongW(w, GWL_STYLE) & WS_TABSTOP)
            SetFocus(w);
        UI_Notify(w, BN_CLICKED);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_BUTTON;
    case WM_KEYDOWN:
        // The space bar acts as a click, as on a button.
        if (wParam == VK_SPACE) {
            UI_Notify(w, BN_CLICKED);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(w, message, wParam, lParam);
}

// Registered with the first dialog; a second registration is refused and changes nothing.
void registerSwatch()
{
    // No background brush is given, because the swatch paints all of its area itself.
    const WNDCLASSEXW wc{sizeof(WNDCLASSEXW), 0, swatchProc, 0, UI_CONTROL_EXTRA, nullptr, nullptr, nullptr, nullptr,
                         nullptr, kSwatchClass, nullptr};
    RegisterClassExW(&wc);
}

// Marks the swatch with this id and unmarks the others, over both id ranges; -1 matches none and
// clears the mark. Going by id and not by colour keeps a single swatch marked when two hold the
// same colour.
void choose(HWND dialog, int chosenId)
{
    for (int id = PLT_CC_BASIC; id < PLT_CC_BASIC + kBasicCount; ++id)
        if (HWND w = GetDlgItem(dialog, id)) {
            UI_ControlState<Swatch>(w)->chosen = id == chosenId;
            InvalidateRect(w, nullptr, FALSE);
        }
    for (int id = PLT_CC_CUSTOM; id < PLT_CC_CUSTOM + kCustomCount; ++id)
        if (HWND w = GetDlgItem(dialog, id)) {
            UI_ControlState<Swatch>(w)->chosen = id == chosenId;
            InvalidateRect(w, nullptr, FALSE);
        }
}

// Brings the preview swatch and the number fields in line with d.current. A COLORREF has red in
// its low byte: RGB(255, 128, 64) is 0x4080FF and gives the fields 255, 128 and 64.
void showColour(HWND dialog, ColorDialog& d)
{
    setSwatch(GetDlgItem(dialog, PLT_CC_CURRENT), d.current);
    d.updating = true;
    SetDlgItemInt(dialog, PLT_CC_RED, d.current & 0xFF, FALSE);
    SetDlgItemInt(dialog, PLT_CC_GREEN, (d.current >> 8) & 0xFF, FALSE);
    SetDlgItemInt(dialog, PLT_CC_BLUE, (d.current >> 16) & 0xFF, FALSE);
    d.updating = false;
}

// The fully open part shown or hidden; once shown, "Define Custom Colors" has nothing left to
// open and is disabled, the keyboard going on to the red field.
void showFullOpen(HWND dialog, bool open)
{
    // The ids 100 above the fields are their labels, numbered that way in colorTemplate.
    for (int id : {PLT_CC_RED, PLT_CC_GREEN, PLT_CC_BLUE, PLT_CC_ADD, PLT_CC_RED + 100, PLT_CC_GREEN + 100,
                   PLT_CC_BLUE + 100})
        ShowWindow(GetDlgItem(dialog, id), open ? SW_SHOW : SW_HIDE);
    if (!open)
        return;
    HWND define = GetDlgItem(dialog, PLT_CC_DEFINE);
    // The focus must move before the button is disabled, or the keyboard would be left on a window
    // that takes no input. The red field has been shown by then and can receive it.
    if (GetFocus() == define)
        SetFocus(GetDlgItem(dialog, PLT_CC_RED));
    EnableWindow(define, FALSE);
}

// A field the user typed into: its value, held to 0-255.
BYTE fieldValue(HWND dialog, int id)
{
    BOOL ok = FALSE;
    const UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
    // An empty or unreadable field counts as 0, and 300 becomes 255.
    return static_cast<BYTE>(ok ? std::min<UINT>(v, 255) : 0);
}

INT_PTR colorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer.
    auto* d = reinterpret_cast<ColorDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        d = reinterpret_cast<ColorDialog*>(lParam);
        // The first match wins, basic colours before custom ones. RGB(64, 0, 64) stands in the
        // basic table at 38 and 46, so the swatch at 38 is marked.
        int chosen = -1;
        for (int i = 0; i < kBasicCount; ++i) {
            setSwatch(GetDlgItem(dialog, PLT_CC_BASIC + i), kBasic[i]);
            if (chosen < 0 && kBasic[i] == d->current)
                chosen = PLT_CC_BASIC + i;
        }
        for (int i = 0; i < kCustomCount; ++i) {
            setSwatch(GetDlgItem(dialog, PLT_CC_CUSTOM + i), d->custom[i]);
            if (chosen < 0 && d->custom[i] == d->current)
                chosen = PLT_CC_CUSTOM + i;
        }
        choose(dialog, chosen);
        showColour(dialog, *d);
        showFullOpen(dialog, (d->cc->Flags & CC_FULLOPEN) != 0);
        // Only the button is blocked: with CC_FULLOPEN also set the fields are still shown.
        if (d->cc->Flags & CC_PREVENTFULLOPEN)
            EnableWindow(GetDlgItem(dialog, PLT_CC_DEFINE), FALSE);
        return TRUE;
    }
    case WM_COMMAND: {
        // Commands can arrive while the controls are being created, before there is a state to
        // work on.
        if (d == nullptr)
            return FALSE;
        const int id = LOWORD(wParam);
        // The only place that writes to the caller's structure; the result 1 is what ChooseColorW
        // takes for OK.
        if (id == IDOK) {
            d->cc->rgbResult = d->current;
            std::copy(d->custom, d->custom + kCustomCount, d->cc->lpCustColors);
            EndDialog(dialog, 1);
        } else if (id == IDCANCEL) {
            EndDialog(dialog, 0);
        } else if (id == PLT_CC_DEFINE) {
            showFullOpen(dialog, true);
        } else if (id == PLT_CC_ADD) {
            // Stores the colour in the current slot, marks that swatch and steps on, so repeated
            // clicks fill one slot after another: 14, 15, 0.
            d->custom[d->customSlot] = d->current;
            setSwatch(GetDlgItem(dialog, PLT_CC_CUSTOM + d->customSlot), d->current);
            choose(dialog, PLT_CC_CUSTOM + d->customSlot);
            d->customSlot = (d->customSlot + 1) % kCustomCount;
        } else if ((id >= PLT_CC_BASIC && id < PLT_CC_BASIC + kBasicCount) ||
                   (id >= PLT_CC_CUSTOM && id < PLT_CC_CUSTOM + kCustomCount)) {
            // The colour comes from the swatch window. The test for a custom swatch below relies
            // on the basic ids lying under PLT_CC_CUSTOM.
            d->current = swatchColour(GetDlgItem(dialog, id));
            if (id >= PLT_CC_CUSTOM)
                d->customSlot = id - PLT_CC_CUSTOM;
            choose(dialog, id);
            showColour(dialog, *d);
        } else if ((id == PLT_CC_RED || id == PLT_CC_GREEN || id == PLT_CC_BLUE) && HIWORD(wParam) == EN_CHANGE &&
                   !d->updating) {
            // A typed change updates the colour and the preview but does not write the fields
            // back, which would disturb the text and caret under the user's hands. The colour no
            // longer comes from a swatch, so the mark is cleared.
            d->current = RGB(fieldValue(dialog, PLT_CC_RED), fieldValue(dialog, PLT_CC_GREEN),
                             fieldValue(dialog, PLT_CC_BLUE));
            setSwatch(GetDlgItem(dialog, PLT_CC_CURRENT), d->current);
            choose(dialog, -1);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Describes the dialog in dialog units. The order of the items is also the tab order, and each
// WS_GROUP starts a new group for the arrow keys.
DlgTemplate colorTemplate()
{
    DlgTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
    t.pointSize = 8;
    t.cx = 300;
    t.cy = 186;
    t.title = u"Color";
    auto item = [&t](DWORD style, int16_t x, int16_t y, int16_t cx, int16_t cy, int id, const char16_t* cls,
                     const char16_t* label) {
        // Only edit fields get the sunken client edge; swatches draw their own.
        const DWORD edge = std::u16string_view(cls) == u"Edit" ? WS_EX_CLIENTEDGE : 0;
        t.items.push_back({WS_CHILD | WS_VISIBLE | style, edge, x, y, cx, cy, static_cast<uint16_t>(id), 0, cls, label});
    };
    // A label comes right before the control its mnemonic leads to, as a static passes the key on
    // to the next control.
    item(SS_LEFT, 7, 4, 100, 9, 0xFFFF, u"Static", u"&Basic colors:");
    // Eight to a row, 18 units apart across and 14 down: swatch 10 is column 2, row 1, at x = 43,
    // y = 28. Only the first is a tab stop, so Tab passes the set in one step.
    for (int i = 0; i < kBasicCount; ++i)
        item(i == 0 ? WS_TABSTOP | WS_GROUP : 0, static_cast<int16_t>(7 + (i % 8) * 18), static_cast<int16_t>(14 + (i / 8) * 14),
             14, 11, PLT_CC_BASIC + i, kSwatchClass, u"");
    item(SS_LEFT, 7, 104, 100, 9, 0xFFFF, u"Static", u"&Custom colors:");
    for (int i = 0; i < kCustomCount; ++i)
        item(i == 0 ? WS_TABSTOP | WS_GROUP : 0, static_cast<int16_t>(7 + (i % 8) * 18), static_cast<int16_t>(114 + (i / 8) * 14),
             14, 11, PLT_CC_CUSTOM + i, kSwatchClass, u"");
    item(WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 7, 146, 140, 14, PLT_CC_DEFINE, u"Button", u"&Define Custom Colors >>");
    item(WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 7, 166, 44, 14, IDOK, u"Button", u"OK");
    item(WS_TABSTOP | BS_PUSHBUTTON, 55, 166, 44, 14, IDCANCEL, u"Button", u"Cancel");
    // The fully open part: the colour and its three fields.
    item(0, 160, 14, 60, 40, PLT_CC_CURRENT, kSwatchClass, u"");
    const std::pair<int, const char16_t*> fields[] = {{PLT_CC_RED, u"&Red:"}, {PLT_CC_GREEN, u"&Green:"},
                                                      {PLT_CC_BLUE, u"Bl&ue:"}};
    // The rows land at 62, 80 and 98; each label sits 2 units lower to line up with the text in
    // its field.
    int16_t y = 62;
    for (const auto& [id, label] : fields) {
        item(SS_LEFT, 160, static_cast<int16_t>(y + 2), 30, 9, id + 100, u"Static", label);
        item(WS_TABSTOP | ES_AUTOHSCROLL, 194, y, 30, 13, id, u"Edit", u"");
        y = static_cast<int16_t>(y + 18);
    }
    item(WS_TABSTOP | BS_PUSHBUTTON, 160, 118, 132, 14, PLT_CC_ADD, u"Button", u"&Add to Custom Colors");
    return t;
}

} // namespace

// Checks the request, runs the dialog modally and returns TRUE only for OK. The error is cleared
// first, so that after FALSE the caller can tell a cancel (error 0) from a bad structure.
extern "C" BOOL ChooseColorW(CHOOSECOLORW* cc)
{
    UI_SetCommDlgError(0);
    if (cc == nullptr || cc->lStructSize != sizeof(CHOOSECOLORW)) {
        UI_SetCommDlgError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    // The array is required, since it is read before the dialog opens and written on OK.
    if (cc->lpCustColors == nullptr) {
        UI_SetCommDlgError(CDERR_INITIALIZATION);
        return FALSE;
    }
    // The error stays 0 here, so the caller sees the same as for a cancel.
    if (!PLT_HasIdleHook())
        return FALSE;
    registerSwatch();
    // The mask drops the top byte, which would otherwise keep the colour from matching a swatch.
    // Without CC_RGBINIT the dialog starts on black.
    ColorDialog d{cc, (cc->Flags & CC_RGBINIT) ? cc->rgbResult & 0xFFFFFF : RGB(0, 0, 0), {}, 0, false};
    std::copy(cc->lpCustColors, cc->lpCustColors + kCustomCount, d.custom);
    // The call returns only once the dialog has ended, so handing out the address of the local d
    // is fine. Results other than 1, a failure to open included, become FALSE.
    return PLT_DialogBoxIndirect(nullptr, colorTemplate(), cc->hwndOwner, colorProc, reinterpret_cast<LPARAM>(&d)) == 1
               ? TRUE
               : FALSE;
}
