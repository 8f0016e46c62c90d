// The drawing objects on their own: a job context over a small test heap, a graphics context,
// a page-manager interface that writes down brackets and fills ("start 1", "end",
// "rect ...", "trap ..."), the page's tag filter upon it, and a stroker a test can have
// IMG_Stroker_Create hand out (StrokerSpy.h) that writes down its segments and joins.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_Stroker.h"
#include "IMG_TagFilter.h"
#include "IMG_TagFilter2Bit.h"
#include "ImgFillDoubles.h"
#include "ImgStorageText.h"
#include "Library/Decomposer/PageManager/PmTestHeap.h"
#include "SpyLog.h"
#include "StrokerSpy.h"

using Strings = std::vector<std::string>;

// Writes down what a rectangle asks of the stroker; collects nothing.
struct FakeStroker {
    IMG_Stroker stroker{};
    Strings calls;

    FakeStroker()
    {
        stroker.segment = [](IMG_Stroker* s, IMG_Point p0, IMG_Point p1) {
            fake(s)->calls.push_back("segment " + pointText(p0) + " " + pointText(p1));
            return 0;
        };
        stroker.join = [](IMG_Stroker* s, IMG_Point a, IMG_Point v, IMG_Point b) {
            fake(s)->calls.push_back("join " + pointText(a) + " " + pointText(v) + " " + pointText(b));
            return 0;
        };
        stroker.cap = [](IMG_Stroker* s, IMG_Point, IMG_Point) {
            fake(s)->calls.push_back("cap");
            return 0;
        };
    }
    static FakeStroker* fake(IMG_Stroker* s) { return reinterpret_cast<FakeStroker*>(s); }
};

class ImgShapeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SpyLog_Reset();
        StrokerSpy_Reset();
        ASSERT_NE(heap.memory(), nullptr);
        context.memoryManager = heap.memory();
        IMG_GraphicsContext_Init(&gc);
        recorder.pmi.startDrawing = [](IMG_PageManagerInterface* pmi, int32_t type) {
            reinterpret_cast<FillRecorder*>(pmi)->requests.push_back("start " + std::to_string(type));
            return 0;
        };
        recorder.pmi.endDrawing = [](IMG_PageManagerInterface* pmi) {
            reinterpret_cast<FillRecorder*>(pmi)->requests.push_back("end");
            return 0;
        };
        tagFilter = IMG_TagFilter2Bit_New(&context, &recorder.pmi);
        ASSERT_NE(tagFilter, nullptr);
    }
    void TearDown() override
    {
        SpyLog_Reset();
        StrokerSpy_Reset();
        if (tagFilter != nullptr) {
            EXPECT_EQ(tagFilter->destroy(tagFilter), 0);
        }
    }
    // What reached the interface since the last call, as text.
    Strings taken()
    {
        Strings requests = recorder.requests;
        recorder.requests.clear();
        return requests;
    }

    PmTestHeap heap{1u << 20};
    IMG_JobContext context{};
    IMG_GraphicsContext gc{};
    FillRecorder recorder;
    IMG_TagFilter* tagFilter = nullptr;
};
