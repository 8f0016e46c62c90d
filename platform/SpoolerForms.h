// One form of a printer by its name, as the spooler answers GetFormW: level 1 only, the record
// first and its name behind it, with the spooler's size protocol (Spooler.h).
#pragma once
#include "Spooler.h"

constexpr DWORD ERROR_INVALID_FORM_NAME = 1902;

extern "C" {
// ERROR_INVALID_FORM_NAME when the printer has no form of that name (compared without case),
// ERROR_INVALID_LEVEL for a level other than 1, ERROR_INVALID_HANDLE for a handle not ours.
BOOL GetFormW(HANDLE printer, LPWSTR formName, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
}

extern "C" {
// Level 1. A new form of the handle's printer: ERROR_FILE_EXISTS when it has one of that name,
// ERROR_INVALID_FORM_NAME for an empty name or one of 32 characters or more (the spooler's
// names hold 31), ERROR_INVALID_PARAMETER for a size that is not positive or an imageable area
// outside it. A printer that refuses full access refuses form writes (ERROR_ACCESS_DENIED).
BOOL AddFormW(HANDLE printer, DWORD level, BYTE* form);
// Level 1. Replaces the form of that name (ERROR_INVALID_FORM_NAME when there is none) with the
// record's flags, size and area; the same checks as AddFormW.
BOOL SetFormW(HANDLE printer, LPWSTR formName, DWORD level, BYTE* form);
}

// The nth AddFormW or SetFormW from now (1: the next) fails with ERROR_NOT_ENOUGH_MEMORY; 0 cancels.
void PLT_FailFormWrite(long nth);
