// The colour-profile sub-dialog (27): the two profile combos with their file entries, the file
// dialogs that choose a profile, the check of a profile's header, and the state texts and the
// restore button that follow them.
#pragma once
#include "WinTypes.h"
#include "ctl_Button.h"
#include "ui_PageTypes.h"

// Items of the two profiles: the flags and the full paths (wide strings of at most 129
// characters, terminator included).
constexpr WORD kProfileFirstFlag = 1303;
constexpr WORD kProfileSecondFlag = 1304;
constexpr WORD kProfileSecondDefault = 1305;
constexpr WORD kProfileFirstPath = 1832;
constexpr WORD kProfileSecondPath = 1833;
constexpr LONG kProfilePathChars = 129;

// The file-dialog actions of buttons 1000 and 1001.
extern const ButtonAction cprof_BrowseFirst;
extern const ButtonAction cprof_BrowseSecond;

// 1 for a usable profile; otherwise the warning (381 with the file name for a file that cannot
// be opened, 388 for any other fault) is shown on the page and the answer is 0.
int cprof_ValidateProfile(HWND page, LPCWSTR path);
// The accept callbacks of the file dialogs: 1 stored, 0 refused (nothing changes).
int cprof_AcceptFirst(MessageContext* context, LPCWSTR path, WORD nameOffset, WORD extensionOffset);
int cprof_AcceptSecond(MessageContext* context, LPCWSTR path, WORD nameOffset, WORD extensionOffset);

LONG_PTR cprof_FirstComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR cprof_SecondComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args);
LONG_PTR cprof_StateTextHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args);
LONG_PTR cprof_RestoreButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args);
