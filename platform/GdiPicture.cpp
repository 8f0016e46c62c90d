#include "GdiPicture.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr WORD kPaletteVersion = 0x300;
constexpr int kIconLimit = 256;

void destroyPalette(GdiObject* object)
{
    delete reinterpret_cast<GdiPalette*>(object);
}

void destroyIcon(GdiObject* object)
{
    auto* icon = reinterpret_cast<GdiIcon*>(object);
    std::free(icon->colour);
    std::free(icon->mask);
    delete icon;
}

int32_t strideOf(int32_t width, int32_t bits)
{
    return (width * bits + 31) / 32 * 4;
}

// The colour of pixel x of a DIB row through the table.
RGBQUAD pixelOf(const BYTE* row, int32_t x, int bits, const RGBQUAD* table, DWORD tableSize)
{
    if (bits == 24)
        return RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    DWORD index = 0;
    if (bits == 8)
        index = row[x];
    else if (bits == 4)
        index = (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
    else
        index = (row[x / 8] >> (7 - x % 8)) & 1;
    return index < tableSize ? table[index] : RGBQUAD{0, 0, 0, 0};
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (palette == nullptr || palette->palVersion != kPaletteVersion || palette->palNumEntries == 0 ||
        palette->palNumEntries > 256)
        return nullptr;
    auto* record = new (std::nothrow) GdiPalette{};
    if (record == nullptr)
        return nullptr;
    record->base = {destroyPalette, GDI_KIND_PALETTE, GDI_SELECT_PALETTE, 0, 0};
    record->count = palette->palNumEntries;
    std::memcpy(record->entries, palette->palPalEntry, sizeof(PALETTEENTRY) * palette->palNumEntries);
    return GDI_AddObject(&record->base);
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL)
{
    GdiLock lock;
    if (GDI_LookUpObject(palette, GDI_KIND_PALETTE) == nullptr)
        return nullptr;
    return SelectObject(dc, palette);
}

UINT RealizePalette(HDC dc)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    if (context == nullptr)
        return GDI_ERROR;
    const GdiPalette* palette = GDI_Palette(context->selected[GDI_SELECT_PALETTE]);
    return palette != nullptr ? static_cast<UINT>(palette->count) : GDI_ERROR;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (header == nullptr || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN ||
        header->biWidth > 0x8000 || (dc != nullptr && GDI_Context(dc) == nullptr))
        return nullptr;
    const int32_t width = header->biWidth;
    const int32_t height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    if (height > 0x8000)
        return nullptr;
    const BITMAPINFOHEADER* source = nullptr;
    if ((init & CBM_INIT) != 0) {
        source = info != nullptr ? &info->bmiHeader : nullptr;
        if (source == nullptr || bits == nullptr || usage != DIB_RGB_COLORS || source->biCompression != BI_RGB ||
            source->biPlanes != 1 || source->biWidth != width ||
            (source->biBitCount != 1 && source->biBitCount != 4 && source->biBitCount != 8 &&
             source->biBitCount != 24))
            return nullptr;
    }
    // The display's format: a top-down DIB section of 24 bits per pixel.
    BITMAPINFO display{};
    display.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, kDisplayBitsPerPixel, BI_RGB,
                                         0, 0, 0, 0, 0};
    void* pixels = nullptr;
    HBITMAP handle = CreateDIBSection(dc, &display, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (handle == nullptr)
        return nullptr;
    GdiLock lock;
    GdiBitmap* bitmap = GDI_Bitmap(handle);
    if (source != nullptr) {
        const int sourceBits = source->biBitCount;
        const DWORD tableSize = sourceBits == 24 ? 0 : source->biClrUsed != 0 ? source->biClrUsed : 1u << sourceBits;
        const RGBQUAD* table = info->bmiColors;
        const int32_t sourceStride = strideOf(width, sourceBits);
        const int32_t sourceRows = source->biHeight < 0 ? -source->biHeight : source->biHeight;
        const bool sourceTopDown = source->biHeight < 0;
        for (int32_t y = 0; y < height && y < sourceRows; ++y) {
            // Row y from the top of the picture.
            const int32_t stored = sourceTopDown ? y : sourceRows - 1 - y;
            const BYTE* row = static_cast<const BYTE*>(bits) + static_cast<size_t>(stored) * sourceStride;
            BYTE* out = bitmap->bits + static_cast<size_t>(y) * bitmap->stride;
            for (int32_t x = 0; x < width; ++x) {
                const RGBQUAD c = pixelOf(row, x, sourceBits, table, tableSize);
                out[3 * x] = c.rgbBlue;
                out[3 * x + 1] = c.rgbGreen;
                out[3 * x + 2] = c.rgbRed;
            }
        }
    }
    return handle;
}

