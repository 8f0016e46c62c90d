// Clips through a running document into the recording decomposer: the page's clip cache sends
// each distinct clip once, in the order InitClip / SetRectangleClip / ClipPath the decomposer
// must see, and gives every clip path it fetched back to the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DdiEngine.h"
#include "DrawingDocument.h"
#include "HostPath.h"
#include "Memory.h"
#include "RecorderFixture.h"
#include "pdev_Job.h"
#include "xlt_Clip.h"
#include "xlt_PathCopy.h"

namespace {

// The clip commands of the calls since the last clear, each as its recorder line.
std::vector<std::string> clipLines()
{
    std::vector<std::string> out;
    for (const std::string& line : Recorder::get().lines())
        if (line.rfind("HB_InitClip", 0) == 0 || line.rfind("HB_SetRectangleClip", 0) == 0 ||
            line.rfind("HB_ClipPath", 0) == 0 || line.rfind("HB_MovePoint", 0) == 0)
            out.push_back(line);
    return out;
}

using Lines = std::vector<std::string>;

class ClipTest : public RecorderTest {
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        doc = std::make_unique<DrawingDocument>(u"Clip");
        ASSERT_TRUE(doc->ok);
        ASSERT_EQ(pdev_BeginDrawing(doc->pdev), 0);
        livePaths = DDI_LivePaths();
    }
    void TearDown() override
    {
        EXPECT_EQ(DDI_LivePaths(), livePaths) << "every fetched clip path goes back";
        doc.reset();
        RecorderTest::TearDown();
    }
    // Applies and returns the clip commands it sent.
    Lines apply(CLIPOBJ* clip, const RECTL* rect = nullptr, int expected = 1)
    {
        Recorder::get().clear();
        EXPECT_EQ(xlt_ApplyClip(doc->pdev, clip, rect), expected);
        return clipLines();
    }
    std::unique_ptr<DrawingDocument> doc;
    long livePaths = 0;
};

const RECTL kRegionA[2] = {{10, 10, 50, 30}, {60, 10, 90, 30}};
const RECTL kRegionB[2] = {{10, 10, 50, 30}, {60, 10, 91, 30}};

}

// The page's first clip call begins with InitClip; a rectangle inside the one in force goes
// without one (the decomposer intersects them); a rectangle that is not inside it, or the same
// one again, are told apart.
TEST_F(ClipTest, RectangleClipsGoOnceAndInsideOnesWithoutInitClip)
{
    DdiClip big = DDI_RectClip(1, {0, 0, 400, 300});
    DdiClip inner = DDI_RectClip(2, {10, 20, 100, 200});
    DdiClip other = DDI_RectClip(3, {300, 0, 500, 100});
    EXPECT_EQ(apply(&big.co), (Lines{"HB_InitClip", "HB_SetRectangleClip 1 0 0 400 300"}));
    EXPECT_EQ(apply(&big.co), Lines{}) << "the same rectangle is in force";
    EXPECT_EQ(apply(&inner.co), (Lines{"HB_SetRectangleClip 1 10 20 100 200"}));
    EXPECT_EQ(apply(&other.co), (Lines{"HB_InitClip", "HB_SetRectangleClip 1 300 0 500 100"}));
    // Drawing that lies inside the clip needs none: the clip in force goes.
    const RECTL drawn{310, 10, 320, 20};
    EXPECT_EQ(apply(&other.co, &drawn), (Lines{"HB_InitClip"}));
    EXPECT_EQ(apply(&other.co, &drawn), Lines{});
    EXPECT_EQ(apply(&inner.co), (Lines{"HB_SetRectangleClip 1 10 20 100 200"}));
    DdiClip trivial{};
    EXPECT_EQ(apply(&trivial.co), (Lines{"HB_InitClip"}));
    EXPECT_EQ(apply(nullptr), Lines{});
    // A new page forgets what was in force.
    xlt_ResetPageClipCache(doc->pdev);
    EXPECT_EQ(apply(nullptr), (Lines{"HB_InitClip"}));
}

