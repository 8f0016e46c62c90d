// The private profile (INI) files the driver reads and writes. The file is read at each call,
// nothing is cached.
//
// Encoding: UTF-16LE when the file starts with FF FE, UTF-8 after EF BB BF, otherwise the ANSI
// code page (GetACP). Lines end with CR LF, LF or CR. A line is trimmed of blanks and tabs at
// both ends; empty lines and lines starting with ";" are no entries. "[name]" opens a section
// (the name trimmed); lines before the first section belong to none. In an entry "key = value"
// the blanks around "=" are dropped; a line without "=" is a key without value. Section and key
// names compare without regard to case (ASCII letters); when a name is used twice the first
// section or key of that name answers.
#pragma once
#include "WinTypes.h"

extern "C" {
// The section's entries as "key=value" texts, each with its terminator, then one more
// terminator. The characters copied without the last terminator; size - 2 when cut (the list
// is cut at size - 2 characters and still ends with two terminators).
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR file);
// The section names in the same list form.
DWORD GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR file);
// The key's value, a matching pair of quotes around it removed; fallback (trailing blanks
// removed, "" for null) when the file, section or key is missing. A null section lists the
// section names, a null key the section's keys (list form). The characters copied; size - 1
// when the value was cut (size - 2 for a list).
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, LPWSTR out, DWORD size,
                               LPCWSTR file);
// Sets the key's value: the file, the section and the key are made when missing, an existing key
// (found as the readers find it) is replaced in its line. A null value removes the key, a null
// key the section. Lines end with CR LF. Each call writes the whole file anew through a
// temporary file beside it, so a failed call leaves the file as it was. A new file is UTF-16LE
// with a byte-order mark; an existing one keeps its encoding (an ANSI file that cannot hold the
// new text becomes UTF-16LE). A section, key or value holding CR or LF, or a key or section
// holding "=" or "]" where it would read back otherwise, is refused (ERROR_INVALID_PARAMETER).
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
}
