/*
 * Moves the overlay between three places: the items in the settings, a StampRecord in memory and
 * the stamp store of the printer. Reading and writing go item by item through small helpers that
 * turn the differing result codes of the ddm calls into true for success. ovl_LoadStamp fetches a
 * record from the store and writes it into the items, while ovl_ReconcileStored reads the items as
 * a record and compares it with the store. Neither marks anything as changed; a caller that needs
 * this calls ovl_MarkChanged afterwards.
 */
#include "ovl_Overlay.h"

#include <cstring>
#include <initializer_list>

#include "DMA_ItemTable.h"
#include "Memory.h"
#include "ctl_List.h"
#include "ddm_Value.h"
#include "ui_MessageContext.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "pg_Handlers.h"

namespace {

constexpr UINT kStringCaption = 265;
constexpr UINT kStringDifferent = 429;
constexpr UINT kStringSaved = 430;
constexpr UINT kStringNoRoom = 431;

// The ids marked changed when the overlay items were loaded anew (300 twice, as the page does).
constexpr WORD kChangedIds[] = {kOvlName, kOvlListName, kOvlText, kOvlColour, kOvlCustomColour, kOvlPainterSwitch,
                                kOvlFrame, kOvlPosition, kOvlTile, kOvlColourChoice, kOvlFont, kOvlColourChoice,
                                305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 319,
                                kOvlScale, kOvlPath};

// ddm_ReadItemNumber reports success with a value other than 0, whereas ddm_GetValue and the two
// set calls report it with 0.
bool readNumber(BYTE* devmode, BYTE* printerData, WORD id, LONG* value)
{
    return ddm_ReadItemNumber(id, devmode, printerData, value) != 0;
}

// An item of another type than string counts as a failure, and out is then left untouched.
bool readText(BYTE* devmode, BYTE* printerData, WORD id, WCHAR* out, size_t chars)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &slot) != 0 || type != DDM_TYPE_STRING)
        return false;
    ddm_CopyText(slot.pointer, size, out, chars);
    return true;
}

// The value is passed as the address of a pointer to the text. The byte count is the item's full
// fixed size and not the text's length: 66 bytes for the name are 32 characters and the
// terminator.
bool writeText(BYTE* devmode, BYTE* printerData, WORD id, const WCHAR* text, DWORD bytes)
{
    LPCWSTR pointer = text;
    return ddm_SetValue(id, devmode, printerData, DDM_TYPE_STRING, static_cast<LONG>(bytes), &pointer) == 0;
}

bool writeNumber(BYTE* devmode, BYTE* printerData, WORD id, LONG value)
{
    return ddm_SetItemNumber(id, devmode, printerData, value) == 0;
}

int show(HWND page, UINT style, UINT text)
{
    return ui_ShowResourceMessage(page, kStringCaption, nullptr, style | MB_ICONEXCLAMATION, text, nullptr);
}

}  // namespace

// The numbers are first read into LONG variables and narrowed only when every item has been read;
// the position 0x202, for example, fits the WORD it goes to. The record is cleared at the start,
// so after a failure the number fields and the font are zero, though some texts may already be
// filled in.
int ovl_ReadRecord(BYTE* devmode, BYTE* printerData, StampRecord* record)
{
    if (record == nullptr)
        return 0;
    std::memset(record, 0, sizeof *record);
    LONG colour = 0, choice = 0, painter = 0, frame = 0, position = 0, tile = 0, scale = 0;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot font{};
    if (!readText(devmode, printerData, kOvlName, record->name, kStampNameChars) ||
        !readText(devmode, printerData, kOvlText, record->text, kStampTextChars) ||
        !readNumber(devmode, printerData, kOvlColour, &colour) ||
        !readNumber(devmode, printerData, kOvlColourChoice, &choice) ||
        !readNumber(devmode, printerData, kOvlPainterSwitch, &painter) ||
        !readNumber(devmode, printerData, kOvlFrame, &frame) ||
        !readNumber(devmode, printerData, kOvlPosition, &position) ||
        !readNumber(devmode, printerData, kOvlTile, &tile) ||
        ddm_GetValue(kOvlFont, devmode, printerData, &type, &size, &font) != 0 || font.pointer == nullptr ||
        !readNumber(devmode, printerData, kOvlScale, &scale) ||
        !readText(devmode, printerData, kOvlPath, record->path, sizeof record->path / sizeof(WCHAR)))
        return 0;
    record->value196 = static_cast<DWORD>(colour);
    record->value200 = static_cast<WORD>(choice);
    record->flag204 = static_cast<DWORD>(painter);
    record->value208 = static_cast<WORD>(frame);
    record->value210 = static_cast<WORD>(position);
    record->flag212 = static_cast<DWORD>(tile);
    std::memcpy(&record->font, font.pointer, sizeof record->font);
    record->value308 = static_cast<WORD>(scale);
    return 1;
}

