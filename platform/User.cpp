/*
 * Answers MessageBoxW in one of three ways and logs the outcome. An installed hook wins;
 * otherwise, when an idle hook is present, boxTemplate lays out a dialog that boxProc runs until a
 * button ends it; otherwise the first button's id comes back at once. Layout, focus, accepted
 * commands and the unattended answer all take their buttons from buttonsOf, so a new box type is
 * added there. The hook pointer is atomic, while the log is used only under logMutex.
 */
#include "User.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Controls.h"
#include "Dialog.h"
#include "Paint.h"
#include "ResourceImages.h"

namespace {

std::atomic<MessageBoxHook> messageBoxHook{nullptr};
std::mutex logMutex;
// Callers hold logMutex while they use the reference. The vector is allocated once and not freed,
// so a box raised during static destruction still finds a live log.
std::vector<PltBoxRecord>& boxLog()
{
    static auto& log = *new std::vector<PltBoxRecord>;
    return log;
}

struct ButtonRow {
    int ids[3];
    int count;
};

ButtonRow buttonsOf(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, 2};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3};
    // MB_OK and any type value not listed above get the single OK button, so count is at least 1
    // and ids[0] is valid.
    default: return {{IDOK}, 1};
    }
}

const char16_t* buttonText(int id)
{
    switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Cancel";
    case IDABORT: return u"&Abort";
    case IDRETRY: return u"&Retry";
    case IDIGNORE: return u"&Ignore";
    case IDYES: return u"&Yes";
    case IDNO: return u"&No";
    case IDTRYAGAIN: return u"&Try Again";
    default: return u"&Continue";
    }
}

LPCWSTR iconOf(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONINFORMATION: return IDI_ASTERISK;
    default: return nullptr;
    }
}

// Pixels to dialog units of the box's 8-point font, rounded up.
int16_t unitsAcross(LONG pixels)
{
    // Six pixels make four units: 7 pixels give (28 + 5) / 6 = 5.
    return static_cast<int16_t>((pixels * 4 + 5) / 6);
}

int16_t unitsDown(LONG pixels)
{
    return static_cast<int16_t>((pixels * 8 + 12) / 13);
}

// The box's template: icon at the left, the text beside it, the buttons centred below. A
// right-to-left box is mirrored whole, so its right-aligned text is the left of its layout.
DlgTemplate boxTemplate(std::u16string_view text, std::u16string_view caption, UINT style)
{
    constexpr int16_t kMargin = 7, kButtonWidth = 50, kButtonHeight = 14, kGap = 4, kMaxText = 240;
    DlgTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
    t.exStyle = ((style & MB_SYSTEMMODAL) ? WS_EX_TOPMOST : 0) | ((style & MB_RTLREADING) ? WS_EX_LAYOUTRTL : 0);
    t.pointSize = 8;
    t.title = caption;
    // The text's size: its widest line, more lines where it wraps.
    HDC dc = CreateCompatibleDC(nullptr);
    LONG widest = 0, lines = 0, lineHeight = 16;
    // The bound includes text.size(), so empty text still counts as one line and a trailing
    // newline adds an empty one.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(u'\n', at);
        end = end == std::u16string_view::npos ? text.size() : end;
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, text.data() + at, static_cast<int>(end - at), &size);
        lineHeight = size.cy > 0 ? size.cy : lineHeight;
        const LONG width = unitsAcross(size.cx);
        lines += 1 + width / kMaxText;
        widest = std::max(widest, std::min<LONG>(width, kMaxText));
        at = end + 1;
    }
    DeleteDC(dc);
    const int16_t textHeight = unitsDown(lines * lineHeight);
    const LPCWSTR icon = iconOf(style);
    const int16_t textLeft = icon != nullptr ? kMargin + 22 + kMargin : kMargin;
    // One 16-pixel row is 10 units high, so with an icon the buttons start at max(10, 20) + 14 =
    // 34, without one at 24.
    const int16_t top = std::max<int16_t>(textHeight, icon != nullptr ? 20 : 0) + 2 * kMargin;
    const ButtonRow row = buttonsOf(style);
    const int16_t buttons = static_cast<int16_t>(row.count * kButtonWidth + (row.count - 1) * kGap);
    t.cx = static_cast<int16_t>(std::max<LONG>(textLeft + widest + kMargin, buttons + 2 * kMargin));
    t.cy = static_cast<int16_t>(top + kButtonHeight + kMargin);
    if (icon != nullptr)
        t.items.push_back({WS_VISIBLE | SS_ICON, 0, kMargin, kMargin, 22, 20, PLT_BOX_ICON_ID,
                           static_cast<uint16_t>(reinterpret_cast<uintptr_t>(icon)), u"Static", u""});
    // SS_NOPREFIX keeps an ampersand in the text literal. MB_RIGHT and MB_RTLREADING together
    // cancel out to SS_LEFT.
    t.items.push_back({WS_VISIBLE | SS_NOPREFIX | (((style & MB_RIGHT) != 0) != ((style & MB_RTLREADING) != 0) ? SS_RIGHT : SS_LEFT), 0, textLeft, kMargin,
                       static_cast<int16_t>(widest + 1), textHeight, static_cast<uint16_t>(PLT_BOX_TEXT_ID), 0,
                       u"Static", std::u16string(text)});
    // MB_DEFBUTTON3 gives index 2, which a two-button box clamps to 1. boxProc repeats this sum to
    // place the focus, so the two must stay alike.
    const int defaultAt = std::min<int>(static_cast<int>((style & MB_DEFMASK) >> 8), row.count - 1);
    int16_t x = static_cast<int16_t>((t.cx - buttons) / 2);
    for (int i = 0; i < row.count; ++i, x = static_cast<int16_t>(x + kButtonWidth + kGap))
        t.items.push_back({WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == defaultAt ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                           0, x, top, kButtonWidth, kButtonHeight, static_cast<uint16_t>(row.ids[i]), 0, u"Button",
                           buttonText(row.ids[i])});
    return t;
}

