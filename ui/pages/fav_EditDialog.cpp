/*
 * Runs the dialog that renames, comments, reorders, deletes, imports and exports favourites.
 * Opening it copies the work area's entries into FavoriteListItem blocks held as item data of the
 * list box, and the handlers find the current one again through the selection. Renames, comments
 * and the new order stay in those blocks until OK, which writes them out and rebuilds the work
 * list from them. A deletion instead changes the stored index and the work list at once, so Cancel
 * still has to correct the page's selection. The blocks are freed when the sheet reports PSN_APPLY
 * or PSN_RESET.
 */
#include "fav_EditDialog.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "CommonControls.h"
#include "Format.h"
#include "Controls.h"
#include "Edit.h"
#include "ListBox.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "favfile_File.h"
#include "User.h"
#include "Window.h"
#include "ctl_Button.h"
#include "ctl_Edit.h"
#include "ctl_List.h"
#include "ctl_Simple.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "util_Message.h"
#include "fav_AddDialog.h"
#include "fav_Combo.h"
#include "fav_Favorites.h"
#include "fav_Restore.h"
#include "fav_Tree.h"
#include "reg_Favorites.h"
#include "rule_Text.h"
#include "ui_List.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_Routing.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "ui_Warnings.h"
#include "util_Module.h"

