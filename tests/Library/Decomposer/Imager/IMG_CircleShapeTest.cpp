// The circle shape on its own: its outline on a path (arc, chord, pie, the stroker's closed
// form), the fills of a whole circle, of an arc and of a point, and the fill body's cached
// half outline, also when the heap runs out while it is built.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "IMG_CircleShape.h"
#include "IMG_Path.h"
#include "IMG_PathStorage.h"
#include "ImgShapeFixture.h"
#include "MEM_Manager.h"

namespace {

class CircleShapeTest : public ImgShapeFixture {
protected:
    IMG_CircleShape* make(float radius, IMG_Point centre, float start, float end, int32_t kind)
    {
        IMG_Shape* shape = IMG_CircleShape_New(&context, radius, centre, start, end, kind);
        EXPECT_NE(shape, nullptr);
        shapes.push_back(shape);
        return reinterpret_cast<IMG_CircleShape*>(shape);
    }
    IMG_Path* newPath()
    {
        IMG_Path* path = IMG_Path_New(&context, &gc);
        EXPECT_NE(path, nullptr);
        paths.push_back(path);
        return path;
    }
    void TearDown() override
    {
        for (IMG_Shape* shape : shapes)
            EXPECT_EQ(shape->destroy(shape), 0);
        for (IMG_Path* path : paths)
            EXPECT_EQ(IMG_Path_Delete(path), 0);
        ImgShapeFixture::TearDown();
    }
    // The records a path holds, each shortened to its kind and point count.
    static Strings shapeOf(IMG_Path* path)
    {
        Strings out;
        (void)IMG_PathStorage_Rewind(path->storage);
        const IMG_Point* points = nullptr;
        while (const IMG_PathRecord* r = IMG_PathStorage_Next(path->storage, &points))
            out.push_back(std::to_string(r->kind) + ":" + std::to_string(r->count));
        return out;
    }

    std::vector<IMG_Shape*> shapes;
    std::vector<IMG_Path*> paths;
};

}  // namespace

TEST_F(CircleShapeTest, TheOutlineIsAnArcChordOrPieAndTheStrokersFormIsAClosedSubpath)
{
    // A quarter arc about (50, 50) of radius 10, from 0 to 90 degrees.
    struct Case {
        const char* what;
        int32_t kind;
        const char* last;
    };
    const Case cases[] = {
        {"arc", 0, "(50,60)"},
        {"chord", 1, "(60,50)"},
        {"pie", 2, "(60,50)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IMG_CircleShape* circle = make(10, {50, 50}, 0, 90, c.kind);
        IMG_Path* path = newPath();
        ASSERT_EQ(circle->head.toPath(&circle->head, path, &gc, 1), 0);
        const Strings records = ImgStorageRecords(path->storage);
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(records.front(), "0 (60,50)");
        IMG_Point current{};
        ASSERT_EQ(IMG_Path_GetCurrentPoint(path, &current, 1), 0);
        EXPECT_EQ(pointText(current), c.last);
        if (c.kind == 2) {
            EXPECT_NE(records.back().find("(50,50) (60,50)"), std::string::npos) << records.back();
        }
    }
    // With a current point the arc is joined by a line; the stroker's form starts afresh and
    // closes.
    IMG_CircleShape* circle = make(10, {50, 50}, 0, 360, 0);
    IMG_Path* joined = newPath();
    const IMG_Point from{0, 0};
    ASSERT_EQ(IMG_Path_StartLines(joined, &from, 1, 1), 0);
    ASSERT_EQ(circle->head.toPath(&circle->head, joined, &gc, 1), 0);
    const Strings joinedRecords = ImgStorageRecords(joined->storage);
    ASSERT_GE(joinedRecords.size(), 2u);
    EXPECT_EQ(joinedRecords[0], "0 (0,0)");
    EXPECT_EQ(joinedRecords[1], "1 (60,50)");
    IMG_Path* pen = newPath();
    ASSERT_EQ(IMG_Path_StartLines(pen, &from, 1, 1), 0);
    ASSERT_EQ(IMG_CircleShape_ToPath(&circle->head, pen, &gc, 1), 0);
    const Strings records = ImgStorageRecords(pen->storage);
    EXPECT_EQ(records.front(), "0 (60,50)");
    EXPECT_EQ(records.back(), "3");
    // A point has no round pen outline; as a shape it is a line to itself.
    IMG_CircleShape* point = make(0, {5, 5}, 0, 360, 0);
    IMG_Path* nothing = newPath();
    EXPECT_EQ(IMG_CircleShape_ToPath(&point->head, nothing, &gc, 1), 0);
    EXPECT_TRUE(ImgStorageRecords(nothing->storage).empty());
    ASSERT_EQ(point->head.toPath(&point->head, nothing, &gc, 1), 0);
    EXPECT_EQ(ImgStorageRecords(nothing->storage), (Strings{"0 (5,5)", "1 (5,5)"}));
}

TEST_F(CircleShapeTest, AnglesOutOfRangeFailAndAWholeTurnRunsEitherWay)
{
    struct Case {
        float start, end;
        int32_t result;
    };
    const Case cases[] = {{0, 400, -1}, {-200, 200, -1}, {-361, 0, -1}, {-90, 270, 0}, {0, -360, 0}, {360, 0, 0}};
    std::vector<Strings> turns;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
        IMG_CircleShape* circle = make(10, {50, 50}, c.start, c.end, 0);
        IMG_Path* path = newPath();
        EXPECT_EQ(circle->head.toPath(&circle->head, path, &gc, 1), c.result);
        if (c.result == 0)
            turns.push_back(shapeOf(path));
        EXPECT_EQ(circle->head.fill(&circle->head, &recorder.pmi, tagFilter, &gc), c.result);
    }
    // Each whole turn is four curves of the same flattening.
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0], turns[1]);
    EXPECT_EQ(turns[0], turns[2]);
}

