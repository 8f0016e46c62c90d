// The path calls through a running document into the recording decomposer: how a path is drawn
// (ellipse, rectangle or path), the line attributes of cosmetic and geometric pens, long runs in
// pieces, the world transform of geometric strokes, and the calls that are refused.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DdiFontHost.h"
#include "DrawingDocument.h"
#include "HostPath.h"
#include "LastError.h"
#include "RecorderFixture.h"
#include "gsf_Filter.h"
#include "pdev_Job.h"
#include "xlt_LineAttrs.h"
#include "xlt_Path.h"
#include "xlt_PathEmit.h"

namespace {

using Lines = std::vector<std::string>;

constexpr MIX kCopyPen = 0x0D0D;

// The recorder's lines of the named calls, in order.
Lines linesOf(const std::set<std::string>& names)
{
    Lines out;
    for (const std::string& line : Recorder::get().lines())
        if (names.count(line.substr(0, line.find(' '))) != 0)
            out.push_back(line);
    return out;
}

const std::set<std::string> kShapeCalls = {"HB_SetDrawMode", "HB_DrawEllipseArc", "HB_DrawRectangle",
                                           "HB_InitPath",    "HB_DrawPath",       "HB_SetFillMode",
                                           "HB_SetLineJoin", "HB_InitClip"};
const std::set<std::string> kLineCalls = {"HB_SetLineJoin", "HB_SetLineCap", "HB_SetMiterLimit", "HB_SetLineWidth",
                                          "HB_SetLineType"};

LINEATTRS cosmetic(LONG width = 1, FLONG flags = 0, FLOAT_LONG* style = nullptr, ULONG count = 0, LONG state = 0)
{
    LINEATTRS line{};
    line.fl = flags;
    line.elWidth.l = width;
    line.pstyle = style;
    line.cstyle = count;
    line.elStyleState.l = state;
    return line;
}

LINEATTRS geometric(float width, ULONG join, ULONG cap, float miter, FLOAT_LONG* style = nullptr, ULONG count = 0,
                    float state = 0, FLONG flags = 0)
{
    LINEATTRS line{};
    line.fl = LA_GEOMETRIC | flags;
    line.iJoin = join;
    line.iEndCap = cap;
    line.elWidth.e = width;
    line.eMiterLimit = miter;
    line.pstyle = style;
    line.cstyle = count;
    line.elStyleState.e = state;
    return line;
}

class PathTest : public RecorderTest {
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        doc = std::make_unique<DrawingDocument>(u"Path");
        ASSERT_TRUE(doc->ok);
        ASSERT_EQ(pdev_BeginDrawing(doc->pdev), 0);
    }
    void TearDown() override
    {
        doc.reset();
        RecorderTest::TearDown();
    }
    GraphicsStateFilter* filter() const { return doc->pdev->drawing.filter; }
    std::unique_ptr<DrawingDocument> doc;
    BRUSHOBJ black{0x000000, nullptr, 0};
    DdiXform identity{{}, 1, 0, 0, 1, 0, 0};
};

FLOAT_LONG kDashes[2] = {{2.5f}, {1.0f}};
FLOAT_LONG kGapDashes[3] = {{3.0f}, {1.0f}, {2.0f}};

}

