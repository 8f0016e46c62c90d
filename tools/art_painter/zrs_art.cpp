// zrs_art TABLE OUTDIR: draws the placeholder pictures of TABLE (ART_Painter.h) into OUTDIR as
// bitmap_ID.bmp and icon_ID.ico, for the resource writer's include folder.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include "ART_Painter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zrs_art TABLE OUTDIR\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<ArtRow> rows;
    std::string error;
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "zrs_art: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!ART_ParseTable(table, rows, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    for (ArtRow& row : rows) {
        std::vector<uint8_t> mask;
        if (!ART_Paint(row, mask)) {
            std::fprintf(stderr, "zrs_art: cannot draw picture %d\n", row.id);
            return 1;
        }
        const std::vector<uint8_t> bytes = row.icon ? ZRS_IcoFile(row.picture, mask) : ZRS_BmpFile(row.picture);
        const std::string path = std::string(argv[2]) + "/" + ART_FileName(row);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "zrs_art: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    // The captions' fonts came through fontconfig: let go of what it holds, so a sanitizer
    // build of the tool ends clean.
    cairo_debug_reset_static_data();
    FcFini();
    return 0;
}
