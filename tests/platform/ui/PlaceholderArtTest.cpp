#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Dialog.h"
#include "Loader.h"
#include "Path.h"
#include "ResourceImages.h"
#include "support/MagickReferee.h"

namespace {

// What ImageMagick reads of a picture: "WIDTH HEIGHT CLASS ENTRIES", ENTRIES the size of its
// colour map (0 without one), and " alpha" when it has a transparent part.
std::string identify(const std::string& path)
{
    const std::string command = "identify -verbose " + path + " 2>/dev/null";
    std::string width, height, cls, entries = "0", alpha;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
                line.pop_back();
            const auto value = [&](const char* key) {
                const size_t at = line.find(key);
                return at == std::string::npos ? std::string() : line.substr(at + std::strlen(key));
            };
            if (line.starts_with("  Geometry: ") && width.empty()) {
                const std::string g = value("Geometry: ");
                width = g.substr(0, g.find('x'));
                height = g.substr(g.find('x') + 1, g.find('+') - g.find('x') - 1);
            } else if (line.starts_with("  Class: ")) {
                cls = value("Class: ");
            } else if (line.starts_with("  Colormap entries: ")) {
                entries = value("Colormap entries: ");
            } else if (line.starts_with("  Alpha: ")) {
                alpha = " alpha";
            }
        }
        pclose(p);
    }
    return width + " " + height + " " + cls + " " + entries + alpha;
}

std::vector<uint8_t> bytesOf(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

uint32_t at32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

TEST(PlaceholderArtTest, ImageMagickReadsEachPictureAtTheSizeAndDepthThePagesComputeWith)
{
    struct Row {
        const char* file;
        const char* identified;
        int bits;
        uint32_t coloursUsed;    // biClrUsed
    };
    const Row rows[] = {
        {"bitmap_530.bmp", "110 155 DirectClass 0", 24, 0},
        {"bitmap_529.bmp", "155 110 DirectClass 0", 24, 0},
        {"bitmap_373.bmp", "128 64 PseudoClass 256", 8, 256},
        {"bitmap_374.bmp", "8 8 PseudoClass 256", 8, 0},
        {"bitmap_5359.bmp", "30 22 PseudoClass 256", 8, 0},
        {"bitmap_5360.bmp", "30 22 PseudoClass 256", 8, 0},
    };
    for (const Row& r : rows) {
        std::string path = ZEPH_ART_DIR "/";
        path += r.file;
        EXPECT_EQ(identify(path), r.identified) << r.file;
        const std::vector<uint8_t> b = bytesOf(path);
        ASSERT_GE(b.size(), 54u) << r.file;
        EXPECT_EQ(b[14 + 14], r.bits) << r.file;
        EXPECT_EQ(at32(b, 14 + 32), r.coloursUsed) << r.file;
        // An 8-bit picture carries all 256 entries whether biClrUsed counts them or not.
        if (r.bits == 8) {
            EXPECT_EQ(at32(b, 10), 14u + 40 + 256 * 4) << r.file;
        }
    }
    // Icons: 32 x 32 with a mask (ImageMagick reads the transparent part as alpha).
    for (int id : {252, 253, 384, 859, 1011, 1012, 1508, 1531}) {
        std::string path = ZEPH_ART_DIR "/icon_";
        path += std::to_string(id) + ".ico";
        EXPECT_EQ(identify(path), "32 32 DirectClass 0 alpha") << id;
    }
}

TEST(PlaceholderArtTest, TheResourceFileServesThePicturesAndTemplates)
{
    HMODULE module = LoadLibraryExW(PLT_HostPathToWindows(ZEPHRES_PATH).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HBITMAP portrait = LoadBitmapW(module, MAKEINTRESOURCEW(530));
    ASSERT_NE(portrait, nullptr);
    {
        GdiLock lock;
        const GdiBitmap* b = GDI_Bitmap(portrait);
        EXPECT_EQ(b->width, 110);
        EXPECT_EQ(b->height, 155);
        // The key colour fills the corner; the paper starts two pixels in.
        const BYTE* corner = b->bits + (b->topDown ? 0 : static_cast<size_t>(b->height - 1) * b->stride);
        EXPECT_EQ(RGB(corner[2], corner[1], corner[0]), RGB(255, 0, 255));
        // Inside its edge the paper is blank: the overlay preview's stamp is all that shows on it.
        int marked = 0;
        for (int y = 3; y < 2 + 151 - 1; ++y) {
            const BYTE* row = b->bits + static_cast<size_t>(b->topDown ? y : b->height - 1 - y) * b->stride;
            const int bytes = b->bitCount / 8;
            for (int x = 3; x < 2 + 106 - 1; ++x) {
                const BYTE* p = row + bytes * x;
                marked += RGB(p[2], p[1], p[0]) != RGB(255, 255, 255) ? 1 : 0;
            }
        }
        EXPECT_EQ(marked, 0);
    }
    DeleteObject(portrait);
    // An option icon fills its cell; a list's state icon only the top-left 16 x 16 of it, which an
    // entry's height shows. A clear pixel is masked and black, so drawing leaves the screen as it was.
    struct IconRow {
        int id;
        int side;
    } icons[] = {{1011, 32}, {1508, 32}, {859, 16}, {252, 16}};
    std::vector<HICON> loaded;
    for (const IconRow& r : icons) {
        HICON icon = LoadIconW(module, MAKEINTRESOURCEW(r.id));
        ASSERT_NE(icon, nullptr) << r.id;
        loaded.push_back(icon);
        GdiLock lock;
        const GdiIcon* i = GDI_Icon(icon);
        ASSERT_NE(i, nullptr);
        const auto colourAt = [i](int x, int y) {
            const BYTE* p = i->colour + y * i->stride + x * (i->bitCount / 8);
            return RGB(p[2], p[1], p[0]);
        };
        const auto clearAt = [i](int x, int y) { return (i->mask[y * i->maskStride + x / 8] >> (7 - x % 8) & 1) != 0; };
        EXPECT_TRUE(clearAt(0, 0)) << r.id;
        EXPECT_EQ(colourAt(0, 0), RGB(0, 0, 0)) << r.id;
        EXPECT_FALSE(clearAt(r.side / 2, r.side / 2)) << r.id;
        EXPECT_NE(colourAt(r.side / 2, r.side / 2), RGB(0, 0, 0)) << r.id;
        if (r.side < 32) {
            EXPECT_TRUE(clearAt(r.side + 4, r.side / 2)) << r.id;
            EXPECT_TRUE(clearAt(16, 16)) << r.id;
        }
    }
    // Icons of a module are shared: destroying one leaves it alive until the module goes.
    for (HICON icon : loaded)
        EXPECT_TRUE(DestroyIcon(icon));
    {
        GdiLock lock;
        for (HICON icon : loaded)
            EXPECT_NE(GDI_Icon(icon), nullptr);
    }
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(510), RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(529), RT_BITMAP), nullptr);
    // The layout dialog's template shares the id with the landscape paper: kinds do not mix.
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(529), RT_DIALOG), nullptr);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(529), RT_ICON), nullptr);
    FreeLibrary(module);
    GdiLock lock;
    for (HICON icon : loaded)
        EXPECT_EQ(GDI_Icon(icon), nullptr) << "the module's release destroys its shared icons";
}

