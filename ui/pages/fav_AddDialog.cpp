/*
 * Takes a name and a comment from a dialog and stores the current settings under them as a user
 * favourite. Text accepted when a box loses the focus, or when OK broadcasts kUiMsgValidate, is
 * copied into the work area's editName and comment, and the storing code reads it from there, not
 * from the boxes. OK then loads the slot index from the store, drops a user favourite of the same
 * name and calls fav_AddFavorite, which puts the new slot first in the index and the new entry
 * first in the list. Index and list must keep the same order, so changes to one go with changes to
 * the other.
 */
#include "fav_AddDialog.h"

#include <cstring>
#include <string>

#include "ComboBox.h"
#include "Controls.h"
#include "Edit.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "User.h"
#include "Window.h"
#include "ctl_Button.h"
#include "ctl_Edit.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "fav_Favorites.h"
#include "fav_Restore.h"
#include "reg_Favorites.h"
#include "rule_Text.h"
#include "ui_List.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_Routing.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

// The lists end with 0. Names and comments share 9235, 9220 and 9221 and the forbidden class 9222;
// the comment's list has 9231 in addition.
constexpr UINT kNameSingle[] = {9235, 9220, 9221, 0};
constexpr UINT kCommentSingle[] = {9231, 9235, 9220, 9221, 0};
constexpr UINT kForbidden[] = {9222, 0};
constexpr CharClassSet kNameClasses{kNameSingle, nullptr, nullptr, kForbidden, kUiNone};
constexpr CharClassSet kCommentClasses{kCommentSingle, nullptr, nullptr, kForbidden, kUiNone};
constexpr int kCancelAction = 2;
constexpr LONG kUserFlag = 1;

// The limit counts bytes of the ANSI form, not characters: 20 characters that take two bytes each
// make 40 bytes and fail a limit of 32. A null text fails too, which keeps null away from the
// class check that follows in the callers.
bool fitsBytes(LPCWSTR text, int limit)
{
    return text != nullptr && ui_ToAnsiBytes(text).size() <= static_cast<size_t>(limit);
}

// Takes ownership of the text and frees it, so callers must not use it afterwards. A null text,
// left when formatting produced nothing, shows no box.
void showText(HWND window, LPWSTR text)
{
    if (text != nullptr)
        (void)ui_ShowResourceMessage(window, kFavStringCaption, nullptr, MB_OK | MB_ICONEXCLAMATION, kUiNoString, text);
    GlobalFree(text);
}

// Leaving for Cancel checks nothing.
bool cancelling(const MessageContext* context, LPARAM lParam)
{
    // Two signs count as Cancel: the handler value of the context, or a notification whose sender
    // id is IDCANCEL. The second is looked at only when lParam is not 0, as it is read as a
    // pointer.
    return ui_GetHandlerValue(context) == kCancelAction ||
           (lParam != 0 && reinterpret_cast<const NMHDR*>(lParam)->idFrom == IDCANCEL);
}

// The kill-focus checks ask this first; without it a click on Cancel with a bad name in the box
// would bring up the length message before the dialog could be left.
bool focusGoesToCancel(HWND dialog)
{
    return GetFocus() == GetDlgItem(dialog, kFavCancelId);
}

// The name box's text is taken into the work area, or refused with its message: 1 taken, 0
// refused (shown when asked).
int takeName(MessageContext* context, FavoritesWorkArea* area, bool show)
{
    HWND dialog = context->window;
    const std::u16string name = fav_DialogText(dialog, kFavAddName, kFavNameBytes);
    SheetContext* sheet = ui_GetSheetContext(dialog);
    // The leave flags let an empty name through, so the user can move to the comment before typing
    // a name; the OK handler refuses the empty name later. An empty name also skips the search
    // among the presets.
    const bool valid = fav_IsValidName(name.c_str(), kFavLeaveFlags) == 1;
    const bool preset = valid && !name.empty() && fav_FindPresetOption(sheet, name.c_str()) != 0;
    if (valid && !preset) {
        fav_CopyInto(area->editName, kFavEditNameChars, name.c_str());
        return 1;
    }
    // A refused name leaves editName as it was, so the box can be set back to the last accepted
    // name. With show false the box and the focus stay untouched.
    if (show) {
        if (preset)
            fav_ShowNameUsed(dialog, name.c_str());
        else
            fav_ShowLengthMessage(dialog, true);
        SetDlgItemTextW(dialog, kFavAddName, area->editName);
        SetFocus(GetDlgItem(dialog, kFavAddName));
    }
    return 0;
}

