// The PDEV's typed readers of its settings (through the accessor binding, on its DEVMODE buffer
// and PrinterData block) and the reset's re-layout mark.
#pragma once
#include "pdev_State.h"

// The settings the PDEV reads by DDM id.
constexpr WORD kIdFields = 6;
constexpr WORD kIdOrientation = 7;
constexpr WORD kIdPaperSize = 8;
constexpr WORD kIdPaperLength = 9;
constexpr WORD kIdPaperWidth = 10;
constexpr WORD kIdScale = 11;
constexpr WORD kIdCopies = 12;
constexpr WORD kIdDefaultSource = 13;
constexpr WORD kIdColor = 15;
constexpr WORD kIdDuplex = 16;
constexpr WORD kIdFormName = 19;
constexpr WORD kIdPrintQuality = 20;

// A read that fails yields 0 (or null).
[[nodiscard]] DWORD pdev_GetDdmValue(PdevState* pdev, WORD id);
[[nodiscard]] WORD pdev_GetDdmShort(PdevState* pdev, WORD id);
[[nodiscard]] LPCWSTR pdev_GetDdmString(PdevState* pdev, WORD id);
// Writes a 16-bit value of type 2; the core's status.
WORD pdev_SetDdmShort(PdevState* pdev, WORD id, SHORT value);

// -1 when either job is aborted or the new one has a logical page open; else the new job is laid
// out again at its next page, 0.
int pdev_MarkRelayout(PdevState* newPdev, PdevState* oldPdev);

// Built with the device fonts, the escapes and the document state.
// The device-font tables; their failure does not stop a creation.
int pdev_LoadDeviceFonts(PdevState* pdev);
// The sub-function escape state of the PDEV from the model and the settings, at every GDIINFO
// fill (the transfer fields kept): 0, or -1 when the model's field 5 is 255.
[[nodiscard]] int pdev_InitSubEscapeState(PdevState* pdev);
// Ends the document state: the channel destroyed, the job objects freed.
int pdev_FinishDoc(PdevState* pdev);
