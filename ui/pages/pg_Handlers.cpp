/*
 * Helpers for control handlers, called while one message is processed. They pass a message on to
 * the row kind's handler, extend the pending change list and move text between the context's
 * settings and strings. The sample fonts outlast the message: they stay in the SheetContext until
 * the page is left.
 */
#include "pg_Handlers.h"

#include <cstring>
#include <vector>

#include "DMA_ItemTable.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "Gdi.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "ui_Fonts.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "ui_MessageContext.h"

LONG_PTR pg_KindDefault(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const ControlRecord* record, const void* args)
{
    const ControlHandler handler = context != nullptr ? ui_GetKindHandler(context) : nullptr;
    return handler != nullptr ? handler(context, message, wParam, lParam, record, args) : 0;
}

void pg_MarkChanged(MessageContext* context, const ControlRecord* record, const WORD* ids, LONG count)
{
    if (context == nullptr || (ids == nullptr && count > 0))
        return;
    size_t before = 0;
    for (const WORD* id = context->changed; id != nullptr && *id != 0; ++id)
        ++before;
    const size_t added = count > 0 ? static_cast<size_t>(count) : 0;
    // The extra zeroed WORD ends the list: 2 pending and 3 added ids take 6 WORDs. If the
    // allocation fails, the old list stays as it is.
    auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD) * (before + added + 1)));
    if (list == nullptr)
        return;
    if (before != 0)
        std::memcpy(list, context->changed, sizeof(WORD) * before);
    if (added != 0)
        std::memcpy(list + before, ids, sizeof(WORD) * added);
    ui_SetPendingChanges(context, list, record);
}

std::u16string pg_ItemText(const MessageContext* context, WORD id, size_t chars)
{
    std::vector<WCHAR> text(chars + 1, 0);
    ddm_ReadItemText(id, context->devmode, context->printerData, text.data(), chars + 1);
    // Built from the pointer, the string ends at the first zero, so the unused rest of the buffer
    // is not part of it.
    return text.data();
}

bool pg_WriteText(const MessageContext* context, WORD id, const std::u16string& text, DWORD bytes)
{
    std::vector<WCHAR> buffer(bytes / sizeof(WCHAR), 0);
    // Equal length is refused too, to keep room for the terminator: 64 bytes hold at most 31
    // characters.
    if (text.size() >= buffer.size())
        return false;
    text.copy(buffer.data(), text.size());
    LPCWSTR pointer = buffer.data();
    return ddm_SetValue(id, context->devmode, context->printerData, DDM_TYPE_STRING, static_cast<LONG>(bytes),
                        &pointer) == 0;
}

void pg_FollowSampleFonts(MessageContext* context, LPARAM lParam, const LONG controls[2])
{
    if (context == nullptr)
        return;
    const int code = ctl_NotifyCode(WM_NOTIFY, lParam);
    if (code == PSN_SETACTIVE) {
        ctl_CreateSampleFonts(context->window, controls);
        return;
    }
    if (code != PSN_KILLACTIVE && code != PSN_APPLY && code != PSN_RESET)
        return;
    SheetContext* sheet = ui_GetSheetContext(context->window);
    if (sheet == nullptr)
        return;
    for (HANDLE& font : sheet->sampleFonts) {
        if (font != nullptr)
            DeleteObject(static_cast<HGDIOBJ>(font));
        // Cleared handles keep a PSN_APPLY after PSN_KILLACTIVE from deleting the same font twice.
        font = nullptr;
    }
}
