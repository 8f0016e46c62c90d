// The outside device-configuration library, bound anew for every call: its path (the driver's
// folder and a model string) is registered once per process, the loader's own entry points are
// taken from "KERNEL32" once and kept, and each operation loads the library, calls its entry point
// and frees it again. A missing library or entry point answers the operation's failure value: 0
// for devq_OpenDevice, 1 for the others (an attribute not set, a device not selected, a value not
// read).
#pragma once
#include "WinTypes.h"

constexpr DWORD kDevqPathChars = 259;
constexpr DWORD kDevqStringBytes = 256;

// The first path given is registered (cut to 259 characters): 1. Afterwards 1 only for the same
// path, compared byte for byte; 0 for null or another path, which is never registered.
int devq_SetDvqlLibraryPath(LPCSTR path);

void* devq_OpenDevice(LPCSTR first, LPCSTR second, int reserved);
int devq_CloseDevice(void* device);
int devq_SelectDevice(void* device, HWND owner, LPCSTR port, LPCSTR model, LPCSTR element);
int devq_SetAttribute(void* device, LPCSTR name, const void* value);
int devq_GetValueBoolean(void* device, LPCSTR name, WORD index, DWORD* out);
int devq_GetValueInteger(void* device, LPCSTR name, WORD index, DWORD* out);
int devq_GetValueUInteger(void* device, LPCSTR name, WORD index, DWORD* out);
// out: 256 bytes.
int devq_GetValueString(void* device, LPCSTR name, WORD index, char* out);
