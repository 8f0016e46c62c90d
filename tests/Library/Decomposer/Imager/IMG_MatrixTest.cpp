#include <gtest/gtest.h>

#include "IMG_Matrix.h"

TEST(IMG_MatrixTest, MultiplyAppliesTheSecondTwoByTwoPartAndDropsItsTranslation)
{
    // a = 1*7 + 2*9, b = 1*8 + 2*10, c = 3*7 + 4*9, d = 3*8 + 4*10, tx = 5*7 + 6*9, ty = 5*8 + 6*10.
    const IMG_Matrix m1{1, 2, 3, 4, 5, 6};
    const IMG_Matrix m2{7, 8, 9, 10, 11, 12};
    IMG_Matrix out{};
    EXPECT_EQ(IMG_Matrix_Multiply(&m1, &m2, &out), 0);
    const float expected[6] = {25, 28, 57, 64, 89, 100};
    const float got[6] = {out.a, out.b, out.c, out.d, out.tx, out.ty};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i], expected[i]) << i;

    const IMG_Matrix shift{1, 0, 0, 1, 5, 7};
    const IMG_Matrix scale{2, 0, 0, 3, 100, 100};
    EXPECT_EQ(IMG_Matrix_Multiply(&shift, &scale, &out), 0);
    EXPECT_EQ(out.tx, 10);
    EXPECT_EQ(out.ty, 21);
}

TEST(IMG_MatrixTest, MultiplySumsInDoublePrecisionAndMayWriteOverItsInput)
{
    // a: (1 + 2^-12)^2 - 1 = 2^-11 + 2^-24 exactly; in single precision the product would
    // round to 1 + 2^-11 first and leave 2^-11. b: 2(1 + 2^-12) + 1 still from the old a.
    const float e = 1.0f + 0x1p-12f;
    IMG_Matrix m{e, 1, 0, 1, 0, 0};
    const IMG_Matrix m2{e, 2, -1, 1, 0, 0};
    EXPECT_EQ(IMG_Matrix_Multiply(&m, &m2, &m), 0);
    EXPECT_EQ(m.a, 0x1p-11f + 0x1p-24f);
    EXPECT_EQ(m.b, 3.0f + 0x1p-11f);
}
