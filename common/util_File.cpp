/*
 * Opens files for reading to map them, measure them or work out their age, and deletes them by
 * path. The readers share the file for reading only, so they fail while it is open elsewhere for
 * writing, and they close their handles before returning. Only a mapped view outlives its call.
 */
#include "util_File.h"

#include "File.h"

int util_MapFileReadOnly(LPCWSTR path, LPVOID* holder, LPCVOID* view, DWORD* size)
{
    if (path == nullptr || view == nullptr)
        return 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    if (size != nullptr) {
        *size = GetFileSize(file, nullptr);
        if (*size == INVALID_FILE_SIZE) {
            CloseHandle(file);
            return 0;
        }
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    LPVOID mapped = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    // The view keeps the mapping alive by itself, so both handles can be closed here, whether or
    // not the mapping succeeded.
    if (mapping != nullptr)
        CloseHandle(mapping);
    CloseHandle(file);
    if (mapped == nullptr)
        return 0;
    if (holder != nullptr)
        *holder = mapped;
    *view = mapped;
    return 1;
}

BOOL util_DeleteFile(LPCWSTR path)
{
    return DeleteFileW(path);
}

DWORD util_GetFileSize(LPCWSTR path)
{
    if (path == nullptr)
        return 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

int util_IsFileOlderThan(LPCWSTR path, DWORD seconds)
{
    if (path == nullptr)
        return 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    FILETIME written;
    const BOOL ok = GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    if (!ok)
        return 0;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG then = ULONGLONG(written.dwHighDateTime) << 32 | written.dwLowDateTime;
    const ULONGLONG current = ULONGLONG(now.dwHighDateTime) << 32 | now.dwLowDateTime;
    // Without this test the unsigned subtraction would wrap round to a huge age and report a file
    // from the future as old.
    if (then > current)
        return 0;
    // File times count steps of 100 nanoseconds, 10,000,000 to the second, so 60 seconds are
    // 600,000,000 steps. The 64-bit product holds even the largest DWORD of seconds.
    return current - then >= ULONGLONG(seconds) * 10000000ull ? 1 : 0;
}
