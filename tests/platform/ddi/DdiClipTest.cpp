// The clip, path-bounds and transform services of the harness: what the driver reads of a clip
// and of a stroke's transform.
#include <gtest/gtest.h>

#include <vector>

#include "DdiClip.h"
#include "DdiEngine.h"
#include "DdiFontHost.h"

namespace {

std::vector<PATHDATA> recordsOf(PATHOBJ* path)
{
    std::vector<PATHDATA> records;
    PATHOBJ_vEnumStart(path);
    PATHDATA d{};
    BOOL more = TRUE;
    while (more) {
        more = PATHOBJ_bEnum(path, &d);
        if (d.count != 0)
            records.push_back(d);
    }
    return records;
}

}

// A region's outline is one closed figure per rectangle in 28.4; the path is the engine's until
// EngDeletePath, and a delete of anything else is stray.
TEST(DdiClipTest, ARegionsPathIsItsRectanglesClosedAndGoesBackWithEngDeletePath)
{
    const RECTL rects[2] = {{10, 20, 30, 40}, {50, 20, 40, 60}};
    DdiClip clip = DDI_RegionClip(7, rects, 2);
    EXPECT_EQ(clip.co.iDComplexity, DC_COMPLEX);
    EXPECT_EQ(clip.co.rclBounds.left, 10);
    EXPECT_EQ(clip.co.rclBounds.right, 50);
    EXPECT_EQ(clip.co.rclBounds.bottom, 60);
    DDI_ClearRequests();
    const long live = DDI_LivePaths();
    PATHOBJ* path = CLIPOBJ_ppoGetPath(&clip.co);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(DDI_LivePaths(), live + 1);
    const auto records = recordsOf(path);
    ASSERT_EQ(records.size(), 2u);
    for (const PATHDATA& d : records) {
        EXPECT_EQ(d.flags, PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE);
        EXPECT_EQ(d.count, 4u);
    }
    // The second rectangle came with its corners swapped: it is outlined normalised.
    const POINTFIX second[4] = {{640, 320}, {800, 320}, {800, 960}, {640, 960}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[1].pptfx[i].x, second[i].x) << i;
        EXPECT_EQ(records[1].pptfx[i].y, second[i].y) << i;
    }
    RECTFX bounds{};
    PATHOBJ_vGetBounds(path, &bounds);
    EXPECT_EQ(bounds.xLeft, 160);
    EXPECT_EQ(bounds.yTop, 320);
    EXPECT_EQ(bounds.xRight, 800);
    EXPECT_EQ(bounds.yBottom, 960);
    const long stray = DDI_StrayDeletes();
    EngDeletePath(path);
    EXPECT_EQ(DDI_LivePaths(), live);
    EngDeletePath(path);
    EXPECT_EQ(DDI_StrayDeletes(), stray + 1);
    const auto asked = DDI_Requests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].service, DdiService::GetClipPath);
    EXPECT_EQ(asked[0].result, path);
    EXPECT_EQ(asked[1].service, DdiService::DeletePath);
}

// A region given as its own path keeps its records (curves marked on the path); a failing
// engine hands out none; a trivial clip has no outline.
TEST(DdiClipTest, ARegionOfItsOwnPathIsCopiedAndAFailingEngineHandsOutNone)
{
    POINTFIX points[4] = {{0, 0}, {160, 0}, {160, 160}, {0, 160}};
    const PATHDATA own[2] = {{PD_BEGINSUBPATH, 1, points}, {PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS, 3, points + 1}};
    DdiClip clip = DDI_RegionClip(3, nullptr, 0);
    clip.co.rclBounds = {0, 0, 10, 10};
    clip.path = own;
    clip.pathCount = 2;
    PATHOBJ* path = CLIPOBJ_ppoGetPath(&clip.co);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->fl & PO_BEZIERS, PO_BEZIERS);
    points[1].x = 999; // the engine's copy does not follow the host's points
    const auto records = recordsOf(path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].flags, own[1].flags);
    EXPECT_EQ(records[1].pptfx[0].x, 160);
    EngDeletePath(path);

    DDI_FailService(DdiService::GetClipPath, true);
    EXPECT_EQ(CLIPOBJ_ppoGetPath(&clip.co), nullptr);
    DDI_FailService(DdiService::GetClipPath, false);
    DdiClip trivial{};
    EXPECT_EQ(CLIPOBJ_ppoGetPath(&trivial.co), nullptr);
}

// Rectangles come out as many as the buffer holds, the count first; one rectangle's clip hands
// out its bounds.
TEST(DdiClipTest, RectanglesComeOutAsManyAsTheBufferHolds)
{
    const RECTL rects[3] = {{0, 0, 1, 1}, {2, 2, 3, 3}, {4, 4, 5, 5}};
    DdiClip clip = DDI_RegionClip(1, rects, 3);
    EXPECT_EQ(CLIPOBJ_cEnumStart(&clip.co, TRUE, CT_RECTANGLES, CD_ANY, 0), 3u);
    EXPECT_EQ(CLIPOBJ_cEnumStart(&clip.co, TRUE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu);
    ULONG buffer[1 + 2 * 4] = {};
    EXPECT_EQ(CLIPOBJ_bEnum(&clip.co, sizeof buffer, buffer), TRUE);
    const auto* got = reinterpret_cast<const ENUMRECTS*>(buffer);
    ASSERT_EQ(got->c, 2u);
    EXPECT_EQ(got->arcl[1].left, 2);
    EXPECT_EQ(CLIPOBJ_bEnum(&clip.co, sizeof buffer, buffer), FALSE);
    ASSERT_EQ(got->c, 1u);
    EXPECT_EQ(got->arcl[0].left, 4);

    DdiClip one = DDI_RectClip(2, {30, 40, 10, 20});
    EXPECT_EQ(one.co.rclBounds.left, 10);
    EXPECT_EQ(CLIPOBJ_cEnumStart(&one.co, TRUE, CT_RECTANGLES, CD_ANY, 0), 1u);
    EXPECT_EQ(CLIPOBJ_bEnum(&one.co, sizeof buffer, buffer), FALSE);
    EXPECT_EQ(got->c, 1u);
    EXPECT_EQ(got->arcl[0].bottom, 40);
}

// A transform's kind is the least that describes it; without one it is the identity.
TEST(DdiClipTest, ATransformsKindIsTheLeastThatDescribesIt)
{
    struct Row {
        DdiXform x;
        ULONG kind;
    };
    const Row rows[] = {
        {{{}, 1, 0, 0, 1, 0, 0}, GX_IDENTITY},
        {{{}, 1, 0, 0, 1, 5, 0}, GX_OFFSET},
        {{{}, 2, 0, 0, 3, 5, 0}, GX_SCALE},
        {{{}, 1, 0.5f, 0, 1, 0, 0}, GX_GENERAL},
    };
    for (const Row& row : rows) {
        DdiXform x = row.x;
        XFORML terms{};
        EXPECT_EQ(XFORMOBJ_iGetXform(&x.xo, &terms), row.kind);
        EXPECT_EQ(terms.eM11, row.x.m11);
        EXPECT_EQ(terms.eDx, row.x.dx);
    }
    XFORML terms{};
    EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, &terms), GX_IDENTITY);
    EXPECT_EQ(terms.eM22, 1.0f);
}
