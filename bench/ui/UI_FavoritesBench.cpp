// Page 1's favourites: the combo box filled with 30 favourites on activation (budget 2 ms), and
// the edit dialog's settings tree of a favourite that differs from the defaults, on a colour
// class 1 model in page variant 1 (budget 5 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchPageWindow.h"
#include "BenchSheetPrinter.h"
#include "ComboBox.h"
#include "CommonControls.h"
#include "Registry.h"
#include "ddm_Value.h"
#include "fav_Combo.h"
#include "fav_Favorites.h"
#include "fav_Tree.h"
#include "reg_Favorites.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

// Both benchmarks write the same generated model and open a sheet on it through a fixture that
// owns the printer, the UI context and a hidden page window. The combo benchmark first stores
// enough user favourites to reach the full count, then reloads them and times the filling. The
// tree benchmark changes a few settings in a copy of the current ones and times the tree built
// from that copy. The model must be written before the fixture is made, since the fixture opens
// the printer on that file.
constexpr int kPresets = 7;
constexpr int kFavourites = 30;

// Seven presets and the user favourites' icon (a capacity of 31), colour class 1.
std::string favouritesModel()
{
    std::string records = "  field 33 \"Software\\\\Zeph\\\\Bench\\\\\"\n"
                          "  record 4 36888 { name \"Presets\" default 1 options [";
    // Lists the options 3101 to 3108, seven presets and one more for the user favourites' icon;
    // the loop below writes a record for each of them.
    for (int i = 1; i <= kPresets + 1; ++i)
        records += std::to_string(3100 + i) + (i <= kPresets ? " " : "");
    records += "] }\n";
    for (int i = 1; i <= kPresets + 1; ++i)
        records += "  record 14 " + std::to_string(3100 + i) + " { name \"Preset " + std::to_string(i) +
                   "\" value value 3 2101 }\n";
    records += "  record 21 2101 { name \"P\" presets [(16 value 2 2)] }\n";
    std::string text = paperModelNamed("favbench", records);
    // The searched line is 12 characters long with its newline. It must be present in the paper
    // model's text: if find came back empty-handed, replace would throw.
    text.replace(text.find("  field 5 2\n"), 12, "  field 5 1\n");
    return text;
}

// The printer is the first member, so it is opened before the constructor's body uses its handles
// and closed after the destructor's body has released what was built on them.
struct FavouritesSheet {
    FavouritesSheet() : printer(u"Favourites bench", "favbench.ddd")
    {
        // Cleared here and again at the end, so that favourites stored by an earlier run cannot
        // change the counts.
        PLT_ClearRegistry();
        sheet.printer = printer.printer;
        sheet.context = printer.context;
        sheet.mayChange = 1;
        sheet.warningsShown = 1;
        const PageRecord page{1, nullptr, nullptr};
        sheet.pageData = ui_CreateSheetPageData(&page, 1);
        // Points into the printer's own buffers, which live as long as the fixture.
        const SettingsSet initial{printer.devmode.data(), printer.printerData.data(), 0, nullptr};
        ui = ui_CreateUiContext(nullptr, &sheet, &initial, nullptr);
        // The window stores the ui pointer as its user data, so the context has to exist first;
        // the destructor likewise destroys the window before it frees the context.
        window = benchPageWindow(ui);
        (void)fav_AllocWorkArea(&sheet);
        ui_FillMessageContext(&context, window, WM_NOTIFY, 1, kUiProcPage);
    }
    ~FavouritesSheet()
    {
        ui_ClearMessageContext(&context);
        DestroyWindow(window);
        fav_FreeWorkArea(&sheet);
        ui_FreeSheetPageData(&sheet.pageData);
        ui_FreeUiContext(&ui);
        PLT_ClearRegistry();
    }
    SheetPrinter printer;
    SheetContext sheet{};
    UiContext* ui = nullptr;
    HWND window = nullptr;
    MessageContext context{};
};

