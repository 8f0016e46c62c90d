// Raster utilities of the graphics library's colour front end (util_RgbToGray, which both
// libraries have, is in the common library's util_Gray.h). Each works over width x rows pixels,
// rows without gaps, from a source buffer into an output buffer (which may be the source), and
// answers 0, or -1 for a missing buffer or a negative size.
#pragma once
#include "WinTypes.h"

// 3-byte pixels: 255, 255, 255 stays white, every other pixel becomes 0, 0, 0.
int util_RgbKeepWhite(const BYTE* source, BYTE* out, LONG width, LONG rows);
// Bytes: the complement of each.
int util_InvertBytes(const BYTE* source, BYTE* out, LONG width, LONG rows);
