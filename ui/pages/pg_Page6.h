// Device page 6: the printer's optional equipment as a list of 44 settings, what each input
// tray holds, the device's network address and the link to the device, which a button and a
// check box fill by asking the device (template 503).
#pragma once
#include "ui_PageTypes.h"

extern const ControlSet pg_Page6Controls;  // 15 rows

INT_PTR page6_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The rows' own handlers.
LONG_PTR page6_OptionComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args);
// Activation points item 8208 at the first tray whose option is available; answers 1 exactly
// when reading the list's values again failed.
LONG_PTR page6_TrayListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
LONG_PTR page6_TrayAttributeHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args);
LONG_PTR page6_CustomMediaNameHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                      const ControlRecord* record, const void* args);
LONG_PTR page6_QueryButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args);
LONG_PTR page6_AddressEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args);
LONG_PTR page6_BidiCheckHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args);