void BM_FillFavouritesCombo(benchmark::State& state)
{
    if (!writeModel(favouritesModel())) {
        state.SkipWithError("model");
        return;
    }
    FavouritesSheet open;
    BYTE* devmode = open.ui->current.devmode;
    BYTE* printerData = open.ui->current.printerData;
    // Runs before the index is read, because the loop below keeps entries 0 to 6 as they were read
    // and only adds from entry 7 on.
    fav_InitFavorites(&open.sheet, devmode, printerData);
    // The user's favourites after the presets, as many as make 30.
    std::vector<WORD> index(32, 0);
    (void)reg_ReadFavoriteIndex(open.sheet.printer, open.sheet.context, index.data(), 31);
    const DWORD flag = 1;
    // Adds 23 favourites: slots 8 to 30 go into index entries 7 to 29. The names end in a single
    // character counted up from H, so no two are alike.
    for (int slot = kPresets + 1, n = kPresets; n < kFavourites; ++slot, ++n) {
        const std::u16string name = u"Favourite " + std::u16string(1, char16_t(u'A' + n));
        (void)reg_WriteFavorite(open.sheet.printer, open.sheet.context, slot, devmode, name.c_str(), u"Mine", &flag);
        index[static_cast<size_t>(n)] = static_cast<WORD>(slot);
    }
    (void)reg_WriteFavoriteIndex(open.sheet.printer, open.sheet.context, index.data(), 31);
    // A new work area makes the second initialisation start from the store as just written, not
    // from the state of the first.
    fav_FreeWorkArea(&open.sheet);
    (void)fav_AllocWorkArea(&open.sheet);
    fav_InitFavorites(&open.sheet, devmode, printerData);
    if (fav_EntryCount(open.sheet.favorites) != kFavourites) {
        state.SkipWithError("not 30 favourites");
        return;
    }
    // A child of the page window, so it is destroyed along with it in the fixture's destructor.
    HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                 0, 0, 200, 200, open.window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFavComboId)), nullptr, nullptr);
    for (auto _ : state)
        fav_FillCombo(&open.context, combo);
    // The same combo box is filled in every iteration, so the count also shows that a fill
    // replaces the old entries: added up, two fills would give 60.
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) != kFavourites)
        state.SkipWithError("the combo box is not filled");
}
BENCHMARK(BM_FillFavouritesCombo)->Unit(benchmark::kMicrosecond);

void BM_FillSettingsTree(benchmark::State& state)
{
    if (!writeModel(favouritesModel())) {
        state.SkipWithError("model");
        return;
    }
    FavouritesSheet open;
    // fav_InitFavorites is not called in this benchmark, so the capacity is set by hand: the eight
    // option records plus the spare slots.
    open.sheet.favorites->capacity = kPresets + 1 + kFavSpareSlots;
    // The changes go into a copy of the device settings, so the sheet's current ones keep their
    // values.
    std::vector<BYTE> favourite(open.ui->current.devmode, open.ui->current.devmode + DDM_DEVMODE_SIZE);
    for (const auto& [id, value] : {std::pair<WORD, LONG>{16, 2}, {18, 0}, {270, 1}, {7, 2}, {8, 2}, {11, 90}})
        (void)ddm_SetItemNumber(id, favourite.data(), open.ui->current.printerData, value);
    // The handle is not kept: the tree is reached through its parent and the id 1759, which must
    // match the id passed in the calls below.
    CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES, 0, 0, 300, 300, open.window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(1759)), nullptr, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(fav_ShowSettingsTree(&open.context, open.window, favourite.data(), 3, 1759));
    if (SendDlgItemMessageW(open.window, 1759, TVM_GETCOUNT, 0, 0) == 0)
        state.SkipWithError("an empty tree");
}
BENCHMARK(BM_FillSettingsTree)->Unit(benchmark::kMicrosecond);

}  // namespace
