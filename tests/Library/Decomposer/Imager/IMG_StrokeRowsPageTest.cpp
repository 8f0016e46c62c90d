// A copy stroke's trapezoids reach the display list as the rows their records would paint, so
// that its overlapping pieces merge row by row. Each stroke of a table of pens, caps, joins,
// dashes, transforms and clips is drawn twice through the HB calls and the real chain: once with
// every trapezoid kept as a record, once as the stroker sends them. Painted back from the list,
// both pages must show the same pixels; the rows must also spare the list its overlaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HB_Api.h"
#include "IMG_Imager.h"
#include "IMG_PageManagerInterface.h"
#include "ImagerFixture.h"

namespace {

using TrapezoidSlot = int32_t (*)(IMG_PageManagerInterface*, IMG_FillTrapezoid*);

// The interface's own trapezoid slot, while a page is drawn with every trapezoid a record.
TrapezoidSlot realTrapezoid = nullptr;

int32_t recordTrapezoid(IMG_PageManagerInterface* pmi, IMG_FillTrapezoid* trapezoid)
{
    pmi->strokeRows = 0;
    return realTrapezoid(pmi, trapezoid);
}

struct Shown {
    std::vector<std::string> rows;
    uint64_t hits = 0;  // pixel paintings of all records
    uint64_t painted = 0;
};

struct StrokeCase {
    const char* what;
    float width;
    uint16_t cap;   // 1 flat, 2 round, 3 square
    uint16_t join;  // 1 miter, 2 round, 3 bevel
    std::vector<float> dashes;
    float matrix[4];
    int clip;       // 0 none, 1 a rectangle, 2 a triangle path
    bool curve;
};

class StrokeRowsPageTest : public imgtest::ImagerTest {
public:
    void SetUp() override
    {
        ImagerTest::SetUp();
        ASSERT_EQ(startPage(), 0);
    }

    void draw(const StrokeCase& c)
    {
        if (c.clip == 1) {
            const HB_IntPoint a{130, 90};
            const HB_IntPoint b{870, 650};
            ASSERT_EQ(HB_SetRectangleClip(handle_, 1, &a, &b), 0);
        } else if (c.clip == 2) {
            ASSERT_EQ(HB_InitPath(handle_), 0);
            ASSERT_EQ(HB_MovePoint(handle_, 60, 40), 0);
            const HB_FloatPoint to[2] = {{960, 300}, {250, 760}};
            ASSERT_EQ(HB_AddLinePath(handle_, 2, to), 0);
            ASSERT_EQ(HB_ClipPath(handle_, 1), 0);
        }
        ASSERT_EQ(IMG_SetMatrix(job_, c.matrix[0], c.matrix[1], c.matrix[2], c.matrix[3], 0, 0), 0);
        ASSERT_EQ(HB_SetLineWidth(handle_, c.width), 0);
        ASSERT_EQ(HB_SetLineCap(handle_, c.cap), 0);
        ASSERT_EQ(HB_SetLineJoin(handle_, c.join), 0);
        ASSERT_EQ(HB_SetMiterLimit(handle_, 10), 0);
        const bool dashed = !c.dashes.empty();
        ASSERT_EQ(HB_SetLineType(handle_, dashed ? 6 : 1, 0.5f, static_cast<uint16_t>(c.dashes.size()),
                                 dashed ? c.dashes.data() : nullptr),
                  0);
        ASSERT_EQ(HB_InitPath(handle_), 0);
        ASSERT_EQ(HB_MovePoint(handle_, 150.3f, 120.7f), 0);
        std::vector<HB_FloatPoint> to = {{420.6f, 180.2f}, {260.1f, 400.9f}, {610.4f, 470.5f}, {380.8f, 690.2f},
                                         {400.2f, 300.6f}};
        ASSERT_EQ(HB_AddLinePath(handle_, static_cast<uint16_t>(to.size()), to.data()), 0);
        if (c.curve) {
            const HB_FloatPoint more[3] = {{700.5f, 120.3f}, {820.7f, 640.1f}, {560.2f, 600.4f}};
            ASSERT_EQ(HB_AddLinePath(handle_, 3, more), 0);
        }
        ASSERT_EQ(HB_DrawPath(handle_, 0), 0);
    }

