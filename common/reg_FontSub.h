// The printer's font substitution table: pairs of NUL-terminated wide texts {model font, its
// substitute} ended by an empty text, kept as printer-data blob kind 0 and built from the
// model's kind-11 records. Tables are GlobalAlloc blocks the caller frees; at most 65535 bytes.
#pragma once
#include "WinTypes.h"

struct DdmContext;

constexpr DWORD kRegFontSubFirstBlock = 1279;
constexpr DWORD kRegFontSubGrowth = 1280;
constexpr DWORD kRegFontSubMaxBytes = 0xFFFF;

// Bytes of the pairs and the final NUL; 0 for a null table.
[[nodiscard]] DWORD reg_FontSubTableSize(const WCHAR* table);
// 1 when size bytes are whole pairs ended by the empty text exactly at their end.
[[nodiscard]] int reg_IsFontSubTable(const BYTE* bytes, DWORD size);

[[nodiscard]] WCHAR* reg_BuildFontSubTable(DdmContext* context);
// The substitute (pointing into the table), or null.
[[nodiscard]] const WCHAR* reg_FindFontSubEntry(const WCHAR* table, const WCHAR* key);
// A new table with the key's value replaced, removed (null value) or appended.
[[nodiscard]] WCHAR* reg_SetFontSubEntry(const WCHAR* table, const WCHAR* key, const WCHAR* value);
// The stored table, else one built from the model (not stored).
[[nodiscard]] WCHAR* reg_GetFontSubTable(HANDLE printer);
[[nodiscard]] WCHAR* reg_ReadFontSubTable(HANDLE printer);
[[nodiscard]] int reg_WriteFontSubTable(HANDLE printer, const WCHAR* table);
// Builds and stores the table unless a stored one can be read.
[[nodiscard]] int reg_EnsureFontSubTable(HANDLE printer, DdmContext* context);
