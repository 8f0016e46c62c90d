// Display texts of papers in option lists: a paper's name followed by its size in millimetres
// or inches, for the custom size, the custom slots and a tray's user size.
#pragma once
#include "WinTypes.h"
#include "ddm_Forms.h"
#include "ddm_OptionList.h"

// Resource texts: the separator after the name, the millimetre and inch formats (two texts:
// width and length), the decimal sign.
constexpr UINT kDdmStringSizeSeparator = 2009;
constexpr UINT kDdmStringMillimetres = 703;
constexpr UINT kDdmStringInches = 9247;
constexpr UINT kDdmStringDecimalSign = 9241;
// Characters of room after the name.
constexpr int kDdmPaperTextRoom = 64;

// name + separator + size text (cut to the room), GlobalAlloc; null when a resource text is missing.
LPWSTR ddm_FormatPaperSizeText(HMODULE resourceModule, BYTE* devmode, BYTE* printerData, const DdmPaperRecord* paper,
                               const DdmUnitSetting* units);
// 1 done (also when no entry matched), 0 failure.
int ddm_SetCustomEntryText(HMODULE resourceModule, WORD valueType, DdmOptionList* list, BYTE* devmode,
                           BYTE* printerData, const DdmUnitSetting* units);
int ddm_SetSlotEntryTexts(HMODULE resourceModule, WORD valueType, DdmOptionList* list, BYTE* devmode,
                          BYTE* printerData, const DdmUnitSetting* units);
int ddm_SetUserSizeEntryText(HMODULE resourceModule, WORD valueType, DdmOptionList* list, BYTE* devmode,
                             BYTE* printerData, const DdmUnitSetting* units);