// Works like takeName, but without a search for used names, as comments may repeat. A refused
// comment is replaced in the box by the last accepted one from the work area.
int takeComment(MessageContext* context, FavoritesWorkArea* area, bool show)
{
    HWND dialog = context->window;
    const std::u16string comment = fav_DialogText(dialog, kFavAddComment, kFavCommentBytes);
    if (fav_IsValidComment(comment.c_str()) == 1) {
        fav_CopyInto(area->comment, kFavCommentChars, comment.c_str());
        return 1;
    }
    if (show) {
        fav_ShowLengthMessage(dialog, false);
        SetDlgItemTextW(dialog, kFavAddComment, area->comment);
        SetFocus(GetDlgItem(dialog, kFavAddComment));
    }
    return 0;
}

// The entry owns its comment as a separate block, while the name lies inside the entry, so two
// blocks are freed, the comment first. Null is accepted.
void freeEntry(FavoriteEntry* entry)
{
    if (entry != nullptr)
        GlobalFree(entry->comment);
    GlobalFree(entry);
}

// The user favourite of that name leaves the index (the later slots move up) and the list.
void dropUserFavourite(FavoritesWorkArea* area, WORD* index, int slot)
{
    // The index ends at the first 0 or at the capacity, whichever comes first.
    for (LONG i = 0; i < area->capacity && index[i] != 0; ++i) {
        if (index[i] != slot)
            continue;
        // With capacity 5, dropping slot 7 from 3, 7, 2, 0, 0, 0 finds i = 1 and moves 4 words,
        // which gives 3, 2, 0, 0, 0, 0. The move reads index[capacity], so the buffer must hold
        // one word more than the capacity.
        std::memmove(index + i, index + i + 1, static_cast<size_t>(area->capacity - i) * sizeof(WORD));
        break;
    }
    // Changes memory only; the shortened index reaches the store when fav_AddFavorite writes it.
    // The entry pointer is fetched before the removal because the entry is freed after it, and the
    // loop stops there since the removal shifts the later positions.
    for (LONG i = 0; i < fav_EntryCount(area); ++i) {
        FavoriteEntry* entry = fav_EntryAt(area, i);
        if (entry->slot != slot)
            continue;
        (void)ui_ListRemoveAt(area->entries, i);
        freeEntry(entry);
        break;
    }
}

} // namespace

