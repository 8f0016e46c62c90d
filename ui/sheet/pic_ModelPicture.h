// The printer's own picture from the model file: the data record named by field 1 (the About
// dialog's control 1217) or by field 40 (control 3852), a packed DIB.
#pragma once
#include "bmp_Control.h"

// The builder of control 1217: a one-item list at 0, 0; 5 when the model has no such picture.
int pic_AboutPicture(HMODULE resourceModule, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
// The picture callback of control 3852: the same from field 40, 6 when there is none.
int pic_ModelPicture(HMODULE resourceModule, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
