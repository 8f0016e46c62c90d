// The PageManager front and the generator handle: creation limits, the page area, clean
// teardown, and dispatchers that refuse a handle they cannot serve.
#include <gtest/gtest.h>

#include "Imager/MEM_Heap.h"
#include "PageManager/PM_DLGenerator.h"
#include "PageManager/PM_Generator.h"
#include "PageManager/PM_PageManager.h"
#include "PmTestHeap.h"

TEST(PmPageManagerTest, ResolutionsMustLieBetweenOneAnd1200)
{
    struct Case {
        int32_t x;
        int32_t y;
        bool created;
    };
    const Case cases[] = {{0, 600, false}, {600, 0, false}, {1201, 600, false}, {600, 1201, false},
                          {1, 1, true},    {1200, 1200, true}, {600, 300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " x " << c.y);
        PmTestHeap heap;
        PmPageManager* manager = PM_Create(heap.memory(), PmTestHeap::renderer(), nullptr, c.x, c.y, 100, 100, 33);
        EXPECT_EQ(manager != nullptr, c.created);
        if (manager != nullptr) {
            EXPECT_EQ(PM_Destroy(manager), 0);
        }
    }
    PmTestHeap heap;
    EXPECT_EQ(PM_Create(nullptr, PmTestHeap::renderer(), nullptr, 600, 600, 0, 0, 33), nullptr);
    EXPECT_EQ(PM_Create(heap.memory(), nullptr, nullptr, 600, 600, 0, 0, 33), nullptr);
}

TEST(PmPageManagerTest, ThePageAreaIsResolutionPlusExtent)
{
    PmTestHeap heap(16u << 20);
    PmPageManager* manager = PM_Create(heap.memory(), PmTestHeap::renderer(), nullptr, 600, 600, 4500, 5100, 33);
    ASSERT_NE(manager, nullptr);
    auto* g = static_cast<PM_DLGenerator*>(manager->generator->record);
    EXPECT_EQ(g->width, 5100);
    EXPECT_EQ(g->height, 5700);
    const int32_t kind = 2;
    EXPECT_EQ(PM_Generator_StartPage(manager->generator, 5100, 5700, 0, &kind), 0);
    EXPECT_EQ(PM_Generator_EndPage(manager->generator), 0);
    EXPECT_EQ(PM_Generator_StartPage(manager->generator, 5100, 5701, 0, &kind), 1);
    EXPECT_EQ(PM_Destroy(manager), 0);
}

TEST(PmPageManagerTest, DestroyingGivesTheTopOfTheHeapBackAndRefusesNull)
{
    PmTestHeap heap;
    PmPageManager* manager = PM_Create(heap.memory(), PmTestHeap::renderer(), nullptr, 300, 300, 0, 0, 33);
    ASSERT_NE(manager, nullptr);
    EXPECT_GT(heap.listHeap()->topUnits, 0);
    const int32_t kind = 3;
    ASSERT_EQ(PM_Generator_StartPage(manager->generator, 300, 300, 0, &kind), 0);
    ASSERT_EQ(PM_Generator_SetAttribute(manager->generator, 0, 0, nullptr, 12), 0);
    const PmBox box{0, 200, 0, 299};
    ASSERT_EQ(PM_Generator_FillBox(manager->generator, &box), 0);
    EXPECT_EQ(PM_Destroy(manager), 0);
    EXPECT_EQ(heap.listHeap()->topUnits, 0);
    EXPECT_EQ(heap.filesOnDisk(), 0);
    EXPECT_EQ(PM_Destroy(nullptr), 1);
}

TEST(PmPageManagerTest, JobsNeedNothingAndTheMemoryNeedIsFixed)
{
    EXPECT_EQ(PM_StartJob(nullptr), 0);
    EXPECT_EQ(PM_EndJob(nullptr), 0);
    EXPECT_EQ(PM_GetMemorySize(0, 0), 0x800000u);
    EXPECT_EQ(PM_GetMemorySize(600, 1200), 0x800000u);
}

