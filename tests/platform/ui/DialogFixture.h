// The dialog tests' resource module: the templates and strings of
// tests/platform/fixtures/dialogs/dialogs.zrc and the pictures they name, drawn here into a
// scratch folder and found through the writer's include folders, written as a resource file and
// loaded as data.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Dialog.h"
#include "Loader.h"
#include "Path.h"
#include "ZRS_Picture.h"
#include "ZRS_Writer.h"
#include "support/ScratchDir.h"

namespace uitest {

constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kBlue = 0x0000FF;
// paper.bmp: 40 x 30, magenta with a blue block at columns 10-29, rows 8-21.
inline ZrsPicture paperPicture()
{
    ZrsPicture p{40, 30, 24, {}, true, {}};
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t c = x >= 10 && x < 30 && y >= 8 && y < 22 ? kBlue : kMagenta;
            p.pixels.insert(p.pixels.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)});
        }
    return p;
}

// sample256.bmp: 16 x 4 at 8 bits with 256 colours (entry i is red i, blue 255 - i); pixel x, y
// takes entry 16 y + x.
inline ZrsPicture samplePicture()
{
    ZrsPicture p{16, 4, 8, {}, true, {}};
    for (uint32_t i = 0; i < 256; ++i)
        p.palette.push_back(i << 16 | (255 - i));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            p.pixels.push_back(static_cast<uint8_t>(16 * y + x));
    return p;
}

// state.ico: 32 x 32, a red square at 8-23 with everything else transparent.
inline std::vector<uint8_t> stateIcon()
{
    ZrsPicture p{32, 32, 24, {}, true, {}};
    std::vector<uint8_t> mask;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool in = x >= 8 && x < 24 && y >= 8 && y < 24;
            p.pixels.insert(p.pixels.end(), {0, 0, static_cast<uint8_t>(in ? 255 : 0)});
            mask.push_back(in ? 0 : 1);
        }
    return ZRS_IcoFile(p, mask);
}

inline bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

struct DialogModule {
    // sourceName: a resource source of the dialogs folder.
    explicit DialogModule(const char* sourceName = "dialogs.zrc")
    {
        const std::string folder = ZEPH_PLATFORM_FIXTURES "/dialogs";
        std::ifstream in(folder + "/" + sourceName, std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<ZrsItem> items;
        std::vector<uint8_t> bytes;
        std::string error;
        const bool drawn = writeBytes(dir.path("paper.bmp"), ZRS_BmpFile(paperPicture())) &&
                           writeBytes(dir.path("sample256.bmp"), ZRS_BmpFile(samplePicture())) &&
                           writeBytes(dir.path("state.ico"), stateIcon());
        if (!drawn || !ZRS_ParseSource(source, folder, {dir.prefix()}, items, error) ||
            !ZRS_Build(items, bytes, error) || !writeBytes(dir.path("dialogs.zrs"), bytes)) {
            ADD_FAILURE() << "the dialog fixture cannot be built: " << error;
            return;
        }
        module = LoadLibraryExW(PLT_HostPathToWindows(dir.path("dialogs.zrs")).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(module, nullptr);
    }
    ~DialogModule()
    {
        if (module != nullptr)
            FreeLibrary(module);
    }
    ScratchDir dir;
    HMODULE module = nullptr;
};

} // namespace uitest
