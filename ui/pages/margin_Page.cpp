/*
 * Edits the margins of each listed paper in a work area that hangs on the sheet, and writes them
 * to the stores only on apply. Initialising the page builds the area; the edits show its values,
 * margin_ValidateEdit puts accepted input back into it, and margin_OnApply saves it. The apply and
 * reset notifications free it. Items 1825 to 1828 carry just the values on display, for the paper
 * that item 1824 names. While custom margins are off, the edits are read-only and show zero or the
 * model's own margins.
 */
#include "margin_Page.h"

#include <iterator>

#include "Controls.h"
#include "Edit.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "Window.h"
#include "ctl_Button.h"
#include "ctl_Edit.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "ctl_Simple.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "margin_Build.h"
#include "margin_WorkArea.h"
#include "pg_Row.h"
#include "pg_Show.h"
#include "reg_PaperMargins.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_PageData.h"
#include "ui_Refresh.h"
#include "ui_Routing.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_SheetTitle.h"
#include "ui_Slots.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "ui_Units.h"
#include "ui_Warnings.h"
#include "util_Module.h"
#include "util_Number.h"

namespace {

constexpr WORD kItemPaper = 8;
constexpr WORD kItemOrientation = 7;
constexpr WORD kItemTwoWay = 383;
constexpr WORD kItemCustom = 387;
constexpr WORD kItemPerUser = 463;
constexpr WORD kItemListPaper = 1824;
constexpr LONG kListControl = 1361;
constexpr LONG kRangeEdit = 1666;
constexpr UINT kStringCaption = 265;
constexpr UINT kStringRange = 700;
constexpr UINT kStringNoRoom = 727;
constexpr UINT kStringDecimalSign = 9241;
constexpr int kMessageChars = 512;
// These labels have no rows in the table, so the page has to set them itself through
// setUnitLabels.
constexpr LONG kUnitLabels[] = {1668, 1678, 1683, 1688};

constexpr BoundItem kCustom[] = {{kItemCustom, 3}};
constexpr BoundItem kListPaper[] = {{kItemListPaper, 3}};
// The handlers get a side's number from margin_SideOfItem, so the order of these items and of
// their rows carries no meaning.
constexpr BoundItem kSide0[] = {{1825, 3}};
constexpr BoundItem kSide2[] = {{1826, 3}};
constexpr BoundItem kSide1[] = {{1827, 3}};
constexpr BoundItem kSide3[] = {{1828, 3}};

constexpr ListParams kPapers{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
NumberFormat marginFormat{1, 0};
constexpr BYTE kValidateAlways = kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep;
// One parameter record serves all four edits; the validation callback finds the side from the
// record it is called with.
constexpr EditParams kMarginEdit{kEditNumeric | kEditFixedPoint | kEditSheetUnit, 8, nullptr, &marginFormat,
                                 kValidateAlways, margin_ValidateEdit};
constexpr const EditParams* kMarginArgs[1] = {&kMarginEdit};
constexpr SpinParams kSpin{0};
constexpr StaticTextParams kStateOnly{3, 0};
constexpr LONG kUnitIds[2] = {1674, 1690};
constexpr ButtonAction kRestore{kButtonDefaults, nullptr};
constexpr UnitRadioParams kUnitRadio{2, kUnitIds};

constexpr ControlRecord kRows[] = {
    pg_Row(kUiNone, 0, nullptr, 0, margin_PageHandler, nullptr),
    pg_Row(1658, 1, kCustom, 7, nullptr, nullptr, 1658, 9038),
    pg_Row(kListControl, 1, kListPaper, 2, margin_PaperListHandler, &kPapers, 1660, 9039),
    pg_Row(1674, 0, nullptr, 5, margin_UnitRadioHandler, &kUnitRadio),
    pg_Row(1690, 0, nullptr, 5, margin_UnitRadioHandler, &kUnitRadio),
    pg_Row(kRangeEdit, 1, kSide0, 4, margin_EditHandler, kMarginArgs),
    pg_Row(1681, 1, kSide2, 4, margin_EditHandler, kMarginArgs),
    pg_Row(1676, 1, kSide1, 4, margin_EditHandler, kMarginArgs),
    pg_Row(1686, 1, kSide3, 4, margin_EditHandler, kMarginArgs),
    pg_Row(1667, 1, kSide0, 9, margin_SpinHandler, &kSpin),
    pg_Row(1682, 1, kSide2, 9, margin_SpinHandler, &kSpin),
    pg_Row(1677, 1, kSide1, 9, margin_SpinHandler, &kSpin),
    pg_Row(1687, 1, kSide3, 9, margin_SpinHandler, &kSpin),
    pg_Row(1661, 0, nullptr, 0, margin_IconHandler, nullptr),
    pg_Row(1662, 0, nullptr, 0, margin_IconHandler, nullptr),
    pg_Row(1663, 0, nullptr, 0, margin_IconHandler, nullptr),
    pg_Row(1664, 0, nullptr, 0, margin_IconHandler, nullptr),
    pg_Row(1665, 1, kSide0, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, 9040),
    pg_Row(1680, 1, kSide2, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, 9041),
    pg_Row(1675, 1, kSide1, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, 9042),
    pg_Row(1685, 1, kSide3, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, 9043),
    pg_Row(1090, 0, nullptr, 6, margin_DefaultsHandler, &kRestore),
};

// Finds the row whose edit stands for all four when the allowed range is asked for, since the work
// area is built with one range for all sides.
const ControlRecord* rangeEditRecord()
{
    for (const ControlRecord& r : kRows)
        if (r.controlId == kRangeEdit)
            return &r;
    return nullptr;
}

LONG readNumber(const MessageContext* context, WORD id, LONG fallback)
{
    LONG value = fallback;
    // On failure the fallback is returned explicitly, whatever the read may have left in value.
    // Callers choose it to suit: -1 for no paper, 0 for a switch that is off.
    return ddm_ReadItemNumber(id, context->devmode, context->printerData, &value) ? value : fallback;
}

// The result is null before the page has built its area, so callers have to test it.
MarginWorkArea* areaOf(const MessageContext* context)
{
    const SheetContext* sheet = ui_GetSheetContext(context->window);
    return sheet != nullptr ? sheet->marginWork : nullptr;
}

// The listed paper the margins are edited for: the one item 1824 names, or none when the
// current paper is not in the list.
MarginPaper* selectedPaper(const MessageContext* context)
{
    MarginWorkArea* area = areaOf(context);
    const LONG paper = readNumber(context, kItemListPaper, -1);
    if (area == nullptr || paper < 0)
        return nullptr;
    // The pointer returned leads into the work area: a margin written through it is what apply
    // saves later, and it must not be kept beyond the area's life.
    for (LONG i = 0; i < area->listPaperCount; ++i)
        if (area->listPapers[i].paperId == paper)
            return margin_PaperAt(area, i);
    return nullptr;
}

bool customOn(const MessageContext* context)
{
    // Any value but 1 counts as off, and so does an item that cannot be read.
    return readNumber(context, kItemCustom, 0) == 1;
}

int setUnitLabels(MessageContext* context)
{
    int ok = 1;
    for (LONG id : kUnitLabels) {
        // A temporary record stands in for the missing table row. The loop goes on after a
        // failure, so one bad label does not leave the others with the old unit, and the result is
        // 1 only if all succeeded.
        const ControlRecord label{id, 0, nullptr, 10, nullptr, nullptr, kUiNone, kUiNone, nullptr};
        ok &= ctl_SetUnitLabels(context, &label);
    }
    return ok;
}

int buildArea(MessageContext* context)
{
    SheetContext* sheet = ui_GetSheetContext(context->window);
    const ControlRecord* edit = rangeEditRecord();
    if (sheet == nullptr || edit == nullptr)
        return 0;
    // An area from an earlier initialisation is released first, because the build below overwrites
    // the pointer.
    margin_FreeWorkArea(&sheet->marginWork);
    MarginBuildInput in{};
    in.printer = sheet->printer;
    in.context = context->context;
    in.orientation = readNumber(context, kItemOrientation, 1);
    in.perUser = static_cast<DWORD>(readNumber(context, kItemPerUser, 0));
    // The range is taken from the edit's own control data, so the later check and the control work
    // with the same limits.
    if (!ui_GetControlRange(context, edit, &in.minimum, &in.maximum))
        return 0;
    HWND page = context->window;
    // Zero means success here. The list must stay acquired while its values are read and is
    // released on the common way out below.
    if (ui_AcquireOptionList(page, util_GetResourceModule(), context->context, kItemListPaper) != 0)
        return 0;
    const DdmOptionList* list = ui_GetCachedOptionList(page, kItemListPaper);
    const LONG count = ddm_GetOptionCount(list);
    // No options need no array: null with a count of 0 is accepted by margin_BuildWorkArea, while
    // a failed allocation for a larger count leaves built at 0.
    auto* ids = count > 0 ? static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD) * static_cast<size_t>(count))) : nullptr;
    int built = 0;
    if (count >= 0 && (count == 0 || ids != nullptr)) {
        for (LONG i = 0; i < count; ++i) {
            const DdmValueSlot* value = ddm_GetOptionValue(list, i);
            // Paper ids are the low 16 bits of the value, so 0x10009 becomes 9.
            // margin_PaperListHandler cuts the current paper in the same way, which lets the two
            // be compared. An option without a value gets id 0.
            ids[i] = value != nullptr ? static_cast<WORD>(value->whole & 0xFFFF) : 0;
        }
        in.listPaperIds = ids;
        in.listPaperCount = count;
        built = margin_BuildWorkArea(&in, &sheet->marginWork);
    }
    // The build has copied the ids into the area's papers, so the array is no longer needed.
    GlobalFree(ids);
    ui_ReleaseOptionList(page, kItemListPaper);
    return built;
}

