/*
 * Makes the favourite at a list position the current settings of the message's sheet.
 * fav_RestoreSelected reads it into a scratch DEVMODE, carries over the device name and the locked
 * items, and then copies it over the live DEVMODE. Margins, warnings, the selection and the page
 * refresh follow in that order, since each works on the live settings. A failure before the copy
 * leaves the live DEVMODE unchanged; a 0 returned after it, from the margins or the warning,
 * leaves the favourite's settings in place.
 */
#include "fav_Restore.h"

#include <cstring>
#include <string>

#include "Format.h"
#include "Memory.h"
#include "Registry.h"
#include "User.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "ddd_Query.h"
#include "fav_Combo.h"
#include "fav_Favorites.h"
#include "jstamp_Lock.h"
#include "ovl_Overlay.h"
#include "reg_Favorites.h"
#include "reg_PaperMargins.h"
#include "ui_MessageContext.h"
#include "ui_Refresh.h"
#include "ui_SheetContext.h"
#include "ui_SheetTitle.h"
#include "ui_Services.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "ui_Warnings.h"
#include "util_Module.h"

namespace {

constexpr DWORD kDeviceNameBytes = 64;
constexpr int kMarginNameChars = 257;
constexpr int kMessageChars = 2048;
constexpr SHORT kDocumentSheetBit = 1;

// A margin value's name: the paper id in decimal digits.
bool paperNumber(LPCWSTR name, LONG* paper)
{
    char digits[12] = {};
    for (int i = 0; name[i] != 0; ++i) {
        // Eleven characters at most keep the last byte of digits as terminator. Characters above
        // 0x7F are refused because the cast to char would turn them into something else.
        if (i >= 11 || name[i] > 0x7F)
            return false;
        digits[i] = static_cast<char>(name[i]);
    }
    // The upper limit lets the caller cast to WORD without loss: "9" gives 9, while "70000" is
    // refused.
    return ui_ParseNumber(digits, paper) == 1 && *paper >= 0 && *paper <= 0xFFFF;
}

bool sameValue(WORD type, DWORD size, const DdmValueSlot& a, const DdmValueSlot& b)
{
    // Type and size are those of the current value. Strings are compared as text and fonts byte by
    // byte; a font missing on either side counts as different.
    if (type == DDM_TYPE_STRING)
        return ddm_CompareText(a.pointer, b.pointer) == 0;
    if (type == DDM_TYPE_LOGFONT)
        return a.pointer != nullptr && b.pointer != nullptr && std::memcmp(a.pointer, b.pointer, size) == 0;
    return a.whole == b.whole;
}

// The favourite's margins written where the sheet keeps them: the user's own store for the
// printing preferences, else the printer's list. 1 per-user, 0 printer-wide, -1 failure.
int restoreMargins(SheetContext* sheet, MessageContext* context, int slot)
{
    LONG orientation = 0;
    // The orientation selects which of the favourite's margins are read and is passed on when they
    // are written.
    if (!ddm_ReadItemNumber(kFavItemOrientation, context->devmode, context->printerData, &orientation))
        return -1;
    LPWSTR base = nullptr;
    ddd_GetModelStringB(sheet->context->primary, 0, &base);
    HKEY key = nullptr;
    if (reg_OpenFavoriteMarginKey(sheet->printer, sheet->context, &key, slot) != 1) {
        GlobalFree(base);
        return -1;
    }
    // As the margin page's apply: an application's sheet keeps its margins per user too.
    const bool perUser =
        ui_MatchSheetTitle(context->window, sheet->printerName, sheet->sheetMode) != kUiTitleNoMatch;
    // Only the printer-wide way needs the list; with perUser a null list is expected and not a
    // failure.
    PaperMarginList* list = perUser ? nullptr : reg_LoadPaperMarginArray(sheet->printer);
    bool ok = perUser || list != nullptr;
    WCHAR name[kMarginNameChars];
    LONG margins[4];
    for (DWORD i = 0; ok && reg_EnumMarginValue(key, i, orientation, name, margins) == 1; ++i) {
        LONG paper = 0;
        // A value whose name is not a paper number is skipped and does not end the restore.
        if (!paperNumber(name, &paper))
            continue;
        ok = perUser ? reg_WriteUserPaperMarginOriented(sheet->printer, sheet->context, static_cast<WORD>(paper),
                                                        margins, base, orientation) == kMarginOk
                     : reg_SetPaperMarginOriented(sheet->printer, static_cast<WORD>(paper), margins, list,
                                                  orientation) == kMarginOk;
    }
    // The list is saved once, and only when every margin was accepted.
    if (ok && list != nullptr)
        ok = reg_SavePaperMarginArray(sheet->printer, list) == kMarginOk;
    if (list != nullptr)
        reg_FreePaperMarginArray(list);
    RegCloseKey(key);
    GlobalFree(base);
    // The caller puts the 1 or 0 into item 463, from which fav_SaveLastSettings later learns which
    // store holds the margins.
    return ok ? (perUser ? 1 : 0) : -1;
}

// Shows the warnings of the restored settings. false when the restore must end.
bool warn(SheetContext* sheet, MessageContext* context, FavoritesWorkArea* area, const FavoriteEntry* entry,
          LPCWSTR name)
{
    DWORD switches[2] = {0, 0};
    ui_GetUnitOptions(sheet, switches);
    const RuleUnitOptions units{switches[0], switches[1]};
    UiWarningTexts* texts = nullptr;
    if (ui_BuildWarningTexts(util_GetResourceModule(), sheet->printer, sheet->context, context->devmode,
                             context->printerData, kUiWarnConstraints | kUiWarnPaperSize,
                             (sheet->sheetMode & kDocumentSheetBit) != 0 ? 1 : 0, kUiStringConstraintText, &units,
                             context->window, &texts) != 1)
        return true;
    LPCWSTR warning = ui_GetWarningText(texts, 0);
    // No warning means nothing to ask, and the restore goes on, as it does when the texts cannot
    // be built.
    if (warning == nullptr) {
        ui_FreeWarningTexts(&texts);
        return true;
    }
    const bool user = entry->flag != static_cast<LONG>(kRegFavoritePreset);
    const std::u16string format = ui_ResourceText(user ? kFavStringUserWarning : kFavStringPresetWarning);
    const std::u16string label = ui_ResourceText(kFavStringLabel);
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, kMessageChars * sizeof(WCHAR)));
    // Stays false when the text buffer cannot be allocated or the message box gives no expected
    // answer; the restore then ends.
    bool go = false;
    // The arguments must fit the resource strings: the format for user favourites gets the name a
    // second time at the end, the one for presets does not.
    if (text != nullptr) {
        // wsprintf stops at its own limit; the warning may be long.
        if (user)
            wsprintfW(text, format.c_str(), label.c_str(), name, warning, name);
        else
            wsprintfW(text, format.c_str(), label.c_str(), name, warning);
        const UINT style = user ? MB_OKCANCEL | MB_ICONINFORMATION : MB_OK | MB_ICONEXCLAMATION;
        const int answer = ui_ShowResourceMessage(context->window, kFavStringCaption, nullptr, style, kUiNoString, text);
        // OK on a user favourite writes the settings now in use back to its slot, so modified is
        // left as it is.
        if (answer == IDOK && user) {
            (void)reg_WriteFavorite(sheet->printer, sheet->context, static_cast<int>(entry->slot), context->devmode,
                                    nullptr, nullptr, nullptr);
            go = true;
        } else if (answer == IDOK || (answer == IDCANCEL && user)) {
            // A preset is not rewritten here, and Cancel on a user favourite declines the rewrite.
            // The settings are used all the same, but marked as modified.
            area->modified = 1;
            go = true;
        }
        GlobalFree(text);
    }
    ui_FreeWarningTexts(&texts);
    return go;
}

} // namespace