TEST_F(CircleShapeTest, TheFillBodyBuildsItsHalfOutlineOnceAndMirrorsEachBand)
{
    IMG_CircleShape* circle = make(20, {100, 100}, 0, 360, 0);
    ASSERT_EQ(circle->head.fillBody(&circle->head, &recorder.pmi, &gc), 0);
    EXPECT_EQ(circle->outlineCached, 1);
    const Strings first = taken();
    ASSERT_GT(first.size(), 4u);
    // Each band is symmetric about the centre.
    for (const std::string& band : first) {
        float x0 = 0, x1 = 0, dx0 = 0, dx1 = 0;
        int y0 = 0, y1 = 0;
        if (std::sscanf(band.c_str(), "trap %d..%d x %f..%f dx %f,%f", &y0, &y1, &x0, &x1, &dx0, &dx1) == 6) {
            EXPECT_NEAR(x0 + x1, 200, 1e-3) << band;
            EXPECT_NEAR(dx0, -dx1, 1e-5) << band;
        } else {
            ASSERT_EQ(std::sscanf(band.c_str(), "span %d x %f..%f", &y0, &x0, &x1), 3) << band;
            EXPECT_NEAR(x0 + x1, 200, 1e-3) << band;
        }
        EXPECT_GE(y0, 80);
        EXPECT_LE(y1, 119);
    }
    // Re-centred, the same cached outline is emitted moved; an emptied cache emits nothing,
    // so nothing was flattened again.
    circle->centre = IMG_Point{100, 100};
    ASSERT_EQ(circle->head.fillBody(&circle->head, &recorder.pmi, &gc), 0);
    EXPECT_EQ(taken(), first);
    ASSERT_EQ(IMG_PathStorage_Clear(circle->storage), 0);
    ASSERT_EQ(circle->head.fillBody(&circle->head, &recorder.pmi, &gc), 0);
    EXPECT_TRUE(taken().empty());
    // An arc goes through a path and forgets the cache; a point is one pixel.
    circle->endAngle = 180;
    ASSERT_EQ(circle->head.fillBody(&circle->head, &recorder.pmi, &gc), 0);
    EXPECT_EQ(circle->outlineCached, 0);
    EXPECT_FALSE(taken().empty());
    IMG_CircleShape* point = make(0, {7.5f, 3.25f}, 0, 360, 0);
    gc.ctm = IMG_Matrix{2, 0, 0, 2, 0, 0};
    ASSERT_EQ(point->head.fillBody(&point->head, &recorder.pmi, &gc), 0);
    EXPECT_EQ(taken(), (Strings{"span 3 x 7.5..8.5"}));
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    ASSERT_EQ(point->head.fill(&point->head, &recorder.pmi, tagFilter, &gc), 0);
    EXPECT_EQ(taken(), (Strings{"start 1", "span 6 x 15..16", "end"}));
}

TEST_F(CircleShapeTest, AHalfOutlineThatCannotBeFlattenedIsNotMarkedCached)
{
    // A radius this large needs further chunks, which the heap no longer has.
    IMG_CircleShape* circle = make(2e5f, {100, 100}, 0, 360, 0);
    std::vector<void*> blocks;
    while (void* block = MEM_Alloc(heap.memory(), 64))
        blocks.push_back(block);
    EXPECT_EQ(circle->head.fillBody(&circle->head, &recorder.pmi, &gc), -1);
    EXPECT_EQ(circle->outlineCached, 0);
    EXPECT_TRUE(taken().empty());
    for (void* block : blocks)
        MEM_Free(heap.memory(), block);
}

TEST_F(CircleShapeTest, AWholeCircleFillsItsDeviceOutlineAndAnArcStrokesAsLines)
{
    gc.ctm = IMG_Matrix{2, 0, 0, 1, 10, 0};
    IMG_CircleShape* circle = make(10, {20, 30}, 0, 360, 0);
    circle->outlineCached = 1;
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    ASSERT_EQ(circle->head.fill(&circle->head, &recorder.pmi, tagFilter, &gc), 0);
    EXPECT_EQ(circle->outlineCached, 0);
    const Strings filled = taken();
    ASSERT_GT(filled.size(), 3u);
    EXPECT_EQ(filled.front(), "start 1");
    EXPECT_EQ(filled[1].rfind("trap 20..", 0), 0u) << filled[1];
    EXPECT_EQ(filled.back(), "end");
    // The device outline: an ellipse about (50, 30) with half axes 20 and 10.
    const Strings records = ImgStorageRecords(circle->storage);
    EXPECT_EQ(records.front().rfind("0 (70,30)", 0), 0u);
    EXPECT_EQ(records.back(), "3");
    // A line of no width strokes the arc as one-pixel lines.
    circle->endAngle = 90;
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    ASSERT_EQ(circle->head.stroke(&circle->head, &recorder.pmi, tagFilter, &gc), 0);
    const Strings stroked = taken();
    ASSERT_GE(stroked.size(), 6u);
    EXPECT_EQ(stroked.front(), "start 1");
    EXPECT_EQ(stroked[1].rfind("line 70,30 ", 0), 0u) << stroked[1];
    EXPECT_NE(stroked[stroked.size() - 2].find(" 50,40"), std::string::npos) << stroked[stroked.size() - 2];
    EXPECT_EQ(stroked.back(), "end");
}
