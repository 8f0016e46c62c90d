// Bringing a page up to date with the settings: every bound item read again, each control's
// active item and selected option matched to the values and to what is available, the
// availability of items and options evaluated by the constraint checks, every control told of
// the change (2524), and the labels composed and shown as their items are.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

// Evaluation modes: every option (activation), the selected option (refresh).
constexpr int kUiEvaluateAll = 1;
constexpr int kUiEvaluateSelected = 2;
// Label modes.
constexpr int kUiLabelsActivation = 0;
constexpr int kUiLabelsRefresh = 1;

// The page's table from the context's page id; a property page tells its sheet it changed;
// values read, selections synced, the selected options evaluated against changed, synced again;
// 2524 to every control with changed; labels. 1, or 0 at the first failure (nothing broadcast).
// When changed is the context's own list it stays readable to the end even if a control
// replaces or clears the context's list meanwhile.
int ui_RefreshPage(MessageContext* context, const WORD* changed);
// Every bound item below the pseudo items into its control's value slot. 1, or 0 when a read
// fails.
int ui_ReadPageValues(MessageContext* context, const ControlRecord* table, LONG count);
int ui_ReadControlValues(MessageContext* context, const ControlRecord* record);
// Active items that lost their list or availability dropped, the first available item made
// active, selected options found; single-item controls keep item 0. 1, or 0.
int ui_SyncControlSelections(MessageContext* context, const ControlRecord* table, LONG count);
// The item and option ConflictLists of the bound items whose check flags match the mode (bit 0
// for mode 1, bit 1 for mode 2). 1, or 0 when a check fails.
int ui_EvaluatePageConstraints(MessageContext* context, const ControlRecord* table, LONG count, int mode,
                               const WORD* changed);
// One bound item (index of the record's items). 1; 0 when a check fails or the item has a list
// of kind 0.
int ui_EvaluateItemConstraints(MessageContext* context, const ControlRecord* record, LONG index, int mode,
                               const WORD* changed);
// Label texts and their display. 1, or 0 without a context.
int ui_UpdateLabels(MessageContext* context, const ControlRecord* table, LONG count, int mode);
