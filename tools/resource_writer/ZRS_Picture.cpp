/*
 * Serialises a picture held in memory as a BMP file or a one-image icon file, numbers low byte
 * first. Both writers work out the sizes first, because the headers state them ahead of the data,
 * then write their own file header and have putDib append the rest. The icon writer adds a one-bit
 * mask after the colour rows. Callers must supply height full rows of pixels and, for an icon,
 * width times height mask bytes.
 */
#include "ZRS_Picture.h"

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Rounds a row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 12 bytes, 3 of them
// padding.
size_t strideOf(int width, int bits)
{
    return (static_cast<size_t>(width) * bits + 31) / 32 * 4;
}

// Counts entries, not bytes; each takes 4 bytes in the file.
size_t tableSize(const ZrsPicture& p)
{
    return p.bits == 8 ? (p.countColours ? p.palette.size() : 256) : 0;
}

// Info header (height as given), colour table and rows bottom up.
void putDib(std::vector<uint8_t>& out, const ZrsPicture& p, int32_t headerHeight, uint32_t imageBytes)
{
    put32(out, 40);
    put32(out, static_cast<uint32_t>(p.width));
    put32(out, static_cast<uint32_t>(headerHeight));
    put16(out, 1);
    put16(out, static_cast<uint32_t>(p.bits));
    put32(out, 0);  // BI_RGB
    put32(out, imageBytes);
    put32(out, 3780);  // 96 dots an inch
    put32(out, 3780);
    put32(out, p.bits == 8 && p.countColours ? static_cast<uint32_t>(p.palette.size()) : 0);
    put32(out, 0);
    for (size_t i = 0; i < tableSize(p); ++i) {
        // With countColours off the table has 256 entries, so those past the palette's end are
        // written black.
        const uint32_t c = i < p.palette.size() ? p.palette[i] : 0;
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(0);
    }
    const size_t stride = strideOf(p.width, p.bits), rowBytes = static_cast<size_t>(p.width) * p.bits / 8;
    for (int y = p.height - 1; y >= 0; --y) {
        const size_t at = static_cast<size_t>(y) * rowBytes;
        out.insert(out.end(), p.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                   p.pixels.begin() + static_cast<std::ptrdiff_t>(at + rowBytes));
        out.insert(out.end(), stride - rowBytes, 0);
    }
}

}

std::vector<uint8_t> ZRS_BmpFile(const ZrsPicture& p)
{
    const uint32_t image = static_cast<uint32_t>(strideOf(p.width, p.bits) * p.height);
    const uint32_t offset = static_cast<uint32_t>(14 + 40 + 4 * tableSize(p));
    std::vector<uint8_t> out{'B', 'M'};
    put32(out, offset + image);
    put32(out, 0);
    put32(out, offset);
    putDib(out, p, p.height, image);
    return out;
}

std::vector<uint8_t> ZRS_IcoFile(const ZrsPicture& p, const std::vector<uint8_t>& mask)
{
    const size_t maskStride = strideOf(p.width, 1);
    const uint32_t colourBytes = static_cast<uint32_t>(strideOf(p.width, p.bits) * p.height);
    const uint32_t size = static_cast<uint32_t>(40 + 4 * tableSize(p) + colourBytes + maskStride * p.height);
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    // A width or height of 256 becomes 0 in this byte, which the icon format reads as 256.
    out.push_back(static_cast<uint8_t>(p.width));
    out.push_back(static_cast<uint8_t>(p.height));
    out.push_back(0);  // colours: 0 for 256 or more
    out.push_back(0);
    put16(out, 1);
    put16(out, static_cast<uint32_t>(p.bits));
    put32(out, size);
    put32(out, 6 + 16);
    // The height is doubled because an icon's header counts the colour rows and the mask rows
    // together.
    putDib(out, p, 2 * p.height, colourBytes + static_cast<uint32_t>(maskStride * p.height));
    for (int y = p.height - 1; y >= 0; --y)
        for (size_t b = 0; b < maskStride; ++b) {
            // The leftmost pixel takes the highest bit: x = 9 sets 0x40 in byte 1. Bits past the
            // width stay 0.
            uint8_t bits = 0;
            for (int k = 0; k < 8; ++k) {
                const size_t x = b * 8 + static_cast<size_t>(k);
                if (x < static_cast<size_t>(p.width) && mask[static_cast<size_t>(y) * p.width + x] != 0)
                    bits |= static_cast<uint8_t>(0x80 >> k);
            }
            out.push_back(bits);
        }
    return out;
}
