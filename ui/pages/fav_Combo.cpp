/*
 * Runs the favourites combo box and the buttons that add and edit favourites. On page activation
 * and on refresh the box is emptied and filled again from the work area's entry list; the item
 * data of its rows are pointers to those entries, which drawing uses directly. The selection lives
 * in the item kFavItemSelection, while the work area keeps the modified flag, the comment shown as
 * a tool tip and the texts handed to the dialogs. WM_INITDIALOG must have set up the favourites
 * before the other messages can do anything useful.
 */
#include "fav_Combo.h"

#include <cstring>
#include <string>

#include "ComboBox.h"
#include "Controls.h"
#include "CommonControls.h"
#include "Gdi.h"
#include "GdiDraw.h"
#include "ListBox.h"
#include "Memory.h"
#include "Window.h"
#include "PropertySheet.h"
#include "ctl_Button.h"
#include "ctl_List.h"
#include "ctl_Simple.h"
#include "ddm_Context.h"
#include "ddm_Picture.h"
#include "ddm_Value.h"
#include "fav_Favorites.h"
#include "fav_Restore.h"
#include "pg_Page1.h"
#include "reg_Favorites.h"
#include "ui_MessageContext.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "ui_ToolTip.h"
#include "ui_UiContext.h"

namespace {

// Distances at 96 dots per inch, as the list drawer keeps them.
constexpr int kTextAfterIcon = 20;
constexpr int kTextWithoutIcon = 2;
// Room for a mark of at most 63 characters, a name of at most kFavNameChars - 1 and the
// terminator.
constexpr int kDrawnTextChars = kFavNameChars + 64;

// 1 when the settings of the entry's slot equal the current ones.
bool sameAsStored(SheetContext* sheet, MessageContext* context, const FavoriteEntry* entry)
{
    // The stored settings are read into a temporary buffer and compared there, so the current ones
    // stay untouched. A failed allocation or read answers false, and the caller then treats the
    // favourite as modified.
    BYTE* stored = util_AllocDevmode(2);
    if (stored == nullptr)
        return false;
    const bool same = reg_ReadFavorite(sheet->printer, sheet->context, context->devmode, context->printerData,
                                       static_cast<int>(entry->slot), stored, nullptr, nullptr, 0, nullptr,
                                       static_cast<DWORD>(sheet->favorites->capacity)) == 1 &&
                      ddm_CompareDevmodes(stored, context->devmode, context->printerData) == 1;
    GlobalFree(stored);
    return same;
}

void copyComment(FavoritesWorkArea* area, const FavoriteEntry* entry)
{
    fav_CopyInto(area->comment, kFavCommentChars, entry != nullptr ? entry->comment : nullptr);
}

void updateToolTip(MessageContext* context, FavoritesWorkArea* area)
{
    // The tool is identified by the page window and the combo box's handle, the same pair
    // addToolTip uses. Until that has succeeded, toolTip is null and nothing is updated.
    if (area->toolTip != nullptr)
        (void)ui_UpdateToolTipText(context->window, area->toolTip,
                                   reinterpret_cast<UINT_PTR>(GetDlgItem(context->window, kFavComboId)), TTF_IDISHWND,
                                   area->comment);
}

// The comment's tool over the combo box, on the sheet's first tool-tip window. The page made
// the box a tool that tells why it is greyed; the comment takes that tool over.
void addToolTip(MessageContext* context, FavoritesWorkArea* area, HWND combo)
{
    SheetContext* sheet = ui_GetSheetContext(context->window);
    HWND tip = sheet == nullptr ? nullptr : ui_GetToolTipWindow(sheet, kUiProcPage);
    if (tip == nullptr)
        return;
    const auto tool = reinterpret_cast<UINT_PTR>(combo);
    // Adding fails when the box is already a tool of this window; the code below then looks for
    // that tool and replaces its text.
    if (ui_AddToolTip(context->window, tip, tool, TTF_IDISHWND, area->comment) != 0) {
        area->toolTip = tip;
        return;
    }
    // The control finds a tool by hwnd and uId, and cbSize must be set before the query. toolTip
    // is set only if the tool exists; otherwise it stays null and the next page activation tries
    // again.
    TOOLINFOW held{};
    held.cbSize = sizeof(TOOLINFOW);
    held.hwnd = context->window;
    held.uId = tool;
    if (SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&held)) != 0) {
        ui_UpdateToolTipText(context->window, tip, tool, TTF_IDISHWND, area->comment);
        area->toolTip = tip;
    }
}

