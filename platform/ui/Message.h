// Messages: SendMessageW runs the receiver's procedure at once; PostMessageW queues on the
// receiver's thread. GetMessageW takes posted messages first, then paints, then due timers; with
// none of them it is idle: it calls the thread's idle hook (a test session hands over there) or,
// without one, fails (-1) with a diagnostic, as no one could ever wake it. Timers run on the test
// clock, which only PLT_AdvanceClock moves. Input arrives through the PLT_* input calls, which do
// what a user's mouse and keyboard do to the window under the point or to the focus.
#pragma once
#include "Window.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTBORDER = 18;
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;

constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F4 = 0x73;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr int HELPINFO_WINDOW = 1;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
static_assert(sizeof(MSG) == (sizeof(void*) == 8 ? 48 : 28));

struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
static_assert(sizeof(HELPINFO) == (sizeof(void*) == 8 ? 40 : 28));

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);

constexpr WORD LOWORD(uintptr_t v)
{
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t v)
{
    return static_cast<WORD>(v >> 16 & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(int low, int high)
{
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(low) | static_cast<DWORD>(static_cast<WORD>(high)) << 16));
}
constexpr int GET_X_LPARAM(LPARAM v)
{
    return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(v)));
}
constexpr int GET_Y_LPARAM(LPARAM v)
{
    return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(v)));
}

extern "C" {
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int code);
// 1 a message, 0 WM_QUIT, -1 a fault (a stale window filter, or idle with nothing to wake it).
BOOL GetMessageW(MSG* msg, HWND filter, UINT first, UINT last);
BOOL PeekMessageW(MSG* msg, HWND filter, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);
// Milliseconds of the test clock.
DWORD GetTickCount(void);
}

// What the idle hook answers: go on looking (something may have arrived), or quit the loop.
enum class PltIdle { Continue, Quit };
// Called on the thread whose GetMessageW is idle; busy is true when the loop took more than
// the busy limit's messages since it last idled (a loop that never idles).
using PltIdleHook = PltIdle (*)(void* data, bool busy);
void PLT_SetIdleHook(PltIdleHook hook, void* data);
// Someone waits at this thread's idle points (a test session): a modal loop may wait for them.
bool PLT_HasIdleHook();
// Messages a loop may take between two idle points before the hook hears busy; 0 none.
void PLT_SetBusyLimit(uint32_t messages);
// Runs the thread's messages until the window is gone or WM_QUIT arrives: the modal loop. The
// WM_QUIT is left in the queue for an outer loop, as a nested loop must.
void PLT_RunModalLoop(HWND window);
// Takes and dispatches what is ready (posted messages, paints, due timers) until nothing is.
void PLT_PumpMessages();
// Advances the test clock; timers fall due on the next look.
void PLT_AdvanceClock(DWORD milliseconds);
// The earliest due time of the thread's timers, false when it has none.
bool PLT_NextTimerDue(DWORD* due);

// Input as a user gives it, on the UI thread: the mouse at a screen point goes to the capture or
// to the window under the point (WM_SETCURSOR, then the mouse messages, posted); keys go to the
// focus (posted; TranslateMessage makes the characters, F1 asks for help); with Alt held
// (PLT_SetKeyDown) a key comes as WM_SYSKEYDOWN and its character as WM_SYSCHAR.
// Press and Release are the halves of a click, for a drag with moves between them.
// SecondPress is the second press of a double click made of two presses (a viewer's): the
// system gives it as WM_LBUTTONDBLCLK where the window's class asks for double clicks.
enum class PltMouse { Move, Click, RightClick, DoubleClick, Press, Release, SecondPress };
// The window that received it, or null when nothing was under the point.
HWND PLT_MouseInput(PltMouse kind, POINT screen);
void PLT_KeyInput(UINT virtualKey);
void PLT_CharInput(WCHAR character);

// The last messages sent or dispatched on the calling thread, oldest first.
struct PltTracedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    BOOL posted;
};
constexpr int32_t PLT_TRACE_LENGTH = 50;
int32_t PLT_RecentMessages(PltTracedMessage* out, int32_t capacity);
// A readable line for one traced message: class, id, message name or number, parameters.
void PLT_DescribeMessage(const PltTracedMessage& m, char* out, size_t capacity);
