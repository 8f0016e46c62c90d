// The Renderer's front: creation within the render heap, the resolution checks, which heap is
// current after every call and that the lent space always comes back.
#include <gtest/gtest.h>

#include "Imager/MEM_Heap.h"
#include "Imager/MEM_Manager.h"
#include "Renderer/RND_DLRenderer.h"
#include "RndTestRig.h"

namespace {

bool ListHeapCurrentAndNothingLent(const MEM_Manager* memory)
{
    return memory->currentHeap == memory->listHeap && memory->listHeap->lent == 0;
}

}  // namespace

TEST(RndFrontTest, GraphicsLibraryValuesFitTheReportedRenderMemory)
{
    EXPECT_EQ(RND_GetMemorySize(600, 600), 0x500000u);
    EXPECT_EQ(RND_GetMemorySize(0, 65535), 0x500000u);
    PmTestHeap heap(1u << 20, RND_GetMemorySize(600, 600));
    HostPool host;
    HB_ColorBlock block{};
    CstColorConverter* converter = CST_Create(&block, host.context(), nullptr);
    ASSERT_NE(converter, nullptr);
    // Twice: a second renderer fits only when the first gave everything back.
    for (int round = 0; round < 2; ++round) {
        RndRenderer* renderer = RND_Create(heap.memory(), 600, 600, 7200, 10200, converter);
        ASSERT_NE(renderer, nullptr) << "round " << round;
        EXPECT_EQ(renderer->renderer->maxWidth, 7800);
        EXPECT_EQ(renderer->renderer->maxHeight, 10800);
        EXPECT_TRUE(ListHeapCurrentAndNothingLent(heap.memory()));
        EXPECT_EQ(RND_Destroy(renderer), 0);
        EXPECT_TRUE(ListHeapCurrentAndNothingLent(heap.memory()));
    }
    // Nothing of it came from the list heap.
    EXPECT_EQ(heap.memory()->listHeap->lent, 0);
    CST_Destroy(converter);
}

TEST(RndFrontTest, CreationRefusesMissingPartsAndResolutionsOutsideOneTo1200)
{
    PmTestHeap heap(1u << 20, 0x500000);
    HostPool host;
    HB_ColorBlock block{};
    CstColorConverter* converter = CST_Create(&block, host.context(), nullptr);
    struct Case {
        const char* name;
        bool manager;
        bool converter;
        int32_t rx, ry;
        bool created;
    } cases[] = {
        {"no manager", false, true, 600, 600, false},
        {"no converter", true, false, 600, 600, false},
        {"resolution x 0", true, true, 0, 600, false},
        {"resolution y 0", true, true, 600, 0, false},
        {"resolution x 1201", true, true, 1201, 600, false},
        {"resolution y 1201", true, true, 600, 1201, false},
        {"both 1", true, true, 1, 1, true},
        {"both 1200", true, true, 1200, 1200, true},
    };
    for (const Case& c : cases) {
        RndRenderer* renderer = RND_Create(c.manager ? heap.memory() : nullptr, c.rx, c.ry, 2000, 2000,
                                           c.converter ? converter : nullptr);
        EXPECT_EQ(renderer != nullptr, c.created) << c.name;
        EXPECT_TRUE(ListHeapCurrentAndNothingLent(heap.memory())) << c.name;
        if (renderer != nullptr) {
            EXPECT_EQ(RND_Destroy(renderer), 0);
        }
    }
    // A maximal width past what rows can address is refused, not wrapped.
    EXPECT_EQ(RND_Create(heap.memory(), 600, 600, INT32_MAX, 100, converter), nullptr);
    EXPECT_EQ(RND_Create(heap.memory(), 600, 600, 40000, 100, converter), nullptr);
    EXPECT_TRUE(ListHeapCurrentAndNothingLent(heap.memory()));
    CST_Destroy(converter);
}

TEST(RndFrontTest, CreationThatRunsOutOfRenderHeapFreesWhatItTook)
{
    // 3000 pixels wide need about 1.6 MB; a 1 MB render heap cannot hold them.
    PmTestHeap heap(1u << 20, 1u << 20);
    HostPool host;
    HB_ColorBlock block{};
    CstColorConverter* converter = CST_Create(&block, host.context(), nullptr);
    EXPECT_EQ(RND_Create(heap.memory(), 600, 600, 2400, 100, converter), nullptr);
    EXPECT_TRUE(ListHeapCurrentAndNothingLent(heap.memory()));
    // What the failed attempt took is back: a smaller renderer still fits, twice over.
    RndRenderer* a = RND_Create(heap.memory(), 100, 100, 500, 100, converter);
    RndRenderer* b = RND_Create(heap.memory(), 100, 100, 500, 100, converter);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(RND_Destroy(a), 0);
    EXPECT_EQ(RND_Destroy(b), 0);
    CST_Destroy(converter);
}

TEST(RndFrontTest, OperationsOnAnotherKindAnswerOne)
{
    RndRig rig(1000, 100);
    ASSERT_NE(rig.renderer, nullptr);
    rig.renderer->renderer->kind = 1;
    DlBuilder list(100, 10);
    EXPECT_EQ(RND_StartJob(rig.renderer), 1);
    EXPECT_EQ(RND_EndJob(rig.renderer), 1);
    EXPECT_EQ(rig.render(list.page(), EsPixelFormat{2, 4, 2, 1}), 1);
    EXPECT_EQ(RND_Destroy(rig.renderer), 1);
    EXPECT_EQ(rig.output.startPages, 0);
    rig.renderer->renderer->kind = RND_KIND_DISPLAY_LIST;
    EXPECT_TRUE(ListHeapCurrentAndNothingLent(rig.memory()));
}

TEST(RndFrontTest, JobStartAndEndBuildAndFreeTheColourTables)
{
    RndRig rig(1000, 100);
    // All classes without curves and grids: the build needs no host table.
    for (uint32_t& flags : rig.converter->classFlags)
        flags = CST_NO_CURVES | CST_SIMPLE_INKS;
    EXPECT_EQ(RND_StartJob(rig.renderer), 0);
    EXPECT_TRUE(ListHeapCurrentAndNothingLent(rig.memory()));
    EXPECT_EQ(RND_EndJob(rig.renderer), 0);
    // With grids wanted and no session to ask, the build fails and says where.
    for (uint32_t& flags : rig.converter->classFlags)
        flags = CST_NO_CURVES;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RND_StartJob(rig.renderer), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("ERR:Library/Decomposer/Renderer/RND_DLRenderer.cpp,", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    ASSERT_FALSE(RndLogLines().empty());
    EXPECT_EQ(RndLogLines().back(), out);
    EXPECT_TRUE(ListHeapCurrentAndNothingLent(rig.memory()));
}
