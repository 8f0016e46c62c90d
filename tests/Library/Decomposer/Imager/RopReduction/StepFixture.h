// What the step, check and converter tests share: the filter's starting attribute as the
// reducer's working attribute, steps opened on it, and commands recorded into them the way
// the reducer records them.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "RopFixture.h"
#include "RopReduction/IMG_CommandAttribute.h"
#include "RopReduction/IMG_CommandGraphics.h"
#include "RopReduction/IMG_CommandImage.h"
#include "RopReduction/IMG_CommandPath.h"
#include "RopReduction/IMG_CommandSequence.h"
#include "RopReduction/IMG_DrawingAttribute.h"

class StepFixture : public RopFixture {
protected:
    // The RopReduction filter's own starting state: stroke, black brushes, identity matrix.
    void SetUp() override
    {
        RopFixture::SetUp();
        const uint8_t black[3] = {0, 0, 0};
        const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
        const IMG_DrawingAttributeInit init{
            IMG_Command_SetFillRule_Create(&context, 0),
            IMG_Command_SetDrawMode_Create(&context, 1),
            IMG_Command_SetSolidColor_Create(&context, 0, 0, black),
            IMG_Command_SetSolidColor_Create(&context, 1, 0, black),
            IMG_Command_SetCapStyle_Create(&context, 0),
            IMG_Command_SetJoinStyle_Create(&context, 0),
            IMG_Command_SetMiterLimit_Create(&context, 0),
            IMG_Command_SetStrokeWidth_Create(&context, 0),
            IMG_Command_SetLineStyle_Create(&context, 0, 0, 0, nullptr),
            IMG_Command_SetMatrix_Create(&context, &identity),
        };
        IMG_DrawingAttribute* live = IMG_DrawingAttribute_Create(&context, &init);
        ASSERT_NE(live, nullptr);
        working = IMG_DrawingAttribute_Clone(live);
        ASSERT_NE(working, nullptr);
        ASSERT_EQ(IMG_DrawingAttribute_Destroy(live), 0);
    }
    void TearDown() override
    {
        for (IMG_CommandSequence* step : steps)
            EXPECT_EQ(IMG_CommandSequence_Destroy(step), 0);
        EXPECT_EQ(IMG_DrawingAttribute_Destroy(working), 0);
        RopFixture::TearDown();
    }

    // A step opened on the working attribute, destroyed at the end of the test.
    IMG_CommandSequence* open(int32_t kind, int32_t value)
    {
        IMG_CommandSequence* step = IMG_CommandSequence_Create(&context, kind, value, working);
        EXPECT_NE(step, nullptr);
        if (step != nullptr)
            steps.push_back(step);
        return step;
    }
    // Records a new command in the step; the step takes the creator's reference.
    IMG_Command* add(IMG_CommandSequence* step, IMG_Command* command)
    {
        EXPECT_NE(command, nullptr);
        EXPECT_EQ(IMG_CommandSequence_AddCommand(step, command, working), 0);
        return command;
    }

    IMG_Command* solid(int32_t target, uint8_t r, uint8_t g, uint8_t b, int32_t kind = 0)
    {
        const uint8_t colour[3] = {r, g, b};
        return IMG_Command_SetSolidColor_Create(&context, target, kind, colour);
    }
    IMG_Command* rectangle(float x0, float y0, float x1, float y1)
    {
        return IMG_Command_DrawRectangle_Create(&context, IMG_Point{x0, y0}, IMG_Point{x1, y1}, 1);
    }
    IMG_Command* rectangleClip(int32_t mode, float x1 = 10)
    {
        return IMG_Command_SetRectangleClip_Create(&context, mode, IMG_Point{0, 0}, IMG_Point{x1, 10});
    }
    IMG_Command* line()
    {
        return IMG_Command_DrawLine_Create(&context, 2, block<IMG_Point>({{0, 0}, {5, 5}}));
    }
    // An 8-bit grey image of one row: 0 white, 255 black.
    // scale < 1 enlarges it on the page, in both directions.
    IMG_Command* greyImage(std::vector<uint8_t> pixels, float scale = 1.0f)
    {
        IMG_ImageRecord r{};
        r.a = scale;
        r.d = scale;
        r.width = static_cast<uint16_t>(pixels.size());
        r.height = 1;
        r.rowBytes = r.width;
        r.colorSpace = 1;
        r.interleaved = 1;
        r.depth = 8;
        r.imageSize = static_cast<int32_t>(pixels.size());
        r.xScale = r.yScale = 1.0f;
        return IMG_Command_DrawImage_Create(&context, &r, nullptr, nullptr, pixels.data(), 0);
    }
    // A one-bit image with a two-entry RGB palette.
    IMG_Command* paletteImage(uint8_t bits, uint16_t width, std::vector<uint8_t> palette)
    {
        IMG_ImageRecord r{};
        r.a = r.d = 1.0f;
        r.width = width;
        r.height = 1;
        r.rowBytes = 1;
        r.colorSpace = 2;
        r.interleaved = 1;
        r.depth = 1;
        r.imageSize = 1;
        r.paletteEntries = 2;
        r.paletteByteSize = 6;
        r.xScale = r.yScale = 1.0f;
        return IMG_Command_DrawImage_Create(&context, &r, nullptr, palette.data(), &bits, 0);
    }

    IMG_DrawingAttribute* working = nullptr;
    std::vector<IMG_CommandSequence*> steps;
};
