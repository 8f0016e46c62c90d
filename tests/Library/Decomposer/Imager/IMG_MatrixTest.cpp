#include <gtest/gtest.h>

#include <cmath>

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

namespace {

const double kDegrees30 = 3.14159265358979323846 / 6;
const IMG_Matrix kRotate30{static_cast<float>(std::cos(kDegrees30)), static_cast<float>(std::sin(kDegrees30)),
                           static_cast<float>(-std::sin(kDegrees30)), static_cast<float>(std::cos(kDegrees30)), 0, 0};

}  // namespace

TEST(IMG_MatrixTest, OrientationClassesFollowTheSignsOfTheAxisTerms)
{
    struct Case {
        IMG_Matrix m;
        int32_t orientation;
    };
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, 0},
        {{-1, 0, 0, -1, 0, 0}, 18},
        {{1, 0, 0, -1, 0, 0}, 100},
        {{-1, 0, 0, 1, 0, 0}, 118},
        {{0, 1, -1, 0, 0, 0}, 9},
        {{0, -1, 1, 0, 0, 0}, 27},
        {{0, 1, 1, 0, 0, 0}, 109},
        {{0, -1, -1, 0, 0, 0}, 127},
        // An exact 0 inside either form matches no sign case and leaves class 0.
        {{0, 0, 0, 0, 5, 7}, 0},
        {{0, 0.5f, 0, 0, 0, 0}, 0},
        // Terms below 2^-23 count as zero; 2^-23 itself does not.
        {{1, 1e-8f, 0, 1, 0, 0}, 0},
        {{0, 2, -3, -1e-8f, 0, 0}, 9},
        {{1, 0x1p-23f, 0, 1, 0, 0}, -1},
        {kRotate30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m.a << " " << c.m.b << " " << c.m.c << " " << c.m.d);
        EXPECT_EQ(IMG_Matrix_GetOrientation(&c.m), c.orientation);
    }
}

TEST(IMG_MatrixTest, CornersAndOriginsComeOutAsTheDeviceTopLeft)
{
    // User box (1, 2)-(11, 7); each row's device corners worked from x' = a x + c y, y' = b x + d y
    // and then ordered; the origin (1, 2) of a 3 x 4 box moves by the width and height that the
    // class reverses.
    struct Case {
        IMG_Matrix m;
        IMG_Point topLeft, bottomRight, origin;
    };
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, {1, 2}, {11, 7}, {1, 2}},
        {{0, 1, -1, 0, 0, 0}, {-7, 1}, {-2, 11}, {-5, 1}},      // 9: x minus the width 3
        {{-1, 0, 0, -1, 0, 0}, {-11, -7}, {-1, -2}, {-4, -6}},  // 18: both
        {{0, -1, 1, 0, 0, 0}, {2, -11}, {7, -1}, {2, -5}},      // 27: y minus the height 4
        {{1, 0, 0, -1, 0, 0}, {1, -7}, {11, -2}, {1, -6}},      // 100
        {{0, 1, 1, 0, 0, 0}, {2, 1}, {7, 11}, {2, 1}},          // 109
        {{-1, 0, 0, 1, 0, 0}, {-11, 2}, {-1, 7}, {-4, 2}},      // 118
        {{0, -1, -1, 0, 0, 0}, {-7, -11}, {-2, -1}, {-5, -5}},  // 127
    };
    const IMG_Point c1{1, 2}, c2{11, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(IMG_Matrix_GetOrientation(&c.m));
        IMG_Point p{}, q{}, o{};
        ASSERT_EQ(IMG_Matrix_TransformCorners(&c.m, &c1, &c2, &p, &q), 0);
        EXPECT_EQ(p.x, c.topLeft.x);
        EXPECT_EQ(p.y, c.topLeft.y);
        EXPECT_EQ(q.x, c.bottomRight.x);
        EXPECT_EQ(q.y, c.bottomRight.y);
        ASSERT_EQ(IMG_Matrix_TransformOrigin(&c.m, &c1, 3, 4, &o), 0);
        EXPECT_EQ(o.x, c.origin.x);
        EXPECT_EQ(o.y, c.origin.y);
    }
}

TEST(IMG_MatrixTest, ASkewedMatrixHasNoCornersButStillGivesItsTransformedOrigin)
{
    const IMG_Point c1{10, 0}, c2{20, 5};
    IMG_Point p{-1, -1}, q{-1, -1}, o{};
    EXPECT_EQ(IMG_Matrix_TransformCorners(&kRotate30, &c1, &c2, &p, &q), -1);
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(IMG_Matrix_TransformOrigin(&kRotate30, &c1, 3, 4, &o), -1);
    EXPECT_FLOAT_EQ(o.x, 10 * std::cos(kDegrees30));
    EXPECT_FLOAT_EQ(o.y, 10 * std::sin(kDegrees30));
}