TEST(PmPageManagerTest, OnlyTheDisplayListGeneratorCanBeCreated)
{
    PmTestHeap heap;
    EXPECT_EQ(PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, 100, 100, PM_MODE_PAGE_BUFFER), nullptr);
    EXPECT_EQ(PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, 100, 100, 7), nullptr);
    EXPECT_EQ(PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, -1, 100, 0), nullptr);
    PM_Generator* generator = PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, 100, 100, 0);
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->mode, 0);
    EXPECT_EQ(PM_DestroyGenerator(generator), 0);
    EXPECT_EQ(PM_DestroyGenerator(nullptr), 1);
}

TEST(PmPageManagerTest, AHandleWithAnotherModeOrNoneFailsEveryOperation)
{
    PmTestHeap heap;
    PM_Generator* real = PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, 100, 100, 0);
    ASSERT_NE(real, nullptr);
    PM_Generator otherMode{2, real->record};
    const int32_t kind = 2;
    const PmRect rect{0, 1, 0.0, 5.0};
    const PmBox box{0, 1, 0, 5};
    const PmTrapezoid trapezoid{0, 1, 0.0, 5.0, 0.0, 0.0};
    const PmClipSpan span{0, 0, 5};
    const PmClipColumn column{0, 0, 5};
    const PmLine line{0.5, 0.5, 3.5, 3.5};
    const uint8_t bits[1] = {0xFF};
    const PmMask mask{0, 0, 1, 1, 1, 1, 1, bits};
    const PmBitmap bitmap{0, 0, 1, 1, 1, bits};
    const PmRunBitmap runs{0, 0, 1, 1, 1, 0, 0, nullptr, nullptr};
    PmImage image{0, 0, 1, 1, 1, 1, 0, 0, 0, nullptr, nullptr};
    PmPageRecord* page = nullptr;
    for (PM_Generator* handle : {&otherMode, static_cast<PM_Generator*>(nullptr)}) {
        SCOPED_TRACE(handle == nullptr ? "null handle" : "mode 2");
        EXPECT_EQ(PM_Generator_StartPage(handle, 100, 100, 0, &kind), 1);
        EXPECT_EQ(PM_Generator_SetAttribute(handle, 0, 0, nullptr, 12), 1);
        EXPECT_EQ(PM_Generator_FillRectangle(handle, &rect), 1);
        EXPECT_EQ(PM_Generator_FillRectangleInclusive(handle, &rect), 1);
        EXPECT_EQ(PM_Generator_FillBox(handle, &box), 1);
        EXPECT_EQ(PM_Generator_FillTrapezoid(handle, &trapezoid), 1);
        EXPECT_EQ(PM_Generator_FillTrapezoidInclusive(handle, &trapezoid), 1);
        EXPECT_EQ(PM_Generator_FillClipSpan(handle, &span), 1);
        EXPECT_EQ(PM_Generator_FillClipColumn(handle, &column), 1);
        EXPECT_EQ(PM_Generator_DrawLine(handle, &line), 1);
        EXPECT_EQ(PM_Generator_DrawMask(handle, &mask), 1);
        EXPECT_EQ(PM_Generator_DrawBitmap(handle, &bitmap), 1);
        EXPECT_EQ(PM_Generator_DrawRunBitmap(handle, &runs), 1);
        EXPECT_EQ(PM_Generator_StartImage(handle, &image), 1);
        EXPECT_EQ(PM_Generator_EndImage(handle, &span, 1), 1);
        EXPECT_EQ(PM_Generator_BeginImageSpans(handle), 1);
        EXPECT_EQ(PM_Generator_AddImageSpan(handle, &span), 1);
        EXPECT_EQ(PM_Generator_EndImageSpans(handle), 1);
        EXPECT_EQ(PM_Generator_StartEnlargedImage(handle, nullptr), 1);
        EXPECT_EQ(PM_Generator_EndDrawing(handle), 1);
        EXPECT_EQ(PM_Generator_GetDisplayList(handle, &page), 1);
        EXPECT_EQ(PM_Generator_EndPage(handle), 1);
        EXPECT_EQ(PM_DestroyGenerator(handle), 1);
    }
    // Nothing reached the real generator: no page was started.
    EXPECT_EQ(static_cast<PM_DLGenerator*>(real->record)->pageCount, 0);
    EXPECT_EQ(PM_DestroyGenerator(real), 0);
}
