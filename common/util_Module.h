// The library's own module handle and folder, and the user-interface resource module (the
// resource file, loaded as data and counted per call). All of it under the module lock.
#pragma once
#include "WinTypes.h"

// Strings of the library's own string table.
constexpr UINT kUtilStringAccessorFile = 32766;
constexpr UINT kUtilStringResourceFile = 32767;

void util_SetModuleHandle(HMODULE module);
HMODULE util_GetModuleHandle();

// The library's folder with its trailing backslash. 0 when capacity (bytes) is below 520 or the
// module's file name cannot be had; else 1 with at most capacity / 2 - 1 characters copied.
int util_GetModuleDirectory(LPWSTR out, DWORD capacity);

// Takes one reference, loading the resource file from the module folder when none is loaded.
// The count rises only when a module is loaded afterwards; 1 then, 0 otherwise.
int util_AcquireResourceModule();
// Drops one reference; the last one frees the module. A count of 0 stays 0.
void util_ReleaseResourceModule();
// The resource module, loaded on first use; a module loaded this way stays for the process.
HMODULE util_GetResourceModule();
HMODULE util_ResourceModule();
