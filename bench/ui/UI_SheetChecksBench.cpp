// The checks a sheet runs as it opens: the settings check on the generated model of about 1 MB
// (every item with options and rule lists), and the warning texts of 21 user papers whose
// stored margins no longer fit; and a change of one item on a page of 60 rows of that model
// through its constraint check, the write and the refresh of the page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchGeneratedModel.h"
#include "BenchSheetPrinter.h"
#include "DDC_Compiler.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "Spooler.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "reg_PaperMargins.h"
#include "support/PaperModel.h"
#include "support/ScratchDir.h"
#include "ui_SettingsCheck.h"
#include "ui_Text.h"
#include "ui_Warnings.h"
#include "util_Module.h"
#include "BenchPageWindow.h"
#include "ddm_Groups.h"
#include "ui_Change.h"
#include "ui_ControlState.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_PageInit.h"
#include "ui_Refresh.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "User.h"

namespace {

// The answer is kept from the last iteration and looked at only after the loop, so the timed part
// holds nothing but the two copies, the check and the release of its text.
void BM_CheckCurrentSettings(benchmark::State& state)
{
    size_t items = 0;
    if (!writeModel(benchGeneratedModel(&items))) {
        state.SkipWithError("model");
        return;
    }
    SheetPrinter sheet(u"Sheet bench", "bench.ddd");
    if (!sheet.ok) {
        state.SkipWithError("printer");
        return;
    }
    // The check gets writable buffers, so it works on copies and the sheet's own settings stay as
    // the source they are restored from.
    std::vector<BYTE> devmode = sheet.devmode;
    std::vector<BYTE> printerData = sheet.printerData;
    HMODULE resources = util_GetResourceModule();
    int answer = 0;
    for (auto _ : state) {
        // Restoring both buffers makes each iteration check the same settings, whatever the one
        // before left in them. The two copies count towards the measured time.
        std::memcpy(devmode.data(), sheet.devmode.data(), devmode.size());
        std::memcpy(printerData.data(), sheet.printerData.data(), printerData.size());
        // Reset on each pass, so that the release below frees this pass's text or null, not an
        // address already freed.
        LPWSTR text = nullptr;
        answer = ui_CheckCurrentSettings(1, resources, sheet.printer, sheet.context, devmode.data(), printerData.data(),
                                         kUiStringConstraintText, nullptr, &text);
        GlobalFree(text);
    }
    if (answer == kUiCheckFailed)
        state.SkipWithError("the check failed");
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_CheckCurrentSettings)->Unit(benchmark::kMillisecond);

// Item 8 offers the user size and the 20 custom slots; each slot is 10 x 20 mm, too small for
// the margins stored for it.
std::string marginModel()
{
    std::string options;
    std::string records;
    // Three numbers run in step with k: option 800 + k, its paper record 600 + k and the paper
    // code. For k = 3 that is option 803, which refers to record 603 and carries the code of
    // custom slot 2; k = 0 is the user size with code 256.
    for (int k = 0; k <= 20; ++k) {
        const int code = k == 0 ? 256 : ddm_CustomPaperCodeOfSlot(k - 1);
        options += std::to_string(800 + k) + " ";
        records += " record 14 " + std::to_string(800 + k) + " { name \"Paper " + std::to_string(k) +
                   "\" refkind 10 refid " + std::to_string(600 + k) + " value value 2 " + std::to_string(code) + " }\n";
        records += " record 10 " + std::to_string(600 + k) + " { name \"Paper " + std::to_string(k) +
                   "\" a 1700 c 1700 b 1700 d 0 }\n";
    }
    // The 21 option numbers collected above become the list of item 8, and the records they name
    // follow it in the same file block. The second file block is the one the chain entry of the
    // first names.
    return "file \"margins.ddd\" {\n identifier \"margins\" version \"V:1.0.0\" format 5632 model \"Margins\""
           " chain \"margins2.ddd\"\n field 30 \"Software\\\\Zeph\\\\Bench\\\\\"\n"
           " field 33 \"Software\\\\Zeph\\\\Users\\\\Bench\\\\\"\n"
           " record 4 8 { name \"Paper size\" control 1 default 1 options [" + options + "] }\n" + records +
           " record 17 1700 { a (2100 2970) b (0 0) }\n"
           " record 4 7 { name \"Orientation\" control 2 default 1 options [811 812] }\n"
           " record 14 811 { name \"Portrait\" value value 2 1 }\n"
           " record 14 812 { name \"Landscape\" value value 2 2 }\n}\n"
           "file \"margins2.ddd\" { identifier \"m2\" version \"V:1.0.0\" format 1024 model \"second\" }\n";
}

// Sets up small papers, then in each iteration stores margins too wide for them with the timer
// stopped and times only the building of the warning texts.
void BM_BuildWarningTexts21Papers(benchmark::State& state)
{
    if (!writeModel(marginModel())) {
        state.SkipWithError("model");
        return;
    }
    SheetPrinter sheet(u"Margin bench", "margins.ddd");
    if (!sheet.ok) {
        state.SkipWithError("printer");
        return;
    }
    BYTE* dm = sheet.devmode.data();
    BYTE* pd = sheet.printerData.data();
    LPWSTR base = nullptr;
    // The string is allocated for the caller: it serves every margin write in the loop and is
    // freed once after it, also when the loop is left early.
    ddd_GetModelStringB(sheet.context->primary, 0, &base);
    // Two adjacent runs of 20 items take the slot sizes: 5889 to 5908 get 100 and 5909 to 5928 get
    // 200, so slot 19 uses items 5908 and 5928. The user size has its own pair, 1863 and 1864.
    for (int slot = 0; slot < 20; ++slot) {
        ddm_SetItemNumber(static_cast<WORD>(5889 + slot), dm, pd, 100);
        ddm_SetItemNumber(static_cast<WORD>(5909 + slot), dm, pd, 200);
    }
    ddm_SetItemNumber(1863, dm, pd, 100);
    ddm_SetItemNumber(1864, dm, pd, 200);
    // Opposite margins of 60 add up to 120, more than the 100 set above as the shorter side.
    const LONG wide[4] = {60, 60, 60, 60};
    HMODULE resources = util_GetResourceModule();
    for (auto _ : state) {
        // The margins and item 463 are written afresh before every build, so that each timed call
        // starts from the same 21 stored margins whatever the previous call changed. The timer is
        // stopped because these writes are not what is measured.
        state.PauseTiming();
        for (int k = 0; k <= 20; ++k) {
            const WORD code = static_cast<WORD>(k == 0 ? 256 : ddm_CustomPaperCodeOfSlot(k - 1));
            (void)reg_WriteUserPaperMargin(sheet.printer, sheet.context, base, code, wide);
        }
        ddm_SetItemNumber(463, dm, pd, 1);
        state.ResumeTiming();
        UiWarningTexts* texts = nullptr;
        benchmark::DoNotOptimize(ui_BuildWarningTexts(resources, sheet.printer, sheet.context, dm, pd, 0, 1,
                                                      kUiNoString, nullptr, nullptr, &texts));
        if (texts == nullptr) {
            state.SkipWithError("no warning");
            break;
        }
        ui_FreeWarningTexts(&texts);
    }
    GlobalFree(base);
}
BENCHMARK(BM_BuildWarningTexts21Papers)->Unit(benchmark::kMillisecond);

// The generated model with item 7 free of rules of its own, so that a change of it is written
// (every other item's rules still name item 7 and are checked again when it changes).
std::string changeModel()
{
    size_t items = 0;
    std::string text = benchGeneratedModel(&items);
    // The search for the lists starts at the record of item 7, so equal lists in records before it
    // are not touched. When either text is not found the model is returned unchanged, and a change
    // that is then refused shows up as the error in the benchmark loop.
    const size_t record = text.find(" record 4 7 { ");
    const std::string lists = " rules7 [1 2] rules8 [3]";
    const size_t at = record != std::string::npos ? text.find(lists, record) : std::string::npos;
    if (at != std::string::npos)
        text.erase(at, lists.size());
    return text;
}

// A page of 60 rows, each bound to one document item with options (row 0 to item 7), opened on
// the printer's settings and activated.
struct ChangePage {
    // The page keeps the printer's handle and context, so the SheetPrinter must outlive it. The
    // order of the steps matters: items, then the rows that point at them, then the control set,
    // page data, UI context, window and message context, each built from the one before.
    explicit ChangePage(SheetPrinter& printer)
    {
        items.push_back(BoundItem{7, 3});
        const DdmGroup* groups = ddm_GroupTable();
        for (int g = 0; g < kDdmGroupCount && items.size() < kRows; ++g) {
            if (groups[g].area == DDM_AREA_PRINTER)
                continue;
            for (WORD r = 0; r < groups[g].rowCount && items.size() < kRows; ++r) {
                const DWORD id = groups[g].rows[r].id;
                // Item 7 is left out because row 0 already binds it. The range test drops 275 to
                // 285, and the last test drops every id from 0x9000 up.
                if (id == 1 || id == 7 || id == 259 || (id > 274 && id <= 285) || id >= 0x9000)
                    continue;
                items.push_back(BoundItem{static_cast<WORD>(id), 3});
            }
        }
        // Rows are built only once the item list is complete: each holds the address of an
        // element, and a later push_back could move the elements and leave those addresses
        // dangling. The control set takes the address of the rows for the same reason only after
        // this loop.
        for (size_t r = 0; r < items.size(); ++r)
            rows.push_back(ControlRecord{static_cast<LONG>(2000 + r), 1, &items[r], 0, nullptr, nullptr, kUiNone,
                                         kUiNone, nullptr});
        controls = ControlSet{rows.data(), static_cast<LONG>(rows.size()), 0, nullptr, nullptr, 0};
        const PageRecord page{kPageId, &controls, nullptr};
        sheet.printer = printer.printer;
        sheet.context = printer.context;
        sheet.warningsShown = 1;
        sheet.mayChange = 1;
        sheet.pageData = ui_CreateSheetPageData(&page, 1);
        const SettingsSet initial{printer.devmode.data(), printer.printerData.data(), 0, nullptr};
        ui = ui_CreateUiContext(nullptr, &sheet, &initial, nullptr);
        window = benchPageWindow(ui);
        ui_FillMessageContext(&context, window, WM_COMMAND, kPageId, kUiProcPage);
        const LONG count = static_cast<LONG>(rows.size());
        // The chain stops at the first step that fails and leaves ok false. The row count comes
        // first, since the group table may yield fewer than 60 usable ids. Selections are
        // synchronised twice, once from the values just read and again after the constraints have
        // been evaluated over them.
        ok = rows.size() == kRows && ui_InitPageControls(&context, window, rows.data(), count) &&
             ui_ReadPageValues(&context, rows.data(), count) && ui_SyncControlSelections(&context, rows.data(), count) &&
             ui_EvaluatePageConstraints(&context, rows.data(), count, kUiEvaluateAll, nullptr) &&
             ui_SyncControlSelections(&context, rows.data(), count);
    }
    // Takes the page down in reverse: the controls are released while their window still exists,
    // and the window goes before the page data and UI context it was created with. The rows and
    // items are members, so they last until this body has finished.
    ~ChangePage()
    {
        ui_ReleasePageControls(window, rows.data(), static_cast<LONG>(rows.size()));
        ui_ClearMessageContext(&context);
        DestroyWindow(window);
        ui_FreeSheetPageData(&sheet.pageData);
        ui_FreeUiContext(&ui);
    }

