// The print-time prompt of the document start: when the settings ask for it, the job's values are
// asked of the user (through the COM entry component when there is one and the settings want it,
// else through dialog 3550) before the job goes to the graphics library.
#pragma once
#include "WinTypes.h"

struct DdmContext;

// devmode: the job's DEVMODE buffer (5552 bytes); printerData: the printer-wide block the values
// are stored in. 1 go on, -1 cancel the job.
int evt_PromptAtPrintTime(HANDLE printer, HDC dc, BYTE* devmode, BYTE* printerData, DdmContext* context);
