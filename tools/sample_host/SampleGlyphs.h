// The sample job's text: glyphs of a real font as the graphics library hands them over, made
// with FreeType. An outline blob holds the glyph's points in device pixels (y down, from the
// origin) and its 4-bit segment codes; a bitmap blob and a DrawFont record hold its 1-bit rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SjGlyph {
    std::vector<uint8_t> outline;     // HB_DrawDataFont, kind 1
    std::vector<uint8_t> bitmap;      // HB_DrawDataFont, kind 2
    std::vector<uint8_t> fontRecord;  // HB_DrawFont's glyph bitmap record
    float advance = 0.0f;             // pixels
};

struct SjFont {
    std::vector<SjGlyph> glyphs;      // by character code, ' ' .. '~'
    std::string error;                // why there are none

    const SjGlyph& of(char c) const { return glyphs[size_t(uint8_t(c) - 32)]; }
};

// The printable ASCII characters of the font file at the given size in pixels, outlines with
// the given emboldening code; loaded once per size and code.
const SjFont& SJ_SampleFont(const char* path, int32_t pixels, uint8_t embolden);
