/*
 * Collects distinct TrueType face names in a linked list through two nested GDI enumerations. The
 * family callback starts a face enumeration on the list's own device context, which must stay
 * valid until then, and the face callback appends to the list handed along as data.
 * util_CreateFontNameList comes first; util_FreeFontNameList ends the life of the list and its
 * names.
 */
#include "util_FontList.h"

#include "Memory.h"

namespace {
bool sameName(LPCWSTR a, LPCWSTR b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
}

int util_EnumFontFamilyProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM data)
{
    auto* list = reinterpret_cast<UtilFontNameList*>(data);
    if (font == nullptr || list == nullptr || !(fontType & TRUETYPE_FONTTYPE))
        return 1;
    EnumFontFamiliesW(list->dc, font->lfFaceName, util_EnumFontFaceProc, data);
    return 1;
}

int util_EnumFontFaceProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM data)
{
    auto* list = reinterpret_cast<UtilFontNameList*>(data);
    if (font == nullptr || list == nullptr || !(fontType & TRUETYPE_FONTTYPE))
        return 1;
    // EnumFontFamiliesW passes an ENUMLOGFONTW that begins with the LOGFONTW, so the cast reaches
    // the full name.
    const WCHAR* fullName = reinterpret_cast<const ENUMLOGFONTW*>(font)->elfFullName;
    // One walk looks for an equal name and ends on the link to fill, so names keep the order of
    // enumeration and an empty list needs no special case.
    UtilFontName** tail = &list->head;
    for (; *tail != nullptr; tail = &(*tail)->next)
        if (sameName((*tail)->name, fullName))
            return 1;
    DWORD characters = 0;
    while (characters < LF_FULLFACESIZE - 1 && fullName[characters] != 0)
        ++characters;
    // The zeroed blocks supply the null next of the new last node and the terminator of its name.
    auto* node = static_cast<UtilFontName*>(GlobalAlloc(GPTR, sizeof(UtilFontName)));
    auto* name = static_cast<LPWSTR>(GlobalAlloc(GPTR, (characters + 1) * sizeof(WCHAR)));
    if (node == nullptr || name == nullptr) {
        if (node != nullptr)
            GlobalFree(node);
        if (name != nullptr)
            GlobalFree(name);
        // The result 0 ends only this family's enumeration; the family callback still goes on to
        // the next, so ok is the lasting sign that a name is missing.
        list->ok = FALSE;
        return 0;
    }
    for (DWORD i = 0; i < characters; ++i)
        name[i] = fullName[i];
    node->name = name;
    *tail = node;
    list->totalBytes += (characters + 1) * sizeof(WCHAR);
    ++list->count;
    return 1;
}

UtilFontNameList* util_CreateFontNameList(HDC dc)
{
    auto* list = static_cast<UtilFontNameList*>(GlobalAlloc(GPTR, sizeof(UtilFontNameList)));
    if (list != nullptr) {
        list->dc = dc;
        list->ok = TRUE;
    }
    return list;
}

void util_FreeFontNameList(UtilFontNameList* list)
{
    if (list == nullptr)
        return;
    for (UtilFontName* node = list->head; node != nullptr;) {
        UtilFontName* next = node->next;
        GlobalFree(node->name);
        GlobalFree(node);
        node = next;
    }
    list->head = nullptr;
    list->count = 0;
    list->totalBytes = 0;
    if (list->table != nullptr)
        GlobalFree(list->table);
    if (list->deviceNames != nullptr)
        GlobalFree(list->deviceNames);
    GlobalFree(list);
}
