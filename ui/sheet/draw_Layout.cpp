/*
 * Computes where an item, possibly turned and repeated, lands in an area. draw_LayoutTransform
 * comes first: it finds the box of the turned item, the shift to the wanted side or the grid of
 * tiles, and the matrix. draw_TransformPoints then maps a point of the unturned item to placement
 * n, and draw_FrameCorners uses it to place a frame and cuts the results to whole units. Nothing
 * is kept between calls; all state is in the caller's LayoutTransform.
 */
#include "draw_Layout.h"

#include <cmath>

namespace {

constexpr double kPi = 3.1415926536;
constexpr float kMostPerSide = 0xFFFF;

// Repetitions of a step along a side: the whole steps, one more for a part left over. A step
// below one device unit gives none (an empty text would repeat without bound).
WORD tilesAlong(float side, float step)
{
    // Written as negated comparisons so that NaN, which fails every comparison, also ends here
    // with 0.
    if (!(step >= 1.0f) || !(side >= 0.0f))
        return 0;
    const float whole = std::floor(side / step);
    // Must come before the cast, which is undefined for a value that does not fit a WORD.
    if (!(whole < kMostPerSide))
        return 0xFFFF;
    WORD n = static_cast<WORD>(whole);
    // Side 100 with step 30 has 3 whole steps covering 90, so a fourth is added; with step 25 the
    // 4 steps fit exactly and none is.
    if (side > static_cast<float>(n) * step && n < 0xFFFF)
        ++n;
    return n;
}

}

LONG draw_Truncate(float value)
{
    if (!(value == value))
        return 0;
    // The largest float below 2^31; the next one up no longer fits a LONG.
    if (value >= 2147483520.0f)
        return 2147483520;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<LONG>(value);
}

LONG draw_LayoutTransform(const DrawSize* area, const DrawSize* item, SHORT angle, WORD kind, WORD position,
                          LayoutTransform* out)
{
    if (area == nullptr || item == nullptr || out == nullptr)
        return -1;
    const double theta = angle * kPi / 180;
    const float s = static_cast<float>(std::sin(theta)), c = static_cast<float>(std::cos(theta));
    const float w = item->width, h = item->height, W = area->width, H = area->height;
    float ew, eh;
    *out = LayoutTransform{};
    if (kind == kDrawTurnAboutCentre) {
        const float hw = w / 2, hh = h / 2;
        // Where the matrix alone would put the item's centre; tx and ty bring it back. A 40 x 20
        // item at 90 degrees has its centre (20, 10) sent to (10, -20), so the shift is (10, 30).
        const float X = hw * c + hh * s, Y = -hw * s + hh * c;
        out->tx = -(X - hw);
        out->ty = -(Y - hh);
        ew = w;
        eh = h;
    } else if (angle >= 0) {
        // The box around the turned item, for angles up to 90 degrees. The top right corner rises
        // by s * w, and ty brings it back to the box's top edge.
        ew = w * c + h * s;
        eh = w * s + h * c;
        out->ty = s * w;
    } else {
        // Turned the other way it is the bottom left corner that leaves the box, to the left by s1
        // * h, so the shift goes into tx.
        const float s1 = static_cast<float>(std::sin(-theta)), c1 = static_cast<float>(std::cos(-theta));
        ew = w * c1 + h * s1;
        eh = w * s1 + h * c1;
        out->tx = s1 * h;
    }
    LONG count = 1;
    if (position == kDrawTile) {
        out->stepX = ew;
        out->stepY = eh;
        out->cols = tilesAlong(W, ew);
        out->rows = tilesAlong(H, eh);
        // 65535 x 65535 does not fit 32 bits, so the product is formed in 64 and then capped.
        const int64_t all = int64_t{out->cols} * out->rows;
        count = static_cast<LONG>(all < kDrawMostPlacements ? all : kDrawMostPlacements);
        // 0, 0 also stands for a single placement, so a caller has to go by the returned count to
        // see that there is nothing to draw.
        if (count == 0)
            out->cols = out->rows = 0;
    } else {
        switch (position & 0x0F00) {
        case 0x200: out->tx += W / 2 - ew / 2; break;
        case 0x300: out->tx += W - ew; break;
        default: break;
        }
        switch (position & 0x000F) {
        case 2: out->ty += H / 2 - eh / 2; break;
        case 3: out->ty += H - eh; break;
        default: break;
        }
    }
    // With y growing downward, these signs turn a positive angle counterclockwise.
    out->a = c;
    out->b = s;
    out->c = -s;
    out->d = c;
    return count;
}

int draw_TransformPoints(const LayoutTransform* t, const DrawPoint* point, LONG index, DrawPoint* out)
{
    if (t == nullptr || point == nullptr || out == nullptr)
        return -1;
    float x = point->x * t->a + point->y * t->b + t->tx;
    float y = point->x * t->c + point->y * t->d + t->ty;
    if (t->cols != 0 || t->rows != 0) {
        const int64_t cells = int64_t{t->cols} * t->rows;
        if (index < 0 || index >= cells || t->cols == 0)
            return -1;
        // The grid fills row by row: with 3 columns, index 5 is column 2 of row 1.
        x += t->stepX * static_cast<float>(index % t->cols);
        y += t->stepY * static_cast<float>(index / t->cols);
    }
    out->x = x;
    out->y = y;
    return 0;
}

int draw_FrameCorners(const LayoutTransform* t, WORD frameKind, const DrawPoint* origin, const DrawSize* box,
                      LONG pen, LONG index, LONG out[8])
{
    if (t == nullptr || origin == nullptr || box == nullptr || out == nullptr)
        return 0;
    const LONG half = pen / 2;
    const float bw = box->width, bh = box->height, pw = static_cast<float>(pen);
    if (frameKind == kDrawFrameRectangle) {
        DrawPoint p[4];
        // The pen is centred on the line it draws, so half of it is kept inside the box. A box 100
        // wide with pen 5 has its corners at 2 and 97.
        p[0] = {origin->x + static_cast<float>(half), origin->y + static_cast<float>(half)};
        p[1] = {p[0].x + (bw - pw), p[0].y};
        p[2] = {p[1].x, p[1].y + (bh - pw)};
        p[3] = {p[2].x - (bw - pw), p[2].y};
        for (int i = 0; i < 4; ++i) {
            DrawPoint m;
            if (draw_TransformPoints(t, &p[i], index, &m) != 0)
                return 0;
            out[2 * i] = draw_Truncate(m.x);
            out[2 * i + 1] = draw_Truncate(m.y);
        }
        return 1;
    }
    if (frameKind == kDrawFrameEllipse) {
        // Only the centre is mapped, and the box is laid around it with its sides parallel to the
        // axes; out[4] to out[7] stay unwritten.
        const DrawPoint centre{origin->x + bw / 2, origin->y + bh / 2};
        DrawPoint m;
        if (draw_TransformPoints(t, &centre, index, &m) != 0)
            return 0;
        const float h = static_cast<float>(half);
        out[0] = draw_Truncate(m.x - bw / 2 + h);
        out[1] = draw_Truncate(m.y - bh / 2 + h);
        out[2] = draw_Truncate(m.x + bw / 2 - h);
        out[3] = draw_Truncate(m.y + bh / 2 - h);
        return 1;
    }
    return 0;
}
