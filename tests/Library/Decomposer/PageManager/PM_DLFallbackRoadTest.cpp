// The memory fallback on the whole road: a page drawn through the HB interface into a list heap
// too small for it is rendered in parts, and the printer stream, decoded with jbigkit, holds the
// same page as with the default arena.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HB_Handle.h"
#include "Imager/HB_Api.h"
#include "Imager/IMG_Job.h"
#include "Imager/MEM_Heap.h"
#include "Imager/MEM_Manager.h"
#include "Library/Decomposer/Renderer/RndTestRig.h"
#include "SampleJobLinked.h"
#include "StreamInspector.h"
#include "support/ScratchDir.h"

namespace {

// An A4 page at most, so that a small arena still holds the per-row tables.
constexpr uint16_t kA4Width = 4961;
constexpr uint16_t kA4Height = 7016;

struct PageRun {
    SiImage page;
    int32_t fallbacks = 0;
    int32_t failedCalls = 0;
    uint32_t freeAfterStart = 0;  // list-heap bytes free once the page has started
    uint32_t freeBeforeShow = 0;  // and once it is drawn
};

MEM_Heap* listHeapOf(HB_Handle handle)
{
    return reinterpret_cast<HB_HandleRecord*>(handle)->job->context.memoryManager->listHeap;
}

using DrawPage = void (*)(HB_Handle, int32_t* failures);

// One page drawn by draw into a job with the given list arena, printed and decoded.
void printPage(uint32_t listArena, DrawPage draw, PageRun& run)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    SjPaths paths;
    paths.job = dir.path("page.prn");
    paths.tempPrefix = dir.path("t");
    paths.spoolLibrary = ZSPOOL_PATH;
    paths.resourceLibrary = ZRES_PATH;
    paths.debugFile = dir.path("QYDBG.tmp");
    SjSettings settings;
    settings.listArenaSize = listArena;
    settings.maxPageWidth = kA4Width;
    settings.maxPageHeight = kA4Height;
    const SjEntries hb = SJ_LinkedEntries();
    auto job = std::make_unique<SjJob>();
    SjCalls calls;
    std::string log;
    HB_Handle handle = SJ_OpenJob(hb, settings, paths, *job, calls, log);
    ASSERT_NE(handle, nullptr) << log;
    HB_PageDescriptor descriptor;
    HB_PageParameter parameter;
    SJ_MakePageBlocks(settings, descriptor, parameter);
    ASSERT_EQ(HB_StartPage(handle, &descriptor, &job->spool, &parameter), 0);
    ASSERT_EQ(HB_SetColorParameter(handle, &job->colour, nullptr, nullptr), 0);
    const MEM_Heap* heap = listHeapOf(handle);
    run.freeAfterStart = uint32_t(heap->totalUnits - heap->topUnits - heap->bottomUnits) * MEM_UNIT_BYTES;
    const size_t logMark = RndLogLines().size();
    draw(handle, &run.failedCalls);
    run.freeBeforeShow = uint32_t(heap->totalUnits - heap->topUnits - heap->bottomUnits) * MEM_UNIT_BYTES;
    EXPECT_EQ(HB_ShowPage(handle), 0);
    EXPECT_EQ(HB_EndPage(handle, 0), 0);
    for (size_t i = logMark; i < RndLogLines().size(); ++i)
        run.fallbacks += RndLogLines()[i] == "PM : Fallback succeeded \n" ? 1 : 0;
    ASSERT_TRUE(SJ_CloseJob(hb, handle, calls));

    std::ifstream in(paths.job, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const SiJob parsed = SI_InspectJob(bytes.data(), bytes.size());
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.pages.size(), 1u);
    run.page = SI_DecodePage(parsed.pages[0]);
    ASSERT_EQ(run.page.error, "");
}

void setGrey(HB_Handle handle, uint8_t ink, int32_t* failures)
{
    const uint8_t colour[3] = {ink, ink, ink};
    *failures += HB_SetSolidColor(handle, 2, 3, colour) != 0;
}

// Copy objects only (after a fallback the class rule for other operations changes): grey
// rectangles, triangles and stripes all over the page, each in its own grey.
void drawCopyPage(HB_Handle handle, int32_t* failures)
{
    *failures += HB_SetDrawMode(handle, 2) != 0;
    *failures += HB_SetRopMode(handle, 1, 13) != 0;
    *failures += HB_SetFillMode(handle, 2) != 0;
    *failures += HB_InitClip(handle) != 0;
    std::mt19937 random(4501);
    auto pick = [&](int32_t n) { return float(random() % uint32_t(n)); };
    for (int32_t i = 0; i < 12000; ++i) {
        setGrey(handle, uint8_t(40 + (i * 37) % 216), failures);
        const float x = 100.0f + pick(4600);
        const float y = 100.0f + pick(6700);
        if (i % 3 != 0) {
            *failures += HB_DrawRectangle(handle, x, y, x + 8.0f + pick(120), y + 6.0f + pick(90), 1) != 0;
            continue;
        }
        const HB_FloatPoint corners[2] = {{x + 20.0f + pick(100), y + 30.0f + pick(150)},
                                          {x - 20.0f - pick(100), y + 10.0f + pick(150)}};
        *failures += HB_InitPath(handle) != 0;
        *failures += HB_MovePoint(handle, x, y) != 0;
        *failures += HB_AddLinePath(handle, 2, corners) != 0;
        *failures += HB_ClosePath(handle) != 0;
        *failures += HB_DrawPath(handle, 0) != 0;
    }
}

}  // namespace

// A page of copy objects needing about three times the list heap goes through at least two
// fallbacks and prints bit for bit as it does with the default 24 MiB arena.
TEST(PmFallbackRoadTest, APageThreeTimesTheListHeapPrintsAsWithTheDefaultArena)
{
    PageRun whole;
    printPage(0, &drawCopyPage, whole);
    EXPECT_EQ(whole.fallbacks, 0);
    EXPECT_EQ(whole.failedCalls, 0);

    // An arena whose free part at page start holds a third of what the page's list took.
    const uint32_t listBytes = whole.freeAfterStart - whole.freeBeforeShow;
    const uint32_t fixedBytes = HB_DEFAULT_LIST_ARENA - whole.freeAfterStart;
    PageRun parts;
    printPage(fixedBytes + listBytes / 3, &drawCopyPage, parts);
    EXPECT_LT(parts.freeAfterStart, listBytes / 3 + 4096);
    EXPECT_GE(parts.fallbacks, 2);
    EXPECT_EQ(parts.failedCalls, 0);
    EXPECT_EQ(parts.page.width, whole.page.width);
    EXPECT_EQ(parts.page.height, whole.page.height);
    size_t black = 0;
    for (uint8_t byte : whole.page.bitmap)
        black += byte != 0;
    EXPECT_GT(black, whole.page.bitmap.size() / 4);  // the page is not blank
    EXPECT_TRUE(parts.page.bitmap == whole.page.bitmap);
}
