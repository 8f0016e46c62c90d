// Pens, brushes and shapes of the GDI. Brushes are solid, system-colour, hollow or a pattern
// from a bitmap; pens are solid (or null) of a width. Rectangle, Ellipse and Polygon take their
// outlines from cairo with antialiasing off and paint them through the raster core (GdiBlit.h)
// with the context's mix mode, into bitmaps of every depth; FillRect and the brushes' pattern
// take the same road.
#pragma once
#include "DeviceContext.h"
#include "GdiBlit.h"

using HBRUSH = void*;
using HPEN = void*;

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_PATTERN = 3;
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// A brush in the GDI handle table; a pattern brush owns a copy of its bitmap.
struct GdiBrush {
    GdiObject base;
    COLORREF colour;
    UINT style;
    GdiBitmap* pattern;
};

struct GdiPen {
    GdiObject base;
    int32_t style;
    int32_t width;
    COLORREF colour;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    UINT_PTR lbHatch;
};
static_assert(sizeof(LOGBRUSH) == (sizeof(void*) == 8 ? 16 : 12));

extern "C" {
HBRUSH CreateSolidBrush(COLORREF colour);
// A brush tiling a copy of the bitmap (a 1-bit device bitmap takes the context's text and
// background colours); null for a missing bitmap.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// Stock brushes, one per system colour.
HBRUSH GetSysColorBrush(int index);
HPEN CreatePen(int style, int width, COLORREF colour);
// A solid brush, a pattern brush, a system colour index + 1; the rectangle in logical points
// of the context, right and bottom excluded.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outlined with the pen (null pen: none), filled with the brush (hollow: none), right and
// bottom excluded as GDI draws them.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
int SetPolyFillMode(HDC dc, int mode);
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL LineTo(HDC dc, int x, int y);
}

// The stock brushes and pens by GetStockObject index, or null.
HGDIOBJ GDI_StockDrawObject(int index);
// The pattern a brush paints: a system colour index + 1 or a brush handle; false for neither.
bool GDI_BrushPaint(HBRUSH brush, GdiPaint* paint);
// The context's selected brush as a paint.
void GDI_ContextPaint(const GdiContext& context, GdiPaint* paint);
// Fills a device rectangle of a context's bitmap with a paint (PATCOPY), within its clip.
void GDI_FillDevice(const GdiContext& context, GdiBitmap& bitmap, const int32_t rect[4], const GdiPaint& paint);
