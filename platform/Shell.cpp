/*
 * Answers the folder query for the common documents folder from one mutex-guarded string, which
 * PLT_SetCommonDocumentsFolder replaces.
 */
#include "Shell.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {
std::mutex folderMutex;
std::u16string commonDocuments = u"\\var\\tmp";
}

extern "C" HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path)
{
    // CSIDL_FLAG_CREATE and the other flag bits ride in the high byte.
    if (path == nullptr || (folder & 0xFF) != CSIDL_COMMON_DOCUMENTS)
        return E_FAIL;
    std::lock_guard<std::mutex> guard(folderMutex);
    // The test leaves room for the terminator: in a buffer of MAX_PATH characters the longest path
    // is MAX_PATH - 1.
    if (commonDocuments.empty() || commonDocuments.size() >= MAX_PATH) {
        path[0] = 0;
        return E_FAIL;
    }
    std::memcpy(path, commonDocuments.data(), commonDocuments.size() * sizeof(WCHAR));
    path[commonDocuments.size()] = 0;
    return S_OK;
}

void PLT_SetCommonDocumentsFolder(std::u16string_view windowsPath)
{
    std::lock_guard<std::mutex> guard(folderMutex);
    commonDocuments.assign(windowsPath);
}
