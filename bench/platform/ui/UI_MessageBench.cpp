// The window services on the paths a page takes most: messages sent through a three-deep
// subclass chain (100,000 a run; the aim is 20 ms), and invalidating and repainting a
// 560 x 520 page with 60 controls whose painting does nothing but validate (the platform's own
// time, 2 ms at most).
#include <benchmark/benchmark.h>

#include "Message.h"
#include "Paint.h"
#include "Window.h"

namespace {

// Two benchmarks share one window class, whose base procedure answers WM_USER with its wParam and
// validates on WM_PAINT. The first replaces the window's procedure three times, so each sent
// message passes through three wrappers before it reaches the base. The second pumps paints for a
// page and its child windows. Each ends with a check that the work happened and reports an error
// if it did not.
WNDPROC chained[3];

template <int N>
LRESULT subclass(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return CallWindowProcW(chained[N], w, m, wp, lp) + 1;
}

LRESULT base(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER)
        return static_cast<LRESULT>(wp);
    // BeginPaint validates the update region; without it the region would stay dirty and WM_PAINT
    // would keep coming.
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

void registerOnce()
{
    static const bool done = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = base;
        wc.lpszClassName = u"BenchWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)done;
}

void BM_SendThroughThreeSubclasses(benchmark::State& state)
{
    registerOnce();
    HWND w = CreateWindowExW(0, u"BenchWindow", u"", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    const WNDPROC procs[3] = {subclass<0>, subclass<1>, subclass<2>};
    // SetWindowLongPtrW returns the procedure it replaces, so chained[0] is base, chained[1] is
    // subclass<0> and chained[2] is subclass<1>. A message runs 2, 1, 0, base, and a wParam of 5
    // comes back as 8.
    for (int i = 0; i < 3; ++i)
        chained[i] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procs[i])));
    LRESULT sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i)
            sum += SendMessageW(w, WM_USER, static_cast<WPARAM>(i & 7), 0);
        benchmark::DoNotOptimize(sum);
    }
    if (sum == 0)
        state.SkipWithError("the chain answered nothing");
    DestroyWindow(w);
}
BENCHMARK(BM_SendThroughThreeSubclasses)->Unit(benchmark::kMillisecond);

void BM_InvalidateAndRepaintAPageOfSixtyControls(benchmark::State& state)
{
    registerOnce();
    HWND page = CreateWindowExW(0, u"BenchWindow", u"page", WS_VISIBLE, 0, 0, 560, 520, nullptr, nullptr, nullptr,
                                nullptr);
    // Six columns by ten rows: control 59 sits at 460, 460 and ends at 540, 500, inside the page.
    for (int i = 0; i < 60; ++i)
        CreateWindowExW(0, u"BenchWindow", u"", WS_CHILD | WS_VISIBLE, 10 + (i % 6) * 90, 10 + (i / 6) * 50, 80, 40,
                        page, reinterpret_cast<HMENU>(static_cast<intptr_t>(1000 + i)), nullptr, nullptr);
    // The first paint after creation is pumped here, outside the timing.
    PLT_PumpMessages();
    for (auto _ : state) {
        InvalidateRect(page, nullptr, FALSE);
        PLT_PumpMessages();
    }
    RECT r;
    if (GetUpdateRect(page, &r, FALSE))
        state.SkipWithError("the page was left unpainted");
    DestroyWindow(page);
}
BENCHMARK(BM_InvalidateAndRepaintAPageOfSixtyControls)->Unit(benchmark::kMicrosecond);

} // namespace
