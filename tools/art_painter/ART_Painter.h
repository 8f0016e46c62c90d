// Placeholder art: the pictures the resource file carries, drawn at build time from a table of
// rows (kind, id, size, depth, background, caption) with the sizes, depths and colour tables the
// pages compute with. Table lines (# comments and blank lines skipped):
//   bitmap ID WIDTH HEIGHT BITS BACKGROUND "caption"
//   icon ID "caption"
// BITS is 24, 8 (a 256-entry table with biClrUsed 256), 8z (the same table, biClrUsed 0) or
// ramp (8 bits, entries 2-127 a ramp the colour sample's adjustments rewrite). BACKGROUND is
// magenta (0xFF00FF, the key colour of pictures drawn transparent), face or white. Icons are
// 32 x 32 at 24 bits with a mask over everything outside their disc.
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
    std::string caption;
};

// False with the line's error when the table is malformed.
bool ART_ParseTable(std::string_view table, std::vector<ArtRow>& rows, std::string& error);
// Draws a row's picture (and for an icon its mask, one byte a pixel, non-zero where transparent).
bool ART_Paint(ArtRow& row, std::vector<uint8_t>& mask);
// The file name a row is written to: bitmap_ID.bmp or icon_ID.ico.
std::string ART_FileName(const ArtRow& row);