HICON optionIcon(SheetContext* sheet, SHORT option)
{
    DddRecord* record = nullptr;
    uint16_t status = 0;
    // Option numbers start at 1, so 0 or less means no icon and needs no lookup.
    if (option <= 0 || ddm_GetItemOption(sheet->context, kRegPresetItem, static_cast<WORD>(option), &record, &status) != 1)
        return nullptr;
    HICON icon = nullptr;
    HPALETTE palette = nullptr;
    if (ddm_MakeOptionIcon(sheet->context, record, &icon, &palette) != 1)
        icon = nullptr;
    // The palette is not needed for drawing an icon and is deleted even when making the icon
    // failed. The record is released here too, while the icon passes to the caller, who must
    // destroy it.
    if (palette != nullptr)
        DeleteObject(palette);
    ddm_ReleaseItemOption(&record);
    return icon;
}

bool isClick(UINT message, WPARAM wParam)
{
    return ctl_IsCommand(message, wParam, BN_CLICKED);
}

} // namespace

void fav_ShowComment(MessageContext* context, const FavoriteEntry* entry)
{
    FavoritesWorkArea* area = fav_AreaOf(context);
    if (area == nullptr)
        return;
    // The order matters: the tool tip takes its text from area->comment, so the comment has to be
    // copied first.
    copyComment(area, entry);
    updateToolTip(context, area);
}

void fav_FillCombo(MessageContext* context, HWND combo)
{
    SheetContext* sheet = context == nullptr ? nullptr : ui_GetSheetContext(context->window);
    FavoritesWorkArea* area = sheet == nullptr ? nullptr : sheet->favorites;
    if (area == nullptr)
        return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const ControlRecord* changer = ui_GetContextControl(context);
    // A refresh caused by another control means that a setting was changed, so the favourite
    // counts as modified. Restoring the defaults selects the default favourite instead, provided
    // the status is 1. A refresh from the combo box itself leaves the flag alone, as it comes from
    // choosing a favourite.
    if (context->message == kUiMsgRefresh && changer != nullptr && changer->controlId != kFavComboId) {
        if (changer->controlId != kFavRestoreDefaultsId)
            area->modified = 1;
        else if (context->status == 1)
            (void)fav_SelectDefault(sheet, context->devmode, context->printerData, 0);
    }
    const LONG count = fav_EntryCount(area);
    LONG selection = ddm_ItemNumber(kFavItemSelection, context->devmode, context->printerData);
    // Valid selections run from 0 to count - 1: with 4 entries, -1 and 4 both lead to the default.
    // The item is read again because fav_SelectDefault reports its choice through it.
    if (selection < 0 || selection >= count) {
        (void)fav_SelectDefault(sheet, context->devmode, context->printerData, area->modified);
        selection = ddm_ItemNumber(kFavItemSelection, context->devmode, context->printerData);
    }
    const FavoriteEntry* selected = fav_EntryAt(area, selection);
    // The comparison reads the store, so it is skipped once the flag is set. It catches settings
    // that differ from the favourite without a refresh having told so.
    if (area->modified == 0 && selected != nullptr && !sameAsStored(sheet, context, selected))
        area->modified = 1;
    for (LONG i = 0; i < count; ++i) {
        FavoriteEntry* entry = fav_EntryAt(area, i);
        // The position returned is used for the item data, and a negative one means that the
        // string was not added. The data is the entry's address, not a copy, so the box must be
        // filled again after entries are freed or replaced.
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry->name));
        if (at >= 0)
            SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
    }
    if (selected == nullptr)
        return;
    // The selection is an index into the entry list used as a position in the box, so the box must
    // keep the order in which the names were added; a sorting combo box would select the wrong
    // favourite.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    fav_ShowComment(context, selected);
}

