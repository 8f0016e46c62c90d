/*
 * Finds a control by id with a depth-first walk of window trees, and destroys top-level windows in
 * repeated snapshots of at most 64.
 */
#include "Screen.h"

namespace {

HWND findBelow(HWND parent, int id)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(c) == id)
            return c;
        // A child's whole subtree comes before its next sibling, which settles which duplicate id
        // wins.
        if (HWND below = findBelow(c, id))
            return below;
    }
    return nullptr;
}

} // namespace

HWND PLT_FindControl(int id)
{
    if (HWND active = GetActiveWindow())
        if (HWND found = findBelow(active, id))
            return found;
    HWND tops[64];
    const int32_t n = PLT_TopLevelWindows(tops, 64);
    for (int32_t i = (n < 64 ? n : 64) - 1; i >= 0; --i)
        if (HWND found = findBelow(tops[i], id))
            return found;
    return nullptr;
}

void PLT_CloseAllWindows()
{
    // Destroying a window may make others (a loop ending shows what it hid): a few rounds.
    for (int rounds = 0; rounds < 100; ++rounds) {
        HWND tops[64];
        const int32_t n = PLT_TopLevelWindows(tops, 64);
        if (n == 0)
            return;
        // Destroying one window can take others in the snapshot with it, hence the IsWindow test.
        for (int32_t i = 0; i < n && i < 64; ++i)
            if (IsWindow(tops[i]))
                DestroyWindow(tops[i]);
    }
}