int fav_KeepLockedItems(MessageContext* context, BYTE* scratch)
{
    // Without the lock the scratch settings stay as the favourite has them, and 0 tells the caller
    // that nothing was kept.
    if (context == nullptr || scratch == nullptr || jstamp_IsLocked(context) != 1)
        return 0;
    int changed = 0;
    for (WORD id : kFavLockedItems) {
        WORD type = 0, scratchType = 0;
        DWORD size = 0, scratchSize = 0;
        DdmValueSlot current{}, stored{};
        // ddm_GetValue gives 0 on success. An item that either DEVMODE cannot supply is skipped,
        // as is one that is already equal.
        if (ddm_GetValue(id, context->devmode, context->printerData, &type, &size, &current) != 0 ||
            ddm_GetValue(id, scratch, context->printerData, &scratchType, &scratchSize, &stored) != 0 ||
            sameValue(type, size, current, stored))
            continue;
        // The live value goes into the scratch copy, so it is still there after the caller has
        // copied scratch over the live DEVMODE.
        if (ddm_SetValue(id, scratch, context->printerData, type, static_cast<LONG>(size), &current) == 0)
            changed = 1;
    }
    return changed;
}

int fav_RestoreSelected(MessageContext* context, const ControlRecord* combo, LONG position)
{
    SheetContext* sheet = context == nullptr ? nullptr : ui_GetSheetContext(context->window);
    FavoritesWorkArea* area = sheet == nullptr ? nullptr : sheet->favorites;
    const FavoriteEntry* entry = fav_EntryAt(area, position);
    if (entry == nullptr || context->devmode == nullptr)
        return 0;
    // Cleared first, then set again below if a locked item differs from the favourite or the
    // warning leaves the settings modified.
    area->modified = 0;
    BYTE* scratch = util_AllocDevmode(2);
    if (scratch == nullptr)
        return 0;
    WCHAR name[kFavNameChars] = {};
    if (reg_ReadFavorite(sheet->printer, sheet->context, context->devmode, context->printerData,
                         static_cast<int>(entry->slot), scratch, name, nullptr, kFavNameChars, nullptr,
                         static_cast<DWORD>(area->capacity)) != 1) {
        GlobalFree(scratch);
        return 0;
    }
    // The favourite may carry another device name, so the live one is written into scratch. The
    // buffer holds 64 / 2 = 32 characters with the terminator.
    WCHAR device[kDeviceNameBytes / sizeof(WCHAR)] = {};
    ddm_ReadItemText(kFavItemDeviceName, context->devmode, context->printerData, device, std::size(device));
    (void)ddm_SetValueArg(scratch, context->printerData, kFavItemDeviceName, DDM_TYPE_STRING, kDeviceNameBytes, device);
    // Has to come before the copy: afterwards the live values it compares with would be gone.
    if (fav_KeepLockedItems(context, scratch) == 1)
        area->modified = 1;
    std::memcpy(context->devmode, scratch, DDM_DEVMODE_SIZE);
    GlobalFree(scratch);

    // Comes after the copy because restoreMargins reads the orientation from the live DEVMODE,
    // which must by now be the favourite's.
    if (reg_ReadFavoriteMarginCount(sheet->printer, sheet->context, static_cast<int>(entry->slot)) > 0) {
        const int store = restoreMargins(sheet, context, static_cast<int>(entry->slot));
        if (store < 0)
            return 0;
        (void)ddm_SetItemNumber(kFavItemMarginStore, context->devmode, context->printerData, store);
    }
    // Item 442 is set only after this, so a restore that ends here leaves the old position
    // selected.
    if (!warn(sheet, context, area, entry, name))
        return 0;

    (void)ddm_SetItemNumber(kFavItemSelection, context->devmode, context->printerData, position);
    (void)ovl_ReconcileStored(context);
    fav_ShowComment(context, entry);
    // The pending changes are set for the refresh and cleared after it, so the three calls must
    // stay in this order.
    ui_SetPendingChanges(context, nullptr, combo);
    ui_RefreshPage(context, nullptr);
    ui_ClearPendingChanges(context);
    return 1;
}
