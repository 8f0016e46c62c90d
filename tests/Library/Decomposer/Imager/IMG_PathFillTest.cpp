// Path filling as the requests the page-manager interface receives: the rectangle fast path,
// the bands and trapezoids of the edge table under both rules, and the failure paths.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PathFill.h"
#include "IMG_PathStorage.h"
#include "ImgFillDoubles.h"
#include "ImgHeapUnits.h"
#include "ImgPathFixture.h"
#include "Library/Decomposer/PageManager/PmTestHeap.h"
#include "MEM_Manager.h"

namespace {

using Requests = std::vector<std::string>;

class PathFillTest : public ImgPathFixture {
protected:
    void SetUp() override
    {
        ImgPathFixture::SetUp();
        IMG_GraphicsContext_Init(&gc);
    }

    // One subpath, ended by the given record kind, or by nothing for -1.
    void subpath(std::initializer_list<IMG_Point> points, int32_t end = IMG_RECORD_CLOSE)
    {
        ASSERT_EQ(IMG_PathStorage_StartSubpath(storage, points.begin(), static_cast<int32_t>(points.size())), 0);
        if (end == IMG_RECORD_CLOSE) {
            ASSERT_EQ(IMG_PathStorage_CloseSubpath(storage), 0);
        } else if (end == IMG_RECORD_END) {
            ASSERT_EQ(IMG_PathStorage_EndSubpath(storage), 0);
        }
    }
    int32_t fill(int32_t transform = 0)
    {
        return IMG_Path_FillStorage(transform, storage, &context, &recorder.pmi, &gc);
    }
    Requests filled(int32_t transform = 0)
    {
        recorder.requests.clear();
        EXPECT_EQ(fill(transform), 0);
        return recorder.requests;
    }
    void reset()
    {
        ASSERT_EQ(IMG_PathStorage_Clear(storage), 0);
        IMG_GraphicsContext_Init(&gc);
        recorder.requests.clear();
    }

    IMG_GraphicsContext gc{};
    FillRecorder recorder;
};

const double kTurn30 = 3.14159265358979323846 / 6;

}  // namespace

