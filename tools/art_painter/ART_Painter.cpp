/*
 * Turns the text of an art table into rows and paints each row into raw pixels with cairo.
 * ART_ParseTable has to run first: it fills a row's size, depth, palette, background and parsed
 * figures, and ART_Paint relies on these without checking them again. Painting draws in full
 * colour on a temporary surface, then converts each pixel to 24-bit bytes or a palette index and
 * writes a mask beside it. The background colour doubles as the transparency key for icons.
 */
#include "ART_Painter.h"

#include "ART_Figures.h"

#include <cairo.h>

#include <charconv>

namespace {

// In an icon, a pixel that still has exactly this colour after drawing counts as clear, so a
// figure that paints with it cuts a hole.
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kFace = 0xD4D0C8;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kIconSize = 32;

// The whole word must be a number that fits an int: "12x", "+5" and an empty word all fail.
bool number(std::string_view word, int& value)
{
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

// A 6 x 6 x 6 cube (so magenta, black, white and the primaries are exact) and a grey ramp.
std::vector<uint32_t> cubePalette()
{
    std::vector<uint32_t> p;
    // The entry for r, g, b lands at 36r + 6g + b, so black is 0, magenta 185 and white 215.
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b)
                p.push_back(r * 51 << 16 | g * 51 << 8 | b * 51);
    // The cube takes 216 entries, which leaves 40 greys running from 8 to 242.
    for (uint32_t i = 0; p.size() < 256; ++i) {
        const uint32_t v = 8 + i * 6;
        p.push_back(v << 16 | v << 8 | v);
    }
    return p;
}

// Picks the entry with the smallest sum of squared channel differences; on a tie the lower index
// wins. The face colour D4D0C8 goes to the grey 206 at index 249 (36 + 4 + 36 = 76), ahead of the
// cube's 204 grey (64 + 16 + 16 = 96).
uint8_t nearest(const std::vector<uint32_t>& palette, uint32_t rgb)
{
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        long d = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const long delta = static_cast<long>(palette[i] >> shift & 0xFF) - static_cast<long>(rgb >> shift & 0xFF);
            d += delta * delta;
        }
        if (bestDistance < 0 || d < bestDistance)
            best = static_cast<int>(i), bestDistance = d;
    }
    return static_cast<uint8_t>(best);
}

void setSource(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

}

// Stops at the first bad line, with its number in the error; rows read before it stay in the list.
bool ART_ParseTable(std::string_view table, std::vector<ArtRow>& rows, std::string& error)
{
    size_t lineNumber = 0;
    while (!table.empty()) {
        ++lineNumber;
        const size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        const size_t quote = line.find('"');
        const size_t close = quote == std::string_view::npos ? quote : line.find('"', quote + 1);
        std::vector<std::string_view> w;
        // Only the text before the first quote is split into words, so a drawing may contain
        // spaces.
        for (size_t at = 0; at < (quote == std::string_view::npos ? line.size() : quote);) {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
                ++at;
            const size_t start = at;
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r' && line[at] != '"')
                ++at;
            if (at > start)
                w.push_back(line.substr(start, at - start));
        }
        // Tested before the quotes are, so a comment needs no drawing and may hold a stray quote.
        // Skipped lines still count towards the line number.
        if (w.empty() || w[0].starts_with('#'))
            continue;
        ArtRow row{};
        const auto fail = [&] {
            error = "line " + std::to_string(lineNumber) + ": expected bitmap ID WIDTH HEIGHT BITS BACKGROUND \"drawing\" "
                    "or icon ID \"drawing\" or smallicon ID \"drawing\"";
            return false;
        };
        if (quote == std::string_view::npos || close == std::string_view::npos)
            return fail();
        row.drawing = std::string(line.substr(quote + 1, close - quote - 1));
        std::string figureError;
        if (!ART_ParseDrawing(row.drawing, row.figures, figureError)) {
            error = "line " + std::to_string(lineNumber) + ": " + figureError;
            return false;
        }
        row.icon = w[0] == "icon" || w[0] == "smallicon";
        if (row.icon) {
            if (w.size() != 2 || !number(w[1], row.id))
                return fail();
            row.picture = ZrsPicture{kIconSize, kIconSize, 24, {}, true, {}};
            row.background = kMagenta;
            row.cell = w[0] == "icon" ? kIconSize : kIconSize / 2;
        } else {
            int width = 0, height = 0;
            if (w[0] != "bitmap" || w.size() != 6 || !number(w[1], row.id) || !number(w[2], width) ||
                !number(w[3], height) || width <= 0 || height <= 0 || width > 4096 || height > 4096)
                return fail();
            row.picture = ZrsPicture{width, height, 24, {}, true, {}};
            if (w[4] == "8" || w[4] == "8z" || w[4] == "ramp") {
                row.picture.bits = 8;
                // "8z" differs from "8" only in this flag; the palette and the pixels come out the
                // same.
                row.picture.countColours = w[4] != "8z";
                row.picture.palette = cubePalette();
                // Replaces entries 2 to 127 with a blend from green (v = 0) to red (v = 255).
                // Black, white and magenta lie outside that range and keep their places.
                if (w[4] == "ramp")
                    for (uint32_t i = 2; i < 128; ++i) {
                        const uint32_t v = (i - 2) * 255 / 125;
                        row.picture.palette[i] = v << 16 | (255 - v) << 8 | 0x80;
                    }
            } else if (w[4] != "24") {
                return fail();
            }
            // 1 stands for an unknown word, which works because none of the three backgrounds has
            // that value.
            row.background = w[5] == "magenta" ? kMagenta : w[5] == "face" ? kFace : w[5] == "white" ? kWhite : 1;
            if (row.background == 1)
                return fail();
            row.ramp = w[4] == "ramp";
        }
        if (row.id <= 0 || row.id > 0xFFFF)
            return fail();
        rows.push_back(std::move(row));
    }
    return true;
}