void freeArea(MessageContext* context)
{
    if (SheetContext* sheet = ui_GetSheetContext(context->window))
        margin_FreeWorkArea(&sheet->marginWork);
}

// One flag for all four edits, since it is the check of one edit that has to hold back the others.
bool checkRunning = false;

// Clears the flag on each of the many ways out of margin_ValidateEdit. Copying is ruled out
// because the end of a copy would clear the flag too early.
class RunningMark {
public:
    RunningMark() { checkRunning = true; }
    ~RunningMark() { checkRunning = false; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
};

void showMessage(HWND page, LPCWSTR text)
{
    ui_ShowResourceMessage(page, kStringCaption, nullptr, MB_OK | MB_ICONEXCLAMATION, kUiNoString, text);
}

}  // namespace

extern const ControlSet pg_MarginControls{kRows, static_cast<LONG>(std::size(kRows)), 0, nullptr, nullptr, 0};

INT_PTR margin_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SlotHandler handler = nullptr;
    int slot = -1;
    // The default handler is looked up first, because the slot found with it is needed to put
    // margin_OnApply in its place for the apply slot. Other messages keep their defaults.
    ui_GetDefaultSlotHandler(message, wParam, lParam, kUiProcNestedPage, &handler, &slot);
    ui_SetSlotHandler(margin_OnApply, kUiSlotApply, &handler, slot);
    return ui_InvokeSlotHandler(window, message, wParam, lParam, 28, kUiProcNestedPage, handler);
}

