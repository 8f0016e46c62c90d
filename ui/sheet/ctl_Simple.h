// The default behaviours of the simple control kinds: check box (7), static text (10), option
// note (11) and state-only control (15). Each is a control handler of the kind table.
#pragma once
#include "ui_PageTypes.h"

// The argument block of a static text.
struct StaticTextParams {
    SHORT mode;     // 1 the selected option's text, 2 a resource string, 3 the display state only
    LONG stringId;  // mode 2
};

// The page notification a handler is given (PSN_SETACTIVE ...), or 0 for another message.
int ctl_NotifyCode(UINT message, LPARAM lParam);
// A WM_COMMAND with this notification code (BN_CLICKED, EN_CHANGE ...).
bool ctl_IsCommand(UINT message, WPARAM wParam, WORD code);
// PSN_SETACTIVE or the refresh message: when a control shows its value.
bool ctl_IsShowMessage(UINT message, LPARAM lParam);

LONG_PTR ctl_CheckBoxHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args);
LONG_PTR ctl_StaticTextHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
// args: the LONG id of a peer control whose active item this one follows, or -3.
LONG_PTR ctl_OptionNoteHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
LONG_PTR ctl_StateOnlyHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);
