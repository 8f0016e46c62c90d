// The PageManager front and the generator handle: creation limits, the page area, clean
// teardown, a page's course through the front, and calls that refuse a handle they cannot
// serve.
#include <gtest/gtest.h>

#include "Imager/MEM_Heap.h"
#include "PageManager/PM_DLGenerator.h"
#include "PageManager/PM_Generator.h"
#include "PageManager/PM_PageManager.h"
#include "DlReader.h"
#include "PmClipFixture.h"
#include "PmTestHeap.h"

namespace {

// One small request of every kind, for calls that must refuse before reading them.
struct SampleRequests {
    // Backs both mask and bitmap below, which hold its address. A copy of the struct would still
    // point at the bits of the original, so the tests bind references to the members instead.
    const uint8_t bits[1] = {0xFF};
    const PmRect rect{0, 1, 0.0, 5.0};
    const PmTrapezoid trapezoid{0, 1, 0.0, 5.0, 0.0, 0.0};
    const PmLine line{0.5, 0.5, 3.5, 3.5};
    const PmMask mask{0, 0, 1, 1, 1, 1, 1, bits};
    const PmBitmap bitmap{0, 0, 1, 1, 1, bits};
    const PmRunBitmap runs{0, 0, 1, 1, 1, 0, 0, nullptr, nullptr};
    // Not const like its neighbours, because StartImage takes the request by plain pointer and
    // writes its answer, such as the buffer to fill, back into it.
    PmImage image{0, 0, 1, 1, 1, 1, 0, 0, 0, nullptr, nullptr};
};

}  // namespace

TEST(PmPageManagerTest, ResolutionsMustLieBetweenOneAnd1200)
{
    struct Case {
        int32_t x;
        int32_t y;
        bool created;
    };
    // Each refused value is paired with 600, so one axis alone decides the case. 0 and 1201 lie
    // one step outside the range, 1 and 1200 on its ends, and 600 x 300 shows that the two axes
    // may differ.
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
    // The two null pointers are tried with a valid resolution, so the resolution cannot be what
    // refuses them. The third argument is null in the successful calls above too and is no reason
    // to refuse.
    PmTestHeap heap;
    EXPECT_EQ(PM_Create(nullptr, PmTestHeap::renderer(), nullptr, 600, 600, 0, 0, 33), nullptr);
    EXPECT_EQ(PM_Create(heap.memory(), nullptr, nullptr, 600, 600, 0, 0, 33), nullptr);
}

TEST(PmPageManagerTest, ThePageAreaIsResolutionPlusExtent)
{
    PmTestHeap heap(16u << 20);
    PmPageManager* manager = PM_Create(heap.memory(), PmTestHeap::renderer(), nullptr, 600, 600, 4500, 5100, 33);
    ASSERT_NE(manager, nullptr);
    // The handle keeps its generator behind an untyped record pointer, so the cast must match the
    // kind of generator made. 600 + 4500 gives the width 5100, and 600 + 5100 the height 5700.
    auto* g = static_cast<PM_DLGenerator*>(manager->generator->record);
    EXPECT_EQ(g->width, 5100);
    EXPECT_EQ(g->height, 5700);
    const int32_t kind = 2;
    // A page exactly as large as the area starts, and one row more, 5701, is refused. The first
    // page is ended in between, so the refusal comes from the size and not from a page still open.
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
    // Part of the top must be in use here, or the later comparison with 0 would hold without
    // proving that anything was given back.
    EXPECT_GT(heap.listHeap()->topUnits, 0);
    const int32_t kind = 3;
    ASSERT_EQ(PM_Generator_StartPage(manager->generator, 300, 300, 0, &kind), 0);
    ASSERT_EQ(PM_Generator_SetAttribute(manager->generator, 0, 0, nullptr, 12), 0);
    const PmBox box{0, 200, 0, 299};
    // The box stays in an open object on an open page: neither EndDrawing nor EndPage follows.
    // PM_Destroy must therefore release the page's memory and files by itself.
    ASSERT_EQ(PM_Generator_FillBox(manager->generator, &box), 0);
    EXPECT_EQ(PM_Destroy(manager), 0);
    EXPECT_EQ(heap.listHeap()->topUnits, 0);
    EXPECT_EQ(heap.filesOnDisk(), 0);
    EXPECT_EQ(PM_Destroy(nullptr), 1);
}

