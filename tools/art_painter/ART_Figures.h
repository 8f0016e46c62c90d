// The figures the art table describes its pictures with: each a named drawing with words that
// choose its variant (a sheet and its orientation, pages per sheet in their order, a booklet, a
// poster, two-sided binding, staples, punch holes, colour modes, halftones, the printer's output
// trays, state icons). A picture's description is a list of figures separated by ";", drawn in
// order over the picture's background, each filling the picture (an icon: its cell).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>

struct ArtBox {
    double x, y, w, h;
};

// Splits a description into its figures, each a name and its words; false with the error when a
// figure is unknown or its words are not its own.
bool ART_ParseDrawing(std::string_view drawing, std::vector<std::vector<std::string>>& figures, std::string& error);
// Draws parsed figures into the box; false when one cannot be drawn.
bool ART_DrawFigures(cairo_t* cr, const ArtBox& box, const std::vector<std::vector<std::string>>& figures);
