// Item defaults: each item's default from its special descriptor, the model file and the
// Special1 settings; a whole DEVMODE buffer and PrinterData block of defaults; item checks.
#pragma once
#include "WinTypes.h"

struct DdmContext;

// Zeroes the buffers given and fills them with every item's default. 1, or 0 when an item of
// the last group handled failed.
int ddm_BuildDefaults(DdmContext* context, BYTE* devmode, BYTE* printerData, LPCWSTR printerName);
