// Page 1's favourites combo box 1013: its own handler (it replaces the combo behaviour), the
// fill on activation and refresh.
#pragma once
#include "ui_PageTypes.h"

constexpr LONG kFavComboId = 1013;
constexpr LONG kFavRestoreDefaultsId = 1090;

LONG_PTR fav_ComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void* args);
// Empties and fills the combo box from the work area and selects item 442; a refresh that another
// control caused marks the favourite modified (restore defaults with success selects slot 1's
// entry unmarked).
void fav_FillCombo(MessageContext* context, HWND combo);
