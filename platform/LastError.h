// The calling thread's last-error code, as the Windows services keep it.
#pragma once
#include "WinTypes.h"

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;

extern "C" {
DWORD GetLastError(void);
void SetLastError(DWORD code);
}