std::u16string fav_DialogText(HWND dialog, LONG id, int chars)
{
    // GetDlgItemTextW counts the terminator in its buffer size, so 32 characters need 33 places.
    // The string is then cut to the length really copied; a result of 0, for an empty box or a
    // failure, gives an empty string.
    std::u16string text(static_cast<size_t>(chars) + 1, u'\0');
    const int got = GetDlgItemTextW(dialog, id, text.data(), chars + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

int fav_IsValidName(LPCWSTR text, WORD flags)
{
    // The byte limit is tested before the character classes, so a null or too long text never
    // reaches the class check. The flags decide whether an empty text passes.
    return fitsBytes(text, kFavNameBytes) && ctl_ValidateClassText(text, &kNameClasses, flags) == 1 ? 1 : 0;
}

int fav_IsValidComment(LPCWSTR text)
{
    // The flags are fixed to the leave flags, so an empty comment is valid at OK as well, unlike
    // an empty name.
    return fitsBytes(text, kFavCommentBytes) && ctl_ValidateClassText(text, &kCommentClasses, kFavLeaveFlags) == 1
               ? 1
               : 0;
}

void fav_ShowLengthMessage(HWND window, bool name)
{
    const std::u16string label = ui_ResourceText(name ? kFavStringNameLabel : kFavStringCommentLabel);
    // Stays null if no message can be formatted, and showText then shows nothing. The limit put
    // into the message is 32 for a name and 255 for a comment, the same constants the checks use.
    LPWSTR text = nullptr;
    (void)ctl_FormatLengthMessage(util_GetResourceModule(), kFavStringLength, label.c_str(), name ? 1 : 0,
                                  name ? kFavNameBytes : kFavCommentBytes, &text);
    showText(window, text);
}

void fav_ShowNameUsed(HWND window, LPCWSTR name)
{
    const std::u16string label = ui_ResourceText(kFavStringLabel);
    LPWSTR text = nullptr;
    rule_FormatResourceString(util_GetResourceModule(), &text, 0, kFavStringNameUsed, label.c_str(), name);
    showText(window, text);
}

void fav_ShowListFull(HWND window, LONG capacity)
{
    const std::u16string label = ui_ResourceText(kFavStringLabel);
    LPWSTR text = nullptr;
    rule_FormatResourceString(util_GetResourceModule(), &text, 0, kFavStringListFull, label.c_str(), capacity);
    showText(window, text);
}

int fav_AddFavorite(MessageContext* context, SheetContext* sheet, WORD* index)
{
    FavoritesWorkArea* area = sheet->favorites;
    // A slot below 1 means that none is free; 0 cannot be a slot, as it ends the index.
    const int slot = reg_FindFreeFavoriteSlot(index, static_cast<DWORD>(area->capacity));
    if (slot < 1)
        return 0;
    // Makes room at the front: with capacity 5 and slot 1, the index 3, 2, 0, 0, 0 becomes 1, 3,
    // 2, 0, 0. The last word falls off, so the caller must make sure that the list is not full.
    std::memmove(index + 1, index, static_cast<size_t>(area->capacity - 1) * sizeof(WORD));
    index[0] = static_cast<WORD>(slot);
    const DWORD flag = kUserFlag;
    // Index and favourite must both be stored before the list in memory changes; the first failure
    // ends the call with the list untouched.
    if (reg_WriteFavoriteIndex(sheet->printer, sheet->context, index, static_cast<DWORD>(area->capacity)) != 1 ||
        reg_WriteFavorite(sheet->printer, sheet->context, slot, context->devmode, area->editName, area->comment,
                          &flag) != 1)
        return 0;
    // Margins are saved only when all three items can be read and the first is 1. Otherwise the
    // slot's margins are deleted, because a slot used before could still hold those of an earlier
    // favourite.
    LONG hasMargins = 0, store = 0, orientation = 0;
    if (ddm_ReadItemNumber(kFavItemHasMargins, context->devmode, context->printerData, &hasMargins) &&
        hasMargins == 1 && ddm_ReadItemNumber(kFavItemMarginStore, context->devmode, context->printerData, &store) &&
        ddm_ReadItemNumber(kFavItemOrientation, context->devmode, context->printerData, &orientation))
        (void)reg_SaveFavoriteMargins(sheet->printer, sheet->context, static_cast<DWORD>(store), slot, orientation);
    else
        (void)reg_DeleteFavoriteMargins(sheet->printer, sheet->context, slot);

    auto* entry = static_cast<FavoriteEntry*>(GlobalAlloc(GPTR, sizeof(FavoriteEntry)));
    if (entry == nullptr)
        return 0;
    fav_CopyInto(entry->name, kFavNameChars, area->editName);
    entry->comment = fav_CopyText(area->comment);
    entry->flag = kUserFlag;
    entry->slot = slot;
    // The number of preset options serves as the icon number; the combo box looks it up as an
    // option of the preset item when it draws the entry.
    entry->icon = static_cast<SHORT>(fav_PresetOptionCount(sheet));
    // An empty list takes the entry through ui_ListAdd, a filled one at position 0. A comment that
    // could not be copied counts as a failure, and the entry, not yet owned by the list, is freed
    // below.
    const int added = entry->comment == nullptr ? 0
                      : fav_EntryCount(area) > 0 ? ui_ListInsertAt(area->entries, 0, static_cast<uint64_t>(slot), 0, entry)
                                                 : ui_ListAdd(area->entries, static_cast<uint64_t>(slot), 0, entry);
    if (added != 1) {
        freeEntry(entry);
        return 0;
    }
    // The new entry holds exactly the current settings and stands at position 0, so the modified
    // mark is cleared and the selection set to 0.
    area->modified = 0;
    (void)ddm_SetItemNumber(kFavItemSelection, context->devmode, context->printerData, 0);
    return 1;
}

LONG_PTR fav_AddNameHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void*)
{
    FavoritesWorkArea* area = fav_AreaOf(context);
    if (area == nullptr || record == nullptr)
        return 0;
    HWND dialog = context->window;
    HWND box = GetDlgItem(dialog, record->controlId);
    switch (message) {
    case WM_INITDIALOG:
        for (LONG i = 0; i < fav_EntryCount(area); ++i) {
            const FavoriteEntry* entry = fav_EntryAt(area, i);
            // Preset names are not offered, since takeName would refuse them.
            if (entry->flag == kUserFlag)
                SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry->name));
        }
        SetWindowTextW(box, area->editName);
        return 0;
    case WM_NOTIFY:
        // CB_LIMITTEXT counts characters, so the byte limit is applied again at CBN_EDITCHANGE. On
        // Cancel the focus is moved to the Cancel button first, so the kill-focus notification
        // this causes finds it there and skips the check.
        if (ctl_NotifyCode(message, lParam) == PSN_SETACTIVE)
            SendMessageW(box, CB_LIMITTEXT, kFavNameBytes, 0);
        else if (ctl_NotifyCode(message, lParam) == PSN_KILLACTIVE && cancelling(context, lParam))
            SetFocus(GetDlgItem(dialog, kFavCancelId));
        return 0;
    case kUiMsgValidate:
        // The check is silent here. If the name box still has the focus, moving it to the comment
        // sends CBN_KILLFOCUS, and that path shows the message and brings the focus back. The 1
        // reports the refusal to the broadcast.
        if (takeName(context, area, false) == 1)
            return 0;
        SetFocus(GetDlgItem(dialog, kFavAddComment));
        return 1;
    case WM_COMMAND:
        if (HIWORD(wParam) == CBN_KILLFOCUS && !focusGoesToCancel(dialog))
            (void)takeName(context, area, true);
        else if (HIWORD(wParam) == CBN_EDITCHANGE)
            (void)ui_LimitEditText(dialog, record->controlId, kFavNameBytes, nullptr, nullptr, 1);
        return 0;
    default:
        return 0;
    }
}

