// The status line of the first page: the paper, the output paper when it differs, and the scale
// the output takes, shown in a static text and in its tool tip.
#pragma once
#include "ui_PageTypes.h"

// Texts of the status line: the output part, the fixed-size part, the scale part.
constexpr UINT kUiStringStatusOutput = 9242;
constexpr UINT kUiStringStatusScale = 9243;
constexpr UINT kUiStringStatusFixed = 9244;

// The scale in whole percent of the current settings. 1, or 0 when a setting or paper cannot be
// read (or a paper has no size).
int ctl_ComputeScale(MessageContext* context, LONG* percent);
// The status text as a new GlobalAlloc text. 1, or 0.
int ctl_BuildStatusText(MessageContext* context, LPWSTR* out);
// The own handler of the status line's static text.
LONG_PTR ctl_StatusLineHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
