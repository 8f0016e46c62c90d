// What follows a proposed value once its constraints were checked: the item's conflict code
// decides whether it is written at once, refused, or the user is asked first (and in which
// message); a write stores the value with the values the fired rules and the item's relations
// force, and hands out the ids that changed.
#pragma once
#include <cstdint>

#include "WinTypes.h"
#include "rule_Conflict.h"

struct DdmContext;

// Answers of the resolution.
enum : int {
    kUiConflictRefused = 1,
    kUiConflictNoMemory = 2,
    kUiConflictNothing = 3,
    kUiConflictWritten = 4,
    kUiConflictCancelled = 10,
};

// Modes: a control's change, restore-defaults.
constexpr int kUiConflictFromControl = 0;
constexpr int kUiConflictFromDefaults = 1;

// Code bits the resolution reads itself.
constexpr WORD kUiCodeRange = 0x08;
constexpr WORD kUiCodeRelations = 0x20;
constexpr WORD kUiCodeLinked = 0x80;

// The item's conflict code, with or without a proposed value.
[[nodiscard]] WORD ui_GetConflictCode(WORD id, bool withValue);

// value: the number's bytes, or for type 6 the address of the text pointer; null tests the
// stored value. On 4 *changed is a new GlobalAlloc list of the changed ids ended by 0 (the
// caller frees it); on any other answer it stays null.
int ui_ResolveValueConflicts(HWND window, HANDLE printer, int mode, DdmContext* context, BYTE* devmode,
                             BYTE* printerData, WORD id, WORD type, const void* value, WORD** changed,
                             ConflictList* list);
// The range message of the change path for a value a field cannot hand over (no number, or
// outside the range the field holds it to, minimum to maximum as stored): 1 when it was shown.
int ui_ShowFieldRangeMessage(HWND window, DdmContext* context, BYTE* devmode, BYTE* printerData, WORD id, WORD type,
                             const void* value, LONG minimum, LONG maximum);
// The same without the same-value test.
int ui_CheckConstraintConflicts(HWND window, HANDLE printer, int mode, DdmContext* context, BYTE* devmode,
                                BYTE* printerData, WORD id, WORD type, const void* value, WORD** changed,
                                ConflictList* list);
