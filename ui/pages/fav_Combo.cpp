#include "fav_Combo.h"

#include <cstring>

#include "ComboBox.h"
#include "Memory.h"
#include "Window.h"
#include "PropertySheet.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "fav_Favorites.h"
#include "reg_Favorites.h"
#include "ui_MessageContext.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

// 1 when the settings of the entry's slot equal the current ones.
bool sameAsStored(SheetContext* sheet, MessageContext* context, const FavoriteEntry* entry)
{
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

} // namespace

void fav_FillCombo(MessageContext* context, HWND combo)
{
    SheetContext* sheet = context == nullptr ? nullptr : ui_GetSheetContext(context->window);
    FavoritesWorkArea* area = sheet == nullptr ? nullptr : sheet->favorites;
    if (area == nullptr)
        return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const ControlRecord* changer = ui_GetContextControl(context);
    if (context->message == kUiMsgRefresh && changer != nullptr && changer->controlId != kFavComboId) {
        if (changer->controlId != kFavRestoreDefaultsId)
            area->modified = 1;
        else if (context->status == 1)
            (void)fav_SelectDefault(sheet, context->devmode, context->printerData, 0);
    }
    const LONG count = fav_EntryCount(area);
    LONG selection = ddm_ItemNumber(kFavItemSelection, context->devmode, context->printerData);
    if (selection < 0 || selection >= count) {
        (void)fav_SelectDefault(sheet, context->devmode, context->printerData, area->modified);
        selection = ddm_ItemNumber(kFavItemSelection, context->devmode, context->printerData);
    }
    const FavoriteEntry* selected = fav_EntryAt(area, selection);
    if (area->modified == 0 && selected != nullptr && !sameAsStored(sheet, context, selected))
        area->modified = 1;
    for (LONG i = 0; i < count; ++i) {
        FavoriteEntry* entry = fav_EntryAt(area, i);
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry->name));
        if (at >= 0)
            SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
    }
    if (selected == nullptr)
        return;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    const size_t chars = selected->comment == nullptr ? 0 : std::char_traits<char16_t>::length(selected->comment);
    const size_t n = chars < kFavCommentChars ? chars : kFavCommentChars - 1;
    if (n > 0)
        std::memcpy(area->comment, selected->comment, n * sizeof(WCHAR));
    area->comment[n] = 0;
}

LONG_PTR fav_ComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND combo = GetDlgItem(context->window, record->controlId);
    SheetContext* sheet = ui_GetSheetContext(context->window);
    switch (message) {
    case WM_INITDIALOG:
        if (sheet != nullptr)
            fav_InitFavorites(sheet, context->devmode, context->printerData);
        break;
    case WM_NOTIFY:
        // The tool tip of the comment is still to come.
        if (lParam != 0 && ctl_NotifyCode(message, lParam) == PSN_SETACTIVE)
            fav_FillCombo(context, combo);
        break;
    case kUiMsgRefresh:
        fav_FillCombo(context, combo);
        break;
    case WM_COMMAND:
        // A list closed without a choice shows the selected favourite again.
        if (HIWORD(wParam) == CBN_CLOSEUP)
            SendMessageW(combo, CB_SETCURSEL,
                         static_cast<WPARAM>(ddm_ItemNumber(kFavItemSelection, context->devmode, context->printerData)),
                         0);
        break;
    default:
        break;
    }
    return 0;
}
