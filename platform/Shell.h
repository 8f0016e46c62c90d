// Shell folders. The common documents folder is a platform setting: the driver form of
// /var/tmp (a folder every user may write, kept across restarts) unless a host or test sets
// another; an empty setting makes the query fail.
#pragma once
#include <string_view>

#include "WinTypes.h"

constexpr int CSIDL_COMMON_DOCUMENTS = 0x002E;

extern "C" HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);

void PLT_SetCommonDocumentsFolder(std::u16string_view windowsPath);
