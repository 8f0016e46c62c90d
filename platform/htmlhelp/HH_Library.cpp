// Our stand-in for the HTML Help control "hhctrl.ocx": its ordinal 15 (HtmlHelpW) records every
// call in the platform's help log and answers as the control does for the commands the driver
// sends: HH_HELP_CONTEXT shows the help window and answers it, HH_GET_WIN_HANDLE answers the open
// help window (null when none), HH_CLOSE_ALL closes it; other commands are only recorded.
#include "HelpLog.h"
#include "Loader.h"
#include "Path.h"

#define HH_EXPORT extern "C" __attribute__((visibility("default")))

HH_EXPORT HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)
{
    PltHelpCall call{PltHelpCall::HtmlHelp, caller, file != nullptr ? std::u16string(PLT_WideView(file)) : u"",
                     command, data, {}, {}};
    if (command == HH_GET_WIN_HANDLE && data != 0)
        call.text = PLT_WideView(reinterpret_cast<LPCWSTR>(data));
    PLT_RecordHelpCall(call);
    switch (command) {
    case HH_HELP_CONTEXT:
        return PLT_ShowHelpWindow(call.file);
    case HH_GET_WIN_HANDLE:
        return PLT_HelpWindow();
    case HH_CLOSE_ALL:
        PLT_CloseHelpWindows();
        return nullptr;
    default:
        return nullptr;
    }
}

HH_EXPORT const PltOrdinalExport zeph_ordinal_table[] = {{15, "HtmlHelpW"}, {0, nullptr}};
