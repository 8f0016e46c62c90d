// The clip manager: the five ways of combining a built figure with the old clip, the span and
// rectangle edits behind them, moving, saving and restoring the clip, and box queries.
#include <gtest/gtest.h>

#include "Imager/MEM_Manager.h"
#include "PageManager/PM_BlockPool.h"
#include "PmClipFixture.h"

namespace {

// Tests a page manager's clip through a fixture whose build call takes a mode and a drawing
// routine, and whose clipTo sets up a clip from listed rows. A typical test establishes an old
// clip, combines a new figure with it, then reads the outcome from clip->current, as text through
// clipRow, or as a bitmap through clipPixels. Rectangles, free figures and the empty clip are
// distinct kinds, so many checks look at the kind as well as the pixels. Calls to checkLists and
// the block pool's in-use count follow the span nodes, which have to go back to the pool when a
// clip shrinks or is replaced.
void Span(PmPageManager* manager, int32_t y, double x0, double x1)
{
    const PmSpan span{y, x0, x1};
    // A fatal assertion in a void helper returns from the helper alone, so the calling test is
    // marked failed but keeps running.
    ASSERT_EQ(PM_FillSpanInclusive(manager, &span), 0);
}

// Takes corners as x0, y0, x1, y1, while PmRect stores both rows first and then both columns, so
// the arguments are reordered here. Swapping them at a call site would still compile.
void Rect(PmPageManager* manager, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const PmRect rect{y0, y1, double(x0), double(x1)};
    ASSERT_EQ(PM_FillRectangleInclusive(manager, &rect), 0);
}

}  // namespace

TEST_F(PmClipTest, APageStartsWithTheWholePageAsARectangle)
{
    // Leaves a one-row clip and a saved entry behind, so the page start below has something to
    // discard.
    build(1, [&] { Span(manager, 3, 5, 9); });
    ASSERT_EQ(PM_SaveClip(manager), 0);
    startPage(80, 60);
    EXPECT_EQ(clip->current.kind, PM_CLIP_RECT);
    EXPECT_EQ(clip->current.x0, 0);
    EXPECT_EQ(clip->current.y0, 0);
    // Bounds are inclusive: a page 80 wide and 60 high ends at column 79 and row 59.
    EXPECT_EQ(clip->current.x1, 79);
    EXPECT_EQ(clip->current.y1, 59);
    EXPECT_EQ(clip->saveTop, 0);  // the stack of the last page is gone
    EXPECT_EQ(checkLists(), "");
    // Ending a clip that was never started changes nothing.
    EXPECT_EQ(PM_EndClip(manager), 0);
    EXPECT_EQ(clip->current.kind, PM_CLIP_RECT);
    EXPECT_EQ(clip->current.x1, 79);
    // A page beyond the size given at creation is refused.
    EXPECT_EQ(PM_StartPage(manager, 121, 100, 0, &kColourKindRgb), 1);
    // The height is tried alone, one row past 100 with the width at its limit of 120, so checking
    // just the width would not pass.
    EXPECT_EQ(PM_StartPage(manager, 120, 101, 0, &kColourKindRgb), 1);
}

TEST_F(PmClipTest, EachModeCombinesTheFigureWithTheOldClip)
{
    struct Case {
        int32_t mode;
        const char* row5;
        const char* row6;
    };
    // Old clip: row 5 holds 10..40, row 6 holds 0..9. Figure: row 5 30..50, row 6 5..14.
    const Case cases[] = {
        {0, "30-40", "5-9"},           // intersect
        {7, "30-40", "5-9"},           // any other mode intersects too
        {1, "30-50", "5-14"},          // replace
        {2, "10-50", "0-14"},          // union
        {3, "10-29", "0-4"},           // difference
        {4, "10-29 41-50", "0-4 10-14"},  // xor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // The old clip is set again for each case, because the previous case replaced it with its
        // own result.
        clipTo({{5, 10, 40}, {6, 0, 9}});
        build(c.mode, [&] {
            Span(manager, 5, 30, 50);
            Span(manager, 6, 5, 14);
        });
        EXPECT_EQ(clipRow(5), c.row5);
        EXPECT_EQ(clipRow(6), c.row6);
        // Neither the old clip nor the figure touches row 4, so it has to stay empty in every
        // mode, replace and union included.
        EXPECT_EQ(clipRow(4), "");
        EXPECT_EQ(checkLists(), "");
    }
}

