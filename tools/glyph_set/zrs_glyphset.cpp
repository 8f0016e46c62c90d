// zrs_glyphset CODEPAGE OUTPUT: writes the double-byte glyph set of the code page for the
// resource file.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "GLS_GlyphSet.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zrs_glyphset CODEPAGE OUTPUT\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = GLS_BuildGlyphSet(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)));
    if (bytes.empty()) {
        std::fprintf(stderr, "zrs_glyphset: code page %s has no characters here\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.flush() ? 0 : 1;
}