namespace {

// Entries with this flag can be renamed, commented, deleted and exported; others can still be
// moved up and down.
constexpr LONG kUserFlag = 1;
// The entry in this slot takes over the selection when the selected one is deleted.
constexpr LONG kDefaultSlot = 1;
// wsprintfW writes at most 1024 characters, so a buffer of this size cannot be overrun by a long
// warning text.
constexpr int kMessageChars = 2048;
// Characters dropped from a name when it is proposed as a file name. The export handler searches
// exactly 11 of them, so a change here needs the same change there.
constexpr LPCWSTR kFileNameRemoved = u"\\/:,;*?\"<>|";
constexpr DWORD kFolderChars = 260;
constexpr int kFavoritesFolderKind = 2;

HWND listOf(HWND dialog)
{
    return GetDlgItem(dialog, kFavEditList);
}

LONG itemCount(HWND dialog)
{
    return static_cast<LONG>(SendMessageW(listOf(dialog), LB_GETCOUNT, 0, 0));
}

// LB_ERR (-1) when nothing is selected, which itemAt turns into null.
LONG selectionOf(HWND dialog)
{
    return static_cast<LONG>(SendMessageW(listOf(dialog), LB_GETCURSEL, 0, 0));
}

// Null for a position outside the list, for a failed read and for item data of 0. The last case
// matters after PSN_APPLY or PSN_RESET, where the blocks are freed and their item data is zeroed.
FavoriteListItem* itemAt(HWND dialog, LONG position)
{
    if (position < 0 || position >= itemCount(dialog))
        return nullptr;
    const LRESULT data = SendMessageW(listOf(dialog), LB_GETITEMDATA, static_cast<WPARAM>(position), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<FavoriteListItem*>(data);
}

// Releases the block with the settings and comment it owns. The list box may still hold the
// pointer, so the caller has to delete the row or clear its item data as well.
void freeItem(FavoriteListItem* item)
{
    if (item == nullptr)
        return;
    GlobalFree(item->devmode);
    GlobalFree(item->comment);
    GlobalFree(item);
}

// The item with its text at a position of the list (append for -1); the position, or -1.
LONG insertItem(HWND dialog, LONG position, FavoriteListItem* item)
{
    const LRESULT at = SendMessageW(listOf(dialog), LB_INSERTSTRING, static_cast<WPARAM>(position),
                                    reinterpret_cast<LPARAM>(item->name));
    // Both LB_ERR (-1) and LB_ERRSPACE (-2) are negative. On failure the block has not been taken
    // over and still belongs to the caller.
    if (at < 0)
        return -1;
    SendMessageW(listOf(dialog), LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
    return static_cast<LONG>(at);
}

void select(HWND dialog, LONG position)
{
    SendMessageW(listOf(dialog), LB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

// Another entry than the one at position has the name.
bool nameTaken(HWND dialog, LONG position, LPCWSTR name)
{
    // The comparison is exact, so names that differ just in upper and lower case count as
    // different.
    for (LONG i = 0; i < itemCount(dialog); ++i) {
        const FavoriteListItem* item = itemAt(dialog, i);
        if (i != position && item != nullptr && std::u16string_view(item->name) == std::u16string_view(name))
            return true;
    }
    return false;
}

// Falls back to position 0 when no item has slot 1, and to -1 for an empty list, which makes
// fav_ShowEditEntry clear and disable the fields.
LONG firstDefault(HWND dialog)
{
    for (LONG i = 0; i < itemCount(dialog); ++i)
        if (const FavoriteListItem* item = itemAt(dialog, i); item != nullptr && item->slot == kDefaultSlot)
            return i;
    return itemCount(dialog) > 0 ? 0 : -1;
}

// The selection of the page after deletions: a deleted selection becomes slot 1's entry, any
// other moves up by the deleted positions before it. -1 keeps it.
LONG correctedSelection(FavoritesWorkArea* area, LONG selected, HWND dialog)
{
    // With selection 4 and position 1 deleted, below becomes 1 and the result is 3. That is a
    // position in the work list, whereas the result for a deleted selection is a position in the
    // list box.
    LONG below = 0;
    for (LONG i = 0; i < area->deletedCount; ++i) {
        if (area->deleted[i] == selected)
            return firstDefault(dialog);
        if (area->deleted[i] < selected)
            ++below;
    }
    return selected - below;
}

// Takes ownership of text, which must come from GlobalAlloc or be null. Null shows no box, so
// callers can pass on the result of a failed formatting.
void showBox(HWND window, LPWSTR text, UINT style)
{
    if (text != nullptr)
        (void)ui_ShowResourceMessage(window, kFavStringCaption, nullptr, style, kUiNoString, text);
    GlobalFree(text);
}

bool clicked(UINT message, WPARAM wParam)
{
    return ctl_IsCommand(message, wParam, BN_CLICKED);
}

void enable(HWND dialog, LONG id, bool on)
{
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// Moves a row by deleting it and inserting the same block again; the block itself is neither
// copied nor freed. A target outside the list is refused before anything is changed.
void moveTo(MessageContext* context, LONG from, LONG to)
{
    HWND dialog = context->window;
    FavoriteListItem* item = itemAt(dialog, from);
    if (item == nullptr || to < 0 || to >= itemCount(dialog))
        return;
    // Deleting first shifts the later rows up, so inserting at the target index gives the wanted
    // order in both directions: A, B, C with 0 moved to 1 becomes B, C and then B, A, C.
    SendMessageW(listOf(dialog), LB_DELETESTRING, static_cast<WPARAM>(from), 0);
    const LONG at = insertItem(dialog, to, item);
    select(dialog, at);
    FavoritesWorkArea* area = fav_AreaOf(context);
    fav_UpdateEditButtons(dialog, item->flag, itemCount(dialog), at, area->capacity);
    // At either end the button just pressed is normally disabled, and a disabled window would keep
    // the keyboard focus, so the focus goes to the opposite button.
    if (at == 0)
        SetFocus(GetDlgItem(dialog, kFavEditDown));
    else if (at == itemCount(dialog) - 1)
        SetFocus(GetDlgItem(dialog, kFavEditUp));
}

const UINT kFilterName = 4707;
const UINT kFilterPattern = 4708;
const UINT kImportTitle = 4709;
const UINT kExportTitle = 4710;
const UINT kExtension = 4711;

// The path item takes 128 characters and its terminator.
constexpr LONG kFilePathChars = static_cast<LONG>(kFavFilePathBytes / sizeof(WCHAR)) - 1;

// Both specs return the chosen path in kFavItemFilePath. The save spec names that item a second
// time, and the export handler stores its proposed file name there before the dialog runs.
constexpr FileDialogSpec fileSpec(LONG title, bool save)
{
    return {kFilterName,   kFilterPattern, 1, 0, 0, kFilePathChars, kUiNone, 0, static_cast<WORD>(save ? kFavItemFilePath : 0),
            kUiNone,       kFileCommonDocuments, title, -1, kExtension, nullptr, 0, 0, kFavItemFilePath, 0, nullptr,
            nullptr};
}
constexpr FileDialogSpec kImportSpec = fileSpec(kImportTitle, false);
constexpr FileDialogSpec kExportSpec = fileSpec(kExportTitle, true);

// The buffer starts zeroed, so the result is an empty string if the item's text cannot be read.
std::u16string filePath(MessageContext* context)
{
    WCHAR path[kFavFilePathBytes / sizeof(WCHAR)] = {};
    ddm_ReadItemText(kFavItemFilePath, context->devmode, context->printerData, path, std::size(path));
    return path;
}

// The path item is just a carrier between the file dialog and the button handlers. Because it
// lives in the document's devmode, it is emptied after use so that no path stays behind in the
// settings.
void clearFilePath(MessageContext* context)
{
    const WCHAR empty[1] = {0};
    (void)ddm_SetValueArg(context->devmode, context->printerData, kFavItemFilePath, DDM_TYPE_STRING,
                          kFavFilePathBytes, empty);
}

} // namespace

// Creates the folder that the file dialogs start from. Device classes 3 and 4 take it from the
// common documents path, others from the model's default for kFileCommonDocuments. Returns 0 when
// no folder name is found or it cannot be created.
int fav_MakeFolder(MessageContext* context)
{
    SheetContext* sheet = context == nullptr ? nullptr : ui_GetSheetContext(context->window);
    if (sheet == nullptr || sheet->context == nullptr)
        return 0;
    WCHAR folder[kFolderChars] = {};
    const int deviceClass = ddd_GetDeviceClass(sheet->context->primary);
    if (deviceClass == 3 || deviceClass == 4) {
        if (!util_GetCommonDocumentsPath(kFavoritesFolderKind, folder, kFolderChars))
            return 0;
    } else {
        // A pseudo item has no settings row: its default is the model file's own.
        WORD type = 0;
        // The value is copied before ddm_FreeModelValue releases it. A default that is not a
        // string leaves folder empty, which the final test turns into 0.
        uint16_t status = 0;
        DdmValueSlot value{};
        if (ddm_GetModelDefault(sheet->context, kFileCommonDocuments, &value, &type, &status) != 1)
            return 0;
        if (type == DDM_TYPE_STRING && value.pointer != nullptr)
            fav_CopyInto(folder, kFolderChars, static_cast<LPCWSTR>(value.pointer));
        (void)ddm_FreeModelValue(&value, type);
    }
    return folder[0] != 0 && ui_CreateDirectoryPath(folder) ? 1 : 0;
}

// Gives the dialog its own copies of the work entries, so edits do not reach the work list before
// OK. The list must be the dialog's kFavEditList, because insertItem looks that control up itself.
void fav_FillEditList(MessageContext* context, HWND list)
{
    FavoritesWorkArea* area = fav_AreaOf(context);
    if (area == nullptr || list == nullptr)
        return;
    // This drops the rows but not the blocks behind them, so blocks from an earlier filling must
    // have been freed before.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    HWND dialog = context->window;
    for (LONG i = 0; i < fav_EntryCount(area); ++i) {
        const FavoriteEntry* entry = fav_EntryAt(area, i);
        // GPTR zeroes the block, so devmode starts null. fav_ShowEditEntry takes that as the sign
        // to read the settings by slot.
        auto* item = static_cast<FavoriteListItem*>(GlobalAlloc(GPTR, sizeof(FavoriteListItem)));
        if (item == nullptr)
            return;
        fav_CopyInto(item->name, kFavNameChars, entry->name);
        item->comment = fav_CopyText(entry->comment);
        item->flag = entry->flag;
        item->slot = entry->slot;
        item->icon = entry->icon;
        // Until the insertion succeeds the block belongs to this function. A failure keeps the
        // rows added so far and leaves without setting a selection.
        if (item->comment == nullptr || insertItem(dialog, -1, item) < 0) {
            freeItem(item);
            return;
        }
    }
    select(dialog, area->editSelection);
}

// Brings the controls in line with the selected entry. A negative position means no selection: the
// fields and the tree are emptied, and flag is not looked at.
void fav_UpdateEditButtons(HWND dialog, LONG flag, LONG count, LONG position, LONG capacity)
{
    if (position < 0) {
        SetDlgItemTextW(dialog, kFavEditName, u"");
        SetDlgItemTextW(dialog, kFavEditComment, u"");
        for (LONG id : {kFavEditName, kFavEditNameLabel, kFavEditComment, kFavEditCommentLabel, kFavEditUp,
                        kFavEditDown, kFavEditDelete, kFavEditExport})
            enable(dialog, id, false);
        SendDlgItemMessageW(dialog, kFavEditTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    } else {
        const bool user = flag == kUserFlag;
        for (LONG id : {kFavEditName, kFavEditNameLabel, kFavEditComment, kFavEditCommentLabel, kFavEditDelete,
                        kFavEditExport})
            enable(dialog, id, user);
        enable(dialog, kFavEditUp, position != 0);
        // Position 0 keeps Down enabled even when it is the sole entry; pressing it then does
        // nothing, because moveTo refuses target 1 in a list of one.
        enable(dialog, kFavEditDown, position == 0 || position != count - 1);
    }
    // Import adds a row, so it is disabled once the list has reached the capacity, for instance at
    // 20 rows with a capacity of 20.
    enable(dialog, kFavEditImport, count < capacity);
}

// Shows the name, comment and settings tree of a row and sets the buttons to match. Returns 1 when
// the settings were available; on 0 with a valid item, the texts are still shown and the tree
// stays empty.
int fav_ShowEditEntry(MessageContext* context, HWND dialog, LONG position)
{
    FavoritesWorkArea* area = fav_AreaOf(context);
    SheetContext* sheet = ui_GetSheetContext(dialog);
    const FavoriteListItem* item = itemAt(dialog, position);
    if (area == nullptr || sheet == nullptr)
        return 0;
    if (item == nullptr) {
        fav_UpdateEditButtons(dialog, 0, itemCount(dialog), -1, area->capacity);
        return 0;
    }
    // The work area's devmode serves as a scratch buffer that is overwritten on each display. An
    // imported item carries its own settings and is copied from memory; other items are read by
    // their slot.
    bool read = area->devmode != nullptr;
    if (read && item->devmode != nullptr)
        std::memcpy(area->devmode, item->devmode, DDM_DEVMODE_SIZE);
    else if (read)
        read = reg_ReadFavorite(sheet->printer, sheet->context, context->devmode, context->printerData,
                                static_cast<int>(item->slot), area->devmode, nullptr, nullptr, 0, nullptr,
                                static_cast<DWORD>(area->capacity)) == 1;
    SendDlgItemMessageW(dialog, kFavEditTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    if (read)
        (void)fav_ShowSettingsTree(context, dialog, area->devmode, item->slot, kFavEditTree);
    SetDlgItemTextW(dialog, kFavEditName, item->name);
    SetDlgItemTextW(dialog, kFavEditComment, item->comment != nullptr ? item->comment : u"");
    fav_UpdateEditButtons(dialog, item->flag, itemCount(dialog), position, area->capacity);
    return read ? 1 : 0;
}

// Guards the buttons against a pending name that is invalid or already used. Returns 1 as well
// when nothing is selected or the entry is not the user's, since there is no editable name then.
int fav_CheckEditName(MessageContext* context)
{
    HWND dialog = context->window;
    const LONG position = selectionOf(dialog);
    const FavoriteListItem* item = itemAt(dialog, position);
    if (item == nullptr || item->flag != kUserFlag)
        return 1;
    const std::u16string name = fav_DialogText(dialog, kFavEditName, kFavNameBytes);
    if (fav_IsValidName(name.c_str(), kFavNameFlags) == 1 && !nameTaken(dialog, position, name.c_str()))
        return 1;
    // If the name field still has the focus, taking it away sends EN_KILLFOCUS, and
    // fav_EditNameHandler then shows the message and restores the old name.
    SetFocus(GetDlgItem(dialog, kFavEditComment));
    return 0;
}

// Reads a favourite file into a new row at the end of the list and selects it. Returns 0 if the
// file cannot be read or the row cannot be added; a name already in use does not stop the import.
int fav_ImportFile(MessageContext* context, LPCWSTR path)
{
    HWND dialog = context->window;
    SheetContext* sheet = ui_GetSheetContext(dialog);
    FavoritesWorkArea* area = fav_AreaOf(context);
    auto* item = static_cast<FavoriteListItem*>(GlobalAlloc(GPTR, sizeof(FavoriteListItem)));
    BYTE* devmode = util_AllocDevmode(2);
    WCHAR comment[kFavCommentChars] = {};
    LONG slot = 0;
    if (item == nullptr || devmode == nullptr || sheet == nullptr || area == nullptr ||
        favfile_Read(dialog, path, devmode, item->name, comment, &slot) != 1) {
        // The devmode is not yet attached to the item here, so the two blocks are freed
        // separately. Further down freeItem releases both.
        GlobalFree(item);
        GlobalFree(devmode);
        LPWSTR text = nullptr;
        rule_FormatResourceString(util_GetResourceModule(), &text, 0, kFavStringImportFailed, path);
        showBox(dialog, text, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    DWORD switches[2] = {0, 0};
    ui_GetUnitOptions(sheet, switches);
    const RuleUnitOptions units{switches[0], switches[1]};
    UiWarningTexts* texts = nullptr;
    // The constraint and paper size checks run on the imported settings, not on the document's. A
    // message appears just when they yield a text.
    if (ui_BuildWarningTexts(util_GetResourceModule(), sheet->printer, sheet->context, devmode, context->printerData,
                             kUiWarnConstraints | kUiWarnPaperSize, 0, kUiStringConstraintText, &units, dialog,
                             &texts) == 1 &&
        ui_GetWarningText(texts, 0) != nullptr) {
        const std::u16string format = ui_ResourceText(kFavStringImportWarning);
        const std::u16string label = ui_ResourceText(kFavStringLabel);
        auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, kMessageChars * sizeof(WCHAR)));
        if (text != nullptr)
            wsprintfW(text, format.c_str(), label.c_str(), item->name, ui_GetWarningText(texts, 0));
        showBox(dialog, text, MB_OK | MB_ICONEXCLAMATION);
        (void)reg_WriteFavorite(sheet->printer, sheet->context, static_cast<int>(slot), devmode, nullptr, nullptr,
                                nullptr);
    }
    ui_FreeWarningTexts(&texts);
    // From here on the item owns the devmode, and fav_ShowEditEntry displays these settings
    // instead of reading the slot.
    item->devmode = devmode;
    item->comment = fav_CopyText(comment);
    item->flag = kUserFlag;
    item->slot = slot;
    // The icon comes from the number of preset options of the current device, not from the file.
    item->icon = static_cast<SHORT>(fav_PresetOptionCount(sheet));
    const LONG at = item->comment == nullptr ? -1 : insertItem(dialog, -1, item);
    if (at < 0) {
        freeItem(item);
        return 0;
    }
    // The row stays in the list despite the duplicate name. The focus ends in the name field, and
    // fav_CheckEditName blocks the other buttons until the name is unique.
    if (nameTaken(dialog, at, item->name))
        fav_ShowNameUsed(dialog, item->name);
    select(dialog, at);
    (void)fav_ShowEditEntry(context, dialog, at);
    SetFocus(GetDlgItem(dialog, kFavEditName));
    return 1;
}

LONG_PTR fav_EditListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void*)
{
    FavoritesWorkArea* area = fav_AreaOf(context);
    if (area == nullptr || record == nullptr)
        return 0;
    HWND dialog = context->window;
    switch (message) {
    case WM_INITDIALOG:
        fav_FillEditList(context, listOf(dialog));
        // The deleted positions belong to one run of the dialog, so the count starts again at 0
        // each time it opens.
        area->deletedCount = 0;
        return 0;
    case WM_NOTIFY: {
        const int code = ctl_NotifyCode(message, lParam);
        if (code == PSN_SETACTIVE) {
            (void)fav_ShowEditEntry(context, dialog, selectionOf(dialog));
        } else if (code == PSN_APPLY || code == PSN_RESET) {
            // The sheet is closing either way, so the blocks are released here. Zeroing the item
            // data keeps a late WM_DRAWITEM or a second notification from using a freed block.
            // Comments that OK handed to the work list are already null in the item and are not
            // freed.
            for (LONG i = 0; i < itemCount(dialog); ++i) {
                freeItem(itemAt(dialog, i));
                SendMessageW(listOf(dialog), LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
            }
        }
        return 0;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == LBN_SELCHANGE)
            (void)fav_ShowEditEntry(context, dialog, selectionOf(dialog));
        return 0;
    case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Item data of 0 marks a row without a block, which is not drawn.
        const auto* item = draw == nullptr ? nullptr : reinterpret_cast<const FavoriteListItem*>(draw->itemData);
        if (item != nullptr)
            fav_DrawFavorite(context, draw, item->name, item->icon, false, kListModeListBox);
        return 1;
    }
    default:
        return 0;
    }
}

// Checks the name when the field loses the focus and when OK broadcasts kUiMsgValidate. A valid
// new name goes into the list item; a nonzero answer to the validation makes fav_EditOkHandler
// stop.
LONG_PTR fav_EditNameHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND dialog = context->window;
    const LONG position = selectionOf(dialog);
    FavoriteListItem* item = itemAt(dialog, position);
    const bool validation = message == kUiMsgValidate;
    if (message == WM_NOTIFY && ctl_NotifyCode(message, lParam) == PSN_SETACTIVE) {
        // EM_LIMITTEXT counts characters, not bytes, so this is just the outer bound. On each
        // EN_CHANGE the same constant goes to ui_LimitEditText.
        SendDlgItemMessageW(dialog, record->controlId, EM_LIMITTEXT, kFavNameBytes, 0);
        return 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        (void)ui_LimitEditText(dialog, record->controlId, kFavNameBytes, nullptr, nullptr, 4);
        return 0;
    }
    // Moving to Cancel skips the check, so the user can leave the dialog with an unusable name in
    // the field.
    const bool leaving = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS &&
                         GetFocus() != GetDlgItem(dialog, kFavCancelId);
    if ((!validation && !leaving) || item == nullptr || item->flag != kUserFlag)
        return 0;
    const std::u16string name = fav_DialogText(dialog, record->controlId, kFavNameBytes);
    const bool valid = fav_IsValidName(name.c_str(), kFavNameFlags) == 1;
    const bool taken = valid && nameTaken(dialog, position, name.c_str());
    if (valid && !taken) {
        if (name != item->name) {
            fav_CopyInto(item->name, kFavNameChars, name.c_str());
            // A list box cannot change the text of a row in place. The row is deleted and inserted
            // again at the same position with the same block, and selected again because the
            // deletion clears the selection.
            SendMessageW(listOf(dialog), LB_DELETESTRING, static_cast<WPARAM>(position), 0);
            (void)insertItem(dialog, position, item);
            select(dialog, position);
        }
        return 0;
    }
    // Validation shows no message of its own; moving the focus off the name field triggers the
    // check on leaving, which does.
    if (validation) {
        SetFocus(GetDlgItem(dialog, kFavEditComment));
        return 1;
    }
    if (taken)
        fav_ShowNameUsed(dialog, name.c_str());
    else
        fav_ShowLengthMessage(dialog, true);
    // The last accepted name comes back, so the field and the list agree again before the user
    // goes on.
    SetDlgItemTextW(dialog, record->controlId, item->name);
    SetFocus(GetDlgItem(dialog, record->controlId));
    return 0;
}

// Stores the comment in the list item when the field loses the focus. Unlike the name handler it
// does not react to kUiMsgValidate.
LONG_PTR fav_EditCommentHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND dialog = context->window;
    FavoriteListItem* item = itemAt(dialog, selectionOf(dialog));
    if (message == WM_NOTIFY && ctl_NotifyCode(message, lParam) == PSN_SETACTIVE) {
        SendDlgItemMessageW(dialog, record->controlId, EM_LIMITTEXT, kFavCommentBytes, 0);
        return 0;
    }
    if (message != WM_COMMAND || item == nullptr || item->flag != kUserFlag)
        return 0;
    if (HIWORD(wParam) == EN_CHANGE) {
        (void)ui_LimitEditText(dialog, record->controlId, kFavCommentBytes, nullptr, nullptr, 4);
        return 0;
    }
    if (HIWORD(wParam) != EN_KILLFOCUS || GetFocus() == GetDlgItem(dialog, kFavCancelId))
        return 0;
    const std::u16string comment = fav_DialogText(dialog, record->controlId, kFavCommentBytes);
    if (fav_IsValidComment(comment.c_str()) == 1) {
        // The copy is made before the old comment is freed, so a failed allocation keeps the
        // previous text.
        if (LPWSTR copy = fav_CopyText(comment.c_str())) {
            GlobalFree(item->comment);
            item->comment = copy;
        }
        return 0;
    }
    fav_ShowLengthMessage(dialog, false);
    SetDlgItemTextW(dialog, record->controlId, item->comment != nullptr ? item->comment : u"");
    SetFocus(GetDlgItem(dialog, record->controlId));
    return 0;
}

// Deletes the selected user favourite after a confirmation. The index is written and the work
// entry removed at once, so Cancel does not bring the favourite back.
LONG_PTR fav_DeleteHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args)
{
    if (context == nullptr || !clicked(message, wParam))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    HWND dialog = context->window;
    SheetContext* sheet = ui_GetSheetContext(dialog);
    FavoritesWorkArea* area = fav_AreaOf(context);
    const LONG position = selectionOf(dialog);
    FavoriteListItem* item = itemAt(dialog, position);
    if (sheet == nullptr || area == nullptr || item == nullptr || item->flag != kUserFlag || !fav_CheckEditName(context))
        return 0;
    const std::u16string label = ui_ResourceText(kFavStringLabel);
    LPWSTR text = nullptr;
    rule_FormatResourceString(util_GetResourceModule(), &text, 0, kFavStringDelete, label.c_str());
    const int answer = text == nullptr ? 0
                                       : ui_ShowResourceMessage(dialog, kFavStringCaption, nullptr,
                                                                MB_OKCANCEL | MB_ICONINFORMATION, kUiNoString, text);
    GlobalFree(text);
    if (answer != IDOK)
        return 0;
    WORD* index = fav_AllocIndex(area);
    if (index == nullptr)
        return 0;
    if (reg_ReadFavoriteIndex(sheet->printer, sheet->context, index, static_cast<DWORD>(area->capacity)) == 1) {
        // Closes the gap in place and fills the rest with zeros, because 0 ends the index.
        // Deleting slot 5 from 3, 5, 7, 0 gives 3, 7, 0, 0. Since kept never passes i, no unread
        // element is overwritten.
        LONG kept = 0;
        for (LONG i = 0; i < area->capacity && index[i] != 0; ++i)
            if (index[i] != item->slot)
                index[kept++] = index[i];
        for (LONG i = kept; i < area->capacity; ++i)
            index[i] = 0;
        (void)reg_WriteFavoriteIndex(sheet->printer, sheet->context, index, static_cast<DWORD>(area->capacity));
    }
    GlobalFree(index);
    // The work entry is found by slot, not by position, because the list box may have been
    // reordered since it was filled. The removal shifts the list, so the loop ends there.
    for (LONG i = 0; i < fav_EntryCount(area); ++i) {
        FavoriteEntry* entry = fav_EntryAt(area, i);
        if (entry->slot != item->slot)
            continue;
        (void)ui_ListRemoveAt(area->entries, i);
        GlobalFree(entry->comment);
        GlobalFree(entry);
        break;
    }
    // correctedSelection uses these positions when the dialog ends. Deletions beyond
    // kFavMaxDeleted are carried out but not recorded.
    if (area->deletedCount < kFavMaxDeleted)
        area->deleted[area->deletedCount++] = position;
    // The row goes first, so the list box never refers to a freed block.
    SendMessageW(listOf(dialog), LB_DELETESTRING, static_cast<WPARAM>(position), 0);
    freeItem(item);
    const LONG shown = firstDefault(dialog);
    select(dialog, shown);
    (void)fav_ShowEditEntry(context, dialog, shown);
    return 0;
}

LONG_PTR fav_MoveUpHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args)
{
    if (context == nullptr || !clicked(message, wParam))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    const LONG position = selectionOf(context->window);
    if (position > 0 && fav_CheckEditName(context))
        moveTo(context, position, position - 1);
    return 0;
}

LONG_PTR fav_MoveDownHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args)
{
    if (context == nullptr || !clicked(message, wParam))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    const LONG position = selectionOf(context->window);
    // The last row needs no test here, because moveTo refuses a target equal to the row count.
    if (position >= 0 && fav_CheckEditName(context))
        moveTo(context, position, position + 1);
    return 0;
}

LONG_PTR fav_ImportButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    if (context == nullptr || !clicked(message, wParam))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    if (!fav_CheckEditName(context))
        return 0;
    // Cleared before the dialog so that an old path cannot pass for the new choice, and again
    // afterwards so that none stays in the devmode.
    clearFilePath(context);
    if (ctl_RunFileDialog(context, record, &kImportSpec, false) == 1)
        (void)fav_ImportFile(context, filePath(context).c_str());
    clearFilePath(context);
    return 0;
}

