/*
 * Pins the plane vector helpers to exact results: length and normalising near the limits of single
 * precision, arithmetic and component moves that overwrite their operand, and the crossing of two
 * lines with its answer for parallel ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "IMG_Vector.h"

TEST(IMG_VectorTest, LengthSumsSquaresInSinglePrecision)
{
    IMG_Point zero{0, 0};
    EXPECT_EQ(IMG_Vector_Length(&zero), 0);
    IMG_Point p{3, 4};
    EXPECT_EQ(IMG_Vector_Length(&p), 5);
    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 rounds (ties to even) to 1 + 2^-11 as a float, so the
    // length is sqrt(1 + 2^-11), not 1 + 2^-12.
    IMG_Point q{1.0f + 0x1p-12f, 0};
    // The root itself is expected in double precision: it is about 1 + 2^-12 - 2^-25, which no
    // float holds, so a result rounded to float would not compare equal.
    EXPECT_EQ(IMG_Vector_Length(&q), std::sqrt(1 + 0x1p-11));
}

TEST(IMG_VectorTest, NormalizeLeavesNullVectorsAlone)
{
    IMG_Point p{3, 4};
    IMG_Vector_Normalize(&p);
    EXPECT_EQ(p.x, 0.6f);
    EXPECT_EQ(p.y, 0.8f);
    // Both components lie below 2^-23, about 1.2e-7, so the vector counts as null and is not
    // divided by its length of about 1.4e-8.
    IMG_Point tiny{1e-8f, -1e-8f};
    IMG_Vector_Normalize(&tiny);
    EXPECT_EQ(tiny.x, 1e-8f);
    EXPECT_EQ(tiny.y, -1e-8f);
    // One component at 2^-23 is enough to normalise.
    IMG_Point small{0x1p-23f, 0};
    IMG_Vector_Normalize(&small);
    EXPECT_EQ(small.x, 1);
}

TEST(IMG_VectorTest, ArithmeticAndComponentMovesWorkInPlace)
{
    IMG_Point p{5, 7};
    const IMG_Point q{1, 2};
    IMG_Vector_Subtract(&p, &q);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 5);
    IMG_Vector_Add(&p, &q);
    IMG_Vector_Add(&p, &q);
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 9);
    IMG_Vector_Scale(&p, 0.5f);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4.5f);
    // 3 * 1 + 4.5 * 2 = 12.
    EXPECT_EQ(IMG_Vector_Dot(&p, &q), 12);

    struct Case {
        void (*move)(IMG_Point*);
        IMG_Point result;
    };
    const Case cases[] = {
        {IMG_Vector_Swap, {2, 1}},
        {IMG_Vector_NegSwap, {-2, -1}},
        {IMG_Vector_NegateX, {-1, 2}},
        {IMG_Vector_NegateY, {1, -2}},
    };
    for (const Case& c : cases) {
        IMG_Point v = q;
        c.move(&v);
        EXPECT_EQ(v.x, c.result.x);
        EXPECT_EQ(v.y, c.result.y);
    }
}

TEST(IMG_VectorTest, IntersectFindsTheCrossingOrReportsParallelLines)
{
    const IMG_Point p1{0, 0}, p2{10, 10}, q1{0, 10}, q2{10, 0};
    IMG_Point out{};
    EXPECT_EQ(IMG_Vector_Intersect(&p1, &p2, &q1, &q2, &out), 0);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 5);
    // The lines, not the segments: (0,0)-(1,0) meets x = 4 beyond its end.
    const IMG_Point a{0, 0}, b{1, 0}, c{4, -1}, d{4, 1};
    EXPECT_EQ(IMG_Vector_Intersect(&a, &b, &c, &d, &out), 0);
    EXPECT_EQ(out.x, 4);
    EXPECT_EQ(out.y, 0);

    // The lines y = x and y = x + 1 never meet. The 3s put in beforehand show that the failing
    // call itself writes (0,0) rather than leaving the output alone.
    out = IMG_Point{3, 3};
    const IMG_Point r1{0, 1}, r2{10, 11};
    EXPECT_EQ(IMG_Vector_Intersect(&p1, &p2, &r1, &r2, &out), -1);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
}
