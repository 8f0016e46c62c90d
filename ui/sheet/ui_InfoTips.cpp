#include "ui_InfoTips.h"

#include "Memory.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ui_PageInit.h"
#include "ui_PageTypes.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_ToolTip.h"
#include "ui_UiContext.h"

namespace {

constexpr InfoField kFields[] = {
    {1, 0x1, 4609, 4609, 0},         {3, 0x2, 4610, 4610, 1},        {2, 0x4, 4611, 4611, 2},
    {257, 0x8, 4612, 4612, 3},       {261, 0x10, 4614, 4614, 4},     {262, 0x20, 4615, 4615, 5},
    {11, 0x40, 4616, 4097, 6},       {265, 0x80, 4617, 4617, 7},     {266, 0x100, 4618, 4618, 8},
    {267, 0x200, 4619, 4619, 9},     {4, 0x800, 4613, 4613, 10},     {272, 0x1000, 4621, 4621, 11},
    {271, 0x2000, 4622, 4621, 12},   {0, 0, 0, 0, 0},
};
static_assert(sizeof kFields / sizeof kFields[0] == kInfoFields + 1);
constexpr WORD kNeverEnabled[] = {271, 272};
constexpr int kTrayRecords = 5;

DWORD modelMask(DdmContext* context)
{
    DWORD mask = 0;
    if (context == nullptr)
        return 0;
    const DddPairRef pair{context->primary, context->chained};
    const WORD count = ddd_GetRecordCount(context->primary, kTrayRecords);
    for (WORD i = 1; i <= count; ++i) {
        DddRecord* record = nullptr;
        if (ddd_GetRecordByIndex(TRUE, pair, kTrayRecords, i, &record) == 0 && record != nullptr)
            mask |= ui_InfoMaskOf(record->limits.value);
        ddd_FreeRecord(&record, kTrayRecords);
    }
    return mask;
}

}  // namespace

const InfoField* ui_GetInfoFields()
{
    return kFields;
}

DWORD ui_InfoMaskOf(WORD key)
{
    for (const WORD never : kNeverEnabled)
        if (key == never)
            return 0;
    for (const InfoField& field : kFields)
        if (field.key != 0 && field.key == key)
            return field.mask;
    return 0;
}

int ui_CreateInfoRecord(HWND page)
{
    SheetContext* sheet = ui_GetSheetContext(page);
    if (sheet == nullptr)
        return 0;
    if (ui_GetInfoRecord(sheet) != nullptr)
        return 1;
    auto* record = static_cast<InfoRecord*>(GlobalAlloc(GPTR, sizeof(InfoRecord)));
    if (record == nullptr)
        return 0;
    record->toolTip = ui_GetToolTipWindow(sheet, kUiProcPage);
    record->mask = modelMask(sheet->context);
    ui_SetInfoRecord(sheet, record);
    return 1;
}

int ui_AddInfoToolTips(HWND page)
{
    InfoRecord* record = ui_GetInfoRecord(ui_GetSheetContext(page));
    if (record == nullptr || record->toolTip == nullptr)
        return 0;
    for (const InfoField* field = kFields; field->key != 0; ++field)
        if ((record->mask & field->mask) != 0 &&
            ui_AddToolTip(page, record->toolTip, field->key, 0, record->slots[field->slot]) == 0)
            return 0;
    return 1;
}

void ui_FreeInfoRecord(SheetContext* sheet)
{
    GlobalFree(ui_GetInfoRecord(sheet));
    ui_SetInfoRecord(sheet, nullptr);
}
