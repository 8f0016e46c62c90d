/*
 * Creates brushes and pens as records in the GDI handle table and draws rectangles, ellipses,
 * polygons and lines with them. A drawing call takes the GDI lock, resolves the context and its
 * bitmap, records itself, and only then maps its logical coordinates to device pixels. paintShape
 * has cairo trace the outline into a one-byte-per-pixel mask, which the raster core paints first
 * with the brush and then with the pen. Ellipses and polygons are also offered to a device that
 * strokes shapes itself, and its refusal fails the call. A context without a bitmap still succeeds
 * once the call is recorded.
 */
#include "GdiDraw.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "GdiDevice.h"
#include "Window.h"

namespace {

// The pattern bitmap belongs to the brush and was never entered in the handle table, so it is
// freed through its own destroy slot.
void destroyBrush(GdiObject* object)
{
    auto* brush = reinterpret_cast<GdiBrush*>(object);
    if (brush->pattern != nullptr)
        brush->pattern->base.destroy(&brush->pattern->base);
    delete brush;
}

void destroyPen(GdiObject* object)
{
    delete reinterpret_cast<GdiPen*>(object);
}

// Takes ownership of the pattern whatever the outcome: if the brush can't be allocated the pattern
// is destroyed here, and if the table is full GDI_AddObject destroys the brush, which takes the
// pattern with it.
HBRUSH newBrush(COLORREF colour, UINT style, GdiBitmap* pattern, int32_t stock)
{
    auto* brush = new (std::nothrow) GdiBrush{{destroyBrush, GDI_KIND_BRUSH, GDI_SELECT_BRUSH, 0, stock}, colour,
                                              style, pattern};
    if (brush == nullptr) {
        if (pattern != nullptr)
            pattern->base.destroy(&pattern->base);
        return nullptr;
    }
    return GDI_AddObject(&brush->base);
}

// Widths below 1 become 1, so a pen created with width 0 draws one pixel wide. A null pen also
// gets a width, so users must test the style before they trust it.
HPEN newPen(int style, int width, COLORREF colour, int32_t stock)
{
    auto* pen = new (std::nothrow) GdiPen{{destroyPen, GDI_KIND_PEN, GDI_SELECT_PEN, 0, stock}, style,
                                          width < 1 ? 1 : width, colour};
    return pen != nullptr ? GDI_AddObject(&pen->base) : nullptr;
}

struct Drawing : GdiPlaced {
    // Left, top, right and bottom in device pixels, right and bottom excluded, copied from the
    // frame as the array that the mask painter takes.
    int32_t clip[4];
};

// The context and its bitmap, under the caller's lock; false for a missing context. A context
// without pixels leaves bitmap null.
bool drawingOf(HDC dc, Drawing* d)
{
    if (!GDI_Place(dc, d))
        return false;
    d->clip[0] = d->frame.clipLeft;
    d->clip[1] = d->frame.clipTop;
    d->clip[2] = d->frame.clipRight;
    d->clip[3] = d->frame.clipBottom;
    return true;
}

// A device that strokes shapes itself gets them in device pixels with the context's pen; a null
// pen strokes nothing. False when the device refuses the shape.
bool sendShape(const Drawing& d, GdiShape shape)
{
    const GdiContext& c = *d.context;
    GdiDevice* device = c.device;
    // Having no device to ask counts as accepted, so the caller goes on to draw into the bitmap.
    if (device == nullptr || device->shape == nullptr)
        return true;
    const auto* pen = reinterpret_cast<const GdiPen*>(GDI_LookUpObject(c.state.selected[GDI_SELECT_PEN], GDI_KIND_PEN));
    if (pen == nullptr || pen->style == PS_NULL)
        return true;
    // The mapping is a plain shift without scale: with the viewport at 100 and the window at 20, a
    // logical x of 5 becomes 85.
    const LONG dx = c.state.viewportX - c.state.windowX, dy = c.state.viewportY - c.state.windowY;
    for (POINT& p : shape.points)
        p = {p.x + dx, p.y + dy};
    shape.box = {shape.box.left + dx, shape.box.top + dy, shape.box.right + dx, shape.box.bottom + dy};
    shape.penColour = pen->colour;
    shape.penWidth = pen->width;
    shape.rop2 = c.state.rop2;
    return device->shape(device, c, shape);
}

// Callers pass pixel centres, so that mirroring lands on a centre again: with right at 100, the
// centre 10.5 of pixel 10 becomes 89.5, the centre of pixel 89.
double deviceX(const GdiTarget& f, double x)
{
    return f.mirrored ? f.right - x : f.left + x;
}

// A shape traced by cairo into a mask over the device box, painted with the brush and then
// outlined with the pen.
template <typename Trace>
void paintShape(Drawing& d, int32_t box[4], bool close, Trace trace)
{
    GdiContext& c = *d.context;
    const GdiPen* pen = reinterpret_cast<const GdiPen*>(GDI_LookUpObject(c.state.selected[GDI_SELECT_PEN], GDI_KIND_PEN));
    const int32_t penWidth = pen != nullptr && pen->style != PS_NULL ? pen->width : 0;
    // Half of the pen lies outside the traced path, and one more pixel covers rounding: a pen of
    // width 5 grows the box by 3 on each side. Without this the mask would cut the outline off.
    const int32_t grow = penWidth / 2 + 1;
    const int32_t left = std::max(box[0] - grow, d.clip[0]), top = std::max(box[1] - grow, d.clip[1]);
    const int32_t right = std::min(box[2] + grow, d.clip[2]), bottom = std::min(box[3] + grow, d.clip[3]);
    // Nothing of the shape lies inside the clip, and a mask with no area isn't worth creating.
    if (left >= right || top >= bottom)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top);
    cairo_t* cr = cairo_create(surface);
    // cairo reports failed creation through the status instead of a null pointer, so a failure
    // skips the drawing and both destroy calls below still run.
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        // The mask's first pixel is (left, top) of the device, and this shift lets the trace
        // functions use device coordinates unchanged.
        cairo_translate(cr, -left, -top);
        const uint8_t rop = GDI_Rop3OfRop2(c.state.rop2);
        // Paints what the mask holds and then wipes it, so that the pen pass starts empty. Without
        // the wipe the pen's colour would cover the brush's area as well.
        auto apply = [&](const GdiPaint& paint) {
            // cairo may hold back drawing, so it must be flushed before the pixels are read
            // directly.
            cairo_surface_flush(surface);
            GDI_PaintMask(*d.bitmap, &c, d.clip, left, top, right - left, bottom - top,
                          cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), paint, rop);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        };
        GdiPaint brush{};
        GDI_ContextPaint(c, &brush);
        // Open paths such as a line have no inside to fill; close is false for them and only the
        // pen is applied.
        if (close && brush.style != GDI_PAINT_NONE) {
            trace(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_fill(cr);
            apply(brush);
        }
        if (penWidth > 0) {
            // cairo_fill consumed the path, so it is traced a second time for the stroke. The pen
            // comes last and so lies over the edge of the fill.
            trace(cr);
            cairo_set_line_width(cr, penWidth);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_stroke(cr);
            apply(GdiPaint{GDI_PAINT_SOLID, pen->colour, nullptr});
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

// The stock objects are created together on the first call, under call_once so that concurrent
// first calls share one set. They carry the stock mark, which makes GDI_RemoveObject leave them in
// place.
HGDIOBJ GDI_StockDrawObject(int index)
{
    static std::once_flag once;
    static HGDIOBJ stock[NULL_PEN + 1];
    std::call_once(once, [] {
        const COLORREF greys[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                  RGB(0, 0, 0)};
        // The stock brush constants run from 0 for white to 4 for black, so they index the grey
        // list directly and its order must match them.
        for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i)
            stock[i] = newBrush(greys[i], BS_SOLID, nullptr, 1);
        stock[NULL_BRUSH] = newBrush(0, BS_NULL, nullptr, 1);
        stock[WHITE_PEN] = newPen(PS_SOLID, 1, RGB(255, 255, 255), 1);
        stock[BLACK_PEN] = newPen(PS_SOLID, 1, RGB(0, 0, 0), 1);
        stock[NULL_PEN] = newPen(PS_NULL, 1, 0, 1);
    });
    return index >= 0 && index <= NULL_PEN ? stock[index] : nullptr;
}

// Accepts two sorts of value in one handle. A pattern paint borrows the brush's bitmap, so it may
// be used only as long as the brush exists. On false the paint is left untouched.
bool GDI_BrushPaint(HBRUSH handle, GdiPaint* paint)
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    // Small values are a system colour index plus one, so that index 0 differs from a null handle:
    // the value 6 means colour index 5. The colour is read anew at each call.
    if (value >= 1 && value <= static_cast<uintptr_t>(PLT_SYSTEM_COLOURS)) {
        *paint = {GDI_PAINT_SOLID, GetSysColor(static_cast<int>(value - 1)), nullptr};
        return true;
    }
    GdiLock lock;
    const auto* brush = reinterpret_cast<const GdiBrush*>(GDI_LookUpObject(handle, GDI_KIND_BRUSH));
    if (brush == nullptr)
        return false;
    if (brush->style == BS_NULL)
        *paint = {GDI_PAINT_NONE, 0, nullptr};
    else if (brush->style == BS_PATTERN && brush->pattern != nullptr)
        *paint = {GDI_PAINT_PATTERN, 0, brush->pattern};
    else
        *paint = {GDI_PAINT_SOLID, brush->colour, nullptr};
    return true;
}

