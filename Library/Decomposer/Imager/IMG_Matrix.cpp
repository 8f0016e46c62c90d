#include "IMG_Matrix.h"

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
