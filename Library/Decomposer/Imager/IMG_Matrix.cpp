/*
 * Does the affine arithmetic for the Imager: multiplying, inverting and applying matrices, and
 * sorting them into orientation classes. The point and vector transforms share one block loop that
 * is handed a mapping function. The functions that place boxes and corners ask for the orientation
 * class first, because only an axis-parallel matrix keeps a box a box. Nothing is stored between
 * calls.
 */
#include "IMG_Matrix.h"

#include <cmath>
#include <utility>

#include "IMG_Vector.h"


// The terms of both inputs are copied before the first write, which is what lets out be m1 or m2.
// Scaling by (2, 3) and then a quarter turn (0, 1, -1, 0) gives a = 0, b = 2, c = -3, d = 0.
int32_t IMG_Matrix_Multiply(const IMG_Matrix* m1, const IMG_Matrix* m2, IMG_Matrix* out)
{
    double a1 = m1->a, b1 = m1->b, c1 = m1->c, d1 = m1->d, tx1 = m1->tx, ty1 = m1->ty;
    double a2 = m2->a, b2 = m2->b, c2 = m2->c, d2 = m2->d;
    out->a = static_cast<float>(a1 * a2 + b1 * c2);
    out->b = static_cast<float>(a1 * b2 + b1 * d2);
    out->c = static_cast<float>(c1 * a2 + d1 * c2);
    out->d = static_cast<float>(c1 * b2 + d1 * d2);
    out->tx = static_cast<float>(tx1 * a2 + ty1 * c2);
    out->ty = static_cast<float>(tx1 * b2 + ty1 * d2);
    return 0;
}

namespace {

// The matrix terms, taken once per call.
struct Terms {
    double a, b, c, d, tx, ty;
    explicit Terms(const IMG_Matrix* m) : a(m->a), b(m->b), c(m->c), d(m->d), tx(m->tx), ty(m->ty) {}
    // The double terms pull the whole sum into double precision, so there is a single rounding, at
    // the final cast.
    float x(float x, float y) const { return static_cast<float>(a * x + c * y + tx); }
    float y(float x, float y) const { return static_cast<float>(b * x + d * y + ty); }
};

// Reads each block of four points before writing any of them, so in and out may be the same.
template <typename Map>
void mapPoints(int32_t n, const IMG_Point* in, IMG_Point* out, const Map& map)
{
    int32_t i = 0;
    // With n = 6 one block covers points 0 to 3 and the tail loop covers 4 and 5. In and out may
    // be the same array but must not overlap at an offset: with out one point past in, the first
    // block would overwrite in[4] before it is read.
    for (; i + 4 <= n; i += 4) {
        IMG_Point p0 = in[i], p1 = in[i + 1], p2 = in[i + 2], p3 = in[i + 3];
        out[i] = map(p0);
        out[i + 1] = map(p1);
        out[i + 2] = map(p2);
        out[i + 3] = map(p3);
    }
    for (; i < n; ++i)
        out[i] = map(in[i]);
}

}  // namespace

int32_t IMG_Matrix_TransformXY(const IMG_Matrix* m, int32_t n, const float* xIn, const float* yIn, float* xOut,
                               float* yOut)
{
    const Terms t(m);
    for (int32_t i = 0; i < n; ++i) {
        // Both coordinates are read before either is written, so the outputs may be the input
        // arrays.
        float x = xIn[i], y = yIn[i];
        xOut[i] = t.x(x, y);
        yOut[i] = t.y(x, y);
    }
    return 0;
}

int32_t IMG_Matrix_TransformPoints(const IMG_Matrix* m, int32_t n, const IMG_Point* in, IMG_Point* out)
{
    const Terms t(m);
    mapPoints(n, in, out, [&t](IMG_Point p) { return IMG_Point{t.x(p.x, p.y), t.y(p.x, p.y)}; });
    return 0;
}

int32_t IMG_Matrix_TransformVectors(const IMG_Matrix* m, int32_t n, const IMG_Point* in, IMG_Point* out)
{
    const Terms t(m);
    mapPoints(n, in, out, [&t](IMG_Point p) {
        return IMG_Point{static_cast<float>(t.a * p.x + t.c * p.y), static_cast<float>(t.b * p.x + t.d * p.y)};
    });
    return 0;
}

