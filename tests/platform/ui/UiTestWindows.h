// Windows for the window-service tests: one class whose procedure writes the messages a test
// watches into a log as "name:MESSAGE", the name being the window's text, then does the default.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "Message.h"
#include "Paint.h"
#include "Window.h"

namespace uitest {

// A static inside an inline function is one object for the whole program, so the procedures here
// and the tests that include them share one log.
inline std::vector<std::string>& log()
{
    static std::vector<std::string> entries;
    return entries;
}

inline std::vector<UINT>& watched()
{
    static std::vector<UINT> messages;
    return messages;
}

inline std::string nameOf(HWND window)
{
    // Room for 63 characters and the terminator; a longer window text is cut in the log.
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    std::string name;
    // Each unit is narrowed to one byte, which keeps ASCII names intact, so test windows need
    // ASCII texts.
    for (const WCHAR* c = text; *c != 0; ++c)
        name.push_back(static_cast<char>(*c));
    return name;
}

inline const char* shortName(UINT message)
{
    // A message without an entry gives null, and recordingProc then writes its number: WM_USER + 1
    // appears as "name:1025".
    switch (message) {
    case WM_DESTROY: return "DESTROY";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_PAINT: return "PAINT";
    case WM_ERASEBKGND: return "ERASE";
    case WM_NCPAINT: return "NCPAINT";
    case WM_SETFOCUS: return "SETFOCUS";
    case WM_KILLFOCUS: return "KILLFOCUS";
    case WM_TIMER: return "TIMER";
    case WM_SETCURSOR: return "SETCURSOR";
    case WM_MOUSEMOVE: return "MOUSEMOVE";
    case WM_LBUTTONDOWN: return "LBUTTONDOWN";
    case WM_LBUTTONUP: return "LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "RBUTTONDOWN";
    case WM_RBUTTONUP: return "RBUTTONUP";
    case WM_CONTEXTMENU: return "CONTEXTMENU";
    case WM_HELP: return "HELP";
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_CHAR: return "CHAR";
    case WM_COMMAND: return "COMMAND";
    default: return nullptr;
    }
}

inline LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The entry is made before the default runs, so when the default passes a message to the
    // parent, the child's entry comes first. A message listed twice in watched() is logged twice.
    for (UINT m : watched())
        if (m == message) {
            const char* s = shortName(message);
            log().push_back(nameOf(window) + ":" + (s != nullptr ? s : std::to_string(message)));
        }
    return DefWindowProcW(window, message, wParam, lParam);
}

constexpr const char16_t* kClass = u"UiTestWindow";
constexpr const char16_t* kTransparentClass = u"UiTestGlass";

inline LRESULT glassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Hit tests are answered before recordingProc is reached, so they are never logged for this
    // class.
    return message == WM_NCHITTEST ? HTTRANSPARENT : recordingProc(window, message, wParam, lParam);
}

// Registers the test classes once (white background, hand cursor; the glass answers
// HTTRANSPARENT); resets the log and what it watches.
inline void begin(std::initializer_list<UINT> messages)
{
    // The initializer runs once per process, however many tests call begin(); registering the same
    // class name a second time would fail.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // Without this style a quick second press would arrive as another WM_LBUTTONDOWN, not as
        // WM_LBUTTONDBLCLK.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = recordingProc;
        // Gives plain windows the extra bytes of a dialog, so that DWLP_USER can be stored on
        // them.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
        // A system colour stands in for a brush as its index plus one, which keeps index 0 apart
        // from a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        wc.lpszClassName = kClass;
        const bool plain = RegisterClassExW(&wc) != 0;
        wc.lpfnWndProc = glassProc;
        wc.lpszClassName = kTransparentClass;
        return plain && RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    // Windows created after this call log their creation messages if those are watched, so some
    // tests clear the log again before the step they check.
    log().clear();
    watched() = messages;
}

inline HWND topWindow(const char16_t* name, RECT r, DWORD style = WS_VISIBLE | WS_CAPTION, HWND owner = nullptr)
{
    // The rectangle gives corners, while the call wants a size: {10, 10, 300, 200} becomes 290 by
    // 190 at (10, 10).
    return CreateWindowExW(0, kClass, name, style, r.left, r.top, r.right - r.left, r.bottom - r.top, owner, nullptr,
                           nullptr, nullptr);
}

inline HWND child(HWND parent, const char16_t* name, int id, RECT r, DWORD style = WS_VISIBLE, DWORD exStyle = 0,
                  const char16_t* cls = kClass)
{
    // WS_CHILD is added here, so a style of 0 means a hidden child. For a child window the menu
    // argument carries the control's id.
    return CreateWindowExW(exStyle, cls, name, WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

// Destroys every top-level window the thread still has.
inline void closeAll()
{
    HWND tops[64];
    const int32_t n = PLT_TopLevelWindows(tops, 64);
    // The handles are a snapshot: destroying an owner also destroys the windows it owns, so a
    // later entry may already be gone when its turn comes.
    for (int32_t i = 0; i < n && i < 64; ++i)
        if (IsWindow(tops[i]))
            DestroyWindow(tops[i]);
}

} // namespace uitest
