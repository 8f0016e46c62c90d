// The PJL text functions: a byte buffer with its capacity, the pieces appended to it (the UEL,
// texts in the text mode's code, line ends), and the filter that keeps setting texts from adding
// commands of their own. Every count is without a terminator; a piece that does not fit fails
// with -320 and nothing of it is written.
#pragma once
#include "WinTypes.h"

constexpr int kPjlTextTooLong = -320;
constexpr int kPjlConversionFailed = -340;
constexpr DWORD kPjlUelSize = 9;

struct PjlBuffer {
    BYTE* data;
    DWORD capacity;
    DWORD length; // bytes written so far; pieces go at this end
};

// The library-wide text mode: 1 converts every text to UTF-8, unset (0) to the ANSI code page.
void pjl_SetTextMode(WORD mode);
WORD pjl_GetTextMode();

// Copies the line end (a single LF) as wide text; 1.
int pjl_GetLineEnd(LPWSTR out);
int pjl_PutBytes(PjlBuffer* out, const void* bytes, DWORD count);
// ESC "%-12345X"; 9.
int pjl_PutUel(PjlBuffer* out);
int pjl_PutText(LPCWSTR text, PjlBuffer* out);
int pjl_PutAnsiText(LPCSTR text, PjlBuffer* out);
int pjl_PutKeyValue(LPCWSTR key, LPCWSTR value, PjlBuffer* out);

// The wide text in the ANSI code page into out (outBytes with the terminator); false when it
// cannot be converted or does not fit. ASCII text is the same bytes in every ANSI code page.
bool pjl_WideToAnsi(LPCWSTR text, LPSTR out, size_t outBytes);

// Setting texts on their way into a line: control characters (0x00-0x1F, 0x7F) are dropped, and
// double quotes too when the text is written inside quotes. In place; the new length.
size_t pjl_FilterText(LPWSTR text, BOOL quoted);
size_t pjl_FilterAnsiText(LPSTR text, BOOL quoted);
