// The first page's settings summary as a refresh writes it: the paper line with the output
// side's detail and two cover lines, composed from the current option texts of lists the sheet
// already holds, into box 3854.
#include <benchmark/benchmark.h>

#include "BenchPageWindow.h"
#include "BenchSheetPrinter.h"
#include "Edit.h"
#include "ddm_Value.h"
#include "sum_Summary.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

// Extends the shared paper model so that the summary has its detail and cover lines to write. The
// default counts options from 1: default 2 of [826 915] selects 915, "Rear tray", and default 2 of
// [904 905] selects 905, "On", for both the front cover and the inserts.
std::string summaryModel()
{
    std::string text = paperModelNamed("summary");
    const auto replace = [&text](const std::string& from, const std::string& to) {
        // The searched text must match the base model to the letter. A miss gives npos, for which
        // replace throws std::out_of_range.
        text.replace(text.find(from), from.size(), to);
    };
    replace("record 4 265 { name \"Driver source\" control 2 default 1 options [826] }",
            "record 4 265 { name \"Driver source\" control 2 default 2 options [826 915] }\n"
            "  record 14 915 { name \"Rear tray\" value value 3 4 }\n"
            "  record 4 388 { name \"Face\" control 1 default 1 options [903] }\n"
            "  record 14 903 { name \"Face down [rear]\" value value 3 1 }\n"
            "  record 4 404 { name \"Front cover\" control 1 default 2 options [904 905] }\n"
            "  record 4 406 { name \"Inserts\" control 1 default 2 options [904 905] }\n"
            "  record 14 904 { name \"Off\" value value 8 0 }\n"
            "  record 14 905 { name \"On\" value value 8 1 }\n"
            "  record 4 407 { name \"Cover paper\" control 1 default 1 options [906] }\n"
            "  record 4 409 { name \"Insert paper\" control 1 default 1 options [906] }\n"
            "  record 14 906 { name \"Tray 2\" value value 3 2 }");
    return text;
}

void BM_BuildSettingsSummary(benchmark::State& state)
{
    if (!writeModel(summaryModel())) {
        state.SkipWithError("model");
        return;
    }
    SheetPrinter printer(u"Summary bench", "summary.ddd");
    if (!printer.ok) {
        state.SkipWithError("printer");
        return;
    }
    SheetContext sheet{};
    sheet.printer = printer.printer;
    sheet.context = printer.context;
    sheet.mayChange = 1;
    sheet.warningsShown = 1;
    sheet.capabilities[0] = 1u << 27;
    // The page has no control table: the summary goes into its box by control id, not through
    // rows.
    const PageRecord page{1, nullptr, nullptr};
    sheet.pageData = ui_CreateSheetPageData(&page, 1);
    const SettingsSet initial{printer.devmode.data(), printer.printerData.data(), 0, nullptr};
    UiContext* ui = ui_CreateUiContext(nullptr, &sheet, &initial, nullptr);
    HWND window = benchPageWindow(ui);
    // The box is a child of the page window under the id kSumSettingsBox, so it is found by that
    // id and destroyed together with the page window.
    CreateWindowExW(0, u"Edit", u"", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 200, 60, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSumSettingsBox)), nullptr, nullptr);
    // Written to the UI context's current settings, so it has to come after the context is
    // created.
    ddm_SetItemNumber(1834, ui->current.devmode, ui->current.printerData, 3);
    MessageContext context{};
    ui_FillMessageContext(&context, window, WM_NOTIFY, 1, kUiProcPage);
    // The first run acquires the option lists, as the page's first activation does.
    if (sum_BuildSettingsSummary(&context) != 1)
        state.SkipWithError("no summary");
    // When the first run has reported an error, this loop makes no pass, yet control still reaches
    // the clean-up below.
    for (auto _ : state)
        benchmark::DoNotOptimize(sum_BuildSettingsSummary(&context));
    // The message context is cleared while its window exists, and the page data and UI context go
    // only after the window. The printer, declared earlier, outlives them all.
    ui_ClearMessageContext(&context);
    DestroyWindow(window);
    ui_FreeSheetPageData(&sheet.pageData);
    ui_FreeUiContext(&ui);
}
BENCHMARK(BM_BuildSettingsSummary)->Unit(benchmark::kMicrosecond);

}  // namespace