INT_PTR boxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    const UINT style = static_cast<UINT>(GetWindowLongPtrW(box, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        // Keeps the style for later messages; here it must come from lParam, because the value
        // read above predates this store.
        SetWindowLongPtrW(box, DWLP_USER, lParam);
        const UINT s = static_cast<UINT>(lParam);
        const ButtonRow row = buttonsOf(s);
        const int defaultAt = std::min<int>(static_cast<int>((s & MB_DEFMASK) >> 8), row.count - 1);
        SetFocus(GetDlgItem(box, row.ids[defaultAt]));
        // FALSE tells the dialog manager to leave the focus where SetFocus put it.
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const ButtonRow row = buttonsOf(style);
        for (int i = 0; i < row.count; ++i)
            if (row.ids[i] == id) {
                EndDialog(box, id);
                return TRUE;
            }
        // Esc and the close box: a box of one OK button takes them as OK; one without Cancel
        // ignores them.
        if (id == IDCANCEL && row.count == 1)
            EndDialog(box, IDOK);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// MB_DEFMASK plays no part: MB_YESNO with MB_DEFBUTTON2 still gives IDYES.
int firstButton(UINT style)
{
    return buttonsOf(style).ids[0];
}

} // namespace

extern "C" int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style)
{
    const std::u16string shownText = text != nullptr ? text : u"";
    const std::u16string shownCaption = caption != nullptr ? caption : u"Error";
    int answer;
    // Loaded once, so the pointer tested is the one called even if another thread changes it. The
    // hook gets the caller's own pointers, null included, not the substitutes above.
    if (MessageBoxHook hook = messageBoxHook.load()) {
        answer = hook(owner, text, caption, style);
    } else if (PLT_HasIdleHook()) {
        const INT_PTR result = PLT_DialogBoxIndirect(nullptr, boxTemplate(shownText, shownCaption, style), owner, boxProc,
                                                     static_cast<LPARAM>(style));
        // Zero and negative results, such as -1 for a dialog that could not be created, become 0.
        answer = result > 0 ? static_cast<int>(result) : 0;
    } else {
        answer = firstButton(style);
    }
    // Locked only once the answer is known: a hook or dialog may itself raise a box or read the
    // log, and the mutex is not recursive. Such an inner box is logged ahead of the outer one.
    std::lock_guard<std::mutex> guard(logMutex);
    boxLog().push_back({shownCaption, shownText, style, answer});
    return answer;
}

void PLT_SetMessageBoxHook(MessageBoxHook hook)
{
    messageBoxHook.store(hook);
}

std::vector<PltBoxRecord> PLT_MessageBoxLog()
{
    std::lock_guard<std::mutex> guard(logMutex);
    return boxLog();
}

void PLT_ClearMessageBoxLog()
{
    std::lock_guard<std::mutex> guard(logMutex);
    boxLog().clear();
}