LONG_PTR margin_PageHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam, const ControlRecord*,
                            const void*)
{
    if (context == nullptr)
        return 0;
    const int code = ctl_NotifyCode(message, lParam);
    // Initialising answers 1 on failure, and the labels are left alone if the area could not be
    // built.
    if (message == WM_INITDIALOG)
        return buildArea(context) && setUnitLabels(context) ? 0 : 1;
    // The labels are set again at each activation, to pick up a unit changed while another page
    // was in front.
    if (code == PSN_SETACTIVE)
        setUnitLabels(context);
    else if (code == PSN_APPLY || code == PSN_RESET)
        freeArea(context);
    return 0;
}

LONG_PTR margin_PaperListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    if (context != nullptr && ctl_NotifyCode(message, lParam) == PSN_SETACTIVE) {
        // Each activation starts from the document's current paper. This must come before the list
        // handler, which then finds the new selection in item 1824; item 8 itself is not written
        // here. If it cannot be read, the earlier selection stays.
        const LONG paper = readNumber(context, kItemPaper, -1);
        if (paper >= 0)
            ddm_SetItemNumber(kItemListPaper, context->devmode, context->printerData, paper & 0xFFFF);
    }
    return ctl_ListBoxHandler(context, message, wParam, lParam, record, args);
}

