// The system's folders and temporary names. Each folder is one a host or test sets (the temp
// folder the host's TMPDIR or \tmp\, the Windows folder C:\WINDOWS, the system folder
// C:\WINDOWS\system32, the current folder the process's own), and each call can be denied, as a
// locked-down account would see it.
#pragma once
#include <string_view>

#include "WinTypes.h"

extern "C" {
// The temp folder with its trailing backslash. The characters copied without the terminator, or
// the room needed with it when chars is too small; 0 on failure.
DWORD GetTempPathW(DWORD chars, LPWSTR buffer);
// Without a trailing backslash; the same answers as GetTempPathW.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT chars);
UINT GetSystemDirectoryW(LPWSTR buffer, UINT chars);
DWORD GetCurrentDirectoryW(DWORD chars, LPWSTR buffer);
// Makes an existing folder the current one (a relative path is taken from the current folder);
// FALSE with ERROR_PATH_NOT_FOUND (ERROR_DIRECTORY for a file) otherwise, or while denied.
BOOL SetCurrentDirectoryW(LPCWSTR path);
// folder, a backslash, at most three characters of prefix, the number in upper-case hex and
// ".TMP" (at most MAX_PATH characters with the terminator). unique 0 picks a number whose file
// does not exist yet and creates that file empty; any other number is only named. The number
// used, or 0 (the folder missing, the name too long).
UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out);
// Names keep their long form: the path copied unchanged when it exists; the characters copied,
// the room needed when chars is too small, 0 when the path does not exist.
DWORD GetShortPathNameW(LPCWSTR path, LPWSTR out, DWORD chars);
}

enum class PltFolder { Temp, Windows, System, Current };
// A driver path; an empty one makes the folder's call fail.
void PLT_SetFolder(PltFolder folder, std::u16string_view path);
// Restores every folder and lifts every denial.
void PLT_ResetFolders();
// The named call (GetTempPathW, GetWindowsDirectoryW, GetSystemDirectoryW,
// GetCurrentDirectoryW, SetCurrentDirectoryW, GetTempFileNameW) fails with ERROR_ACCESS_DENIED while denied.
void PLT_DenyFolderCall(const char* function, bool denied);
