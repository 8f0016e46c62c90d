// Option pictures: the model file's picture records (kind 9) whose conditions on the current
// settings hold, each a packed DIB placed where the record says. Control 1310 shows only the
// pictures of installed options.
#pragma once
#include "bmp_Control.h"

// Reads conditions 0 .. count - 1 in clauses (connective 3 or 4 ends one, 2 makes the next an
// alternative, anything else joins the next); test answers 1 held, 0 not, or -1 to stop.
// 1 selected, 0 not, -1 stopped. Conditions that the reading skips are not tested.
int pic_ReadClauses(int count, const BYTE* joins, int (*test)(void* data, int index), void* data);

// The builder of the option-picture controls (1187 of page 1, 4977 of sub-dialog 58).
int pic_OptionPictures(HMODULE resourceModule, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette);
// The fixed builder of control 1310: the same with installed options only.
int pic_InstalledOptionPictures(HMODULE resourceModule, HWND page, LONG controlId, BitmapItem** list,
                                HPALETTE* palette);
