// Value records of the user interface: 16-bit kind and a value; the release routine also frees
// the size records (kind 17) of the model-file reader.
#pragma once
#include "WinTypes.h"

struct UiValueRecord {
    WORD kind;
    LONG value;
};
static_assert(sizeof(UiValueRecord) == 8);

// GlobalFree of a block that is not null: 1; 0 for null.
int ui_FreeValueRecord(HGLOBAL block);
// A new GlobalAlloc copy of a kind-2 record carrying value; null for another kind (or memory).
UiValueRecord* ui_CopyValueRecord(const UiValueRecord* record, LONG value);
