// Device page 5 (template 501), its alternative page 46 (3580) for models with feature bit 25,
// and the account dialog 47 (3520) page 46 opens: the account mode picks one of two sets of
// account items, the owner and code fields follow the owner mode of control 1061, and a sheet
// without the right to change printer settings locks what the administrator set.
#pragma once
#include "ctl_Dependency.h"
#include "ctl_EditParams.h"
#include "ui_PageTypes.h"

struct SheetContext;

extern const ControlSet pg_Page5Controls;   // 12 rows
extern const ControlSet pg_Page46Controls;  // 11 rows
extern const ControlSet pg_Page47Controls;  // 15 rows (14 and Cancel)
extern const PageInfo pg_Info47;

// One row of the owner-name or code-field table.
struct AcctCodeRow {
    LONG accountMode;
    WORD ownerItem;    // the item control 1061 shows
    LONG ownerMode;    // its value
    WORD id;           // the item the field edits
};
extern const AcctCodeRow acct_OwnerNameTable[4];
extern const AcctCodeRow acct_CodeFieldTable[4];

// The account item table: {account mode, control, item}.
struct AcctItemRow {
    LONG accountMode;
    LONG controlId;
    WORD id;
};
constexpr int kAcctItemRows = 18;
extern const AcctItemRow acct_ItemTable[kAcctItemRows];

constexpr WORD kAcctLogonName = 0x9017;
constexpr WORD kAcctNoItem = 0x9039;

// The field's item (0x9039 hides it), its dependency on control 1061, and 1 in *sixteen when the
// 16-character scrambled variant (5161, 5160) stands for 5148 or 5152.
WORD acct_ResolveEditItem(const SheetContext* sheet, LONG ownerMode, LONG accountMode, const AcctCodeRow* table,
                          LONG labelId, DependencyRecord* dependency, int* sixteen);
// The logged-on user's name for the owner field (out: chars with the terminator): "UnknownUser"
// when it has characters outside the field's classes; cut to byteLimit bytes. 1, or 0.
int acct_GetLogonUserName(int byteLimit, const CharClassSet* classes, WORD flags, LPWSTR out, DWORD chars);
// The print-time prompt of set 1 (5165) locks the account fields, or the three check boxes.
void acct_ApplyPromptLock(HWND page, MessageContext* context, WORD id);
// An empty 3531 empties the paired second item and disables 3532.
void acct_UpdateSecondField(MessageContext* context, WORD id);
// The prompt flag of the account mode's set (5164 or 5165). 1 read, 0 not.
int acct_ReadPromptFlag(MessageContext* context, LONG* flag);

INT_PTR page5_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR page5_OnSetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
INT_PTR page46_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR page47_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The rows' own handlers.
LONG_PTR acct_ItemHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void* args);
LONG_PTR acct_OwnerNameHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
LONG_PTR acct_CodeFieldHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
LONG_PTR acct_DefaultsButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args);
LONG_PTR acct_DialogStateHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR acct_DialogDefaultsHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args);
LONG_PTR acct_SetupButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR acct_DmeFlagHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args);
LONG_PTR acct_PassThroughHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