void fav_DrawFavorite(MessageContext* context, const DRAWITEMSTRUCT* item, LPCWSTR name, SHORT icon, bool marked,
                      int modeIndex)
{
    SheetContext* sheet = context == nullptr ? nullptr : ui_GetSheetContext(context->window);
    if (sheet == nullptr || item == nullptr || name == nullptr ||
        (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0 || item->itemID == static_cast<UINT>(-1))
        return;
    // Zeroed at the start, so the text stays terminated after the mark and the name are copied in
    // without a terminator.
    WCHAR text[kDrawnTextChars] = {};
    size_t at = 0;
    if (marked) {
        const std::u16string mark = ui_ResourceText(kFavStringModified);
        // A mark of 64 characters or more is left out whole, as it would take the room reserved
        // for the name.
        at = mark.size() < kDrawnTextChars - kFavNameChars ? mark.size() : 0;
        std::memcpy(text, mark.data(), at * sizeof(WCHAR));
    }
    for (size_t i = 0; i < kFavNameChars - 1 && name[i] != 0; ++i)
        text[at++] = name[i];
    int cut = 0;
    (void)ui_TruncateToBytes(kFavDrawnTextBytes, text, &cut);

    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    // A long name with its mark stays in the entry's field, clear of the combo's arrow.
    SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    // Entries painted outside the control's own paint draw in its font too.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(item->hwndItem, WM_GETFONT, 0, 0));
    // The previous font is kept only if a new one was selected; a control without a font of its
    // own draws in the one the device context already has.
    const HGDIOBJ previousFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    const ListItemColours previous = ctl_PaintListItemBackground(item, modeIndex);
    // Without an icon the text starts at the field's edge: "(Modified) " and a name fill it.
    int indent = kTextWithoutIcon;
    // optionIcon hands over ownership, so the icon is destroyed right after drawing. The text
    // moves right only when an icon was really drawn.
    if (HICON shown = optionIcon(sheet, icon)) {
        ctl_DrawIcon(dc, r.left, r.top, shown);
        DestroyIcon(shown);
        indent = kTextAfterIcon;
    }
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The indent is scaled from 96 dots per inch: 20 pixels become 30 at 144. The text is centred
    // vertically, so a field 20 high with text 16 high starts it 2 pixels below the top.
    const int x = r.left + ui_ScaleForDpi(dc, indent, LOGPIXELSX);
    const int y = r.top + (r.bottom - r.top - metrics.tmHeight) / 2;
    TextOutW(dc, x, y, text, static_cast<int>(std::char_traits<char16_t>::length(text)));
    ctl_RestoreListItemColours(dc, previous);
    if (previousFont != nullptr)
        SelectObject(dc, previousFont);
    // Undoes the clipping set after SaveDC. A new return between the two calls would leave the
    // control's device context clipped.
    RestoreDC(dc, -1);
}

void fav_DrawComboItem(MessageContext* context, const DRAWITEMSTRUCT* item)
{
    FavoritesWorkArea* area = fav_AreaOf(context);
    const auto* entry = item == nullptr ? nullptr : reinterpret_cast<const FavoriteEntry*>(item->itemData);
    if (area == nullptr || entry == nullptr)
        return;
    // The modified mark appears only in the combo box's own field, not in the rows of the open
    // list, because it describes the current settings rather than a stored favourite.
    fav_DrawFavorite(context, item, entry->name, entry->icon,
                     (item->itemState & ODS_COMBOBOXEDIT) != 0 && area->modified != 0, kListModeComboBox);
}

LONG_PTR fav_ComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND combo = GetDlgItem(context->window, record->controlId);
    SheetContext* sheet = ui_GetSheetContext(context->window);
    FavoritesWorkArea* area = fav_AreaOf(context);
    switch (message) {
    case WM_INITDIALOG:
        // The area fetched above may still be null at this point, as fav_InitFavorites is called
        // only now; this case therefore does not use it.
        if (sheet != nullptr) {
            ctl_SetComboMinVisible(combo, record->controlId);
            fav_InitFavorites(sheet, context->devmode, context->printerData);
        }
        break;
    case WM_NOTIFY:
        if (lParam == 0 || ctl_NotifyCode(message, lParam) != PSN_SETACTIVE || area == nullptr)
            break;
        // The tool is added once, and before the box is filled, so that filling can already put
        // the selected favourite's comment into it.
        if (area->toolTip == nullptr)
            addToolTip(context, area, combo);
        fav_FillCombo(context, combo);
        break;
    case kUiMsgRefresh:
        fav_FillCombo(context, combo);
        break;
    case WM_COMMAND:
        // CBN_SELENDOK reports a choice the user has accepted, so moving through the open list
        // does not restore settings.
        if (HIWORD(wParam) == CBN_SELENDOK) {
            const LRESULT chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
            if (chosen >= 0)
                (void)fav_RestoreSelected(context, record, static_cast<LONG>(chosen));
        } else if (HIWORD(wParam) == CBN_CLOSEUP) {
            // A list closed without a choice shows the selected favourite again.
            SendMessageW(combo, CB_SETCURSEL,
                         static_cast<WPARAM>(ddm_ItemNumber(kFavItemSelection, context->devmode, context->printerData)),
                         0);
        }
        break;
    case WM_DRAWITEM:
        fav_DrawComboItem(context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        // Tells the caller that the item was drawn here.
        return 1;
    default:
        break;
    }
    return 0;
}

LONG_PTR fav_AddButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    if (context == nullptr || !isClick(message, wParam))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    FavoritesWorkArea* area = fav_AreaOf(context);
    const LRESULT chosen = SendMessageW(GetDlgItem(context->window, kFavComboId), CB_GETCURSEL, 0, 0);
    const FavoriteEntry* entry = chosen < 0 ? nullptr : fav_EntryAt(area, static_cast<LONG>(chosen));
    if (entry == nullptr)
        return 0;
    // The add dialog fills its boxes from editName and comment, so both must be set before the
    // click is passed on. A user favourite's name is proposed again, which lets OK replace it; for
    // a preset the name stays empty, as the dialog would refuse it.
    area->editName[0] = 0;
    if (entry->flag != static_cast<LONG>(kRegFavoritePreset))
        fav_CopyInto(area->editName, kFavEditNameChars, entry->name);
    copyComment(area, entry);
    return page1_MarkingButtonHandler(context, message, wParam, lParam, record, args);
}

LONG_PTR fav_EditButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    FavoritesWorkArea* area = fav_AreaOf(context);
    if (area == nullptr || !isClick(message, wParam))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    // A buffer left from an earlier click is freed before the new one is allocated; the work area
    // owns it while the dialog is open.
    GlobalFree(area->devmode);
    area->devmode = util_AllocDevmode(2);
    if (area->devmode == nullptr)
        return 0;
    const LRESULT chosen = SendMessageW(GetDlgItem(context->window, kFavComboId), CB_GETCURSEL, 0, 0);
    // The dialog starts at the chosen favourite only if its settings are unchanged: the third
    // entry gives 2, but 0 once modified is set or when nothing is chosen.
    area->editSelection = area->modified != 0 || chosen < 0 ? 0 : static_cast<LONG>(chosen);
    const LONG_PTR answer = page1_MarkingButtonHandler(context, message, wParam, lParam, record, args);
    // The sheet may have ended the work area while the dialog was open.
    if (FavoritesWorkArea* still = fav_AreaOf(context)) {
        // The area is fetched again because the pointer from before the dialog may no longer be
        // valid. Setting devmode to null keeps the next click from freeing the same block twice.
        GlobalFree(still->devmode);
        still->devmode = nullptr;
    }
    return answer;
}