LONG_PTR fav_AddCommentHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void*)
{
    FavoritesWorkArea* area = fav_AreaOf(context);
    if (area == nullptr || record == nullptr)
        return 0;
    HWND dialog = context->window;
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextW(dialog, record->controlId, area->comment);
        return 0;
    case WM_NOTIFY:
        if (ctl_NotifyCode(message, lParam) == PSN_SETACTIVE)
            SendDlgItemMessageW(dialog, record->controlId, EM_LIMITTEXT, kFavCommentBytes, 0);
        else if (ctl_NotifyCode(message, lParam) == PSN_KILLACTIVE && cancelling(context, lParam))
            SetFocus(GetDlgItem(dialog, kFavCancelId));
        return 0;
    case kUiMsgValidate:
        // Unlike the name box, this shows its message directly, so no change of focus is needed to
        // bring it up.
        return takeComment(context, area, true) == 1 ? 0 : 1;
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_KILLFOCUS && !focusGoesToCancel(dialog))
            (void)takeComment(context, area, true);
        else if (HIWORD(wParam) == EN_CHANGE)
            (void)ui_LimitEditText(dialog, record->controlId, kFavCommentBytes, nullptr, nullptr, 4);
        return 0;
    default:
        return 0;
    }
}

LONG_PTR fav_AddOkHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void* args)
{
    if (context == nullptr || !ctl_IsCommand(message, wParam, BN_CLICKED))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    HWND dialog = context->window;
    SheetContext* sheet = ui_GetSheetContext(dialog);
    FavoritesWorkArea* area = fav_AreaOf(context);
    if (area == nullptr)
        return 0;
    const ControlRecord* table = nullptr;
    LONG count = 0;
    ui_GetPageControls(dialog, context->pageId, &table, &count);
    // The broadcast makes both boxes copy their text into the work area, so editName and comment
    // are up to date below. A refusal ends the click with the dialog still open.
    if (ui_BroadcastToControls(context, kUiMsgValidate, 0, 0, table, count, 0) != 0)
        return 0;
    // The boxes accept an empty name, so the stricter name flags are applied here, before anything
    // is stored.
    if (area->editName[0] == 0 || fav_IsValidName(area->editName, kFavNameFlags) != 1) {
        fav_ShowLengthMessage(dialog, true);
        SetFocus(GetDlgItem(dialog, kFavAddName));
        return 0;
    }
    WORD* index = fav_AllocIndex(area);
    if (index == nullptr)
        return 0;
    int added = 0;
    // The index is read afresh from the store, and a negative answer means that no preset in it
    // has this name.
    if (reg_ReadFavoriteIndex(sheet->printer, sheet->context, index, static_cast<DWORD>(area->capacity)) == 1 &&
        reg_FindFavoriteByName(sheet->printer, sheet->context, index, static_cast<DWORD>(area->capacity),
                               area->editName, kRegFavoritePreset) < 0) {
        // The name box has already refused a preset's name.
        const int same = reg_FindFavoriteByName(sheet->printer, sheet->context, index,
                                                static_cast<DWORD>(area->capacity), area->editName, kUserFlag);
        // The old favourite goes before the count is taken, so replacing works even in a full
        // list: with capacity 5 and 5 entries, 4 remain and the new one fits.
        if (same > 0)
            dropUserFavourite(area, index, same);
        if (fav_EntryCount(area) < area->capacity) {
            added = fav_AddFavorite(context, sheet, index);
        } else {
            fav_ShowListFull(dialog, area->capacity);
            SetFocus(GetDlgItem(dialog, kFavAddName));
        }
    }
    GlobalFree(index);
    // The click goes on to the push button handler only after a successful add; otherwise the
    // answer is 0 and the user can correct the name or cancel.
    return added == 1 ? ctl_PushButtonHandler(context, message, wParam, lParam, record, args) : 0;
}

INT_PTR fav_AddDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ui_PageProcedure(window, message, wParam, lParam, kFavAddPage, kUiProcDialog);
}

namespace {

constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};

// The OK handler broadcasts its validation over the page's control table, so a new input box needs
// a row here and a handler that answers kUiMsgValidate with 0 or 1. Cancel has no handler of its
// own, just its button action.
constexpr ControlRecord kRows[] = {
    {kFavAddName, 0, nullptr, 0, fav_AddNameHandler, nullptr, kUiNone, kUiNone, nullptr},
    {kFavAddComment, 0, nullptr, 0, fav_AddCommentHandler, nullptr, kUiNone, kUiNone, nullptr},
    {kFavOkId, 0, nullptr, 6, fav_AddOkHandler, &kOk, kUiNone, kUiNone, nullptr},
    {kFavCancelId, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

}  // namespace

const ControlSet fav_AddControls{kRows, static_cast<LONG>(std::size(kRows)), 0, nullptr, nullptr, 0};
