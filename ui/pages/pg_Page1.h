// Document page 1: the job type, copies, duplex, colour and finishing choices, the favourites,
// the settings summary, the status pictures and the buttons of its sub-dialogs, in three
// variants (template 518; 3856 with the finishing summary; 580 with the paper, output and timing
// choices and the wizard). One procedure serves all three; each variant has its control table.
#pragma once
#include "ui_PageTypes.h"

extern const ControlSet pg_Page1Controls;          // variant 1, 32 rows
extern const ControlSet pg_Page1Variant2Controls;  // variant 2, 25 rows
extern const ControlSet pg_Page1Variant3Controls;  // variant 3, 37 rows

INT_PTR page1_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR page1_OnInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId,
                           const SlotCall* call);
INT_PTR page1_OnSetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId,
                          const SlotCall* call);

// The job type needs its entry at once: item 5129 empty, job type 1 or 2, and the model's
// configuration enforces the job type.
bool page1_JobTypeNeedsEntry(MessageContext* context);
// Warns (caption 265) and answers 1 when the job type lacks its entry; else 0.
int page1_CheckJobTypeEntry(MessageContext* context);

// The rows' own handlers.
LONG_PTR page1_JobTypeButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args);
LONG_PTR page1_MarkingButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args);
LONG_PTR page1_FinishingButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                      const ControlRecord* record, const void* args);
LONG_PTR page1_StringListButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                       const ControlRecord* record, const void* args);
LONG_PTR page1_DeviceButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void* args);
LONG_PTR page1_SummaryBoxHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR page1_FinishingBoxHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void* args);
LONG_PTR page1_CopiesHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args);
LONG_PTR page1_ModelPictureHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void* args);
LONG_PTR page1_LinkIndicatorHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args);
LONG_PTR page1_PaperSourceHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR page1_LabelledComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args);
// The window procedures of the pictures that start the status monitor on a press (1187 and
// 3856); the indicator's also answers its timer.
LRESULT page1_MonitorPictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
