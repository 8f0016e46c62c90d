// The print-time entry dialog's records: what the dialog is given (PromptRecord) and its five text
// fields with the settings they hold, their character classes and their help. The COM entry
// component's character filters are built from the same classes.
#pragma once
#include "WinTypes.h"
#include "ctl_EditParams.h"

struct DdmContext;

// The record WM_INITDIALOG of template 3550 receives.
struct PromptRecord {
    HANDLE printer;
    BYTE* devmode;      // the working copy (5552 bytes), copied back on OK
    BYTE* printerData;  // the printer-wide block, written as the fields are stored
    DdmContext* context;
    DWORD fixedMode;    // 1: the mode is 0 and cannot be changed
    DWORD firstSet;     // 1: byte item 5163 is 0 (the first of each pair of items applies)
};

constexpr int kPromptTemplate = 3550;

// One text field of the dialog.
struct EntryField {
    LONG control;
    LONG label;
    WORD item;
    WORD flags;        // edit-field flags (ctl_EditParams.h)
    LONG maxChars;
    LONG mode;         // the entry mode (item 5183) that shows the field
    const CharClassSet* classes;
};

constexpr int kEntryFieldCount = 5;
// In the order OK stores them: 1343, 1347, 3523 (mode 0), 3531, 3532 (mode 1).
extern const EntryField g_entryFields[kEntryFieldCount];
const EntryField* pte_FindField(LONG control);
// The field's byte limits: options 1 and 2 of the item in the model; without them 0 and the
// field's maximum. 1 when the model gave them.
int pte_GetByteLimits(DdmContext* context, const EntryField* field, LONG* minimum, LONG* maximum);