// Geometric pens send join, cap, miter limit (at least 1), width and float dashes; cosmetic ones
// their width and dashes in device units: {1, 1} for the alternate pen, the caller's entries
// times resolution / 25 otherwise. A start gap turns the dashes by one and moves the phase.
TEST_F(PathTest, LineAttributesOfGeometricAndCosmeticPens)
{
    ASSERT_EQ(pdev_GetDdmShort(doc->pdev, 21), 600) << "cosmetic dashes are 24 units a style step";
    FLOAT_LONG styled[2];
    styled[0].l = 3;
    styled[1].l = 1;
    const struct {
        const char* what;
        LINEATTRS line;
        Lines sent;
    } rows[] = {
        {"round join, square cap, low miter",
         geometric(3.5f, JOIN_ROUND, ENDCAP_SQUARE, 0.5f),
         {"HB_SetLineJoin 2", "HB_SetLineCap 3", "HB_SetMiterLimit 1", "HB_SetLineWidth 3.5",
          "HB_SetLineType 1 0 0 null"}},
        {"bevel, butt, dashes",
         geometric(2.0f, JOIN_BEVEL, ENDCAP_BUTT, 4.0f, kDashes, 2, 0.5f),
         {"HB_SetLineJoin 3", "HB_SetLineCap 1", "HB_SetMiterLimit 4", "HB_SetLineWidth 2",
          "HB_SetLineType 6 0.5 2 2.5,1"}},
        {"miter, round cap, start gap",
         geometric(1.5f, JOIN_MITER, ENDCAP_ROUND, 10.0f, kGapDashes, 3, 0.25f, LA_STARTGAP),
         {"HB_SetLineJoin 1", "HB_SetLineCap 2", "HB_SetMiterLimit 10", "HB_SetLineWidth 1.5",
          "HB_SetLineType 6 2.25 3 2,3,1"}},
        {"cosmetic alternate", cosmetic(1, LA_ALTERNATE), {"HB_SetLineWidth 1", "HB_SetLineType 6 0 2 1,1"}},
        {"cosmetic styled", cosmetic(2, 0, styled, 2), {"HB_SetLineWidth 2", "HB_SetLineType 6 0 2 72,24"}},
        {"cosmetic styled, start gap",
         cosmetic(1, LA_STARTGAP, styled, 2, 5),
         {"HB_SetLineWidth 1", "HB_SetLineType 6 29 2 24,72"}},
        {"cosmetic solid", cosmetic(3), {"HB_SetLineWidth 3", "HB_SetLineType 1 0 0 null"}},
    };
    gsf_SwapStateMode(filter(), 0);
    for (const auto& row : rows) {
        Recorder::get().clear();
        EXPECT_EQ(xlt_SetLineAttributes(doc->pdev, &row.line), 1) << row.what;
        EXPECT_EQ(linesOf(kLineCalls), row.sent) << row.what;
    }
    EXPECT_EQ(kGapDashes[0].e, 3.0f) << "the caller's dashes stay as they were";
    EXPECT_EQ(styled[0].l, 3);
    std::vector<FLOAT_LONG> tooMany(256, FLOAT_LONG{1.0f});
    const LINEATTRS many = geometric(1, JOIN_ROUND, ENDCAP_ROUND, 1, tooMany.data(), 256);
    EXPECT_EQ(xlt_SetLineAttributes(doc->pdev, &many), 0) << "the decomposer takes 255 dashes";
}

// A cosmetic style's entries are lengths times resolution / 25 worked without overflow: a
// negative entry is no length at all, a huge one stops at the longest a LONG says; so the phase a
// start gap moves on.
TEST_F(PathTest, CosmeticStylesAtTheEndsOfTheLongRange)
{
    FLOAT_LONG edges[3];
    edges[0].l = std::numeric_limits<LONG>::min();
    edges[1].l = 89478486; // the first entry whose 24-fold is beyond a LONG
    edges[2].l = 1;
    const struct {
        const char* what;
        LINEATTRS line;
        Lines sent;
    } rows[] = {
        {"negative and huge", cosmetic(1, 0, edges, 3), {"HB_SetLineType 6 0 3 0,2.14748e+09,24"}},
        {"a start gap from the largest phase",
         cosmetic(1, LA_STARTGAP, edges, 3, std::numeric_limits<LONG>::max()),
         {"HB_SetLineType 6 2.14748e+09 3 24,0,2.14748e+09"}},
        {"a start gap of nothing from the smallest phase",
         cosmetic(1, LA_STARTGAP, edges, 1, std::numeric_limits<LONG>::min()),
         {"HB_SetLineType 6 -2.14748e+09 1 0"}},
    };
    gsf_SwapStateMode(filter(), 0);
    for (const auto& row : rows) {
        Recorder::get().clear();
        EXPECT_EQ(xlt_SetLineAttributes(doc->pdev, &row.line), 1) << row.what;
        EXPECT_EQ(linesOf({"HB_SetLineType"}), row.sent) << row.what;
    }
}

