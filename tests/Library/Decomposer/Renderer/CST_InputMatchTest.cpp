// Input matching and adjustment on their own: the worked values of the colour tables.
#include <gtest/gtest.h>

#include <cstring>

#include "Renderer/CST_Adjust.h"
#include "Renderer/CST_InputMatch.h"

namespace {

// Checks the tables that match an input's white point and gamma to sRGB, and those that apply
// brightness, contrast and saturation, against values worked by hand. In both halves settings go
// into a build function, which may correct them in place, and the resulting record then drives the
// conversion of single colours, grays or spans. The expected numbers are exact bytes or
// fixed-point coefficients, so a change of rounding shows up here.
struct MatchCase {
    int32_t whitePoint;
    int32_t gammaCode;
    uint8_t in;       // gray input, all three channels
    uint8_t out;      // all three channels
    const char* why;
};

// 6500 K / 1.0: linear mid gray encoded with the sRGB curve. 6500 K / 2.2: the sRGB curve and
// gamma 2.2 differ slightly. 5000 K and 9300 K: white is kept white through the corners.
const MatchCase kMatchCases[] = {
    {6500, 10, 128, 188, "linear input encoded as sRGB"},
    {0, 0, 128, 188, "zeros mean 6500 K and gamma 1.0"},
    {6500, 22, 128, 129, "gamma 2.2 is nearly sRGB"},
    {6500, 22, 0, 0, "black stays black"},
    {5000, 10, 255, 255, "white through the near-white corners"},
    {9300, 10, 255, 255, "white through the near-white corners"},
};

}  // namespace

TEST(CstInputMatchTest, WorkedValues)
{
    for (const MatchCase& c : kMatchCases) {
        CstInputMatch match{};
        CstSourceSettings source{c.whitePoint, c.gammaCode};
        CST_BuildInputMatch(&match, &source);
        // Byte 3 carries a value of its own, so a conversion that wrote four bytes instead of
        // three would be noticed.
        uint8_t colour[4] = {c.in, c.in, c.in, 77};
        CST_MatchColor(&match, colour);
        EXPECT_EQ(colour[0], c.out) << c.why;
        EXPECT_EQ(colour[1], c.out) << c.why;
        EXPECT_EQ(colour[2], c.out) << c.why;
        EXPECT_EQ(colour[3], 77) << "byte 3 is not touched";
    }
}

TEST(CstInputMatchTest, CornersServeOnlyColoursWhoseCurveValuesAreAllNearWhite)
{
    CstInputMatch match{};
    CstSourceSettings source{5000, 10};
    CST_BuildInputMatch(&match, &source);
    CstInputMatch matrixOnly = match;
    // With nearWhite at zero the corners are out of use, which gives a reference that goes through
    // the matrix for each colour.
    matrixOnly.nearWhite = 0;

    // 239 * 257 = 0xEFEF lies below 0xF000: the matrix serves it.
    uint8_t a[4] = {239, 239, 239, 0};
    uint8_t b[4] = {239, 239, 239, 0};
    CST_MatchColor(&match, a);
    CST_MatchColor(&matrixOnly, b);
    EXPECT_EQ(0, std::memcmp(a, b, 3));

    // Through the matrix alone the 5000 K blue row leaves white well below 255.
    uint8_t white[4] = {255, 255, 255, 0};
    CST_MatchColor(&matrixOnly, white);
    // Colours are stored blue first, so index 0 is the blue that the matrix lowers and index 2 the
    // red that stays at full value.
    EXPECT_LT(white[0], 240);
    EXPECT_EQ(white[2], 255);

    // One channel below 0xF000 is enough to leave the corners.
    uint8_t mixed[4] = {255, 255, 239, 0};
    // At gamma 1.0 the curve values are v * 257: the two 255s give 0xFFFF and the 239 gives
    // 0xEFEF, just under the limit.
    uint8_t mixedMatrix[4] = {255, 255, 239, 0};
    CST_MatchColor(&match, mixed);
    CST_MatchColor(&matrixOnly, mixedMatrix);
    EXPECT_EQ(0, std::memcmp(mixed, mixedMatrix, 3));
}

TEST(CstInputMatchTest, SettingsOutsideTheListsAreReplacedAndStoredBack)
{
    struct Case {
        int32_t whitePoint, gammaCode, storedWhite, storedGamma;
    } cases[] = {
        {7000, 20, 6500, 10},
        {-1, 99, 6500, 10},
        {9300, 26, 9300, 26},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CstInputMatch match{};
        CstInputMatch reference{};
        CstSourceSettings source{c.whitePoint, c.gammaCode};
        CstSourceSettings canonical{c.storedWhite, c.storedGamma};
        CST_BuildInputMatch(&match, &source);
        // The reference is built from the values expected after correction, so comparing whole
        // records shows that the replacement was also used for the tables and not merely stored
        // back.
        CST_BuildInputMatch(&reference, &canonical);
        EXPECT_EQ(source.whitePoint, c.storedWhite);
        EXPECT_EQ(source.gammaCode, c.storedGamma);
        EXPECT_EQ(0, std::memcmp(&match, &reference, sizeof match)) << c.whitePoint << "/" << c.gammaCode;
    }
}

