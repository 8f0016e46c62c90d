/*
 * Shows a small dialog that lists what the registry holds about the device behind a printer. The
 * launcher calls run with the command line. For a user's press it creates the dialog or retitles
 * the one this thread already has, then refills its list from ZP_StatusMonitorLines. Those lines
 * are read afresh at each press, by way of the printer's data value and the key under
 * HKEY_CURRENT_USER that it names. The window, its thread and the window to return to are kept in
 * globals without a lock.
 */
#include "ZP_StatusMonitor.h"

#include "Controls.h"
#include "Dialog.h"
#include "Launcher.h"
#include "ListBox.h"
#include "Path.h"
#include "Registry.h"
#include "Spooler.h"
#include "System.h"

namespace {

// Where the driver hands the monitor its values: the printer data value naming the monitor's key
// under HKEY_CURRENT_USER, and the key's sub-key.
constexpr char16_t kKeyValueName[] = u"StatusMonitorKey";
constexpr char16_t kSubKey[] = u"StatusMonitor";

HWND monitorWindow = nullptr;
DWORD monitorThread = 0;
// The window the user pressed in, which has the keyboard again when the monitor closes.
HWND pressedIn = nullptr;

std::u16string number(DWORD n)
{
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

// The printer's name and whether a user asked to see the monitor, from its command line:
// "\"PRINTER\"" and " -u" when a user pressed.
void readParameters(const std::u16string& parameters, std::u16string* printer, bool* user)
{
    // For "Office" -u in the command line, open is 0 and close is 7, so the printer is the six
    // characters from index 1. Without a pair of quotation marks the name stays empty.
    const size_t open = parameters.find(u'"');
    const size_t close = open == std::u16string::npos ? open : parameters.find(u'"', open + 1);
    *printer = close == std::u16string::npos ? std::u16string() : parameters.substr(open + 1, close - open - 1);
    // The switch is looked for only behind the closing quotation mark, so a printer whose own name
    // contains -u does not count as a press.
    const std::u16string rest = close == std::u16string::npos ? parameters : parameters.substr(close + 1);
    *user = rest.find(u"-u") != std::u16string::npos;
}

// The monitor key's path, empty when the printer names none.
std::u16string keyPath(const std::u16string& printer)
{
    std::u16string name = printer;
    HANDLE handle = nullptr;
    if (name.empty() || !OpenPrinterW(name.data(), &handle, nullptr))
        return {};
    // The buffer starts zeroed and the call is offered two bytes less than its 520, so the last
    // character stays zero and the text is terminated whatever the value holds.
    char16_t key[260] = {};
    DWORD type = 0, needed = 0;
    std::u16string valueName = kKeyValueName;
    const DWORD read = GetPrinterDataW(handle, valueName.data(), &type, reinterpret_cast<BYTE*>(key), sizeof key - 2,
                                       &needed);
    ClosePrinter(handle);
    return read == 0 && key[0] != 0 ? std::u16string(key) + u"\\" + kSubKey : std::u16string();
}

bool readText(HKEY key, const char16_t* name, std::u16string* out)
{
    // Registry texts may be stored without a terminator, hence the zeroed buffer with one
    // character held back. A value longer than 518 bytes makes the query fail and counts as
    // missing.
    char16_t text[260] = {};
    DWORD type = 0, size = sizeof text - 2;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != 0 || type != REG_SZ)
        return false;
    *out = text;
    return true;
}

bool readNumber(HKEY key, const char16_t* name, DWORD* out)
{
    // A value wider than four bytes fails the query. On false *out may still have been written, so
    // callers use it only after true.
    DWORD type = 0, size = sizeof *out;
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) == 0 && type == REG_DWORD;
}

