// The checks a sheet runs as it opens: the settings check on the generated model of about 1 MB
// (every item with options and rule lists), and the warning texts of 21 user papers whose
// stored margins no longer fit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchGeneratedModel.h"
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

namespace {

// One driver folder for the process (the module folder is decided once): the stand-in driver
// library with the resource file beside it.
ScratchDir& folder()
{
    static ScratchDir dir;
    static const bool ready = [] {
        std::error_code error;
        std::filesystem::copy_file(ZEPHFIXTURE_PATH, dir.path("libzephfixture.so"), error);
        std::filesystem::copy_file(ZEPH_RESOURCE_FILE, dir.path("zephres.zrs"), error);
        util_SetModuleHandle(LoadLibraryW(PLT_HostPathToWindows(dir.path("libzephfixture.so")).c_str()));
        return true;
    }();
    (void)ready;
    return dir;
}

bool writeModel(const std::string& description)
{
    std::vector<DdcOutput> outputs;
    std::string message;
    if (!DDC_Compile(description, outputs, message))
        return false;
    for (const DdcOutput& out : outputs)
        std::ofstream(folder().path(out.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
    return true;
}

// A printer on a model of the folder with its default settings.
struct SheetPrinter {
    SheetPrinter(const std::u16string& name, const std::string& file)
    {
        PltPrinter p;
        p.name = name;
        p.dataFile = PLT_HostPathToWindows(folder().path(file));
        p.forms = paperForms();
        PLT_AddPrinter(p);
        std::u16string copy = name;
        OpenPrinterW(copy.data(), &printer, nullptr);
        context = ddm_OpenContext(printer);
        devmode.assign(DDM_DEVMODE_SIZE, 0);
        printerData.assign(DDM_PRINTERDATA_SIZE, 0);
        ok = context != nullptr && ddm_BuildDefaults(context, devmode.data(), printerData.data(), name.c_str()) == 1;
    }
    ~SheetPrinter()
    {
        ddm_CloseContext(context);
        ClosePrinter(printer);
    }
    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    std::vector<BYTE> devmode;
    std::vector<BYTE> printerData;
    bool ok = false;
};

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
    std::vector<BYTE> devmode = sheet.devmode;
    std::vector<BYTE> printerData = sheet.printerData;
    HMODULE resources = util_GetResourceModule();
    int answer = 0;
    for (auto _ : state) {
        std::memcpy(devmode.data(), sheet.devmode.data(), devmode.size());
        std::memcpy(printerData.data(), sheet.printerData.data(), printerData.size());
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
    for (int k = 0; k <= 20; ++k) {
        const int code = k == 0 ? 256 : ddm_CustomPaperCodeOfSlot(k - 1);
        options += std::to_string(800 + k) + " ";
        records += " record 14 " + std::to_string(800 + k) + " { name \"Paper " + std::to_string(k) +
                   "\" refkind 10 refid " + std::to_string(600 + k) + " value value 2 " + std::to_string(code) + " }\n";
        records += " record 10 " + std::to_string(600 + k) + " { name \"Paper " + std::to_string(k) +
                   "\" a 1700 c 1700 b 1700 d 0 }\n";
    }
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
    ddd_GetModelStringB(sheet.context->primary, 0, &base);
    for (int slot = 0; slot < 20; ++slot) {
        ddm_SetItemNumber(static_cast<WORD>(5889 + slot), dm, pd, 100);
        ddm_SetItemNumber(static_cast<WORD>(5909 + slot), dm, pd, 200);
    }
    ddm_SetItemNumber(1863, dm, pd, 100);
    ddm_SetItemNumber(1864, dm, pd, 200);
    const LONG wide[4] = {60, 60, 60, 60};
    HMODULE resources = util_GetResourceModule();
    for (auto _ : state) {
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

}  // namespace
