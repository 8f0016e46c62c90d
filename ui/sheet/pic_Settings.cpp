/*
 * Reads a page's settings into one struct and fetches item values from it through ddm_GetValue.
 * pic_GetSettings has to succeed first, as the readers use its devmode and printerData pointers
 * without testing them. The struct only borrows pointers and releases nothing.
 */
#include "pic_Settings.h"

#include "DMA_ItemTable.h"
#include "ddm_Value.h"
#include "rule_Conflict.h"
#include "rule_Engine.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

bool pic_GetSettings(HWND page, PicSettings* out)
{
    if (out == nullptr)
        return false;
    *out = PicSettings{};
    out->sheet = ui_GetSheetContext(page);
    if (out->sheet == nullptr || !ui_GetSettings(page, &out->devmode, &out->printerData) || out->devmode == nullptr)
        return false;
    // On a false return the struct may be partly filled, for example with a sheet but no context.
    out->context = ui_GetSheetPrinter(out->sheet);
    out->printer = out->sheet->printer;
    return out->context != nullptr;
}

bool pic_ReadNumber(const PicSettings& settings, WORD id, LONG* value)
{
    WORD type = 0;
    DWORD size = 0;
    BYTE slot[8] = {};
    // An 8-byte slot is enough for numbers; texts and LOGFONTs are refused before conversion.
    if (ddm_GetValue(id, settings.devmode, settings.printerData, &type, &size, slot) != 0 ||
        type == DDM_TYPE_STRING || type == DDM_TYPE_LOGFONT)
        return false;
    *value = ddm_ValueAsInt(type, slot);
    return true;
}

bool pic_ItemReads(const PicSettings& settings, WORD id)
{
    WORD type = 0;
    DWORD size = 0;
    BYTE slot[8] = {};
    return ddm_GetValue(id, settings.devmode, settings.printerData, &type, &size, slot) == 0;
}

bool pic_ReadAvailableValue(const PicSettings& settings, WORD id, LONG preset, LONG* value)
{
    WORD type = 0;
    DWORD size = 0;
    BYTE slot[8] = {};
    if (ddm_GetValue(id, settings.devmode, settings.printerData, &type, &size, slot) != 0 ||
        type == DDM_TYPE_STRING || type == DDM_TYPE_LOGFONT)
        return false;
    *value = preset;
    // The preset is already in value, so a check that cannot run for lack of a list still returns
    // true with the preset.
    ConflictList* list = rule_NewConflictList();
    if (list == nullptr)
        return true;
    const uint16_t answer = rule_CheckItemChange(0, settings.printer, settings.context, settings.devmode,
                                                 settings.printerData, nullptr, id, type, nullptr, list, nullptr, 0);
    // kind is copied because the list is freed before the test.
    const WORD kind = list->kind;
    rule_FreeConflictList(list);
    if (answer == 0 && kind != 1 && kind != 6 && kind != 7)
        *value = ddm_ValueAsInt(type, slot);
    return true;
}
