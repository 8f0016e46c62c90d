// Code pages and the conversions between them and UTF-16, through iconv. The ANSI code page is
// a platform setting: 1252 unless a test or host sets another (932 for the double-byte cases).
//
// Bytes a single-byte code page leaves undefined (0x81, 0x8D, 0x8F, 0x90 and 0x9D of 1252)
// become the character of the same value (U+0081...), as Windows maps them, and go back to
// their byte. Other malformed input becomes U+FFFD; a character a code page cannot hold becomes
// its default byte ('?'), reported through usedDefault.
#pragma once
#include "WinTypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr UINT MAX_LEADBYTES = 12;
constexpr UINT MAX_DEFAULTCHAR = 2;

struct CPINFO {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
};
static_assert(sizeof(CPINFO) == 20);

extern "C" {
UINT GetACP(void);
UINT GetOEMCP(void);
BOOL GetCPInfo(UINT codePage, CPINFO* info);
BOOL IsValidCodePage(UINT codePage);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte);
// length -1: up to and with the terminator. Capacity 0 answers the size needed.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int capacity);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out, int capacity,
                        LPCSTR defaultChar, BOOL* usedDefault);
}

// The ANSI code page GetACP answers (and CP_ACP means); false for a code page not supported here.
bool PLT_SetAnsiCodePage(UINT codePage);
