// Files, read-only mappings and file deletion. Paths are the driver's backslash paths (Path.h).
// A handle is one of our kernel objects (a file or a mapping) until CloseHandle; a mapping keeps
// its own reference to the file, and a view outlives both.
#pragma once
#include "WinTypes.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// A symbolic link answers as a reparse point, whatever it points at.
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
// Opens a symbolic link itself; here that means refusing one (ERROR_ACCESS_DENIED).
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD FILE_MAP_READ = 0x0004;

// 100-nanosecond intervals since 1601-01-01 (UTC).
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == 44);

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};

// Our security descriptors are the host permission bits an object is created with. Without one
// (or without attributes) files get 0666 and folders 0777, less the process's umask.
struct PltSecurityDescriptor {
    DWORD magic;
    DWORD hostMode;
};
// Only the owner reads and writes (files 0600, folders 0700).
extern const PltSecurityDescriptor PLT_OWNER_ONLY;
// A folder everyone may create files in but only owners remove theirs from (01777, as /tmp);
// set exactly, the umask does not apply.
extern const PltSecurityDescriptor PLT_SHARED_STICKY;
extern "C" {
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
// Moves the position; the new position's low word, or INVALID_SET_FILE_POINTER.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, DWORD* written, void* overlapped);
BOOL CloseHandle(HANDLE handle);
// Only read-only mappings of a whole file or a prefix of it.
HANDLE CreateFileMappingW(HANDLE file, void* security, DWORD protect, DWORD maxSizeHigh, DWORD maxSizeLow,
                          LPCWSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID view);
BOOL DeleteFileW(LPCWSTR path);
// A name or a pattern whose last part may hold * and ? (matched without case). Entries are
// described without following a symbolic link. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND
// when nothing matches.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* found);
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* found);
BOOL FindClose(HANDLE find);
// ERROR_ALREADY_EXISTS when the name is taken, ERROR_PATH_NOT_FOUND without the parent folder.
BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* security);
// Any of the three times may be null; the creation time is the last status change (the host
// keeps no birth time).
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
void GetSystemTimeAsFileTime(FILETIME* now);
}

// Share modes: an open with share 0 holds the file alone; while it is open no other open (in
// this process or another) and no DeleteFileW succeeds (ERROR_SHARING_VIOLATION). Opens that
// share anything hold it together; within the process, one without FILE_SHARE_DELETE also keeps
// the file from being deleted. Read and write sharing are not told apart further.
//
// A disk that fills: a write that would take a file past offset writes the bytes before it and
// fails with ERROR_DISK_FULL. PLT_NO_DISK_FULL (the default) lifts it.
constexpr uint64_t PLT_NO_DISK_FULL = ~uint64_t{0};
void PLT_SetDiskFullPoint(uint64_t offset);

// OpenFile: only the existence test (OF_EXIST), on a name in the ANSI code page.
using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;
constexpr UINT OF_EXIST = 0x4000;
constexpr int OFS_MAXPATHNAME = 128;
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
};
static_assert(sizeof(OFSTRUCT) == 136);
// OF_EXIST: opens the file for reading and closes it again; 1, or HFILE_ERROR with the error in
// nErrCode. Any other style fails with ERROR_INVALID_PARAMETER.
extern "C" HFILE OpenFile(LPCSTR name, OFSTRUCT* info, UINT style);

// Views mapped and not yet unmapped, for tests that look for leaks.
long PLT_LiveViews();
// From now on counts the CreateFileW calls naming path (compared without case), whether or not
// they open anything, for tests that must see a file left unread; null stops counting.
void PLT_WatchFileOpens(LPCWSTR path);
long PLT_WatchedFileOpens();
// 1 when the open file belongs to the account the process runs under, 0 otherwise or for a
// handle that is no file.
int PLT_IsFileOwnedByCaller(HANDLE file);