TEST(CstInputMatchTest, SpanMatchesEveryPixelLikeTheSingleColour)
{
    CstInputMatch match{};
    CstSourceSettings source{9300, 18};
    CST_BuildInputMatch(&match, &source);
    // Interleaved three-byte source, separate planes as destination.
    uint8_t src[3 * 64];
    // 37 is odd, so the products run through 256 different bytes before repeating; the 192 bytes
    // used here are all distinct, and swapped pixels or channels cannot go unseen.
    for (int i = 0; i < 3 * 64; ++i)
        src[i] = static_cast<uint8_t>(i * 37 + 11);
    uint8_t planesOut[3][64] = {};
    uint8_t* srcCh[3] = {src, src + 1, src + 2};
    uint8_t* dstCh[3] = {planesOut[0], planesOut[1], planesOut[2]};
    // Three channels, a step of three bytes from pixel to pixel, 64 pixels. The destination
    // differs only in its step of one, since each channel has a plane to itself.
    CstSpan s{3, 3, 64, srcCh};
    CstSpan d{3, 1, 64, dstCh};
    CST_MatchSpan(&match, &s, &d);
    for (int i = 0; i < 64; ++i) {
        uint8_t px[4] = {src[3 * i], src[3 * i + 1], src[3 * i + 2], 0};
        CST_MatchColor(&match, px);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(planesOut[c][i], px[c]) << "pixel " << i << " channel " << c;
    }
}

TEST(CstAdjustTest, ContrastTurnsGrayAboutWhite)
{
    // d = 1.3, o = -76.5: gain 85196 (1.3f * 65536 truncated), offset integer part -77.
    CstAdjustMatrix adjust{};
    CstAdjustSettings settings{0, 100, 0, 0};
    CST_BuildAdjust(&adjust, &settings);
    EXPECT_EQ(adjust.grayGain, 85196);
    // The shift rounds toward minus infinity, so -76.5 has the integer part -77.
    EXPECT_EQ(adjust.grayOffset >> 16, -77);
    // White is the fixed point: 255 * 1.3 - 76.5 = 255. Black would be -76.5 and clamps to 0, and
    // 128 comes to about 89.9, expected as 90.
    const uint8_t in[] = {0, 128, 255};
    const uint8_t out[] = {0, 90, 255};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CST_AdjustGray(&adjust, in[i]), out[i]) << int(in[i]);
}

TEST(CstAdjustTest, SaturationScalesTheNonLuminancePart)
{
    // Coefficients worked by hand: saturation -100 gives S = 0.5, so red-red is
    // 0.3 + 0.7 * 0.5 = 0.65 (42598.4) and red-green 0.59 * 0.5 = 0.295 (19333.12);
    // saturation 100 gives S = 2: red-red 1.7 (111411.2), red-green -0.59 (-38666.24, toward 0).
    struct Case {
        int8_t saturation;
        int32_t redRed, redGreen;
    } cases[] = {{-100, 42598, 19333}, {100, 111411, -38666}, {0, 65536, 0}};
    for (const Case& c : cases) {
        CstAdjustMatrix adjust{};
        CstAdjustSettings settings{0, 0, c.saturation, 0};
        CST_BuildAdjust(&adjust, &settings);
        EXPECT_EQ(adjust.matrix[0][0], c.redRed) << int(c.saturation);
        EXPECT_EQ(adjust.matrix[0][1], c.redGreen) << int(c.saturation);
        // Column 3 is the offset, which saturation alone must leave at zero.
        EXPECT_EQ(adjust.matrix[0][3], 0);
    }
}

TEST(CstAdjustTest, NeutralSettingsLeaveEveryColourUnchanged)
{
    CstAdjustMatrix adjust{};
    CstAdjustSettings settings{0, 0, 0, 0};
    CST_BuildAdjust(&adjust, &settings);
    // Steps of 3 and 5 both divide 255, so the loops include the two ends of the range, where
    // clamping would show.
    for (int v = 0; v < 256; v += 3)
        for (int w = 0; w < 256; w += 5) {
            uint8_t colour[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(w), static_cast<uint8_t>(255 - v), 9};
            uint8_t before[4];
            std::memcpy(before, colour, 4);
            CST_AdjustColor(&adjust, colour);
            ASSERT_EQ(0, std::memcmp(colour, before, 4)) << v << "," << w;
            ASSERT_EQ(CST_AdjustGray(&adjust, static_cast<uint8_t>(v)), v);
        }
}

TEST(CstAdjustTest, SettingsAreClampedAndStoredBack)
{
    CstAdjustMatrix adjust{};
    // -128 is the lowest value of the 8-bit field and -101 lies one step outside the range of -100
    // to 100.
    CstAdjustSettings settings{-128, 127, -101, 0};
    CST_BuildAdjust(&adjust, &settings);
    EXPECT_EQ(settings.brightness, -100);
    EXPECT_EQ(settings.contrast, 100);
    EXPECT_EQ(settings.saturation, -100);
}

TEST(CstAdjustTest, BrightnessShiftsEveryChannelByHalfItsValue)
{
    // b = 50: o = 25, so the offset's integer part is 25; 255 clamps.
    CstAdjustMatrix adjust{};
    CstAdjustSettings settings{50, 0, 0, 0};
    CST_BuildAdjust(&adjust, &settings);
    uint8_t colour[4] = {0, 100, 240, 0};
    CST_AdjustColor(&adjust, colour);
    // The offset is added alike to the three channels: 0 + 25, 100 + 25, and 240 + 25 = 265, which
    // is held at 255.
    EXPECT_EQ(colour[0], 25);
    EXPECT_EQ(colour[1], 125);
    EXPECT_EQ(colour[2], 255);
}
