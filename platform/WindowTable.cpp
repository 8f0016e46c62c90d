/*
 * Keeps a map from made-up handles to each window's parent and instance, and answers the window
 * queries from it. Every public function takes tableMutex once and then relies on find, which
 * takes no lock itself. A parent must exist when its child is made, and removal takes descendants
 * too, so parent chains end at a top-level window.
 */
#include "WindowTable.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace {

struct Window {
    HWND parent;
    HINSTANCE instance;
};

std::mutex tableMutex;
std::map<HWND, Window> windows;
// Handles rise by 0x10 from here, so the first two are 0x10010 and 0x10020.
uintptr_t nextHandle = 0x10010;

// Call with tableMutex held; the pointer is good only until that entry is erased.
const Window* find(HWND window)
{
    const auto found = windows.find(window);
    return found != windows.end() ? &found->second : nullptr;
}

}  // namespace

extern "C" BOOL IsWindow(HWND window)
{
    std::lock_guard<std::mutex> guard(tableMutex);
    return find(window) != nullptr ? TRUE : FALSE;
}

extern "C" HWND GetParent(HWND window)
{
    std::lock_guard<std::mutex> guard(tableMutex);
    const Window* w = find(window);
    return w != nullptr ? w->parent : nullptr;
}

extern "C" HWND GetAncestor(HWND window, UINT flags)
{
    std::lock_guard<std::mutex> guard(tableMutex);
    const Window* w = find(window);
    if (w == nullptr)
        return nullptr;
    if (flags == GA_PARENT)
        return w->parent;
    if (flags != GA_ROOT)
        return nullptr;
    // Climbs to the window without a parent; for a top-level window the body does not run and the
    // window itself is returned.
    while (w->parent != nullptr) {
        window = w->parent;
        w = find(window);
        if (w == nullptr)
            return nullptr;
    }
    return window;
}

extern "C" LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    std::lock_guard<std::mutex> guard(tableMutex);
    const Window* w = find(window);
    if (w == nullptr || index != GWLP_HINSTANCE)
        return 0;
    return reinterpret_cast<LONG_PTR>(w->instance);
}

HWND PLT_CreateTestWindow(HWND parent, HINSTANCE instance)
{
    std::lock_guard<std::mutex> guard(tableMutex);
    if (parent != nullptr && find(parent) == nullptr)
        return nullptr;
    HWND window = reinterpret_cast<HWND>(nextHandle);
    nextHandle += 0x10;
    windows[window] = Window{parent, instance};
    return window;
}

void PLT_DestroyTestWindow(HWND window)
{
    std::lock_guard<std::mutex> guard(tableMutex);
    if (windows.erase(window) == 0)
        return;
    // Children go with their parent, and theirs with them.
    bool removed = true;
    // A pass may orphan windows it has already visited, so passes repeat until one removes
    // nothing.
    while (removed) {
        removed = false;
        for (auto it = windows.begin(); it != windows.end();) {
            if (it->second.parent != nullptr && find(it->second.parent) == nullptr) {
                it = windows.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
    }
}
