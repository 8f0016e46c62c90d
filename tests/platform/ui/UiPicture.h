// A window's picture as ImageMagick reads our PNG back: plain 8-bit RGB.
#pragma once
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "DeviceContext.h"
#include "support/MagickReferee.h"
#include "support/ScratchDir.h"

namespace uitest {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    COLORREF at(int x, int y) const
    {
        // Pixels lie row by row at three bytes each, so in a picture 100 wide, (2, 1) starts at
        // byte (1 * 100 + 2) * 3 = 306; x and y must lie inside the picture.
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
    }
};

inline Picture readPng(const ScratchDir& dir, const std::string& png)
{
    Picture p;
    const std::string ppm = dir.path("read.ppm");
    const std::string command = MagickConvertTool() + " " + png + " -depth 8 " + ppm;
    if (std::system(command.c_str()) != 0)
        return p;
    std::ifstream f(ppm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    f >> magic >> p.width >> p.height >> maxValue;
    // One whitespace byte parts the header from the pixels; skipping more could swallow pixel
    // bytes that look like blanks.
    f.get();
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    f.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    // A short read fails the stream, so a cut file yields the empty picture.
    if (!f || magic != "P6" || maxValue != 255)
        return {};
    return p;
}

} // namespace uitest