// Only a solid paint has a real colour; a hollow or pattern brush answers true with colour 0.
bool UI_BrushColour(HBRUSH brush, COLORREF* colour)
{
    GdiPaint paint;
    if (!GDI_BrushPaint(brush, &paint))
        return false;
    *colour = paint.colour;
    return true;
}

// A selected handle that no longer names a brush paints nothing, so the shape calls need no error
// path for it.
void GDI_ContextPaint(const GdiContext& context, GdiPaint* paint)
{
    if (!GDI_BrushPaint(context.state.selected[GDI_SELECT_BRUSH], paint))
        *paint = {GDI_PAINT_NONE, 0, nullptr};
}

// The rectangle is already in device pixels, while the clip is worked out again from the context.
// The raster core takes the operation as one byte, the third of the Windows code, which for
// PATCOPY is 0xF0.
void GDI_FillDevice(const GdiContext& context, GdiBitmap& bitmap, const int32_t rect[4], const GdiPaint& paint)
{
    // A hollow brush paints nothing: what lies under a transparent control shows through.
    if (paint.style == GDI_PAINT_NONE)
        return;
    GdiTarget frame;
    GDI_TargetOf(context, &bitmap, &frame);
    GdiBlitTarget t{&bitmap, &context, {rect[0], rect[1], rect[2], rect[3]},
                    {frame.clipLeft, frame.clipTop, frame.clipRight, frame.clipBottom}, false, false};
    GDI_Blit(t, nullptr, &paint, static_cast<uint8_t>(PATCOPY >> 16));
}

