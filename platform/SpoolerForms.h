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
