// Small model-file, text and DEVMODE utilities of the graphics library.
#pragma once
#include <cstdint>

#include "WinTypes.h"

struct DddRecord;
struct DddPair;

// The value of a kind-5 record: 0 and the value, or 1 for another kind or a missing argument.
uint16_t ddd_GetKind5Value(const DddRecord* record, WORD* value);
// The version-512 byte of a kind-5 or kind-6 record: 0 and the byte; 1 for another kind, a
// missing argument or a data-format version below 512.
uint16_t ddd_GetKind5Byte(const DddRecord* record, BYTE* value);
// The first value of a kind-10 (paper) record; 0 for another kind.
WORD ddd_GetKind10Value(const DddRecord* record);
// The version-512 fields of a paper record: the id of its size record D and the addresses of the
// two pairs taken from it. 0, or 1 for another kind, a missing argument or a version below 512.
uint16_t ddd_GetKind10Fields(const DddRecord* record, WORD* sizeIdD, const DddPair** pairA, const DddPair** pairB);
// The data size of a kind-11 (font) record; 0 for another kind.
DWORD ddd_GetKind11Size(const DddRecord* record);

// Copies at most n - 1 characters, terminates and zero-fills the rest of the n; the characters
// copied (0 for n not above 0 or a missing buffer).
int util_WcsCopyPad(LPWSTR out, LPCWSTR text, int n);
// ANSI text as wide text into outBytes bytes, cut at a whole character and terminated; the bytes
// written with the terminator (0 when not even the terminator fits).
int util_AnsiToWideBytes(LPCSTR text, LPWSTR out, int outBytes);
// ANSI text as wide text into n characters (n not above 0: the text's length + 1), terminated;
// the characters converted.
int util_AnsiToWideN(LPCSTR text, LPWSTR out, int n);
// The extension block (the 3976 bytes from 1576) of one DEVMODE buffer into another; 1, or 0 for
// a missing buffer.
int util_CopyDevmodeExtension(const BYTE* source, BYTE* target);
