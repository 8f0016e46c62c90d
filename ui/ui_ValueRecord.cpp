/*
 * Frees and copies small value records held in GlobalAlloc blocks.
 */
#include "ui_ValueRecord.h"

#include "Memory.h"

int ui_FreeValueRecord(HGLOBAL block)
{
    if (block == nullptr)
        return 0;
    GlobalFree(block);
    return 1;
}

// The source stays unchanged, and the caller frees the copy, for which ui_FreeValueRecord serves.
UiValueRecord* ui_CopyValueRecord(const UiValueRecord* record, LONG value)
{
    if (record == nullptr || record->kind != 2)
        return nullptr;
    auto* copy = static_cast<UiValueRecord*>(GlobalAlloc(GPTR, sizeof(UiValueRecord)));
    if (copy == nullptr)
        return nullptr;
    *copy = *record;
    copy->value = value;
    return copy;
}
