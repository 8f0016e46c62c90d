// Reading and changing the record every message of a page carries (null-safe: a missing context
// reads as 0, -1 for the message id and the handler value, or null), the pending changes a
// control reports, and reading an item from the context's settings.
#pragma once
#include "WinTypes.h"
#include "ui_ControlState.h"
#include "ui_PageTypes.h"

// Fills a zeroed context for a message of a page window: owner (a property page's parent, else
// the UiContext's owner), the sheet's may-change flag, its driver-data context and the current
// settings.
void ui_FillMessageContext(MessageContext* context, HWND window, UINT message, LONG pageId, SHORT kind);
// Frees the changed-id list (as ui_ClearPendingChanges).
void ui_ClearMessageContext(MessageContext* context);

LONG ui_GetContextMessage(const void* record);  // first 32-bit field; -1 for none
const void* ui_GetTableEntry32(const void* table, LONG index);
void ui_SetContextMessage(MessageContext* context, LONG message);
LONG ui_GetContextStatus(const MessageContext* context);
void ui_SetContextStatus(MessageContext* context, LONG status);
HWND ui_GetContextWindow(const MessageContext* context);
HWND ui_GetContextOwner(const MessageContext* context);
LONG ui_GetContextMayChange(const MessageContext* context);
LONG ui_GetContextPageId(const MessageContext* context);
SHORT ui_GetContextKind(const MessageContext* context);
ControlHandler ui_GetKindHandler(const MessageContext* context);
void ui_SetKindHandler(MessageContext* context, ControlHandler handler);
const ControlRecord* ui_GetContextControl(const MessageContext* context);
LONG ui_GetHandlerValue(const MessageContext* context);
void ui_SetHandlerValue(MessageContext* context, LONG value);
DdmContext* ui_GetContextDdm(const MessageContext* context);
LONG ui_GetPendingChanges(const MessageContext* context);
const WORD* ui_GetChangedIds(const MessageContext* context);

// Pending flag 1, the changed-id list replaced (the old one freed unless it is the same, or a
// running refresh still walks it and frees it itself) and the control that reported it.
void ui_SetPendingChanges(MessageContext* context, WORD* changed, const ControlRecord* record);
// Replaces the list without freeing the old one.
void ui_SetPendingChangeList(MessageContext* context, WORD* changed);
// Frees the list (one a running refresh walks is left to it) and clears the pending flag.
void ui_ClearPendingChanges(MessageContext* context);
// 1 when id is on the changed-id list.
int ui_IsItemChanged(const MessageContext* context, WORD id);
// devmode, printerData of the context and the extension of the current set. 1, or 0.
int ui_GetContextSettings(const MessageContext* context, BYTE** devmode, BYTE** printerData, BYTE** ext,
                          DWORD* extSize);
// The apply-done flag of the context's sheet.
DWORD ui_GetApplyDone(const MessageContext* context);
void ui_SetApplyDone(const MessageContext* context, DWORD done);

// The item from the context's DEVMODE and printer-wide block. 1, or 0.
int ui_ReadItem(const MessageContext* context, WORD id, ItemValue* value);
