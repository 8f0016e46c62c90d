// A page-sized dialog of 60 controls (check boxes, radio buttons, push buttons, labels, group
// boxes) made from its template bytes, initialised (WM_INITDIALOG, the focus on the first tab
// stop) and destroyed: the aim is 1 ms.
#include <benchmark/benchmark.h>

#include "Controls.h"
#include "Dialog.h"

namespace {

std::vector<uint8_t> pageTemplate()
{
    DlgTemplate t;
    t.style = WS_POPUP | WS_CAPTION;
    t.pointSize = 8;
    t.cx = 250;
    t.cy = 180;
    for (uint16_t i = 0; i < 60; ++i) {
        const int16_t x = static_cast<int16_t>(7 + (i % 3) * 80), y = static_cast<int16_t>(7 + (i / 3) * 8);
        DlgItem item{WS_VISIBLE, 0, x, y, 75, 8, static_cast<uint16_t>(1000 + i), 0, u"Button", u"&Option"};
        switch (i % 6) {
        case 0: item.style |= BS_AUTOCHECKBOX | WS_TABSTOP; break;
        case 1: item.style |= BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP; break;
        case 2: item.style |= BS_PUSHBUTTON | WS_TABSTOP; break;
        case 3: item.style |= BS_GROUPBOX; break;
        default: item.className = u"Static"; item.text = u"A label of the page"; break;
        }
        t.items.push_back(item);
    }
    return DLG_Encode(t);
}

INT_PTR initialise(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

void BM_DialogFromTemplate(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = pageTemplate();
    for (auto _ : state) {
        DlgTemplate t;
        DLG_Decode(bytes.data(), static_cast<uint32_t>(bytes.size()), &t);
        HWND dialog = PLT_CreateDialogIndirect(nullptr, t, nullptr, initialise, 0);
        benchmark::DoNotOptimize(dialog);
        DestroyWindow(dialog);
    }
}
BENCHMARK(BM_DialogFromTemplate)->Unit(benchmark::kMicrosecond);

} // namespace