// The chain stops at the first write that fails, and items written before it keep their new
// values.
int ovl_WriteRecord(BYTE* devmode, BYTE* printerData, const StampRecord* record)
{
    if (record == nullptr)
        return 0;
    const LOGFONTW* font = &record->font;
    return writeText(devmode, printerData, kOvlName, record->name, kOvlNameBytes) &&
           writeText(devmode, printerData, kOvlText, record->text, kOvlTextBytes) &&
           writeNumber(devmode, printerData, kOvlColour, static_cast<LONG>(record->value196)) &&
           writeNumber(devmode, printerData, kOvlColourChoice, record->value200) &&
           writeNumber(devmode, printerData, kOvlPainterSwitch, static_cast<LONG>(record->flag204)) &&
           writeNumber(devmode, printerData, kOvlFrame, record->value208) &&
           writeNumber(devmode, printerData, kOvlPosition, record->value210) &&
           writeNumber(devmode, printerData, kOvlTile, static_cast<LONG>(record->flag212)) &&
           ddm_SetValue(kOvlFont, devmode, printerData, DDM_TYPE_LOGFONT, sizeof(LOGFONTW), &font) == 0 &&
           writeNumber(devmode, printerData, kOvlScale, record->value308) &&
           writeText(devmode, printerData, kOvlPath, record->path, kOvlPathBytes);
}

// Also gives -1 when the page has no sheet. The built-in stamps are asked for only with a name and
// mode kOvlLoadBuiltin; an empty name is treated like null.
int ovl_LoadStamp(HWND page, BYTE* devmode, BYTE* printerData, LPCWSTR name, int mode)
{
    const SheetContext* sheet = ui_GetSheetContext(page);
    if (sheet == nullptr)
        return -1;
    StampRecord record{};
    const bool named = name != nullptr && name[0] != 0;
    if (stamp_GetStamp(sheet->printer, named ? name : nullptr, &record, named && mode == kOvlLoadBuiltin ? 1 : 0,
                       sheet->context) != kStampOk)
        return -3;
    // Clearing the name is what marks the items as having no stamp, since ovl_ReconcileStored and
    // the page's list both test for an empty name.
    if (mode == kOvlLoadDefault) {
        std::memset(record.name, 0, sizeof record.name);
        std::memset(record.text, 0, sizeof record.text);
    }
    return ovl_WriteRecord(devmode, printerData, &record) ? 0 : -1;
}

void ovl_MarkChanged(MessageContext* context, const ControlRecord* record)
{
    pg_MarkChanged(context, record, kChangedIds, static_cast<LONG>(sizeof kChangedIds / sizeof kChangedIds[0]));
}

int ovl_ReconcileStored(MessageContext* context)
{
    if (context == nullptr)
        return 0;
    HWND page = context->window;
    const SheetContext* sheet = ui_GetSheetContext(page);
    BYTE* devmode = context->devmode;
    BYTE* printerData = context->printerData;
    StampRecord record{};
    // Items without a name describe no stamp, so there is nothing to compare.
    if (sheet == nullptr || !ovl_ReadRecord(devmode, printerData, &record) || record.name[0] == 0)
        return 0;
    switch (stamp_Compare(sheet->printer, &record, sheet->context)) {
    case kStampNotFound:
        // The overlay in the settings is unknown to the store. It is added when the store accepts
        // its name, else the items go back to the default record.
        if (stamp_CheckName(sheet->printer, record.name, sheet->context, 0) == kStampOk) {
            show(page, MB_OK, kStringSaved);
            stamp_Save(sheet->printer, &record, sheet->context);
            ctl_RebuildOptionList(page, kOverlayPage, kOvlListName);
        } else {
            show(page, MB_OK, kStringNoRoom);
            ovl_LoadStamp(page, devmode, printerData, nullptr, kOvlLoadDefault);
        }
        return 1;
    case kStampDifferent:
        // OK overwrites the stored stamp with the one in the settings. Any other answer keeps the
        // stored stamp and loads it over the items.
        if (show(page, MB_OKCANCEL, kStringDifferent) == IDOK)
            stamp_Save(sheet->printer, &record, sheet->context);
        else
            ovl_LoadStamp(page, devmode, printerData, record.name, kOvlLoadStored);
        return 1;
    default:
        return 0;
    }
}