    static constexpr size_t kRows = 60;
    static constexpr LONG kPageId = 30;
    std::vector<BoundItem> items;
    std::vector<ControlRecord> rows;
    ControlSet controls{};
    SheetContext sheet{};
    UiContext* ui = nullptr;
    HWND window = nullptr;
    MessageContext context{};
    bool ok = false;
};

// Times one whole change: fetching the row's active value, applying the new one and refreshing the
// page with the list of changed items that the apply step returns.
void BM_ChangeOneItemOnSixtyRows(benchmark::State& state)
{
    if (!writeModel(changeModel())) {
        state.SkipWithError("model");
        return;
    }
    SheetPrinter printer(u"Change bench", "bench.ddd");
    if (!printer.ok) {
        state.SkipWithError("printer");
        return;
    }
    // Declared after the printer, so it is destroyed first, while the printer's handle and context
    // are still valid.
    ChangePage page(printer);
    if (!page.ok) {
        state.SkipWithError("the page did not open");
        return;
    }
    // A box would be a conflict the model was not meant to raise: it counts as declined.
    PLT_SetMessageBoxHook([](HWND, LPCWSTR, LPCWSTR, UINT) { return IDCANCEL; });
    const ControlRecord* row = &page.rows[0];
    WORD value = 2;
    for (auto _ : state) {
        // Fetched again in each iteration rather than kept, because the change and the refresh in
        // between work on the same page state.
        ItemValue* current = ui_GetControlActiveValue(page.window, row);
        WORD* changed = nullptr;
        const int result = ui_ApplyControlValue(&page.context, row, current, current->type, &value, &changed);
        // Anything but a written change ends the run, since a declined or unchanged value would
        // skip the work to be measured. The list of changed items belongs to this loop and is
        // freed on both ways out.
        if (result != kUiChangeWritten || !ui_RefreshPage(&page.context, changed)) {
            GlobalFree(changed);
            state.SkipWithError("the change was not written and refreshed");
            break;
        }
        GlobalFree(changed);
        // Alternates 2, 1, 2, 1, so that each pass asks for a value other than the one the pass
        // before wrote.
        value = value == 2 ? 1 : 2;
    }
    // The hook is global to the process, so it is removed for the benchmarks that follow. The
    // early returns all lie before it is set, and a break from the loop still comes through here.
    PLT_SetMessageBoxHook(nullptr);
}
BENCHMARK(BM_ChangeOneItemOnSixtyRows)->Unit(benchmark::kMillisecond);

}  // namespace
