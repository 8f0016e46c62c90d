// Showing and hiding a group of a page's controls together.
#pragma once
#include <initializer_list>

#include "ui_PageTypes.h"

// Shown and enabled, or hidden and disabled; ids the page lacks are passed over.
void pg_ShowControls(HWND page, std::initializer_list<LONG> ids, bool shown);

#include "ctl_IconStatic.h"

// At activation and refresh the callback's icon on the control, or no icon when it names none
// (an earlier icon is taken away). 0.
LONG_PTR pg_ShowValueIcon(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, IconCallback callback);
// The number of options of an item on the page's settings; 0 when it has none or its list
// cannot be built.
LONG pg_ItemOptionCount(MessageContext* context, WORD id);
