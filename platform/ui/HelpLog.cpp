/*
 * Keeps a log of help calls shared between threads and shows it in a dialog with a list.
 * PLT_RecordHelpCall appends under helpMutex and then, on the thread that owns the open window,
 * refills the list from a copy of the log. helpMutex guards the log, helpWindow and helpThread. It
 * is not recursive, so the window is made, filled and destroyed with it released: the messages
 * sent meanwhile lead back into code that locks it.
 */
#include "HelpLog.h"

#include <mutex>

#include "Controls.h"
#include "Dialog.h"
#include "ListBox.h"
#include "Path.h"
#include "System.h"

namespace {

std::mutex helpMutex;
std::vector<PltHelpCall>& helpLog()
{
    // Allocated once and never deleted, so no destructor takes the log away while the program
    // exits.
    static auto& log = *new std::vector<PltHelpCall>;
    return log;
}
// The help window and the thread it belongs to (a record from another thread refills nothing).
HWND helpWindow = nullptr;
DWORD helpThread = 0;

const char16_t* commandName(const PltHelpCall& call)
{
    if (call.source == PltHelpCall::HtmlHelp) {
        switch (call.command) {
        case HH_DISPLAY_TOPIC: return u"HH_DISPLAY_TOPIC";
        case HH_GET_WIN_HANDLE: return u"HH_GET_WIN_HANDLE";
        case HH_HELP_CONTEXT: return u"HH_HELP_CONTEXT";
        case HH_CLOSE_ALL: return u"HH_CLOSE_ALL";
        // The trailing underscore marks an unlisted command: PLT_DescribeHelpCall sees it and
        // appends the number, so command 5 reads HH_5.
        default: return u"HH_";
        }
    }
    switch (call.command) {
    case HELP_CONTEXT: return u"HELP_CONTEXT";
    case HELP_QUIT: return u"HELP_QUIT";
    case HELP_CONTEXTMENU: return u"HELP_CONTEXTMENU";
    case HELP_WM_HELP: return u"HELP_WM_HELP";
    default: return u"HELP_";
    }
}

std::u16string number(DWORD_PTR n)
{
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

void refill(HWND window)
{
    HWND list = GetDlgItem(window, PLT_HELP_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // Walks a copy of the log, so the mutex is free while the list handles its messages. The list
    // has no LBS_SORT and keeps the calls in their order.
    for (const PltHelpCall& call : PLT_HelpLog()) {
        const std::u16string line = PLT_DescribeHelpCall(call);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
}

INT_PTR helpProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        refill(window);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)
            DestroyWindow(window);
        return TRUE;
    case WM_DESTROY: {
        std::lock_guard<std::mutex> guard(helpMutex);
        // Another thread may have recorded its own window meanwhile; that record must stay.
        if (helpWindow == window)
            helpWindow = nullptr;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

DlgTemplate helpTemplate(std::u16string_view file)
{
    DlgTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.pointSize = 8;
    t.x = 340;
    t.y = 20;
    t.cx = 220;
    t.cy = 160;
    // The title takes what follows the last slash of either kind; a name without one is used
    // whole.
    const size_t slash = file.find_last_of(u"\\/");
    t.title = u"Help - " + std::u16string(slash == std::u16string_view::npos ? file : file.substr(slash + 1));
    // LBS_NOINTEGRALHEIGHT keeps the list at the height given here; without it the list would
    // shrink to whole entries.
    t.items.push_back({WS_VISIBLE | WS_CHILD | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, 4, 4,
                       212, 134, PLT_HELP_LIST, 0, u"ListBox", u""});
    t.items.push_back({WS_VISIBLE | WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 166, 142, 50, 14, IDOK, 0, u"Button",
                       u"Close"});
    return t;
}

} // namespace

void PLT_RecordHelpCall(const PltHelpCall& call)
{
    HWND shown;
    {
        std::lock_guard<std::mutex> guard(helpMutex);
        helpLog().push_back(call);
        shown = helpThread == GetCurrentThreadId() ? helpWindow : nullptr;
    }
    if (shown != nullptr && IsWindow(shown))
        refill(shown);
}

std::vector<PltHelpCall> PLT_HelpLog()
{
    std::lock_guard<std::mutex> guard(helpMutex);
    return helpLog();
}

void PLT_ClearHelpLog()
{
    std::lock_guard<std::mutex> guard(helpMutex);
    helpLog().clear();
}

std::u16string PLT_DescribeHelpCall(const PltHelpCall& call)
{
    std::u16string line = commandName(call);
    if (line.back() == u'_')
        line += number(call.command);
    // Text wins over the map, and the map over the bare data. HELP_WM_HELP with the map 100, 5 and
    // no file gives "HELP_WM_HELP map 100 5".
    if (!call.text.empty())
        line += u" \"" + call.text + u"\"";
    else if (!call.map.empty()) {
        line += u" map";
        for (DWORD id : call.map)
            line += u" " + number(id);
    } else if (call.command != HH_CLOSE_ALL && call.command != HELP_QUIT) {
        line += u" " + number(call.data);
    }
    if (!call.file.empty())
        line += u" " + call.file;
    return line;
}

HWND PLT_ShowHelpWindow(std::u16string_view file)
{
    HWND window = PLT_HelpWindow();
    if (window != nullptr) {
        refill(window);
        ShowWindow(window, SW_SHOWNA);
        return window;
    }
    // The help window stands beside the page that asked; the page keeps the keyboard.
    HWND asking = GetActiveWindow();
    // WM_INITDIALOG fills the list during this call, before helpWindow is set, so a new window
    // needs no refill here.
    window = PLT_CreateDialogIndirect(nullptr, helpTemplate(file), nullptr, helpProc, 0);
    if (asking != nullptr && IsWindow(asking))
        SetActiveWindow(asking);
    std::lock_guard<std::mutex> guard(helpMutex);
    helpWindow = window;
    helpThread = GetCurrentThreadId();
    return window;
}

// A window made by another thread counts as none, so PLT_ShowHelpWindow makes one for the calling
// thread.
HWND PLT_HelpWindow()
{
    std::lock_guard<std::mutex> guard(helpMutex);
    return helpThread == GetCurrentThreadId() && helpWindow != nullptr && IsWindow(helpWindow) ? helpWindow : nullptr;
}

bool PLT_CloseHelpWindows()
{
    HWND window = PLT_HelpWindow();
    if (window == nullptr)
        return false;
    // The dialog's WM_DESTROY clears helpWindow.
    DestroyWindow(window);
    return true;
}
