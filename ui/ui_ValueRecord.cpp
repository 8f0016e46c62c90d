#include "ui_ValueRecord.h"

#include "Memory.h"

int ui_FreeValueRecord(HGLOBAL block)
{
    if (block == nullptr)
        return 0;
    GlobalFree(block);
    return 1;
}
