// The dispatch of every page and dialog procedure: the 31-row message table maps a window
// message (and a WM_NOTIFY code) to a slot; each procedure kind (1 property page, 3 page of a
// nested sheet, 4 modal dialog) has a table of default slot handlers; a page replaces the slots
// it handles itself and invokes the result with a fresh MessageContext.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

constexpr int kUiSlotCount = 32;  // slot 31 always empty
constexpr int kUiLastSlot = 30;

// Slots.
enum : int {
    kUiSlotCommand = 0,
    kUiSlotInitDialog = 1,
    kUiSlotSetActive = 2,
    kUiSlotKillActive = 3,
    kUiSlotReset = 4,
    kUiSlotApply = 5,
    kUiSlotHelp = 6,
    kUiSlotTabChange = 7,
    kUiSlotWizardFinish = 8,
    kUiSlotVScroll = 9,
    kUiSlotHScroll = 10,
    kUiSlotWmHelp = 11,
    kUiSlotContextMenu = 12,
    kUiSlotMeasureItem = 13,
    kUiSlotDrawItem = 14,
    kUiSlotEraseBackground = 15,
    kUiSlotVKeyToItem = 16,
    kUiSlotQueryNewPalette = 17,
    kUiSlotPaletteChanged = 18,
    kUiSlotPaint = 19,
    kUiSlotMouseMove = 20,
    kUiSlotDestroy = 21,
    kUiSlotPageId = 22,
    kUiSlot2530 = 23,
    kUiSlot2531 = 24,
    kUiSlotShowWarnings = 25,
    kUiSlotPictureClick = 26,
    kUiSlot2533 = 27,
    kUiSlotCtlColor = 28,
    kUiSlotCtlColorStatic = 29,
    kUiSlotCtlColorListBox = 30,
};

struct UiMessageRow {
    WORD message;
    SHORT code;
    WORD slot;
};
// The table, ended by a row with message 0.
const UiMessageRow* ui_GetMessageTable();

// 1 and the slot's default handler (null for a slot without one); 0 with *slot -1 for a message
// not in the table, *slot 0 for a notification not in the table or a kind other than 1, 3, 4.
int ui_GetDefaultSlotHandler(UINT message, WPARAM wParam, LPARAM lParam, SHORT kind, SlotHandler* handler,
                             int* slot);
// Replaces *handler by the new one when foundSlot is slot. 1 replaced, 0 not (slots above 30
// are refused).
int ui_SetSlotHandler(SlotHandler newHandler, int slot, SlotHandler* handler, int foundSlot);
int ui_SetSlotDrawHandler(SlotHandler newHandler, int slot, SlotHandler* handler, int foundSlot);
// The handler's answer with a fresh MessageContext, or 0 without handler.
INT_PTR ui_InvokeSlotHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, SHORT kind,
                             SlotHandler handler);
// The body of a procedure that overrides no slot.
INT_PTR ui_PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, SHORT kind);
