// The paper-size combo boxes of the first page, its paper dialog and the layout page: their
// option list is built afresh whenever their page is shown, and on the first page a choice of
// the user-defined size opens the custom size dialog as the paper-size button would.
#pragma once
#include "ui_PageTypes.h"

constexpr LONG kPaperComboCustomHandOff = 1006;
constexpr LONG kPaperSizeButton = 1816;

LONG_PTR pg_PaperComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);