LONG_PTR fav_ExportButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    if (context == nullptr || !clicked(message, wParam))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    HWND dialog = context->window;
    const FavoriteListItem* item = itemAt(dialog, selectionOf(dialog));
    if (item == nullptr || !fav_CheckEditName(context))
        return 0;
    // The zeroed buffer has the size of the name, and at most as many characters are copied as the
    // name has, so the result stays terminated. A name like "A/B: draft" is proposed as "AB
    // draft".
    WCHAR proposed[kFavNameChars] = {};
    size_t n = 0;
    for (size_t i = 0; i < kFavNameChars && item->name[i] != 0; ++i)
        if (std::char_traits<char16_t>::find(kFileNameRemoved, 11, item->name[i]) == nullptr)
            proposed[n++] = item->name[i];
    (void)ddm_SetValueArg(context->devmode, context->printerData, kFavItemFilePath, DDM_TYPE_STRING,
                          kFavFilePathBytes, proposed);
    (void)fav_MakeFolder(context);
    if (ctl_RunFileDialog(context, record, &kExportSpec, true) == 1)
        (void)favfile_Write(dialog, context->context, item->slot, filePath(context).c_str());
    clearFilePath(context);
    return 0;
}

// Takes over the dialog's state in a fixed order: validate, find the new selection, write names
// and index, rebuild the work list, and close through the button's action. An early return skips
// that action, so the dialog stays open.
LONG_PTR fav_EditOkHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args)
{
    if (context == nullptr || !clicked(message, wParam))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    HWND dialog = context->window;
    SheetContext* sheet = ui_GetSheetContext(dialog);
    FavoritesWorkArea* area = fav_AreaOf(context);
    if (sheet == nullptr || area == nullptr)
        return 0;
    const ControlRecord* table = nullptr;
    LONG count = 0;
    ui_GetPageControls(dialog, context->pageId, &table, &count);
    if (ui_BroadcastToControls(context, kUiMsgValidate, 0, 0, table, count, 0) != 0)
        return 0;
    // The selected favourite, found again by its slot in the new order.
    const LONG selected = ddm_ItemNumber(kFavItemSelection, context->devmode, context->printerData);
    // This has to happen before the work list is emptied, since the slot of the selected favourite
    // comes from there. If position 4 was selected and 1 was deleted, entry 3 is looked up; if its
    // slot now stands in row 0, the new selection is 0.
    LONG newSelection = selected;
    bool deleted = false;
    for (LONG i = 0; i < area->deletedCount; ++i)
        deleted = deleted || area->deleted[i] == selected;
    // Handled apart because the replacement is already a list box position and must not be looked
    // up in the work list.
    if (deleted) {
        newSelection = firstDefault(dialog);
    } else {
        const FavoriteEntry* entry = fav_EntryAt(area, correctedSelection(area, selected, dialog));
        for (LONG i = 0; entry != nullptr && i < itemCount(dialog); ++i)
            if (itemAt(dialog, i)->slot == entry->slot)
                newSelection = i;
    }
    (void)ddm_SetItemNumber(kFavItemSelection, context->devmode, context->printerData, newSelection);

    const LONG items = itemCount(dialog);
    WORD* index = fav_AllocIndex(area);
    if (index == nullptr)
        return 0;
    // The row order becomes the index order. The settings argument is null, so this call passes
    // just the name and the comment of each slot.
    for (LONG i = 0; i < items && i < area->capacity; ++i) {
        const FavoriteListItem* item = itemAt(dialog, i);
        index[i] = static_cast<WORD>(item->slot);
        (void)reg_WriteFavorite(sheet->printer, sheet->context, static_cast<int>(item->slot), nullptr, item->name,
                                item->comment != nullptr ? item->comment : u"", nullptr);
    }
    (void)reg_WriteFavoriteIndex(sheet->printer, sheet->context, index, static_cast<DWORD>(area->capacity));
    GlobalFree(index);

    // The work list again, from the list box; the comments move over.
    while (fav_EntryCount(area) > 0) {
        FavoriteEntry* entry = fav_EntryAt(area, 0);
        (void)ui_ListRemoveAt(area->entries, 0);
        GlobalFree(entry->comment);
        GlobalFree(entry);
    }
    for (LONG i = 0; i < items; ++i) {
        FavoriteListItem* item = itemAt(dialog, i);
        auto* entry = static_cast<FavoriteEntry*>(GlobalAlloc(GPTR, sizeof(FavoriteEntry)));
        if (entry == nullptr)
            break;
        fav_CopyInto(entry->name, kFavNameChars, item->name);
        // The comment moves instead of being copied. Clearing the pointer in the item leaves the
        // entry as sole owner, so PSN_APPLY does not free the text a second time.
        entry->comment = item->comment != nullptr ? item->comment : fav_CopyText(u"");
        item->comment = nullptr;
        entry->flag = item->flag;
        entry->slot = item->slot;
        entry->icon = item->icon;
        // On failure the entry has not been added, so it is freed here together with the comment
        // it had taken over.
        if (ui_ListAdd(area->entries, static_cast<uint64_t>(entry->slot), 0, entry) != 1) {
            GlobalFree(entry->comment);
            GlobalFree(entry);
            break;
        }
    }
    return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
}

