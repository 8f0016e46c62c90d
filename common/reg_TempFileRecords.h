// Records of temporary document-property files under HKEY_CURRENT_USER: one value
// "DFaxInfo_<n>" (544 bytes) a file, with the top-level window of the sheet that wrote it and
// that window's instance handle. A purge removes a record whose file is gone, and a record and
// its file once the window is gone and the file was last written a week or more ago.
#pragma once
#include <cstddef>

#include "WinTypes.h"

struct DdmContext;

constexpr DWORD kTempEntryNameChars = 264;  // at most 263 characters and NUL
constexpr DWORD kTempFileMaxAge = 604800;   // seconds

struct VorezoZidTempEntry {
    WCHAR fileName[kTempEntryNameChars];
    HWND owner;
    HINSTANCE instance;
};
static_assert(offsetof(VorezoZidTempEntry, owner) == 528 && offsetof(VorezoZidTempEntry, instance) == 536);
static_assert(sizeof(VorezoZidTempEntry) == 544);

// 1 when the name begins with "DFaxInfo_" (case-sensitive).
int reg_IsVorezoZidInfoName(LPCWSTR name);
// Model string index (0 the machine base, 1 the per-user prefix) followed by the suffix into out
// (chars with the terminator). 0 without an output or model string, or when it does not fit.
int reg_FormatModelKeyPath(DdmContext* context, int index, LPCWSTR suffix, LPWSTR out, DWORD chars);
// Records the file unless the same record exists; names of 264 characters or more are not
// recorded. 1 recorded (or recorded already), 0 otherwise.
int reg_AddVorezoZidTempEntry(LPCWSTR keyPath, LPCWSTR fileName, HWND owner, HINSTANCE instance);
void reg_PurgeVorezoZidTempKey(LPCWSTR keyPath);
// Purges machine base (or baseA) + "VorezoZid\TempFile", then per-user prefix (or baseB) +
// "TempFile". Without a context both bases are needed.
void reg_CleanupVorezoZidTempFiles(DdmContext* context, LPCWSTR baseA, LPCWSTR baseB);
// Purges both keys, then records the file with the top-level window above window.
void reg_RegisterVorezoZidTempFile(DdmContext* context, HWND window, LPCWSTR fileName);
