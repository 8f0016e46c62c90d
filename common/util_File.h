// Whole-file read-only views and file deletion.
#pragma once
#include "WinTypes.h"

// Maps the whole file read-only. 1 with the view (the caller unmaps it with UnmapViewOfFile),
// *holder the same view, and the size when asked; 0 on any failure, an empty file included.
int util_MapFileReadOnly(LPCWSTR path, LPVOID* holder, LPCVOID* view, DWORD* size);
BOOL util_DeleteFile(LPCWSTR path);

// The size of the file (opened for reading with read sharing); 0 when it cannot be opened or
// its size read.
[[nodiscard]] DWORD util_GetFileSize(LPCWSTR path);
// 1 when the file exists and was last written at least seconds before now; 0 otherwise, also
// for a write time in the future.
[[nodiscard]] int util_IsFileOlderThan(LPCWSTR path, DWORD seconds);
