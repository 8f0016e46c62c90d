#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DeviceContext.h"
#include "Dialog.h"
#include "Message.h"
#include "Path.h"
#include "Screen.h"
#include "View.h"
#include "Window.h"
#include "ZP_Viewer.h"

// X's headers last: their macros (None, True, False, Status) would otherwise reach ours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

struct Viewer {
    Display* display;
    ::Window window;
    Atom closing;
    int width, height;
    XImage* image;
    std::vector<char> pixels;
    bool open;
    std::string title;
    // The platform's clock follows the wall clock, so that timers (tool tips) fall due while the
    // person looks.
    std::chrono::steady_clock::time_point clockSet;
    // The last left press, for telling a double click: X gives two presses.
    Time pressedAt;
    POINT pressedWhere;
    bool pressDoubled;
};

// The system's defaults: a second press within this time and this distance of the first.
constexpr Time kDoubleClickTime = 500;
constexpr int kDoubleClickDistance = 2;
// How long a display that refuses the connection is tried again: long enough for a server's reset.
constexpr int kOpenAttempts = 30;
constexpr std::chrono::milliseconds kOpenPause{100};

// The left button's press as the system gives it: the second of a double click is one.
PltMouse leftPress(Viewer& v, const XButtonEvent& e)
{
    const bool doubled = !v.pressDoubled && e.time - v.pressedAt <= kDoubleClickTime &&
                         std::abs(e.x - v.pressedWhere.x) <= kDoubleClickDistance &&
                         std::abs(e.y - v.pressedWhere.y) <= kDoubleClickDistance;
    v.pressedAt = e.time;
    v.pressedWhere = {e.x, e.y};
    v.pressDoubled = doubled;
    return doubled ? PltMouse::SecondPress : PltMouse::Press;
}

