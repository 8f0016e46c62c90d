// Page 1's favourites combo box 1013 and its buttons: the combo's own handler (it replaces the
// combo behaviour), the fill on activation and refresh, the owner draw of an entry, and buttons
// 1355 (add, sub-dialog 35) and 1356 (edit, sub-dialog 36) that prepare the work area first.
#pragma once
#include "ListBox.h"
#include "ui_PageTypes.h"

struct FavoriteEntry;

constexpr LONG kFavComboId = 1013;
constexpr LONG kFavRestoreDefaultsId = 1090;
constexpr LONG kFavAddButtonId = 1355;
constexpr LONG kFavEditButtonId = 1356;
// The ANSI bytes an entry's drawn text may take.
constexpr int kFavDrawnTextBytes = 32;

LONG_PTR fav_ComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void* args);
// Empties and fills the combo box from the work area and selects item 442; a refresh that another
// control caused marks the favourite modified (restore defaults with success selects slot 1's
// entry unmarked).
void fav_FillCombo(MessageContext* context, HWND combo);
// The entry's comment becomes the work area's and the combo box's tool-tip text.
void fav_ShowComment(MessageContext* context, const FavoriteEntry* entry);
// One entry: the icon of its option of item 0x9018 and its name, string 4715 before it in the
// closed field while the settings differ from the favourite.
void fav_DrawComboItem(MessageContext* context, const DRAWITEMSTRUCT* item);
// A favourite's entry as the combo box and the edit dialog's list draw it (mode index of the
// list drawer), string 4715 before the name when marked.
void fav_DrawFavorite(MessageContext* context, const DRAWITEMSTRUCT* item, LPCWSTR name, SHORT icon, bool marked,
                      int modeIndex);

LONG_PTR fav_AddButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);
LONG_PTR fav_EditButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
