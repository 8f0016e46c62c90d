// libFuzzer target of the favourites file's reader: each input is a file's image, imported into
// an edit dialog of a printer whose store holds the model's preset in slot 1. The import answers
// 1 or 0; an import lands in the smallest free slot.
#include <cstdint>
#include <string>
#include <vector>

#include "Dialog.h"
#include "FuzzModelFolder.h"
#include "FuzzSetup.h"
#include "ListBox.h"
#include "Memory.h"
#include "Path.h"
#include "Spooler.h"
#include "Window.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "fav_Favorites.h"
#include "fav_EditDialog.h"
#include "favfile_File.h"
#include "reg_Favorites.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

const char* const kModel = R"(file "favfuzz.ddd" {
  identifier "favfuzz"
  version "V:1.2.3"
  format 5632
  model "Favfile Printer"
  chain ""
  field 23 1
  field 33 "Software\\Zeph\\Favfile Printer\\"
  record 4 36888 { name "Presets" default 1 options [3101 3103] }
  record 14 3101 { name "First" value value 3 2101 }
  record 14 3103 { name "User" value value 3 2101 }
  record 21 2101 { name "P1" presets [(13 value 2 7) (7 value 2 1)] }
}
)";

// The window's user data points at ui, ui points at sheet and at both settings buffers, and the
// list row's item data points at first. So the object must stay where it is, and the vectors must
// not be resized once these pointers are taken.
struct Dialog {
    SheetContext sheet{};
    UiContext ui{};
    std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE);
    std::vector<BYTE> printerData = std::vector<BYTE>(DDM_PRINTERDATA_SIZE);
    FavoriteListItem first{};
    HWND window = nullptr;
    std::u16string path;
};

// Builds the dialog on the first call and hands back the same one for each later input. The set-up
// runs inside the initialiser of a static, so it happens once however many inputs follow.
Dialog& dialog()
{
    static Dialog d;
    static const bool ready = [] {
        const std::string dir = FuzzModelFolder("favfilefuzz", kModel);
        PltPrinter seeded;
        seeded.name = u"Favfile Fuzz";
        seeded.driverName = u"Zeph Driver";
        seeded.dataFile = PLT_HostPathToWindows(dir + "/favfuzz.ddd");
        PLT_AddPrinter(seeded);
        // OpenPrinterW takes a pointer to non-const characters, hence this writable copy of the
        // name.
        std::u16string name = seeded.name;
        if (!OpenPrinterW(name.data(), &d.sheet.printer, nullptr) ||
            (d.sheet.context = ddm_OpenContext(d.sheet.printer)) == nullptr)
            FuzzSetupFailed("the printer does not open");
        if (ddm_BuildDefaults(d.sheet.context, d.devmode.data(), d.printerData.data(), name.c_str()) != 1 ||
            fav_AllocWorkArea(&d.sheet) != 1)
            FuzzSetupFailed("the settings cannot be made");
        // Comes after ddm_BuildDefaults, which fills the two buffers passed here.
        fav_InitFavorites(&d.sheet, d.devmode.data(), d.printerData.data());
        d.ui.sheet = &d.sheet;
        d.ui.current = {d.devmode.data(), d.printerData.data(), 0, nullptr};
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        // A window of a class that reserves no extra bytes has no DWLP_USER slot, and the
        // SetWindowLongPtrW call below would have nowhere to store the ui pointer.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.lpszClassName = u"FavFileFuzz";
        if (RegisterClassExW(&wc) == 0 ||
            (d.window = CreateWindowExW(0, u"FavFileFuzz", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)) ==
                nullptr)
            FuzzSetupFailed("no dialog window");
        SetWindowLongPtrW(d.window, DWLP_USER, reinterpret_cast<LONG_PTR>(&d.ui));
        // For a child window the menu argument carries the control's id, by which the list can be
        // found from its parent.
        HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD, 0, 0, 10, 10, d.window,
                                    reinterpret_cast<HMENU>(static_cast<intptr_t>(kFavEditList)), nullptr, nullptr);
        if (list == nullptr)
            FuzzSetupFailed("no list box");
        // Slot 1 is taken by this row, so the smallest free slot is 2, the number the check after
        // the import expects.
        d.first.slot = 1;
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"First"));
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&d.first));
        d.path = PLT_HostPathToWindows(dir + "/input.ini");
        return true;
    }();
    (void)ready;
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Dialog& d = dialog();
    // The same file under its two names: the host path to write it, the Windows path for the
    // reader.
    const std::string host = PLT_WindowsPathToHost(d.path.c_str());
    if (!FuzzWriteInput(host.c_str(), data, size))
        return 0;
    BYTE* imported = util_AllocDevmode(2);
    WCHAR name[kFavNameChars] = {};
    WCHAR comment[kFavCommentChars] = {};
    // Starts at a value the check below rejects: an import that answers 1 without setting slot
    // leaves 0 and traps, as does one that leaves the zeroed name empty.
    LONG slot = 0;
    const int answer = favfile_Read(d.window, d.path.c_str(), imported, name, comment, &slot);
    if (answer != 0 && answer != 1)
        __builtin_trap();
    // Holds for each input only while the dialog still lists slot 1 alone; a row left behind by an
    // earlier import would move the next one to 3.
    if (answer == 1 && (slot != 2 || name[0] == 0))
        __builtin_trap();
    GlobalFree(imported);
    return 0;
}
