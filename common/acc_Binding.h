// The graphics library's way to the value core: zephacc, loaded at run time from the library's
// folder (the file named by own string 32766) and shared by every holder (the PDEVs) under the
// accessor-binding lock. The common code reaches the core through ddm_GetValue, ddm_SetValue
// and ddm_SetValueArg, which in this library's copy are the access functions below.
#pragma once
#include "WinTypes.h"

// 1 when the binding is usable afterwards (every success is matched by one acc_Release), else 0
// with nothing left loaded.
int acc_Load(HMODULE ownModule);
// Drops one hold; the last frees the library. A release without a hold changes nothing.
void acc_Release();
// Holders of the binding, for tests.
WORD acc_HolderCount();

// The value core's functions as the common code calls them (status 0x10 while unbound). Texts and
// LOGFONTWs come back as addresses in their buffer, 0x9029 and 0x9031 are answered here.
WORD acc_GetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD* type, DWORD* size, void* value);
WORD acc_SetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD type, LONG size, const void* value);
// The value follows inline as an int (numbers) or a pointer (types 6 and 9): -1 without a DEVMODE
// buffer, else 0 whatever the core answered.
int acc_SetValueArg(BYTE* devmode, BYTE* printerData, WORD id, WORD type, LONG size, ...);
// A number of type 2 or 3 (2 bytes), 4 or 5 (4 bytes) or 8 (1 byte), passed as an int; the core's
// status. Other types: 0x10. The type is 32-bit since va_start after a promoted parameter is undefined.
WORD acc_SetValueOfType(BYTE* devmode, BYTE* printerData, WORD id, UINT type, ...);

// The bound core itself (raw offsets for texts): 0x10 while unbound.
WORD acc_CoreGetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD* type, DWORD* size, void* value, WORD* area);
WORD acc_CoreSetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD type, LONG size, const void* value);
