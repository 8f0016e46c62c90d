// The device tool installed for a model and the device's own web page, started from the pages.
#pragma once
#include "WinTypes.h"

// Characters of the tool's check key (HKEY_LOCAL_MACHINE), terminator not counted.
constexpr int kDevqToolKeyChars = 100;

// The tool's path (new GlobalAlloc string, always terminated), or null when the tool is not
// installed for the page's model.
LPWSTR devq_GetDeviceToolPath(HWND page);
// Runs the tool for the page's printer; CreateProcessW's result (0 without a tool or a name).
int devq_LaunchDeviceTool(HWND page);
// 1 when the device tool (local bidirectional port) or the device's web page was started.
int devq_OpenDeviceWebPage(HWND page);
