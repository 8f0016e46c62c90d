// The registry as far as the driver libraries read it: keys and values held in memory. A host
// or test seeds what the system would hold (PLT_SetRegistryValue); nothing is persisted.
#pragma once
#include "WinTypes.h"

using HKEY = void*;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_READ = 0x20019;
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr LONG ERROR_MORE_DATA_CODE = 234;

extern "C" {
// Key paths are compared without case; a trailing backslash is ignored.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
// With data null only *type and *size are answered; a size too small answers 234 (more data).
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);
}

// Seeds a value (creating its key); a text value's size counts its terminator.
void PLT_SetRegistryValue(HKEY root, LPCWSTR subKey, LPCWSTR name, DWORD type, const void* data, DWORD size);
void PLT_SetRegistryText(HKEY root, LPCWSTR subKey, LPCWSTR name, LPCWSTR text);
// Forgets every key and value.
void PLT_ClearRegistry();
// Keys opened and not yet closed, for tests that look for leaks.
long PLT_OpenRegistryKeys();
