// Option pictures: a packed DIB of the model (the colour image above its 1-bit mask, the height
// counting both) turned into an icon, with a palette for 256-colour pictures.
#pragma once
#include "GdiPicture.h"
#include "WinTypes.h"

struct DdmContext;
struct DddRecord;

// The largest picture, in pixels and rows after halving: the mask keeps one 32-bit word a row.
constexpr int kDdmPictureMaxWidth = 32;
constexpr int kDdmPictureMaxRows = 32;

// A palette of the DIB's colour table (biClrUsed entries, or 1 << biBitCount when 0; none for
// 24 bits); the table follows the header as RGBQUADs.
HPALETTE util_CreateDibPalette(const BITMAPINFOHEADER* header);
// Whether the picture can become an icon: a known header, 1, 4, 8 or 24 bits, at most 32 x 32
// after halving, and its header, colours, bits and mask within its bytes.
int ddm_IsUsablePicture(const BYTE* dib, DWORD bytes);
// 1 with the icon and, for a 256-colour picture, the palette it was realised with (else null);
// 0 for a refused picture or when a GDI object cannot be made.
int ddm_CreateIconFromDib(HINSTANCE instance, const BYTE* dib, DWORD bytes, HICON* icon, HPALETTE* palette);
// The icon of a model option's picture (its data block): 1 with the icon, or 1 and none when
// the option has no usable picture; 0 when a usable picture could not be made into an icon.
int ddm_MakeOptionIcon(DdmContext* context, const DddRecord* option, HICON* icon, HPALETTE* palette);
