/*
 * Keeps a top-level window's picture in a cairo image that doubles as a GDI bitmap, and works out
 * which window paints next and where its drawing may land. Invalidation widens a window's update
 * rectangle and spreads to visible children; PLT_NextPaint walks the window trees for the first
 * one with work; BeginPaint takes the update away and answers a context clipped to it, which
 * EndPaint deletes. UpdateWindow sends WM_PAINT directly instead of waiting for the message loop.
 * Contexts draw into the top-level window's surface, so client and window points are shifted to
 * surface pixels first.
 */
#include "Paint.h"

#include <cairo.h>

#include <mutex>
#include <new>

#include "DeviceContext.h"
#include "GdiBlit.h"
#include "LastError.h"
#include "Message.h"
#include "View.h"
#include "WindowTable.h"

namespace {

// A top-level window's picture: a GDI bitmap whose pixels are a cairo image surface's.
struct WindowSurface {
    // Must stay the first member: destroySurface is handed the address of bitmap.base and casts it
    // back to the whole WindowSurface.
    GdiBitmap bitmap;
    cairo_surface_t* surface;
    cairo_t* cairo;
};

void destroySurface(GdiObject* object)
{
    auto* s = reinterpret_cast<WindowSurface*>(object);
    cairo_destroy(s->cairo);
    cairo_surface_destroy(s->surface);
    delete s;
}

// The client rectangle moved to its own origin: a client at {4, 23, 204, 123} in the window gives
// {0, 0, 200, 100}.
RECT clientOf(const UiWindow& w)
{
    const RECT c = UI_ClientInWindow(w);
    return {0, 0, c.right - c.left, c.bottom - c.top};
}

void invalidate(UiWindow& w, const RECT& rect, bool erase)
{
    const RECT r = UI_Intersect(rect, clientOf(w));
    if (UI_Empty(r))
        return;
    // Only bounds are kept: {0, 0, 10, 10} joined with {50, 50, 60, 60} becomes {0, 0, 60, 60}.
    w.update = UI_Union(w.update, r);
    w.erase = w.erase || erase;
    // Children are drawn over the parent: what the parent repaints under them, they repaint. The
    // parent repaints the whole bounds of its update, so every child under them repaints, not
    // only those under this rectangle.
    for (HWND child : w.children) {
        UiWindow* k = UI_WindowAnyThread(child);
        if (k != nullptr && (k->style & WS_VISIBLE) && !UI_Empty(UI_Intersect(k->rect, w.update)))
            invalidate(*k, clientOf(*k), erase);
    }
}

bool redrawOn(const UiWindow& w)
{
    // The climb stops at the first window without WS_CHILD, so a popup is not held back by its
    // owner's redraw flag.
    for (const UiWindow* at = &w; at != nullptr;
         at = (at->style & WS_CHILD) ? UI_WindowAnyThread(at->parent) : nullptr)
        if (!at->redraw)
            return false;
    return true;
}

bool needsPaint(const UiWindow& w)
{
    // A pending frame is enough even with an empty update, because BeginPaint is where WM_NCPAINT
    // gets sent.
    return (!UI_Empty(w.update) || w.frame) && !w.dying && UI_ReallyVisible(w) && redrawOn(w);
}

UiWindow* firstToPaint(UiWindow* w)
{
    // A hidden window, or one with redraw off, rules out its whole subtree, so its children are
    // not searched.
    if (w == nullptr || !(w->style & WS_VISIBLE) || !w->redraw)
        return nullptr;
    if (needsPaint(*w))
        return w;
    for (HWND child : w->children)
        if (UiWindow* found = firstToPaint(UI_WindowAnyThread(child)))
            return found;
    return nullptr;
}

// Logical client points to surface pixels.
RECT toSurface(const GdiTarget& t, const RECT& r)
{
    // Mirrored x counts from the right edge: with the area from 100 to 300, client 10..30 lands on
    // 270..290.
    if (t.mirrored)
        return {t.right - r.right, t.top + r.top, t.right - r.left, t.top + r.bottom};
    return {t.left + r.left, t.top + r.top, t.left + r.right, t.top + r.bottom};
}

HDC windowContext(UiWindow& w, bool whole, const RECT* cut)
{
    UiWindow* top = UI_TopLevel(&w);
    if (top == nullptr || top->surface == nullptr)
        return nullptr;
    const RECT screen = UI_ScreenRect(w);
    RECT area, clip;
    if (whole) {
        // Both rectangles are in screen points; subtracting the top-level window's corner gives
        // surface pixels.
        area = {screen.left - top->rect.left, screen.top - top->rect.top, screen.right - top->rect.left,
                screen.bottom - top->rect.top};
        clip = area;
        // A child's frame may not spill over its parent, so it is cut to the part of the parent's
        // client that shows.
        if (w.style & WS_CHILD)
            if (UiWindow* parent = UI_WindowAnyThread(w.parent))
                clip = UI_Intersect(clip, UI_VisibleClientInSurface(*parent));
    } else {
        const POINT origin = UI_ClientOriginInSurface(w);
        const RECT c = clientOf(w);
        area = {origin.x, origin.y, origin.x + c.right, origin.y + c.bottom};
        clip = UI_VisibleClientInSurface(w);
    }
    const bool mirrored = !whole && UI_Mirrored(w);
    // The cut comes in logical client points, so it goes through the same shift and mirroring as
    // the drawing before it meets the clip.
    if (cut != nullptr) {
        const GdiTarget frame{area.left, area.top, area.right, area.bottom, 0, 0, 0, 0, mirrored ? 1 : 0};
        clip = UI_Intersect(clip, toSurface(frame, *cut));
    }
    const int32_t a[4] = {area.left, area.top, area.right, area.bottom};
    const int32_t c[4] = {clip.left, clip.top, clip.right, clip.bottom};
    return GDI_CreateWindowContext(w.handle, top->surface, a, c, mirrored);
}

} // namespace