TEST(PmPageManagerTest, JobsNeedNothingAndTheMemoryNeedIsFixed)
{
    // Null is accepted here with 0, in contrast to the page, clip and drawing calls, which answer
    // a null manager with 1.
    EXPECT_EQ(PM_StartJob(nullptr), 0);
    EXPECT_EQ(PM_EndJob(nullptr), 0);
    // 0x800000 is 8 MiB. Two very different pairs of arguments, one of them all zero, must give
    // the same figure.
    EXPECT_EQ(PM_GetMemorySize(0, 0), 0x800000u);
    EXPECT_EQ(PM_GetMemorySize(600, 1200), 0x800000u);
}

TEST(PmPageManagerTest, ModesZeroAndOneCreateTheirGeneratorsAndNoOtherModeDoes)
{
    PmTestHeap heap;
    PM_Generator* buffer =
        PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, 100, 100, PM_MODE_PAGE_BUFFER);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->mode, PM_MODE_PAGE_BUFFER);
    EXPECT_EQ(PM_DestroyGenerator(buffer), 0);
    // Mode 7 fails with good sizes, and -1 fails with a good mode, so each refusal has one cause.
    // The creation after them shows that the refusals left the heap usable.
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
    // Shares the real record and differs in the mode alone. A StartPage that skipped the mode
    // check would reach a working generator, and the page count read at the end would show it.
    PM_Generator otherMode{2, real->record};
    const int32_t kind = 2;
    SampleRequests r;
    auto& [bits, rect, trapezoid, line, mask, bitmap, runs, image] = r;
    const PmBox box{0, 1, 0, 5};
    const PmClipSpan span{0, 0, 5};
    const PmClipColumn column{0, 0, 5};
    PmPageRecord* page = nullptr;
    // The null needs its type spelled out, since the braced list must hold a single pointer type
    // for the loop to compile.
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
        // A null request is enough here, because the handle is refused before the request is
        // looked at.
        EXPECT_EQ(PM_Generator_StartEnlargedImage(handle, nullptr), 1);
        EXPECT_EQ(PM_Generator_EndDrawing(handle), 1);
        EXPECT_EQ(PM_Generator_GetDisplayList(handle, &page), 1);
        EXPECT_EQ(PM_Generator_EndPage(handle), 1);
        // The refusal has to leave the record alone: under mode 2 it is the real generator's,
        // which is read and destroyed after the loop.
        EXPECT_EQ(PM_DestroyGenerator(handle), 1);
    }
    // Nothing reached the real generator: no page was started.
    EXPECT_EQ(static_cast<PM_DLGenerator*>(real->record)->pageCount, 0);
    EXPECT_EQ(PM_DestroyGenerator(real), 0);
}

TEST(PmPageManagerTest, APageAreaBeyondTheClipsSixteenBitsIsRefused)
{
    struct Case {
        int32_t extentX;
        int32_t extentY;
        bool created;
    };
    // Resolution 600: the page area is 600 + extent. The graphics library's largest page,
    // 7200 x 21260, is far inside.
    const Case cases[] = {{7200, 21260, true},  {32167, 100, true},   {100, 32167, true},
                          {32168, 100, false},  {100, 32168, false}, {INT32_MAX, 100, false}};
    // 600 + 32167 is 32767, the largest signed 16-bit value, and passes; 600 + 32168 is 32768 and
    // fails. INT32_MAX + 600 does not fit in 32 bits, so the last case also demands that a wrapped
    // sum is not taken for a small page.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extentX << " x " << c.extentY);
        PmTestHeap heap(8u << 20);
        // Taken before the manager exists, as the bottom of a new heap need not be empty. The top
        // is compared with plain 0.
        const int32_t bottom = PmBottomUnitsInUse(heap);
        testing::internal::CaptureStdout();
        PmPageManager* manager =
            PM_Create(heap.memory(), PmTestHeap::renderer(), nullptr, 600, 600, c.extentX, c.extentY, 33);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(manager != nullptr, c.created);
        if (manager != nullptr) {
            EXPECT_EQ(manager->clipManager->maxWidth, 600 + c.extentX);
            EXPECT_EQ(PM_Destroy(manager), 0);
        }
        // Checked on both ways out: after a refusal, where PM_Create has to undo its own work, and
        // after a normal destroy.
        EXPECT_EQ(PmBottomUnitsInUse(heap), bottom);
        EXPECT_EQ(heap.listHeap()->topUnits, 0);
    }
}

