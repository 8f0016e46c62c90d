// The lists of the pages: a sorted list box filled with 1,000 entries and their item data (a
// refill of a long option list; the aim is 5 ms), and an owner-drawn list of 20 shown entries
// invalidated and painted again, the owner drawing nothing (the platform's own time, 1 ms at
// most).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ListBox.h"
#include "Message.h"
#include "Paint.h"
#include "Window.h"

namespace {

constexpr int kEntryHeight = 16;

LRESULT owner(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_MEASUREITEM) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = kEntryHeight;
        return TRUE;
    }
    if (m == WM_DRAWITEM)
        return TRUE;
    return DefWindowProcW(w, m, wp, lp);
}

HWND makeOwner()
{
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = owner;
        wc.lpszClassName = u"ListBenchOwner";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExW(0, u"ListBenchOwner", u"", WS_VISIBLE, 0, 0, 300, 400, nullptr, nullptr, nullptr, nullptr);
}

// Entry texts in an order that is not sorted: "Option 0731" and the like, mixed case.
std::vector<std::u16string> entries()
{
    std::vector<std::u16string> out;
    uint32_t x = 12345;
    for (int i = 0; i < 1000; ++i) {
        x = x * 1103515245u + 12345u;
        std::u16string t = (x >> 16) & 1 ? u"option " : u"Option ";
        for (uint32_t v = (x >> 8) % 10000, k = 0; k < 4; ++k, v /= 10)
            t.insert(t.begin() + 7, static_cast<char16_t>(u'0' + v % 10));
        out.push_back(t);
    }
    return out;
}

void BM_FillASortedListOfAThousand(benchmark::State& state)
{
    HWND parent = makeOwner();
    HWND list = CreateWindowExW(0, u"ListBox", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, 0, 0,
                                200, 300, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(100)), nullptr, nullptr);
    const std::vector<std::u16string> texts = entries();
    for (auto _ : state) {
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        for (size_t i = 0; i < texts.size(); ++i) {
            const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i].c_str()));
            SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
        }
    }
    if (SendMessageW(list, LB_GETCOUNT, 0, 0) != 1000)
        state.SkipWithError("the list lost entries");
    DestroyWindow(parent);
}
BENCHMARK(BM_FillASortedListOfAThousand)->Unit(benchmark::kMicrosecond);

void BM_RepaintAnOwnerDrawnListOfTwenty(benchmark::State& state)
{
    HWND parent = makeOwner();
    HWND list = CreateWindowExW(0, u"ListBox", nullptr, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0,
                                200, 20 * kEntryHeight, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(100)),
                                nullptr, nullptr);
    for (int i = 0; i < 40; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"An entry"));
    SendMessageW(list, LB_SETCURSEL, 3, 0);
    PLT_PumpMessages();
    for (auto _ : state) {
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
    }
    RECT r;
    if (GetUpdateRect(list, &r, FALSE))
        state.SkipWithError("the list was left unpainted");
    DestroyWindow(parent);
}
BENCHMARK(BM_RepaintAnOwnerDrawnListOfTwenty)->Unit(benchmark::kMicrosecond);

} // namespace
