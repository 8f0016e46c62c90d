// ImageMagick as a referee of pixel layouts: a raw 8-bit image goes out as PGM or PPM, convert
// applies an operation, and the result comes back as bytes.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

inline std::string MagickConvertTool()
{
    std::ifstream real("/usr/bin/convert");
    return real.good() ? "/usr/bin/convert" : "convert";
}

// channels 1 (PGM) or 3 (PPM), the result at depth bits a sample (8 or 16, big-endian); the
// result's bytes, empty on any failure.
inline std::vector<uint8_t> MagickConverted(const ScratchDir& dir, const std::vector<uint8_t>& pixels, int width,
                                            int height, int channels, const std::string& operation, int depth,
                                            int* outWidth, int* outHeight)
{
    const std::string ext = channels == 1 ? ".pgm" : ".ppm";
    const std::string in = dir.path("in" + ext), out = dir.path("out" + ext);
    {
        std::ofstream f(in, std::ios::binary);
        f << (channels == 1 ? "P5" : "P6") << "\n" << width << " " << height << "\n255\n";
        f.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    }
    const std::string command =
        MagickConvertTool() + " " + in + " " + operation + " -depth " + std::to_string(depth) + " " + out;
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream f(out, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    f >> magic >> *outWidth >> *outHeight >> maxValue;
    f.get();
    std::vector<uint8_t> result(size_t(*outWidth) * *outHeight * channels * (depth == 16 ? 2 : 1));
    f.read(reinterpret_cast<char*>(result.data()), std::streamsize(result.size()));
    if (!f || maxValue != (depth == 16 ? 65535 : 255))
        return {};
    return result;
}

// ImageMagick's reading of a picture file as 8-bit RGB, top row first; empty on any failure.
inline std::vector<uint8_t> MagickReadRgb(const ScratchDir& dir, const std::string& file, int* width, int* height)
{
    const std::string out = dir.path("magick-read.ppm");
    if (std::system((MagickConvertTool() + " " + file + " -depth 8 " + out).c_str()) != 0)
        return {};
    std::ifstream f(out, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    f >> magic >> *width >> *height >> maxValue;
    f.get();
    std::vector<uint8_t> rgb(size_t(*width) * *height * 3);
    f.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    return f && magic == "P6" && maxValue == 255 ? rgb : std::vector<uint8_t>{};
}

inline std::vector<uint8_t> MagickRefereed(const ScratchDir& dir, const std::vector<uint8_t>& pixels, int width,
                                           int height, int channels, const std::string& operation, int* outWidth,
                                           int* outHeight)
{
    return MagickConverted(dir, pixels, width, height, channels, operation, 8, outWidth, outHeight);
}

// The same at 16 bits, each sample given back on the 8-bit scale with its fraction.
inline std::vector<double> MagickRefereedFine(const ScratchDir& dir, const std::vector<uint8_t>& pixels, int width,
                                              int height, int channels, const std::string& operation, int* outWidth,
                                              int* outHeight)
{
    const std::vector<uint8_t> wide =
        MagickConverted(dir, pixels, width, height, channels, operation, 16, outWidth, outHeight);
    std::vector<double> result(wide.size() / 2);
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = double(wide[2 * i] << 8 | wide[2 * i + 1]) / 257.0;
    return result;
}