// Overwrites w.surface without releasing an earlier one, so UI_DropSurface has to come first when
// there is one. On failure w.surface is left as it was.
void UI_CreateSurface(UiWindow& w)
{
    const int width = w.rect.right - w.rect.left > 0 ? w.rect.right - w.rect.left : 1;
    const int height = w.rect.bottom - w.rect.top > 0 ? w.rect.bottom - w.rect.top : 1;
    auto* s = new (std::nothrow) WindowSurface{};
    if (s == nullptr)
        return;
    s->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    s->cairo = cairo_create(s->surface);
    // Cairo answers error objects rather than null, so destroySurface can release both even when
    // creation failed. The object is not yet registered with GDI here, hence the direct call.
    if (cairo_surface_status(s->surface) != CAIRO_STATUS_SUCCESS) {
        destroySurface(&s->bitmap.base);
        return;
    }
    cairo_set_antialias(s->cairo, CAIRO_ANTIALIAS_NONE);
    s->bitmap.base = {destroySurface, GDI_KIND_BITMAP, GDI_SELECT_BITMAP, 0, 0};
    s->bitmap.width = width;
    s->bitmap.height = height;
    s->bitmap.topDown = 1;
    s->bitmap.bitCount = 32;
    // Rows are stepped by cairo's own stride, not by a computed width times four, so that GDI and
    // cairo agree on where a row starts.
    s->bitmap.stride = cairo_image_surface_get_stride(s->surface);
    s->bitmap.bits = cairo_image_surface_get_data(s->surface);
    w.surface = GDI_AddObject(&s->bitmap.base);
}

void UI_DropSurface(UiWindow& w)
{
    if (w.surface != nullptr)
        DeleteObject(w.surface);
    w.surface = nullptr;
}

void UI_InvalidateWhole(UiWindow& w, bool erase)
{
    invalidate(w, clientOf(w), erase);
}

