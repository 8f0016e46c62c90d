// Operating-system version tests. The 5.1 and 6.0 answers are worked out once per process under
// the version lock.
#pragma once
#include "WinTypes.h"

// 0x100-0x102 for the 9x platform, 0x200-0x202 for NT, 0 for any other. 1, or -1 when the
// version cannot be read.
int util_GetOsClass(WORD* osClass);
// -1 when the class cannot be read; 0 for the classes 0x100, 0x101, 0x200 and 0x201; otherwise
// 512 in *value and 1.
int util_GetOsVersionFlag(DWORD* value);
BOOL util_IsOsVersionAtLeast(DWORD major, DWORD minor);
BOOL util_IsOsVersion51OrLater();
BOOL util_IsOsVersion60OrLater();
