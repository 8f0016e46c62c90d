/*
 * Puts one tool tip per enabled information field over picture control 1187 and keeps its place
 * and text in step with the current settings. The sheet's InfoRecord must exist first: it holds
 * the tool-tip window, the mask of enabled fields and the text slots, and both adding and updating
 * the tools fail without it. The field table drives both of those walks, tying each key to its
 * mask bit, its two items and its slot. An update reads the show item, works out the rectangle and
 * text from the model's records, then hands both to the tool.
 */
#include "ui_InfoTips.h"

#include <string>

#include "Memory.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "ui_InfoText.h"
#include "ui_PageInit.h"
#include "ui_PageTypes.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_ToolTip.h"
#include "ui_UiContext.h"

namespace {

// The columns are key, mask bit, placement item, show item and slot. Bits and items cannot be
// derived from a row's position: 0x400 is skipped, and 272 and 271 share show item 4621. Slots
// index InfoRecord::slots and so must stay below kInfoFields. The row with key 0 ends the walks.
constexpr InfoField kFields[] = {
    {1, 0x1, 4609, 4609, 0},         {3, 0x2, 4610, 4610, 1},        {2, 0x4, 4611, 4611, 2},
    {257, 0x8, 4612, 4612, 3},       {261, 0x10, 4614, 4614, 4},     {262, 0x20, 4615, 4615, 5},
    {11, 0x40, 4616, 4097, 6},       {265, 0x80, 4617, 4617, 7},     {266, 0x100, 4618, 4618, 8},
    {267, 0x200, 4619, 4619, 9},     {4, 0x800, 4613, 4613, 10},     {272, 0x1000, 4621, 4621, 11},
    {271, 0x2000, 4622, 4621, 12},   {0, 0, 0, 0, 0},
};
// Thirteen fields and the end row. A new field needs kInfoFields raised as well, which also gives
// InfoRecord its extra slot.
static_assert(sizeof kFields / sizeof kFields[0] == kInfoFields + 1);
// A kind-5 record for one of these keys adds nothing to the mask, so bits 0x1000 and 0x2000 stay
// clear and the walks pass over both rows.
constexpr WORD kNeverEnabled[] = {271, 272};
constexpr int kTrayRecords = 5;

// Joins the bits of the keys found in the kind-5 records. Keys 1, 3 and 272 give 0x1 | 0x2 | 0 =
// 0x3. Without a context no field is enabled.
DWORD modelMask(DdmContext* context)
{
    DWORD mask = 0;
    if (context == nullptr)
        return 0;
    const DddPairRef pair{context->primary, context->chained};
    const WORD count = ddd_GetRecordCount(context->primary, kTrayRecords);
    // Record indices start at 1, so the count itself is the last valid index.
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
    // A record already there keeps its mask; it has to be freed before the model's fields are read
    // anew.
    if (ui_GetInfoRecord(sheet) != nullptr)
        return 1;
    // GPTR zeroes the memory, so each slot starts as an empty, terminated string.
    auto* record = static_cast<InfoRecord*>(GlobalAlloc(GPTR, sizeof(InfoRecord)));
    if (record == nullptr)
        return 0;
    // A null window does not stop the record from being made; adding and updating test for it
    // instead.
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
    // The first tool that cannot be added ends the walk, and the tools added before it remain.
    for (const InfoField* field = kFields; field->key != 0; ++field)
        if ((record->mask & field->mask) != 0 &&
            ui_AddToolTip(page, record->toolTip, field->key, 0, record->slots[field->slot]) == 0)
            return 0;
    return 1;
}

namespace {

constexpr LONG kSettingsPicture = 1187;
constexpr WORD kKeyManual = 4;
constexpr WORD kSourceItem = 265;
constexpr int kSizeRecords = 17;
constexpr int kRelationRecords = 5;
constexpr BYTE kRelationPlain = 0;
constexpr BYTE kRelationFirst = 1;
constexpr BYTE kRelationSecond = 2;
constexpr BYTE kRelationAlways = 3;
constexpr DWORD kFeatureFeedsLandscape = 0x80000000;  // feature bit 31

// The rectangle of the placement item's first option's kind-17 record, from the anchor's
// top-left corner; false when a record is missing.
bool placementRect(DdmContext* context, WORD placementItem, POINT anchor, RECT* rect)
{
    const DddPairRef pair{context->primary, context->chained};
    int kind = 0;
    DddRecord* option = nullptr;
    bool ok = false;
    // The rectangle is reached in two steps: option 1 of the item must be of kind 13 or 14 and
    // refer to kind 17, and its refId then names the record with the corners. With the anchor at
    // (20, 30) and corners (5, 6) and (45, 16), the result is (25, 36, 65, 46).
    if (ddd_GetOptionRecord(TRUE, pair, placementItem, 1, &kind, &option) == 0 && option != nullptr &&
        (kind == 13 || kind == 14) && option->option.refKind == kSizeRecords) {
        DddRecord* corners = nullptr;
        if (ddd_LookupRecord(TRUE, pair, kSizeRecords, option->option.refId, 0, &corners) == 0 && corners != nullptr) {
            *rect = RECT{anchor.x + corners->size.pairA.first, anchor.y + corners->size.pairA.second,
                         anchor.x + corners->size.pairB.first, anchor.y + corners->size.pairB.second};
            ok = true;
        }
        ddd_FreeRecord(&corners, kSizeRecords);
    }
    // The lookup filled in kind, and the record has to be released under that same kind.
    ddd_FreeRecord(&option, kind);
    return ok;
}


// The model's relation record of a field (model item 0x8002, the kind-5 record whose id is the
// field's key): the papers its id list holds are those it speaks of, its byte the relation kind.
// Kinds 0 and 3 show the paper with its orientation; kinds 1 and 2 only while the orientation is
// the one the model feeds (landscape with feature bit 31, else portrait).
bool paperWithOrientation(MessageContext* context, WORD key, LONG paper, LONG orientation)
{
    DdmContext* model = context->context;
    const DddPairRef pair{model->primary, model->chained};
    DddRecord* record = nullptr;
    bool listed = false;
    BYTE kind = 0;
    if (ddd_LookupRecord(TRUE, pair, kRelationRecords, key, 0, &record) == kDddOk && record != nullptr) {
        for (WORD i = 0; i < record->limits.ids.count && !listed; ++i)
            listed = record->limits.ids.items[i].id == static_cast<WORD>(paper);
        // Copied out now, because the record is released before the kind is judged.
        kind = record->limits.byte512;
    }
    ddd_FreeRecord(&record, kRelationRecords);
    if (!listed)
        return false;
    switch (kind) {
    case kRelationAlways:
    case kRelationPlain:
        return true;
    case kRelationFirst:
    case kRelationSecond: {
        // With the feature bit set, kinds 1 and 2 accept orientation 2 and refuse 1; without it,
        // the reverse.
        const bool landscape = ui_TestFeature(ui_GetSheetContext(context->window), kFeatureFeedsLandscape) != 0;
        return orientation == (landscape ? 2 : 1);
    }
    default:
        return false;
    }
}

// The field's text: the manual feed's option of the source item; any other field its paper
// followed directly by its orientation where the relation record says so, else the paper item's
// first option.
std::u16string fieldText(MessageContext* context, WORD key)
{
    if (key == kKeyManual) {
        const LPCWSTR text = ui_GetInfoOptionText(context, kSourceItem, kKeyManual);
        return text != nullptr ? text : u"";
    }
    WORD g0 = 0, g1 = 0, g2 = 0;
    LONG paper = 0, orientation = 0;
    // The first id is read as the paper and the second as the orientation. If either read fails
    // the text is empty, which does not stop the caller's update.
    if (!ui_GetInfoFieldFormat(key, &g0, &g1, &g2) ||
        !ddm_ReadItemNumber(g0, context->devmode, context->printerData, &paper) ||
        !ddm_ReadItemNumber(g1, context->devmode, context->printerData, &orientation))
        return {};
    if (!paperWithOrientation(context, key, paper, orientation))
        return ui_GetFirstOptionText(context->context, g0);
    const LPCWSTR paperText = ui_GetInfoOptionText(context, g0, paper);
    const LPCWSTR orientationText = ui_GetInfoOptionText(context, g1, orientation);
    // A missing option text counts as empty, so one of the two can still appear alone. No
    // separator is put between them.
    std::u16string text = paperText != nullptr ? paperText : u"";
    if (orientationText != nullptr)
        text += orientationText;
    return text;
}

}  // namespace

int ui_UpdateInfoToolTips(MessageContext* context, HWND page)
{
    SheetContext* sheet = ui_GetSheetContext(page);
    InfoRecord* record = ui_GetInfoRecord(sheet);
    HWND anchor = GetDlgItem(page, kSettingsPicture);
    if (context == nullptr || record == nullptr || record->toolTip == nullptr || anchor == nullptr ||
        context->context == nullptr)
        return 0;
    RECT placed{};
    // The window rectangle is in screen coordinates, while the tool rectangles are built in the
    // page's client coordinates, hence the conversion of the corner.
    GetWindowRect(anchor, &placed);
    POINT corner{placed.left, placed.top};
    ScreenToClient(page, &corner);
    for (const InfoField* field = kFields; field->key != 0; ++field) {
        if ((record->mask & field->mask) == 0)
            continue;
        LONG shown = 0;
        // A failed read leaves the loop at once: rows handled earlier are already updated, later
        // ones are untouched.
        if (!ddm_ReadItemNumber(field->showItem, context->devmode, context->printerData, &shown))
            return 0;
        RECT rect{};
        // A hidden field keeps the zeroed rectangle and the old text in its slot; only the
        // rectangle takes it off the picture.
        if (shown != 0) {
            if (!placementRect(context->context, field->placementItem, corner, &rect))
                return 0;
            // At most 127 characters are kept, so that the terminator copied with them still fits
            // the slot of 128.
            const std::u16string text = fieldText(context, field->key).substr(0, kInfoSlotChars - 1);
            std::char_traits<char16_t>::copy(record->slots[field->slot], text.c_str(), text.size() + 1);
        }
        ui_SetToolRect(page, record->toolTip, field->key, 0, &rect);
        ui_UpdateToolTipText(page, record->toolTip, field->key, 0, record->slots[field->slot]);
    }
    return 1;
}

void ui_FreeInfoRecord(SheetContext* sheet)
{
    // GlobalFree accepts null, so a sheet without a record is fine. The sheet's pointer is cleared
    // so that a later create does not take the freed block for a live record. The tool-tip window
    // is not destroyed here.
    GlobalFree(ui_GetInfoRecord(sheet));
    ui_SetInfoRecord(sheet, nullptr);
}