// Refills the pixels and the mask from scratch, top row first and with no padding between rows.
// The mask has one byte per pixel, 1 where an icon is clear and 0 everywhere in a bitmap.
bool ART_Paint(ArtRow& row, std::vector<uint8_t>& mask)
{
    ZrsPicture& p = row.picture;
    const bool ramp = row.ramp;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
    cairo_t* cr = cairo_create(surface);
    // Smoothed edges would mix figure colours with the magenta, and those pixels would no longer
    // match the key exactly.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setSource(cr, row.background);
    cairo_paint(cr);
    // A small icon is given only the top left 16 x 16 of its 32 x 32 picture; what stays magenta
    // around it becomes clear.
    const double w = row.icon ? row.cell : p.width, h = row.icon ? row.cell : p.height;
    const bool drawn = ART_DrawFigures(cr, ArtBox{0, 0, w, h}, row.figures);
    cairo_destroy(cr);
    // Cairo requires a flush before the surface's memory is read directly.
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    p.pixels.clear();
    mask.assign(static_cast<size_t>(p.width) * p.height, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = data + y * stride + 4 * x;
            uint32_t rgb = static_cast<uint32_t>(px[2]) << 16 | px[1] << 8 | px[0];
            const bool clear = row.icon && rgb == kMagenta;
            mask[static_cast<size_t>(y) * p.width + x] = clear;
            // An icon's clear pixels are black: the system inverts the screen by their colour.
            if (clear)
                rgb = 0;
            // A ramp takes its index from the column alone, not from the drawn colours. At width
            // 252, x = 0 gives 2 and x = 251 gives 2 + 125 = 127, so it stays within the blended
            // entries.
            if (ramp)
                p.pixels.push_back(static_cast<uint8_t>(2 + x * 126 / p.width));
            else if (p.bits == 8)
                p.pixels.push_back(nearest(p.palette, rgb));
            else
                p.pixels.insert(p.pixels.end(), {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                                                 static_cast<uint8_t>(rgb >> 16)});
        }
    const bool ok = drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// Both icon kinds share one prefix, so icon 7 and smallicon 7 would both be icon_7.ico; ids must
// differ across the two for the names to differ.
std::string ART_FileName(const ArtRow& row)
{
    return (row.icon ? "icon_" : "bitmap_") + std::to_string(row.id) + (row.icon ? ".ico" : ".bmp");
}
