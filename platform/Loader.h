// Module loader over the dynamic linker: what the system asks of LoadLibrary and friends.
#pragma once
#include "WinTypes.h"

extern "C" {
HMODULE LoadLibraryA(LPCSTR name);
HMODULE LoadLibraryW(LPCWSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
}
