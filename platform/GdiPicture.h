// Pictures of the GDI: logical palettes selected and realised in a context, DIBs read into and
// out of bitmaps (1, 4, 8, 16, 24 and 32 bits; BI_BITFIELDS masks), device bitmaps made from
// DIBs (the display has 32 bits per pixel: rows of blue, green, red, unused, top down), and
// icons made of colour pixels and a 1-bit mask. Each is an object of the GDI handle table
// (GdiObject.h); tests read them back through the GDI_* accessors.
#pragma once
#include "DeviceContext.h"
#include "Gdi.h"
#include "GdiDraw.h"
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
constexpr BYTE PC_RESERVED = 0x1;
constexpr BYTE PC_EXPLICIT = 0x2;
constexpr BYTE PC_NOCOLLAPSE = 0x4;
constexpr UINT DI_MASK = 1;
constexpr UINT DI_IMAGE = 2;
constexpr UINT DI_NORMAL = 3;

constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b)
{
    return 0x02000000 | RGB(r, g, b);
}
constexpr COLORREF PALETTEINDEX(WORD index)
{
    return 0x01000000 | index;
}

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
static_assert(sizeof(ICONINFO) == (sizeof(void*) == 8 ? 32 : 20));

// What GetObjectW tells of a bitmap. bmBits stays null: the pixels are read with GetDIBits.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == (sizeof(void*) == 8 ? 32 : 24));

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
    int32_t shared;     // LoadIconW's: DestroyIcon leaves it to its module
};

extern "C" {
// 1 to 256 entries, version 0x300; null for anything else.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// The palette the context held before, or null for a missing context or palette.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// The entries mapped into the display's palette, or GDI_ERROR without a selected palette.
UINT RealizePalette(HDC dc);
// The index of the entry nearest the colour, or CLR_INVALID for a missing palette.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
// Copies count entries from start; the number copied (entries null: the palette's size).
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
// A display-format bitmap of the header's size; with CBM_INIT its pixels are the DIB's
// converted through its colour table (DIB_RGB_COLORS) or the context's palette (DIB_PAL_COLORS).
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// Writes scan lines start .. start + lines of the DIB (counted from its bottom row when it is
// bottom-up) into the bitmap, converted to its format; the lines written, 0 on failure.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// With bits null: fills the header (size, bit count when 0, image size) and, for 8 bits or
// fewer, the colour table, and answers non-zero. Otherwise writes scan lines start .. start +
// lines in the header's format (1, 4, 8, 24 or 32 bits; 8 bits take the bitmap's table when it
// has 8 bits, else a table of 256 colours holding black and white) and answers the lines.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
// Copies the DIB's source rectangle (y from the DIB's bottom when it is bottom-up) onto the
// context's destination rectangle with the raster operation, nearest pixel; the lines drawn, 0
// on failure.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int sourceWidth, int sourceHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
// CLR_INVALID outside the clip or for a context without pixels.
COLORREF GetPixel(HDC dc, int x, int y);
// Copies up to count bytes of the bitmap's rows (top down); the bytes copied, 0 on failure.
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
// width and height 1 to 256, one plane; colour rows of bitsPixel bits (1, 24 or 32) and mask
// rows of 1 bit, each row padded to 32 bits as the display's bitmaps keep them; both top down.
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE* andBits,
                 const BYTE* xorBits);
// An icon from a 1-bit mask bitmap and a colour bitmap of the same size (copies of both).
HICON CreateIconIndirect(const ICONINFO* info);
// New bitmaps the caller deletes: the mask (1-bit device bitmap) and the colours (32 bits).
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// The mask ANDed then the colours XORed at x, y, stretched to width x height (0: the icon's).
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH brush, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DestroyIcon(HICON icon);
// The object's description: a bitmap's BITMAP, a font's LOGFONTW (a smaller buffer takes its
// first size bytes, at least the 28 before the face name), a palette's entry count as a WORD.
// With a null buffer the bytes it needs; else the bytes written. 0 for a stale handle, another
// kind, or a buffer too small.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
}

// The live records of handles, or null; valid while the caller holds the GDI lock.
GdiPalette* GDI_Palette(HPALETTE palette);
GdiIcon* GDI_Icon(HICON icon);
GdiBitmap* GDI_Bitmap(HBITMAP bitmap);
