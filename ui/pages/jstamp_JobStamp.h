// The job stamp (sub-dialog 25 of page 17, template 536): six job-information lines with their
// positions, font and colour, locked for a user without full access when the printer-wide switch
// 5138 is set (jstamp_Lock).
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

struct ListParams;

constexpr LONG kJobStampPage = 25;

// The fill callback of list 1578.
int jstamp_ListFill(MessageContext* context, const ControlRecord* record, const ListParams* params, int modeIndex);

LONG_PTR jstamp_PageHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);
LONG_PTR jstamp_ListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);
LONG_PTR jstamp_LineSwitchHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args);
LONG_PTR jstamp_PositionHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args);
LONG_PTR jstamp_LockedItemHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args);
LONG_PTR jstamp_FontFaceHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args);
LONG_PTR jstamp_RestoreHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
