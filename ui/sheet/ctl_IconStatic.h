// Static pictures the pages place: an icon static driven by a callback that names the icon for
// the item's value, and a bitmap static laid over a dialog item.
#pragma once
#include "ui_PageTypes.h"

// Asks for the icon of the item's value: 1 and *iconId, or 0 for none.
using IconCallback = int (*)(MessageContext* context, WORD id, LONG controlId, LONG* iconId);

// On PSN_SETACTIVE and the refresh message: the callback's icon (a shared icon of the resource
// module) set on the static control. 0.
LONG_PTR ctl_SetIconFromValue(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args, IconCallback callback);
// A visible STATIC child (style 0x50000A0E) with id childId at the place of dialog item cover, or
// at rect when cover is -3; placed on top and painted. 1, or 0.
int ui_CreateBitmapStatic(HWND parent, LONG childId, LONG cover, const RECT* rect, DWORD exStyle);
