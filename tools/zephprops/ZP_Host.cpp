#include "ZP_Host.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "CommonSheetUi.h"
#include "Loader.h"
#include "Machine.h"
#include "Path.h"
#include "PrinterUi.h"
#include "Spooler.h"
#include "Window.h"
#include "ZP_StatusMonitor.h"

namespace {

constexpr char16_t kTopClass[] = u"ZephPropsHost";

// Holds what one run opened and lets it all go at the end.
struct Run {
    HANDLE printer = nullptr;
    HMODULE ui = nullptr;
    HMODULE compstui = nullptr;
    HWND owner = nullptr;
    ~Run()
    {
        if (owner != nullptr && IsWindow(owner))
            DestroyWindow(owner);
        if (compstui != nullptr)
            FreeLibrary(compstui);
        if (ui != nullptr)
            FreeLibrary(ui);
        if (printer != nullptr)
            ClosePrinter(printer);
    }
};

std::vector<BYTE> readDevmode(const std::string& path)
{
    if (path.empty() || path == "-")
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// "<printer> Printing Preferences", in the system's language when the machine has its title.
std::u16string preferencesTitle(const std::u16string& printer)
{
    const std::u16string title = PLT_MuiTitle();
    return printer + u" " + (title.empty() ? std::u16string(u"Printing Preferences") : title);
}

// The printer folder opens a printer's preferences through a sheet function of its own: the
// driver's function makes the pages and keeps the settings, seeing every call as if it were the
// only one, and the folder names the sheet as it names its preferences window.
struct FolderSheet {
    PFNPROPSHEETUI driver;
    LPARAM header;           // the driver's DOCUMENTPROPERTYHEADER
    std::u16string title;
    PROPSHEETUI_INFO inner;  // the driver's record across the calls
};

LONG CALLBACK_folderSheet(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    auto* folder = info != nullptr ? reinterpret_cast<FolderSheet*>(info->lParamInit) : nullptr;
    if (folder == nullptr)
        return -1;
    PROPSHEETUI_INFO& inner = folder->inner;
    inner.cbSize = sizeof(PROPSHEETUI_INFO);
    inner.Version = info->Version;
    inner.Flags = info->Flags;
    inner.Reason = info->Reason;
    inner.hComPropSheet = info->hComPropSheet;
    inner.pfnComPropSheet = info->pfnComPropSheet;
    inner.lParamInit = folder->header;
    const LONG answer = folder->driver(&inner, lParam);
    info->Result = inner.Result;
    if (info->Reason == PROPSHEETUI_REASON_GET_INFO_HEADER && answer > 0 && lParam != 0) {
        auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        header->pTitle = folder->title.data();
        header->Flags = static_cast<WORD>((header->Flags & ~PSUIHDRF_PROPTITLE) | PSUIHDRF_EXACT_PTITLE);
    }
    return answer;
}

LONG commonUi(Run& run, HWND owner, const char* function, LPARAM header, DWORD* result, std::string* problem,
              const std::u16string* folderTitle = nullptr)
{
    const std::u16string library = PLT_PrinterUiLibrary(run.printer);
    run.ui = library.empty() ? nullptr : LoadLibraryW(library.c_str());
    if (run.ui == nullptr) {
        *problem = "the user-interface library \"" + PLT_WideToUtf8(library) + "\" cannot be loaded";
        return -1;
    }
    run.compstui = LoadLibraryA("compstui.dll");
    auto show = reinterpret_cast<CommonPropertySheetUIWProc>(
        run.compstui != nullptr ? GetProcAddress(run.compstui, "CommonPropertySheetUIW") : nullptr);
    auto sheet = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(run.ui, function));
    if (show == nullptr || sheet == nullptr) {
        *problem = show == nullptr ? "compstui.dll cannot be loaded" : std::string("the library lacks ") + function;
        return -1;
    }
    if (folderTitle == nullptr)
        return show(owner, sheet, header, result);
    FolderSheet folder{sheet, header, *folderTitle, {}};
    return show(owner, CALLBACK_folderSheet, reinterpret_cast<LPARAM>(&folder), result);
}

// A DEVMODE given back, cut to its public and private part.
void cutToDevmode(std::vector<BYTE>* devmode)
{
    DEVMODEW head{};
    std::memcpy(&head, devmode->data(), std::min(sizeof head, devmode->size()));
    devmode->resize(std::min<size_t>(devmode->size(), size_t(head.dmSize) + head.dmDriverExtra));
}

// As an application asks: the size first, then the call; the DEVMODE given back, cut to its
// public and private part, on IDOK.
ZpResult documentProperties(Run& run, HWND owner, LPWSTR name, const std::vector<BYTE>& in, std::vector<BYTE>* out)
{
    ZpResult result{-1, 0, {}};
    const LONG bytes = DocumentPropertiesW(owner, run.printer, name, nullptr, nullptr, 0);
    if (bytes < static_cast<LONG>(sizeof(DEVMODEW))) {
        result.problem = "the user-interface library answers no DEVMODE size";
        return result;
    }
    out->assign(static_cast<size_t>(bytes), 0);
    std::vector<BYTE> input = in;
    result.answer = DocumentPropertiesW(owner, run.printer, name, reinterpret_cast<DEVMODEW*>(out->data()),
                                        input.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(input.data()),
                                        DM_PROMPT | DM_COPY);
    result.sheetResult = result.answer == 1 ? 1 : 0;
    if (result.answer != 1) {
        out->clear();
        return result;
    }
    cutToDevmode(out);
    return result;
}

} // namespace

