// The value-entry dialogs of page 1's job types (DDM 334): 22 (template 533) and 42 (3340) for
// the user id, PIN and document name, 43 (3377) for a time of day, 44 (3400) for a count and its
// PIN. Static 1555 of each shows the job type's note (its option text after the carriage return).
#pragma once
#include "ui_PageTypes.h"

constexpr WORD kItemJobType = 334;
constexpr LONG kJobTypeNote = 1555;
constexpr LONG kUserIdEdit = 1549;
constexpr LONG kPinEdit = 1550;
constexpr LONG kNameEdit = 1552;
constexpr LONG kCountEdit = 1557;
constexpr LONG kCountPinEdit = 1558;
constexpr LONG kHourEdit = 3371;
constexpr LONG kMinuteEdit = 3374;
constexpr LONG kDefaultMaximumCount = 500;

INT_PTR dlg22_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR dlg42_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR dlg43_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR dlg44_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Message 711 naming the job type that has no value 0's text, then DDM 334 := 0 unless the
// model's configuration enforces the item.
void dlg_JobTypeFallback(MessageContext* context);

// The count's maximum: the number after the carriage return of the first option of item 435,
// else 500.
LONG dlg44_CountMaximum(MessageContext* context);

LONG_PTR dlg22_UserIdHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args);
LONG_PTR dlg22_PinHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void* args);
LONG_PTR dlg22_NameHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args);
LONG_PTR dlg43_TimeEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
LONG_PTR dlg43_TimeSpinHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
LONG_PTR dlg44_CountHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);
LONG_PTR dlg44_PinHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void* args);
LONG_PTR dlg44_OkHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const ControlRecord* record, const void* args);

extern const ControlSet dlg_Controls22;
extern const ControlSet dlg_Controls42;
extern const ControlSet dlg_Controls43;
extern const ControlSet dlg_Controls44;
