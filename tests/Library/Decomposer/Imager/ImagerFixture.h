// What the Imager tests share: a job made by HB_Initialize with a page of 1000 x 800, the
// Imager's reports as text, and a scripted command filter that records what reaches it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "IMG_CommandFilter.h"
#include "IMG_CommandProcessor.h"
#include "IMG_ImageRecords.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_Report.h"
#include "Library/Decomposer/PageManager/DlReader.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PageManager.h"
#include "SessionFixture.h"

namespace imgtest {

// The Imager's reports while a test runs.
class Reports {
public:
    Reports()
    {
        texts().clear();
        IMG_SetReportHook(&capture);
    }
    ~Reports() { IMG_SetReportHook(nullptr); }
    const std::vector<std::string>& all() const { return texts(); }
    void clear() { texts().clear(); }

private:
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> list;
        return list;
    }
    static void capture(const char* text) { texts().emplace_back(text); }
};

// A report up to its line number, which depends on the source.
inline std::string withoutLine(const std::string& text)
{
    size_t at = text.rfind(" line = ");
    return at == std::string::npos ? text : text.substr(0, at);
}

inline std::string requireText(const std::string& check, const char* unit = "IMG_Imager")
{
    return "REQUIRE(" + check + ") failed\n file = ..\\..\\..\\..\\Library\\Decomposer\\Imager\\src\\" + unit + "\n";
}

// A filter put at the head of a page's chain. It records the commands it is given; the
// buffers the processor hands on stay in the list heap, which ends with the job.
struct ScriptFilter {
    IMG_CommandFilter head;
    // answers
    int32_t result;            // of every recording slot
    int32_t flushResult;
    void* flushGivesBack;      // a list-heap block Flush frees, as a filter giving memory back
    // what arrived
    int32_t flushes;
    int32_t showPages;
    int32_t endPages;
    int32_t drawLines;
    uint16_t lineCount;
    IMG_Point linePoints[8];
    int32_t rectangles;
    IMG_Point rectangle[2];
    uint8_t inclusive;
    int32_t scanlines;
    int32_t lineStyles;
    int32_t style;
    uint16_t dashCount;
    float dashes[8];
    const float* dashArray;
    int32_t images;
    IMG_ImageRecord image;
    const uint8_t* imageMask;
    const uint8_t* imageData;
    int32_t imageMasks;
    IMG_ImageMaskRecord imageMaskRecord;
    int32_t beziers;
    uint16_t segments;
    const IMG_Point* bezierPoints;
    int32_t drawModes;
    int32_t ropModes;
};

inline ScriptFilter* script(IMG_CommandFilter* f)
{
    return reinterpret_cast<ScriptFilter*>(f);
}