    // The case drawn on a fresh page, with every trapezoid a record or as the stroker sends them.
    Shown shown(const StrokeCase& c, bool records)
    {
        Shown out;
        realTrapezoid = pmi()->fillTrapezoid;
        if (records)
            pmi()->fillTrapezoid = recordTrapezoid;
        draw(c);
        pmi()->fillTrapezoid = realTrapezoid;
        const DlCanvas canvas = paint();
        for (int32_t y = 0; y < canvas.height; ++y)
            out.rows.push_back(canvas.rowText(y));
        for (uint16_t h : canvas.hits) {
            out.hits += h;
            out.painted += h != 0 ? 1 : 0;
        }
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        EXPECT_EQ(startPage(), 0);
        return out;
    }
};

TEST_F(StrokeRowsPageTest, ACopyStrokeAsRowsPaintsThePixelsOfItsRecords)
{
    const StrokeCase cases[] = {
        {"wide, round caps and joins", 61, 2, 2, {}, {1, 0, 0, 1}, 0, false},
        {"wide, square caps, miter joins", 47, 3, 1, {}, {1, 0, 0, 1}, 0, true},
        {"flat caps, bevel joins", 23, 1, 3, {}, {1, 0, 0, 1}, 0, false},
        {"dots of a round pen", 90, 2, 2, {0.5f, 3, 1, 2.5f}, {1, 0, 0, 1}, 0, false},
        {"dashes of a square pen", 35, 3, 3, {17, 9}, {1, 0, 0, 1}, 0, true},
        {"scaled and rotated", 11, 2, 1, {}, {2.5f, 0.8f, -0.8f, 2.5f}, 0, false},
        {"stretched, dashed, round", 9, 2, 2, {4, 3}, {3, 0, 0, 1.5f}, 0, false},
        {"sheared, square caps", 13, 3, 1, {}, {1, 0.6f, 0, 1}, 0, true},
        {"under a rectangle clip", 71, 2, 2, {0.5f, 2}, {1, 0, 0, 1}, 1, false},
        {"under a triangle clip", 57, 2, 2, {0.5f, 2}, {1, 0, 0, 1}, 2, false},
        {"narrow, round, dashed", 6.5f, 2, 2, {1, 1.5f}, {1, 0, 0, 1}, 0, true},
        {"wider than the page", 2400, 2, 2, {}, {1, 0, 0, 1}, 0, false},
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown records = shown(c, true);
        const Shown rows = shown(c, false);
        ASSERT_EQ(records.rows.size(), rows.rows.size());
        EXPECT_GT(rows.painted, 2000u);
        for (size_t y = 0; y < rows.rows.size(); ++y)
            ASSERT_EQ(rows.rows[y], records.rows[y]) << "row " << y;
        EXPECT_LE(rows.hits, records.hits);
    }
}

TEST_F(StrokeRowsPageTest, TheDotsOfAWideRoundPenReachTheListAsTheirUnion)
{
    // A disc every 2.5 units of path: the records paint each pixel dozens of times, the rows
    // merge into about one span a row for each pass of the line.
    const StrokeCase dots{"dots", 120, 2, 2, {0.5f, 2}, {1, 0, 0, 1}, 0, false};
    const Shown records = shown(dots, true);
    const Shown rows = shown(dots, false);
    EXPECT_EQ(rows.rows, records.rows);
    EXPECT_GT(records.hits, 20 * records.painted);
    EXPECT_LT(rows.hits, 3 * rows.painted);
}

// What the interface's strokeRows was at each trapezoid the page manager was sent.
struct Watch {
    int32_t trapezoids = 0;
    int32_t asRows = 0;
};
Watch* watch = nullptr;

int32_t watchTrapezoid(IMG_PageManagerInterface* pmi, IMG_FillTrapezoid* trapezoid)
{
    ++watch->trapezoids;
    watch->asRows += pmi->strokeRows != 0 ? 1 : 0;
    return realTrapezoid(pmi, trapezoid);
}

TEST_F(StrokeRowsPageTest, OnlyACopyStrokeSendsItsTrapezoidsAsRows)
{
    // A fill's trapezoids stay records, and so does what follows the stroke.
    const StrokeCase pen{"pen", 30, 2, 2, {}, {1, 0, 0, 1}, 0, false};
    realTrapezoid = pmi()->fillTrapezoid;
    pmi()->fillTrapezoid = watchTrapezoid;
    Watch copy;
    watch = &copy;
    draw(pen);
    EXPECT_EQ(pmi()->strokeRows, 0);
    Watch fill;
    watch = &fill;
    ASSERT_EQ(HB_SetDrawMode(handle_, 2), 0);
    EXPECT_EQ(HB_DrawCirclePie(handle_, 500, 400, 150, 0, 360), 0);
    pmi()->fillTrapezoid = realTrapezoid;
    EXPECT_GT(copy.trapezoids, 10);
    EXPECT_EQ(copy.asRows, copy.trapezoids);
    EXPECT_GT(fill.trapezoids, 0);
    EXPECT_EQ(fill.asRows, 0);
}

}  // namespace