extern "C" {

HBRUSH CreateSolidBrush(COLORREF colour)
{
    return newBrush(colour & 0x03FFFFFF, BS_SOLID, nullptr, 0);
}

// The pixels are copied, so the caller may delete or redraw its bitmap without changing the brush.
// The device mark and the colour table go along because they decide how the pattern's pixels turn
// into colours.
HBRUSH CreatePatternBrush(HBITMAP handle)
{
    GdiLock lock;
    const auto* source = reinterpret_cast<const GdiBitmap*>(GDI_LookUpObject(handle, GDI_KIND_BITMAP));
    if (source == nullptr)
        return nullptr;
    // The copy gets the same size, depth and row order as the source, which is what lets the rows
    // be copied by the copy's stride.
    GdiBitmap* copy = GDI_NewBitmap(source->width, source->height, source->bitCount, source->topDown != 0);
    if (copy == nullptr)
        return nullptr;
    copy->device = source->device;
    copy->colourCount = source->colourCount;
    std::memcpy(copy->colours, source->colours, sizeof copy->colours);
    for (int32_t y = 0; y < source->height; ++y)
        std::memcpy(GDI_Row(*copy, y), GDI_Row(*source, y), static_cast<size_t>(copy->stride));
    return newBrush(0, BS_PATTERN, copy, 0);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (brush == nullptr)
        return nullptr;
    switch (brush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(brush->lbColor);
    // A hollow brush needs no record of its own, so callers share the stock one, and deleting it
    // has no effect.
    case BS_NULL:
        return GetStockObject(NULL_BRUSH);
    case BS_PATTERN:
        // For a pattern, lbHatch carries the bitmap handle. Styles not listed here are refused
        // with null.
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default:
        return nullptr;
    }
}

// Each index gets one shared brush, made on first use with the colour of that moment and kept from
// then on. A failed creation leaves the entry null, so the next call tries again.
HBRUSH GetSysColorBrush(int index)
{
    static std::mutex mutex;
    static HBRUSH brushes[PLT_SYSTEM_COLOURS];
    if (index < 0 || index >= PLT_SYSTEM_COLOURS)
        return nullptr;
    std::lock_guard<std::mutex> guard(mutex);
    if (brushes[index] == nullptr)
        brushes[index] = newBrush(GetSysColor(index), BS_SOLID, nullptr, 1);
    return brushes[index];
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    // Dashed and other styles are refused instead of being drawn as solid lines.
    if (style != PS_SOLID && style != PS_NULL)
        return nullptr;
    return newPen(style, width, colour & 0x03FFFFFF, 0);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    GdiPaint paint;
    // The brush is resolved before the context, so a bad brush leaves no entry in the recorder.
    if (rect == nullptr || !GDI_BrushPaint(brush, &paint))
        return 0;
    GdiLock lock;
    Drawing d;
    if (!drawingOf(dc, &d))
        return 0;
    GDI_Record(*d.context, "FillRect", "%d %d %d %d %p", rect->left, rect->top, rect->right, rect->bottom, brush);
    if (d.bitmap == nullptr)
        return 1;  // a display context has no pixels
    int32_t r[4];
    GDI_RectToDevice(d.frame, rect->left, rect->top, rect->right, rect->bottom, r);
    GDI_FillDevice(*d.context, *d.bitmap, r, paint);
    return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    GdiLock lock;
    Drawing d;
    if (!drawingOf(dc, &d))
        return FALSE;
    GDI_Record(*d.context, "Rectangle", "%d %d %d %d", left, top, right, bottom);
    if (d.bitmap == nullptr)
        return TRUE;
    int32_t box[4];
    GDI_RectToDevice(d.frame, left, top, right, bottom, box);
    paintShape(d, box, true, [&](cairo_t* cr) {
        // The path runs through pixel centres, so a pen of width 1 covers whole pixels: a box from
        // 10 to 20 gives a path from 10.5 to 19.5, which marks pixels 10 to 19.
        cairo_rectangle(cr, box[0] + 0.5, box[1] + 0.5, box[2] - box[0] - 1, box[3] - box[1] - 1);
    });
    return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    GdiLock lock;
    Drawing d;
    if (!drawingOf(dc, &d))
        return FALSE;
    GDI_Record(*d.context, "Ellipse", "%d %d %d %d", left, top, right, bottom);
    // The device gets logical coordinates here, which sendShape shifts itself.
    if (!sendShape(d, GdiShape{GdiShape::Ellipse, {}, {left, top, right, bottom}, 0, 0, 0}))
        return FALSE;
    if (d.bitmap == nullptr)
        return TRUE;
    int32_t box[4];
    GDI_RectToDevice(d.frame, left, top, right, bottom, box);
    // The radii reach from the centre of the first pixel to the centre of the last: a box from 0
    // to 11 gives radius 5 around 5.5, from 0.5 to 10.5.
    const double rx = (box[2] - box[0] - 1) / 2.0, ry = (box[3] - box[1] - 1) / 2.0;
    // A box one pixel wide or high has radius 0. Scaling by 0 would put cairo in an error state,
    // so nothing is drawn and the call still succeeds.
    if (rx <= 0 || ry <= 0)
        return TRUE;
    paintShape(d, box, true, [&](cairo_t* cr) {
        // The unit circle is stretched only while the path is built. The scale is undone before
        // the stroke, otherwise the pen would be stretched with it and be uneven around the
        // ellipse.
        cairo_save(cr);
        cairo_translate(cr, box[0] + 0.5 + rx, box[1] + 0.5 + ry);
        cairo_scale(cr, rx, ry);
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
        cairo_close_path(cr);
        cairo_restore(cr);
    });
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count)
{
    // Two points are the least accepted; they close into a line there and back.
    if (points == nullptr || count < 2)
        return FALSE;
    GdiLock lock;
    Drawing d;
    if (!drawingOf(dc, &d))
        return FALSE;
    GDI_Record(*d.context, "Polygon", "%d (%d %d)...", count, points[0].x, points[0].y);
    if (!sendShape(d, GdiShape{GdiShape::Polygon, std::vector<POINT>(points, points + count), {}, 0, 0, 0}))
        return FALSE;
    if (d.bitmap == nullptr)
        return TRUE;
    // The box starts inside out, so the first point sets all four sides.
    int32_t box[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < count; ++i) {
        // The point is mirrored as a pixel centre and then brought back to the pixel's left edge,
        // which keeps a mirrored polygon on the same pixels that the trace below uses.
        const auto x = static_cast<int32_t>(deviceX(d.frame, points[i].x + 0.5) - 0.5);
        const int32_t y = d.frame.top + points[i].y;
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        // One is added because the box excludes its right and bottom, while the point's own pixel
        // belongs to the shape.
        box[2] = std::max(box[2], x + 1);
        box[3] = std::max(box[3], y + 1);
    }
    const int32_t fill = d.context->state.polyFillMode;
    paintShape(d, box, true, [&](cairo_t* cr) {
        cairo_new_path(cr);
        // The two rules differ where the outline crosses itself: the middle of a five-pointed star
        // is filled with WINDING and left empty with ALTERNATE.
        cairo_set_fill_rule(cr, fill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        for (int i = 0; i < count; ++i)
            cairo_line_to(cr, deviceX(d.frame, points[i].x + 0.5), d.frame.top + points[i].y + 0.5);
        cairo_close_path(cr);
    });
    return TRUE;
}

// Returns the previous mode, or 0 for an unknown mode or context; 0 is not a valid mode, so the
// two can't be confused.
int SetPolyFillMode(HDC dc, int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    GdiLock lock;
    GdiContext* c = GDI_Context(dc);
    if (c == nullptr)
        return 0;
    return std::exchange(c->state.polyFillMode, mode);
}

// Sets the logical point from which the next LineTo starts; old may be null when the caller
// doesn't need the previous one.
BOOL MoveToEx(HDC dc, int x, int y, POINT* old)
{
    GdiLock lock;
    GdiContext* c = GDI_Context(dc);
    if (c == nullptr)
        return FALSE;
    if (old != nullptr)
        *old = {c->state.currentX, c->state.currentY};
    c->state.currentX = x;
    c->state.currentY = y;
    return TRUE;
}

// The line's last point is not drawn, as GDI draws lines.
BOOL LineTo(HDC dc, int x, int y)
{
    GdiLock lock;
    Drawing d;
    if (!drawingOf(dc, &d))
        return FALSE;
    const int32_t fromX = d.context->state.currentX, fromY = d.context->state.currentY;
    // The position moves before any drawing, so it is also updated for a context without pixels
    // and for a line of no length.
    d.context->state.currentX = x;
    d.context->state.currentY = y;
    GDI_Record(*d.context, "LineTo", "%d %d", x, y);
    if (d.bitmap == nullptr)
        return TRUE;
    const double x0 = deviceX(d.frame, fromX + 0.5), y0 = d.frame.top + fromY + 0.5;
    const double x1 = deviceX(d.frame, x + 0.5), y1 = d.frame.top + y + 0.5;
    const double length = std::hypot(x1 - x0, y1 - y0);
    // A line from a point to itself draws nothing, and its direction below would divide by zero.
    if (length == 0)
        return TRUE;
    // From half a pixel before the first centre to half a pixel before the last.
    const double ux = (x1 - x0) / length * 0.5, uy = (y1 - y0) / length * 0.5;
    // The conversion to integers cuts fractions off, so the box is widened by a pixel before and
    // two after; paintShape adds the pen's share.
    int32_t box[4] = {static_cast<int32_t>(std::min(x0, x1)) - 1, static_cast<int32_t>(std::min(y0, y1)) - 1,
                      static_cast<int32_t>(std::max(x0, x1)) + 2, static_cast<int32_t>(std::max(y0, y1)) + 2};
    paintShape(d, box, false, [&](cairo_t* cr) {
        cairo_new_path(cr);
        // From (0, 0) to (4, 0) the centres are 0.5 and 4.5, and stepping back half a pixel
        // strokes from 0 to 4, which covers pixels 0 to 3.
        cairo_move_to(cr, x0 - ux, y0 - uy);
        cairo_line_to(cr, x1 - ux, y1 - uy);
    });
    return TRUE;
}

}
