// The installed faces: one table per process, filled at its first use from the font folders,
// each file read by FreeType (family, style and full names, weight, italic, outlines). The
// folders are those of the environment variable ZEPH_FONT_PATH (colon-separated) or else
// PLT_DEFAULT_FONT_FOLDER; files ending in .ttf, .otf, .bdf or .pcf are read in name order.
// A request picks its face by family name (case-insensitive; a full name matches too): weight
// 600 or more takes the family's bold style and italic its italic or oblique style, when the
// family has them; an unknown name takes PLT_DEFAULT_FACE (or the first face with a file).
#pragma once
#include <span>

#include "Gdi.h"

inline constexpr const char* PLT_DEFAULT_FONT_FOLDER = "/usr/share/fonts/truetype/dejavu";
inline constexpr const char16_t* PLT_DEFAULT_FACE = u"DejaVu Sans";

// A row a host or test gives. Names left null are read from the file. fontType
// TRUETYPE_FONTTYPE marks an outline face; a file without outlines is a raster face whatever
// the row says. A row without a file is listed by EnumFontFamiliesW but never chosen.
struct PltFontFace {
    const char16_t* family;
    const char16_t* fullName;
    const char16_t* style;
    DWORD fontType;
    const char* file = nullptr;
    BYTE charSet = ANSI_CHARSET;
};

// Replaces the whole table by these rows (the folders are not read).
void PLT_SetInstalledFonts(std::span<const PltFontFace> faces);
// Adds rows after the table's own; false when a row's file cannot be read (nothing is added).
bool PLT_AddInstalledFonts(std::span<const PltFontFace> faces);
// Back to the faces of the folders (read again).
void PLT_ResetInstalledFonts();

// What a font object chose, for tests: the row's family, style and full names and its file.
struct PltChosenFace {
    const char16_t* family;
    const char16_t* style;
    const char16_t* fullName;
    const char* file;
    BYTE charSet;
    bool outline;
    bool syntheticBold;
    bool syntheticItalic;
};
bool PLT_FontFace(HFONT font, PltChosenFace* chosen);