// The off-diagonal test comes first, so a matrix whose four terms are all zero is class 0 rather
// than skewed. The limit is absolute, not relative to the scale: a = d = 1 with b = 0.001 already
// counts as skewed.
int32_t IMG_Matrix_GetOrientation(const IMG_Matrix* m)
{
    // A term that is exactly 0 matches no sign case and leaves class 0.
    if (std::fabs(m->b) < IMG_EPSILON && std::fabs(m->c) < IMG_EPSILON) {
        if (m->a > 0 && m->d > 0)
            return IMG_ORIENT_NONE;
        if (m->a < 0 && m->d < 0)
            return IMG_ORIENT_HALF;
        if (m->a > 0 && m->d < 0)
            return IMG_ORIENT_MIRROR_Y;
        if (m->a < 0 && m->d > 0)
            return IMG_ORIENT_MIRROR_X;
        return IMG_ORIENT_NONE;
    }
    if (std::fabs(m->a) < IMG_EPSILON && std::fabs(m->d) < IMG_EPSILON) {
        if (m->b > 0 && m->c < 0)
            return IMG_ORIENT_QUARTER;
        if (m->b < 0 && m->c > 0)
            return IMG_ORIENT_THREE_QUARTER;
        if (m->b > 0 && m->c > 0)
            return IMG_ORIENT_EXCHANGE;
        if (m->b < 0 && m->c < 0)
            return IMG_ORIENT_EXCHANGE_REVERSED;
        return IMG_ORIENT_NONE;
    }
    return IMG_ORIENT_SKEWED;
}

namespace {

// Which device axes an axis-parallel class runs backwards along the user box; false for a
// skewed matrix.
bool reversedAxes(int32_t orientation, bool* x, bool* y)
{
    // In a quarter turn device x is c * y with c negative, so device x falls as user y grows and x
    // is the reversed axis. For a skewed matrix the flags are left as the caller set them.
    switch (orientation) {
    case IMG_ORIENT_NONE:
    case IMG_ORIENT_EXCHANGE:
        *x = *y = false;
        return true;
    case IMG_ORIENT_QUARTER:
    case IMG_ORIENT_MIRROR_X:
        *x = true;
        *y = false;
        return true;
    case IMG_ORIENT_THREE_QUARTER:
    case IMG_ORIENT_MIRROR_Y:
        *x = false;
        *y = true;
        return true;
    case IMG_ORIENT_HALF:
    case IMG_ORIENT_EXCHANGE_REVERSED:
        *x = *y = true;
        return true;
    default:
        return false;
    }
}

}  // namespace

int32_t IMG_Matrix_TransformOrigin(const IMG_Matrix* m, const IMG_Point* point, uint16_t width, uint16_t height,
                                   IMG_Point* out)
{
    const Terms t(m);
    // Width and height are subtracted unscaled, so they are device sizes. Under a half turn with
    // tx = ty = 100, the point (10, 20) maps to (90, 80); a 5 x 4 box extends left and up from
    // there, so its top-left corner is (85, 76).
    IMG_Point p{t.x(point->x, point->y), t.y(point->x, point->y)};
    bool reverseX = false, reverseY = false;
    const bool parallel = reversedAxes(IMG_Matrix_GetOrientation(m), &reverseX, &reverseY);
    if (reverseX)
        p.x -= width;
    if (reverseY)
        p.y -= height;
    *out = p;
    return parallel ? 0 : -1;
}

int32_t IMG_Matrix_TransformCorners(const IMG_Matrix* m, const IMG_Point* corner1, const IMG_Point* corner2,
                                    IMG_Point* out1, IMG_Point* out2)
{
    bool reverseX = false, reverseY = false;
    if (!reversedAxes(IMG_Matrix_GetOrientation(m), &reverseX, &reverseY))
        return -1;
    const Terms t(m);
    // With a = -1, d = 1 and tx = 100, the corners (10, 20) and (30, 40) map to (90, 20) and (70,
    // 40). Swapping only x gives (70, 20) and (90, 40), top-left first again. On the skewed return
    // above neither output is written.
    IMG_Point p{t.x(corner1->x, corner1->y), t.y(corner1->x, corner1->y)};
    IMG_Point q{t.x(corner2->x, corner2->y), t.y(corner2->x, corner2->y)};
    if (reverseX)
        std::swap(p.x, q.x);
    if (reverseY)
        std::swap(p.y, q.y);
    *out1 = p;
    *out2 = q;
    return 0;
}

