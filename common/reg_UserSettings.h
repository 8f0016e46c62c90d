// The user-setting record (UserSettingInfo, 984 bytes) against the PrinterData block and the
// model's defaults: the parts that touch no registry. Sections: A mask bit 2, B bit 1, C bit 4.
#pragma once
#include "DMA_Context.h"
#include "WinTypes.h"

struct DdmContext;

constexpr WORD kRegSectionB = 1;
constexpr WORD kRegSectionA = 2;
constexpr WORD kRegSectionC = 4;
constexpr WORD kRegAllSections = 7;
constexpr WORD kRegSectionSizeA = 354;
constexpr WORD kRegSectionSizeB = 296;
constexpr WORD kRegSectionSizeC = 252;

// The block's header items and all three sections, version 4, mask 7, the model's name. 0 when
// an item cannot be read or is of a type no section holds.
[[nodiscard]] int reg_UserSettingsFromPrinterData(HANDLE printer, DdmContext* context, BYTE* printerData,
                                                  UserSettingInfo* record);
// Every section item from its model default (one without a default stays as it is); sizes and
// mask 7. Version and model name are not touched.
[[nodiscard]] int reg_UserSettingsFromModel(UserSettingInfo* record, DdmContext* context);
// The sections the mask selects, from the record into the block; 0 at the first failed write.
[[nodiscard]] int reg_ApplyUserSettings(BYTE* printerData, const UserSettingInfo* record, WORD mask);
[[nodiscard]] int reg_IsUserSettingItem(WORD id);
