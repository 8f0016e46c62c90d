/*
 * Answers the folder calls from a table of four paths that callers can set, with defaults worked
 * out at each call for those not set. The four getters share answerFolder, which checks for a
 * denial first, then picks the path and applies the size protocol. SetCurrentDirectoryW changes
 * only this table and leaves the process's own working directory alone. One mutex guards the
 * table, the denials and the temporary number; it is not recursive, so a function must not hold it
 * while calling another that takes it.
 */
#include "Folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "File.h"
#include "LastError.h"
#include "Path.h"

namespace {

std::mutex folderMutex;
std::u16string folders[4];
// Tells a folder set to an empty path, whose call fails, from one that was not set and gets its
// default. Indexed, like folders, by the value of PltFolder.
bool folderSet[4];
std::set<std::string> denied;
// The number GetTempFileNameW tries next, from 1 to 0xFFFF and round again. 0 is left out because
// that function returns it for failure. PLT_ResetFolders does not restart it.
unsigned nextUnique = 1;

std::u16string defaultFolder(PltFolder folder)
{
    switch (folder) {
    case PltFolder::Temp: {
        const char* tmp = std::getenv("TMPDIR");
        // A relative TMPDIR is ignored like a missing one.
        std::u16string path = PLT_HostPathToWindows(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp");
        if (path.empty() || path.back() != u'\\')
            path += u'\\';
        return path;
    }
    case PltFolder::Windows:
        return u"C:\\WINDOWS";
    case PltFolder::System:
        return u"C:\\WINDOWS\\system32";
    case PltFolder::Current: {
        char here[4096];
        // When getcwd fails the empty path makes answerFolder report ERROR_PATH_NOT_FOUND.
        return getcwd(here, sizeof here) != nullptr ? PLT_HostPathToWindows(here) : std::u16string();
    }
    }
    return {};
}

// The folder into buffer by the size protocol of the folder calls.
DWORD answerFolder(const char* function, PltFolder folder, LPWSTR buffer, DWORD chars)
{
    std::u16string path;
    {
        std::lock_guard<std::mutex> guard(folderMutex);
        if (denied.count(function) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        const auto at = static_cast<size_t>(folder);
        path = folderSet[at] ? folders[at] : defaultFolder(folder);
    }
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // C:\WINDOWS has 10 characters: with chars 10 the answer is 11 and nothing is written, with
    // chars 11 it is 10 and the text is copied. A caller knows the buffer was too small when the
    // answer exceeds chars.
    if (buffer == nullptr || chars < path.size() + 1)
        return static_cast<DWORD>(path.size() + 1);
    path.copy(buffer, path.size());
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

// stat follows symbolic links, so a link to a folder counts as one. A path with no host form is
// refused.
bool isFolder(const std::u16string& path)
{
    struct stat info;
    const std::string host = PLT_WindowsPathToHost(path.c_str());
    return !host.empty() && stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}

extern "C" {

DWORD GetTempPathW(DWORD chars, LPWSTR buffer)
{
    return answerFolder("GetTempPathW", PltFolder::Temp, buffer, chars);
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT chars)
{
    return answerFolder("GetWindowsDirectoryW", PltFolder::Windows, buffer, chars);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT chars)
{
    return answerFolder("GetSystemDirectoryW", PltFolder::System, buffer, chars);
}

DWORD GetCurrentDirectoryW(DWORD chars, LPWSTR buffer)
{
    return answerFolder("GetCurrentDirectoryW", PltFolder::Current, buffer, chars);
}

BOOL SetCurrentDirectoryW(LPCWSTR path)
{
    if (path == nullptr || path[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string target(PLT_WideView(path));
    const bool absolute = target[0] == u'\\' || (target.size() >= 2 && target[1] == u':');
    if (!absolute) {
        WCHAR here[MAX_PATH];
        const DWORD n = GetCurrentDirectoryW(MAX_PATH, here);
        // An answer of MAX_PATH or more is the room needed, and here was not filled.
        if (n == 0 || n >= MAX_PATH)
            return FALSE;
        std::u16string base(here, n);
        if (base.back() != u'\\')
            base += u'\\';
        target = base + target;
    }
    {
        std::lock_guard<std::mutex> guard(folderMutex);
        if (denied.count("SetCurrentDirectoryW") != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    if (!isFolder(target)) {
        const std::string host = PLT_WindowsPathToHost(target.c_str());
        struct stat info;
        SetLastError(!host.empty() && stat(host.c_str(), &info) == 0 ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    while (target.size() > 3 && target.back() == u'\\')
        target.pop_back();
    std::lock_guard<std::mutex> guard(folderMutex);
    const auto at = static_cast<size_t>(PltFolder::Current);
    folders[at] = target;
    folderSet[at] = true;
    return TRUE;
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out)
{
    {
        std::lock_guard<std::mutex> guard(folderMutex);
        if (denied.count("GetTempFileNameW") != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    if (folder == nullptr || out == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string base(PLT_WideView(folder));
    if (!isFolder(base)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    if (!base.empty() && base.back() != u'\\')
        base += u'\\';
    if (prefix != nullptr)
        base += PLT_WideView(prefix).substr(0, 3);
    // Takes the lowest four bits each round and puts their digit in front, so 26 becomes 1A. With
    // folder C:\T and prefix "report" the name is C:\T\rep1A.TMP. Zero would give no digits, but
    // neither caller passes it.
    auto nameOf = [&](UINT number) {
        static const char16_t digits[] = u"0123456789ABCDEF";
        std::u16string hex;
        for (UINT n = number; n != 0; n >>= 4)
            hex.insert(hex.begin(), digits[n & 0xF]);
        return base + hex + u".TMP";
    };
    auto give = [&](const std::u16string& name) {
        if (name.size() + 1 > MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return false;
        }
        name.copy(out, name.size());
        out[name.size()] = 0;
        return true;
    };
    // A number the caller chose is not looked up on the disk, nor cut to 16 bits.
    if (unique != 0)
        return give(nameOf(unique)) ? unique : 0;
    // Numbers are 16 bits wide; a full folder has none left.
    for (int tries = 0; tries < 0x10000; ++tries) {
        UINT number;
        {
            // Each number is taken under the lock, so threads calling together start from
            // different ones; the lock is released before the file is created.
            std::lock_guard<std::mutex> guard(folderMutex);
            number = nextUnique;
            nextUnique = nextUnique == 0xFFFF ? 1 : nextUnique + 1;
        }
        const std::u16string name = nameOf(number);
        // Checked before the file is made, so that no file is left behind whose name cannot be
        // returned.
        if (name.size() + 1 > MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        // CREATE_NEW tests for the file and creates it in one step, so two processes cannot both
        // be given the same name.
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return give(name) ? number : 0;
        }
        // Only a taken name is worth another number. Any other failure ends the search with the
        // error CreateFileW left.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD GetShortPathNameW(LPCWSTR path, LPWSTR out, DWORD chars)
{
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string name(PLT_WideView(path));
    struct stat info;
    const std::string host = PLT_WindowsPathToHost(path);
    if (host.empty() || stat(host.c_str(), &info) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // chars includes the terminator, so a path of 10 characters needs 11.
    if (out == nullptr || chars < name.size() + 1)
        return static_cast<DWORD>(name.size() + 1);
    // The copy may overlap its source: the result is the same text.
    if (out != path)
        name.copy(out, name.size());
    out[name.size()] = 0;
    return static_cast<DWORD>(name.size());
}

}

void PLT_SetFolder(PltFolder folder, std::u16string_view path)
{
    std::lock_guard<std::mutex> guard(folderMutex);
    folders[static_cast<size_t>(folder)] = std::u16string(path);
    folderSet[static_cast<size_t>(folder)] = true;
}

void PLT_ResetFolders()
{
    std::lock_guard<std::mutex> guard(folderMutex);
    // The count matches the values of PltFolder; a new folder needs both arrays and this loop to
    // grow.
    for (int i = 0; i < 4; ++i) {
        folders[i].clear();
        folderSet[i] = false;
    }
    denied.clear();
}

// The name is compared as exact text, case included, with the one each call looks up, so a
// misspelt name is stored but denies nothing.
void PLT_DenyFolderCall(const char* function, bool deny)
{
    if (function == nullptr)
        return;
    std::lock_guard<std::mutex> guard(folderMutex);
    if (deny)
        denied.insert(function);
    else
        denied.erase(function);
}