// Takes the frame's measures from the client's place in the window: a client at (3, 22) means a
// border of 3 and a caption from y 3 to 22. With the client at (0, 0) there is no frame to draw.
void UI_DrawFrame(UiWindow& w)
{
    const RECT client = UI_ClientInWindow(w);
    const LONG width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    if (client.left == 0 && client.top == 0)
        return;
    HDC dc = GetWindowDC(w.handle);
    if (dc == nullptr)
        return;
    // FillRect accepts a system colour index plus one in place of a brush; the one keeps colour 0
    // apart from a null handle.
    const auto brush = [](int index) { return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1)); };
    const LONG b = client.left;
    const RECT outer[4] = {{0, 0, width, 1}, {0, height - 1, width, height}, {0, 0, 1, height}, {width - 1, 0, width, height}};
    for (const RECT& r : outer)
        FillRect(dc, &r, brush(b == 1 ? COLOR_WINDOWFRAME : COLOR_3DDKSHADOW));
    if (b > 1) {
        // What is left of the border inside the outer one-pixel line, b - 1 pixels wide on each
        // side.
        const RECT inner[4] = {{1, 1, width - 1, b}, {1, height - b, width - 1, height - 1}, {1, 1, b, height - 1},
                               {width - b, 1, width - 1, height - 1}};
        for (const RECT& r : inner)
            FillRect(dc, &r, brush(COLOR_3DFACE));
    }
    if (client.top > b) {
        const bool active = GetActiveWindow() == w.handle;
        const RECT caption{b, b, width - b, client.top};
        FillRect(dc, &caption, brush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, b + 3, b + 1, w.text.c_str(), static_cast<int>(w.text.size()));
    }
    DeleteDC(dc);
}

HWND PLT_NextPaint(HWND filter)
{
    if (filter != nullptr) {
        UiWindow* w = UI_Window(filter, "GetMessageW");
        UiWindow* found = w != nullptr ? firstToPaint(w) : nullptr;
        return found != nullptr ? found->handle : nullptr;
    }
    // Kept between calls so that looking for paint work does not allocate each time.
    thread_local std::vector<HWND> tops(16);
    for (;;) {
        const int32_t n = PLT_TopLevelWindows(tops.data(), static_cast<int32_t>(tops.size()));
        if (n <= static_cast<int32_t>(tops.size())) {
            for (int32_t i = 0; i < n; ++i)
                if (UiWindow* found = firstToPaint(UI_WindowAnyThread(tops[static_cast<size_t>(i)])))
                    return found->handle;
            return nullptr;
        }
        // The count came back larger than the buffer, so the list is asked for again with room to
        // spare: 20 windows give 40 slots.
        tops.resize(static_cast<size_t>(n) * 2);
    }
}

extern "C" {

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    UiWindow* w = UI_Window(window, "BeginPaint");
    if (w == nullptr || paint == nullptr)
        return nullptr;
    UiHold hold(w);
    *paint = PAINTSTRUCT{};
    if (w->frame) {
        // Cleared before the send, so a frame change made by the handler is kept for the next
        // paint. The handler may also destroy the window, which is why hold is asked afterwards.
        w->frame = false;
        UI_Send(w, WM_NCPAINT, 1, 0);
        if (!hold.alive())
            return nullptr;
    }
    // Read after WM_NCPAINT, so anything its handler invalidated is part of this paint.
    const RECT update = w->update;
    const bool erase = w->erase;
    // Emptied before any drawing: GetMessageW would otherwise hand out WM_PAINT again, and what is
    // invalidated during the paint stays for the next one.
    w->update = {0, 0, 0, 0};
    w->erase = false;
    HDC dc = windowContext(*w, false, &update);
    if (dc == nullptr)
        return nullptr;
    paint->hdc = dc;
    paint->rcPaint = update;
    // A handler that answers 0 did not erase, and fErase tells the painter to do it.
    if (erase)
        paint->fErase = UI_Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 ? TRUE : FALSE;
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (UI_Window(window, "EndPaint") == nullptr || paint == nullptr)
        return FALSE;
    // The update was already taken in BeginPaint, so only the context is left to give back.
    return DeleteDC(paint->hdc);
}

