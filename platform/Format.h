// The user-interface library's small formatter. As on Windows it writes at most 1024 characters
// and a terminator, knows no floating point, and reads the arguments in Windows sizes: %d, %u,
// %x and %ld... take 32 bits (LONG is 32-bit), %hd 16 bits, %I64d 64 bits, %p a pointer.
// %s and %ls are wide texts, %S and %hs texts in the ANSI code page, %c a WCHAR, %C a char;
// a null text prints "(null)". Flags "-", "0" and "#" (0x/0X), a width and a precision (the
// most characters of a text, the least digits of a number) are known; "*" is not. An unknown
// type prints its letter.
#pragma once
#include <cstdarg>

#include "WinTypes.h"

constexpr int kWsprintfLimit = 1024;

extern "C" {
// The characters written, without the terminator.
int wvsprintfW(LPWSTR out, LPCWSTR format, va_list arguments);
int wsprintfW(LPWSTR out, LPCWSTR format, ...);
}
