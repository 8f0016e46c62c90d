// Push buttons (control kind 6): the button's state follows its item as a state-only control
// does, and a click runs the action of its argument block: OK or Cancel of a sub-dialog, the
// page's defaults, a sub-dialog or a sheet of sub-pages, help, a file dialog whose choice is
// stored in settings, or a file opened with the shell. Also the first page's own buttons.
#pragma once
#include "ctl_EditParams.h"
#include "ui_PageTypes.h"

// Button actions.
constexpr LONG kButtonOk = 1;
constexpr LONG kButtonCancel = 2;
constexpr LONG kButtonDefaults = 3;
constexpr LONG kButtonSubDialog = 4;
constexpr LONG kButtonSubSheet = 5;
constexpr LONG kButtonHelp = 6;
constexpr LONG kButtonNothing = 7;
constexpr LONG kButtonOpenFile = 8;
constexpr LONG kButtonSaveFile = 9;
constexpr LONG kButtonShellOpen = 10;

struct ButtonAction {
    LONG action;
    const void* data;  // SubDialogSpec, FileDialogSpec, or a LONG string id for action 10
};

// Whether the window is the Cancel of the page or dialog: IDCANCEL, or a push-button row of its
// table whose action is Cancel (a sub-dialog's 1091). The focus going there commits nothing: a
// refused text would take the focus back and the dialog could not be left.
bool ctl_IsCancelButton(MessageContext* context, HWND window);

struct SubDialogSpec {
    const PageInfo* pages;  // one (action 4) or `second` of them (action 5)
    LONG second;            // action 4: 1 runs the gate; action 5: the page count
    LONG third;             // action 4: the gate's DDM id; action 5: the start page's template id
    LONG title;             // action 5: a string id, or kUiNone
    WORD titleItem;         // action 5: the item whose name is the caption, or 0
};

// Answers nonzero to accept the chosen path (offsets of the name and the extension in it).
using FileDialogCallback = int (*)(MessageContext* context, LPCWSTR path, WORD nameOffset, WORD extensionOffset);

// FileDialogSpec flags.
constexpr BYTE kFileCheckDirectoryText = 0x01;
constexpr BYTE kFileCheckNameText = 0x02;
constexpr BYTE kFileCheckDirectoryLength = 0x04;
constexpr BYTE kFileCheckNameLength = 0x08;
constexpr BYTE kFileCheckPathLength = 0x10;
constexpr BYTE kFileNameWithoutExtension = 0x20;

// The folder id that names the common-documents folder as the initial directory.
constexpr WORD kFileCommonDocuments = 0x9016;

struct FileDialogSpec {
    LONG filterName;
    LONG filterPattern;
    LONG filterIndex;
    LONG nameLimit;
    LONG directoryLimit;
    LONG pathLimit;
    LONG lengthMessage;
    LONG refusedMessage;  // 0: none
    WORD nameItem;        // the initial file name, 0 none
    LONG directoryString;  // kUiNone: none
    WORD directoryDefaultItem;
    LONG title;
    LONG flags;  // -1: OFN_READONLY | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NONETWORKBUTTON
    LONG defaultExtension;
    FileDialogCallback callback;
    WORD directoryItem;
    WORD fileNameItem;
    WORD pathItem;
    BYTE checks;
    const CharClassSet* directoryClasses;
    const CharClassSet* nameClasses;
};

// Resource strings of the file dialogs.
constexpr UINT kFileStringLength = 448;
constexpr UINT kFileStringPath = 4716;

LONG_PTR ctl_PushButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
// Runs the action with the action number as the context's handler value. 0.
LONG_PTR ctl_RunButtonAction(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args);
// The gate before a sub-dialog opens: the constraint check of the item with its current value (a
// pseudo item's constraints on their own), the resolution of its conflicts and item 266's rules.
constexpr int kGateShut = 0;       // refused or failed
constexpr int kGateOpen = 1;
constexpr int kGateCancelled = 10;  // the user cancelled the resolution
int ctl_RunOpenGate(MessageContext* context, WORD gate);
// Actions 4 and 5: 1 unless the dialog failed; a closed gate answers 1 when the user cancelled
// its conflict, else 0.
int ctl_OpenSubDialog(MessageContext* context, const ControlRecord* record, const ButtonAction* action);
// The sheet of sub-pages on the sub-dialog's UiContext: 1 OK, 2 Cancel, -1 failure.
int ctl_OpenSubSheet(MessageContext* context, const SubDialogSpec* spec, void* ui);
// Action 3; the outcome in the context's status word (1 applied, 2 cancelled, 0 failed).
int ctl_RestorePageDefaults(MessageContext* context, const ControlRecord* record);
// Actions 8 and 9: 1 stored, 2 cancelled, -1 failure (also the context's status word).
int ctl_RunFileDialog(MessageContext* context, const ControlRecord* record, const FileDialogSpec* spec, bool save);
// The chosen path checked and stored: 1 stored, 0 refused with its message shown (the dialog
// opens again), -1 a failed write.
int ctl_StoreFileDialogResult(MessageContext* context, const FileDialogSpec* spec, LPCWSTR path, WORD nameOffset,
                              WORD extensionOffset);
// The first %NAME% of a directory text replaced (SYSTEM, ICM, DRIVER) and the rest dropped. 1,
// or 0 for another or an empty name.
int ctl_ExpandDirectory(LPCWSTR text, LPWSTR out, DWORD capacity);

// The first page's buttons.
LONG_PTR ctl_WebPageButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args);
LONG_PTR ctl_StatusMonitorButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                        const ControlRecord* record, const void* args);
LONG_PTR ctl_DefaultsButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void* args);
