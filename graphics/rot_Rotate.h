// The quarter turn of large images on jobs that rotate them: the turned rows go into the job's
// rotation buffer, which grows to the largest image turned and is reused.
#pragma once
#include "WinTypes.h"

struct RotationBuffer {
    DWORD capacity; // bytes
    BYTE* data;     // GlobalAlloc
};

// Turns width x height pixels (rows stride bytes apart) a quarter clockwise: source pixel (x, y)
// becomes output row x, column height - 1 - y; output rows are height x bytes per pixel long,
// padded to a multiple of alignment (1: no gaps). 0 with *result the buffer's data; 1 for a depth
// other than 8, 16, 24 or 32 bits or no memory.
int rot_Rotate(RotationBuffer* buffer, LONG width, LONG height, LONG stride, LONG bitsPerPixel, const BYTE* rows,
               LONG alignment, BYTE** result);
// Frees what the buffer holds and the buffer record.
void rot_FreeBuffer(RotationBuffer* buffer);