void refill(HWND window, const std::u16string& printer)
{
    HWND list = GetDlgItem(window, ZP_MONITOR_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::u16string& line : ZP_StatusMonitorLines(printer))
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

INT_PTR monitorProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
            // The earlier window is activated while the monitor still exists, so that destroying
            // the monitor does not leave the choice of the next active window to the system. It
            // may have been closed meanwhile, hence IsWindow.
            if (pressedIn != nullptr && IsWindow(pressedIn))
                SetActiveWindow(pressedIn);
            DestroyWindow(window);
        }
        return TRUE;
    case WM_DESTROY:
        // Only the window on record clears the record; a monitor made earlier on another thread
        // leaves a newer one's entry alone.
        if (monitorWindow == window)
            monitorWindow = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

DlgTemplate monitorTemplate(const std::u16string& printer)
{
    DlgTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.pointSize = 8;
    t.x = 20;
    t.y = 20;
    t.cx = 170;
    t.cy = 100;
    t.title = u"Status Monitor - " + printer;
    // In dialog units: the list spans 4 to 166 of the 170 across, and the button ends at 116 + 50
    // = 166 too, so both keep a margin of 4.
    t.items.push_back({WS_VISIBLE | WS_CHILD | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, 4, 4,
                       162, 74, ZP_MONITOR_LIST, 0, u"ListBox", u""});
    t.items.push_back({WS_VISIBLE | WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 116, 82, 50, 14, IDOK, 0, u"Button",
                       u"Close"});
    return t;
}

void run(const std::u16string& parameters)
{
    std::u16string printer;
    bool user = false;
    readParameters(parameters, &printer, &user);
    if (!user)
        return;
    HWND window = ZP_StatusMonitorWindow();
    // Taken before the dialog is created, since creating and activating it changes the active
    // window. A press while the monitor itself is active keeps the window remembered earlier.
    if (GetActiveWindow() != window)
        pressedIn = GetActiveWindow();
    if (window == nullptr) {
        window = PLT_CreateDialogIndirect(nullptr, monitorTemplate(printer), nullptr, monitorProc, 0);
        monitorWindow = window;
        monitorThread = GetCurrentThreadId();
    } else {
        SetWindowTextW(window, (u"Status Monitor - " + printer).c_str());
    }
    if (window == nullptr)
        return;
    refill(window, printer);
    ShowWindow(window, SW_SHOW);
    SetActiveWindow(window);
}

} // namespace

void ZP_InstallStatusMonitor()
{
    PLT_SetProgram(u"zephmon", run);
}

HWND ZP_StatusMonitorWindow()
{
    // A window belongs to the thread that made it, so another thread gets null here and run makes
    // a monitor of its own there.
    return monitorThread == GetCurrentThreadId() && monitorWindow != nullptr && IsWindow(monitorWindow) ? monitorWindow
                                                                                                         : nullptr;
}

std::vector<std::u16string> ZP_StatusMonitorLines(const std::u16string& printer)
{
    std::vector<std::u16string> lines{u"Printer: " + printer};
    const std::u16string path = keyPath(printer);
    HKEY key = nullptr;
    // Both ways to fail come before a key is open, so this early return has nothing to close.
    if (path.empty() || RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != 0) {
        lines.push_back(u"No device is linked: query the device on the Device Settings page.");
        return lines;
    }
    std::u16string address, community;
    DWORD version = 0, interval = 0;
    if (readText(key, u"DeviceAddress", &address) && !address.empty())
        lines.push_back(u"Device address: " + address);
    else
        lines.push_back(u"No device address: query the device on the Device Settings page.");
    if (readText(key, u"SNMPCNString", &community) && !community.empty())
        lines.push_back(u"Community name: " + community);
    // A number that is missing or of another type gets no line at all, while a stored 0 is listed
    // as 0.
    if (readNumber(key, u"SNMPVersion", &version))
        lines.push_back(u"SNMP version: " + number(version));
    if (readNumber(key, u"PollingInterval", &interval))
        lines.push_back(u"Polling interval: " + number(interval));
    RegCloseKey(key);
    return lines;
}