HWND ZP_TopWindow()
{
    static HWND top = nullptr;
    if (top != nullptr && IsWindow(top))
        return top;
    // The desktop the sheets open from: the whole screen in the desktop's colour, below them.
    const WNDCLASSEXW wc{sizeof(WNDCLASSEXW), 0, DefWindowProcW, 0, 0, nullptr, nullptr, nullptr,
                         reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_DESKTOP + 1)), nullptr, kTopClass,
                         nullptr};
    RegisterClassExW(&wc);
    top = CreateWindowExW(0, kTopClass, u"zephprops", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                          GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
    return top;
}

ZpResult ZP_RunSheet(const ZpRequest& request)
{
    // The machine's status monitor, which the sheets start.
    ZP_InstallStatusMonitor();
    ZpResult result{-1, 0, {}};
    Run run;
    std::u16string name = request.printer;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // The device sheet asks for full access; a user without it gets the sheet read-only.
    bool mayChange = true;
    if (!OpenPrinterW(name.data(), &run.printer, request.sheet == ZpSheet::Properties ? &all : nullptr)) {
        mayChange = false;
        if (request.sheet != ZpSheet::Properties || !OpenPrinterW(name.data(), &run.printer, nullptr)) {
            result.problem = "no printer \"" + PLT_WideToUtf8(name) + "\"";
            return result;
        }
    }
    HWND top = ZP_TopWindow();
    switch (request.sheet) {
    case ZpSheet::Properties: {
        DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), WORD(mayChange ? 0 : DPS_NOPERMISSION), run.printer,
                                    nullptr};
        result.answer = commonUi(run, top, "DrvDevicePropertySheets", reinterpret_cast<LPARAM>(&header),
                                 &result.sheetResult, &result.problem);
        break;
    }
    case ZpSheet::Preferences:
    case ZpSheet::Defaults: {
        // The printer folder's window owns the preferences sheet: its title is what tells who
        // opened it. The defaults window is the sheet itself, under zephprops' top window.
        const bool preferences = request.sheet == ZpSheet::Preferences;
        const std::u16string title = preferences ? preferencesTitle(name) : name + u" Printing Defaults";
        HWND owner = top;
        if (preferences) {
            RECT client{};
            GetClientRect(top, &client);
            run.owner = CreateWindowExW(0, kTopClass, title.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                                        client.bottom, top, nullptr, nullptr, nullptr);
            owner = run.owner;
        }
        const LONG bytes = DocumentPropertiesW(top, run.printer, name.data(), nullptr, nullptr, 0);
        std::vector<BYTE> out(bytes > 0 ? size_t(bytes) : sizeof(DEVMODEW));
        DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, run.printer, name.data(), nullptr,
                                      reinterpret_cast<DEVMODEW*>(out.data()), static_cast<DWORD>(out.size()),
                                      DM_USER_DEFAULT | DM_PROMPT | DM_COPY};
        result.answer = commonUi(run, owner, "DrvDocumentPropertySheets", reinterpret_cast<LPARAM>(&header),
                                 &result.sheetResult, &result.problem, &title);
        // The printer folder keeps the DEVMODE the user chose (the user's own from the
        // preferences, everyone's from the defaults; the machine has one user), and the next
        // sheet and document start from it.
        cutToDevmode(&out);
        if (result.sheetResult == DWORD(CPSUI_OK) && out.size() >= sizeof(DEVMODEW))
            PLT_EditPrinter(run.printer, [&out](PltPrinter& p) {
                p.devmode = out;
                return DWORD{0};
            });
        break;
    }
    case ZpSheet::Document: {
        const std::vector<BYTE> in = readDevmode(request.in);
        if (!request.in.empty() && request.in != "-" && in.size() < sizeof(DEVMODEW)) {
            result.problem = "\"" + request.in + "\" holds no DEVMODE";
            return result;
        }
        std::vector<BYTE> out;
        result = documentProperties(run, top, name.data(), in, &out);
        if (result.answer == 1 && !request.out.empty()) {
            std::ofstream file(request.out, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
            if (!file.flush())
                result.problem = "cannot write \"" + request.out + "\"";
        }
        break;
    }
    }
    return result;
}

void ZP_AddPrinter(const std::u16string& name, const std::string& library, const std::string& model,
                   const std::u16string& port, const std::string& helpFile)
{
    PltPrinter p;
    p.name = name;
    p.driverName = u"zeph";
    p.configFile = PLT_HostPathToWindows(library);
    p.driverPath = p.configFile;
    if (!model.empty())
        p.dataFile = PLT_HostPathToWindows(model);
    if (!helpFile.empty())
        p.helpFile = PLT_HostPathToWindows(helpFile);
    p.portName = port;
    // The built-in forms in the order of the standard paper codes: a DEVMODE's paper size is the
    // form's position, so A4 must be ninth.
    struct Builtin {
        const char16_t* name;
        LONG width, height;  // thousandths of a millimetre
    };
    static constexpr Builtin kBuiltin[] = {
        {u"Letter", 215900, 279400},    {u"Letter Small", 215900, 279400}, {u"Tabloid", 279400, 431800},
        {u"Ledger", 431800, 279400},    {u"Legal", 215900, 355600},        {u"Statement", 139700, 215900},
        {u"Executive", 184150, 266700}, {u"A3", 297000, 420000},           {u"A4", 210000, 297000}};
    for (const Builtin& f : kBuiltin)
        p.forms.push_back({FORM_BUILTIN, f.name, {f.width, f.height}, {0, 0, f.width, f.height}});
    PLT_AddPrinter(p);
    HMODULE ui = LoadLibraryW(p.configFile.c_str());
    if (ui == nullptr)
        return;
    using Event = BOOL (*)(LPWSTR, int, DWORD, LPARAM);
    if (auto event = reinterpret_cast<Event>(GetProcAddress(ui, "DrvPrinterEvent"))) {
        std::u16string copy = name;
        event(copy.data(), 3, 0, 0);
    }
    FreeLibrary(ui);
}