// Rows 10 and 30 are the first and last rows shared by the old clip (10..40) and the figure
// (5..30), so an error of one row at either edge shows up.
TEST_F(PmClipTest, ARectangularOldClipCombinesLikeItsRows)
{
    struct Case {
        int32_t mode;
        const char* row10;
        const char* row30;
    };
    // Old clip: the rect (10, 10)-(40, 40). Figure: rows 5..30 at 30..60.
    const Case cases[] = {
        {0, "30-40", "30-40"},
        {2, "10-60", "10-60"},
        {3, "10-29", "10-29"},
        {4, "10-29 41-60", "10-29 41-60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        build(1, [&] { Rect(manager, 10, 10, 40, 40); });
        // Stops the test if the old clip is not held as a rectangle, since the cases would then no
        // longer cover the rectangular form.
        ASSERT_EQ(clip->current.kind, PM_CLIP_RECT);
        build(c.mode, [&] { Rect(manager, 30, 5, 60, 30); });
        EXPECT_EQ(clipRow(10), c.row10);
        EXPECT_EQ(clipRow(30), c.row30);
        EXPECT_EQ(checkLists(), "");
    }
    // A rectangle intersected with a rectangle stays a rectangle.
    build(1, [&] { Rect(manager, 10, 10, 40, 40); });
    build(0, [&] { Rect(manager, 30, 5, 60, 30); });
    EXPECT_EQ(clip->current.kind, PM_CLIP_RECT);
    // The result takes the larger lower bounds and the smaller upper ones: x from max(10, 30) = 30
    // to min(40, 60) = 40, y from max(10, 5) = 10 to min(40, 30) = 30.
    EXPECT_EQ(clip->current.x0, 30);
    EXPECT_EQ(clip->current.y0, 10);
    EXPECT_EQ(clip->current.x1, 40);
    EXPECT_EQ(clip->current.y1, 30);
}

TEST_F(PmClipTest, EmptyFiguresAndFiguresOffThePage)
{
    // Intersect with nothing: nothing is visible.
    build(0, [] {});
    EXPECT_EQ(clip->current.kind, PM_CLIP_NULL);
    // Replace with a figure wholly off the page: nothing is visible.
    build(1, [&] {
        // The three shapes miss the 120 by 100 page differently: right of column 119, above row 0,
        // and on row 100, one past the last. Drawing them still has to return 0, which the helpers
        // assert.
        Rect(manager, 200, 10, 300, 20);
        Span(manager, -3, 0, 50);
        Span(manager, 100, 0, 50);
    });
    EXPECT_EQ(clip->current.kind, PM_CLIP_NULL);
    // Union with nothing keeps the old clip.
    clipTo({{7, 3, 9}});
    build(2, [] {});
    EXPECT_EQ(clipRow(7), "3-9");
    EXPECT_EQ(checkLists(), "");
}

// Negative bounds become 0 and bounds past the end become the last column or row. In the second
// figure 500 turns into 119 for x and 99 for y.
TEST_F(PmClipTest, ARectangleReachingOffThePageIsClampedToIt)
{
    build(1, [&] { Rect(manager, -10, -10, 50, 50); });
    EXPECT_EQ(clip->current.kind, PM_CLIP_RECT);
    EXPECT_EQ(clip->current.x0, 0);
    EXPECT_EQ(clip->current.y0, 0);
    EXPECT_EQ(clip->current.x1, 50);
    EXPECT_EQ(clip->current.y1, 50);
    build(1, [&] { Rect(manager, 100, 90, 500, 500); });
    EXPECT_EQ(clip->current.x1, 119);
    EXPECT_EQ(clip->current.y1, 99);
}

TEST_F(PmClipTest, SubtractingARectangleFromARectangle)
{
    // An equal rectangle leaves a free figure with nothing in it.
    build(1, [&] { Rect(manager, 10, 10, 20, 20); });
    build(3, [&] { Rect(manager, 10, 10, 20, 20); });
    // The kind stays a free figure although no pixel is left, so a kind other than PM_CLIP_NULL
    // does not prove that something is visible.
    EXPECT_EQ(clip->current.kind, PM_CLIP_FIGURE);
    EXPECT_EQ(PmCompare(RefPage(120, 100), clipPixels()), "");
    EXPECT_EQ(checkLists(), "");
    // One reaching past it on all four sides leaves nothing at all.
    build(1, [&] { Rect(manager, 10, 10, 20, 20); });
    // 9..21 passes 10..20 by one pixel on each side, the smallest overhang that takes this path.
    build(3, [&] { Rect(manager, 9, 9, 21, 21); });
    EXPECT_EQ(clip->current.kind, PM_CLIP_NULL);
    // The empty result must not hold on to span nodes.
    EXPECT_EQ(PM_BlockPool_GetInUseCount(clip->current.pool), 0);
}

// Covers the ways an edit can meet one existing span: at its left end, at its right end, inside
// it, over the whole of it, and just beside it. Subtracting 15..20 from 10..40 splits it into
// 10..14 and 21..40, while 41..50 and 0..9 miss it by one pixel and change nothing. Toggling
// 15..20 beside 5..14 overlaps nothing, and the two touching spans come out joined as 5..20.
TEST_F(PmClipTest, SpanEditsSplitTrimAndToggle)
{
    struct Case {
        int32_t mode;
        int32_t x0;
        int32_t x1;
        const char* row;
    };
    // The row holds 10..40 for difference, 5..14 for xor.
    const Case cases[] = {
        {3, 10, 20, "21-40"},  {3, 30, 40, "10-29"},     {3, 15, 20, "10-14 21-40"},
        {3, 0, 50, ""},        {3, 41, 50, "10-40"},     {3, 0, 9, "10-40"},
        {4, 0, 9, "0-4 10-14"}, {4, 5, 14, ""},          {4, 0, 19, "0-4 15-19"},
        {4, 7, 9, "5-6 10-14"}, {4, 15, 20, "5-20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.x0 << ".." << c.x1);
        // Difference starts from a wide span that leaves room to split; xor starts from a short
        // one that figures can overhang on both sides.
        clipTo({c.mode == 3 ? RefRow{5, 10, 40} : RefRow{5, 5, 14}});
        build(c.mode, [&] { Span(manager, 5, c.x0, c.x1); });
        EXPECT_EQ(clipRow(5), c.row);
        EXPECT_EQ(checkLists(), "");
    }
}

TEST_F(PmClipTest, TouchingSpansAreJoinedWhenTheClipEnds)
{
    build(1, [&] {
        Span(manager, 5, 0, 4);
        Span(manager, 5, 5, 9);
        Span(manager, 5, 20, 30);
        Span(manager, 5, 12, 19);
    });
    ASSERT_NE(clip->current.rows[5], nullptr);
    EXPECT_EQ(clip->current.rows[5]->x0, 0);
    EXPECT_EQ(clip->current.rows[5]->x1, 9);
    ASSERT_NE(clip->current.rows[5]->next, nullptr);
    EXPECT_EQ(clip->current.rows[5]->next->x0, 12);
    EXPECT_EQ(clip->current.rows[5]->next->x1, 30);
    // The list has to end after two nodes; comparing pixels alone would not reveal an unjoined
    // neighbour.
    EXPECT_EQ(clip->current.rows[5]->next->next, nullptr);
    EXPECT_EQ(checkLists(), "");
}

TEST_F(PmClipTest, TheThirtyFourthSaveFailsAndAnEmptyStackCannotBeRestored)
{
    // Restoring with nothing saved reports 1.
    EXPECT_EQ(PM_RestoreClip(manager), 1);
    for (int32_t i = 0; i < 33; ++i)
        ASSERT_EQ(PM_SaveClip(manager), 0) << "save " << i + 1;
    // The refused save prints a message, so stdout is captured around that single call and
    // released before the checks.
    testing::internal::CaptureStdout();
    EXPECT_EQ(PM_SaveClip(manager), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERR:"), std::string::npos);
    EXPECT_NE(out.find("PM_Clip"), std::string::npos);
    // The failed save must leave the stack as it was, so the 33 entries below it can still be
    // restored.
    EXPECT_EQ(clip->saveTop, 33);
    for (int32_t i = 0; i < 33; ++i)
        ASSERT_EQ(PM_RestoreClip(manager), 0) << "restore " << i + 1;
    EXPECT_EQ(PM_RestoreClip(manager), 1);
    EXPECT_EQ(clip->current.kind, PM_CLIP_RECT);
}

// Between PM_StartClip and PM_EndClip both calls return 1 and leave saveTop alone. The entry saved
// beforehand survives and can be restored once the build has ended.
TEST_F(PmClipTest, SaveAndRestoreRefuseWhileAClipIsBuilt)
{
    ASSERT_EQ(PM_SaveClip(manager), 0);
    ASSERT_EQ(PM_StartClip(manager, 2), 0);
    EXPECT_EQ(PM_SaveClip(manager), 1);
    EXPECT_EQ(PM_RestoreClip(manager), 1);
    EXPECT_EQ(clip->saveTop, 1);
    ASSERT_EQ(PM_EndClip(manager), 0);
    EXPECT_EQ(PM_RestoreClip(manager), 0);
}

TEST_F(PmClipTest, ARestoredClipComesBackSpanForSpan)
{
    // The rows include the first and last row, the last column, a single pixel and two spans
    // sharing a row, so the edges of the saved coordinates are exercised.
    const std::vector<RefRow> rows = {{0, 0, 3}, {0, 7, 9}, {1, 5, 5}, {40, 100, 119}, {99, 0, 119}};
    clipTo(rows);
    const RefPage saved = clipPixels();
    ASSERT_EQ(PM_SaveClip(manager), 0);
    // A rectangle and nothing on top of it, each saved and restored in turn.
    build(1, [&] { Rect(manager, 3, 4, 50, 60); });
    ASSERT_EQ(PM_SaveClip(manager), 0);
    // Intersecting with an empty figure gives the null clip, the third kind to go through the
    // stack.
    build(0, [] {});
    ASSERT_EQ(PM_SaveClip(manager), 0);
    // Changes the clip after the last save, so the first restore has to replace live contents with
    // the null clip.
    build(2, [&] { Span(manager, 50, 0, 119); });

    ASSERT_EQ(PM_RestoreClip(manager), 0);
    EXPECT_EQ(clip->current.kind, PM_CLIP_NULL);
    ASSERT_EQ(PM_RestoreClip(manager), 0);
    EXPECT_EQ(clip->current.kind, PM_CLIP_RECT);
    EXPECT_EQ(clip->current.x0, 3);
    EXPECT_EQ(clip->current.y0, 4);
    EXPECT_EQ(clip->current.x1, 50);
    EXPECT_EQ(clip->current.y1, 60);
    ASSERT_EQ(PM_RestoreClip(manager), 0);
    EXPECT_EQ(clip->current.kind, PM_CLIP_FIGURE);
    EXPECT_EQ(PmCompare(saved, clipPixels()), "");
    // Five saved spans mean five nodes in use. A higher count would mean that clips replaced on
    // the way kept some of theirs.
    EXPECT_EQ(PM_BlockPool_GetInUseCount(clip->current.pool), 5);
    EXPECT_EQ(checkLists(), "");
}

TEST_F(PmClipTest, TheSavedRecordIsTriplesOfSixteenBits)
{
    // {kind, count high, count low}, then {row, x0, x1} per span.
    clipTo({{2, 5, 9}, {2, 20, 21}, {7, 0, 0}});
    ASSERT_EQ(PM_SaveClip(manager), 0);
    // The first save lands at index 1, and slot 0 stays null, as checked at the end.
    const int16_t* figure = clip->saveStack[1];
    // Three spans give a count split into 0 and 3, then three triples: 3 + 3 * 3 = 12 words. Row 2
    // appears twice because it holds two spans.
    const int16_t figureWords[] = {2, 0, 3, 2, 5, 9, 2, 20, 21, 7, 0, 0};
    EXPECT_EQ(std::vector<int16_t>(figure, figure + 12), std::vector<int16_t>(std::begin(figureWords), std::end(figureWords)));
    // A rect: {1, 0, 0}, {y0, x0, x1}, {y1, x0, x1}.
    build(1, [&] { Rect(manager, 3, 4, 50, 60); });
    ASSERT_EQ(PM_SaveClip(manager), 0);
    const int16_t* rect = clip->saveStack[2];
    // The count words stay 0 for a rectangle. Its two corner rows, 4 and 60, each repeat the
    // columns 3 and 50, which makes nine words.
    const int16_t rectWords[] = {1, 0, 0, 4, 3, 50, 60, 3, 50};
    EXPECT_EQ(std::vector<int16_t>(rect, rect + 9), std::vector<int16_t>(std::begin(rectWords), std::end(rectWords)));
    EXPECT_EQ(clip->saveStack[0], nullptr);
}

TEST_F(PmClipTest, OffsettingMovesAndCropsTheClip)
{
    open(120, 120);
    build(1, [&] { Rect(manager, 0, 0, 99, 99); });
    // Columns 0..99 move to -150..-51, wholly left of the page, so the rectangle becomes the null
    // clip.
    ASSERT_EQ(PM_OffsetClip(manager, -150, 0), 0);
    EXPECT_EQ(clip->current.kind, PM_CLIP_NULL);

    build(1, [&] { Rect(manager, 0, 0, 99, 99); });
    // 0..99 moves to 50..149 on both axes and is cropped at 119, the last index of the page opened
    // above.
    ASSERT_EQ(PM_OffsetClip(manager, 50, 50), 0);
    EXPECT_EQ(clip->current.kind, PM_CLIP_RECT);
    EXPECT_EQ(clip->current.x0, 50);
    EXPECT_EQ(clip->current.y0, 50);
    EXPECT_EQ(clip->current.x1, 119);
    EXPECT_EQ(clip->current.y1, 119);

    clipTo({{0, 0, 9}, {5, 100, 119}, {119, 30, 40}});
    // Row 5 moves to row 6, where 100..119 becomes 115..134 and is cut to 115..119. Row 119 would
    // become 120 and is dropped.
    ASSERT_EQ(PM_OffsetClip(manager, 15, 1), 0);
    EXPECT_EQ(clipRow(1), "15-24");
    EXPECT_EQ(clipRow(6), "115-119");
    EXPECT_EQ(clipRow(0), "");
    EXPECT_EQ(checkLists(), "");  // the span pushed off the bottom went back to the pool
    // Cropped pixels do not come back: 115..119 moves to 95..99, without the part cut off by the
    // previous move. On row 0, 15..24 becomes -5..4 and is cut to 0..4.
    ASSERT_EQ(PM_OffsetClip(manager, -20, -1), 0);
    EXPECT_EQ(clipRow(0), "0-4");
    EXPECT_EQ(clipRow(5), "95-99");
    EXPECT_EQ(checkLists(), "");

    // Moved a page height up, a free figure keeps its kind and gives every node back.
    ASSERT_EQ(PM_OffsetClip(manager, 0, -120), 0);
    EXPECT_EQ(clip->current.kind, PM_CLIP_FIGURE);
    EXPECT_EQ(PM_BlockPool_GetInUseCount(clip->current.pool), 0);
    EXPECT_EQ(checkLists(), "");
}

// Adding INT32_MAX to 10 in 32 bits would overflow and could land the clip on a wrong place. The
// expected result is a clip moved off the page, with no node left in use for the free figure.
TEST_F(PmClipTest, OffsetsBeyondAnyPageDoNotWrap)
{
    build(1, [&] { Rect(manager, 10, 10, 20, 20); });
    ASSERT_EQ(PM_OffsetClip(manager, INT32_MAX, 0), 0);
    EXPECT_EQ(clip->current.kind, PM_CLIP_NULL);
    clipTo({{3, 10, 20}});
    ASSERT_EQ(PM_OffsetClip(manager, INT32_MIN, INT32_MAX), 0);
    EXPECT_EQ(PM_BlockPool_GetInUseCount(clip->current.pool), 0);
}

TEST_F(PmClipTest, BoxQueriesAgainstARectangle)
{
    build(1, [&] { Rect(manager, 10, 10, 50, 50); });
    struct Case {
        PmBox box;
        int32_t result;
        PmBox after;
    };
    // Boxes list y0, y1, x0, x1. The second asks for rows 0..30 and columns 40..90 and is cut to
    // rows 10..30 and columns 40..50.
    const Case cases[] = {
        {{20, 30, 20, 30}, 1, {20, 30, 20, 30}},  // inside: unchanged
        {{0, 30, 40, 90}, 1, {10, 30, 40, 50}},   // overlapping: cut down
        {{60, 70, 0, 100}, 0, {60, 70, 0, 100}},  // disjoint
    };
    for (const Case& c : cases) {
        PmBox box = c.box;
        int32_t result = -1;
        // The outputs start with a non-null pointer and a count of -1, so the checks pass only if
        // the query itself sets them to null and 0.
        PmClipSpan* spans = reinterpret_cast<PmClipSpan*>(1);
        int32_t count = -1;
        ASSERT_EQ(PM_GetClipSpans(manager, &box, &result, &spans, &count), 0);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(spans, nullptr);
        EXPECT_EQ(count, 0);
        // The box is compared for visible results alone; its contents after a result of 0 are not
        // checked here.
        if (c.result == 1) {
            EXPECT_EQ(box.y0, c.after.y0);
            EXPECT_EQ(box.y1, c.after.y1);
            EXPECT_EQ(box.x0, c.after.x0);
            EXPECT_EQ(box.x1, c.after.x1);
        }
    }
}

TEST_F(PmClipTest, BoxQueriesAgainstAFreeFigure)
{
    // A figure that is really a rectangle: result 1 with the rectangle in the box.
    clipTo({{10, 20, 30}, {11, 20, 30}, {12, 20, 30}});
    PmBox box{0, 99, 0, 119};
    int32_t result = -1;
    PmClipSpan* spans = nullptr;
    int32_t count = -1;
    ASSERT_EQ(PM_GetClipSpans(manager, &box, &result, &spans, &count), 0);
    // Three consecutive rows with the same 20..30 are recognised as a rectangle even though the
    // clip is stored as spans, so no span array is handed out.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(spans, nullptr);
    EXPECT_EQ(box.y0, 10);
    EXPECT_EQ(box.y1, 12);
    EXPECT_EQ(box.x0, 20);
    EXPECT_EQ(box.x1, 30);

    // A box off the page sees nothing.
    box = PmBox{200, 300, 0, 10};
    ASSERT_EQ(PM_GetClipSpans(manager, &box, &result, &spans, &count), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count, 0);

    // Anything else comes as spans in row order, cut to the box (clamped to the page).
    clipTo({{10, 20, 30}, {10, 40, 50}, {12, 0, 119}});
    box = PmBox{-5, 12, 25, 200};
    // Heap use is noted before the query, for comparison once the returned array has been freed.
    const int32_t before = PmBottomUnitsInUse(heap);
    ASSERT_EQ(PM_GetClipSpans(manager, &box, &result, &spans, &count), 0);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(box.y0, 0);
    EXPECT_EQ(box.x1, 119);
    ASSERT_EQ(count, 3);
    // The box clamps to rows 0..12 and columns 25..119. So 20..30 loses its left part, 40..50
    // passes whole, and 0..119 starts at 25. Row 12 is included because the box's ends are
    // inclusive.
    const int16_t expected[3][3] = {{10, 25, 30}, {10, 40, 50}, {12, 25, 119}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(spans[i].y, expected[i][0]);
        EXPECT_EQ(spans[i].x0, expected[i][1]);
        EXPECT_EQ(spans[i].x1, expected[i][2]);
    }
    // The span array belongs to the caller, who has to release it to the same heap.
    MEM_Free(heap.memory(), spans);
    EXPECT_LT(PmBottomUnitsInUse(heap), before + 1);
}

TEST_F(PmClipTest, InitClipShowsTheWholePageInAnyState)
{
    clipTo({{3, 4, 5}});
    ASSERT_EQ(PM_StartClip(manager, 0), 0);
    ASSERT_EQ(PM_InitClip(manager), 0);
    EXPECT_EQ(clip->current.kind, PM_CLIP_RECT);
    EXPECT_EQ(clip->current.x1, 119);
    EXPECT_EQ(clip->current.y1, 99);
    // Resetting the clip does not end the build: the state is still intersect, and the drawing
    // below goes into the figure already started.
    EXPECT_EQ(clip->state, PM_CLIP_BUILD_INTERSECT);
    Span(manager, 8, 1, 2);
    ASSERT_EQ(PM_EndClip(manager), 0);
    // The figure is intersected with the reset whole page, not with the earlier clip on row 3,
    // which would have left row 8 empty.
    EXPECT_EQ(clipRow(8), "1-2");
    EXPECT_EQ(checkLists(), "");
}

TEST_F(PmClipTest, TheDumpPrintsEachKind)
{
    struct Case {
        std::vector<RefRow> rows;
        const char* text;
    };
    testing::internal::CaptureStdout();
    PM_ClipManager_Dump(clip);
    // The text gives x before y and inclusive corners, so a fresh 120 by 100 page ends at
    // (119,99).
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Clip : Rect (0,0) - (119,99)\n");
    clipTo({{2, 1, 3}, {2, 6, 6}, {5, 0, 0}});
    testing::internal::CaptureStdout();
    PM_ClipManager_Dump(clip);
    // A free figure prints one line per row that has spans; the empty rows 3 and 4 are skipped.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Clip : Free Figure \n[2](1,3)(6,6)\n[5](0,0)\n");
    build(0, [] {});
    testing::internal::CaptureStdout();
    PM_ClipManager_Dump(clip);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Clip : NULL \n");
}

TEST_F(PmClipTest, HandingOutTheListDropsTheClip)
{
    clipTo({{3, 4, 5}});
    // After the list is handed out the clip must be null and own no nodes, yet ending the page
    // still has to succeed.
    ASSERT_NE(finish(), nullptr);
    EXPECT_EQ(clip->current.kind, PM_CLIP_NULL);
    EXPECT_EQ(PM_BlockPool_GetInUseCount(clip->current.pool), 0);
    EXPECT_EQ(PM_EndPage(manager), 0);
}
