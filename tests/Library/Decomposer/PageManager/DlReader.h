// A test-only reader of finished display lists: walks every row list of a page record and
// paints each record into a canvas, the higher object number winning where objects overlap
// (a raster source is kept as its pointer). DlReader_PaintColours paints what the page shows
// instead: solid colours, images, patterns and raster operations on the display-list colour
// words. It checks the records as it goes and reports the first thing that is wrong. It reads
// without changing the list, so a list can be read more than once.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PageManager/PM_DisplayList.h"

// The set pixels among 0..width - 1 as "x0-x1 x2-x3 ..." (single pixels as "x").
std::string DlRowText(int32_t width, const std::function<bool(int32_t)>& set);

// The page's rows top .. top + height - 1; y is a page row throughout.
struct DlCanvas {
    int32_t width = 0;
    int32_t height = 0;
    int32_t top = 0;
    std::vector<uint32_t> number;  // owning object number per pixel, 0 for none
    std::vector<uint64_t> source;  // the owner's eight source bytes
    std::vector<uint16_t> hits;    // how many records painted each pixel

    size_t at(int32_t x, int32_t y) const { return size_t(y - top) * size_t(width) + size_t(x); }
    uint32_t numberAt(int32_t x, int32_t y) const { return number[at(x, y)]; }
    uint64_t sourceAt(int32_t x, int32_t y) const { return source[at(x, y)]; }
    uint16_t hitsAt(int32_t x, int32_t y) const { return hits[at(x, y)]; }
    bool painted(int32_t x, int32_t y) const { return numberAt(x, y) != 0; }
    // The pixels of one row that are painted, as "x0-x1 x2-x3 ..." (single pixels as "x").
    std::string rowText(int32_t y) const;
};

// The eight source bytes of a solid object: three colour bytes and the code, then zeros.
uint64_t DlColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t code);

// Paints the page; returns an empty string, or the first fault found in the list.
std::string DlReader_Paint(const PmPageRecord& page, DlCanvas& canvas);
// Paints only the page's rows top .. top + rows - 1 (a band needs a fraction of a page's
// memory); records starting above the band are read for the rows they reach into it.
std::string DlReader_PaintBand(const PmPageRecord& page, int32_t top, int32_t rows, DlCanvas& canvas);

// The page's rows top .. top + height - 1 as colour words in the list's order: on RGB pages
// red | green << 8 | blue << 16 (the fourth byte, the code, is no part of the colour), on
// four-colour pages the object's four colour bytes. Image rows, palettes and four-byte pattern
// pixels come blue first and are turned into this order, so raster operations combine like
// channels.
struct DlColourCanvas {
    int32_t width = 0;
    int32_t height = 0;
    int32_t top = 0;
    std::vector<uint32_t> colour;

    uint32_t at(int32_t x, int32_t y) const { return colour[size_t(y - top) * size_t(width) + size_t(x)]; }
};

// A colour word's gray value, L = (28 B + 151 G + 77 R) >> 8.
inline uint32_t DlLuminance(uint32_t colour)
{
    return (28 * ((colour >> 16) & 0xFF) + 151 * ((colour >> 8) & 0xFF) + 77 * (colour & 0xFF)) >> 8;
}

// Paints the page's rows top .. top + rows - 1 over the paper (white on RGB pages, 0 on
// four-colour pages), object after object in ascending object number: solid colours, images
// scaled from their rasters (in memory or in the page's image spool file), patterns tiled from
// their phase, two- and three-operand raster operations on the colour words. Pages that went
// through a fallback have a background this reader cannot see: they are refused.
std::string DlReader_PaintColours(const PmPageRecord& page, int32_t top, int32_t rows, DlColourCanvas& canvas);

// The results of the raster operations, bit for bit from their codes: two operands (codes
// 0..15, 16 and above leave d) and three operands.
uint32_t DlRop2(uint32_t code, uint32_t s, uint32_t d);
uint32_t DlRop3(uint32_t code, uint32_t p, uint32_t s, uint32_t d);

// The source index an image shows at destination offset d when size source pixels are
// magnified to destination pixels: rows from their scaled position, columns from the 16.16
// accumulator that starts at half a step.
int32_t DlImageRow(int32_t d, int32_t source, int32_t destination);
int32_t DlImageColumn(int32_t d, int32_t source, int32_t destination);

// The records heading one row's list, in list order.
std::vector<const PmDlObject*> DlReader_Row(const PmPageRecord& page, int32_t row);
// A record's payload: A bytes for a span list, the fixed size for the other kinds.
std::vector<uint8_t> DlReader_Payload(const PmDlObject* object);
uint32_t DlReader_Kind(const PmDlObject* object);

// Checks a block chain: zero reserved words, back links and used bytes within the data area.
std::string DlReader_CheckBlocks(const PmDlBlock* first, int* blockCount);