int32_t IMG_Matrix_DeviceWidth(const IMG_Matrix* m, const IMG_Point* direction, float width, float* out)
{
    IMG_Point v = *direction;
    if (std::fabs(v.x) < IMG_EPSILON && std::fabs(v.y) < IMG_EPSILON)
        v = IMG_Point{1, 1};
    IMG_Vector_Normalize(&v);
    // The width is laid across the line, at right angles to the direction, and that vector is
    // mapped without translation. With a = 2 and d = 3, a width of 10 becomes 30 for a horizontal
    // line and 20 for a vertical one.
    const float px = width * -v.y;
    const float py = width * v.x;
    const IMG_Point device{static_cast<float>(static_cast<double>(m->a) * px + static_cast<double>(m->c) * py),
                           static_cast<float>(static_cast<double>(m->b) * px + static_cast<double>(m->d) * py)};
    *out = static_cast<float>(IMG_Vector_Length(&device));
    return 0;
}

int32_t IMG_Matrix_IsNotConformal(const IMG_Matrix* m)
{
    const double a = m->a, b = m->b, c = m->c, d = m->d;
    const double length = std::sqrt(a * a + b * b);
    // a = b = 0 leaves nothing to normalise by; the quotients would be no numbers.
    if (length == 0)
        return 1;
    // Dividing by the length of (a, b) makes the tolerances independent of scale: a = d = 300 is
    // tested as 1 and 1 and passes, while a = 2, d = 3 becomes 1 and 1.5 and fails with 1 against
    // 2.25.
    const double an = a / length, bn = b / length, cn = c / length, dn = d / length;
    const bool sameLength = std::fabs((an * an + cn * cn) - (bn * bn + dn * dn)) <= 1e-4;
    const bool orthogonal = std::fabs(an * bn + cn * dn) <= 1e-4;
    return sameLength && orthogonal ? 0 : 1;
}

int32_t IMG_Matrix_Invert(const IMG_Matrix* m, IMG_InverseMatrix* out)
{
    // The determinant is rounded to single precision before it is tested and divided by. The limit
    // is absolute, so a scale of 0.005 on both axes, determinant 0.000025, is refused.
    const float detSingle = m->a * m->d - m->b * m->c;
    const double det = detSingle;
    if (std::fabs(det) <= 1e-4)
        return -1;
    const double a = m->a, b = m->b, c = m->c, d = m->d, tx = m->tx, ty = m->ty;
    const double r = 1.0 / det;
    out->m[0] = d * r;
    out->m[1] = -b * r;
    out->m[2] = 0;
    out->m[3] = -c * r;
    out->m[4] = a * r;
    out->m[5] = 0;
    // The translation is undone within the inverse. For a = 2, d = 4, tx = 10, ty = 20 the
    // determinant is 8, m[0] = 0.5, m[4] = 0.25 and m[6] = m[7] = -5, so (10, 20) maps back to (0,
    // 0).
    out->m[6] = (c * ty - d * tx) * r;
    out->m[7] = (b * tx - a * ty) * r;
    out->m[8] = (a * d - b * c) * r;
    return 0;
}

int32_t IMG_InverseMatrix_TransformPoints(const IMG_InverseMatrix* inverse, int32_t n, const IMG_Point* in,
                                          IMG_Point* out)
{
    const double* m = inverse->m;
    mapPoints(n, in, out, [m](IMG_Point p) {
        return IMG_Point{static_cast<float>(p.x * m[0] + p.y * m[3] + m[6]),
                         static_cast<float>(p.x * m[1] + p.y * m[4] + m[7])};
    });
    return 0;
}