// A second drawing under the same region sends nothing; a different region goes after InitClip,
// and a rectangle after a region needs InitClip too.
TEST_F(ClipTest, ARegionGoesOnceAndADifferentOneAfterInitClip)
{
    DdiClip a = DDI_RegionClip(1, kRegionA, 2);
    DdiClip sameShape = DDI_RegionClip(9, kRegionA, 2);
    DdiClip b = DDI_RegionClip(2, kRegionB, 2);
    const Lines first = apply(&a.co);
    EXPECT_EQ(first, (Lines{"HB_InitClip", "HB_MovePoint 10 10", "HB_MovePoint 60 10", "HB_ClipPath 2"}));
    EXPECT_EQ(Recorder::get().count("HB_AddLinePath"), 2u);
    EXPECT_EQ(Recorder::get().count("HB_ClosePath"), 2u);
    EXPECT_EQ(apply(&a.co), Lines{});
    EXPECT_EQ(apply(&sameShape.co), Lines{}) << "the path counts, not the serial number";
    EXPECT_EQ(apply(&b.co), (Lines{"HB_InitClip", "HB_MovePoint 10 10", "HB_MovePoint 60 10", "HB_ClipPath 2"}));
    EXPECT_EQ(apply(&b.co), Lines{});
    EXPECT_EQ(apply(&a.co), (Lines{"HB_InitClip", "HB_MovePoint 10 10", "HB_MovePoint 60 10", "HB_ClipPath 2"}));
    DdiClip rect = DDI_RectClip(3, {0, 0, 20, 20});
    EXPECT_EQ(apply(&rect.co), (Lines{"HB_InitClip", "HB_SetRectangleClip 1 0 0 20 20"}));
    EXPECT_EQ(apply(&a.co), (Lines{"HB_InitClip", "HB_MovePoint 10 10", "HB_MovePoint 60 10", "HB_ClipPath 2"}));
}

// A queued image brings the flat copy of its clip taken when it was queued: that clip is set,
// whatever clip the engine's object now describes; an empty copy is refused.
TEST_F(ClipTest, AFlatCopyIsTheClipAQueuedImageIsDrawnUnder)
{
    DdiClip a = DDI_RegionClip(1, kRegionA, 2);
    DdiClip b = DDI_RegionClip(2, kRegionB, 2);
    PATHOBJ* path = CLIPOBJ_ppoGetPath(&b.co);
    ASSERT_NE(path, nullptr);
    FlatPathCopy copy{};
    ASSERT_EQ(xlt_CopyPath(path, &copy), kPathCopied);
    EngDeletePath(path);
    EXPECT_EQ(copy.count, 2u);
    EXPECT_EQ(copy.length, 2u * 16 + 8u * 8);
    apply(&a.co);
    Recorder::get().clear();
    EXPECT_EQ(xlt_ApplyClipEx(doc->pdev, &a.co, nullptr, nullptr, &copy), 1);
    EXPECT_EQ(clipLines(), (Lines{"HB_InitClip", "HB_MovePoint 10 10", "HB_MovePoint 60 10", "HB_ClipPath 2"}));
    std::vector<std::string> runs;
    for (const std::string& line : Recorder::get().lines())
        if (line.rfind("HB_AddLinePath", 0) == 0)
            runs.push_back(line);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1], "HB_AddLinePath 3 91,10,91,30,60,30") << "b's wider second rectangle";
    Recorder::get().clear();
    EXPECT_EQ(xlt_ApplyClip(doc->pdev, &b.co, nullptr), 1);
    EXPECT_EQ(clipLines(), Lines{}) << "b is in force";
    FlatPathCopy empty{};
    EXPECT_EQ(xlt_ApplyClipEx(doc->pdev, &a.co, nullptr, nullptr, &empty), 0);
    xlt_FreePathCopy(&copy);
    EXPECT_EQ(copy.block, nullptr);
}

// A clip path the decomposer refused leaves no clip known: the same clip goes again, after
// InitClip; nor does the refused path stay the decomposer's current path, holding its points.
// A path the engine cannot give, or a complexity it does not know, fail the clip.
TEST_F(ClipTest, AFailedClipIsSentAgainAndAMissingPathFails)
{
    DdiClip a = DDI_RegionClip(1, kRegionA, 2);
    Recorder::get().answer("HB_ClipPath", -1);
    apply(&a.co, nullptr, 0);
    EXPECT_EQ(Recorder::get().names().back(), "HB_InitPath");
    Recorder::get().reset();
    EXPECT_EQ(apply(&a.co), (Lines{"HB_InitClip", "HB_MovePoint 10 10", "HB_MovePoint 60 10", "HB_ClipPath 2"}));
    Recorder::get().answer("HB_SetRectangleClip", -1);
    DdiClip rect = DDI_RectClip(3, {0, 0, 20, 20});
    apply(&rect.co, nullptr, 0);
    Recorder::get().reset();
    EXPECT_EQ(apply(&rect.co), (Lines{"HB_InitClip", "HB_SetRectangleClip 1 0 0 20 20"}));

    DdiClip b = DDI_RegionClip(2, kRegionB, 2);
    DDI_FailService(DdiService::GetClipPath, true);
    EXPECT_EQ(apply(&b.co, nullptr, 0), Lines{});
    DDI_FailService(DdiService::GetClipPath, false);
    DdiClip odd = DDI_RectClip(4, {0, 0, 5, 5});
    odd.co.iDComplexity = 2;
    EXPECT_EQ(apply(&odd.co, nullptr, 0), Lines{});
}

