// The list of TrueType face names the font pages of the user interface offer, filled by the
// enumeration callbacks and owned by the font page.
#pragma once
#include "Gdi.h"
#include "WinTypes.h"

struct UtilFontName {
    UtilFontName* next;
    LPWSTR name;
};

struct UtilFontNameList {
    HDC dc;
    UtilFontName* head;
    DWORD totalBytes; // of every name with its terminator
    DWORD count;
    BOOL ok;          // cleared when a node or name cannot be allocated
    // The two buffers the font page keeps beside the list (its substitution table and the
    // device font names); GlobalAlloc blocks freed with the list.
    HGLOBAL table;
    HGLOBAL deviceNames;
};

// A callback of EnumFontFamiliesW over all families (data: the list): enumerates the faces of
// every TrueType family with util_EnumFontFaceProc; always 1 to go on.
int util_EnumFontFamilyProc(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD fontType, LPARAM data);
// Appends a TrueType face's full name unless an equal one is listed; 1 to go on, 0 (and ok
// cleared) when memory runs out.
int util_EnumFontFaceProc(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD fontType, LPARAM data);
// A new empty list on the context (a GlobalAlloc block), ok set; null when out of memory.
UtilFontNameList* util_CreateFontNameList(HDC dc);
// Frees every node and name, the two buffers and the list itself.
void util_FreeFontNameList(UtilFontNameList* list);
