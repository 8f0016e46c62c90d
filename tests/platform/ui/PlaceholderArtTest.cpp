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
        {"bitmap_5359.bmp", "110 155 PseudoClass 256", 8, 0},
        {"bitmap_5360.bmp", "155 110 PseudoClass 256", 8, 0},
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
    }
    DeleteObject(portrait);
    // An option icon fills its cell; a list's state icon only the top-left 16 x 16 of it, which an
    // entry's height shows. A clear pixel is masked and black, so drawing leaves the screen as it was.
    struct IconRow {
        int id;
        int side;
    } icons[] = {{1011, 32}, {859, 16}, {252, 16}};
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
