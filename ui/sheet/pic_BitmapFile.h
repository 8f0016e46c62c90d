// BMP files the user picks for a bitmap overlay: read into one movable global block (the
// 40-byte header, the masks of a bit-field image, the colour table, the padded rows), turned to
// grey on the way when the preview asks for it, and drawn stretched onto a context.
#pragma once
#include "DeviceContext.h"
#include "WinTypes.h"

// Messages of a file that cannot be read (caption kPicStringFileCaption).
constexpr UINT kPicStringBadBitmap = 9363;
constexpr UINT kPicStringNotBitmap = 9364;
constexpr UINT kPicStringFileCaption = 9365;
// The largest pixel block read: an A3 page at 600 dots per inch in 24 bits fits.
constexpr DWORD kPicLargestPixels = 256u << 20;

// The process-wide grey-mode switch that the preview sets before it reads a file.
void pic_SetGreyMode(int on);
int pic_GetGreyMode();

// The DIB of a BMP file (40-byte or 12-byte core header; 1, 4, 8, 16, 24 or 32 bits; BI_RGB, or
// BI_BITFIELDS with 16 and 32 bits). Null after message 9364 (no such file, no "BM") or 9363
// (anything else wrong); each shown once for the same file in a row.
HGLOBAL pic_ReadBitmapFile(LPCWSTR path, HWND owner);

// The header, the start of the colour table (or masks) and of the pixels of a locked DIB block
// of size bytes; false when the block does not hold what its header says.
struct PicDibParts {
    const BITMAPINFO* info;
    const BYTE* bits;
    DWORD stride;
    DWORD rows;
};
bool pic_DibParts(const void* block, SIZE_T size, PicDibParts* parts);

// StretchDIBits of the DIB's source rectangle onto the destination (DIB_RGB_COLORS); a null DIB
// paints the destination with PatBlt and the raster operation. The lines drawn (PatBlt: 1), 0
// on failure.
int pic_DrawDib(HDC dc, const RECT* destination, HGLOBAL dib, const RECT* source, DWORD rop);

// The grey step on a DIB block's colour table and pixels, as pic_ReadBitmapFile runs it in grey
// mode: a table entry or a 24-bit pixel takes ((R + B) x 85 + G x 86) >> 8 in all three; masked
// pixels the rounded mean of their components' fractions. false for a block pic_DibParts refuses.
bool pic_GreyDib(void* block, SIZE_T size);