// Cancel drops renames and moves, but deletions have already been carried out, so the page's
// selection still has to follow them.
LONG_PTR fav_EditCancelHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    FavoritesWorkArea* area = fav_AreaOf(context);
    if (area == nullptr || !clicked(message, wParam))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    HWND dialog = context->window;
    const LONG selected = ddm_ItemNumber(kFavItemSelection, context->devmode, context->printerData);
    // Worked out before the button's action, because it reads the list items, which are freed on
    // PSN_RESET. With selection 3 and position 0 deleted the value stored afterwards is 2.
    const LONG corrected = correctedSelection(area, selected, dialog);
    const LONG_PTR answer = ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    if (corrected != selected)
        (void)ddm_SetItemNumber(kFavItemSelection, context->devmode, context->printerData, corrected);
    return answer;
}

// Passes each message to the common page procedure under this dialog's page id; the handlers in
// kRows do the dialog's own work.
INT_PTR fav_EditDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ui_PageProcedure(window, message, wParam, lParam, kFavEditPage, kUiProcDialog);
}

namespace {

// The action reaches ctl_PushButtonHandler as args. The OK and Cancel handlers pass it on for a
// click as well, whereas the kPlain buttons deal with the click themselves and return.
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};
constexpr ButtonAction kPlain{kButtonNothing, nullptr};

