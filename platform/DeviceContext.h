// The device contexts of the GDI: a "DISPLAY" context, memory contexts compatible with it, their
// state (mapping mode, origins, clip, layout, colours, modes and the objects selected into them,
// saved and restored as a whole), and the bitmaps a memory context draws into. The display has
// 32 bits per pixel (blue, green, red, unused). No display exists here: a context is a record in
// the GDI handle table (GdiObject.h).
#pragma once
#include <cstddef>
#include <utility>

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
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr int kDisplayBitsPerPixel = 32;

// Background modes, text alignment, layout and the mix modes of pens (R2_*).
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
constexpr UINT GDI_ERROR_ALIGN = 0xFFFFFFFF;
constexpr DWORD LAYOUT_RTL = 0x1;
constexpr DWORD LAYOUT_BITMAPORIENTATIONPRESERVED = 0x8;
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int SIZEPALETTE = 104;
constexpr int RC_PALETTE = 0x100;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int ERROR_REGION = 0;

struct POINT {
    LONG x;
    LONG y;
};
static_assert(sizeof(POINT) == 8);

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
static_assert(sizeof(RECT) == 16);

struct SIZE {
    LONG cx;
    LONG cy;
};
static_assert(sizeof(SIZE) == 8);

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

// A bitmap: a DIB section, a compatible (device) bitmap or a window's surface. Its pixels are
// rows of ((width x bits + 31) / 32) x 4 bytes (a surface's rows may be longer).
struct GdiBitmap {
    GdiObject base;
    int32_t width;
    int32_t height;       // rows, positive
    int32_t topDown;      // 1: row 0 at the top of the picture
    int32_t bitCount;     // 1, 4, 8, 24 or 32
    int32_t stride;       // bytes per row
    int32_t colourCount;  // entries of the colour table (1, 4 and 8 bits)
    // A device bitmap of 1 bit takes the text and background colours of the context it is
    // copied to; a DIB section's table gives its colours.
    int32_t device;
    RGBQUAD colours[256];
    BYTE* bits;
};

// What SaveDC keeps and RestoreDC brings back.
struct GdiDcState {
    int32_t mapMode;
    COLORREF textColour;
    COLORREF backColour;
    int32_t backMode;
    UINT textAlign;
    int32_t rop2;
    DWORD layout;
    int32_t stretchMode;
    int32_t polyFillMode;
    int32_t viewportX, viewportY;  // device pixels
    int32_t windowX, windowY;      // logical points
    int32_t clipped;               // 1: clip holds a clip rectangle in device pixels
    int32_t userClip[4];
    int32_t currentX, currentY;
    HGDIOBJ selected[GDI_SELECT_SLOTS];
};

struct GdiDevice;
struct GdiRecorder;
struct GdiPrinterState;

struct GdiContext {
    GdiObject base;
    GdiDcState state;
    int32_t memory;      // 1: a memory context (it takes bitmaps)
    // SaveDC's stack; level = saved count.
    GdiDcState* saved;
    int32_t savedCount;
    int32_t savedCapacity;
    // A printer context's device and any context's recorder (see GdiDevice.h); null when none.
    GdiDevice* device;
    GdiRecorder* recorder;
    // A printer context's printer, document events and job (GdiPrinter.h).
    GdiPrinterState* printer;
    // A bitmap the context made for itself (the screen's picture), deleted with it.
    HGDIOBJ ownedBitmap;
    // A window's context draws into its top-level window's surface: its client lies at area
    // (surface pixels; left, top, right, bottom; a mirrored client's x runs from the right) and
    // only clip may change. Other contexts draw anywhere in their bitmap.
    HWND window;
    int32_t mirrored;
    int32_t area[4];
    int32_t clip[4];
};

