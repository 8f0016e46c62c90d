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