// Fills in what the rows have in common, so the table states just the control id, the kind, the
// handler and its arguments.
constexpr ControlRecord row(LONG id, SHORT kind, ControlHandler handler, const void* args)
{
    return {id, 0, nullptr, kind, handler, args, kUiNone, kUiNone, nullptr};
}

constexpr ControlRecord kRows[] = {
    row(kFavEditList, 0, fav_EditListHandler, nullptr),
    row(kFavEditName, 0, fav_EditNameHandler, nullptr),
    row(kFavEditComment, 0, fav_EditCommentHandler, nullptr),
    row(kFavEditUp, 6, fav_MoveUpHandler, &kPlain),
    row(kFavEditDown, 6, fav_MoveDownHandler, &kPlain),
    row(kFavEditDelete, 6, fav_DeleteHandler, &kPlain),
    row(kFavEditImport, 6, fav_ImportButtonHandler, &kPlain),
    row(kFavEditExport, 6, fav_ExportButtonHandler, &kPlain),
    row(kFavOkId, 6, fav_EditOkHandler, &kOk),
    row(kFavCancelId, 6, fav_EditCancelHandler, &kCancel),
};

}  // namespace

// The row count comes from the table itself, so adding a row needs no second change.
const ControlSet fav_EditControls{kRows, static_cast<LONG>(std::size(kRows)), 0, nullptr, nullptr, 0};
