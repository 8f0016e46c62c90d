/*
 * Turns each WinHelpW call into a PltHelpCall in the shared help log and reports success, whatever
 * the command; WinHelp_Log later picks out and converts those entries.
 */
#include "WinHelp.h"

namespace {

// Pairs beyond this many are not copied: a map without its end would run on for ever.
constexpr size_t kMaxPairs = 4096;

}  // namespace

extern "C" BOOL WinHelpW(HWND window, LPCWSTR file, UINT command, ULONG_PTR data)
{
    PltHelpCall call{PltHelpCall::WinHelp, window, file != nullptr ? std::u16string(file) : std::u16string(),
                     command, data, {}, {}};
    if ((command == HELP_WM_HELP || command == HELP_CONTEXTMENU) && data != 0) {
        const auto* pair = reinterpret_cast<const DWORD*>(data);
        // The pairs {5, 100, 6, 101, 0} add 5, 100, 6, 101 to the map. Only a control id is tested
        // for the end, so a help id of 0 is kept.
        for (size_t i = 0; i < kMaxPairs && pair[0] != 0; ++i, pair += 2) {
            call.map.push_back(pair[0]);
            call.map.push_back(pair[1]);
        }
    }
    PLT_RecordHelpCall(call);
    return TRUE;
}

std::vector<WinHelpCall> WinHelp_Log()
{
    std::vector<WinHelpCall> calls;
    for (const PltHelpCall& call : PLT_HelpLog())
        if (call.source == PltHelpCall::WinHelp)
            calls.push_back({call.window, call.file, call.command, call.data, call.map});
    return calls;
}

void WinHelp_ClearLog()
{
    PLT_ClearHelpLog();
}