TEST(PmPageManagerTest, AFailedCreationLeavesNothingAllocated)
{
    // A negative save depth makes the clip manager fail after the generator was made.
    PmTestHeap heap;
    const int32_t bottom = PmBottomUnitsInUse(heap);
    EXPECT_EQ(PM_Create(heap.memory(), PmTestHeap::renderer(), nullptr, 100, 100, 0, 0, -1), nullptr);
    EXPECT_EQ(PmBottomUnitsInUse(heap), bottom);
    EXPECT_EQ(heap.listHeap()->topUnits, 0);
    // A heap with room for the generator but not for the clip's two node pools.
    PmTestHeap small(200u << 10);
    const int32_t smallBottom = PmBottomUnitsInUse(small);
    // Creating and destroying a generator alone shows that 200 KiB has room for one. When
    // PM_Create then fails on the same heap, it does so after making its generator, whose memory
    // has to be given back too.
    PM_Generator* alone = PM_CreateGenerator(small.memory(), PmTestHeap::renderer(), nullptr, 100, 100, 0);
    ASSERT_NE(alone, nullptr);
    ASSERT_EQ(PM_DestroyGenerator(alone), 0);
    EXPECT_EQ(PM_Create(small.memory(), PmTestHeap::renderer(), nullptr, 100, 100, 0, 0, 33), nullptr);
    EXPECT_EQ(PmBottomUnitsInUse(small), smallBottom);
    EXPECT_EQ(small.listHeap()->topUnits, 0);
}

TEST(PmPageManagerTest, DestroyingGivesTheClipsMemoryBack)
{
    PmTestHeap heap;
    const int32_t bottom = PmBottomUnitsInUse(heap);
    PmPageManager* manager = PM_Create(heap.memory(), PmTestHeap::renderer(), nullptr, 100, 100, 200, 200, 33);
    ASSERT_NE(manager, nullptr);
    const int32_t kind = 2;
    ASSERT_EQ(PM_StartPage(manager, 300, 300, 0, &kind), 0);
    // Enough spans to take further pool chunks, and saved clips left on the stack.
    ASSERT_EQ(PM_StartClip(manager, 1), 0);
    // 300 rows of 29 spans, x = 0 to 280 in steps of 10, make 8700 spans. Each covers x to x + 4
    // and the next starts at x + 10, so the gap keeps neighbours from joining into one.
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 290; x += 10) {
            const PmSpan span{y, double(x), double(x + 4)};
            ASSERT_EQ(PM_FillSpanInclusive(manager, &span), 0);
        }
    ASSERT_EQ(PM_EndClip(manager), 0);
    // Neither save is restored and the page is not ended, so PM_Destroy must release the saved
    // levels as well as the current clip.
    ASSERT_EQ(PM_SaveClip(manager), 0);
    ASSERT_EQ(PM_SaveClip(manager), 0);
    EXPECT_EQ(PM_Destroy(manager), 0);
    EXPECT_EQ(PmBottomUnitsInUse(heap), bottom);
    EXPECT_EQ(heap.listHeap()->topUnits, 0);
}

