// The double-byte glyph set of the device fonts as the resource file carries it (resource 6 of
// type 260): a head {size, flags, glyph count, run count}, then 8-byte runs {first character,
// glyph count, 4 unused}, then the glyph handle of every character of the runs in order.
// Little-endian. The characters are those of a double-byte code page, each glyph handle the
// character's code in that code page (a lead byte and its trail byte, lead first).
#pragma once
#include <cstdint>
#include <vector>

// Empty when the code page is not one the platform converts.
std::vector<uint8_t> GLS_BuildGlyphSet(unsigned codePage);
