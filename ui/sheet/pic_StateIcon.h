// The state icons of the image-shift controls (1199, 1205: the shift position and the side) and
// the booklet controls (1508, 1531), set on the static control from the resource module.
#pragma once
#include "Window.h"

// The icon id for the control and the values of items 267 (shift position), 437 (side), 1291 and
// 322 (booklet); -1 for none (another control, a position outside 0-8).
LONG pic_StateIconId(LONG controlId, LONG shift, LONG side, LONG booklet1291, LONG booklet322);
// Sets the control's icon (STM_SETICON): 0, 3 a setting did not read, 5 no icon (the control
// keeps what it shows).
int pic_SetStateIcon(HWND page, LONG controlId);
