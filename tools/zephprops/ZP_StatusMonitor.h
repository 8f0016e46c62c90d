// zephprops' stand-in of the driver's status monitor program ("zephmon", which the sheets start
// from the driver's folder with the printer's name). Started by a user's press (its "-u": the
// first page's "Device status" button or picture), it shows its window, "Status Monitor -
// PRINTER": the device it watches as the driver handed it over in the printer's monitor key
// (address, community name, SNMP version, polling interval), or that no device is linked. Started
// as a sheet opens (no "-u") it runs unseen, as the monitor does in the background.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"

// Has the platform's launcher run the stand-in for "zephmon" (once is enough; again is harmless).
void ZP_InstallStatusMonitor();
// The monitor's window on this thread, or null.
HWND ZP_StatusMonitorWindow();
// The id of the window's list of lines.
constexpr int ZP_MONITOR_LIST = 100;
// What the window lists for the printer: one line each.
std::vector<std::u16string> ZP_StatusMonitorLines(const std::u16string& printer);
