// A display-list generator on a test heap with one page started, and helpers to draw objects
// and read the finished list back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "DlReader.h"
#include "PageManager/PM_DLGenerator.h"
#include "PageManager/PM_Generator.h"
#include "PmTestHeap.h"

class PmGeneratorTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 600;
    static constexpr int32_t kHeight = 400;
    static constexpr int32_t kColourKindRgb = 2;  // page colour kind 0: three bytes and the code

    void SetUp() override { open(kWidth, kHeight); }
    void TearDown() override
    {
        if (generator != nullptr) {
            EXPECT_EQ(PM_DestroyGenerator(generator), 0);
        }
    }

    void open(int32_t width, int32_t height, int32_t colourKind = kColourKindRgb)
    {
        if (generator != nullptr)
            PM_DestroyGenerator(generator);
        ASSERT_NE(heap.memory(), nullptr);
        generator = PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, width, height, 0);
        ASSERT_NE(generator, nullptr);
        g = static_cast<PM_DLGenerator*>(generator->record);
        ASSERT_EQ(PM_Generator_StartPage(generator, width, height, 0, &colourKind), 0);
    }

    // Starts an object in the colour 0xRRGGBB with the given raster-operation word.
    int32_t begin(uint32_t rgb, int32_t rop = PM_ROP_COPY, const PM_Pattern* pattern = nullptr, uint8_t drawClass = 0)
    {
        return PM_Generator_SetAttribute(generator, drawClass, static_cast<int32_t>(rgb << 8), pattern, rop);
    }
    int32_t end() { return PM_Generator_EndDrawing(generator); }
    int32_t span(int32_t row, int32_t x0, int32_t x1) { return PM_DLGenerator_PutSpan(g, row, x0, x1); }

    const PmPageRecord& finish()
    {
        PmPageRecord* page = nullptr;
        EXPECT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
        return *page;
    }
    // Hands the list out and paints it; a fault in the list fails the test.
    DlCanvas paint()
    {
        DlCanvas canvas;
        const PmPageRecord& page = finish();
        EXPECT_EQ(DlReader_Paint(page, canvas), "");
        return canvas;
    }

    PmTestHeap heap;
    PM_Generator* generator = nullptr;
    PM_DLGenerator* g = nullptr;
};