TEST(PmPageManagerTest, EveryCallRefusesANullHandle)
{
    const int32_t kind = 2;
    PmPageRecord* page = nullptr;
    PmBox box{0, 1, 0, 1};
    int32_t result = 0;
    PmClipSpan* spans = nullptr;
    int32_t count = 0;
    SampleRequests r;
    auto& [bits, rect, trapezoid, line, mask, bitmap, runs, image] = r;
    const PmSpan span{0, 0.0, 5.0};
    PmEnlargedImage enlarged{0, 0, 1, 1, 1, 1, 0, nullptr, nullptr};
    testing::internal::CaptureStdout();
    // The other arguments are well formed from here on, so a result of 1 comes from the null
    // manager and not from a bad request.
    EXPECT_EQ(PM_StartPage(nullptr, 10, 10, 0, &kind), 1);
    EXPECT_EQ(PM_GetPageDisplayList(nullptr, &page), 1);
    EXPECT_EQ(PM_EndPage(nullptr), 1);
    EXPECT_EQ(PM_InitClip(nullptr), 1);
    EXPECT_EQ(PM_StartClip(nullptr, 0), 1);
    EXPECT_EQ(PM_EndClip(nullptr), 1);
    EXPECT_EQ(PM_OffsetClip(nullptr, 1, 1), 1);
    EXPECT_EQ(PM_SaveClip(nullptr), 1);
    EXPECT_EQ(PM_RestoreClip(nullptr), 1);
    EXPECT_EQ(PM_GetClipSpans(nullptr, &box, &result, &spans, &count), 1);
    EXPECT_EQ(PM_StartDrawing(nullptr, 0, 0, nullptr, 12), 1);
    EXPECT_EQ(PM_EndDrawing(nullptr), 1);
    EXPECT_EQ(PM_FillRectangleInclusive(nullptr, &rect), 1);
    EXPECT_EQ(PM_FillRectangle(nullptr, &rect), 1);
    EXPECT_EQ(PM_FillTrapezoidInclusive(nullptr, &trapezoid), 1);
    EXPECT_EQ(PM_FillTrapezoid(nullptr, &trapezoid), 1);
    EXPECT_EQ(PM_FillSpanInclusive(nullptr, &span), 1);
    EXPECT_EQ(PM_FillSpan(nullptr, &span), 1);
    EXPECT_EQ(PM_FillColumnInclusive(nullptr, &span), 1);
    EXPECT_EQ(PM_FillColumn(nullptr, &span), 1);
    EXPECT_EQ(PM_DrawLine(nullptr, &line), 1);
    EXPECT_EQ(PM_DrawMask(nullptr, &mask), 1);
    EXPECT_EQ(PM_DrawBitmap(nullptr, &bitmap), 1);
    EXPECT_EQ(PM_DrawRunBitmap(nullptr, &runs), 1);
    EXPECT_EQ(PM_StartImage(nullptr, &image), 1);
    EXPECT_EQ(PM_EndImage(nullptr), 1);
    EXPECT_EQ(PM_StartEnlargedImage(nullptr, &enlarged), 1);
    EXPECT_EQ(PM_EndEnlargedImage(nullptr), 1);
    // The text is searched for the prefix at any position, so at least one refusal must have
    // reported itself from the front's own source file.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERR:Library/Decomposer/PageManager/PM_PageManager.cpp"),
              std::string::npos);
}

TEST(PmPageManagerTest, APageRunsFromStartThroughTheListToItsEnd)
{
    PmTestHeap heap;
    PmPageManager* manager = PM_Create(heap.memory(), PmTestHeap::renderer(), nullptr, 100, 100, 0, 0, 33);
    ASSERT_NE(manager, nullptr);
    const int32_t kind = 2;
    // The second pass shows that PM_EndPage leaves the manager ready for another page.
    for (int32_t pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(PM_StartPage(manager, 100, 100, 0, &kind), 0);
        ASSERT_EQ(PM_StartDrawing(manager, 0, 0x11223300, nullptr, 12), 0);
        // Rows 10 to 12 and pixels 5 to 8, both ends painted, so row 11 reads 5-8. The colour
        // 0x11223300 keeps red, green and blue in its upper three bytes, which come back as 0x11,
        // 0x22 and 0x33 beside the operation code 12.
        const PmRect rect{10, 12, 5.0, 8.0};
        ASSERT_EQ(PM_FillRectangleInclusive(manager, &rect), 0);
        ASSERT_EQ(PM_EndDrawing(manager), 0);
        PmPageRecord* page = nullptr;
        // The list is fetched once the object is ended and painted before PM_EndPage, while the
        // record still belongs to an open page.
        ASSERT_EQ(PM_GetPageDisplayList(manager, &page), 0);
        ASSERT_NE(page, nullptr);
        DlCanvas canvas;
        ASSERT_EQ(DlReader_Paint(*page, canvas), "");
        EXPECT_EQ(canvas.rowText(11), "5-8");
        EXPECT_EQ(canvas.sourceAt(5, 11), DlColour(0x11, 0x22, 0x33, 12));
        ASSERT_EQ(PM_EndPage(manager), 0);
    }
    // A flag the generator refuses fails the start after the clip is set up.
    EXPECT_EQ(PM_StartPage(manager, 100, 100, 1, &kind), 1);
    // A refused start must not keep the manager from being destroyed.
    EXPECT_EQ(PM_Destroy(manager), 0);
}