// Paths whose points reach the end of the 28.4 space (x = 2^27 pixels) and clips that reach
// beyond it: their pixel bounds, cut rectangles and dots are worked without overflow.
TEST_F(PathTest, PathsAtTheEndOfTheFixedSpace)
{
    constexpr FIX kMax = std::numeric_limits<FIX>::max();
    constexpr FIX kMin = std::numeric_limits<FIX>::min();
    const struct {
        RECTFX bounds;
        RECTL pixels;
    } bounds[] = {
        {{0, 0, 0x7FFFFFF0, kMax}, {0, 0, 0x8000000, 0x8000000}},
        {{kMin, kMin, -16, -17}, {-0x8000000, -0x8000000, 0, -1}},
        {{16, 31, 32, 47}, {1, 1, 3, 3}},
    };
    for (const auto& row : bounds) {
        const RECTL r = xlt_PixelBounds(row.bounds);
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{row.pixels.left, row.pixels.top, row.pixels.right, row.pixels.bottom}));
    }

    const POINTFIX far{0x7FFFFFF0, 0x7FFFFFF0};
    const POINTFIX corner{kMax, kMax};
    const RECTL everything{std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::min(), 100, 100};
    const struct {
        const char* what;
        GlyphPath::Runs runs;
        bool clipped;
        LONG mode;
        Lines drawn;
    } rows[] = {
        {"one point far out", {{PD_BEGINSUBPATH | PD_ENDSUBPATH, {far}}}, false, kPathStrokeAndFill,
         {"HB_SetDrawMode 3", "HB_DrawPath 0"}},
        {"a dot at the last corner", {{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {corner, corner, corner, corner}}},
         false, kPathFill, {"HB_SetDrawMode 2", "HB_DrawRectangle 1.34218e+08 1.34218e+08 1.34218e+08 1.34218e+08 1"}},
        {"a rectangle cut by a clip from the smallest LONG", RectRuns(10, 10, 500, 500), true, kPathFill,
         {"HB_SetDrawMode 2", "HB_DrawRectangle 10 10 100 100 1"}},
    };
    const LINEATTRS plain = cosmetic(1);
    for (const auto& row : rows) {
        GlyphPath path(row.runs);
        DdiClip clip = DDI_RectClip(1, everything);
        gsf_Reset(filter());
        Recorder::get().clear();
        CLIPOBJ* c = row.clipped ? &clip.co : nullptr;
        const BOOL answer = row.mode == kPathFill
                                ? xlt_FillPath(&doc->surface, &path.path.po, c, &black, nullptr, kCopyPen, FP_WINDINGMODE)
                                : xlt_StrokeAndFillPath(&doc->surface, &path.path.po, c, nullptr, &black,
                                                        const_cast<LINEATTRS*>(&plain), &black, nullptr, kCopyPen,
                                                        FP_WINDINGMODE);
        EXPECT_EQ(answer, TRUE) << row.what;
        EXPECT_EQ(linesOf({"HB_SetDrawMode", "HB_DrawRectangle", "HB_DrawPath"}), row.drawn) << row.what;
    }
}

