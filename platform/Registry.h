// The registry as the driver libraries use it: a tree of keys under HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE held in memory. Names keep the case they were written
// with and are found without case; values enumerate in the order they were first set, sub-keys
// in the order of their names. A host or test seeds what the system would hold
// (PLT_SetRegistryValue); nothing is persisted.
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
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
constexpr LONG ERROR_MORE_DATA_CODE = 234;
constexpr LONG ERROR_NO_MORE_ITEMS_CODE = 259;
constexpr LONG ERROR_KEY_DELETED_CODE = 1018;

extern "C" {
// Key paths are compared without case; leading, trailing and doubled backslashes are ignored.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegOpenKeyW(HKEY key, LPCWSTR subKey, HKEY* result);
// Creates the key and every missing key above it.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     void* security, HKEY* result, DWORD* disposition);
LONG RegCreateKeyW(HKEY key, LPCWSTR subKey, HKEY* result);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);
// A key with sub-keys is not deleted (ERROR_ACCESS_DENIED).
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// 259 past the last; 234 when the name (characters with terminator) or the data does not fit.
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameChars, DWORD* reserved, DWORD* type, BYTE* data,
                   DWORD* size);
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameChars, DWORD* reserved, LPWSTR keyClass,
                   DWORD* classChars, void* lastWrite);
// With data null only *type and *size are answered; a size too small answers 234 (more data).
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);
// The sub-key's (created when missing; the key itself for none) default value as REG_SZ text;
// the text's own length counts, not size. Other types are refused.
LONG RegSetValueW(HKEY key, LPCWSTR subKey, DWORD type, LPCWSTR data, DWORD size);
// RegEnumKeyExW with a buffer of nameChars characters.
LONG RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars);
// ANSI forms (names and REG_SZ texts in the ANSI code page). KEY_WOW64_32KEY opens a key under
// HKEY_LOCAL_MACHINE\SOFTWARE in the 32-bit view, SOFTWARE\WOW6432Node (also in RegOpenKeyExW).
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
// A REG_SZ value comes as ANSI text with its terminator; *size counts its bytes.
LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
}

// Seeds a value (creating its key); a text value's size counts its terminator.
void PLT_SetRegistryValue(HKEY root, LPCWSTR subKey, LPCWSTR name, DWORD type, const void* data, DWORD size);
void PLT_SetRegistryText(HKEY root, LPCWSTR subKey, LPCWSTR name, LPCWSTR text);
// Forgets every key and value.
void PLT_ClearRegistry();
// Keys opened and not yet closed, for tests that look for leaks.
long PLT_OpenRegistryKeys();
// The nth call from now of the named Reg* function (1: the next) fails with ERROR_ACCESS_DENIED.
void PLT_FailRegistryCall(const char* function, long nth);