// Every picture the pages choose by an option's value is in the resource file, ImageMagick reads
// its file, it shows a drawing (not the bare key colour or paper), and no two values of one
// option share a picture. The ids are the pages' tables: value by value, portrait before
// landscape where the orientation chooses.
TEST(PlaceholderArtTest, EachOptionsPicturesAreDrawingsThatTellItsValuesApart)
{
    struct Option {
        const char* name;
        std::vector<int> ids;
    };
    std::vector<int> staples{5363}, punches{5383}, layout;
    for (int n = 0; n < 16; ++n)
        staples.push_back(5364 + n);
    staples.insert(staples.end(), {5380, 5381, 5382});
    for (int n = 0; n < 8; ++n)
        punches.push_back(5384 + n);
    punches.push_back(5392);
    for (int id = 5410; id <= 5645; ++id)
        if (id < 5515 || id > 5546)
            layout.push_back(id);
    const Option options[] = {
        {"duplex", {5358, 5646, 5359, 5360, 5361, 5362}},
        {"colour mode", {5314, 5315, 5316}},
        {"staple", staples},
        {"punch", punches},
        {"job type", {5352, 5353, 5354, 5355, 5356, 5357}},
        {"print mode", {5341, 5342, 5343, 5344, 5345, 5346, 5347, 5348, 5349}},
        {"print mode, other page", {5400, 5401, 5402, 5403, 5404, 5405, 5406, 5407, 5408}},
        {"colour processing", {5317, 5318, 5399, 5320}},
        {"processing option", {5321, 5322, 5323, 5324, 5325, 5327, 5329, 5330}},
        {"halftone", {5334, 5337, 5338, 5339, 5340}},
        {"output bin, feature on", {5648, 5647}},
        {"output bin, feature off", {5649, 5650}},
        {"tray by paper or name, feature on", {5663, 5662}},
        {"tray by paper or name, feature off", {5664, 5665}},
        {"finisher bin", {5393, 5394, 5395, 5396, 5397, 5398}},
        {"wizard finishing", {5657, 5659, 5660}},
        {"layout preview", layout},
        {"adjustment scales", {5138, 5139, 5140}},
    };
    HMODULE module = LoadLibraryExW(PLT_HostPathToWindows(ZEPHRES_PATH).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    ScratchDir dir;
    for (const Option& o : options) {
        SCOPED_TRACE(o.name);
        std::vector<std::vector<uint8_t>> seen;
        for (int id : o.ids) {
            EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP), nullptr) << id;
            int width = 0, height = 0;
            const std::string file = std::string(ZEPH_ART_DIR "/bitmap_") + std::to_string(id) + ".bmp";
            const std::vector<uint8_t> rgb = MagickReadRgb(dir, file, &width, &height);
            ASSERT_FALSE(rgb.empty()) << id;
            // Pixels neither the key colour nor white nor the dialog's face: what was drawn.
            int drawn = 0;
            for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
                const uint32_t p = rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
                drawn += p != 0xFF00FF && p != 0xFFFFFF && p != 0xD4D0C8 ? 1 : 0;
            }
            EXPECT_GT(drawn, width * height / 20) << id << " is mostly bare";
            for (size_t i = 0; i < seen.size(); ++i)
                EXPECT_NE(seen[i], rgb) << id << " looks as " << o.ids[i];
            seen.push_back(rgb);
        }
    }
    FreeLibrary(module);
}