// Without memory for the cache the changed clip still goes, from the engine's path; the next
// identical clip then goes again, since nothing was kept to compare with.
TEST_F(ClipTest, WithoutMemoryForTheCacheTheClipStillGoes)
{
    DdiClip a = DDI_RegionClip(1, kRegionA, 2);
    PLT_FailHeapAlloc(1);
    EXPECT_EQ(apply(&a.co), (Lines{"HB_InitClip", "HB_MovePoint 10 10", "HB_MovePoint 60 10", "HB_ClipPath 2"}));
    EXPECT_EQ(doc->pdev->clipCache.flat, nullptr);
    EXPECT_EQ(doc->pdev->clipCache.length, 0u);
    EXPECT_EQ(apply(&a.co), (Lines{"HB_InitClip", "HB_MovePoint 10 10", "HB_MovePoint 60 10", "HB_ClipPath 2"}));
    EXPECT_EQ(apply(&a.co), Lines{});
}

// The flat copy: records then points, compared record by record and then point by point, and
// pointing at its own points again after a move.
TEST(PathCopyTest, AFlatCopyHoldsItsRecordsThenItsPointsAndMovesWhole)
{
    GlyphPath two(PolygonRuns({{0, 0}, {4, 0}, {4, 4}}));
    two.points.push_back({PD_BEGINSUBPATH | PD_ENDSUBPATH, {Fix(8, 8), Fix(9, 9)}});
    two.records.push_back({two.points[1].first, 2, two.points[1].second.data()});
    two.path.records = two.records.data();
    two.path.recordCount = 2;
    FlatPathCopy copy{};
    ASSERT_EQ(xlt_CopyPath(&two.path.po, &copy), kPathCopied);
    EXPECT_EQ(copy.length, 2u * 16 + 5u * 8);
    const auto* records = static_cast<const FlatPathRecord*>(copy.block);
    EXPECT_EQ(records[1].flags, PD_BEGINSUBPATH | PD_ENDSUBPATH);
    EXPECT_EQ(records[1].points, reinterpret_cast<const POINTFIX*>(records + 2) + 3);
    EXPECT_EQ(records[1].points[1].x, 9 * 16);

    std::vector<BYTE> moved(copy.length);
    std::memcpy(moved.data(), copy.block, copy.length);
    xlt_RebasePath(moved.data(), copy.count);
    EXPECT_EQ(reinterpret_cast<const FlatPathRecord*>(moved.data())[1].points[1].x, 9 * 16);
    EXPECT_TRUE(xlt_SameFlatPath(moved.data(), copy.block, copy.length, copy.count));
    reinterpret_cast<FlatPathRecord*>(moved.data())[1].flags |= PD_CLOSEFIGURE;
    EXPECT_FALSE(xlt_SameFlatPath(moved.data(), copy.block, copy.length, copy.count)) << "flags differ";
    xlt_RebasePath(moved.data(), copy.count);
    reinterpret_cast<FlatPathRecord*>(moved.data())[1].flags = records[1].flags;
    reinterpret_cast<POINTFIX*>(moved.data() + 32)[4].y += 1;
    EXPECT_FALSE(xlt_SameFlatPath(moved.data(), copy.block, copy.length, copy.count)) << "a point differs";
    xlt_FreePathCopy(&copy);

    GlyphPath none(GlyphPath::Runs{});
    EXPECT_EQ(xlt_CopyPath(&none.path.po, &copy), kPathEmpty);
    EXPECT_EQ(xlt_CopyPath(nullptr, &copy), kPathEmpty);
    PLT_FailGlobalAlloc(1);
    EXPECT_EQ(xlt_CopyPath(&two.path.po, &copy), kPathNoMemory);
    EXPECT_EQ(copy.length, 0u);
    EXPECT_EQ(copy.count, 0u);
}
