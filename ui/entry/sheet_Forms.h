// What the printer events, the upgrade and the sheets share: the model's forms registered with
// the spooler, the printer-data blocks made ready, the printer opened with the interactive
// user's rights, and the print query's error text.
#pragma once
#include <cstdarg>

#include "WinTypes.h"

struct DdmContext;

// Adds every paper of the model the spooler lacks (built-in forms and paper 256 skipped). FALSE
// when an AddFormW failed.
BOOL sheet_RegisterModelForms(HANDLE printer, DdmContext* context);
// Not full: the font substitution table only. Full: the printer-wide block stored again with the
// model's rules, the N_Dev, fax and TMBInfo blocks written back, "SupportJobOwnerTool" and the
// font substitution table.
BOOL ui_InitPrinterDataBlocks(HANDLE printer, DdmContext* context, BOOL full);
// The printer opened with the access defaults under the shell's user (its "explorer.exe"
// process's token), the name cut at ",LocalOnly". FALSE without such a process or on failure.
BOOL ui_OpenPrinterAsShellUser(LPCWSTR printerName, HANDLE* printer);
// The format expanded into buffer (capacity characters): %! a resource string by id, %X %x %u
// %d numbers, %s a text (null: one blank), %c a character; *needed the whole text's length plus
// one. The characters written.
int sheet_FormatQueryError(LPWSTR buffer, DWORD capacity, DWORD* needed, LPCWSTR format, ...);
