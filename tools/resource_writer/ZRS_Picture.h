// BMP and icon files of pictures drawn at build time (the placeholder art) and in tests: bottom-up
// rows, BI_RGB, 8 bits with a colour table or 24 bits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct ZrsPicture {
    int width = 0;
    int height = 0;
    int bits = 24;                  // 8 or 24
    std::vector<uint32_t> palette;  // 8 bits: 0xRRGGBB entries (at most 256)
    bool countColours = true;       // 8 bits: biClrUsed holds the table's size, else 0 (all 256)
    std::vector<uint8_t> pixels;    // rows top down: 8 bits one index a pixel, 24 bits blue, green, red
};

// A BMP file: 14-byte file header, 40-byte info header, colour table, rows.
std::vector<uint8_t> ZRS_BmpFile(const ZrsPicture& picture);
// An icon file of one picture; mask holds one byte a pixel, top down, non-zero where transparent.
std::vector<uint8_t> ZRS_IcoFile(const ZrsPicture& picture, const std::vector<uint8_t>& mask);
