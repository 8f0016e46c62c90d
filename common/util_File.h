// Whole-file read-only views and file deletion.
#pragma once
#include "WinTypes.h"

// Maps the whole file read-only. 1 with the view (the caller unmaps it with UnmapViewOfFile),
// *holder the same view, and the size when asked; 0 on any failure, an empty file included.
int util_MapFileReadOnly(LPCWSTR path, LPVOID* holder, LPCVOID* view, DWORD* size);
BOOL util_DeleteFile(LPCWSTR path);
