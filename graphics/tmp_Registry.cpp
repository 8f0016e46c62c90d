/*
 * Records temp files in the registry so that a later run can delete those left behind. A path
 * becomes a key name under the base key; recording and forgetting derive that name the same way,
 * and the cleaning walk turns it back into a path. The base text is shared by the whole process
 * and is read and written only under its lock.
 */
#include "tmp_Registry.h"

#include "File.h"
#include "Format.h"
#include "LastError.h"
#include "Registry.h"
#include "System.h"
#include "util_Graphics.h"
#include "util_Lock.h"

namespace {

WCHAR registryBase[kTmpRegistryBaseChars] = u"Software\\Dravik Tandrel\\QY VRN Printer Driver\\";

}

void tmp_SetRegistryBase(LPCWSTR base)
{
    if (base == nullptr)
        return;
    UtilLockGuard guard(UtilLock::TempFileRegistry);
    util_WcsCopyPad(registryBase, base, kTmpRegistryBaseChars);
}

void tmp_GetRegistryBase(LPWSTR out)
{
    if (out == nullptr)
        return;
    UtilLockGuard guard(UtilLock::TempFileRegistry);
    util_WcsCopyPad(out, registryBase, kTmpRegistryBaseChars);
}

namespace {

constexpr char16_t kTempFileKey[] = u"TempFile\\";
constexpr int kRecordNameChars = MAX_PATH;
constexpr int kKeyChars = kTmpRegistryBaseChars + 9 + kRecordNameChars;

// base, "TempFile\" and the path with its backslashes as slashes (or the bare key for none).
void recordKey(LPCWSTR path, LPWSTR out)
{
    // Works on a copy of the base, so the lock is free again before the registry is touched. The
    // copy fills all 128 characters, so out must hold at least that many.
    tmp_GetRegistryBase(out);
    size_t at = 0;
    while (out[at] != 0)
        ++at;
    for (const char16_t* c = kTempFileKey; *c != 0; ++c)
        out[at++] = *c;
    // A backslash would split the path into nested keys, so it is stored as a slash: C:\T\a.tmp
    // becomes C:/T/a.tmp.
    for (size_t i = 0; path != nullptr && path[i] != 0 && at + 1 < kKeyChars; ++i)
        out[at++] = path[i] == u'\\' ? u'/' : path[i];
    out[at] = 0;
}

}

int tmp_RecordFile(LPCWSTR path)
{
    WCHAR key[kKeyChars];
    recordKey(path, key);
    HKEY record = nullptr;
    if (RegCreateKeyW(HKEY_LOCAL_MACHINE, key, &record) != LONG(ERROR_SUCCESS))
        return -1;
    SYSTEMTIME now;
    GetLocalTime(&now);
    WCHAR stamp[32];
    wsprintfW(stamp, u"[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
    const LONG set = RegSetValueW(record, nullptr, REG_SZ, stamp, 0);
    RegCloseKey(record);
    return set == LONG(ERROR_SUCCESS) ? 0 : -1;
}

int tmp_ForgetFile(LPCWSTR path)
{
    WCHAR key[kKeyChars];
    recordKey(path, key);
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, key) == LONG(ERROR_SUCCESS) ? 0 : -1;
}

int tmp_CleanLeftovers()
{
    WCHAR keyPath[kKeyChars];
    recordKey(nullptr, keyPath);
    HKEY key = nullptr;
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, keyPath, &key) != LONG(ERROR_SUCCESS))
        return -1;
    int result = 0;
    DWORD index = 0;
    for (;;) {
        WCHAR name[kRecordNameChars + 1];
        const LONG status = RegEnumKeyW(key, index, name, kRecordNameChars + 1);
        if (status != LONG(ERROR_SUCCESS)) {
            result = status == ERROR_NO_MORE_ITEMS_CODE ? 0 : -1;
            break;
        }
        WCHAR path[kRecordNameChars + 1];
        size_t i = 0;
        for (; name[i] != 0; ++i)
            path[i] = name[i] == u'/' ? u'\\' : name[i];
        path[i] = 0;
        // A file another job holds without sharing cannot be opened: only its record goes.
        HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        bool forget = true;
        if (file != INVALID_HANDLE_VALUE) {
            // This handle grants no delete sharing, so it must be closed before the deletion can
            // succeed.
            CloseHandle(file);
            forget = DeleteFileW(path) != FALSE;
        }
        if (!forget) {
            // The file stays and so does its record; step past it.
            ++index;
            continue;
        }
        if (RegDeleteKeyW(key, name) != LONG(ERROR_SUCCESS)) {
            result = -1;
            break;
        }
        // Deleting a subkey shifts the later ones down, so the walk starts over; records kept
        // before are tried again.
        index = 0;
    }
    RegCloseKey(key);
    return result;
}
