// The option icon (control kind 13): a static control, subclassed while its page is active, that
// paints the icon of the selected option in the option's palette.
#pragma once
#include "ui_PageTypes.h"

struct IconParams {
    SHORT mode;  // 1: subclass the control and paint the selected option's icon
    WORD flagsA;
    WORD flagsB;  // flagsA bit 0 set and flagsB bit 0 clear: the display state is applied on refresh
};

LONG_PTR ctl_OptionIconHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