// Where a context's logical x, y land in its bitmap, and what it may touch there: the frame holds
// the viewport and window origins already, the clip the context's clip rectangle.
struct GdiTarget {
    int32_t left, top, right, bottom;  // the logical origin's frame (right: the mirrored origin)
    int32_t clipLeft, clipTop, clipRight, clipBottom;
    int32_t mirrored;
};
// For a memory context, the whole bitmap; false when the context has no bitmap to draw into.
bool GDI_TargetOf(const GdiContext& context, const GdiBitmap* bitmap, GdiTarget* target);
// The bitmap a context draws into, or null (a display or printer context has none).
GdiBitmap* GDI_ContextBitmap(const GdiContext& context);
// Logical rectangle to device pixels of the frame (left <= right after mirroring).
void GDI_RectToDevice(const GdiTarget& t, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t out[4]);
// A COLORREF as the raw pixel value of a bitmap (blue | green << 8 | red << 16 for 24 and 32
// bits, the nearest table index otherwise); palette-relative colours go through the context's
// palette.
uint32_t GDI_PixelOf(const GdiBitmap& bitmap, const GdiContext* context, COLORREF colour);
// A raw pixel value of a bitmap as blue | green << 8 | red << 16.
uint32_t GDI_ColourOfPixel(const GdiBitmap& bitmap, uint32_t pixel);
// The table index nearest a colour (blue | green << 8 | red << 16).
uint32_t GDI_NearestIndex(const RGBQUAD* table, int32_t count, uint32_t colour);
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
// 1, 4, 8, 24 or 32 bits per pixel, BI_RGB, any positive width and non-zero height (negative:
// top-down), DIB_RGB_COLORS; the pixels start cleared to 0 and belong to the bitmap. Null (and
// *bits null) for anything else. The context may be null; section and offset must be null and 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// A bitmap of the context's format: the display's 32 bits, or a memory context's selected
// bitmap's bits and colour table (1 bit for the stock bitmap), cleared to 0.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A device bitmap of 1 or 32 bits from top-down rows padded to 16 bits (bits may be null).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// The previous colour, or CLR_INVALID for a missing context.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
// The previous mode, or 0 for a missing context or an unknown mode.
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
// The previous alignment, or GDI_ERROR_ALIGN for a missing context.
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
// The previous layout, or GDI_ERROR_ALIGN for a missing context.
DWORD SetLayout(HDC dc, DWORD layout);
DWORD GetLayout(HDC dc);
// Origins: the viewport's in device pixels, the window's in logical points; previous in *old.
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
// The clip becomes its intersection with the logical rectangle; the region kind, or ERROR_REGION.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// Only a null region: the clip is removed.
int SelectClipRgn(HDC dc, void* region);
// The clip's bounds in logical points; the region kind.
int GetClipBox(HDC dc, RECT* rect);
// The new level (1 up), or 0; RestoreDC takes a level or -n (n levels back).
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int level);
// LOGPIXELSX, LOGPIXELSY the display's dots per inch (96 unless set); BITSPIXEL 32 (a memory
// context: its bitmap's); PLANES 1; HORZRES, VERTRES the bitmap's or the screen's size; other
// indexes 0.
int GetDeviceCaps(HDC dc, int index);
// number x numerator / denominator rounded half away from zero; -1 for a zero denominator or
// a result outside 32 bits.
int MulDiv(int number, int numerator, int denominator);
}

// The dots per inch that display and memory contexts answer (a display set to a larger text
// size); the previous value. Values below 1 are refused and change nothing.
int PLT_SetDisplayDpi(int dpi);

// The live context of a handle, or null; valid while the caller holds the GDI lock.
GdiContext* GDI_Context(HDC dc);
// A context drawing into a bitmap that is not in the table (the screen's composed picture);
// the bitmap is destroyed with the context.
HDC GDI_CreateBitmapContext(GdiBitmap* owned);
// A new bitmap record (not yet in the table) of the format, cleared; null when too large.
GdiBitmap* GDI_NewBitmap(int32_t width, int32_t height, int32_t bitCount, bool topDown);
// A bitmap's row y counted from the top of the picture.
inline BYTE* GDI_Row(const GdiBitmap& b, int32_t y)
{
    return b.bits + static_cast<ptrdiff_t>(b.topDown ? y : b.height - 1 - y) * b.stride;
}
// Contexts created and not yet deleted, for tests that check none is left open.
int32_t GDI_OpenContexts();
