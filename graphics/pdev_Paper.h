// The paper a PDEV draws on and what it tells the engine of the device: the requested paper (what
// the DEVMODE asks for), the effective paper (what the page is laid out on), GDIINFO, DEVINFO and
// the default palette. Lengths inside the PDEV are 1/18432 inch; the model file and the forms give
// tenths of a millimetre and thousandths.
#pragma once
#include "DdiTypes.h"
#include "pdev_State.h"

constexpr DWORD kPdevUnitsPerInch = 18432;
constexpr DWORD kGdiInfoMaxBytes = 320;
constexpr DWORD kDevInfoMaxBytes = 312;

// Single-precision and truncated toward zero, as the engine's own.
[[nodiscard]] LONG pdev_UnitsToDots(LONG units, LONG dpi);
[[nodiscard]] LONG pdev_MicronsToUnits(LONG microns);
[[nodiscard]] LONG pdev_UnitsToMicrons(LONG units);
[[nodiscard]] LONG pdev_UnitsToTenths(LONG units);
[[nodiscard]] LONG pdev_TenthsToUnits(LONG tenths);

// Resolves the requested and then the effective paper and turns the requested one for landscape.
// 1, or 0 with both papers cleared.
[[nodiscard]] int pdev_SetupPaper(PdevState* pdev);
// Frees the model records of both papers and clears them.
void pdev_FreePaper(PdevState* pdev);
[[nodiscard]] int pdev_FillGdiInfo(PdevState* pdev, const DdmPaperMargins* margins, ULONG size, ULONG* gdiInfo);
// Creates the default palette (a palette held before is deleted first).
[[nodiscard]] int pdev_FillDevInfo(PdevState* pdev, ULONG size, DEVINFO* devInfo);
[[nodiscard]] ULONG pdev_HalftonePatternSize(LONG x, LONG y, int smaller);
// Escape 0x5100: a changed letter region re-reads an effective paper that came from the default;
// 0, or -1 when it cannot be read again.
[[nodiscard]] int pdev_RefreshRegionPaper(PdevState* pdev, int region);
