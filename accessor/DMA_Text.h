// Texts of the DMA interface: the byte scrambler and base64 encoder of the protected texts, and
// code-page conversions into new GlobalAlloc texts. The common library hides its stored texts
// with the same scrambler, so both use one key (ZEPH_SCRAMBLE_KEY, a build setting).
#pragma once
#include "WinTypes.h"

extern "C" {

// XOR with the repeating 4-byte key; the same call undoes it. 0; -1 a null pointer; -2 n or
// capacity not above 0; -3 capacity below n (*length: the bytes written, capacity of them).
[[nodiscard]] LONG dma_ScrambleBytes(const BYTE* input, LONG n, BYTE* output, LONG* length, LONG capacity);

// Standard base64 with "=" fill, no terminator written; *length = 4 * ceil(n / 3). 0; -1 a
// null pointer; -2 n or capacity not above 0; -3 capacity below 4 * ceil(n / 3) + 1.
[[nodiscard]] LONG dma_Base64Encode(const BYTE* input, LONG n, char* output, LONG* length, LONG capacity);

// The code page when GetCPInfo accepts it and it is not 0, else the ANSI code page. New
// GlobalAlloc text; the length and count exclude the terminator. 1, or 0 (nothing allocated).
[[nodiscard]] int dma_WideToAnsiAlloc(LPCWSTR text, LPSTR* out, LONG* length, UINT codePage);
[[nodiscard]] int dma_AnsiToWideAlloc(LPCSTR text, LPWSTR* out, LONG* count, UINT codePage);
}

// The same for the first n units of a text that need not be terminated (n -1: up to the
// terminator).
[[nodiscard]] int dma_WideToAnsiAllocN(LPCWSTR text, int n, LPSTR* out, LONG* length, UINT codePage);
[[nodiscard]] int dma_AnsiToWideAllocN(LPCSTR text, int n, LPWSTR* out, LONG* count, UINT codePage);

// The 4-byte key, lowest byte first.
void dma_GetScrambleKey(BYTE key[4]);
