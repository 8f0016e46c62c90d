// Value records of the user interface: 16-bit kind and a value; the release routine also frees
// the size records (kind 17) of the model-file reader.
#pragma once
#include "WinTypes.h"

// GlobalFree of a block that is not null: 1; 0 for null.
int ui_FreeValueRecord(HGLOBAL block);
