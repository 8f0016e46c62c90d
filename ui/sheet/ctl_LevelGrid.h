// The colour-level grid of the colour-adjustment page (26): three rows of seven cells painted
// over the cell controls' rectangles, each row coloured up to its level in the selected
// channel's colours; the page's fields that follow the selected channel; the page's procedure.
#pragma once
#include "ui_PageTypes.h"

constexpr LONG kLevelGridPage = 26;
constexpr LONG kLevelGridRows = 3;
constexpr LONG kLevelGridCells = 7;
constexpr WORD kLevelGridInUse = 1315;
constexpr WORD kLevelGridChannel = 391;
constexpr LONG kLevelGridSwitch = 1227;

// The cell control ids of a row, leftmost first.
const LONG* ctl_LevelGridCellIds(LONG row);
// The channel's row item and colour; a channel outside 0-3 takes channel 0's.
WORD ctl_LevelGridRowItem(LONG channel, LONG row);
COLORREF ctl_LevelGridColour(LONG channel, LONG row);
// The level of row r in a row item's bits 8r..8r+6: the position (1-7) of the lowest set bit, 0
// for none.
LONG ctl_LevelOfRow(DWORD mask, LONG row);

LONG_PTR ctl_LevelGridHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);
LONG_PTR ctl_ChannelFieldHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
INT_PTR ctl_LevelDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
