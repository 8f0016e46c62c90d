// Tone curves from the shadow, midtone and highlight settings and their use on a class's curves.
#include <gtest/gtest.h>

#include "Renderer/CST_ToneCurves.h"

namespace {

struct ToneCase {
    int8_t shadow, midtone, highlight;
    int index;
    int expected;
    const char* why;
};

// Entries worked by hand from the three segments, away from truncation borders:
// s = 5: y0 = 20, slope 65/85; s = -5: y0 = -20, slope 105/85, negative values held at 0;
// h = 10: y2 = 210, top slope 65/85, values past 255 held at 255 from i = 231 on;
// h = -10: y2 = 130, top slope 105/85, 254 ends at 233 below the pinned 255.
const ToneCase kToneCases[] = {
    {5, 0, 0, 1, 20, "shadow lifts the first entries"},
    {5, 0, 0, 40, 50, "40 * 0.7647 + 20"},
    {-5, 0, 0, 10, 0, "negative start held at 0"},
    {-5, 0, 0, 30, 17, "30 * 1.2353 - 20"},
    {0, 0, 10, 171, 210, "top segment starts at y2"},
    {0, 0, 10, 226, 252, "56 * 0.7647 + 210"},
    {0, 0, 10, 231, 255, "saturates early"},
    {0, 0, 10, 254, 255, "saturates early"},
    {0, 0, -10, 254, 233, "ends below 255"},
    {0, 0, -10, 255, 255, "last entry pinned"},
    {0, 10, 0, 128, 147, "midtone 10: y1 = 125, 43 * 45/85 + 125 = 147.8"},
};

}  // namespace

TEST(CstToneCurvesTest, NeutralSettingsGiveTheIdentity)
{
    CstToneAdjust group{0, 0, 0, 0};
    uint8_t curve[256];
    CST_MakeToneCurve(&group, curve);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(curve[i], i);
}

TEST(CstToneCurvesTest, WorkedEntries)
{
    for (const ToneCase& c : kToneCases) {
        CstToneAdjust group{c.shadow, c.midtone, c.highlight, 0};
        uint8_t curve[256];
        CST_MakeToneCurve(&group, curve);
        EXPECT_EQ(curve[c.index], c.expected) << c.why;
        EXPECT_EQ(curve[0], 0);
        EXPECT_EQ(curve[255], 255);
    }
}

TEST(CstToneCurvesTest, ClassCurvesAreComposedWithTheirGroupsAndScaledByTheInkReduction)
{
    CstClassCurves curves;
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 4; ++k)
            curves.outputCurves[k][i] = static_cast<uint8_t>(i);
        curves.grayCurve[i] = static_cast<uint8_t>(i);
    }
    // Groups 1..3 neutral; group 0 lifts the shadows and shapes the gray curve too.
    CstToneAdjust groups[4] = {{5, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    CST_BuildClassToneCurves(&curves, groups, 128);
    // x = 127/255: 255 -> 127, 128 -> 63 (63.75), 0 stays 0; entry 40 of group 0 is 50 -> 24.
    EXPECT_EQ(curves.outputCurves[1][255], 127);
    EXPECT_EQ(curves.outputCurves[1][128], 63);
    EXPECT_EQ(curves.outputCurves[1][0], 0);
    EXPECT_EQ(curves.outputCurves[0][40], 24);
    EXPECT_EQ(curves.grayCurve[40], 24);
    EXPECT_EQ(curves.outputCurves[3][40], 19);
}

TEST(CstToneCurvesTest, HostCurveEndsArePinnedBeforeComposing)
{
    CstClassCurves curves;
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 4; ++k)
            curves.outputCurves[k][i] = 100;
        curves.grayCurve[i] = 100;
    }
    CstToneAdjust groups[4] = {};
    CST_BuildClassToneCurves(&curves, groups, 0);
    EXPECT_EQ(curves.outputCurves[2][0], 0);
    EXPECT_EQ(curves.outputCurves[2][255], 255);
    EXPECT_EQ(curves.outputCurves[2][1], 100);
    EXPECT_EQ(curves.grayCurve[255], 255);
}
