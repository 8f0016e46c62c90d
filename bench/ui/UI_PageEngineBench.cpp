// The page engine's two hot paths: a WM_COMMAND through a page procedure to its row in a table of
// 60 (no change reported, so no refresh), and initialising a page of 60 rows bound to 100 items
// whose option lists the sheet already holds, with the WM_INITDIALOG broadcast, then releasing it.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchPageWindow.h"
#include "Memory.h"
#include "ddm_OptionList.h"
#include "ui_List.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_PageData.h"
#include "ui_PageInit.h"
#include "ui_Routing.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_UiContext.h"

namespace {

constexpr LONG kRows = 60;
constexpr LONG kItems = 100;
constexpr LONG kPageId = 30;

LONG_PTR quiet(MessageContext*, UINT, WPARAM, LPARAM, const ControlRecord*, const void*)
{
    return 0;
}

// A sheet of one page of 60 rows: rows 0-39 bind two items each, rows 40-59 one; the sheet holds
// a four-entry list of every item.
struct BenchSheet {
    BenchSheet()
    {
        for (LONG i = 0; i < kItems; ++i)
            items.push_back(BoundItem{static_cast<WORD>(1000 + i), 3});
        LONG next = 0;
        for (LONG r = 0; r < kRows; ++r) {
            const LONG count = r < 40 ? 2 : 1;
            rows.push_back(ControlRecord{2000 + r, count, &items[next], 7, quiet, nullptr, kUiNone, kUiNone, nullptr});
            next += count;
        }
        controls = ControlSet{rows.data(), kRows, 0, nullptr, nullptr, 0};
        const PageRecord page{kPageId, &controls, nullptr};
        sheet.warningsShown = 1;
        sheet.mayChange = 1;
        sheet.pageData = ui_CreateSheetPageData(&page, 1);
        SettingsSet initial{};
        ui_InitSettingsSet(&initial);
        ui = ui_CreateUiContext(nullptr, &sheet, &initial, nullptr);
        ui_FreeSettingsSet(&initial);
        for (const BoundItem& item : items) {
            auto* list = static_cast<DdmOptionList*>(GlobalAlloc(GPTR, sizeof(DdmOptionList)));
            *list = DdmOptionList{item.id, nullptr, 2, 2, 4, nullptr};
            auto* entry = static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
            *entry = OptionListCacheEntry{item.id, list, 1};
            ui_ListAdd(sheet.pageData->optionLists, item.id, kUiListAnySubKey, entry);
        }
        window = benchPageWindow(ui);
    }
    ~BenchSheet()
    {
        DestroyWindow(window);
        ui_FreeSheetPageData(&sheet.pageData);
        ui_FreeUiContext(&ui);
    }

    std::vector<BoundItem> items;
    std::vector<ControlRecord> rows;
    ControlSet controls{};
    SheetContext sheet{};
    UiContext* ui = nullptr;
    HWND window = nullptr;
};

void BM_CommandThroughSixtyRows(benchmark::State& state)
{
    BenchSheet bench;
    // The last row: the search runs the whole table.
    const WPARAM command = static_cast<WPARAM>(2000 + kRows - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ui_PageProcedure(bench.window, WM_COMMAND, command, 0, kPageId, kUiProcPage));
}
BENCHMARK(BM_CommandThroughSixtyRows);

void BM_InitialiseSixtyRowsOfCachedItems(benchmark::State& state)
{
    BenchSheet bench;
    for (auto _ : state) {
        MessageContext context{};
        ui_FillMessageContext(&context, bench.window, WM_INITDIALOG, kPageId, kUiProcPage);
        if (!ui_InitPageControls(&context, bench.window, bench.rows.data(), kRows)) {
            state.SkipWithError("initialisation failed");
            break;
        }
        benchmark::DoNotOptimize(
            ui_BroadcastToControls(&context, WM_INITDIALOG, 0, 0, bench.rows.data(), kRows, 0));
        ui_ReleasePageControls(bench.window, bench.rows.data(), kRows);
    }
}
BENCHMARK(BM_InitialiseSixtyRowsOfCachedItems)->Unit(benchmark::kMicrosecond);

}  // namespace
