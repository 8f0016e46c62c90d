/*
 * Draws a text, with an optional frame, once or as a grid of tiles on a device context.
 * draw_OverlayText saves the context, selects a font scaled to the resolution, measures the text,
 * lets draw_TextBox size the box around it and hands that box to draw_LayoutTransform. For each
 * placement it sends an offset by escape where one is needed, then draws text and frame relative
 * to that offset. OverlayObjects restores the context and frees the GDI objects on every return,
 * so each object has to be stored there as soon as it is made.
 */
#include "draw_Overlay.h"

#include <cmath>
#include <string>

#include "GdiDraw.h"
#include "GdiPrinter.h"
#include "draw_Layout.h"
#include "esc_PageEnd.h"
#include "util_Message.h"

namespace {

constexpr float kItalicSlant = 0.2679492f;  // tan 15 degrees
constexpr LONG kBold = 700;

// What draw_OverlayText made and selected, undone on every way out.
struct OverlayObjects {
    HDC dc = nullptr;
    int saved = 0;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    HPEN pen = nullptr;
    HGDIOBJ oldPen = nullptr;
    HBRUSH brush = nullptr;
    HGDIOBJ oldBrush = nullptr;

    // The old objects go back in first, because GDI does not delete an object properly while it is
    // selected. RestoreDC comes last and undoes the remaining settings.
    ~OverlayObjects()
    {
        if (oldBrush != nullptr)
            SelectObject(dc, oldBrush);
        if (oldPen != nullptr)
            SelectObject(dc, oldPen);
        if (oldFont != nullptr)
            SelectObject(dc, oldFont);
        if (brush != nullptr)
            DeleteObject(brush);
        if (pen != nullptr)
            DeleteObject(pen);
        if (font != nullptr)
            DeleteObject(font);
        if (saved != 0)
            RestoreDC(dc, saved);
    }
};

struct Offset {
    LONG x = 0;
    LONG y = 0;
};

bool sendOffset(HDC dc, Offset offset)
{
    const LONG record[2] = {offset.x, offset.y};
    // ExtEscape answers 0 when the escape is not supported, and that counts as a failure here just
    // as a negative answer does.
    return ExtEscape(dc, kEscOverlayOffset, sizeof record, reinterpret_cast<LPCSTR>(record), 0, nullptr) > 0;
}

}

BOOL draw_Frame(HDC dc, WORD frameKind, const LONG c[8], LONG dx, LONG dy)
{
    if (frameKind == kDrawFrameRectangle) {
        // Polygon joins the last point to the first, so four points close the rectangle even when
        // it is turned.
        const POINT points[4] = {{c[0] + dx, c[1] + dy}, {c[2] + dx, c[3] + dy}, {c[4] + dx, c[5] + dy},
                                 {c[6] + dx, c[7] + dy}};
        return Polygon(dc, points, 4);
    }
    if (frameKind == kDrawFrameEllipse)
        return Ellipse(dc, c[0] + dx, c[1] + dy, c[2] + dx, c[3] + dy);
    return FALSE;
}

void draw_TextBox(WORD frameKind, float w, float h, LONG pen, DrawSize* box, DrawPoint* textOrigin)
{
    const float pw = static_cast<float>(pen);
    if (frameKind == kDrawFrameRectangle) {
        *box = {w * 1.2f + pw, h * 1.2f + pw};
    } else if (frameKind == kDrawFrameEllipse) {
        // A circle around a rectangle has the rectangle's diagonal as its diameter. A text of 30 x
        // 40 with pen 2 gets a square of 50 + 4 = 54, and its origin lies at (12, 7).
        const float side = std::sqrt(w * w + h * h) + 2 * pw;
        *box = {side, side};
    } else {
        *box = {w, h};
    }
    *textOrigin = {box->width / 2 - w / 2, box->height / 2 - h / 2};
}

LONG draw_FramePenWidth(const LOGFONTW* font, WORD dpi)
{
    if (font == nullptr)
        return 0;
    // 12 points at 600 dpi are 100 units, which gives a pen of 7 for bold and 6 otherwise. MulDiv
    // answers -1 on overflow, and the test below turns that into 0.
    const int size = MulDiv(std::abs(static_cast<int>(font->lfHeight)), dpi, 72);
    if (size < 0)
        return 0;
    // Only a weight of exactly 700 counts as bold; 800 takes the smaller share.
    const double share = font->lfWeight == kBold ? 0.07 : 0.06;
    return static_cast<LONG>(size * share);
}

