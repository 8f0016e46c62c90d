// Option pictures by value: the picture callbacks (builders of a one-item list) of controls that
// show the bitmap belonging to the current value of their active item. Two-column tables map a
// value to a bitmap; three-column ones to a portrait and a landscape bitmap by orientation (7).
// No row, no control record or no value: 6.
#pragma once
#include "bmp_Control.h"

struct PictureMapRow {
    WORD value;
    DWORD bitmapId;
};
struct OrientedPictureRow {
    WORD value;
    DWORD portrait;
    DWORD landscape;
};

// The bitmap of the value, or 0.
DWORD pic_FindPictureId(const PictureMapRow* rows, LONG count, WORD value);
DWORD pic_FindOrientedPictureId(const OrientedPictureRow* rows, LONG count, WORD value, LONG orientation);

int pic_ValuePicture3499(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture3465(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePictureColourMode(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture2233A(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture2233B(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture2234(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture2234Alt(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture2235(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture2236(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture3772(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture3836(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture4917(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture3838(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture3850(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
int pic_ValuePicture3851(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
