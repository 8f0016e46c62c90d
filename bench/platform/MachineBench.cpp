// The machine folder saved and loaded whole (one printer with its DEVMODE, printer-wide block and
// forms, 200 registry values): the aim is 10 ms for both. A tour's stop, the paint and PNG of a
// 560 x 520 sheet of controls: the aim is 20 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "Controls.h"
#include "Dialog.h"
#include "Machine.h"
#include "Message.h"
#include "Paint.h"
#include "Registry.h"
#include "Spooler.h"
#include "View.h"
#include "support/ScratchDir.h"

namespace {

// Measures two platform jobs: a save and load of the machine's whole state, and the repaint of a
// dialog with its PNG. seed fills the process-wide registry and printer list with fixed contents,
// which the first benchmark clears again when done. The second creates its sheet once and times
// only the painting and writing.
void seed()
{
    PLT_ClearRegistry();
    PLT_ClearPrinters();
    PltPrinter p;
    p.name = u"Bench Printer";
    p.configFile = u"\\opt\\zeph\\libzephui.so";
    p.devmode.assign(5576, 0x5A);
    p.data[u"printerdata"] = {REG_BINARY, std::vector<BYTE>(5432, 0xA5)};
    p.forms = {{FORM_BUILTIN, u"A4", {210000, 297000}, {0, 0, 210000, 297000}}};
    PLT_AddPrinter(p);
    for (int i = 0; i < 200; ++i) {
        // Ten keys with twenty names each, so all 200 pairs differ: i = 37 gives key H, name d
        // and, being odd, a text.
        const std::u16string key = u"Software\\Zeph\\Bench\\Key" + std::u16string(1, char16_t(u'A' + i % 10));
        const std::u16string name = u"Value" + std::u16string(1, char16_t(u'a' + i / 10));
        if (i % 2 == 0) {
            const DWORD v = static_cast<DWORD>(i);
            PLT_SetRegistryValue(HKEY_CURRENT_USER, key.c_str(), name.c_str(), REG_DWORD, &v, 4);
        } else {
            PLT_SetRegistryText(HKEY_CURRENT_USER, key.c_str(), name.c_str(), u"a setting's text");
        }
    }
}

void BM_MachineSaveAndLoad(benchmark::State& state)
{
    ScratchDir dir;
    seed();
    const std::string folder = dir.path("machine");
    for (auto _ : state) {
        // A failed save skips the load, so such an iteration would measure less.
        const bool ok = PLT_SaveMachine(folder, nullptr) && PLT_LoadMachine(folder, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    PLT_ClearRegistry();
    PLT_ClearPrinters();
}
BENCHMARK(BM_MachineSaveAndLoad)->Unit(benchmark::kMillisecond);

INT_PTR page(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

void BM_TourStopOfASheet(benchmark::State& state)
{
    // 560 x 520 pixels: 373 x 320 dialog units of the 8-point font.
    DlgTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.pointSize = 8;
    t.cx = 373;
    t.cy = 320;
    for (uint16_t i = 0; i < 60; ++i) {
        // Three columns and twenty rows: the last control, i = 59, is at (247, 292) and ends at
        // (357, 304), inside the sheet.
        const int16_t x = static_cast<int16_t>(7 + (i % 3) * 120), y = static_cast<int16_t>(7 + (i / 3) * 15);
        DlgItem item{WS_VISIBLE | WS_TABSTOP, 0, x, y, 110, 12, static_cast<uint16_t>(1000 + i), 0, u"Button", u"&Option"};
        item.style |= i % 2 == 0 ? BS_AUTOCHECKBOX : BS_PUSHBUTTON;
        t.items.push_back(item);
    }
    HWND sheet = PLT_CreateDialogIndirect(nullptr, t, nullptr, page, 0);
    ScratchDir dir;
    const std::string png = dir.path("stop.png");
    for (auto _ : state) {
        // Marks the whole sheet for painting; without it the message pump would have nothing to
        // repaint after the first round.
        InvalidateRect(sheet, nullptr, TRUE);
        PLT_PumpMessages();
        benchmark::DoNotOptimize(PLT_WriteWindowPng(sheet, png.c_str(), false));
    }
    DestroyWindow(sheet);
}
BENCHMARK(BM_TourStopOfASheet)->Unit(benchmark::kMillisecond);

} // namespace
