// Page 17's activation with 32 stored stamps: the face lists of the font choices and the list
// of stamp names built, the selected stamp loaded into the settings, then all released as the
// page is left; against its budget of 10 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "BenchPageWindow.h"
#include "BenchSheetPrinter.h"
#include "ovl_Overlay.h"
#include "stamp_Store.h"
#include "ui_Fonts.h"
#include "ui_OptionCache.h"
#include "ui_PageData.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

// The benchmark writes a small two-file model, opens a printer on it, fills the stamp store to its
// limit and then times what a page does on being shown and left. Each timed pass builds the face
// lists, acquires the option list and loads one stamp, then releases both lists, so the next pass
// has to acquire them again. The desktop fonts are fetched before the timing starts and belong to
// the sheet until the end.
std::string overlayModel()
{
    return "file \"overlays.ddd\" {\n identifier \"overlays\" version \"V:1.0.0\" format 5632 model \"Overlays\""
           " chain \"overlays2.ddd\"\n field 30 \"Software\\\\Zeph\\\\Overlays\\\\\"\n"
           " field 33 \"Software\\\\Zeph\\\\Users\\\\Overlays\\\\\"\n"
           " record 4 7 { name \"Orientation\" control 2 default 1 options [811 812] }\n"
           " record 14 811 { name \"Portrait\" value value 2 1 }\n"
           " record 14 812 { name \"Landscape\" value value 2 2 }\n}\n"
           "file \"overlays2.ddd\" { identifier \"o2\" version \"V:1.0.0\" format 1024 model \"second\" }\n";
}

// The user's store filled to 32 stamps (the six built-in ones among them).
bool fillStore(const SheetPrinter& printer)
{
    DWORD count = 0;
    if (stamp_Count(printer.printer, &count, printer.context) != kStampOk)
        return false;
    // Starts at the number already stored: with six present it adds Overlay 6 to Overlay 31, and
    // with a full store it adds nothing.
    for (DWORD i = count; i < kStampMaxStored; ++i) {
        StampRecord record{};
        // Asked for without a name, the record comes back filled in, and only its name is changed
        // before it is saved.
        if (stamp_GetStamp(printer.printer, nullptr, &record, 0, printer.context) != kStampOk)
            return false;
        const std::string digits = std::to_string(i);
        const std::u16string name = u"Overlay " + std::u16string(digits.begin(), digits.end());
        // copy() writes no terminator, so the zeros put here end the new name and also clear what
        // is left of a longer old one.
        std::memset(record.name, 0, sizeof record.name);
        name.copy(record.name, name.size());
        if (stamp_Save(printer.printer, &record, printer.context) != kStampOk)
            return false;
    }
    // Counted again from the store, so a save that reported success without adding a stamp is
    // noticed too.
    return stamp_Count(printer.printer, &count, printer.context) == kStampOk && count == kStampMaxStored;
}

void BM_ActivateOverlayPageWith32Stamps(benchmark::State& state)
{
    if (!writeModel(overlayModel())) {
        state.SkipWithError("model");
        return;
    }
    SheetPrinter printer(u"Overlay bench", "overlays.ddd");
    // The order matters: fillStore works with the printer's context, which is null if opening it
    // failed.
    if (!printer.ok || !fillStore(printer)) {
        state.SkipWithError("printer or store");
        return;
    }
    const PageRecord page{kOverlayPage, &ovl_PageControls, nullptr};
    SheetContext sheet{};
    sheet.printer = printer.printer;
    sheet.context = printer.context;
    sheet.mayChange = 1;
    // Page data for this one page only, made before the UI context that is created on the sheet.
    sheet.pageData = ui_CreateSheetPageData(&page, 1);
    const SettingsSet initial{printer.devmode.data(), printer.printerData.data(), 0, nullptr};
    UiContext* ui = ui_CreateUiContext(nullptr, &sheet, &initial, nullptr);
    HWND window = benchPageWindow(ui);
    // The sheet keeps its desktop fonts from the first page that asks for them.
    ui_GetSheetFontList(&sheet);
    HMODULE resources = util_GetResourceModule();
    BYTE* devmode = ui->current.devmode;
    BYTE* printerData = ui->current.printerData;
    for (auto _ : state) {
        // The steps run in this order and stop at the first failure. Overlay 31 is the last stamp
        // that fillStore adds, so it exists only if the store was filled to the end.
        if (!ovl_BuildFaceLists(window) ||
            ui_AcquireOptionList(window, resources, sheet.context, kOvlListName) != 0 ||
            ovl_LoadStamp(window, devmode, printerData, u"Overlay 31", kOvlLoadStored) != 0) {
            state.SkipWithError("activation failed");
            break;
        }
        // Released in the reverse order of acquiring; the loaded stamp needs no release, as it was
        // written into the settings buffers.
        ui_ReleaseOptionList(window, kOvlListName);
        ovl_ReleaseFaceLists(window);
    }
    // The window holds the ui pointer as its user data, so it goes before the context. The fonts
    // and page data hang on the sheet and are freed while the printer, a local declared earlier,
    // is still open.
    DestroyWindow(window);
    ui_FreeSheetFonts(&sheet);
    ui_FreeSheetPageData(&sheet.pageData);
    ui_FreeUiContext(&ui);
}
BENCHMARK(BM_ActivateOverlayPageWith32Stamps)->Unit(benchmark::kMillisecond);

}  // namespace