TEST(IMG_MatrixTest, ArrayTransformsWorkInPlaceInDoublePrecision)
{
    // x' = e x - y, y' = x - 1 with e = 1 + 2^-12. For (e, 1): e^2 - 1 = 2^-11 + 2^-24 exactly,
    // which a float holds; a single-precision product would round e^2 to 1 + 2^-11 first and
    // leave 2^-11. Five points: one block of four and one left over.
    const float e = 1.0f + 0x1p-12f;
    const IMG_Matrix m{e, 1, -1, 0, 0, -1};
    IMG_Point points[5] = {{e, 1}, {1, 0}, {0, 1}, {2, 2}, {-1, 4}};
    ASSERT_EQ(IMG_Matrix_TransformPoints(&m, 5, points, points), 0);
    const IMG_Point expected[5] = {
        {0x1p-11f + 0x1p-24f, 0x1p-12f}, {e, 0}, {-1, -1}, {0x1p-11f, 1}, {-5 - 0x1p-12f, -2}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(points[i].x, expected[i].x) << i;
        EXPECT_EQ(points[i].y, expected[i].y) << i;
    }

    float xs[5] = {e, 1, 0, 2, -1}, ys[5] = {1, 0, 1, 2, 4};
    ASSERT_EQ(IMG_Matrix_TransformXY(&m, 5, xs, ys, xs, ys), 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(xs[i], expected[i].x) << i;
        EXPECT_EQ(ys[i], expected[i].y) << i;
    }

    // Vectors leave the translation (0, -1) out.
    IMG_Point vectors[2] = {{e, 1}, {2, 2}};
    ASSERT_EQ(IMG_Matrix_TransformVectors(&m, 2, vectors, vectors), 0);
    EXPECT_EQ(vectors[0].x, 0x1p-11f + 0x1p-24f);
    EXPECT_EQ(vectors[0].y, e);
    EXPECT_EQ(vectors[1].y, 2);

    IMG_Point untouched{7, 7};
    EXPECT_EQ(IMG_Matrix_TransformPoints(&m, 0, &untouched, &untouched), 0);
    EXPECT_EQ(IMG_Matrix_TransformPoints(&m, -3, &untouched, &untouched), 0);
    EXPECT_EQ(untouched.x, 7);
}

TEST(IMG_MatrixTest, DeviceWidthMeasuresThePerpendicularOfTheDirection)
{
    struct Case {
        IMG_Matrix m;
        IMG_Point direction;
        float width;
        double expected;
    };
    const Case cases[] = {
        {{2, 0, 0, 2, 9, 9}, {10, 10}, 1, 2},
        {{3, 0, 0, 1, 0, 0}, {10, 10}, 1, std::sqrt(5.0)},  // (-0.707, 0.707) -> (-2.12, 0.707)
        {{3, 0, 0, 1, 0, 0}, {1, 0}, 2, 2},                  // the perpendicular runs along y
        {{3, 0, 0, 1, 0, 0}, {0, 1}, 2, 6},
        {{3, 0, 0, 1, 0, 0}, {1e-8f, 0}, 1, std::sqrt(5.0)},  // a null direction becomes (1, 1)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y);
        float width = 0;
        ASSERT_EQ(IMG_Matrix_DeviceWidth(&c.m, &c.direction, c.width, &width), 0);
        EXPECT_NEAR(width, c.expected, 1e-6);
    }
}

TEST(IMG_MatrixTest, ConformalMeansAUniformScaleWithATurnOrAMirror)
{
    const float c3 = static_cast<float>(3 * std::cos(kDegrees30)), s3 = static_cast<float>(3 * std::sin(kDegrees30));
    struct Case {
        IMG_Matrix m;
        int32_t notConformal;
    };
    const Case cases[] = {
        {{2, 0, 0, 2, 0, 0}, 0},   {{c3, s3, -s3, c3, 0, 0}, 0}, {{0, 2, 2, 0, 0, 0}, 0},
        {{2, 0, 0, 1, 0, 0}, 1},   {{0, 0, 1, 1, 0, 0}, 1},      {{1, 1, 1, 1, 0, 0}, 1},
        {{c3, s3, s3, c3, 0, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IMG_Matrix_IsNotConformal(&c.m), c.notConformal) << c.m.a << " " << c.m.b << " " << c.m.c;
}

TEST(IMG_MatrixTest, InversionUsesASinglePrecisionDeterminantAndRefusesNearSingularMatrices)
{
    IMG_InverseMatrix inverse{};
    const IMG_Matrix scale{2, 0, 0, 4, 10, 20};
    ASSERT_EQ(IMG_Matrix_Invert(&scale, &inverse), 0);
    const double expected[9] = {0.5, 0, 0, 0, 0.25, 0, -5, -5, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(inverse.m[i], expected[i]) << i;

    IMG_Point points[5] = {{12, 24}, {10, 20}, {14, 28}, {0, 0}, {11, 21}};
    ASSERT_EQ(IMG_InverseMatrix_TransformPoints(&inverse, 5, points, points), 0);
    const IMG_Point back[5] = {{1, 1}, {0, 0}, {2, 2}, {-5, -5}, {0.5f, 0.25f}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(points[i].x, back[i].x) << i;
        EXPECT_EQ(points[i].y, back[i].y) << i;
    }

    // a = d = 1 + 2^-12, b = c = 1: in single precision a*d rounds to 1 + 2^-11, so det = 2^-11
    // and r = 2048; m8 multiplies the exact double determinant 2^-11 + 2^-24 by r: 1 + 2^-13.
    const float e = 1.0f + 0x1p-12f;
    const IMG_Matrix nearSquare{e, 1, 1, e, 0, 0};
    ASSERT_EQ(IMG_Matrix_Invert(&nearSquare, &inverse), 0);
    EXPECT_EQ(inverse.m[0], e * 2048.0);
    EXPECT_EQ(inverse.m[8], 1 + 0x1p-13);

    IMG_InverseMatrix kept{};
    kept.m[0] = 42;
    const IMG_Matrix flat{1, 0, 0, 1e-5f, 0, 0};
    EXPECT_EQ(IMG_Matrix_Invert(&flat, &kept), -1);
    EXPECT_EQ(kept.m[0], 42);
    const IMG_Matrix zero{0, 0, 0, 0, 1, 1};
    EXPECT_EQ(IMG_Matrix_Invert(&zero, &kept), -1);
}
