// The path object: its three states, the device records it writes, the ctm and the
// stroke-adjust lattice at intake, and the brackets of its fill and stroke.
#include <gtest/gtest.h>

#include "IMG_Path.h"
#include "IMG_PathStorage.h"
#include "ImgShapeFixture.h"

namespace {

class PathTest : public ImgShapeFixture {
protected:
    void SetUp() override
    {
        ImgShapeFixture::SetUp();
        path = IMG_Path_New(&context, &gc);
        ASSERT_NE(path, nullptr);
    }
    void TearDown() override
    {
        if (path != nullptr) {
            EXPECT_EQ(IMG_Path_Delete(path), 0);
        }
        ImgShapeFixture::TearDown();
    }
    int32_t start(std::initializer_list<IMG_Point> points, int32_t transform = 1)
    {
        return IMG_Path_StartLines(path, points.begin(), static_cast<int32_t>(points.size()), transform);
    }
    int32_t add(std::initializer_list<IMG_Point> points, int32_t transform = 1)
    {
        return IMG_Path_AddLines(path, points.begin(), static_cast<int32_t>(points.size()), transform);
    }
    std::string current(int32_t device)
    {
        IMG_Point p{};
        return IMG_Path_GetCurrentPoint(path, &p, device) == 0 ? pointText(p) : "none";
    }

    IMG_Path* path = nullptr;
};

}  // namespace

TEST_F(PathTest, AMoveToAloneWritesNothingAndCannotBeEnded)
{
    EXPECT_EQ(current(0), "none");
    EXPECT_EQ(add({{1, 1}}), -1);
    ASSERT_EQ(start({{5, 6}}), 0);
    EXPECT_EQ(path->state, IMG_PATH_PENDING);
    EXPECT_EQ(IMG_Path_Close(path), 0);
    EXPECT_EQ(IMG_Path_End(path), -1);
    EXPECT_TRUE(ImgStorageRecords(path->storage).empty());
    EXPECT_EQ(current(1), "(5,6)");
    // A curve count that is no multiple of three writes nothing.
    const IMG_Point four[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    EXPECT_EQ(IMG_Path_AddBeziers(path, four, 4, 1), -1);
    EXPECT_TRUE(ImgStorageRecords(path->storage).empty());
    EXPECT_EQ(path->state, IMG_PATH_PENDING);
}

TEST_F(PathTest, SubpathsAreWrittenInDeviceSpaceAndEndOrCloseBackToTheirStart)
{
    gc.ctm = IMG_Matrix{2, 0, 0, 2, 10, 0};
    ASSERT_EQ(start({{1, 1}}), 0);
    ASSERT_EQ(add({{3, 1}, {3, 4}}), 0);
    EXPECT_EQ(current(1), "(16,8)");
    EXPECT_EQ(current(0), "(3,4)");
    // A new subpath of several points ends the open one without closing it.
    ASSERT_EQ(start({{0, 0}, {1, 0}}), 0);
    EXPECT_EQ(path->state, IMG_PATH_OPEN);
    ASSERT_EQ(IMG_Path_Close(path), 0);
    EXPECT_EQ(current(0), "(0,0)");
    EXPECT_EQ(current(1), "(10,0)");
    EXPECT_EQ(path->state, IMG_PATH_PENDING);
    // Untransformed points are taken as device points.
    ASSERT_EQ(add({{7, 7}}, 0), 0);
    ASSERT_EQ(IMG_Path_End(path), 0);
    EXPECT_EQ(ImgStorageRecords(path->storage),
              (Strings{"0 (12,2)", "1 (16,2) (16,8)", "2", "0 (10,0) (12,0)", "3", "0 (10,0)", "1 (7,7)", "2"}));
    ASSERT_EQ(IMG_Path_Clear(path), 0);
    EXPECT_EQ(current(0), "none");
    EXPECT_TRUE(ImgStorageRecords(path->storage).empty());
}

TEST_F(PathTest, StrokeAdjustSnapsEveryTransformedPointToTheQuarterLattice)
{
    struct Case {
        float in;
        float out;
    };
    // v becomes trunc(v - 0.25 + 0.5) + 0.25: the nearest k + 0.25 for v >= 0; below, the
    // truncation toward zero moves points up to 1.5 away.
    const Case cases[] = {{10.6f, 10.25f}, {10.8f, 11.25f}, {3.0f, 3.25f}, {0.0f, 0.25f}, {2.25f, 2.25f},
                          {2.74f, 2.25f},  {2.76f, 3.25f},  {-0.6f, 0.25f}, {-1.0f, 0.25f},  {-2.0f, -0.75f}};
    for (const Case& c : cases)
        EXPECT_EQ(IMG_Path_SnapCoordinate(c.in), c.out) << c.in;
    gc.strokeAdjust = 1;
    ASSERT_EQ(start({{10.6f, 3.0f}}), 0);
    ASSERT_EQ(add({{10.8f, 3.0f}}), 0);
    // Without the transform the points stay as they are.
    ASSERT_EQ(add({{10.8f, 3.0f}}, 0), 0);
    EXPECT_EQ(ImgStorageRecords(path->storage), (Strings{"0 (10.25,3.25)", "1 (11.25,3.25)", "1 (10.8,3)"}));
}

TEST_F(PathTest, AFillBracketsThePathAsOneGraphicsObjectAndClosesItInTheStorageOnly)
{
    ASSERT_EQ(start({{0, 0}, {10, 0}, {10, 10}}), 0);
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(IMG_Path_Fill_NOTRANSFORM(path, &context, &recorder.pmi, tagFilter, &gc), 0);
    const Strings requests = taken();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests.front(), "start 1");
    EXPECT_EQ(requests.back(), "end");
    EXPECT_EQ(requests[1].rfind("trap 0..9", 0), 0u) << requests[1];
    EXPECT_EQ(ImgStorageRecords(path->storage).back(), "3");
    EXPECT_EQ(path->state, IMG_PATH_OPEN);
    // The transforming fill maps the stored points again.
    gc.ctm = IMG_Matrix{1, 0, 0, 1, 0, 100};
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(IMG_Path_Fill(path, &context, &recorder.pmi, tagFilter, &gc), 0);
    EXPECT_EQ(taken()[1].rfind("trap 100..109", 0), 0u);
}

TEST_F(PathTest, AStrokeWalksTheOutlineWithOneStrokerInsideItsBracket)
{
    FakeStroker fake;
    StrokerSpy_State().stroker = &fake.stroker;
    ASSERT_EQ(start({{0, 0}, {10, 0}}), 0);
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(IMG_Path_Stroke(path, &context, &recorder.pmi, tagFilter, &gc), 0);
    EXPECT_EQ(taken(), (Strings{"start 1", "end"}));
    // The open subpath ends with its two caps.
    EXPECT_EQ(fake.calls, (Strings{"segment (0,0) (10,0)", "cap", "cap"}));
    EXPECT_EQ(StrokerSpy_State().created, 1);
    EXPECT_EQ(StrokerSpy_State().destroyed, 1);
    // The open subpath is ended in the storage for the outline walk.
    EXPECT_EQ(ImgStorageRecords(path->storage).back(), "2");
    EXPECT_EQ(path->state, IMG_PATH_OPEN);
}