// What a path is drawn as: an ellipse when it is one and it is filled or its pen is cosmetic and
// plain; a lone closed rectangle as a rectangle unless a styled pen or a transformed geometric
// one strokes it; anything else as a path.
TEST_F(PathTest, EllipsesAndRectanglesAreDrawnAsThemselvesWhenThePenAllows)
{
    FLOAT_LONG styled[2];
    styled[0].l = 1;
    styled[1].l = 2;
    DdiXform scaled{{}, 2, 0, 0, 2, 0, 0};
    const LINEATTRS plain = cosmetic(1);
    const LINEATTRS dotted = cosmetic(1, 0, styled, 2);
    const LINEATTRS wide = geometric(4, JOIN_MITER, ENDCAP_BUTT, 10);
    const struct {
        const char* what;
        GlyphPath::Runs runs;
        bool ellipse;
        LONG mode;
        const LINEATTRS* line;
        DdiXform* xform;
        Lines drawn;
    } rows[] = {
        {"filled ellipse", EllipseRuns(10, 20, 50, 40), true, kPathFill, nullptr, nullptr,
         {"HB_SetFillMode 1", "HB_SetDrawMode 2", "HB_DrawEllipseArc 30 30 20 10 0 360"}},
        {"flat ellipse", EllipseRuns(10, 20, 50, 20), true, kPathFill, nullptr, nullptr,
         {"HB_SetFillMode 1", "HB_SetDrawMode 2", "HB_DrawRectangle 10 20 50 20 1"}},
        {"plain-pen ellipse", EllipseRuns(10, 20, 50, 40), true, kPathStroke, &plain, nullptr,
         {"HB_SetDrawMode 1", "HB_DrawEllipseArc 30 30 20 10 0 360"}},
        {"dotted ellipse", EllipseRuns(10, 20, 50, 40), true, kPathStroke, &dotted, nullptr,
         {"HB_InitPath", "HB_SetDrawMode 1", "HB_DrawPath 0"}},
        {"wide-pen ellipse", EllipseRuns(10, 20, 50, 40), true, kPathStroke, &wide, &identity,
         {"HB_SetLineJoin 1", "HB_InitPath", "HB_SetDrawMode 1", "HB_DrawPath 0"}},
        {"filled rectangle", RectRuns(10, 20, 50, 40), false, kPathFill, nullptr, nullptr,
         {"HB_SetFillMode 1", "HB_SetDrawMode 2", "HB_DrawRectangle 10 20 50 40 1"}},
        {"wide pen, no transform", RectRuns(10, 20, 50, 40), false, kPathStroke, &wide, &identity,
         {"HB_SetLineJoin 1", "HB_SetDrawMode 1", "HB_DrawRectangle 10 20 50 40 1"}},
        {"wide pen, scaled", RectRuns(10, 20, 50, 40), false, kPathStroke, &wide, &scaled,
         {"HB_SetLineJoin 1", "HB_InitPath", "HB_SetDrawMode 1", "HB_DrawPath 0"}},
        {"stroke and fill", RectRuns(10, 20, 50, 40), false, kPathStrokeAndFill, &plain, nullptr,
         {"HB_SetFillMode 1", "HB_SetDrawMode 3", "HB_DrawRectangle 10 20 50 40 1"}},
        {"open figure", PolygonRuns({{10, 20}, {50, 20}, {50, 40}, {10, 40}}, false), false, kPathFill, nullptr,
         nullptr, {"HB_SetFillMode 1", "HB_InitPath", "HB_SetDrawMode 2", "HB_DrawPath 0"}},
        // A dot: the rectangle grows by a sixteenth, and its joins are round.
        {"dot", RectRuns(10, 20, 10, 20), false, kPathStroke, &wide, &identity,
         {"HB_SetLineJoin 2", "HB_SetDrawMode 1", "HB_DrawRectangle 10 20 10.0625 20.0625 1"}},
    };
    for (const auto& row : rows) {
        GlyphPath path(row.runs);
        if (row.ellipse)
            MarkEllipse(path);
        gsf_Reset(filter());
        Recorder::get().clear();
        BOOL drawn = FALSE;
        if (row.mode == kPathFill)
            drawn = xlt_FillPath(&doc->surface, &path.path.po, nullptr, &black, nullptr, kCopyPen, FP_ALTERNATEMODE);
        else if (row.mode == kPathStroke)
            drawn = xlt_StrokePath(&doc->surface, &path.path.po, nullptr, row.xform ? &row.xform->xo : nullptr, &black,
                                   nullptr, const_cast<LINEATTRS*>(row.line), kCopyPen);
        else
            drawn = xlt_StrokeAndFillPath(&doc->surface, &path.path.po, nullptr, nullptr, &black,
                                          const_cast<LINEATTRS*>(row.line), &black, nullptr, kCopyPen,
                                          FP_ALTERNATEMODE);
        EXPECT_EQ(drawn, TRUE) << row.what;
        Lines shape = linesOf(kShapeCalls);
        if (!shape.empty() && shape[0] == "HB_InitClip")
            shape.erase(shape.begin());
        EXPECT_EQ(shape, row.drawn) << row.what;
    }
}

