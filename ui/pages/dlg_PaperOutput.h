// Page 1's paper and output dialog (sub-dialog 53, template 3731): the paper combo, the paper
// source (item 265, the tray the job's paper comes from), and the buttons that open the output
// (40), timing (41), string-list, layout (10) and custom size (55) dialogs. The output and timing
// buttons first offer the paper source their dialog belongs to.
#pragma once
#include "ui_PageTypes.h"

constexpr LONG kPaperOutputPage = 53;
constexpr WORD kItemPaperSource = 265;
constexpr LONG kPaperSourceCombo = 1016;

// Button 2832: offers paper source 4 (message 5189), then opens dialog 40.
LONG_PTR dlg53_OpenDialog40(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);
// Button 1008: marks the sheet changed, offers paper source 7 (message 5190), then opens dialog 41.
LONG_PTR dlg53_OpenDialog41(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);

extern const ControlSet dlg_Controls53;
