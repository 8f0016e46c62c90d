// Page 1's finishing dialog (sub-dialog 20, template 532, titled by the name of pseudo item
// 0x9004): the paper it finishes, limited to the model's finishing papers, the feed text, the
// finishing preview and the finishing choices.
#pragma once
#include "ui_PageTypes.h"

constexpr LONG kFinishingPage = 20;
constexpr LONG kFinishingPaperCombo = 1529;
constexpr LONG kFeedText = 1524;
constexpr LONG kFinishingPicture = 1527;

// The string the feed text shows for the paper size (item 8), orientation (7), items 328 and 437
// and model feature 32; 0 for none.
UINT dlg20_FeedTextId(LONG paper, LONG orientation, LONG item328, LONG item437, int feature32);

// 1529: options whose value is not among the papers of model field 34 are disabled; the combo
// sees no drop-down notification.
LONG_PTR dlg20_PaperComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
// 1524: the feed text of dlg20_FeedTextId.
LONG_PTR dlg20_FeedTextHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
// 1527: the finishing preview, a bitmap static made in the place of item 3620.
LONG_PTR dlg20_PictureHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);

extern const ControlSet dlg_Controls20;
