// Defaults made consistent: every item's current value (the defaults just built) checked
// against the model's rules, one conflict resolved per call.
#pragma once
#include "WinTypes.h"
#include "ddm_Context.h"

constexpr UINT kDdmStringDefaultConflict = 389;

// 1 consistent, 2 a conflict was found (*changedIds: the zero-terminated ids the caller changes;
// call again), -1 failure or an item that conflicted twice in a row (shown in the "Default Set
// Err" box). failed: the caller's table of 100 entries (ddm_AllocIdMarkTable), kept across
// calls with *lastConflict.
int ddm_SetDefaults(HMODULE resourceModule, HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData,
                    WORD** changedIds, HWND parent, DdmIdMark* failed, WORD* lastConflict);
