/*
 * Pins down how a line pool sizes its rows, lends out line nodes and plane buffers, and returns
 * its memory. A pool is created from a component descriptor with fixed counts of both; a get call
 * takes one from the free ones and a put call brings it back. The pool is reference counted, and
 * the release that reaches zero frees everything at once. The tests use small hosts to show that
 * memory really comes back, both after a release and after a failed creation.
 */
#include <gtest/gtest.h>

#include "EdgeSink/ES_LinePool.h"
#include "EsTestHost.h"

namespace {

// Fixes the first two descriptor values at 1 and 0, so a test states only the counts, margins and
// alignment units it is about.
EsComponentSpec spec(int32_t lines, int32_t buffers, int32_t left, int32_t right, int32_t marginAlign,
                     int32_t widthAlign)
{
    return EsComponentSpec{1, 0, lines, buffers, left, right, marginAlign, widthAlign};
}

class LinePoolTest : public ::testing::Test {
protected:
    EsTestHost host;
};

}

// The alignments add (value mod unit) to the value rather than rounding up to a multiple.
TEST_F(LinePoolTest, MarginsAndBodyWidthFollowTheAlignmentFormulas)
{
    // The first five values go into the creation call; the last three are the expected body width
    // and margins.
    struct Case {
        int32_t width, left, right, marginAlign, widthAlign;
        int32_t body, leftOut, rightOut;
    } cases[] = {
        {100, 0, 0, 1, 1, 100, 1, 0},   // a left margin of 0 still leaves one slot before x = 0
        {100, 32, 3, 1, 1, 100, 32, 3},
        {100, 0, 0, 1, 8, 104, 1, 0},   // 100 + 100 mod 8
        {8, 0, 0, 1, 8, 8, 1, 0},       // not wider than the unit: the unit
        {101, 0, 0, 1, 8, 106, 1, 0},   // 101 + 5: not a multiple of 8
        {3, 0, 0, 1, 8, 8, 1, 0},
        {100, 10, 3, 4, 1, 100, 12, 6}, // left 10 + 10 mod 4; right 3 + (3 + 100) mod 4
        {100, 3, 0, 4, 1, 100, 4, 0},   // left not above the unit: the unit
    };
    for (const Case& c : cases) {
        EsComponentSpec s = spec(1, 0, c.left, c.right, c.marginAlign, c.widthAlign);
        EsLinePool* pool = ES_CreateLinePool(host.context(), c.width, 10, 3, &s);
        ASSERT_NE(pool, nullptr) << "width " << c.width;
        EXPECT_EQ(pool->bodyWidth, c.body) << "width " << c.width << " align " << c.widthAlign;
        EXPECT_EQ(pool->leftMargin, c.leftOut) << "left " << c.left << " unit " << c.marginAlign;
        EXPECT_EQ(pool->rightMargin, c.rightOut) << "right " << c.right << " unit " << c.marginAlign;
        // For the case with margins 10 and 3 and unit 4 this is 12 + 100 + 6 = 118.
        EXPECT_EQ(pool->rowWidth, c.leftOut + c.body + c.rightOut);
        EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
    }
}

TEST_F(LinePoolTest, NodesAreHandedOutResetUpToTheLineCountAndComeBack)
{
    EsComponentSpec s = spec(2, 0, 32, 3, 1, 1);
    EsLinePool* pool = ES_CreateLinePool(host.context(), 50, 10, 4, &s);
    ASSERT_NE(pool, nullptr);
    EsLineNode* a = ES_GetLineNode(pool);
    EsLineNode* b = ES_GetLineNode(pool);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The pool holds two nodes and does not grow, so a third request gets null.
    EXPECT_EQ(ES_GetLineNode(pool), nullptr);
    // Both pointers are moved past the left margin, so x = 0 is index 0 and the margin lies at
    // negative indices. At 4 bytes per pixel, 32 margin pixels take 128 bytes.
    EXPECT_EQ(a->runs, a->runBase + 32);
    EXPECT_EQ(a->pixels, a->pixelBase + 32 * 4);

    // Dirties the node first, so that the zeroed fields after the next get can only come from the
    // reset.
    a->runCount = 5;
    a->imageKind = ES_IMAGE_MIXED;
    ES_PutLineNode(pool, a);
    EXPECT_EQ(pool->freeNodeCount, 1);
    EsLineNode* again = ES_GetLineNode(pool);
    // The other node is still out, which leaves this one as the only candidate.
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->runCount, 0);
    EXPECT_EQ(again->imageKind, ES_IMAGE_NONE);
    EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
}

