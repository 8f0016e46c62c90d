// The device contexts of the GDI that the font engine uses: a "DISPLAY" context, memory
// contexts compatible with it, their mapping mode, text colour and the objects selected into
// them, and the DIB sections a memory context draws into. No display exists here: a context
// is a record in the GDI handle table (GdiObject.h).
#pragma once
#include "GdiObject.h"
#include "WinTypes.h"

using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: rows top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFO) == 44);

// A DIB section: its pixels are ours, rows of ((width x bits + 31) / 32) x 4 bytes.
struct GdiBitmap {
    GdiObject base;
    int32_t width;
    int32_t height;      // rows, positive
    int32_t topDown;     // 1: row 0 at the top of the picture
    int32_t bitCount;    // 1 or 24
    int32_t stride;      // bytes per row
    RGBQUAD colours[2];  // 1 bit per pixel: the colours of values 0 and 1
    BYTE* bits;
};

struct GdiContext {
    GdiObject base;
    int32_t mapMode;
    int32_t memory;      // 1: a memory context (it takes bitmaps)
    COLORREF textColour;
    HGDIOBJ selected[GDI_SELECT_SLOTS];
    // A window's context draws into its top-level window's surface: its client lies at area
    // (surface pixels; left, top, right, bottom; a mirrored client's x runs from the right) and
    // only clip may change. Other contexts draw anywhere in their bitmap.
    HWND window;
    int32_t mirrored;
    int32_t area[4];
    int32_t clip[4];
};

// Where a context's logical x, y land in its bitmap, and what it may touch there.
struct GdiTarget {
    int32_t left, top, right, bottom;  // the logical origin's frame (right: the mirrored origin)
    int32_t clipLeft, clipTop, clipRight, clipBottom;
    int32_t mirrored;
};
// For a memory context, the whole bitmap; false when the context has no bitmap to draw into.
bool GDI_TargetOf(const GdiContext& context, const GdiBitmap& bitmap, GdiTarget* target);
// A context on a window surface (GDI_KIND_BITMAP, 32 bits a pixel), as GetDC and BeginPaint
// make them; DeleteDC releases it.
HDC GDI_CreateWindowContext(HWND window, HGDIOBJ surface, const int32_t area[4], const int32_t clip[4], bool mirrored);

extern "C" {
// Only the driver name "DISPLAY" (any case) opens a context; others give null.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, LPCVOID mode);
// A memory context, holding the stock font and a 1 x 1 monochrome bitmap; a null context means
// the display.
HDC CreateCompatibleDC(HDC dc);
// The previous mode, or 0 for a missing context or a mode outside 1..8.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
// Releases the context; the objects it holds become free to delete.
BOOL DeleteDC(HDC dc);
// Selects a font or a bitmap (memory contexts only; a bitmap in one context at a time) and
// answers the object of that kind it held. Null for a missing or stale context or object.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deleting a stock object succeeds and does nothing, as on Windows; an object still selected
// into a context, or a stale handle, is refused (FALSE).
BOOL DeleteObject(HGDIOBJ object);
// SYSTEM_FONT and DEFAULT_GUI_FONT: the default face at a 16-pixel cell; any other index null.
HGDIOBJ GetStockObject(int index);
// 1 or 24 bits per pixel, BI_RGB, any positive width and non-zero height (negative: top-down),
// DIB_RGB_COLORS; the pixels start cleared to 0 and belong to the bitmap. Null (and *bits null)
// for anything else. The context may be null; section and offset must be null and 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// The previous colour, or CLR_INVALID for a missing context.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
}

// The live context of a handle, or null; valid while the caller holds the GDI lock.
GdiContext* GDI_Context(HDC dc);
// Contexts created and not yet deleted, for tests that check none is left open.
int32_t GDI_OpenContexts();
