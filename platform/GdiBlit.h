// Raster operations of the GDI: BitBlt, StretchBlt and PatBlt with every ROP3 code, computed by
// our own loops on the pixel values of the target bitmap (table indexes for 1, 4 and 8 bits,
// blue | green << 8 | red << 16 | unused << 24 for 24 and 32 bits), and the same core for the
// spans of shapes, icons and DIBs drawn by other modules.
#pragma once
#include <cstring>

#include "DeviceContext.h"

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// What the pattern of an operation is: a brush resolved (GdiDraw.h).
struct GdiPaint {
    int32_t style;              // GDI_PAINT_*
    COLORREF colour;            // solid
    const GdiBitmap* pattern;   // pattern: tiled from the target's device origin
};
constexpr int32_t GDI_PAINT_NONE = 0;
constexpr int32_t GDI_PAINT_SOLID = 1;
constexpr int32_t GDI_PAINT_PATTERN = 2;

// The source of a copy: a rectangle of a bitmap in pixels from the top-left of its picture.
struct GdiBlitSource {
    const GdiBitmap* bitmap;
    int32_t left, top, width, height;
    // The source context's background: the colour pixels of it become 1 in a 1-bit device bitmap.
    COLORREF backColour;
    // Colours of a 1-bit device source's 0 and 1 (the target context's text and background).
    COLORREF monoZero, monoOne;
};

// Where an operation lands: the target bitmap, its device rectangle (left, top, right, bottom),
// the clip, and whether the copy runs right to left or bottom to top.
struct GdiBlitTarget {
    GdiBitmap* bitmap;
    const GdiContext* context;  // palette-relative colours; may be null
    int32_t rect[4];
    int32_t clip[4];
    bool flipX, flipY;
};

// A context with the bitmap it draws into (null for a display or printer without a page) and its
// frame; false for a missing context. Valid while the caller holds the GDI lock.
struct GdiPlaced {
    GdiContext* context;
    GdiBitmap* bitmap;
    GdiTarget frame;
};
bool GDI_Place(HDC dc, GdiPlaced* out);

// Runs the raster operation (the ROP3 index, bits 16..23 of the code) over the target rectangle;
// source and paint may be null when the operation reads neither.
void GDI_Blit(const GdiBlitTarget& target, const GdiBlitSource* source, const GdiPaint* paint, uint8_t rop);
// Applies the paint with the operation where mask bytes are non-zero: rows of width bytes at
// device (left, top), clipped.
void GDI_PaintMask(GdiBitmap& bitmap, const GdiContext* context, const int32_t clip[4], int32_t left, int32_t top,
                   int32_t width, int32_t height, const BYTE* mask, int32_t maskStride, const GdiPaint& paint,
                   uint8_t rop);
// The ROP3 index of a pen mix mode (R2_*).
uint8_t GDI_Rop3OfRop2(int rop2);
// The ROP3 formula on 32-bit values: bit i of the index is the result for pattern, source and
// destination bits p s d with i = p·4 + s·2 + d.
inline uint32_t GDI_Rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t out = 0;
    if (rop & 0x01) out |= ~p & ~s & ~d;
    if (rop & 0x02) out |= ~p & ~s & d;
    if (rop & 0x04) out |= ~p & s & ~d;
    if (rop & 0x08) out |= ~p & s & d;
    if (rop & 0x10) out |= p & ~s & ~d;
    if (rop & 0x20) out |= p & ~s & d;
    if (rop & 0x40) out |= p & s & ~d;
    if (rop & 0x80) out |= p & s & d;
    return out;
}

// Pixel x of a row of a bitmap of the depth, as its raw value.
inline uint32_t GDI_ReadPixel(const BYTE* row, int32_t x, int bits)
{
    switch (bits) {
    case 32: {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    case 24:
        return uint32_t{row[3 * x]} | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16;
    case 8:
        return row[x];
    case 4:
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    default:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

inline void GDI_WritePixel(BYTE* row, int32_t x, int bits, uint32_t v)
{
    switch (bits) {
    case 32:
        std::memcpy(row + 4 * x, &v, 4);
        break;
    case 24:
        row[3 * x] = static_cast<BYTE>(v);
        row[3 * x + 1] = static_cast<BYTE>(v >> 8);
        row[3 * x + 2] = static_cast<BYTE>(v >> 16);
        break;
    case 8:
        row[x] = static_cast<BYTE>(v);
        break;
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<BYTE>((row[x >> 1] & ~(0xF << shift)) | (v & 0xF) << shift);
        break;
    }
    default: {
        const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<BYTE>((v & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
    }
    }
}

extern "C" {
// FALSE for a missing context or a missing source context when the operation reads one. A context
// without pixels (display, printer) draws nothing and answers TRUE. Only bits 16..23 of the code
// are read.
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
// Nearest-pixel stretch; negative sizes mirror.
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
                int sourceHeight, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
}