LONG_PTR margin_EditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr || record->itemCount < 1)
        return 0;
    const WORD item = record->items[0].id;
    const int side = margin_SideOfItem(item);
    const bool custom = customOn(context);
    // Showing runs in a fixed order: choose the value, write it to the item, reread the controls'
    // values, let the shared handler show them, and set read-only last.
    if (ctl_IsShowMessage(message, lParam) && side >= 0) {
        const MarginWorkArea* area = areaOf(context);
        const MarginPaper* paper = selectedPaper(context);
        const MarginPaper* model =
            area != nullptr ? margin_FindModelPaper(area, readNumber(context, kItemListPaper, -1)) : nullptr;
        LONG value = 0;
        bool known = true;
        if (custom)
            known = paper != nullptr && (value = paper->side[side], true);
        else if (readNumber(context, kItemTwoWay, 0) == 1)
            value = 0;
        else
            known = model != nullptr && (value = model->side[side], true);
        // The edit and its spin show what was written.
        if (known && ddm_SetItemNumber(item, context->devmode, context->printerData, value) == 0) {
            ui_ReadControlValues(context, record);
            // Kind 9 is that of the spin rows, so this finds the spin bound to the same margin.
            // Without the second read it would go on from the old value.
            if (const ControlRecord* spin = ui_FindSiblingControl(context, context->window, record, 9))
                ui_ReadControlValues(context, spin);
        }
        const LONG_PTR answer = ctl_EditHandler(context, message, wParam, lParam, record, args);
        if (HWND edit = GetDlgItem(context->window, record->controlId)) {
            // The edit is kept enabled and made read-only instead, so its text can still be
            // selected and copied when it cannot be changed.
            EnableWindow(edit, TRUE);
            SendMessageW(edit, EM_SETREADONLY, custom && paper != nullptr ? FALSE : TRUE, 0);
        }
        return answer;
    }
    // Shown values are not typed while custom margins are off: nothing to judge or store.
    const int code = ctl_NotifyCode(message, lParam);
    const bool judging = message == kUiMsgValidate || code == PSN_KILLACTIVE ||
                         (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS);
    // This condition is the one that makes the edit read-only above. The two must stay alike, or
    // an edit could be judged that the user cannot correct.
    if (judging && (!custom || selectedPaper(context) == nullptr))
        return 0;
    return ctl_EditHandler(context, message, wParam, lParam, record, args);
}