// A fill of a rectangle that one rectangle clip cuts is drawn cut, without a clip; one the clip
// holds needs no clip either; one wholly outside it draws nothing; whichever corner its figure
// starts from and whichever way it turns, along a horizontal side first (its bounds are taken
// from its corners).
TEST_F(PathTest, AFilledRectangleCutByARectangleClipIsDrawnCut)
{
    const struct {
        const char* what;
        RECTL clip;
        Lines drawn;
    } rows[] = {
        {"cut", {30, 0, 100, 100}, {"HB_SetDrawMode 2", "HB_DrawRectangle 30 10 50 50 1"}},
        {"cut at the top and bottom", {0, 20, 100, 40}, {"HB_SetDrawMode 2", "HB_DrawRectangle 10 20 50 40 1"}},
        {"inside", {0, 0, 100, 100}, {"HB_SetDrawMode 2", "HB_DrawRectangle 10 10 50 50 1"}},
        {"outside", {60, 60, 100, 100}, {}},
    };
    const std::vector<std::pair<double, double>> corners = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    // The first corner and the turn (1 clockwise, 3 the other way) of each figure.
    const std::pair<int, int> orders[] = {{0, 1}, {2, 1}, {1, 3}, {3, 3}};
    ULONG uniq = 1;
    for (const auto& row : rows)
        for (const auto& [order, turn] : orders) {
            std::vector<std::pair<double, double>> figure;
            for (int k = 0; k < 4; ++k)
                figure.push_back(corners[(order + turn * k) % 4]);
            GlyphPath path(PolygonRuns(figure));
            DdiClip clip = DDI_RectClip(++uniq, row.clip);
            gsf_Reset(filter());
            Recorder::get().clear();
            EXPECT_EQ(
                xlt_FillPath(&doc->surface, &path.path.po, &clip.co, &black, nullptr, kCopyPen, FP_WINDINGMODE),
                TRUE)
                << row.what << ", order " << order;
            EXPECT_EQ(linesOf({"HB_SetDrawMode", "HB_DrawRectangle"}), row.drawn) << row.what << ", order " << order;
            EXPECT_EQ(Recorder::get().count("HB_SetRectangleClip"), 0u) << row.what << ", order " << order;
        }
    // A stroke needs the clip all the same.
    GlyphPath path(RectRuns(10, 10, 50, 50));
    DdiClip clip = DDI_RectClip(1, {30, 0, 100, 100});
    const LINEATTRS plain = cosmetic(1);
    Recorder::get().clear();
    EXPECT_EQ(xlt_StrokePath(&doc->surface, &path.path.po, &clip.co, nullptr, &black, nullptr,
                             const_cast<LINEATTRS*>(&plain), kCopyPen),
              TRUE);
    EXPECT_EQ(linesOf({"HB_SetRectangleClip", "HB_DrawRectangle"}),
              (Lines{"HB_SetRectangleClip 1 30 0 100 100", "HB_DrawRectangle 10 10 50 50 1"}));
}