TEST_F(LinePoolTest, PlaneBuffersAreCutByMode)
{
    EsComponentSpec s = spec(0, 1, 2, 0, 1, 1);
    EsLinePool* pool = ES_CreateLinePool(host.context(), 10, 1, 4, &s);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->rowWidth, 12);

    // An unknown mode must be refused before a buffer is taken, or the free count would drop to 0.
    EXPECT_EQ(ES_GetPlaneBuffer(pool, 2), nullptr);
    EXPECT_EQ(pool->freeBufferCount, 1);

    EsPlaneBuffer* packed = ES_GetPlaneBuffer(pool, 0);
    ASSERT_NE(packed, nullptr);
    // Mode 0 is one interleaved row, so the margin of 2 pixels is 8 bytes.
    EXPECT_EQ(packed->planes[0], packed->base + 2 * 4);
    EXPECT_EQ(packed->planes[1], nullptr);
    // Mode 1 is valid, but the only buffer is out.
    EXPECT_EQ(ES_GetPlaneBuffer(pool, 1), nullptr);
    ES_PutPlaneBuffer(pool, packed);

    EsPlaneBuffer* planar = ES_GetPlaneBuffer(pool, 1);
    ASSERT_EQ(planar, packed);
    EXPECT_EQ(planar->mode, 1);
    // The same memory is now cut into planes of one byte per pixel, a row width of 12 apart: they
    // start at 2, 14, 26 and 38.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(planar->planes[i], planar->base + 2 + i * 12) << "plane " << i;
    EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
}

TEST_F(LinePoolTest, LastReferenceFreesEveryNodeEvenThoseStillHeld)
{
    EsComponentSpec s = spec(3, 2, 0, 0, 1, 1);
    uint64_t before = EsAllocCalls();
    EsLinePool* pool = ES_CreateLinePool(host.context(), 64, 1, 1, &s);
    ASSERT_NE(pool, nullptr);
    // One allocation for the pool, three for each node and two for each buffer: 1 + 9 + 4 = 14.
    EXPECT_EQ(EsAllocCalls() - before, 1u + 3 * 3 + 2 * 2);
    ASSERT_NE(ES_GetLineNode(pool), nullptr); // held by a stage when the chain goes

    EXPECT_EQ(ES_AddLinePoolRef(pool), pool);
    // A release returns the number of references left; only the second one frees the pool.
    EXPECT_EQ(ES_ReleaseLinePool(pool), 1);
    EXPECT_EQ(ES_ReleaseLinePool(pool), 0);

    // Everything went back: the same pool fits again in a host that could not hold two.
    EsTestHost small(256u << 10);
    EsComponentSpec big = spec(4, 0, 0, 0, 1, 1);
    // Four rows of 2000 * 20 bytes take 160,000 of the host's 262,144 bytes. If a round kept its
    // memory, the next creation would fail.
    for (int round = 0; round < 3; ++round) {
        EsLinePool* p = ES_CreateLinePool(small.context(), 2000, 1, 4, &big);
        ASSERT_NE(p, nullptr) << "round " << round;
        EXPECT_EQ(ES_ReleaseLinePool(p), 0);
    }
}

TEST_F(LinePoolTest, FailedCreationGivesBackWhatItTook)
{
    EsTestHost small(256u << 10);
    // These rows need 4,000,000 bytes, so creation runs out partway. Had it kept the rows it got,
    // the four requested next would not fit.
    EsComponentSpec tooMany = spec(100, 0, 0, 0, 1, 1); // 100 rows of 2000 * 20 bytes
    EXPECT_EQ(ES_CreateLinePool(small.context(), 2000, 1, 4, &tooMany), nullptr);
    EsComponentSpec fits = spec(4, 0, 0, 0, 1, 1);
    EsLinePool* pool = ES_CreateLinePool(small.context(), 2000, 1, 4, &fits);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
}

TEST_F(LinePoolTest, UnusableDescriptorsAreRefused)
{
    const EsComponentSpec bad[] = {
        spec(1, 0, 0, 0, 0, 1),  // margin unit 0 would divide by zero
        spec(1, 0, 0, 0, 1, 0),  // width unit 0
        spec(-1, -1, -1, -1, 1, 1), // the "no encoder" descriptor
    };
    for (const EsComponentSpec& s : bad)
        EXPECT_EQ(ES_CreateLinePool(host.context(), 10, 1, 3, &s), nullptr);
    // The descriptor is valid here, so the refusals come from the pixel size of 5 and the width of
    // 0.
    EsComponentSpec ok = spec(1, 0, 0, 0, 1, 1);
    EXPECT_EQ(ES_CreateLinePool(host.context(), 10, 1, 5, &ok), nullptr);
    EXPECT_EQ(ES_CreateLinePool(host.context(), 0, 1, 3, &ok), nullptr);
}
