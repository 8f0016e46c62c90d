// Page 1's banner dialog (sub-dialog 21, template 534): the banner page, its paper and tray, the
// layout preview, and the note on the banner option.
#pragma once
#include "ui_PageTypes.h"

constexpr LONG kBannerPage = 21;
constexpr LONG kBannerNote = 1572;
constexpr LONG kBannerNoteText = 1573;

// 1572: the option note; with model feature 37, the note and 1573 show only for banner 1 on the
// tray of value 4, without duplex 1, and a tray whose record byte is not 1.
LONG_PTR dlg21_BannerNoteHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);

extern const ControlSet dlg_Controls21;