HWND GetDesktopWindow()
{
    return nullptr;
}

HDC GetDC(HWND window)
{
    if (window == nullptr)
        return UI_ScreenContext();
    UiWindow* w = UI_Window(window, "GetDC");
    return w != nullptr ? windowContext(*w, false, nullptr) : nullptr;
}

HDC GetWindowDC(HWND window)
{
    UiWindow* w = UI_Window(window, "GetWindowDC");
    return w != nullptr ? windowContext(*w, true, nullptr) : nullptr;
}

int ReleaseDC(HWND, HDC dc)
{
    GdiContext* context = GDI_Context(dc);
    // A context with neither a window nor a bitmap of its own did not come from GetDC, so it is
    // refused and stays alive.
    if (context == nullptr || (context->window == nullptr && context->ownedBitmap == nullptr))
        return 0;
    return DeleteDC(dc) ? 1 : 0;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (window == nullptr) {
        std::vector<HWND> all;
        UI_ThreadWindows(&all);
        // Only windows without WS_CHILD are started from; invalidate reaches the children itself.
        for (HWND h : all)
            if (UiWindow* w = UI_WindowAnyThread(h); w != nullptr && !(w->style & WS_CHILD))
                invalidate(*w, clientOf(*w), erase != 0);
        return TRUE;
    }
    UiWindow* w = UI_Window(window, "InvalidateRect");
    if (w == nullptr)
        return FALSE;
    invalidate(*w, rect != nullptr ? *rect : clientOf(*w), erase != 0);
    return TRUE;
}

// The update is kept as its bounds: only a rectangle that covers them all validates it.
BOOL ValidateRect(HWND window, const RECT* rect)
{
    UiWindow* w = UI_Window(window, "ValidateRect");
    if (w == nullptr)
        return FALSE;
    // With an update of {10, 10, 50, 50}, validating {0, 0, 40, 60} changes nothing, since the
    // strip from 40 to 50 is not covered.
    if (rect == nullptr || (rect->left <= w->update.left && rect->top <= w->update.top &&
                            rect->right >= w->update.right && rect->bottom >= w->update.bottom)) {
        w->update = {0, 0, 0, 0};
        w->erase = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL)
{
    UiWindow* w = UI_Window(window, "GetUpdateRect");
    if (w == nullptr)
        return FALSE;
    if (rect != nullptr)
        *rect = w->update;
    return UI_Empty(w->update) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND window)
{
    UiWindow* w = UI_Window(window, "UpdateWindow");
    if (w == nullptr)
        return FALSE;
    UiHold hold(w);
    if (needsPaint(*w))
        UI_Send(w, WM_PAINT, 0, 0);
    if (!hold.alive())
        return TRUE;
    // A copy, because a child's paint handler may create or destroy windows and change the list
    // during the walk.
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        if (IsWindow(child))
            UpdateWindow(child);
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    if (dc == nullptr || rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top)
        return FALSE;
    const auto dot = [dc](int x, int y) {
        // The parity of x + y fixes the dots to the context's points, so a second call inverts
        // exactly the same pixels.
        if (((x + y) & 1) == 0)
            PatBlt(dc, x, y, 1, 1, DSTINVERT);
    };
    for (int x = rect->left; x < rect->right; ++x) {
        dot(x, rect->top);
        // In a rectangle one pixel high both edges are the same row, and inverting it twice would
        // leave nothing to see.
        if (rect->bottom - 1 > rect->top)
            dot(x, rect->bottom - 1);
    }
    // The corner rows are already done: for {0, 0, 4, 3} this loop visits only y 1, where (3, 1)
    // is inverted and (0, 1) is not.
    for (int y = rect->top + 1; y < rect->bottom - 1; ++y) {
        dot(rect->left, y);
        if (rect->right - 1 > rect->left)
            dot(rect->right - 1, y);
    }
    return TRUE;
}

}
