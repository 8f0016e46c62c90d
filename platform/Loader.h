// Module loader over the dynamic linker: what the system asks of LoadLibrary and friends.
// Names are the driver's backslash paths (Path.h). A resource container (ResourceFormat.h) is
// loaded as data: it is mapped, never handed to the dynamic linker, so no code of it runs; its
// handle serves LoadStringW and FreeLibrary only. A library asked for without its references
// resolved (DONT_RESOLVE_DLL_REFERENCES, the data-file flags) must be a container: dlopen
// would run the library's constructors.
#pragma once
#include <cstdint>

#include "WinTypes.h"

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x1;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x8;
constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x20;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x40;

// Why a library's entry runs.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// A library that answers entry points by ordinal (a name value below 0x10000) exports its table
// under this name: rows of ordinal and exported name, ended by ordinal 0.
struct PltOrdinalExport {
    WORD ordinal;
    const char* name;
};
#define PLT_ORDINAL_TABLE "zeph_ordinal_table"

extern "C" {
HMODULE LoadLibraryA(LPCSTR name);
HMODULE LoadLibraryW(LPCWSTR name);
HMODULE LoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags);
// An ANSI path, loaded as LoadLibraryExW loads its wide form.
HMODULE LoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags);
// "KERNEL32" (without case, ".DLL" or not) answers the platform library itself, whose
// GetProcAddress finds LoadLibraryExA, FreeLibrary and GetProcAddress there; any other name null.
HMODULE GetModuleHandleA(LPCSTR name);
// An ordinal is looked up in the library's own ordinal table; missing, null with
// ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// The module's path in the driver's form; null names the program. Truncated to size - 1
// characters with ERROR_INSUFFICIENT_BUFFER (answer: size) when it does not fit.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// String id of the module's string table into buffer (at most capacity - 1 characters, always
// terminated); the number copied, 0 when missing. Capacity 0 stores a read-only pointer to the
// characters in *(LPCWSTR*)buffer and answers their number.
int LoadStringW(HMODULE module, UINT id, LPWSTR buffer, int capacity);
}

// The handle of the loaded library that holds the address (a library's own entry code passes one
// of its statics), or null.
HMODULE PLT_ModuleOfAddress(const void* address);
// The bytes of one resource of the module's container (type and id as the writer stored them).
bool PLT_FindResource(HMODULE module, uint16_t type, uint16_t id, const void** data, uint32_t* length);
// Containers loaded as data and not yet freed, for tests that count loads and frees.
long PLT_LiveDataModules();
// Libraries loaded as code so far in the process, and those loaded and not yet freed, for tests
// that count how often a library is bound and whether it is let go.
long PLT_LibraryLoads();
long PLT_LiveLibraries();
// GetProcAddress on the platform library does not find the entry point of that name while it is
// hidden (a system that lacks it); shown again with hidden false.
void PLT_HideKernelEntry(const char* name, bool hidden);
