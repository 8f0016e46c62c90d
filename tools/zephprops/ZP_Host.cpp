#include "ZP_Host.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "CommonSheetUi.h"
#include "LastError.h"
#include "Loader.h"
#include "Path.h"
#include "Spooler.h"
#include "Window.h"

namespace {

using DocumentPropertiesProc = LONG (*)(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in,
                                        DWORD mode);

constexpr char16_t kTopClass[] = u"ZephPropsHost";

// The printer's user-interface library: its configuration file from the driver record.
std::u16string configFile(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    return info->pConfigFile != nullptr ? std::u16string(PLT_WideView(info->pConfigFile)) : std::u16string();
}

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

LONG commonUi(Run& run, HWND owner, const char* function, LPARAM header, DWORD* result, std::string* problem)
{
    run.compstui = LoadLibraryA("compstui.dll");
    auto show = reinterpret_cast<CommonPropertySheetUIWProc>(
        run.compstui != nullptr ? GetProcAddress(run.compstui, "CommonPropertySheetUIW") : nullptr);
    auto sheet = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(run.ui, function));
    if (show == nullptr || sheet == nullptr) {
        *problem = show == nullptr ? "compstui.dll cannot be loaded" : std::string("the library lacks ") + function;
        return -1;
    }
    return show(owner, sheet, header, result);
}

ZpResult documentProperties(Run& run, HWND owner, DWORD mode, std::vector<BYTE>& in, std::vector<BYTE>* out)
{
    ZpResult result{-1, 0, {}};
    auto properties = reinterpret_cast<DocumentPropertiesProc>(GetProcAddress(run.ui, "DrvDocumentProperties"));
    if (properties == nullptr) {
        result.problem = "the library lacks DrvDocumentProperties";
        return result;
    }
    WCHAR name[CCHDEVICENAME * 8] = {};
    DWORD needed = 0;
    std::vector<BYTE> info(1);
    GetPrinterW(run.printer, 1, nullptr, 0, &needed);
    info.resize(std::max<DWORD>(needed, 1));
    if (needed != 0 && GetPrinterW(run.printer, 1, info.data(), needed, &needed)) {
        const std::u16string_view n = PLT_WideView(reinterpret_cast<const PRINTER_INFO_1W*>(info.data())->pName);
        n.copy(name, std::min<size_t>(n.size(), std::size(name) - 1));
    }
    const LONG bytes = properties(owner, run.printer, name, nullptr, nullptr, 0);
    out->assign(bytes > 0 ? size_t(bytes) : 0, 0);
    if (out->size() < sizeof(DEVMODEW)) {
        result.problem = "the library answers no DEVMODE size";
        return result;
    }
    result.answer = properties(owner, run.printer, name, reinterpret_cast<DEVMODEW*>(out->data()),
                               in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()), mode);
    result.sheetResult = result.answer == 1 ? 1 : 0;
    if (result.answer == 1) {
        DEVMODEW head;
        std::memcpy(&head, out->data(), sizeof head);
        out->resize(std::min<size_t>(out->size(), size_t(head.dmSize) + head.dmDriverExtra));
    } else {
        out->clear();
    }
    return result;
}

// Opens the printer and its library for a run; the problem when either fails.
std::string openRun(Run& run, std::u16string name, const std::string& library, bool full, bool* mayChange)
{
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    *mayChange = true;
    if (!OpenPrinterW(name.data(), &run.printer, full ? &all : nullptr)) {
        *mayChange = false;
        if (!full || !OpenPrinterW(name.data(), &run.printer, nullptr))
            return "no printer \"" + PLT_WideToUtf8(name) + "\"";
    }
    const std::u16string path = library.empty() ? configFile(run.printer) : PLT_HostPathToWindows(library);
    run.ui = path.empty() ? nullptr : LoadLibraryW(path.c_str());
    if (run.ui == nullptr)
        return "the user-interface library \"" + PLT_WideToUtf8(path) + "\" cannot be loaded";
    return {};
}

} // namespace

ZpResult ZP_DocumentProperties(const std::u16string& printer, const std::string& library, DWORD mode,
                               const std::vector<BYTE>& in, std::vector<BYTE>* out)
{
    Run run;
    bool mayChange = false;
    ZpResult result{-1, 0, openRun(run, printer, library, false, &mayChange)};
    if (!result.problem.empty())
        return result;
    std::vector<BYTE> input = in;
    return documentProperties(run, ZP_TopWindow(), mode, input, out);
}

HWND ZP_TopWindow()
{
    static HWND top = nullptr;
    if (top != nullptr && IsWindow(top))
        return top;
    const WNDCLASSEXW wc{sizeof(WNDCLASSEXW), 0, DefWindowProcW, 0, 0, nullptr, nullptr, nullptr,
                         reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)), nullptr, kTopClass,
                         nullptr};
    RegisterClassExW(&wc);
    top = CreateWindowExW(0, kTopClass, u"zephprops", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 480, 60, nullptr,
                          nullptr, nullptr, nullptr);
    return top;
}

ZpResult ZP_RunSheet(const ZpRequest& request)
{
    ZpResult result{-1, 0, {}};
    Run run;
    std::u16string name = request.printer;
    bool mayChange = true;
    result.problem = openRun(run, name, request.library, request.sheet == ZpSheet::Properties, &mayChange);
    if (!result.problem.empty())
        return result;
    HWND top = ZP_TopWindow();
    switch (request.sheet) {
    case ZpSheet::Properties: {
        DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), WORD(mayChange ? 0 : DPS_NOPERMISSION), run.printer,
                                    nullptr};
        result.answer = commonUi(run, top, "DrvDevicePropertySheets", reinterpret_cast<LPARAM>(&header),
                                 &result.sheetResult, &result.problem);
        break;
    }
    case ZpSheet::Preferences: {
        // The printer folder's window owns the sheet: its title is what tells who opened it.
        const std::u16string title = name + u" Printing Preferences";
        RECT client{};
        GetClientRect(top, &client);
        run.owner = CreateWindowExW(0, kTopClass, title.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                                    client.bottom, top, nullptr, nullptr, nullptr);
        auto size = reinterpret_cast<DocumentPropertiesProc>(GetProcAddress(run.ui, "DrvDocumentProperties"));
        const LONG bytes = size != nullptr ? size(top, run.printer, name.data(), nullptr, nullptr, 0) : 0;
        std::vector<BYTE> out(bytes > 0 ? size_t(bytes) : sizeof(DEVMODEW));
        DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, run.printer, name.data(), nullptr,
                                      reinterpret_cast<DEVMODEW*>(out.data()), static_cast<DWORD>(out.size()),
                                      DM_USER_DEFAULT | DM_PROMPT | DM_COPY};
        result.answer = commonUi(run, run.owner, "DrvDocumentPropertySheets", reinterpret_cast<LPARAM>(&header),
                                 &result.sheetResult, &result.problem);
        break;
    }
    case ZpSheet::Document: {
        std::vector<BYTE> in = readDevmode(request.in);
        if (!request.in.empty() && request.in != "-" && in.size() < sizeof(DEVMODEW)) {
            result.problem = "\"" + request.in + "\" holds no DEVMODE";
            return result;
        }
        std::vector<BYTE> out;
        result = documentProperties(run, top, DM_PROMPT | DM_COPY, in, &out);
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
