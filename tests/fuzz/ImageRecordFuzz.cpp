// libFuzzer target of the image calls: the input's first 32 bytes are an image call's fields
// (size, colour space, depths, order, palette, mask, matrix), the rest its palette, mask and
// pixels, each as long as the fields say or as the input has. Sizes are held to 128 pixels a
// side so that one input stays quick.
#include <cstdint>
#include <vector>

#include "FuzzJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in{data, size};
    const uint16_t width = uint16_t(1 + in.u8() % 128), height = uint16_t(1 + in.u8() % 128);
    const uint16_t space = in.u8(), depth = in.u8(), dataDepth = in.u8(), order = in.u8();
    const uint16_t entries = in.u16();
    const uint32_t paletteBytes = in.u16();
    const int32_t mask = in.u8() % 3, polarity = in.u8() % 3, image = in.u8() % 3;
    const uint16_t compression = in.u8();
    // A scale of 1/16 to 16 each way, signed: turned, mirrored, sheared or collapsed.
    const float a = float(int8_t(in.u8())) / 16.0f, b = float(int8_t(in.u8())) / 16.0f;
    const float c = float(int8_t(in.u8())) / 16.0f, d = float(int8_t(in.u8())) / 16.0f;
    const float x = in.coordinate(), y = in.coordinate();
    const uint32_t imageSize = in.u16();
    const uint32_t maskSize = in.u16();
    in.at = 32;
    std::vector<uint8_t> palette = in.bytes(paletteBytes);
    palette.resize(paletteBytes, 0);
    std::vector<uint8_t> maskBits = in.bytes(maskSize);
    maskBits.resize(maskSize, 0);
    std::vector<uint8_t> pixels = in.bytes(imageSize);
    pixels.resize(imageSize, 0);

    FuzzJob& job = FuzzSharedPage(512, 512);
    const SjEntries& hb = job.hb();
    // The data the call names must be as long as it says: that is the caller's side of it.
    (void)hb.DrawImage(job.handle(), x, y, a, b, c, d, 0.0f, 0.0f, width, height, mask, polarity, maskSize, image,
                       space, depth, entries, paletteBytes, palette.empty() ? nullptr : palette.data(), order,
                       dataDepth, compression, imageSize, maskBits.empty() ? nullptr : maskBits.data(),
                       pixels.empty() ? nullptr : pixels.data(), nullptr);
    if (maskSize >= size_t((width + 7) / 8) * height)
        (void)hb.DrawImageMask(job.handle(), x, y, a, b, c, d, 0.0f, 0.0f, width, height, polarity, maskSize,
                               maskBits.data());
    job.endPage();
    return 0;
}
