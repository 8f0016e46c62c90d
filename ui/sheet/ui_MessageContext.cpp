/*
 * Fills the record that travels with each message of a page window and gives null-tolerant access
 * to it. ui_FillMessageContext copies in the owner, the sheet's state and pointers to the current
 * settings; the plain getters and setters then work on the record alone, while the extension block
 * and the apply-done flag are looked up again through its window. Changed ids form a zero-ended
 * list whose ownership hangs on changedHeld: at 0 the record frees the list when it is cleared or
 * replaced by ui_SetPendingChanges, otherwise that is left to the refresh holding it.
 */
#include "ui_MessageContext.h"

#include <cstring>

#include "Memory.h"
#include "Window.h"
#include "ddm_Value.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

void ui_FillMessageContext(MessageContext* context, HWND window, UINT message, LONG pageId, SHORT kind)
{
    if (context == nullptr)
        return;
    context->message = static_cast<LONG>(message);
    context->window = window;
    context->pageId = pageId;
    context->kind = kind;
    UiContext* ui = ui_GetUiContext(window);
    // A property page gets its parent even when the window has no UiContext. For another kind
    // without one the owner keeps the value it came in with, which is null in a zeroed record.
    if (kind == kUiProcPage)
        context->owner = GetParent(window);
    else if (ui != nullptr)
        context->owner = ui->owner;
    if (ui == nullptr)
        return;
    if (ui->sheet != nullptr) {
        context->mayChange = static_cast<LONG>(ui->sheet->mayChange);
        context->context = ui->sheet->context;
    }
    // Only pointers are copied, so the record and the UiContext share the same blocks. If
    // ui->current later gets other blocks, the record points to the former ones until it is filled
    // again.
    context->devmode = ui->current.devmode;
    context->printerData = ui->current.printerData;
}

void ui_ClearMessageContext(MessageContext* context)
{
    if (context == nullptr)
        return;
    // A held list is still being walked, so only the pointer to it is dropped. The changer field
    // keeps its last value.
    if (context->changedHeld == 0)
        GlobalFree(context->changed);
    context->changed = nullptr;
    context->changedHeld = 0;
    context->pending = 0;
}

LONG ui_GetContextMessage(const void* record)
{
    if (record == nullptr)
        return -1;
    LONG first;
    // Copying the bytes lets the record be of any type that starts with a 32-bit field.
    std::memcpy(&first, record, sizeof first);
    return first;
}

const void* ui_GetTableEntry32(const void* table, LONG index)
{
    if (table == nullptr || index < 0)
        return nullptr;
    // Entries are 32 bytes apart, so index 3 lies 96 bytes into the table. The table's length is
    // not known here; the caller keeps the index below it.
    return static_cast<const BYTE*>(table) + static_cast<size_t>(index) * 32;
}

void ui_SetContextMessage(MessageContext* context, LONG message)
{
    if (context != nullptr)
        context->message = message;
}

LONG ui_GetContextStatus(const MessageContext* context)
{
    return context != nullptr ? context->status : 0;
}

void ui_SetContextStatus(MessageContext* context, LONG status)
{
    if (context != nullptr)
        context->status = status;
}

HWND ui_GetContextWindow(const MessageContext* context)
{
    return context != nullptr ? context->window : nullptr;
}

HWND ui_GetContextOwner(const MessageContext* context)
{
    return context != nullptr ? context->owner : nullptr;
}

LONG ui_GetContextMayChange(const MessageContext* context)
{
    return context != nullptr ? context->mayChange : 0;
}

// A missing context gives -1, because 0 is an id the page directory accepts.
LONG ui_GetContextPageId(const MessageContext* context)
{
    return context != nullptr ? context->pageId : -1;
}

SHORT ui_GetContextKind(const MessageContext* context)
{
    return context != nullptr ? context->kind : static_cast<SHORT>(-1);
}

ControlHandler ui_GetKindHandler(const MessageContext* context)
{
    return context != nullptr ? context->kindHandler : nullptr;
}

void ui_SetKindHandler(MessageContext* context, ControlHandler handler)
{
    if (context != nullptr)
        context->kindHandler = handler;
}