// Answers 1 to accept, 2 to refuse and 0 to stop without a verdict. The paper's margin is written
// last, after the range and the room on the paper have been checked, so a refused value leaves the
// work area as it was.
int margin_ValidateEdit(MessageContext* context, UINT, const ControlRecord* record, const EditParams*, void* value)
{
    if (context == nullptr || record == nullptr || value == nullptr || record->itemCount < 1)
        return 2;
    // The focus moves of a refusal's message box commit the other edits: those stop without a
    // change and leave the focus where the box put it.
    if (checkRunning)
        return 0;
    // The mark needs a name: an unnamed object would end with this statement, and the flag would
    // be clear again before a message box opens.
    const RunningMark mark;
    HWND edit = GetDlgItem(context->window, record->controlId);
    if (edit != nullptr && !IsWindowEnabled(edit))
        return 1;
    const WORD item = record->items[0].id;
    const int side = margin_SideOfItem(item);
    MarginWorkArea* area = areaOf(context);
    MarginPaper* paper = selectedPaper(context);
    // The held value is needed for its type, which tells how the untyped new value is to be read.
    const ItemValue* held = ui_GetControlActiveValue(context->window, record);
    if (side < 0 || area == nullptr || paper == nullptr || held == nullptr)
        return 2;
    const LONG margin = ddm_ValueAsInt(held->type, value);
    // An unchanged margin passes before the checks, so a stored margin outside the range does not
    // hold the user in an edit that was merely passed through.
    if (margin == paper->side[side])
        return 1;
    // Both limits are allowed values. Margins are in tenths of a millimetre: with a minimum of 50,
    // or 5 mm, 50 is accepted and 49 refused.
    if (margin < area->minimum.side[side] || margin > area->maximum.side[side]) {
        SHORT unit = 0;
        ui_GetSheetUnits(ui_GetSheetContext(context->window), &unit, nullptr);
        LPWSTR text = nullptr;
        // If the text cannot be made, the value is still refused, just without a message.
        if (margin_FormatRangeMessage(context->context, item, unit, area->minimum.side[side],
                                      area->maximum.side[side], &text)) {
            showMessage(context->window, text);
            GlobalFree(text);
        }
        return 2;
    }
    const int fits = ui_CheckMarginChange(context, paper->side, static_cast<WORD>(paper->paperId), side, margin, 0);
    // Any answer but 1 refuses the margin; the message about missing room is added for negative
    // answers alone.
    if (fits != 1) {
        if (fits < 0)
            showMessage(context->window, ui_ResourceText(kStringNoRoom).c_str());
        return 2;
    }
    paper->side[side] = margin;
    return 1;
}

LONG_PTR margin_SpinHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args)
{
    const LONG_PTR answer = ctl_ScrollHandler(context, message, wParam, lParam, record, args);
    // The spin is disabled under the same condition that makes its edit read-only. It is done
    // after the shared handler, which could have changed the window's state.
    if (context != nullptr && record != nullptr && ctl_IsShowMessage(message, lParam))
        if (HWND spin = GetDlgItem(context->window, record->controlId))
            EnableWindow(spin, customOn(context) && selectedPaper(context) != nullptr ? TRUE : FALSE);
    return answer;
}

namespace {

int sideIcon(MessageContext* context, WORD, LONG controlId, LONG* iconId)
{
    // The icon depends on the control, the orientation and the number of orientations offered.
    // Icon id 0 means there is none and makes the callback answer 0.
    const LONG orientation = readNumber(context, kItemOrientation, 0);
    *iconId = static_cast<LONG>(
        margin_SideIconId(controlId, orientation, pg_ItemOptionCount(context, kItemOrientation)));
    return *iconId != 0 ? 1 : 0;
}

}  // namespace

LONG_PTR margin_IconHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void*)
{
    return pg_ShowValueIcon(context, message, wParam, lParam, record, sideIcon);
}

LONG_PTR margin_UnitRadioHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    const LONG_PTR answer = ctl_UnitRadioHandler(context, message, wParam, lParam, record, args);
    // The labels are set after the shared handler has dealt with the click or refresh, so that
    // they show the unit now in force.
    if (context != nullptr && (message == WM_COMMAND || message == kUiMsgRefresh))
        setUnitLabels(context);
    return answer;
}

LONG_PTR margin_DefaultsHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args)
{
    const LONG_PTR answer = ctl_DefaultsButtonHandler(context, message, wParam, lParam, record, args);
    // The page's refresh after the restore shows the listed papers' new margins.
    if (context != nullptr && answer == 0 && ctl_IsCommand(message, wParam, BN_CLICKED))
        margin_ResetAll(areaOf(context));
    return answer;
}

