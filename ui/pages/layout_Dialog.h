// The layout sub-dialog (16, template 529) that page 2's button 1352 opens: the layout type and
// its options, a second layout preview, the sheet count and the subset choice.
#pragma once
#include "ui_PageTypes.h"

extern const ControlSet pg_LayoutControls;

// Model feature bit 45: the subset controls speak for item 465 instead of 1328.
constexpr DWORD kLayoutFeatureSubset465 = 45;

// Page-level row: the controls of layout type 2 (1498, 1504, 1531, 1508, 1503) are shown and
// enabled only while item 321 is 2; judged at activation and when a refresh reports 321 changed.
LONG_PTR layout_ShowTypeControls(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
// Control 1777: string 1814 with the printer-wide sheet count (4364) and four times it, then as
// layout_PickSubsetItem.
LONG_PTR layout_ShowSheetCount(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
// Controls 1765 and 1777: the active bound item becomes 465 under model feature bit 45, else 1328;
// then the state-only behaviour.
LONG_PTR layout_PickSubsetItem(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
// The image of combo 1476's option by its value: 258 -> 2425, 514 -> 2379, 771 -> 2380,
// 1028 -> 2381; 0 (none) for any other.
LONG layout_BindingImageId(LONG value);
