#include "WinHelp.h"

#include <mutex>

namespace {

// Pairs beyond this many are not copied: a map without its end would run on for ever.
constexpr size_t kMaxPairs = 4096;

std::mutex logMutex;
std::vector<WinHelpCall>& calls()
{
    static std::vector<WinHelpCall> log;
    return log;
}

}  // namespace

extern "C" BOOL WinHelpW(HWND window, LPCWSTR file, UINT command, ULONG_PTR data)
{
    WinHelpCall call{window, file != nullptr ? std::u16string(file) : std::u16string(), command, data, {}};
    if ((command == HELP_WM_HELP || command == HELP_CONTEXTMENU) && data != 0) {
        const auto* pair = reinterpret_cast<const DWORD*>(data);
        for (size_t i = 0; i < kMaxPairs && pair[0] != 0; ++i, pair += 2) {
            call.pairs.push_back(pair[0]);
            call.pairs.push_back(pair[1]);
        }
    }
    std::lock_guard<std::mutex> guard(logMutex);
    calls().push_back(std::move(call));
    return TRUE;
}

std::vector<WinHelpCall> WinHelp_Log()
{
    std::lock_guard<std::mutex> guard(logMutex);
    return calls();
}

void WinHelp_ClearLog()
{
    std::lock_guard<std::mutex> guard(logMutex);
    calls().clear();
}