// The window's title is the active sheet's or dialog's, so that the person (and a window
// manager's list) tells the sheet shown.
void retitle(Viewer& v)
{
    WCHAR text[256] = {};
    HWND active = GetActiveWindow();
    std::string title = active != nullptr && GetWindowTextW(active, text, 256) > 0 ? PLT_WideToUtf8(text) : "zephprops";
    if (title == v.title)
        return;
    v.title = title;
    Xutf8SetWMProperties(v.display, v.window, title.c_str(), title.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    const Atom name = XInternAtom(v.display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(v.display, "UTF8_STRING", False);
    XChangeProperty(v.display, v.window, name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

void followClock(Viewer& v)
{
    const auto now = std::chrono::steady_clock::now();
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - v.clockSet);
    if (passed.count() <= 0)
        return;
    PLT_AdvanceClock(static_cast<DWORD>(passed.count()));
    v.clockSet += passed;
}

// Milliseconds until the next timer falls due; -1 when none is set.
int untilTimer()
{
    DWORD due = 0;
    if (!PLT_NextTimerDue(&due))
        return -1;
    return std::max(0, static_cast<int>(static_cast<int32_t>(due - GetTickCount())));
}

// Shift, Ctrl and Alt as the event found them, for the keys and clicks that read them.
void holdModifiers(unsigned state)
{
    PLT_SetKeyDown(VK_SHIFT, (state & ShiftMask) != 0);
    PLT_SetKeyDown(VK_CONTROL, (state & ControlMask) != 0);
    PLT_SetKeyDown(VK_MENU, (state & Mod1Mask) != 0);
}

void paint(Viewer& v)
{
    HDC screen = UI_ScreenContext();
    GdiContext* context = screen != nullptr ? GDI_Context(screen) : nullptr;
    GdiBitmap* bitmap = context != nullptr ? GDI_ContextBitmap(*context) : nullptr;
    if (bitmap != nullptr)
        for (int y = 0; y < v.height && y < bitmap->height; ++y)
            std::memcpy(v.pixels.data() + size_t(y) * v.width * 4, GDI_Row(*bitmap, y),
                        size_t(std::min(v.width, bitmap->width)) * 4);
    if (screen != nullptr)
        DeleteDC(screen);
    XPutImage(v.display, v.window, DefaultGC(v.display, DefaultScreen(v.display)), v.image, 0, 0, 0, 0,
              static_cast<unsigned>(v.width), static_cast<unsigned>(v.height));
    XFlush(v.display);
}

UINT virtualKey(KeySym key)
{
    switch (key) {
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    // Shift+Tab comes as its own key.
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_BackSpace: return VK_BACK;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    // A key, not a character: buttons and check boxes are pressed by it, and the character it
    // makes still reaches an edit.
    case XK_space: return VK_SPACE;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_F1: return VK_F1;
    case XK_F4: return VK_F4;
    default: return 0;
    }
}

// At every idle point: show the desktop, then wait for the person's next input.
PltIdle onIdle(void* data, bool)
{
    auto& v = *static_cast<Viewer*>(data);
    if (!v.open)
        return PltIdle::Quit;
    retitle(v);
    paint(v);
    for (;;) {
        followClock(v);
        if (XPending(v.display) == 0) {
            pollfd wait{ConnectionNumber(v.display), POLLIN, 0};
            if (poll(&wait, 1, untilTimer()) == 0) {
                followClock(v);
                return PltIdle::Continue;
            }
            if (XPending(v.display) == 0)
                continue;
        }
        XEvent e;
        XNextEvent(v.display, &e);
        const POINT at{e.xbutton.x, e.xbutton.y};
        switch (e.type) {
        case Expose:
            paint(v);
            continue;
        case MapNotify:
            // With no window manager to give it, the keyboard would follow the pointer.
            XSetInputFocus(v.display, v.window, RevertToParent, CurrentTime);
            continue;
        case ButtonPress:
            holdModifiers(e.xbutton.state);
            if (e.xbutton.button == Button1)
                PLT_MouseInput(leftPress(v, e.xbutton), at);
            else if (e.xbutton.button == Button3)
                PLT_MouseInput(PltMouse::RightClick, at);
            return PltIdle::Continue;
        case ButtonRelease:
            if (e.xbutton.button == Button1)
                PLT_MouseInput(PltMouse::Release, at);
            return PltIdle::Continue;
        case MotionNotify:
            PLT_MouseInput(PltMouse::Move, {e.xmotion.x, e.xmotion.y});
            return PltIdle::Continue;
        case KeyPress: {
            char text[8] = {};
            KeySym key = 0;
            const int n = XLookupString(&e.xkey, text, sizeof text, &key, nullptr);
            holdModifiers(e.xkey.state);
            const bool command = (e.xkey.state & (ControlMask | Mod1Mask)) != 0;
            if (const UINT vk = virtualKey(key))
                PLT_KeyInput(vk);
            else if (command && ((key >= XK_a && key <= XK_z) || (key >= XK_0 && key <= XK_9)))
                PLT_KeyInput(static_cast<UINT>(key >= XK_a ? key - XK_a + 'A' : key));  // Alt+O, Ctrl+C
            else if (n == 1 && static_cast<unsigned char>(text[0]) >= 0x20 && static_cast<unsigned char>(text[0]) != 0x7F)
                PLT_CharInput(static_cast<WCHAR>(static_cast<unsigned char>(text[0])));
            return PltIdle::Continue;
        }
        case ClientMessage:
            if (static_cast<Atom>(e.xclient.data.l[0]) == v.closing) {
                v.open = false;
                PLT_CloseAllWindows();
                return PltIdle::Quit;
            }
            continue;
        default:
            continue;
        }
    }
}

// The display, opened once: a server started without -noreset (Xvfb's default) resets when its
// last client leaves, and a connection made meanwhile is refused or dropped. A second look after
// a first one that closed would meet the reset it caused; a server another program just left is
// waited for a while.
Display* openDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0)
        return nullptr;
    for (int attempt = 1;; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        if (attempt == kOpenAttempts)
            return nullptr;
        std::this_thread::sleep_for(kOpenPause);
    }
}

} // namespace

bool ZP_RunWithViewer(const std::function<ZpResult()>& sheet, ZpResult* result)
{
    Viewer v{};
    v.display = openDisplay();
    if (v.display == nullptr)
        return false;
    v.width = GetSystemMetrics(SM_CXSCREEN);
    v.height = GetSystemMetrics(SM_CYSCREEN);
    const int screen = DefaultScreen(v.display);
    v.window = XCreateSimpleWindow(v.display, RootWindow(v.display, screen), 0, 0, static_cast<unsigned>(v.width),
                                   static_cast<unsigned>(v.height), 0, BlackPixel(v.display, screen),
                                   WhitePixel(v.display, screen));
    XSelectInput(v.display, v.window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | StructureNotifyMask);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(v.display, v.window, &hints);
    v.closing = XInternAtom(v.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(v.display, v.window, &v.closing, 1);
    XMapWindow(v.display, v.window);
    v.pixels.resize(size_t(v.width) * v.height * 4);
    v.image = XCreateImage(v.display, DefaultVisual(v.display, screen), 24, ZPixmap, 0, v.pixels.data(),
                           static_cast<unsigned>(v.width), static_cast<unsigned>(v.height), 32, v.width * 4);
    v.open = true;
    v.pressDoubled = true;  // the first press starts no double click
    v.clockSet = std::chrono::steady_clock::now();
    retitle(v);
    PLT_SetIdleHook(onIdle, &v);
    const ZpResult r = sheet();
    PLT_SetIdleHook(nullptr, nullptr);
    v.image->data = nullptr;  // the pixels are the vector's
    XDestroyImage(v.image);
    XDestroyWindow(v.display, v.window);
    XCloseDisplay(v.display);
    *result = r;
    return true;
}
