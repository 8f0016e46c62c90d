// The optional module's interface: present only as stubs, so every caller sees the module as
// absent (any answer other than 1).
#pragma once
#include "WinTypes.h"

struct OptmHandle {
    HGLOBAL buffer;
};

int optm_Open(const void* arguments, DWORD flags);
int optm_Close(OptmHandle* handle);
int optm_Probe();
// -1 when an argument is null or 0; -5 without memory; else -100.
int optm_Submit(DWORD flag, LPCWSTR first, LPCWSTR second, const void* data);
// Frees the record's buffer and the record: 1, or -1 for null.
int optm_FreeHandle(OptmHandle* handle);
#ifdef ZEPH_GRAPHICS_LIBRARY
// The graphics library's send to the module it does not have: -1 without a handle pointer or
// data, -10 for an empty handle, -7 for mode 1, -9 for any other mode.
int optm_Send(OptmHandle** handle, int mode, const void* data);
#endif
