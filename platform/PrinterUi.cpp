/*
 * Finds a printer's user-interface library and forwards DocumentPropertiesW to it. The path is the
 * override if one is set, else the configuration file named in the printer's driver record. The
 * library is loaded for the one call and released after it. The override is shared state behind a
 * mutex.
 */
#include "PrinterUi.h"

#include <mutex>
#include <vector>

#include "LastError.h"
#include "Loader.h"
#include "Path.h"
#include "Spooler.h"

namespace {

std::mutex overrideMutex;
std::string& uiOverride()
{
    // Allocated and not freed, so the string stays usable while other statics are destroyed at
    // exit.
    static auto& path = *new std::string;
    return path;
}

using DocumentPropertiesProc = LONG (*)(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in,
                                        DWORD mode);

} // namespace

void PLT_SetPrinterUiLibrary(const std::string& hostPath)
{
    std::lock_guard<std::mutex> guard(overrideMutex);
    uiOverride() = hostPath;
}

std::u16string PLT_PrinterUiLibrary(HANDLE printer)
{
    {
        std::lock_guard<std::mutex> guard(overrideMutex);
        if (!uiOverride().empty())
            return PLT_HostPathToWindows(uiOverride());
    }
    DWORD needed = 0;
    // The first call only asks for the size; needed stays 0 when there is no record to read.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    // The text is copied out because the record lives in the local buffer.
    return info->pConfigFile != nullptr ? std::u16string(PLT_WideView(info->pConfigFile)) : std::u16string();
}

extern "C" LONG DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode)
{
    if (PLT_PrinterOfHandle(printer) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    const std::u16string path = PLT_PrinterUiLibrary(printer);
    HMODULE library = path.empty() ? nullptr : LoadLibraryW(path.c_str());
    if (library == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return -1;
    }
    auto properties = reinterpret_cast<DocumentPropertiesProc>(GetProcAddress(library, "DrvDocumentProperties"));
    LONG answer = -1;
    if (properties != nullptr)
        answer = properties(owner, printer, device, out, in, mode);
    else
        SetLastError(ERROR_PROC_NOT_FOUND);
    // Released only after the call, since properties points into the library's code.
    FreeLibrary(library);
    return answer;
}
