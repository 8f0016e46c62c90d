/*
 * Keeps the windows: makes and destroys their records, orders them among their siblings, and
 * answers the system calls that read or change them. One table behind one mutex maps handles to
 * records and holds the classes and the top-level order; focus, activation and capture are kept
 * for each thread without a lock. The usual call goes through UI_Window, which turns away a handle
 * that is unknown or another thread's, then changes the record and tells the window through
 * UI_Send. A handler may destroy windows, which is what UiHold guards against, and the mutex is
 * never held while a message is sent.
 */
#include "Window.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "Controls.h"
#include "HandleSlots.h"
#include "Path.h"
#include "LastError.h"
#include "Message.h"
#include "Paint.h"
#include "System.h"
#include "WindowTable.h"

namespace {

constexpr int kCaptionHeight = 18;
constexpr int kDefaultWidth = 400;
constexpr int kDefaultHeight = 300;

// The mutex is not recursive: code that holds it uses windows.find and findClass directly, since
// UI_WindowAnyThread would lock it again. Classes are held by pointer, so a growing vector does
// not move a record that windows point to; a null slot is free for the next class.
struct Table {
    std::mutex mutex;
    HandleSlots<UiWindow> windows;
    std::vector<std::unique_ptr<UiClass>> classes;
    std::vector<HWND> topLevels;  // bottom of the Z order first
    int32_t live = 0;
};

// Never destroyed: windows may outlive the statics of the program that made them.
Table& table()
{
    static Table& t = *new Table;
    return t;
}

// Handles are kept and not records, so a window that died meanwhile shows as a failed lookup and
// not as a dangling pointer. Each thread has its own copy, hence no lock.
struct ThreadState {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    std::vector<HWND> wasActive;  // the windows active before, the last one latest
};

ThreadState& me()
{
    thread_local ThreadState state;
    return state;
}

DWORD myThread()
{
    thread_local const DWORD id = GetCurrentThreadId();
    return id;
}

std::atomic<PltUiDiagnosticHook> diagnosticHook{nullptr};

// A name may be a small number in place of a pointer. Null counts as one too, so where null needs
// its own answer it is tested first.
bool isAtom(LPCWSTR name)
{
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

// Class atoms are the table index + 0xC000, as the system numbers registered classes.
UiClass* findClass(LPCWSTR name)
{
    // The caller holds the table's mutex; the class list is read here without locking.
    Table& t = table();
    if (name == nullptr)
        return nullptr;
    if (isAtom(name)) {
        // 0xC002 gives index 2. Below 0xC000 the unsigned subtraction wraps to a huge number,
        // which the size test turns away; an emptied slot gives null.
        const uintptr_t index = reinterpret_cast<uintptr_t>(name) - 0xC000;
        return index < t.classes.size() ? t.classes[index].get() : nullptr;
    }
    for (auto& c : t.classes)
        if (c != nullptr && PLT_EqualNoCase(c->name, name))
            return c.get();
    return nullptr;
}

// Points on each side. The wider frame is tested first, because WS_CAPTION includes the bits of
// both WS_DLGFRAME and WS_BORDER, and a captioned window gets 3.
int frameWidth(const UiWindow& w)
{
    if (w.style & (WS_DLGFRAME | WS_THICKFRAME))
        return 3;
    return (w.style & WS_BORDER) ? 1 : 0;
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole mask keeps a window
// that has just one of them from getting a caption.
int captionHeight(const UiWindow& w)
{
    return (w.style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
}

// Takes out the first match, which is enough as a handle is listed once; a handle that is not
// there changes nothing.
void removeFrom(std::vector<HWND>& list, HWND handle)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == handle) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// Children keep their list top first; top-level windows bottom first.
void bringToTop(UiWindow& w)
{
    // A child's parent is of the same thread (CreateWindowExW takes no other), so child lists
    // change without the mutex. The top-level list is shared between threads and needs it.
    if (w.style & WS_CHILD) {
        UiWindow* parent = UI_WindowAnyThread(w.parent);
        if (parent == nullptr)
            return;
        removeFrom(parent->children, w.handle);
        parent->children.insert(parent->children.begin(), w.handle);
    } else {
        std::lock_guard<std::mutex> guard(table().mutex);
        removeFrom(table().topLevels, w.handle);
        table().topLevels.push_back(w.handle);
    }
}

// A child just below a sibling (after it in tab order), or at the bottom; a top-level window keeps
// its place.
void placeBelow(UiWindow& w, HWND after)
{
    UiWindow* parent = (w.style & WS_CHILD) ? UI_WindowAnyThread(w.parent) : nullptr;
    if (parent == nullptr || after == w.handle)
        return;
    std::vector<HWND>& order = parent->children;
    const auto at = std::find(order.begin(), order.end(), after);
    // Tested before anything is removed, so an unknown sibling leaves the order as it was.
    if (after != HWND_BOTTOM && at == order.end())
        return;
    removeFrom(order, w.handle);
    // The sibling is searched for again because the removal shifted the list and made the earlier
    // iterator invalid. With A, B, C and A placed below C, the removal leaves B, C and the insert
    // gives B, C, A.
    order.insert(after == HWND_BOTTOM ? order.end() : std::find(order.begin(), order.end(), after) + 1, w.handle);
}

// The part of a parent's client a window covers, in the parent's client points, made to
// repaint: what was under a window shows again when it hides, moves or dies.
void exposeUnder(UiWindow& w)
{
    // To be called while the old rectangle and WS_VISIBLE are still in the record: once the window
    // is marked hidden, nothing would be exposed. Top-level windows have surfaces of their own, so
    // there is nothing to repaint under them.
    if (!(w.style & WS_CHILD) || !(w.style & WS_VISIBLE))
        return;
    if (UiWindow* parent = UI_WindowAnyThread(w.parent))
        InvalidateRect(parent->handle, &w.rect, TRUE);
}

// Without an owner to go back to, the keyboard goes back to the window the user was in before:
// the last one active that is still shown and takes input.
HWND activeBefore(HWND leaving)
{
    // Entries are taken off as they are tried, so a window passed over here is also forgotten.
    std::vector<HWND>& before = me().wasActive;
    while (!before.empty()) {
        const HWND last = before.back();
        before.pop_back();
        const UiWindow* w = last != leaving ? UI_WindowAnyThread(last) : nullptr;
        if (w != nullptr && !w->dead && !w->dying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
            return last;
    }
    return nullptr;
}

// Clears this thread's focus and capture if they are at the window or anywhere below it. The state
// is emptied before WM_KILLFOCUS goes out, so a handler that calls GetFocus gets null. A lost
// capture sends no message.
void dropFocusWithin(UiWindow& w)
{
    ThreadState& s = me();
    for (HWND* state : {&s.focus, &s.capture}) {
        if (*state == nullptr)
            continue;
        if (*state == w.handle || IsChild(w.handle, *state)) {
            const HWND losing = *state;
            *state = nullptr;
            if (state == &s.focus)
                if (UiWindow* l = UI_WindowAnyThread(losing); l != nullptr && !l->dead)
                    UI_Send(l, WM_KILLFOCUS, 0, 0);
        }
    }
}

// Destroys a window and everything below it. WM_DESTROY reaches a parent before its children and
// WM_NCDESTROY after them, so a parent can still use its children in the first and finds them gone
// in the second. The dying flag makes DestroyWindow refuse the window when a handler calls it
// again.
void killRecord(UiWindow* w)
{
    UiHold hold(w);
    w->dying = true;
    UI_Send(w, WM_DESTROY, 0, 0);
    // A copy, because each child that dies takes itself out of the parent's list.
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        if (UiWindow* c = UI_WindowAnyThread(child); c != nullptr && !c->dying)
            killRecord(c);
    UI_Send(w, WM_NCDESTROY, 0, 0);
    UI_ForgetWindow(w->handle);
    UI_DropSurface(*w);
    if (w->style & WS_CHILD) {
        if (UiWindow* parent = UI_WindowAnyThread(w->parent))
            removeFrom(parent->children, w->handle);
    }
    // Locked only now, as the lookups above lock the mutex themselves. The hold was declared
    // earlier and is therefore released after the guard, so the record outlives the locked part.
    std::lock_guard<std::mutex> guard(table().mutex);
    Table& t = table();
    if (!(w->style & WS_CHILD))
        removeFrom(t.topLevels, w->handle);
    t.windows.remove(w->handle);
    --t.live;
    // Set last, once the handle is out of the table; from here on UI_Release may delete the
    // record.
    w->dead = true;
}

// The live count rises only if a handle was given out. On null the record still belongs to the
// caller, who deletes it.
HWND addToTable(UiWindow* w)
{
    std::lock_guard<std::mutex> guard(table().mutex);
    w->handle = table().windows.add(w);
    table().live += w->handle != nullptr;
    return w->handle;
}

bool contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// The record is deleted by the last hold to go, and only if the window died meanwhile. That lets a
// handler destroy its own window while callers further up the stack still have the record.
void UI_Release(UiWindow* w)
{
    if (--w->busy == 0 && w->dead)
        delete w;
}

// Text beyond 511 characters is cut off. Without a hook the message goes to stderr.
void UI_Diagnostic(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (PltUiDiagnosticHook hook = diagnosticHook.load())
        hook(text);
    else
        std::fprintf(stderr, "window fault: %s\n", text);
}

// The lock covers the lookup alone. The pointer is used after it is released, so the caller must
// see to it that the record lives on.
UiWindow* UI_WindowAnyThread(HWND window)
{
    std::lock_guard<std::mutex> guard(table().mutex);
    return table().windows.find(window);
}

// The gate for calls that work on a window of the calling thread. The two refusals differ in the
// last error: an unknown handle gives ERROR_INVALID_WINDOW_HANDLE, another thread's window
// ERROR_ACCESS_DENIED and a diagnostic that names the call.
UiWindow* UI_Window(HWND window, const char* call)
{
    UiWindow* w = UI_WindowAnyThread(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->thread != myThread()) {
        UI_Diagnostic("%s on window %p from thread %u; it belongs to thread %u", call, window,
                      static_cast<unsigned>(myThread()), static_cast<unsigned>(w->thread));
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return w;
}

// The client area measured from the window's own corner. A captioned window of 300 by 200 has a
// frame of 3 and a caption of 18, which gives 3, 21, 297, 197. A window smaller than its frame
// gets an empty area, never a negative one.
RECT UI_ClientInWindow(const UiWindow& w)
{
    const int b = frameWidth(w), c = captionHeight(w);
    const LONG width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    RECT r{b, b + c, width - b, height - b};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

bool UI_Mirrored(const UiWindow& w)
{
    return (w.exStyle & WS_EX_LAYOUTRTL) != 0;
}

// A child's rectangle is in its parent's client points, so the parent's screen place is worked out
// first, up to the top-level window. If a parent is gone the stored rectangle is returned
// unchanged.
RECT UI_ScreenRect(const UiWindow& w)
{
    if (!(w.style & WS_CHILD))
        return w.rect;
    const UiWindow* parent = UI_WindowAnyThread(w.parent);
    if (parent == nullptr)
        return w.rect;
    const RECT pw = UI_ScreenRect(*parent);
    const RECT pc = UI_ClientInWindow(*parent);
    const LONG left = pw.left + pc.left, top = pw.top + pc.top, right = pw.left + pc.right;
    // In a mirrored parent x runs leftwards from the client's right edge. With that edge at 500 on
    // the screen, a child from 10 to 60 lies from 440 to 490; left and right swap roles so that
    // left stays the smaller.
    if (UI_Mirrored(*parent))
        return {right - w.rect.right, top + w.rect.top, right - w.rect.left, top + w.rect.bottom};
    return {left + w.rect.left, top + w.rect.top, left + w.rect.right, top + w.rect.bottom};
}

// Null if a parent on the way up has no record any more. Owners are not followed, only parents.
UiWindow* UI_TopLevel(UiWindow* w)
{
    while (w != nullptr && (w->style & WS_CHILD))
        w = UI_WindowAnyThread(w->parent);
    return w;
}

// The part of the client that no ancestor cuts off, in points of the top-level window's surface,
// whose origin is the window's corner and not its client's. Siblings lying on top are not taken
// away.
RECT UI_VisibleClientInSurface(const UiWindow& w)
{
    UiWindow* top = UI_TopLevel(const_cast<UiWindow*>(&w));
    if (top == nullptr)
        return {0, 0, 0, 0};
    const RECT origin = top->rect;
    // Starts as good as unbounded, so the first intersection gives the window's own client. Half
    // the limits are used so that even this width, 2147483647, fits 32 bits.
    RECT visible{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    for (const UiWindow* at = &w; at != nullptr;
         at = (at->style & WS_CHILD) ? UI_WindowAnyThread(at->parent) : nullptr) {
        const RECT screen = UI_ScreenRect(*at);
        const RECT client = UI_ClientInWindow(*at);
        RECT r{screen.left + client.left - origin.left, screen.top + client.top - origin.top,
               screen.left + client.right - origin.left, screen.top + client.bottom - origin.top};
        visible = UI_Intersect(visible, r);
    }
    return visible;
}

// Unlike the visible part this is not clipped, so it can be negative when the window is moved out
// past the top-level window's left or top edge.
POINT UI_ClientOriginInSurface(const UiWindow& w)
{
    UiWindow* top = UI_TopLevel(const_cast<UiWindow*>(&w));
    const RECT screen = UI_ScreenRect(w);
    const RECT client = UI_ClientInWindow(w);
    if (top == nullptr)
        return {0, 0};
    return {screen.left + client.left - top->rect.left, screen.top + client.top - top->rect.top};
}

// A child shows only if every parent up to the top-level window is visible too; an owner's state
// does not count.
bool UI_ReallyVisible(const UiWindow& w)
{
    for (const UiWindow* at = &w; at != nullptr;
         at = (at->style & WS_CHILD) ? UI_WindowAnyThread(at->parent) : nullptr)
        if (!(at->style & WS_VISIBLE))
            return false;
    return true;
}

bool UI_Empty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Right and bottom edges lie outside a rectangle, so two that merely touch share nothing. Every
// empty result becomes 0,0,0,0, and intersecting that further stays empty.
RECT UI_Intersect(const RECT& a, const RECT& b)
{
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
           a.bottom < b.bottom ? a.bottom : b.bottom};
    if (UI_Empty(r))
        return {0, 0, 0, 0};
    return r;
}

// An empty rectangle is left out; otherwise 0,0,0,0 would stretch the result to the origin.
RECT UI_Union(const RECT& a, const RECT& b)
{
    if (UI_Empty(a))
        return b;
    if (UI_Empty(b))
        return a;
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
            a.bottom > b.bottom ? a.bottom : b.bottom};
}

// Adds the calling thread's windows to the list without clearing it: a parent before its children,
// top-level windows from the bottom up and children from the top down.
void UI_ThreadWindows(std::vector<HWND>* out)
{
    std::vector<HWND> tops;
    {
        // The order is copied so that the mutex is free again when the walk looks each window up.
        std::lock_guard<std::mutex> guard(table().mutex);
        tops = table().topLevels;
    }
    // The lambda gets itself as an argument, since it cannot name itself while it is being
    // defined.
    const auto walk = [&](auto&& self, HWND handle) -> void {
        UiWindow* w = UI_WindowAnyThread(handle);
        if (w == nullptr || w->thread != myThread())
            return;
        out->push_back(handle);
        for (HWND child : w->children)
            self(self, child);
    };
    for (HWND top : tops)
        walk(walk, top);
}

// Returns how many there are, not how many were written, so a call with null and 0 tells the size
// needed. Windows beyond the capacity are counted but not stored.
int32_t PLT_TopLevelWindows(HWND* windows, int32_t capacity)
{
    std::lock_guard<std::mutex> guard(table().mutex);
    int32_t n = 0;
    for (HWND top : table().topLevels) {
        // Looked up in the table directly: UI_WindowAnyThread would lock the mutex already held
        // here.
        const UiWindow* w = table().windows.find(top);
        if (w == nullptr || w->thread != myThread())
            continue;
        if (n < capacity && windows != nullptr)
            windows[n] = top;
        ++n;
    }
    return n;
}

int32_t PLT_LiveWindows()
{
    std::lock_guard<std::mutex> guard(table().mutex);
    return table().live;
}

void PLT_SetUiDiagnosticHook(PltUiDiagnosticHook hook)
{
    diagnosticHook.store(hook);
}

extern "C" {

// The name must be a real string, not an atom, and must not differ from a registered one by case
// alone. Returns 0 on failure, which no atom can be since they start at 0xC000.
ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXW) || wc->lpszClassName == nullptr ||
        isAtom(wc->lpszClassName) || wc->lpfnWndProc == nullptr || wc->cbWndExtra < 0 || wc->cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> guard(table().mutex);
    if (findClass(wc->lpszClassName) != nullptr) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_unique<UiClass>(UiClass{wc->lpszClassName, wc->style, wc->lpfnWndProc, wc->cbWndExtra,
                                               wc->hInstance, wc->hCursor, wc->hbrBackground});
    Table& t = table();
    // An emptied slot is used again before the list grows. The atom is the slot's index, so the
    // first class gets 0xC000 and the third 0xC002.
    for (size_t i = 0; i < t.classes.size(); ++i)
        if (t.classes[i] == nullptr) {
            t.classes[i] = std::move(c);
            return static_cast<ATOM>(0xC000 + i);
        }
    t.classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + t.classes.size() - 1);
}

// A class with live windows stays: they still read it.
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE)
{
    std::lock_guard<std::mutex> guard(table().mutex);
    Table& t = table();
    UiClass* c = findClass(name);
    if (c == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    // The windows of every thread are looked through, because the classes are shared between
    // threads.
    bool used = false;
    t.windows.forEach([&](const UiWindow* w) { used = used || w->cls == c; });
    if (used) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The slot is emptied and not erased: erasing it would shift the later classes and change
    // their atoms.
    for (auto& owned : t.classes)
        if (owned.get() == c)
            owned.reset();
    return TRUE;
}

// The name handed out points into the class record, so it is good only while the class stays
// registered. A null result pointer is reported as a class that was not found.
BOOL GetClassInfoExW(HINSTANCE, LPCWSTR name, WNDCLASSEXW* wc)
{
    std::lock_guard<std::mutex> guard(table().mutex);
    const UiClass* c = findClass(name);
    if (c == nullptr || wc == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    *wc = WNDCLASSEXW{sizeof(WNDCLASSEXW), c->style, c->proc, 0, c->wndExtra, c->instance, nullptr, c->cursor,
                      c->background, nullptr, c->name.c_str(), nullptr};
    return TRUE;
}

// Makes the record, enters it in the table and in its order list, and only then sends WM_NCCREATE
// and WM_CREATE, so the handlers can already use the handle. The parent must belong to the calling
// thread; for a window without WS_CHILD it only leads to the owner.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    UI_RegisterSystemClasses();
    const UiClass* cls;
    {
        std::lock_guard<std::mutex> guard(table().mutex);
        cls = findClass(className);
    }
    if (cls == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    UiWindow* parentRecord = nullptr;
    if (parent != nullptr) {
        parentRecord = UI_Window(parent, "CreateWindowExW");
        if (parentRecord == nullptr)
            return nullptr;
    } else if (style & WS_CHILD) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // A default x sets y to 0 as well, and a default width brings the default height with it,
    // whatever was passed for those.
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
        width = kDefaultWidth, height = kDefaultHeight;
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    // A child takes over right-to-left layout from a mirrored parent, unless the parent has
    // WS_EX_NOINHERITLAYOUT.
    if (parentRecord != nullptr && UI_Mirrored(*parentRecord) && !(parentRecord->exStyle & WS_EX_NOINHERITLAYOUT) &&
        (style & WS_CHILD))
        exStyle |= WS_EX_LAYOUTRTL;

    auto* w = new (std::nothrow) UiWindow{};
    if (w == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    w->thread = myThread();
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style;
    w->exStyle = exStyle;
    w->rect = {x, y, x + width, y + height};
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->redraw = true;
    // The last menu argument doubles as the child's id. An owner is stored as a top-level window,
    // even if the caller named one of its children.
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = reinterpret_cast<LONG_PTR>(menuOrId);
    } else if (parentRecord != nullptr) {
        w->owner = UI_TopLevel(parentRecord)->handle;
    }
    if (addToTable(w) == nullptr) {
        delete w;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A new child goes to the end of a list kept top first, so it lies lowest and tab order
    // follows creation. A new top-level window goes to the end of a list kept bottom first, so it
    // lies on top.
    if (style & WS_CHILD) {
        parentRecord->children.push_back(w->handle);
    } else {
        std::lock_guard<std::mutex> guard(table().mutex);
        table().topLevels.push_back(w->handle);
    }
    // Done before the first message, so that the surface exists when a handler runs.
    if (!(style & WS_CHILD))
        UI_CreateSurface(*w);

    const HWND handle = w->handle;
    UiHold hold(w);
    CREATESTRUCTW cs{param, instance, menuOrId, parent, height, width, y, x, static_cast<LONG>(style), title,
                     className, exStyle};
    // A 0 from WM_NCCREATE or a -1 from WM_CREATE gives the creation up. The hold is tested after
    // each, as the handler may have destroyed the window: WM_CREATE must not go to a dead one, and
    // a dead or dying one is not destroyed twice.
    if (UI_Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 || !hold.alive() ||
        UI_Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !hold.alive()) {
        if (hold.alive() && !w->dying)
            killRecord(w);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (w->style & WS_VISIBLE) {
        w->frame = true;
        UI_InvalidateWhole(*w, true);
        if (!(w->style & WS_CHILD))
            SetActiveWindow(handle);
    }
    // Painting and activation above can run handlers too, so the window may be gone by now.
    return hold.alive() ? handle : nullptr;
}

// Takes the window out of everything around it first (owned windows, the area it covers, focus,
// activation) and then ends the record. Returns FALSE for a window that is already being
// destroyed.
BOOL DestroyWindow(HWND window)
{
    UiWindow* w = UI_Window(window, "DestroyWindow");
    if (w == nullptr || w->dying)
        return FALSE;
    UiHold hold(w);
    // Owned windows go before their owner.
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> guard(table().mutex);
        for (HWND top : table().topLevels)
            if (const UiWindow* t = table().windows.find(top); t != nullptr && t->owner == window)
                owned.push_back(top);
    }
    // Runs on the collected list with the mutex free, since each of these calls locks it again and
    // changes the top-level list.
    for (HWND o : owned)
        DestroyWindow(o);
    // Comes before the record is ended, while the parent, the rectangle and the visible style are
    // still there to read.
    exposeUnder(*w);
    dropFocusWithin(*w);
    ThreadState& s = me();
    if (s.active == window) {
        // Emptied before another window is activated, so that SetActiveWindow neither sends this
        // one WM_ACTIVATE nor notes it as active before. The owner is first choice, then the last
        // window used.
        s.active = nullptr;
        if (UiWindow* owner = UI_WindowAnyThread(w->owner); owner != nullptr && !owner->dying)
            SetActiveWindow(owner->handle);
        else if (HWND back = activeBefore(window))
            SetActiveWindow(back);
    }
    killRecord(w);
    return TRUE;
}

// Answers for windows of any thread and without a diagnostic. A window stays valid during its
// WM_DESTROY and WM_NCDESTROY, as it leaves the table only after them.
BOOL IsWindow(HWND window)
{
    UiWindow* w = UI_WindowAnyThread(window);
    return w != nullptr && !w->dead ? TRUE : FALSE;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

// Negative indexes name fixed fields, others are byte offsets into the class's extra bytes. A
// result of 0 can be a stored value as well as a failure.
LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    UiWindow* w = UI_Window(window, "GetWindowLongPtrW");
    if (w == nullptr)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    default:
        break;
    }
    // The whole value must fit: with 8-byte values and 16 extra bytes, offset 8 is the last one
    // allowed, since 9 + 8 is 17.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value;
    // Copied byte by byte because the offset need not be aligned for a LONG_PTR.
    std::memcpy(&value, w->extra.data() + index, sizeof value);
    return value;
}

// Stores the value and returns the one before. GWLP_HWNDPARENT can be read but not set here: it
// falls through to the offset test and is refused as negative.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    UiWindow* w = UI_Window(window, "SetWindowLongPtrW");
    if (w == nullptr)
        return 0;
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is refused and the old one stays, so messages still have somewhere to
        // go.
        if (value == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        previous = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return previous;
    case GWLP_HINSTANCE:
        previous = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return previous;
    case GWLP_ID:
        previous = w->id;
        w->id = value;
        return previous;
    // Only the bits change: no message is sent and nothing is repainted. ShowWindow and
    // EnableWindow are the calls that do both.
    case GWL_STYLE:
        previous = static_cast<LONG>(w->style);
        w->style = static_cast<DWORD>(value);
        return previous;
    case GWL_EXSTYLE:
        previous = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        return previous;
    case GWLP_USERDATA:
        previous = w->userData;
        w->userData = value;
        return previous;
    default:
        break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&previous, w->extra.data() + index, sizeof previous);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    // The value before may be 0, which looks like a failure; a cleared last error lets the caller
    // tell them apart.
    SetLastError(ERROR_SUCCESS);
    return previous;
}

LONG GetWindowLongW(HWND window, int index)
{
    return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG SetWindowLongW(HWND window, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// Cuts the name to fit and always ends it with a zero: "Button" into a buffer of 4 gives "But" and
// returns 3.
int GetClassNameW(HWND window, LPWSTR buffer, int capacity)
{
    UiWindow* w = UI_Window(window, "GetClassNameW");
    if (w == nullptr || buffer == nullptr || capacity <= 0) {
        if (w != nullptr)
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const int n = static_cast<int>(w->cls->name.size()) < capacity - 1 ? static_cast<int>(w->cls->name.size())
                                                                        : capacity - 1;
    std::memcpy(buffer, w->cls->name.data(), static_cast<size_t>(n) * sizeof(WCHAR));
    buffer[n] = 0;
    return n;
}

// Names match without regard to case, and setting one again replaces its value. Names given as
// atoms are refused.
BOOL SetPropW(HWND window, LPCWSTR name, HANDLE value)
{
    UiWindow* w = UI_Window(window, "SetPropW");
    if (w == nullptr || name == nullptr || isAtom(name))
        return FALSE;
    for (auto& p : w->props)
        if (PLT_EqualNoCase(p.first, name)) {
            p.second = value;
            return TRUE;
        }
    w->props.emplace_back(name, value);
    return TRUE;
}

// Null means no such property, but also a property set to null.
HANDLE GetPropW(HWND window, LPCWSTR name)
{
    UiWindow* w = UI_Window(window, "GetPropW");
    if (w == nullptr || name == nullptr || isAtom(name))
        return nullptr;
    for (auto& p : w->props)
        if (PLT_EqualNoCase(p.first, name))
            return p.second;
    return nullptr;
}

// Hands the stored value back; whatever it refers to is left for the caller to free.
HANDLE RemovePropW(HWND window, LPCWSTR name)
{
    UiWindow* w = UI_Window(window, "RemovePropW");
    if (w == nullptr || name == nullptr || isAtom(name))
        return nullptr;
    for (size_t i = 0; i < w->props.size(); ++i)
        if (PLT_EqualNoCase(w->props[i].first, name)) {
            HANDLE value = w->props[i].second;
            w->props.erase(w->props.begin() + static_cast<std::ptrdiff_t>(i));
            return value;
        }
    return nullptr;
}

// The text goes through the window's procedure, so a control can react to it or keep it in its own
// way. The getters below ask by message for the same reason.
BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    UiWindow* w = UI_Window(window, "SetWindowTextW");
    if (w == nullptr)
        return FALSE;
    return UI_Send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int capacity)
{
    UiWindow* w = UI_Window(window, "GetWindowTextW");
    if (w == nullptr || buffer == nullptr || capacity <= 0)
        return 0;
    return static_cast<int>(UI_Send(w, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window)
{
    UiWindow* w = UI_Window(window, "GetWindowTextLengthW");
    return w != nullptr ? static_cast<int>(UI_Send(w, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

// For a window without WS_CHILD this is the owner; GetAncestor with GA_PARENT gives null there.
HWND GetParent(HWND window)
{
    UiWindow* w = UI_Window(window, "GetParent");
    if (w == nullptr)
        return nullptr;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND GetAncestor(HWND window, UINT flags)
{
    UiWindow* w = UI_Window(window, "GetAncestor");
    if (w == nullptr)
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        return (w->style & WS_CHILD) ? w->parent : nullptr;
    case GA_ROOT:
        return UI_TopLevel(w)->handle;
    // Climbs from owner to owner until a window has none. An owner may itself have an owner, as
    // with a box opened from a box.
    case GA_ROOTOWNER: {
        UiWindow* at = UI_TopLevel(w);
        while (UiWindow* owner = UI_WindowAnyThread(at->owner))
            at = UI_TopLevel(owner);
        return at->handle;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetWindow(HWND window, UINT relation)
{
    UiWindow* w = UI_Window(window, "GetWindow");
    if (w == nullptr)
        return nullptr;
    if (relation == GW_OWNER)
        return (w->style & WS_CHILD) ? nullptr : w->owner;
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    // Sibling order from the top of the Z order down.
    std::vector<HWND> order;
    // A child list is already top first. The top-level list is kept the other way round and is
    // copied in reverse; it is not limited to the calling thread's windows.
    if (w->style & WS_CHILD) {
        if (UiWindow* parent = UI_WindowAnyThread(w->parent))
            order = parent->children;
    } else {
        std::lock_guard<std::mutex> guard(table().mutex);
        order.assign(table().topLevels.rbegin(), table().topLevels.rend());
    }
    if (order.empty())
        return nullptr;
    // If the window is not listed, the index ends at the size, and both neighbour cases then
    // return null. GW_HWNDPREV is the one above: for a control just created, the sibling made
    // before it.
    size_t at = 0;
    while (at < order.size() && order[at] != window)
        ++at;
    switch (relation) {
    case GW_HWNDFIRST:
        return order.front();
    case GW_HWNDLAST:
        return order.back();
    case GW_HWNDNEXT:
        return at + 1 < order.size() ? order[at + 1] : nullptr;
    case GW_HWNDPREV:
        return at > 0 && at < order.size() ? order[at - 1] : nullptr;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// Looks at direct children only. If two share an id, the one higher in the order is found.
HWND GetDlgItem(HWND parent, int id)
{
    UiWindow* w = UI_Window(parent, "GetDlgItem");
    if (w == nullptr)
        return nullptr;
    for (HWND child : w->children)
        if (UiWindow* c = UI_WindowAnyThread(child); c != nullptr && c->id == id)
            return child;
    SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

int GetDlgCtrlID(HWND window)
{
    UiWindow* w = UI_Window(window, "GetDlgCtrlID");
    return w != nullptr && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

// True at any depth below the parent, but not for the window itself. The climb ends at the
// top-level window, so an owned window is not a child of its owner.
BOOL IsChild(HWND parent, HWND window)
{
    UiWindow* w = UI_Window(window, "IsChild");
    while (w != nullptr && (w->style & WS_CHILD)) {
        if (w->parent == parent)
            return TRUE;
        w = UI_WindowAnyThread(w->parent);
    }
    return FALSE;
}

// Every command but SW_HIDE shows the window; there is no minimized or maximized state. Returns
// whether it was visible before, not whether the call worked.
BOOL ShowWindow(HWND window, int command)
{
    UiWindow* w = UI_Window(window, "ShowWindow");
    if (w == nullptr)
        return FALSE;
    const BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    const bool show = command != SW_HIDE;
    // Nothing to change: no message, no repaint, and a window that is already visible is not
    // activated either.
    if (show == (was != 0))
        return was;
    UiHold hold(w);
    // Must come before the style changes, because exposeUnder ignores a window without WS_VISIBLE.
    if (!show)
        exposeUnder(*w);
    w->style = show ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
    UI_Send(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!hold.alive())
        return was;
    if (show) {
        w->frame = true;
        UI_InvalidateWhole(*w, true);
        if (!(w->style & WS_CHILD) && command != SW_SHOWNA)
            SetActiveWindow(window);
    } else {
        // A hidden window, or a child inside it, must not go on receiving the keyboard or a
        // captured mouse.
        dropFocusWithin(*w);
    }
    return was;
}

BOOL IsWindowVisible(HWND window)
{
    UiWindow* w = UI_Window(window, "IsWindowVisible");
    return w != nullptr && UI_ReallyVisible(*w) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, so FALSE also stands for one that was enabled
// already.
BOOL EnableWindow(HWND window, BOOL enable)
{
    UiWindow* w = UI_Window(window, "EnableWindow");
    if (w == nullptr)
        return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // Both sides say "enabled", one as asked and one as it is; if they agree no message is sent.
    if ((enable != 0) == (wasDisabled == 0))
        return wasDisabled;
    UiHold hold(w);
    w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
    UI_Send(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if (hold.alive())
        UI_InvalidateWhole(*w, true);
    return wasDisabled;
}

// Only the window's own style counts: a child of a disabled parent still answers TRUE.
BOOL IsWindowEnabled(HWND window)
{
    UiWindow* w = UI_Window(window, "IsWindowEnabled");
    return w != nullptr && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    UiWindow* w = UI_Window(window, "GetWindowRect");
    if (w == nullptr || rect == nullptr)
        return FALSE;
    *rect = UI_ScreenRect(*w);
    return TRUE;
}

// Always starts at 0,0, so right and bottom are the client's width and height.
BOOL GetClientRect(HWND window, RECT* rect)
{
    UiWindow* w = UI_Window(window, "GetClientRect");
    if (w == nullptr || rect == nullptr)
        return FALSE;
    const RECT c = UI_ClientInWindow(*w);
    *rect = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

// The rectangle is the stored one, so for a child it is in the parent's client points and not the
// screen's.
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement)
{
    UiWindow* w = UI_Window(window, "GetWindowPlacement");
    if (w == nullptr || placement == nullptr)
        return FALSE;
    *placement = WINDOWPLACEMENT{sizeof(WINDOWPLACEMENT), 0,
                                 static_cast<UINT>((w->style & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE),
                                 {-1, -1}, {-1, -1}, w->rect};
    return TRUE;
}

// Works out the new rectangle, stores it, settles the Z order and visibility, and sends WM_MOVE
// and WM_SIZE last, when all of that is in place. Returns TRUE even if a handler destroyed the
// window on the way.
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags)
{
    UiWindow* w = UI_Window(window, "SetWindowPos");
    if (w == nullptr)
        return FALSE;
    UiHold hold(w);
    const RECT old = w->rect;
    // Position and size are replaced separately: 10,10,60,30 moved to 20,15 with SWP_NOSIZE
    // becomes 20,15,70,35, and with SWP_NOMOVE only right and bottom change.
    RECT next = old;
    if (!(flags & SWP_NOMOVE))
        next = {x, y, x + (old.right - old.left), y + (old.bottom - old.top)};
    if (!(flags & SWP_NOSIZE)) {
        next.right = next.left + (width < 0 ? 0 : width);
        next.bottom = next.top + (height < 0 ? 0 : height);
    }
    const bool moved = next.left != old.left || next.top != old.top;
    const bool sized = (next.right - next.left) != (old.right - old.left) || (next.bottom - next.top) != (old.bottom - old.top);
    if (moved || sized) {
        // Has to see the old rectangle, so it runs before the new one is stored.
        if (!(flags & SWP_NOREDRAW))
            exposeUnder(*w);
        w->rect = next;
        // Only a top-level window has a surface, and that is made to the window's size. A mere
        // move keeps it.
        if (sized && !(w->style & WS_CHILD)) {
            UI_DropSurface(*w);
            UI_CreateSurface(*w);
        }
        if (!(flags & SWP_NOREDRAW)) {
            w->frame = true;
            UI_InvalidateWhole(*w, true);
        }
    }
    // HWND_TOP is null, so a caller that passes no sibling and leaves out SWP_NOZORDER raises the
    // window.
    if (!(flags & SWP_NOZORDER) && after == HWND_TOP)
        bringToTop(*w);
    else if (!(flags & SWP_NOZORDER))
        placeBelow(*w, after);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if ((flags & SWP_HIDEWINDOW) && hold.alive())
        ShowWindow(window, SW_HIDE);
    // Showing, hiding and activating send messages, so the window is checked before its record is
    // used again; the same goes for WM_SIZE after WM_MOVE.
    if (!hold.alive())
        return TRUE;
    if (moved)
        UI_Send(w, WM_MOVE, 0, MAKELPARAM(next.left, next.top));
    if (sized && hold.alive()) {
        const RECT c = UI_ClientInWindow(*w);
        UI_Send(w, WM_SIZE, 0, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    }
    return TRUE;
}

// The null sibling is not read as HWND_TOP because SWP_NOZORDER is always set.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    UiWindow* w = UI_Window(window, "ScreenToClient");
    if (w == nullptr || point == nullptr)
        return FALSE;
    const RECT s = UI_ScreenRect(*w), c = UI_ClientInWindow(*w);
    // Mirrored, x counts leftwards from the last pixel inside the client, hence the 1. With the
    // window at 100 and its client ending at 297 that pixel is 396: it becomes 0, and 390 becomes
    // 6.
    point->x = UI_Mirrored(*w) ? s.left + c.right - 1 - point->x : point->x - (s.left + c.left);
    point->y -= s.top + c.top;
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    UiWindow* w = UI_Window(window, "ClientToScreen");
    if (w == nullptr || point == nullptr)
        return FALSE;
    const RECT s = UI_ScreenRect(*w), c = UI_ClientInWindow(*w);
    // The mirrored formula is its own inverse, so it is the same one as in ScreenToClient: from 6
    // it gives 390 again.
    point->x = UI_Mirrored(*w) ? s.left + c.right - 1 - point->x : point->x + s.left + c.left;
    point->y += s.top + c.top;
    return TRUE;
}

// The point is in the parent's client points. Outside the client the answer is null, inside it but
// on no child the parent itself. Grandchildren are not looked at.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    UiWindow* w = UI_Window(parent, "ChildWindowFromPointEx");
    if (w == nullptr)
        return nullptr;
    const RECT c = UI_ClientInWindow(*w);
    if (!contains({0, 0, c.right - c.left, c.bottom - c.top}, point))
        return nullptr;
    // The list runs from the top down, so the first child that holds the point is the one seen
    // there.
    for (HWND child : w->children) {
        UiWindow* k = UI_WindowAnyThread(child);
        if (k == nullptr || ((flags & CWP_SKIPINVISIBLE) && !(k->style & WS_VISIBLE)) ||
            ((flags & CWP_SKIPDISABLED) && (k->style & WS_DISABLED)) ||
            ((flags & CWP_SKIPTRANSPARENT) && (k->exStyle & WS_EX_TRANSPARENT)))
            continue;
        if (contains(k->rect, point))
            return child;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

// Finds the window that mouse input at a screen point belongs to, among the calling thread's
// windows: first the topmost top-level window there, then child by child to the deepest. A
// disabled top-level window gives null and hides what lies below it, while a disabled child is
// skipped and the point falls to a sibling or the parent.
HWND WindowFromPoint(POINT point)
{
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> guard(table().mutex);
        tops.assign(table().topLevels.rbegin(), table().topLevels.rend());
    }
    for (HWND top : tops) {
        UiWindow* w = UI_WindowAnyThread(top);
        if (w == nullptr || w->thread != myThread() || !(w->style & WS_VISIBLE) || !contains(w->rect, point))
            continue;
        // A popup the mouse passes through (a tool tip) leaves it to the window below.
        if ((w->style & WS_POPUP) && UI_Send(w, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) == HTTRANSPARENT)
            continue;
        if (w->style & WS_DISABLED)
            return nullptr;
        // Down through the children under the point that take input.
        for (bool deeper = true; deeper;) {
            // Set again only when a child is entered, so the loop ends at the first window with no
            // fitting child.
            deeper = false;
            // Worked out anew at each level, as children's rectangles are in the client points of
            // their own parent.
            POINT local = point;
            ScreenToClient(w->handle, &local);
            for (HWND child : w->children) {
                UiWindow* k = UI_WindowAnyThread(child);
                if (k == nullptr || !(k->style & WS_VISIBLE) || (k->style & WS_DISABLED) ||
                    (k->exStyle & WS_EX_TRANSPARENT) || !contains(k->rect, local))
                    continue;
                const RECT s = UI_ScreenRect(*k);
                if (UI_Send(k, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) == HTTRANSPARENT ||
                    !contains(s, point))
                    continue;
                w = k;
                deeper = true;
                break;
            }
        }
        return w->handle;
    }
    return nullptr;
}

// Moves this thread's focus, activating the window's top-level window first if needed, and returns
// the window that had it when the call began. Null means a refusal, or that nothing had the focus.
HWND SetFocus(HWND window)
{
    ThreadState& s = me();
    const HWND old = s.focus;
    if (window == nullptr) {
        s.focus = nullptr;
        if (UiWindow* l = UI_WindowAnyThread(old); l != nullptr && !l->dead)
            UI_Send(l, WM_KILLFOCUS, 0, 0);
        return old;
    }
    UiWindow* w = UI_Window(window, "SetFocus");
    if (w == nullptr || (w->style & WS_DISABLED) || w->dying)
        return nullptr;
    if (old == window)
        return old;
    // A window under a disabled top-level (the owner of a modal box) takes no focus: taking it
    // would activate the owner over its own box.
    UiWindow* top = UI_TopLevel(w);
    if (top != nullptr && (top->style & WS_DISABLED))
        return nullptr;
    if (top != nullptr && s.active != top->handle)
        SetActiveWindow(top->handle);
    // The messages sent on the way may have destroyed the window: it is looked up again.
    const auto alive = [window] {
        UiWindow* again = UI_WindowAnyThread(window);
        return again != nullptr && !again->dead && !again->dying ? again : nullptr;
    };
    if (s.focus == window)  // activation put it there
        return old;
    if (alive() == nullptr)
        return nullptr;
    // The new focus is set first: a window losing it asks where it went.
    const HWND previous = s.focus;
    s.focus = window;
    if (UiWindow* l = UI_WindowAnyThread(previous); l != nullptr && !l->dead)
        UI_Send(l, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The window losing the focus may have passed it on or destroyed this one in its handler;
    // WM_SETFOCUS is sent only if the focus is still here.
    if (UiWindow* now = alive(); s.focus == window && now != nullptr)
        UI_Send(now, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return old;
}

HWND GetFocus(void)
{
    return me().focus;
}

HWND GetActiveWindow(void)
{
    return me().active;
}

// A child stands for its top-level window. Activating raises that window and sends WM_ACTIVATE
// with 0 to the old one before the one with 1 to the new. It does not set the focus itself.
HWND SetActiveWindow(HWND window)
{
    UiWindow* w = UI_Window(window, "SetActiveWindow");
    if (w == nullptr)
        return nullptr;
    w = UI_TopLevel(w);
    ThreadState& s = me();
    const HWND old = s.active;
    if (old == w->handle)
        return old;
    // Keeps each window in the history at most once and leaves the active one out. With A active
    // and B in the history, activating B removes both and then adds A, which leaves A alone.
    std::erase_if(s.wasActive, [&](HWND h) {
        const UiWindow* x = UI_WindowAnyThread(h);
        return h == old || h == w->handle || x == nullptr || x->dead;
    });
    if (old != nullptr)
        s.wasActive.push_back(old);
    // Set before any message goes out, so GetActiveWindow in a handler already gives the new
    // window.
    s.active = w->handle;
    // Another top-level's activation ends a capture held outside it (a box shown between a
    // button's press and its release).
    if (UiWindow* held = UI_WindowAnyThread(s.capture); held != nullptr && UI_TopLevel(held) != w)
        s.capture = nullptr;
    bringToTop(*w);
    if (UiWindow* o = UI_WindowAnyThread(old); o != nullptr && !o->dead) {
        o->frame = true;
        UI_InvalidateWhole(*o, false);
        UI_Send(o, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(w->handle));
    }
    // The old window's handler may have activated yet another window, which then has had its own
    // message.
    if (!w->dead && s.active == w->handle) {
        w->frame = true;
        UI_Send(w, WM_ACTIVATE, 1, reinterpret_cast<LPARAM>(old));
    }
    return old;
}

// Returns the window that held the capture before; that one is not told. The capture is this
// thread's alone.
HWND SetCapture(HWND window)
{
    UiWindow* w = UI_Window(window, "SetCapture");
    if (w == nullptr)
        return nullptr;
    const HWND old = me().capture;
    me().capture = window;
    return old;
}

HWND GetCapture(void)
{
    return me().capture;
}

BOOL ReleaseCapture(void)
{
    me().capture = nullptr;
    return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    static constexpr uintptr_t kIds[] = {32512, 32513, 32514, 32515, 32646, 32648, 32649, 32650, 32651};
    // The address of a byte in this array serves as the cursor's handle: different for each id and
    // the same on every call, with nothing for the caller to free.
    static BYTE cursors[sizeof kIds / sizeof kIds[0]];
    // Only the system cursors listed above can be loaded: no instance, and an id in place of a
    // name.
    if (instance != nullptr || !isAtom(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    for (size_t i = 0; i < sizeof kIds / sizeof kIds[0]; ++i)
        if (kIds[i] == reinterpret_cast<uintptr_t>(name))
            return &cursors[i];
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR old = me().cursor;
    me().cursor = cursor;
    return old;
}

HCURSOR GetCursor(void)
{
    return me().cursor;
}

// Fixed values, so layouts and pictures do not depend on the machine. Caption, border and dialog
// frame agree with what captionHeight and frameWidth take off a window; an index not listed gives
// 0.
int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return 1024;
    case SM_CYSCREEN:
        return 768;
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 16;
    default:
        return 0;
    }
}

// The classic scheme, fixed: pictures of the windows come out the same on every machine.
DWORD GetSysColor(int index)
{
    static constexpr COLORREF kColours[PLT_SYSTEM_COLOURS] = {
        RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
        RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
        RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
        RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
        RGB(236, 233, 216)};
    // An index outside the table gives 0, which is also the value for black.
    return index >= 0 && index < PLT_SYSTEM_COLOURS ? kColours[index] : 0;
}

}
