// The pictures the resource file carries, drawn at build time from a table of rows (kind, id,
// size, depth, background, drawing) with the sizes, depths and colour tables the pages compute
// with. The drawing is a vector description: figures of ART_Figures.h separated by ";".
// Table lines (# comments and blank lines skipped):
//   bitmap ID WIDTH HEIGHT BITS BACKGROUND "drawing"
//   icon ID "drawing"        (32 x 32, drawn over its whole cell)
//   smallicon ID "drawing"   (drawn in the top-left 16 x 16)
// BITS is 24, 8 (a 256-entry table with biClrUsed 256), 8z (the same table, biClrUsed 0) or
// ramp (8 bits, entries 2-127 a ramp the colour sample's adjustments rewrite). BACKGROUND is
// magenta (0xFF00FF, the key colour of pictures drawn transparent), face or white. Icons are
// 32 x 32 at 24 bits with a mask over every pixel the drawing leaves on the key colour.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ZRS_Picture.h"

struct ArtRow {
    bool icon;
    int id;
    ZrsPicture picture;
    uint32_t background;
    bool ramp;  // 8 bits: the pixels are the ramp's entries, left to right
    int cell;   // icons: the side of the top-left square drawn on (the rest is clear)
    std::string drawing;
    std::vector<std::vector<std::string>> figures;  // the drawing, parsed
};

// False with the line's error when the table is malformed.
bool ART_ParseTable(std::string_view table, std::vector<ArtRow>& rows, std::string& error);
// Draws a row's picture (and for an icon its mask, one byte a pixel, non-zero where transparent).
bool ART_Paint(ArtRow& row, std::vector<uint8_t>& mask);
// The file name a row is written to: bitmap_ID.bmp or icon_ID.ico.
std::string ART_FileName(const ArtRow& row);
