// Pictures of the GDI: logical palettes selected and realised in a context, device-dependent
// bitmaps made from DIBs (the display has 24 bits per pixel: rows of blue, green, red, top
// down), and icons made of colour pixels and a 1-bit mask. Each is an object of the GDI handle
// table (GdiObject.h); tests read them back through the GDI_* accessors.
#pragma once
#include "DeviceContext.h"
#include "Gdi.h"
#include "GdiObject.h"
#include "WinTypes.h"

using HPALETTE = void*;
using HICON = void*;
using HINSTANCE = void*;

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
static_assert(sizeof(LOGPALETTE) == 8);

struct BITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);

struct RGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
};
static_assert(sizeof(RGBTRIPLE) == 3);

constexpr DWORD CBM_INIT = 0x4;
constexpr int32_t GDI_SELECT_PALETTE = 2;
constexpr int kDisplayBitsPerPixel = 24;

struct GdiPalette {
    GdiObject base;
    int32_t count;
    PALETTEENTRY entries[256];
};

struct GdiIcon {
    GdiObject base;
    int32_t width;
    int32_t height;
    int32_t bitCount; // of the colour pixels
    int32_t stride;     // bytes per colour row
    int32_t maskStride; // bytes per mask row
    BYTE* colour;       // rows top down
    BYTE* mask;         // 1 bit per pixel, top down
};

extern "C" {
// 1 to 256 entries, version 0x300; null for anything else.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// The palette the context held before, or null for a missing context or palette.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// The entries mapped into the display's palette, or GDI_ERROR without a selected palette.
UINT RealizePalette(HDC dc);
// A display-format bitmap of the header's size; with CBM_INIT its pixels are the DIB's (1, 4, 8
// or 24 bits per pixel, BI_RGB, DIB_RGB_COLORS) converted through its colour table.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// Copies up to count bytes of the bitmap's rows (top down); the bytes copied, 0 on failure.
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
// width and height 1 to 256, one plane; colour rows of bitsPixel bits (1 or 24) and mask rows of
// 1 bit, each row padded to 32 bits as the display's bitmaps keep them; both top down.
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE* andBits,
                 const BYTE* xorBits);
BOOL DestroyIcon(HICON icon);
}

// The live records of handles, or null; valid while the caller holds the GDI lock.
GdiPalette* GDI_Palette(HPALETTE palette);
GdiIcon* GDI_Icon(HICON icon);
GdiBitmap* GDI_Bitmap(HBITMAP bitmap);