// Fill options choose the fill mode; any other option, a Bézier run of no whole curves, missing
// arguments and a PDEV that is none are refused the way the engine expects.
TEST_F(PathTest, RefusedCallsAnswerAsTheEngineExpects)
{
    GlyphPath poly(PolygonRuns({{0, 0}, {9, 0}, {0, 9}}));
    Recorder::get().clear();
    EXPECT_EQ(xlt_FillPath(&doc->surface, &poly.path.po, nullptr, &black, nullptr, kCopyPen, FP_WINDINGMODE), TRUE);
    EXPECT_EQ(linesOf({"HB_SetFillMode"}), (Lines{"HB_SetFillMode 2"}));
    EXPECT_EQ(xlt_FillPath(&doc->surface, &poly.path.po, nullptr, &black, nullptr, kCopyPen, 3), FALSE);

    GlyphPath broken(GlyphPath::Runs{{PD_BEGINSUBPATH | PD_BEZIERS, {Fix(0, 0), Fix(1, 1), Fix(2, 2)}}});
    SetLastError(0);
    EXPECT_EQ(xlt_FillPath(&doc->surface, &broken.path.po, nullptr, &black, nullptr, kCopyPen, FP_ALTERNATEMODE),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    LINEATTRS wide = geometric(2, JOIN_ROUND, ENDCAP_ROUND, 1);
    const struct {
        const char* what;
        BOOL answer;
    } refused[] = {
        {"stroke without a path",
         xlt_StrokePath(&doc->surface, nullptr, nullptr, nullptr, &black, nullptr, &wide, kCopyPen)},
        {"stroke without line attributes",
         xlt_StrokePath(&doc->surface, &poly.path.po, nullptr, nullptr, &black, nullptr, nullptr, kCopyPen)},
        {"geometric stroke without a transform",
         xlt_StrokePath(&doc->surface, &poly.path.po, nullptr, nullptr, &black, nullptr, &wide, kCopyPen)},
        {"fill without a surface", xlt_FillPath(nullptr, &poly.path.po, nullptr, &black, nullptr, kCopyPen, 1)},
        {"stroke and fill without a transform",
         xlt_StrokeAndFillPath(&doc->surface, &poly.path.po, nullptr, nullptr, &black, &wide, &black, nullptr,
                               kCopyPen, 1)},
    };
    for (const auto& row : refused)
        EXPECT_EQ(row.answer, FALSE) << row.what;

    PdevState notOne{};
    SURFOBJ stray = DDI_MakeSurface(&notOne, 10, 10);
    SetLastError(0);
    EXPECT_EQ(xlt_FillPath(&stray, &poly.path.po, nullptr, &black, nullptr, kCopyPen, 1), -1) << "DDI_ERROR";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // A page whose drawing is suppressed answers that it drew.
    doc->pdev->ddiFlags |= kDdiDrawingSuppressed;
    Recorder::get().clear();
    EXPECT_EQ(xlt_FillPath(&doc->surface, &poly.path.po, nullptr, &black, nullptr, kCopyPen, 1), TRUE);
    EXPECT_EQ(Recorder::get().count("HB_DrawPath"), 0u);
    doc->pdev->ddiFlags &= ~kDdiDrawingSuppressed;
}

// A geometric pen strokes under the world transform placed before the page's axis (a scaling
// one keeps its two factors only), and the axis is set back afterwards; the points went into the
// path under the page's axis first.
TEST_F(PathTest, AGeometricPenStrokesUnderTheWorldTransform)
{
    float axis[6] = {};
    ASSERT_EQ(gsf_GetState(filter(), axis), 0);
    const ImpMatrix page{axis[0], axis[1], axis[2], axis[3], axis[4], axis[5]};
    const struct {
        const char* what;
        DdiXform world;
        ImpMatrix used;
    } rows[] = {
        {"scale", {{}, 2, 0, 0, 3, 7, 9}, {2, 0, 0, 3, 0, 0}},
        {"general", {{}, 1, 0.5f, 0, 1, 4, 0}, {1, 0.5f, 0, 1, 4, 0}},
    };
    for (const auto& row : rows) {
        GlyphPath path(PolygonRuns({{10, 10}, {40, 10}, {40, 30}}, false));
        DdiXform world = row.world;
        LINEATTRS wide = geometric(2, JOIN_ROUND, ENDCAP_ROUND, 1);
        Recorder::get().clear();
        ASSERT_EQ(xlt_StrokePath(&doc->surface, &path.path.po, nullptr, &world.xo, &black, nullptr, &wide, kCopyPen),
                  TRUE)
            << row.what;
        const ImpMatrix m = imp_Compose(row.used, page);
        char turned[160], back[160];
        std::snprintf(turned, sizeof turned, "HB_SetAxis %g %g %g %g %g %g", m.a, m.b, m.c, m.d, m.tx, m.ty);
        std::snprintf(back, sizeof back, "HB_SetAxis %g %g %g %g %g %g", page.a, page.b, page.c, page.d, page.tx,
                      page.ty);
        EXPECT_EQ(linesOf({"HB_SetAxis", "HB_AddLinePath", "HB_DrawPath"}),
                  (Lines{"HB_AddLinePath 2 40,10,40,30", turned, "HB_DrawPath 0", back}))
            << row.what;
        float after[6] = {};
        gsf_GetState(filter(), after);
        EXPECT_EQ(after[0], axis[0]);
        EXPECT_EQ(after[4], axis[4]);
    }
}

// The decomposer counts a run's points in 16 bits: a Bézier run of 65536 curves goes as 21845
// and 43691, one of 65535 in one piece; a line run of 69999 points as 65535 and 4464 going on
// from where the first ended, so a 70000-point polyline draws whole.
TEST_F(PathTest, LongRunsGoInPiecesThatGoOnFromTheCurrentPoint)
{
    const auto curveRun = [](ULONG curves) {
        std::vector<POINTFIX> pts(1 + 3 * size_t{curves});
        for (size_t i = 0; i < pts.size(); ++i)
            pts[i] = {static_cast<FIX>(16 * (i % 1000)), static_cast<FIX>(16 * (i / 1000))};
        return GlyphPath::Runs{{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, pts}};
    };
    const struct {
        ULONG curves;
        std::vector<size_t> pieces;
    } curveRows[] = {{65536, {21845, 43691}}, {65535, {65535}}, {3 * 21845 + 65536, {21845, 21845, 21845, 21845, 43691}}};
    for (const auto& row : curveRows) {
        GlyphPath path(curveRun(row.curves));
        Recorder::get().clear();
        ASSERT_EQ(xlt_EmitPath(filter(), &path.path.po, nullptr, 0, nullptr), 1);
        std::vector<size_t> pieces;
        for (const std::string& line : linesOf({"HB_AddBezierPath"}))
            pieces.push_back(std::stoul(line.substr(line.find(' ') + 1)));
        EXPECT_EQ(pieces, row.pieces) << row.curves;
    }

    // The polyline: 70000 points, each a pixel to the right of the last, one pixel lower every
    // 1000.
    std::vector<POINTFIX> line(70000);
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = {static_cast<FIX>(16 * (i % 1000)), static_cast<FIX>(16 * (i / 1000))};
    GlyphPath polyline(GlyphPath::Runs{{PD_BEGINSUBPATH | PD_ENDSUBPATH, line}});
    LINEATTRS plain = cosmetic(1);
    Recorder::get().clear();
    ASSERT_EQ(xlt_StrokePath(&doc->surface, &polyline.path.po, nullptr, nullptr, &black, nullptr, &plain, kCopyPen),
              TRUE);
    const Lines runs = linesOf({"HB_MovePoint", "HB_AddLinePath"});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], "HB_MovePoint 0 0");
    // Piece one: points 1 .. 65535; piece two: 65536 .. 69999 (the last at x 999, y 69).
    EXPECT_EQ(runs[1].rfind("HB_AddLinePath 65535 1,0,2,0,", 0), 0u);
    EXPECT_EQ(runs[1].substr(runs[1].size() - 7), ",535,65") << "point 65535";
    EXPECT_EQ(runs[2].rfind("HB_AddLinePath 4464 536,65,537,65,", 0), 0u) << "goes on with point 65536";
    EXPECT_EQ(runs[2].substr(runs[2].size() - 7), ",999,69");
    EXPECT_EQ(Recorder::get().count("HB_DrawPath"), 1u);
}

