// Painting lists of bitmaps: each picture copied at its item's place, or with the transparent
// key colour (magenta) showing what lies below, composed off screen and copied in one piece.
#pragma once
#include "bmp_Bitmap.h"

// The background colours bmp_PaintItemList understands beside the button face.
constexpr COLORREF kPicBackgroundPattern = 0x808000;  // the pattern brush of bitmap 374
constexpr COLORREF kPicBackgroundCaptured = 0;         // the control's captured background

// Draws the picture of source (width x height from 0, 0) onto dc at x, y with its key-coloured
// pixels left out. The mask goes through a DIB (two-tone, exact) on targets of 16 and 32 bits and
// through a monochrome bitmap on others. The picture is not changed. FALSE on a GDI failure.
BOOL bmp_DrawTransparent(HDC dc, int x, int y, int width, int height, HDC source);

// Fills the rectangle: the pattern, the captured background of the window (at 0, 0; the button
// face when there is none) or the button face. 0, or 6.
int bmp_PaintBackground(HMODULE resourceModule, HWND window, HDC dc, const RECT* rect, COLORREF colour);

// Paints the list's items in order over the rectangle (off screen first when transparent),
// selecting the palette when one is given; a failed item ends the list. Low 16 bits: 0 painted,
// 1 bad argument, 6 failure.
int bmp_PaintItemList(HMODULE resourceModule, HWND window, HDC dc, const RECT* rect, const BitmapItem* list,
                      HPALETTE palette, BOOL transparent, BOOL paintBackground, COLORREF backgroundColour);
