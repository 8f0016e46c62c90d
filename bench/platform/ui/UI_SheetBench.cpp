// A five-page property sheet opened, every page visited (each made on its first show, with its
// kill-active and set-active) and OK pressed (kill-active and five applies), painting on the
// way; the pages only record their notifications. The aim is 20 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Controls.h"
#include "Loader.h"
#include "Path.h"
#include "PropertySheet.h"
#include "ZRS_Writer.h"

namespace {

// Five page templates of 30 controls each (check boxes, labels, push buttons), ids 300 to 304.
HMODULE pageModule()
{
    // Built on the first call and kept for the process. A failure is kept too: later calls return
    // the same null.
    static HMODULE module = [] {
        std::vector<ZrsItem> items;
        for (uint16_t page = 0; page < 5; ++page) {
            DlgTemplate t;
            t.style = WS_CHILD | DS_CONTROL;
            t.title = u"Page " + std::u16string(1, static_cast<char16_t>(u'1' + page));
            t.cx = 220;
            t.cy = 160;
            for (uint16_t i = 0; i < 30; ++i) {
                // Two columns of fifteen rows: control 29 lands at x 112, y 147 and ends at y 156,
                // within the page height of 160.
                const int16_t x = static_cast<int16_t>(7 + (i % 2) * 105), y = static_cast<int16_t>(7 + (i / 2) * 10);
                DlgItem item{WS_VISIBLE | WS_TABSTOP, 0, x, y, 100, 9, static_cast<uint16_t>(1000 + i), 0, u"Button",
                             u"&Setting"};
                // The remainder picks the kind: 0 a check box, 1 a label that replaces the whole
                // item and so loses its tab stop, 2 the plain push button as first set up.
                if (i % 3 == 0)
                    item.style |= BS_AUTOCHECKBOX;
                else if (i % 3 == 1)
                    item = {WS_VISIBLE, 0, x, y, 100, 9, static_cast<uint16_t>(1000 + i), 0, u"Static", u"A label"};
                t.items.push_back(item);
            }
            items.push_back({kResourceTypeDialog, static_cast<uint16_t>(300 + page), DLG_Encode(t)});
        }
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ZRS_Build(items, bytes, error))
            return static_cast<HMODULE>(nullptr);
        // The process id keeps two runs at the same time from writing the same file.
        const std::string path = "/tmp/zeph-sheet-bench-" + std::to_string(getpid()) + ".zrs";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        HMODULE loaded = LoadLibraryExW(PLT_HostPathToWindows(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        // The file goes as soon as it is loaded, so the module has to serve its templates without
        // opening this path again.
        std::remove(path.c_str());
        return loaded;
    }();
    return module;
}

std::vector<int> notifications;

INT_PTR pageProc(HWND page, UINT m, WPARAM, LPARAM lp)
{
    if (m == WM_INITDIALOG)
        return TRUE;
    if (m != WM_NOTIFY)
        return FALSE;
    // Only the code is kept, not the page it came from; the benchmark checks the count alone.
    notifications.push_back(static_cast<int>(reinterpret_cast<const NMHDR*>(lp)->code));
    // For a dialog procedure the answer to a notification travels in DWLP_MSGRESULT, and the TRUE
    // below says that it is set. Zero accepts: the page may be left, may become active, and its
    // apply succeeded.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    return TRUE;
}

// The user: each idle point visits the next page, then presses OK.
int visited;
PltIdle user(void*, bool)
{
    HWND sheet = GetActiveWindow();
    // Calls 1 to 5 select pages 0 to 4 and the next one presses OK, which ends the modal loop.
    if (visited < 5)
        SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(visited++), 0);
    else
        SendMessageW(sheet, WM_COMMAND, IDOK, 0);
    return PltIdle::Continue;
}

void BM_FivePageSheetVisitedAndConfirmed(benchmark::State& state)
{
    HMODULE module = pageModule();
    if (module == nullptr) {
        state.SkipWithError("the page templates cannot be built");
        return;
    }
    PROPSHEETPAGEW pages[5] = {};
    for (int i = 0; i < 5; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        pages[i].hInstance = module;
        pages[i].pszTemplate = MAKEINTRESOURCEW(300 + i);
        pages[i].pfnDlgProc = pageProc;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    // This flag makes the sheet read ppsp as an array of page structures instead of page handles.
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.pszCaption = u"Printer";
    header.nPages = 5;
    header.ppsp = pages;
    // Room for more than the 15 notifications of a run, so the vector does not grow while timed.
    notifications.reserve(64);
    // PropertySheetW does not return until the sheet closes, so the hook must be in place before
    // the loop: it is what drives the sheet to its end.
    PLT_SetIdleHook(user, nullptr);
    for (auto _ : state) {
        // The hook counts in this global, so without the reset a second sheet would get OK at once
        // and its pages would go unvisited.
        visited = 0;
        notifications.clear();
        const INT_PTR result = PropertySheetW(&header);
        // The 15 are one set-active on opening, a kill-active and a set-active for each of four
        // moves, then one kill-active and five applies for OK. Selecting page 0 first adds none,
        // as it is already showing.
        if (result != 1 || notifications.size() != 15) {
            state.SkipWithError("the sheet did not run its course");
            break;
        }
    }
    // Left installed, the hook would go on sending messages to whatever window is active in later
    // benchmarks.
    PLT_SetIdleHook(nullptr, nullptr);
}
BENCHMARK(BM_FivePageSheetVisitedAndConfirmed)->Unit(benchmark::kMillisecond);

} // namespace