int draw_OverlayText(HDC dc, const PageEndAnswer* page, WORD dpi, WORD position, const LOGFONTW* font, LPCWSTR text,
                     COLORREF colour, WORD frameKind, WORD useFirstArea)
{
    if (dc == nullptr || page == nullptr || font == nullptr || text == nullptr || frameKind > kDrawFrameEllipse)
        return -1;
    OverlayObjects objects;
    objects.dc = dc;
    // Has to come before the first change to the context, since the destructor returns to this
    // state.
    objects.saved = SaveDC(dc);
    if (objects.saved == 0)
        return -1;
    // One logical unit is one pixel from here on, which the layout in device units relies on.
    SetMapMode(dc, MM_TEXT);
    SetTextAlign(dc, util_IsRtlUiLanguage() ? TA_RTLREADING : 0);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetBkMode(dc, TRANSPARENT);
    SelectClipRgn(dc, nullptr);

    LOGFONTW scaled = *font;
    scaled.lfWidth = -MulDiv(font->lfWidth, dpi, 72);
    // A negative height asks for the height of the characters without the internal leading; 12
    // points at 600 dpi become -100.
    scaled.lfHeight = -MulDiv(font->lfHeight, dpi, 72);
    objects.font = CreateFontIndirectW(&scaled);
    if (objects.font == nullptr || (objects.oldFont = SelectObject(dc, objects.font)) == nullptr)
        return -1;

    // An empty text is no overlay: nothing is measured, placed or announced.
    const int length = static_cast<int>(std::char_traits<WCHAR>::length(text));
    if (length == 0)
        return 1;
    RECT extent{0, 0, 0, 0};
    if (DrawTextW(dc, text, length, &extent, DT_CALCRECT | DT_NOCLIP) == 0)
        return -1;
    float w = static_cast<float>(extent.right - extent.left), h = static_cast<float>(extent.bottom - extent.top);
    // The slant carries the top of the last letter beyond the measured width; a height of 100 adds
    // about 27.
    if (font->lfItalic != 0)
        w += h * kItalicSlant;

    const float* area = useFirstArea != 0 ? page->area : page->page;
    // The absolute difference gives a usable size whichever of two opposite corners comes first.
    const DrawSize areaSize{std::fabs(area[2] - area[0]), std::fabs(area[3] - area[1])};

    LONG pen = 0;
    DrawSize placed{w, h};
    DrawPoint origin{0, 0};
    const DrawPoint boxCorner{0, 0};
    if (frameKind != kDrawFrameNone) {
        pen = draw_FramePenWidth(font, dpi);
        objects.pen = CreatePen(PS_SOLID, pen, colour);
        // The hollow brush keeps Polygon and Ellipse from filling the frame over the text, which
        // is drawn before it.
        const LOGBRUSH hollow{BS_HOLLOW, 0, 0};
        objects.brush = CreateBrushIndirect(&hollow);
        if (objects.pen == nullptr || objects.brush == nullptr ||
            (objects.oldPen = SelectObject(dc, objects.pen)) == nullptr ||
            (objects.oldBrush = SelectObject(dc, objects.brush)) == nullptr)
            return -1;
    }
    draw_TextBox(frameKind, w, h, pen, &placed, &origin);

    LayoutTransform t;
    // The escapement is in tenths of a degree, so 450 becomes 45 and a fraction of a degree is
    // dropped. The frame kind also serves as the layout kind: the ellipse and the turn about the
    // centre are both 2.
    const LONG count = draw_LayoutTransform(&areaSize, &placed, static_cast<SHORT>(font->lfEscapement / 10),
                                            frameKind, position, &t);
    if (count < 0)
        return -1;
    POINT windowOrigin{0, 0};
    // GDI subtracts the window origin from logical coordinates; adding it here makes the
    // placements land at the intended device position.
    GetWindowOrgEx(dc, &windowOrigin);
    t.tx += static_cast<float>(windowOrigin.x);
    t.ty += static_cast<float>(windowOrigin.y);

    SetROP2(dc, R2_COPYPEN);
    SetTextColor(dc, colour);
    DrawPoint first;
    if (count > 0 && draw_TransformPoints(&t, &origin, 0, &first) != 0)
        return -1;
    for (LONG i = 0; i < count; ++i) {
        DrawPoint at;
        if (draw_TransformPoints(&t, &origin, i, &at) != 0)
            return -1;
        // Whatever the escape announced is where the graphics library puts the drawing that
        // follows: the text and its frame are drawn relative to it alike.
        Offset sent;
        // Tiles announce their distance from the first one, and a single placement in the second
        // area its whole position. A single placement in the first area announces nothing, so sent
        // stays 0 and the coordinates are absolute.
        bool announced = false;
        if (position == kDrawTile) {
            sent = {draw_Truncate(at.x - first.x), draw_Truncate(at.y - first.y)};
            announced = true;
        } else if (useFirstArea == 0) {
            sent = {draw_Truncate(first.x), draw_Truncate(first.y)};
            announced = true;
        }
        if (announced && !sendOffset(dc, sent))
            return -1;
        // Cut first and subtracted afterwards, so that offset and remainder add up to the
        // truncated position. With the first tile at 10.5 and this one at 310.7, sent is 300 and x
        // is 310 - 300 = 10.
        const LONG x = draw_Truncate(at.x) - sent.x, y = draw_Truncate(at.y) - sent.y;
        if (!TextOutW(dc, x, y, text, length))
            return -1;
        if (frameKind == kDrawFrameNone)
            continue;
        LONG corners[8];
        // Takes the same transform and index as the text, so a frame stays with its own
        // repetition.
        if (draw_FrameCorners(&t, frameKind, &boxCorner, &placed, pen, i, corners) != 1)
            return -1;
        if (!draw_Frame(dc, frameKind, corners, -sent.x, -sent.y))
            return -1;
    }
    return 1;
}
