// The extension block a job prints with: the DEVMODE an application keeps holds bytes 0-1575
// only; the rest of the settings a sheet applied travel beside it, and a document's start reads
// them back into the job's DEVMODE.
#pragma once
#include "WinTypes.h"

struct DdmContext;

// Fills bytes 1576-5551 of the DEVMODE buffer (5552 bytes) from the document-property file the
// settings name (item 374, not a pipe), else from the user's or the printer's stored blocks (item
// 439 chooses), else with the model's defaults. tmbInfo and tmbLength, when given, receive the
// TMBINFO data read with the blocks (a GlobalAlloc block, or null). 1 when the blocks were read,
// 0 when the defaults were taken (or not even they).
int reg_ReadJobNDev(HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData, BYTE** tmbInfo,
                    DWORD* tmbLength);
