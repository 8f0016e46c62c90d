// What the device pages' own handlers share: the kind's default handler of the message, a model
// feature of the page's sheet, and a control's active item chosen by DDM id.
#pragma once
#include "ui_ControlState.h"
#include "ui_PageTypes.h"
#include "ui_Services.h"
#include "ui_UiContext.h"

// The kind's handler the context carries, and its answer; 0 without.
inline LONG_PTR pg_KindAnswer(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    ControlHandler handler = context != nullptr ? context->kindHandler : nullptr;
    return handler != nullptr ? handler(context, message, wParam, lParam, record, args) : 0;
}

inline bool pg_HasFeature(const MessageContext* context, DWORD bit)
{
    return ui_TestFeature(ui_GetSheetContext(context->window), bit) != 0;
}

// The bound item with that id becomes the control's active item; false when it has none.
inline bool pg_MakeActive(HWND page, const ControlRecord* record, WORD id)
{
    LONG index = 0;
    return id != 0 && ui_FindControlItemIndex(record, id, &index) && ui_SetControlActiveItem(page, record, index);
}
