// Colours by colour-space mode and the solid brush: realised once, applied as the solid colour
// of the objects that follow.
#include <gtest/gtest.h>

#include <cstring>

#include "IMG_Color.h"
#include "IMG_SolidBrush.h"
#include "ImgShapeFixture.h"

TEST(ColorTest, ModesKeepRgbTurnGrayIntoItsComplementAndOtherwiseGiveBlack)
{
    struct Case {
        int32_t mode;
        uint8_t in[3];
        uint8_t out[3];
    };
    // Modes other than 0 and 1 give black, and the call still returns 0 for them, so an unknown
    // mode is not an error.
    const Case cases[] = {
        {0, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}},
        {1, {0x20, 0x77, 0x99}, {0xDF, 0xDF, 0xDF}},  // 255 - 0x20; the other bytes mean nothing
        {1, {0x00, 0, 0}, {0xFF, 0xFF, 0xFF}},
        {1, {0xFF, 0, 0}, {0x00, 0x00, 0x00}},
        {2, {0x12, 0x34, 0x56}, {0, 0, 0}},
        {-1, {0x12, 0x34, 0x56}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t colour[3];
        // The conversion overwrites its argument, so it works on a copy and the table stays as it
        // is.
        std::memcpy(colour, c.in, 3);
        EXPECT_EQ(IMG_Color_ApplyColorMode(c.mode, colour), 0);
        EXPECT_EQ(std::memcmp(colour, c.out, 3), 0) << c.mode << " " << int(c.in[0]);
    }
}

class SolidBrushTest : public ImgShapeFixture {};

TEST_F(SolidBrushTest, AGrayBrushIsConvertedOnceAndAppliedAsTheSolidColour)
{
    const uint8_t gray[3] = {0x20, 0, 0};
    // Only the first gray byte counts; the zeros after it must not survive into the realised
    // colour.
    IMG_Brush* brush = IMG_SolidBrush_New(&context, IMG_COLOR_MODE_GRAY, gray);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->kind, IMG_BRUSH_SOLID);
    EXPECT_EQ(brush->context.memoryManager, context.memoryManager);
    const IMG_Matrix unused{};
    EXPECT_EQ(brush->realize(brush, &unused), 0);
    EXPECT_EQ(brush->realize(brush, &unused), 0);  // the mode was spent: DF stays DF
    const auto* solid = reinterpret_cast<const IMG_SolidBrush*>(brush);
    // A second conversion would have brought back 255 - 0xDF = 0x20.
    EXPECT_EQ(solid->colour[0], 0xDF);
    EXPECT_EQ(solid->colour[2], 0xDF);

    IMG_PageManagerInterface pmi{};
    // Static because a lambda that becomes a plain function pointer cannot capture a local
    // variable.
    static uint32_t packed;
    pmi.setSolidColor = [](IMG_PageManagerInterface*, const uint8_t* colour) {
        // The three channels fill the upper bytes and the lowest stays 0, hence DFDFDF00.
        packed = uint32_t{colour[0]} << 24 | uint32_t{colour[1]} << 16 | uint32_t{colour[2]} << 8;
        return 0;
    };
    EXPECT_EQ(brush->apply(brush, &pmi), 0);
    EXPECT_EQ(packed, 0xDFDFDF00u);
    // A missing interface is reported as -1, and the brush can still be destroyed normally
    // afterwards.
    EXPECT_EQ(brush->apply(brush, nullptr), -1);
    EXPECT_EQ(brush->destroy(brush), 0);
    // Without a colour no brush is made, so there is nothing to destroy.
    EXPECT_EQ(IMG_SolidBrush_New(&context, 0, nullptr), nullptr);
}