TEST_F(PathFillTest, ASingleAxisParallelRectangleUnderValue13IsOneFillRect)
{
    struct Case {
        const char* name;
        std::vector<IMG_Point> points;
        int32_t ropKind, ropValue;
        const char* request;
    };
    const Case cases[] = {
        {"closed four", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, 0, 13, "rect 0..4 x 0..10 +x+y"},
        {"fifth point back at the first", {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, 0, 13, "rect 0..4 x 0..10 +x+y"},
        {"drawn the other way", {{10, 5}, {10, 0}, {0, 0}, {0, 5}}, 0, 13, "rect 0..4 x 0..10 +x+y"},
        // The kind is not consulted: three-operand 13 is no copy but still a rectangle.
        {"three-operand 13", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, 1, 13, "rect 0..4 x 0..10 +x+y"},
        // The plain three-operand copy goes through the edge table.
        {"three-operand copy", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, 1, 204, "trap 0..4 x 0..10 dx 0,0"},
        {"rows by their centres", {{2.4f, 1.6f}, {7.5f, 1.6f}, {7.5f, 9.4f}, {2.4f, 9.4f}}, 0, 13,
         "rect 2..8 x 2.4..7.5 +x+y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        ASSERT_EQ(IMG_PathStorage_StartSubpath(storage, c.points.data(), static_cast<int32_t>(c.points.size())), 0);
        ASSERT_EQ(IMG_PathStorage_CloseSubpath(storage), 0);
        gc.ropKind = c.ropKind;
        gc.ropValue = c.ropValue;
        EXPECT_EQ(filled(), Requests{c.request});
    }
}

TEST_F(PathFillTest, TheRectangleIsMappedByTheMatrixWhenTransforming)
{
    gc.ctm = IMG_Matrix{2, 0, 0, 3, 1, 1};
    subpath({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    EXPECT_EQ(filled(1), Requests{"rect 1..15 x 1..21 +x+y"});
    EXPECT_EQ(filled(0), Requests{"rect 0..4 x 0..10 +x+y"});

    // Turned by 30 degrees it is no longer axis-parallel: one band per vertex gap.
    gc.ctm = IMG_Matrix{static_cast<float>(std::cos(kTurn30)), static_cast<float>(std::sin(kTurn30)),
                        static_cast<float>(-std::sin(kTurn30)), static_cast<float>(std::cos(kTurn30)), 20, 5};
    const Requests turned = filled(1);
    ASSERT_EQ(turned.size(), 3u);
    for (const std::string& r : turned)
        EXPECT_EQ(r.substr(0, 4), "trap") << r;
}

TEST_F(PathFillTest, ThinRectanglesWidenToOnePixelOnlyForACopyOrWhileDrawingAClip)
{
    struct Case {
        const char* name;
        IMG_Point min, max;
        uint8_t thinFill, clipDrawing;
        int32_t ropKind;
        const char* request;
    };
    const Case cases[] = {
        {"narrow", {3.2f, 0}, {3.4f, 5}, 1, 0, 0, "rect 0..4 x 3..4 0x+y"},
        {"low", {0, 7.6f}, {10, 7.9f}, 1, 0, 0, "rect 8..8 x 0..10 +x0y"},
        {"low without thin fill", {0, 7.6f}, {10, 7.9f}, 0, 0, 0, "rect 8..7 x 0..10 +x+y"},
        {"low under a non-copy", {0, 7.6f}, {10, 7.9f}, 1, 0, 1, "rect 8..7 x 0..10 +x+y"},
        {"low under a non-copy in a clip", {0, 7.6f}, {10, 7.9f}, 1, 1, 1, "rect 8..8 x 0..10 +x0y"},
        // Wide enough to cover a pixel centre: left alone.
        {"narrow across a centre", {3.4f, 0}, {3.6f, 5}, 1, 0, 0, "rect 0..4 x 3.4..3.6 +x+y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        subpath({c.min, {c.max.x, c.min.y}, c.max, {c.min.x, c.max.y}});
        gc.thinFill = c.thinFill;
        gc.clipDrawing = c.clipDrawing;
        gc.ropKind = c.ropKind;
        EXPECT_EQ(filled(), Requests{c.request});
    }
}

TEST_F(PathFillTest, TheBowTieIsSplitAtItsCrossingUnderEitherRule)
{
    // Edges: (0,0)-(10,10) and (10,0)-(0,10) down, x = 10 and x = 0 up; they cross at (5, 5).
    // Band 0..5 pairs x = 0 with the falling diagonal and the rising one with x = 10; below
    // the crossing the diagonals have changed places.
    const Requests expected = {"trap 0..4 x 0..0 dx 0,1", "trap 0..4 x 10..10 dx -1,0", "trap 5..9 x 0..5 dx 0,-1",
                               "trap 5..9 x 5..10 dx 1,0"};
    for (int32_t rule : {IMG_FILL_EVEN_ODD, IMG_FILL_NONZERO}) {
        SCOPED_TRACE(rule);
        reset();
        subpath({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
        gc.fillRule = rule;
        EXPECT_EQ(filled(), expected);
    }
}

TEST_F(PathFillTest, NestedSquaresLeaveTheHoleByRuleAndDirection)
{
    struct Case {
        bool innerSameWay;
        int32_t rule;
        Requests requests;
    };
    const Requests hole = {"trap 0..4 x 0..20 dx 0,0", "trap 5..14 x 0..5 dx 0,0", "trap 5..14 x 15..20 dx 0,0",
                           "trap 15..19 x 0..20 dx 0,0"};
    const Requests solid = {"trap 0..4 x 0..20 dx 0,0", "trap 5..14 x 0..20 dx 0,0", "trap 15..19 x 0..20 dx 0,0"};
    const Case cases[] = {
        {true, IMG_FILL_EVEN_ODD, hole},
        {true, IMG_FILL_NONZERO, solid},
        {false, IMG_FILL_EVEN_ODD, hole},
        {false, IMG_FILL_NONZERO, hole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.innerSameWay ? "same way" : "opposite") << " rule " << c.rule);
        reset();
        subpath({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
        if (c.innerSameWay)
            subpath({{5, 5}, {15, 5}, {15, 15}, {5, 15}});
        else
            subpath({{5, 5}, {5, 15}, {15, 15}, {15, 5}});
        gc.fillRule = c.rule;
        EXPECT_EQ(filled(), c.requests);
    }
}

TEST_F(PathFillTest, HorizontalSegmentsBecomeRowsOnlyWhileAClipIsDrawn)
{
    gc.ropKind = 1;
    gc.ropValue = 204;
    subpath({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    EXPECT_EQ(filled(), Requests{"trap 0..4 x 0..10 dx 0,0"});
    gc.clipDrawing = 1;
    const Requests clip = {"rect 0..0 x 0..10 0x0y", "rect 5..5 x 0..10 0x0y", "trap 0..4 x 0..10 dx 0,0"};
    EXPECT_EQ(filled(), clip);
}

TEST_F(PathFillTest, AnOpenSubpathIsFilledAsIfClosed)
{
    const Requests closed = {"trap 0..7 x 0..0 dx 0,1.25"};
    for (int32_t end : {int32_t(IMG_RECORD_CLOSE), int32_t(IMG_RECORD_END), -1}) {
        SCOPED_TRACE(end);
        reset();
        subpath({{0, 0}, {10, 8}, {0, 8}}, end);
        EXPECT_EQ(filled(), closed);
    }
}

TEST_F(PathFillTest, ARunOfManyRecordsFillsLikeTheSamePointsWrittenInPieces)
{
    // 600 points make a kind-0 record of 511 points and kind-1 records after it.
    std::vector<IMG_Point> points;
    for (int i = 0; i < 600; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / 600;
        points.push_back({static_cast<float>(150 + 100 * std::cos(a)), static_cast<float>(150 + 100 * std::sin(a))});
    }
    ASSERT_EQ(IMG_PathStorage_StartSubpath(storage, points.data(), 600), 0);
    const Requests whole = filled();
    EXPECT_GE(whole.size(), 150u);

    reset();
    ASSERT_EQ(IMG_PathStorage_StartSubpath(storage, points.data(), 7), 0);
    for (int i = 7; i < 600; i += 7)
        ASSERT_EQ(IMG_PathStorage_AddPoints(storage, points.data() + i, std::min(7, 600 - i)), 0);
    EXPECT_EQ(filled(), whole);
}

TEST_F(PathFillTest, AnEdgeEndingWithinTheLevelToleranceLeavesWithItsLevel)
{
    // The left chain reaches y = 0.5 + 2^-24, which joins the level 0.5 of the right chain.
    // The edge ending there must not be carried into the band below, where it would pair with
    // the left side and leave the right one alone.
    const float low = 0.5f + 0x1p-24f;
    ASSERT_NE(low, 0.5f);
    for (int32_t rule : {IMG_FILL_EVEN_ODD, IMG_FILL_NONZERO}) {
        SCOPED_TRACE(rule);
        reset();
        subpath({{2, 0}, {10, 0.5f}, {10, 20}, {0, 20}, {0, low}});
        gc.fillRule = rule;
        const Requests requests = filled();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1], "trap 1..19 x 0..10 dx 0,0");
    }
}

TEST_F(PathFillTest, TheRectangleTestSeesTheWholeOutline)
{
    // An open subpath closes with a slanted segment from (3, 5) back to (0, 0).
    subpath({{0, 0}, {10, 0}, {10, 5}, {3, 5}}, -1);
    EXPECT_EQ(filled(), Requests{"trap 0..4 x 0..10 dx 0.6,0"});
    // Two straight strokes are no rectangle and enclose nothing.
    reset();
    subpath({{0, 0}, {10, 0}}, IMG_RECORD_END);
    subpath({{10, 5}, {0, 5}}, IMG_RECORD_END);
    EXPECT_EQ(filled(), Requests{});
    // A repeated point does not hide the missing side of a triangle.
    reset();
    subpath({{0, 0}, {10, 0}, {10, 0}, {10, 5}});
    EXPECT_EQ(filled(), Requests{"trap 0..4 x 0..10 dx 2,0"});
}

TEST_F(PathFillTest, AStartedSubpathClosesTheOneLeftOpen)
{
    subpath({{0, 0}, {10, 8}, {0, 8}}, IMG_RECORD_END);
    subpath({{20, 0}, {30, 8}, {20, 8}}, IMG_RECORD_END);
    const Requests ended = filled();
    ASSERT_EQ(ended.size(), 2u);
    reset();
    subpath({{0, 0}, {10, 8}, {0, 8}}, -1);
    subpath({{20, 0}, {30, 8}, {20, 8}}, -1);
    EXPECT_EQ(filled(), ended);
}

TEST_F(PathFillTest, FailuresStopTheFillAndFreeEveryEdge)
{
    subpath({{10, 0}, {20, 0}, {30, 10}, {30, 20}, {20, 30}, {10, 30}, {0, 20}, {0, 10}});
    const Requests all = filled();
    ASSERT_EQ(all.size(), 3u);
    const int32_t free = ImgFreeUnits(heap.memory());
    EXPECT_EQ(filled(), all);
    EXPECT_EQ(ImgFreeUnits(heap.memory()), free);

    // A trapezoid refused: the bands before it stay sent.
    recorder.requests.clear();
    recorder.succeed = 1;
    EXPECT_EQ(fill(), -1);
    EXPECT_EQ(recorder.requests, Requests(all.begin(), all.begin() + 2));
    EXPECT_EQ(ImgFreeUnits(heap.memory()), free);
    // Only a negative answer is a refusal.
    recorder.succeed = -1;
    recorder.answer = 1;
    EXPECT_EQ(filled(), all);
    recorder.answer = 0;

    // No memory for the edge table: nothing is sent.
    {
        std::vector<void*> taken;
        while (void* block = MEM_Alloc(heap.memory(), 16))
            taken.push_back(block);
        recorder.requests.clear();
        EXPECT_EQ(fill(), -1);
        EXPECT_TRUE(recorder.requests.empty());
        for (void* block : taken)
            MEM_Free(heap.memory(), block);
    }

    // A refused rectangle.
    reset();
    subpath({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    recorder.succeed = 0;
    EXPECT_EQ(fill(), -1);
    recorder.succeed = -1;

    // An unknown record kind, met by the rectangle test or by the edge builder.
    for (int32_t value : {13, 204}) {
        SCOPED_TRACE(value);
        reset();
        subpath({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
        reinterpret_cast<IMG_PathRecord*>(storage->first->data)->kind = 7;
        gc.ropValue = value;
        EXPECT_EQ(fill(), -1);
        EXPECT_TRUE(recorder.requests.empty());
    }
    EXPECT_EQ(ImgFreeUnits(heap.memory()), free);
}

// The need-memory handler of these tests: it stands for the page manager's fallback, which
// renders the list and gives its top blocks back.
struct ListStandIn {
    MEM_Manager* memory = nullptr;
    std::vector<void*> blocks;
    int32_t calls = 0;
};

void emptyTheList(void* user, int32_t)
{
    auto* list = static_cast<ListStandIn*>(user);
    ++list->calls;
    for (void* block : list->blocks)
        MEM_FreeTop(list->memory, block);
    list->blocks.clear();
}

TEST_F(PathFillTest, AFillThatMustFailAnywayFailsBeforeRunningAFallback)
{
    // A closed zigzag of n points on a heap of its own: n edges, each point a level.
    struct Fill {
        Requests requests;
        int32_t result;
        int32_t fallbacks;
    };
    const auto fillZigzag = [&](int32_t n, uint32_t heapBytes, bool crowded, bool lastIsNoNumber) {
        PmTestHeap own(heapBytes);
        IMG_JobContext ownContext{};
        ownContext.memoryManager = own.memory();
        IMG_PathStorage* zigzag = IMG_PathStorage_Create(&ownContext);
        EXPECT_NE(zigzag, nullptr);
        std::vector<IMG_Point> points;
        for (int32_t i = 0; i < n; ++i)
            points.push_back({static_cast<float>(i % 2 == 0 ? 0 : 50), static_cast<float>(i) * 0.25f});
        if (lastIsNoNumber)
            points.back().x = std::nanf("");
        EXPECT_EQ(IMG_PathStorage_StartSubpath(zigzag, points.data(), n), 0);
        EXPECT_EQ(IMG_PathStorage_CloseSubpath(zigzag), 0);
        ListStandIn list;
        list.memory = own.memory();
        EXPECT_EQ(MEM_SetNeedMemoryHandler(own.memory(), -1, emptyTheList, &list), 0);
        if (crowded) {
            // The list holds all but 64 KiB of the middle.
            void* block = MEM_AllocTop(own.memory(), static_cast<uint32_t>(MEM_MiddleBytes(own.memory()) - (64 << 10)));
            EXPECT_NE(block, nullptr);
            list.blocks.push_back(block);
        }
        recorder.requests.clear();
        Fill result{{}, IMG_Path_FillStorage(0, zigzag, &ownContext, &recorder.pmi, &gc), list.calls};
        result.requests = recorder.requests;
        emptyTheList(&list, 0);
        EXPECT_EQ(IMG_PathStorage_Destroy(zigzag), 0);
        return result;
    };

    struct Case {
        const char* name;
        int32_t points;
        bool lastIsNoNumber;
        int32_t result;
        int32_t fallbacks;
    };
    const Case cases[] = {
        // About 390 KiB of edges and levels: the fallback makes the room.
        {"fits once the list is emptied", 3000, false, 0, 1},
        // 640 KiB of edges alone on a 512 KiB heap: the fallback would render for nothing.
        {"more edges than the whole heap", 10000, false, -1, 0},
        // The walk would stop at the last point, after the fallback.
        {"a point no edge can take after many edges", 3000, true, -1, 0},
        {"fits as it is", 300, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fill crowded = fillZigzag(c.points, 512u << 10, true, c.lastIsNoNumber);
        EXPECT_EQ(crowded.result, c.result);
        EXPECT_EQ(crowded.fallbacks, c.fallbacks);
        if (c.result == 0) {
            const Fill roomy = fillZigzag(c.points, 8u << 20, false, false);
            EXPECT_EQ(roomy.fallbacks, 0);
            EXPECT_EQ(crowded.requests, roomy.requests);
        } else {
            EXPECT_TRUE(crowded.requests.empty());
        }
    }
}

TEST_F(PathFillTest, MissingPartsAndPointsThatAreNoNumbersAreRefused)
{
    subpath({{0, 0}, {10, 0}, {5, 8}});
    EXPECT_EQ(IMG_Path_FillStorage(0, nullptr, &context, &recorder.pmi, &gc), -1);
    EXPECT_EQ(IMG_Path_FillStorage(0, storage, nullptr, &recorder.pmi, &gc), -1);
    EXPECT_EQ(IMG_Path_FillStorage(0, storage, &context, nullptr, &gc), -1);
    EXPECT_EQ(IMG_Path_FillStorage(0, storage, &context, &recorder.pmi, nullptr), -1);
    IMG_PageManagerInterface empty{};
    EXPECT_EQ(IMG_Path_FillStorage(0, storage, &context, &empty, &gc), -1);

    for (float bad : {NAN, INFINITY}) {
        reset();
        subpath({{0, 0}, {10, bad}, {5, 8}, {1, 1}});
        EXPECT_EQ(fill(), -1);
        EXPECT_TRUE(recorder.requests.empty());
    }
}
