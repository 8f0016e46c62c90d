// Inside the platform layer: the face records of the installed-face table and the font
// objects, both on FreeType. Every function here expects the GDI lock held (GdiObject.h).
#pragma once
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Gdi.h"

// A face of the table. Records are never freed, so a font keeps its face across table changes.
struct PltFace {
    std::u16string family;
    std::u16string fullName;
    std::u16string style;
    std::string file;
    DWORD fontType;
    BYTE charSet;
    bool outline;
    bool bold;
    bool italic;
    int32_t weight;      // 100..900, for picking among the styles of a family
    int32_t widthClass;  // 1..9, 5 normal
    FT_Face ft;  // null for a row without a file
    std::u16string rowKey;  // the row as given, so an identical row shares the record
};

struct GdiFont {
    GdiObject base;
    LOGFONTW request;
    PltFace* face;       // null when no face with a file is installed
    FT_Size size;        // this font's size on the face
    bool syntheticBold;
    bool syntheticItalic;
    UINT codePage;       // of the A calls; 0 takes bytes as they are (symbol faces)
    double emX;          // pixels per em across and up
    double emY;
    FT_Pos emboldenBy;   // 26.6, synthetic bold
    TEXTMETRICW metrics;
};

FT_Library PLT_FreeType();
// The rows in table order.
const std::vector<PltFace*>& PLT_Faces();
// The face a request takes, or null when no row has a file.
PltFace* PLT_ChooseFace(const LOGFONTW& request);
// Lower-case comparison of UTF-16 names (ASCII and Latin-1 letters).
bool PLT_SameName(const std::u16string& a, const char16_t* b);

// The stock font (the default face at a 16-pixel cell), made on first use.
HGDIOBJ GDI_StockFont();
// The font selected into a live context, or null.
GdiFont* GDI_ContextFont(HDC dc);

// The character of the bytes at text (one, or a lead and a trail byte) in the font's code page;
// *used says how many bytes it took. A symbol face's byte stands for itself.
uint32_t PLT_DecodeAnsi(const GdiFont* font, const BYTE* text, int count, int* used);
// The character of a GetGlyphOutlineA code: a byte, or lead x 256 + trail.
uint32_t PLT_DecodeAnsiCode(const GdiFont* font, UINT code);
// The character at text[0] of UTF-16 text (a surrogate pair takes two units).
uint32_t PLT_DecodeWide(const WCHAR* text, int count, int* used);
// The face's glyph for a character; a symbol face looks in its symbol map first (U+F000 + byte).
FT_UInt PLT_GlyphIndex(const GdiFont* font, uint32_t character);
// Loads the glyph at the font's size into the face's slot: an outline face's unhinted outline
// (synthetic slant and bold applied, y up, 26.6), a raster face's 1-bit bitmap. Null on failure.
FT_GlyphSlot PLT_LoadGlyph(GdiFont* font, FT_UInt glyph);
// The whole-pixel advance of the glyph just loaded.
LONG PLT_Advance(const GdiFont* font, FT_GlyphSlot slot);
