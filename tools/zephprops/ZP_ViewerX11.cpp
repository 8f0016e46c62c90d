#include <algorithm>
#include <cstring>
#include <vector>

#include "DeviceContext.h"
#include "Message.h"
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
};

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
    case XK_Return: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_Tab: return VK_TAB;
    case XK_BackSpace: return VK_BACK;
    case XK_Delete: return VK_DELETE;
    case XK_Up: return VK_UP;
    case XK_Down: return VK_DOWN;
    case XK_Left: return VK_LEFT;
    case XK_Right: return VK_RIGHT;
    case XK_Home: return VK_HOME;
    case XK_End: return VK_END;
    case XK_F1: return VK_F1;
    default: return 0;
    }
}

// At every idle point: show the desktop, then wait for the person's next input.
PltIdle onIdle(void* data, bool)
{
    auto& v = *static_cast<Viewer*>(data);
    if (!v.open)
        return PltIdle::Quit;
    paint(v);
    for (;;) {
        XEvent e;
        XNextEvent(v.display, &e);
        const POINT at{e.xbutton.x, e.xbutton.y};
        switch (e.type) {
        case Expose:
            paint(v);
            continue;
        case ButtonPress:
            if (e.xbutton.button == Button1)
                PLT_MouseInput(PltMouse::Press, at);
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
            if (const UINT vk = virtualKey(key))
                PLT_KeyInput(vk);
            else if (n == 1 && static_cast<unsigned char>(text[0]) >= 0x20)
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

} // namespace

bool ZP_ViewerAvailable()
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    XCloseDisplay(d);
    return true;
}

ZpResult ZP_RunWithViewer(const std::function<ZpResult()>& sheet)
{
    Viewer v{};
    v.display = XOpenDisplay(nullptr);
    if (v.display == nullptr)
        return sheet();
    v.width = GetSystemMetrics(SM_CXSCREEN);
    v.height = GetSystemMetrics(SM_CYSCREEN);
    const int screen = DefaultScreen(v.display);
    v.window = XCreateSimpleWindow(v.display, RootWindow(v.display, screen), 0, 0, static_cast<unsigned>(v.width),
                                   static_cast<unsigned>(v.height), 0, BlackPixel(v.display, screen),
                                   WhitePixel(v.display, screen));
    XStoreName(v.display, v.window, "zephprops");
    XSelectInput(v.display, v.window, ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask);
    v.closing = XInternAtom(v.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(v.display, v.window, &v.closing, 1);
    XMapWindow(v.display, v.window);
    v.pixels.resize(size_t(v.width) * v.height * 4);
    v.image = XCreateImage(v.display, DefaultVisual(v.display, screen), 24, ZPixmap, 0, v.pixels.data(),
                           static_cast<unsigned>(v.width), static_cast<unsigned>(v.height), 32, v.width * 4);
    v.open = true;
    PLT_SetIdleHook(onIdle, &v);
    const ZpResult r = sheet();
    PLT_SetIdleHook(nullptr, nullptr);
    v.image->data = nullptr;  // the pixels are the vector's
    XDestroyImage(v.image);
    XDestroyWindow(v.display, v.window);
    XCloseDisplay(v.display);
    return r;
}