// Makes the filter the processor's head, in front of the chain the page was given.
inline void installScript(ScriptFilter& s, IMG_CommandProcessor* processor)
{
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    ASSERT_EQ(IMG_CommandFilter_Init(&s.head, processor->context, 0, processor->head), 0);
    IMG_CommandFilter& h = s.head;
    h.Destroy = [](IMG_CommandFilter* f) { return IMG_CommandFilter_DestroyNext(f); };
    h.Flush = [](IMG_CommandFilter* f) {
        ScriptFilter* t = script(f);
        ++t->flushes;
        if (t->flushGivesBack != nullptr) {
            MEM_Free(f->context->memoryManager, t->flushGivesBack);
            t->flushGivesBack = nullptr;
        }
        return t->flushResult;
    };
    h.ShowPage = [](IMG_CommandFilter* f, const HB_OutputLocation*, const HB_RenderParameter*) {
        ++script(f)->showPages;
        return script(f)->result;
    };
    h.EndPage = [](IMG_CommandFilter* f) {
        ++script(f)->endPages;
        return script(f)->result;
    };
    h.DrawLine = [](IMG_CommandFilter* f, uint16_t count, IMG_Point* points) {
        ScriptFilter* t = script(f);
        ++t->drawLines;
        t->lineCount = count;
        std::memcpy(t->linePoints, points, std::min<size_t>(count, 8) * sizeof(IMG_Point));
        return t->result;
    };
    h.DrawRectangle = [](IMG_CommandFilter* f, IMG_Point first, IMG_Point second, uint8_t inclusive) {
        ScriptFilter* t = script(f);
        ++t->rectangles;
        t->rectangle[0] = first;
        t->rectangle[1] = second;
        t->inclusive = inclusive;
        return t->result;
    };
    h.DrawScanline = [](IMG_CommandFilter* f, uint16_t, IMG_Point*, uint16_t*) {
        ++script(f)->scanlines;
        return script(f)->result;
    };
    h.SetLineStyle = [](IMG_CommandFilter* f, int32_t style, float, uint16_t count, float* dashes) {
        ScriptFilter* t = script(f);
        ++t->lineStyles;
        t->style = style;
        t->dashCount = count;
        t->dashArray = dashes;
        if (dashes != nullptr)
            std::memcpy(t->dashes, dashes, std::min<size_t>(count, 8) * sizeof(float));
        return t->result;
    };
    h.DrawImage = [](IMG_CommandFilter* f, IMG_ImageRecord* record, const uint8_t* mask, const uint8_t*,
                     const uint8_t* data, const char*) {
        ScriptFilter* t = script(f);
        ++t->images;
        t->image = *record;
        t->imageMask = mask;
        t->imageData = data;
        return t->result;
    };
    h.DrawImageMask = [](IMG_CommandFilter* f, IMG_ImageMaskRecord* record, const uint8_t*) {
        ScriptFilter* t = script(f);
        ++t->imageMasks;
        t->imageMaskRecord = *record;
        return t->result;
    };
    h.DrawBezier = [](IMG_CommandFilter* f, IMG_Point, IMG_Point* points, uint16_t segments) {
        ScriptFilter* t = script(f);
        ++t->beziers;
        t->segments = segments;
        t->bezierPoints = points;
        return t->result;
    };
    h.AddBezierPath = [](IMG_CommandFilter* f, IMG_Point* points, uint16_t segments) {
        ScriptFilter* t = script(f);
        ++t->beziers;
        t->segments = segments;
        t->bezierPoints = points;
        return t->result;
    };
    h.SetDrawMode = [](IMG_CommandFilter* f, int32_t) {
        ++script(f)->drawModes;
        return script(f)->result;
    };
    h.SetRopMode = [](IMG_CommandFilter* f, int32_t, int32_t) {
        ++script(f)->ropModes;
        return script(f)->result;
    };
    processor->head = &s.head;
}

// A job through HB_Initialize at 600 dpi, with a page of kWidth x kHeight in progress.
class ImagerTest : public hbtest::JobTest {
public:
    static constexpr uint16_t kWidth = 1000;
    static constexpr uint16_t kHeight = 800;

    void SetUp() override
    {
        JobTest::SetUp();
        handle_ = initialize();
        ASSERT_NE(handle_, nullptr);
        job_ = handle_->job;
    }
    int32_t startPage()
    {
        page_ = HB_PageDescriptor{0, 2, kWidth, kHeight, 1, kWidth, kHeight};
        return HB_StartPage(handle_, &page_, &blocks_->spool, &parameter_);
    }
    IMG_CommandProcessor* processor() const { return job_->context.processor; }
    IMG_PageManagerInterface* pmi() const { return job_->context.pmInterface; }
    // Paints the page's display list as it stands.
    DlCanvas paint()
    {
        // What the RopReduction filter still holds reaches the page first, as at show page.
        if (IMG_CommandProcessor* p = processor(); p != nullptr && p->head != nullptr) {
            EXPECT_EQ(IMG_CommandFilter_FlushChain(p->head), 0);
        }
        PmPageRecord* page = nullptr;
        DlCanvas canvas;
        EXPECT_EQ(PM_GetPageDisplayList(job_->context.pageManager, &page), 0);
        if (page != nullptr) {
            EXPECT_EQ(DlReader_Paint(*page, canvas), "");
        }
        return canvas;
    }
    MEM_Manager* memory() const { return job_->context.memoryManager; }

    IMG_Job* job_ = nullptr;
    HB_PageDescriptor page_{};
    HB_PageParameter parameter_{48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

}  // namespace imgtest