LONG GetBitmapBits(HBITMAP handle, LONG count, void* bits)
{
    GdiLock lock;
    const GdiBitmap* bitmap = GDI_Bitmap(handle);
    if (bitmap == nullptr || bits == nullptr || count <= 0)
        return 0;
    const LONG total = bitmap->stride * bitmap->height;
    const LONG copied = count < total ? count : total;
    if (bitmap->topDown) {
        std::memcpy(bits, bitmap->bits, static_cast<size_t>(copied));
    } else {
        for (LONG at = 0; at < copied; at += bitmap->stride) {
            const int32_t y = at / bitmap->stride;
            const LONG n = copied - at < bitmap->stride ? copied - at : bitmap->stride;
            std::memcpy(static_cast<BYTE*>(bits) + at,
                        bitmap->bits + static_cast<size_t>(bitmap->height - 1 - y) * bitmap->stride, static_cast<size_t>(n));
        }
    }
    return copied;
}

HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE* andBits,
                 const BYTE* xorBits)
{
    if (width <= 0 || height <= 0 || width > kIconLimit || height > kIconLimit || planes != 1 ||
        (bitsPixel != 1 && bitsPixel != 24) || andBits == nullptr || xorBits == nullptr)
        return nullptr;
    auto* icon = new (std::nothrow) GdiIcon{};
    if (icon == nullptr)
        return nullptr;
    icon->base = {destroyIcon, GDI_KIND_ICON, GDI_SELECT_NONE, 0, 0};
    icon->width = width;
    icon->height = height;
    icon->bitCount = bitsPixel;
    icon->stride = strideOf(width, bitsPixel);
    icon->maskStride = strideOf(width, 1);
    const size_t colourBytes = static_cast<size_t>(icon->stride) * height;
    const size_t maskBytes = static_cast<size_t>(icon->maskStride) * height;
    icon->colour = static_cast<BYTE*>(std::malloc(colourBytes));
    icon->mask = static_cast<BYTE*>(std::malloc(maskBytes));
    if (icon->colour == nullptr || icon->mask == nullptr) {
        destroyIcon(&icon->base);
        return nullptr;
    }
    std::memcpy(icon->colour, xorBits, colourBytes);
    std::memcpy(icon->mask, andBits, maskBytes);
    return GDI_AddObject(&icon->base);
}

BOOL DestroyIcon(HICON icon)
{
    return GDI_RemoveObject(icon, GDI_KIND_ICON) ? TRUE : FALSE;
}

GdiPalette* GDI_Palette(HPALETTE palette)
{
    return reinterpret_cast<GdiPalette*>(GDI_LookUpObject(palette, GDI_KIND_PALETTE));
}

GdiIcon* GDI_Icon(HICON icon)
{
    return reinterpret_cast<GdiIcon*>(GDI_LookUpObject(icon, GDI_KIND_ICON));
}

GdiBitmap* GDI_Bitmap(HBITMAP bitmap)
{
    return reinterpret_cast<GdiBitmap*>(GDI_LookUpObject(bitmap, GDI_KIND_BITMAP));
}