// Saves the work area and then passes on to ui_OnApply. Any failure on the way returns 1 before
// that call, so the rest of the apply does not run on margins that were not stored.
INT_PTR margin_OnApply(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    if (call == nullptr || call->context == nullptr)
        return 1;
    MessageContext* context = call->context;
    SheetContext* sheet = ui_GetSheetContext(window);
    MarginWorkArea* area = sheet != nullptr ? sheet->marginWork : nullptr;
    if (area == nullptr)
        return 1;
    // A sheet whose title matches stores margins for the user; any other writes the printer's own
    // list.
    const DWORD perUser = ui_MatchSheetTitle(window, sheet->printerName, sheet->sheetMode) != kUiTitleNoMatch ? 1 : 0;
    const LONG orientation = readNumber(context, kItemOrientation, 1);
    // The reset has to precede the writing below, or it would remove the margins just stored. The
    // mark is cleared at once, so a retry after a later failure does not reset again.
    if (area->dirty != 0) {
        if (reg_ResetPaperMargins(sheet->printer, context->context, perUser, area->registryPath) != kMarginOk)
            return 1;
        area->dirty = 0;
    }
    // With custom margins off, neither the stores nor item 463 are written here.
    if (customOn(context)) {
        bool ok = true;
        if (perUser != 0) {
            // All listed papers are written, edited or not, one at a time; the first failure ends
            // the loop, and papers written before it stay written.
            for (LONG i = 0; ok && i < area->listPaperCount; ++i) {
                LONG store[4];
                margin_StoreFromSides(area->listPapers[i].side, store);
                ok = reg_WriteUserPaperMarginOriented(sheet->printer, context->context,
                                                      static_cast<WORD>(area->listPapers[i].paperId), store,
                                                      area->registryPath, orientation) == kMarginOk;
            }
        } else {
            // Here the changes gather in a loaded list that is saved once at the end. If one paper
            // fails, the save is skipped and the stored list stays as it was.
            PaperMarginList* list = reg_LoadPaperMarginArray(sheet->printer);
            ok = list != nullptr;
            for (LONG i = 0; ok && i < area->listPaperCount; ++i) {
                LONG store[4];
                margin_StoreFromSides(area->listPapers[i].side, store);
                ok = reg_SetPaperMarginOriented(sheet->printer, static_cast<WORD>(area->listPapers[i].paperId), store,
                                                list, orientation) == kMarginOk;
            }
            ok = ok && reg_SavePaperMarginArray(sheet->printer, list) == kMarginOk;
            (void)reg_FreePaperMarginArray(list);
        }
        // Item 463 is set only after the margins are stored. buildArea reads it the next time to
        // decide whether the user's own margins come first.
        if (!ok || ddm_SetItemNumber(kItemPerUser, context->devmode, context->printerData,
                                     static_cast<LONG>(perUser)) != 0)
            return 1;
    }
    return ui_OnApply(window, message, wParam, lParam, pageId, call);
}

// Makes the text that names the item and its two limits. On success the caller owns the text and
// releases it with GlobalFree; out is set to null first, so a failure leaves no stale pointer.
int margin_FormatRangeMessage(DdmContext* context, WORD id, SHORT unit, LONG minimum, LONG maximum, LPWSTR* out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    int digits = 2;
    if (!ui_GetItemDecimals(id, unit, &digits))
        digits = 2;
    if (unit == kSheetUnitUs) {
        // The limits arrive in tenths of a millimetre and are converted for the US unit: 254,
        // which is 25.4 mm, becomes 100 hundredths of an inch.
        minimum = util_TenthMmToHundredthInch(minimum);
        maximum = util_TenthMmToHundredthInch(maximum);
    }
    const std::u16string sign = ui_ResourceText(kStringDecimalSign);
    WCHAR low[48];
    WCHAR high[48];
    // One decimal is kept as such and any other count is treated as 2, so a count of 3 gives 2.
    margin_FormatBound(minimum, digits == 1 ? 1 : 2, sign.c_str(), low);
    margin_FormatBound(maximum, digits == 1 ? 1 : 2, sign.c_str(), high);
    LPWSTR name = ui_CopyItemName(context, id);
    const int made = ui_LoadFormattedString(util_GetResourceModule(), out, kMessageChars, kStringRange,
                                            name != nullptr ? name : u"", low, high);
    GlobalFree(name);
    return made;
}
