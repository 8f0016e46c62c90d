// The favourites file: one favourite as a profile file of its name, comment, version stamps,
// the settings that differ from the printer's slot-1 favourite (each under the item's public
// number) and its own paper margins, so that it can be imported on another printer of the model.
#pragma once
#include "WinTypes.h"

struct DdmContext;

// Controls of the edit dialog the file functions read.
constexpr LONG kFavFileNameEdit = 1705;
constexpr LONG kFavFileCommentEdit = 1702;

// Longest comment in a file: 255 double-byte characters and the terminator.
constexpr DWORD kFavFileCommentBytes = 511;

// The work area's settings (the entry the dialog shows) under the names of edits 1705 and 1702;
// the slot's margins. 1 written; 0 failed, and no file is left at path.
int favfile_Write(HWND dialog, DdmContext* context, LONG slot, LPCWSTR path);
// A new favourite from the file, already in the store under the smallest slot no entry of list
// box 1707 uses (Flag 1), with its margins. devmode: a DEVMODE buffer; name: 36 characters;
// comment: 256 characters. 1 imported, 0 failed.
int favfile_Read(HWND dialog, LPCWSTR path, BYTE* devmode, LPWSTR name, LPWSTR comment, LONG* slot);

// A string in its multi-line form in the section: "Size" (its ANSI bytes + 1), "String1"... one
// per line, "Num". Only type 6 is written. 1 when every key was written.
int favfile_WriteText(LPCWSTR section, WORD type, LPCWSTR text, LPCWSTR path);
// The section's multi-line string as a new GlobalAlloc text; null when "Size" or "Num" is 0 or
// missing, or "Size" is beyond limitBytes (what its destination holds).
LPWSTR favfile_ReadText(LPCWSTR section, LPCWSTR path, DWORD limitBytes);
// The key's value as a 32-bit number: an optional sign and at most 10 digits within the 32-bit
// range, from at most 63 characters. 1, or 0 for a missing, empty or non-numeric value.
int favfile_ReadNumber(LPCWSTR section, LPCWSTR key, LPCWSTR path, LONG* value);