const ControlRecord* ui_GetContextControl(const MessageContext* context)
{
    return context != nullptr ? context->changer : nullptr;
}

LONG ui_GetHandlerValue(const MessageContext* context)
{
    return context != nullptr ? context->handlerValue : -1;
}

void ui_SetHandlerValue(MessageContext* context, LONG value)
{
    if (context != nullptr)
        context->handlerValue = value;
}

DdmContext* ui_GetContextDdm(const MessageContext* context)
{
    return context != nullptr ? context->context : nullptr;
}

LONG ui_GetPendingChanges(const MessageContext* context)
{
    return context != nullptr ? context->pending : 0;
}

const WORD* ui_GetChangedIds(const MessageContext* context)
{
    return context != nullptr ? context->changed : nullptr;
}

void ui_SetPendingChanges(MessageContext* context, WORD* changed, const ControlRecord* record)
{
    if (context == nullptr)
        return;
    // The list already stored must survive being passed again, as it is stored once more below,
    // and it keeps its held state. A different list starts unheld, so from then on the record
    // frees it.
    if (context->changed != changed) {
        if (context->changedHeld == 0)
            GlobalFree(context->changed);
        context->changedHeld = 0;
    }
    context->changed = changed;
    context->pending = 1;
    context->changer = record;
}

void ui_SetPendingChangeList(MessageContext* context, WORD* changed)
{
    if (context == nullptr)
        return;
    // The former list is not freed, so the caller must still have its own pointer to it. The
    // pending flag and the changer stay as they are.
    if (context->changed != changed)
        context->changedHeld = 0;
    context->changed = changed;
}

void ui_ClearPendingChanges(MessageContext* context)
{
    ui_ClearMessageContext(context);
}

int ui_IsItemChanged(const MessageContext* context, WORD id)
{
    if (context == nullptr || context->changed == nullptr)
        return 0;
    // A zero word ends the list, so id 0 is never found: in {5, 9, 0} the id 9 gives 1 and 0 gives
    // 0.
    for (const WORD* p = context->changed; *p != 0; ++p)
        if (*p == id)
            return 1;
    return 0;
}

int ui_GetContextSettings(const MessageContext* context, BYTE** devmode, BYTE** printerData, BYTE** ext,
                          DWORD* extSize)
{
    const UiContext* ui = context != nullptr ? ui_GetUiContext(context->window) : nullptr;
    if (devmode != nullptr)
        *devmode = context != nullptr ? context->devmode : nullptr;
    if (printerData != nullptr)
        *printerData = context != nullptr ? context->printerData : nullptr;
    if (ext != nullptr)
        *ext = ui != nullptr ? ui->current.ext : nullptr;
    if (extSize != nullptr)
        *extSize = ui != nullptr ? ui->current.extSize : 0;
    // The extension does not count here: the answer can be 1 while *ext is null.
    return context != nullptr && context->devmode != nullptr && context->printerData != nullptr ? 1 : 0;
}

DWORD ui_GetApplyDone(const MessageContext* context)
{
    const SheetContext* sheet = context != nullptr ? ui_GetSheetContext(context->window) : nullptr;
    return sheet != nullptr ? sheet->applyDone : 0;
}

void ui_SetApplyDone(const MessageContext* context, DWORD done)
{
    // The flag lives in the sheet, not in the record, so it outlasts this message and the context
    // can stay const.
    SheetContext* sheet = context != nullptr ? ui_GetSheetContext(context->window) : nullptr;
    if (sheet != nullptr)
        sheet->applyDone = done;
}

int ui_ReadItem(const MessageContext* context, WORD id, ItemValue* value)
{
    if (context == nullptr || value == nullptr || context->devmode == nullptr || context->printerData == nullptr)
        return 0;
    // Reading into a local first leaves *value untouched when the item cannot be read.
    ItemValue read{};
    read.id = id;
    if (ddm_GetValue(id, context->devmode, context->printerData, &read.type, &read.size, read.value) != 0)
        return 0;
    *value = read;
    return 1;
}
