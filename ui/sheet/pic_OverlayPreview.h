// The overlay page's preview (controls 1451, 1453 and 1470): a miniature sheet of paper with the
// text overlay as it is set (font, colour, angle, frame, place or repetition) or the bitmap
// overlay (place, scale or tiles), painted off screen at each WM_PAINT.
#pragma once
#include "DeviceContext.h"
#include "Gdi.h"
#include "GdiPicture.h"
#include "WinTypes.h"
#include "Window.h"

struct SheetContext;

constexpr LONG kPicPreviewFramed = 1451;
constexpr LONG kPicPreviewPlain = 1453;
constexpr LONG kPicPreviewSmall = 1470;
constexpr UINT kPicPaperPortrait = 530;
constexpr UINT kPicPaperLandscape = 529;
// The paper area inside the paper bitmaps, two pixels in from the corner.
constexpr LONG kPicPaperInset = 2;
constexpr LONG kPicPaperShort = 106;
constexpr LONG kPicPaperLong = 151;

// The preview's 16 colours: the index colours 0-6, the custom text colour (DDM 301) and their
// light tints 8-15, all grey in grey mode; the text colour is entry 7, or 15 for light text
// (DDM 1287). 1, or 0 when a setting cannot be read.
struct PicPreviewColours {
    PALETTEENTRY entries[16];
    COLORREF text;
};
int pic_PreviewColours(BYTE* devmode, BYTE* printerData, int grey, PicPreviewColours* out);

// Where the bitmap overlay goes in a paper area of W x H pixels: one picture of R x O at (x, y),
// or tiles of R x O from the corner, cols x rows of them. R and O are at least one pixel.
struct PicPicturePlace {
    LONG x, y;
    LONG width, height;  // R, O
    LONG cols, rows;     // 0, 0: placed once
};
// header: the picture's; scale: DDM 1856; mmPerPixel: the paper's millimetres over the paper
// bitmap's full width; position: DDM 303; tile: DDM 1288.
void pic_PlaceOverlayPicture(const BITMAPINFOHEADER* header, LONG scale, double mmPerPixel, WORD position, int tile,
                             LONG W, LONG H, PicPicturePlace* out);

// The text overlay as the preview draws it: the font scaled to the miniature paper, the frame's
// pen, the placement code (0 when the text repeats over the page).
struct PicTextOverlay {
    LOGFONTW font;
    LPCWSTR text;  // the settings' own
    LONG pen;
    WORD frameKind;
    WORD position;
    COLORREF colour;
};
// From the settings of the page (DDM 20, 297, 299, 302, 303, 305-308, 311, 319, 1288). 1, or 0
// when one cannot be read.
int pic_ReadTextOverlay(HWND page, SheetContext* sheet, BYTE* devmode, BYTE* printerData, COLORREF textColour,
                        PicTextOverlay* out);
// The overlays drawn into dc over the paper area (clipped to it by the caller). 1 drawn, 0 when
// a setting cannot be read; the bitmap overlay of a file that cannot be read draws nothing.
int pic_DrawTextOverlay(HDC dc, const RECT* area, const PicTextOverlay* overlay);
int pic_PaintBitmapOverlay(HDC dc, const RECT* area, HWND window, LONG paperBitmapWidth, BYTE* devmode,
                           BYTE* printerData);

// The window procedure the overlay page installs on its preview controls; other messages go to
// the procedure the sheet keeps (SheetContext::overlayProcPrevious).
LRESULT pic_OverlayPreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
