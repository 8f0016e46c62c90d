// The pictures of the pages as lists of bitmaps: loaded from RT_BITMAP resources of the resource
// module or from packed DIBs of the model file (256-colour pictures through their own palette),
// and mirrored for right-to-left layouts. A list ends with an item whose bitmap is null.
#pragma once
#include "GdiPicture.h"
#include "Window.h"

struct BitmapItem {
    HBITMAP bitmap;
    LONG x;
    LONG y;
};
static_assert(sizeof(BitmapItem) == (sizeof(void*) == 8 ? 16 : 12));

// What picture builders and bitmap loaders answer.
constexpr int kPicDone = 0;
constexpr int kPicBadArgument = 1;
constexpr int kPicNoMemory = 2;  // the loaders: also "no palette could be made"
constexpr int kPicUnreadable = 3;
constexpr int kPicModelFile = 4;
constexpr int kPicMissing = 5;
constexpr int kPicFailed = 6;

// The transparent key colour of every picture drawn with transparency.
constexpr COLORREF kPicKeyColour = RGB(255, 0, 255);

// Deletes every bitmap of the list, then the list (GlobalFree). Null is ignored.
void bmp_FreeObjectTable(BitmapItem* list);

// A list of count items (room for one more, the end), zeroed; null when memory runs out.
BitmapItem* bmp_AllocList(LONG count);

// The colours a DIB header's table holds: biClrUsed, or all that the depth indexes (none above
// 8 bits). -1 for a header no DIB has (depth, sizes).
LONG bmp_DibColours(const BITMAPINFOHEADER* header);
// The bytes a packed DIB takes (header, masks, table, rows); 0 for a header no DIB has.
DWORD bmp_PackedDibSize(const BITMAPINFOHEADER* header);

// A palette of the DIB's colour table (version 0x300, flags 0); null above 8 bits or on failure.
HPALETTE bmp_CreateDibPalette(const BITMAPINFOHEADER* header);
// A bitmap compatible with the window's context holding the DIB's pixels (bits, or null: they
// follow the header and its table), converted with the palette selected and realised; null on
// failure.
HBITMAP bmp_CreateBitmapWithPalette(HWND window, const BITMAPINFOHEADER* header, const void* bits, HPALETTE palette);

// Bitmap resource bitmapId of the module. 256-colour pictures take the caller's palette, or a new
// one handed out in *palette. 0, 2 no palette, 5 no such resource, 6 failure.
int bmp_LoadResourceBitmap(HMODULE resourceModule, HWND window, DWORD bitmapId, HPALETTE* palette,
                           HBITMAP* bitmap);
// The same for a packed DIB of bytes bytes (header, table, rows): 0, 2, 6 (also for a DIB that
// does not fit its bytes).
int bmp_CreateFromPackedDib(HMODULE resourceModule, HWND window, const BYTE* dib, DWORD bytes, HPALETTE* palette,
                            HBITMAP* bitmap);
// A one-item list (at 0, 0) of bitmap resource bitmapId for the dialog's control: 0, 2, 6 (no
// such control or bitmap id 0), or the resource loader's code.
int bmp_LoadControlBitmap(HMODULE resourceModule, HWND dialog, LONG controlId, DWORD bitmapId, BitmapItem** list,
                          HPALETTE* palette);

// A new bitmap holding the picture mirrored left to right, or null.
HBITMAP bmp_MirrorBitmap(HBITMAP bitmap);
