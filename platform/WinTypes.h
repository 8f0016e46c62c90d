// Windows scalar types with the sizes the driver's records are laid out in.
#pragma once
#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using INT = int32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using BOOL = int32_t;
using WCHAR = char16_t;
using CHAR = char;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORD_PTR = uintptr_t;
using UINT_PTR = uintptr_t;
using ULONG_PTR = uintptr_t;
using LONG_PTR = intptr_t;

using HANDLE = void*;
using HMODULE = void*;
using HINSTANCE = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using FARPROC = void (*)();
using HWND = void*;
using HDC = void*;
using HGLOBAL = void*;
using HRESULT = int32_t;
using LPARAM = intptr_t;
using WPARAM = uintptr_t;
using SIZE_T = size_t;

// Handles of kernel objects answer failure with this value, not with null.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
// Counted in characters, with the terminating null included.
constexpr DWORD MAX_PATH = 260;
constexpr HRESULT S_OK = 0;
// HRESULT is signed, so the top bit makes a failure negative: 0x80004005 becomes -2147467259, and
// a test for less than zero catches it.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Records with fixed layouts depend on these widths. wchar_t and long would not do, since both are
// wider on common 64-bit Unix systems.
static_assert(sizeof(WCHAR) == 2 && sizeof(LONG) == 4 && sizeof(DWORD) == 4);
// Handles are pointer-sized, so a record holding one changes size between 32-bit and 64-bit
// builds.
static_assert(sizeof(BOOL) == 4 && sizeof(WORD) == 2 && sizeof(HANDLE) == sizeof(void*));
