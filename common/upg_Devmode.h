// DEVMODEs written by earlier versions of the driver: recognised by their version items and
// brought to the current layout item by item, or replaced by the model's defaults.
// Outcomes: 1 taken over as current, 0 converted, 2 the model defaults, -1 not even those.
#pragma once
#include "WinTypes.h"

struct DdmContext;

constexpr int kUpgTaken = 1;
constexpr int kUpgConverted = 0;
constexpr int kUpgDefaults = 2;
constexpr int kUpgFailed = -1;

// The version items of a DEVMODE: sizes, layout (item 0x101), driver (0x102), model name.
struct UpgDevmodeInfo {
    LONG size;
    LONG specVersion;
    LONG driverExtra;
    LONG layout;
    LONG driver;
    WCHAR model[32];
};

// The public and private part (the first 1576 bytes of out). storedSize: the bytes the caller
// holds; no read passes them or the stored dmSize + dmDriverExtra (a read that would gives the
// defaults). Layouts below 0x5005 need the printer named deviceName opened with every right:
// its PrinterData block is read and its N_Dev value rewritten.
[[nodiscard]] int upg_ClassifyDevmode(const BYTE* stored, DWORD storedSize, BYTE* out, LPCWSTR deviceName,
                                      DdmContext* context);
// A favourite's whole DEVMODE (out: 5552 bytes) for the printer: the classification under the
// printer's name, then the extension: the stored one when taken over whole, else the printer's
// default one with, when converted, the stored bytes after the private part over its start.
[[nodiscard]] int upg_ConvertFavoriteDevmode(HANDLE printer, const BYTE* stored, DWORD storedSize, BYTE* out);