// A path the decomposer could not take whole, or could not draw, would stay its current path
// until the next path call, its points held meanwhile (on a busy page, most of the decomposer's
// heap for the calls in between): the path core sends InitPath after it. A drawn path needs none:
// DrawPath took it.
TEST_F(PathTest, APathTheDecomposerRefusedIsLetGo)
{
    const std::set<std::string> pathCalls = {"HB_InitPath", "HB_MovePoint", "HB_AddLinePath", "HB_AddBezierPath",
                                             "HB_ClosePath", "HB_DrawPath"};
    const auto lastPathCall = [&] {
        const Lines lines = linesOf(pathCalls);
        return lines.empty() ? std::string() : lines.back().substr(0, lines.back().find(' '));
    };
    LINEATTRS wide = geometric(2, JOIN_ROUND, ENDCAP_ROUND, 1);
    const struct {
        const char* what;
        const char* refused;  // the entry point that fails, or none
        int mode;             // 1 stroke, 2 fill, 3 both
        const char* last;
    } rows[] = {
        {"fill, a curve refused", "HB_AddBezierPath", 2, "HB_InitPath"},
        {"fill, a move refused", "HB_MovePoint", 2, "HB_InitPath"},
        {"fill, the drawing refused", "HB_DrawPath", 2, "HB_InitPath"},
        {"geometric stroke, the drawing refused", "HB_DrawPath", 1, "HB_InitPath"},
        {"stroke and fill, a curve refused", "HB_AddBezierPath", 3, "HB_InitPath"},
        {"fill, drawn", nullptr, 2, "HB_DrawPath"},
        {"geometric stroke, drawn", nullptr, 1, "HB_DrawPath"},
    };
    for (const auto& row : rows) {
        GlyphPath curve(GlyphPath::Runs{
            {PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS,
             {Fix(10, 10), Fix(60, 0), Fix(90, 40), Fix(30, 70)}},
        });
        Recorder::get().clear();
        if (row.refused != nullptr)
            Recorder::get().answer(row.refused, -1);
        BOOL answer = FALSE;
        if (row.mode == 2)
            answer = xlt_FillPath(&doc->surface, &curve.path.po, nullptr, &black, nullptr, kCopyPen, FP_WINDINGMODE);
        else if (row.mode == 1)
            answer = xlt_StrokePath(&doc->surface, &curve.path.po, nullptr, &identity.xo, &black, nullptr, &wide,
                                    kCopyPen);
        else
            answer = xlt_StrokeAndFillPath(&doc->surface, &curve.path.po, nullptr, &identity.xo, &black, &wide, &black,
                                           nullptr, kCopyPen, FP_WINDINGMODE);
        Recorder::get().reset();
        EXPECT_EQ(answer, row.refused == nullptr ? TRUE : FALSE) << row.what;
        if (row.refused != nullptr) {
            EXPECT_EQ(Recorder::get().count(row.refused), 1u) << row.what << ": the refused call was made once";
        }
        EXPECT_EQ(lastPathCall(), row.last) << row.what;
    }
}
