// The memory fallback on the whole road: a page drawn through the HB interface into a list heap
// too small for it is rendered in parts, and the printer stream, decoded with jbigkit, holds the
// same page as with the default arena.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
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
#include "PageManager/PM_DLFallback.h"
#include "PageManager/PM_DLGenerator.h"
#include "PageManager/PM_Generator.h"
#include "PageManager/PM_PageManager.h"
#include "Library/Decomposer/Renderer/RndTestRig.h"
#include "SampleJobLinked.h"
#include "Library/Decomposer/Imager/SpyLog.h"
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

IMG_JobContext& contextOf(HB_Handle handle)
{
    return reinterpret_cast<HB_HandleRecord*>(handle)->job->context;
}

MEM_Heap* listHeapOf(HB_Handle handle)
{
    return contextOf(handle).memoryManager->listHeap;
}

using DrawPage = std::function<void(HB_Handle, int32_t* failures)>;

// A job of A4 pages with the given list arena, its files in a scratch directory.
struct RoadJob {
    ScratchDir dir;
    SjSettings settings;
    SjEntries hb = SJ_LinkedEntries();
    std::unique_ptr<SjJob> job = std::make_unique<SjJob>();
    SjPaths paths;
    SjCalls calls;
    HB_Handle handle = nullptr;

    RoadJob(uint32_t listArena, uint16_t rasterSmoothing)
    {
        paths = SJ_LinkedPaths(dir.prefix(), "page.prn");
        settings.listArenaSize = listArena;
        settings.maxPageWidth = kA4Width;
        settings.maxPageHeight = kA4Height;
        settings.rasterSmoothing = rasterSmoothing;
        std::string log;
        if (dir.ok())
            handle = SJ_OpenJob(hb, settings, paths, *job, calls, log);
    }

    int32_t startPage()
    {
        HB_PageDescriptor descriptor;
        HB_PageParameter parameter;
        SJ_MakePageBlocks(settings, descriptor, parameter);
        if (HB_StartPage(handle, &descriptor, &job->spool, &parameter) != 0)
            return -1;
        return HB_SetColorParameter(handle, &job->colour, nullptr, nullptr);
    }

    ~RoadJob()
    {
        if (handle != nullptr)
            HB_Finalize(handle);
    }

    // Ends the job and reads its pages back.
    SiJob close()
    {
        EXPECT_TRUE(SJ_CloseJob(hb, handle, calls));
        handle = nullptr;
        std::ifstream in(paths.job, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return SI_InspectJob(bytes.data(), bytes.size());
    }
};

// One page drawn by draw into a job with the given list arena, printed and decoded.
// The image enhancement (smoothing 2) takes room for its buffers that a tight arena may not have,
// and then stores the image undoubled: pages compared with the default arena draw without it.
void printPage(uint32_t listArena, const DrawPage& draw, PageRun& run, uint16_t rasterSmoothing = 0)
{
    RoadJob road(listArena, rasterSmoothing);
    ASSERT_NE(road.handle, nullptr);
    ASSERT_EQ(road.startPage(), 0);
    const MEM_Heap* heap = listHeapOf(road.handle);
    run.freeAfterStart = uint32_t(heap->totalUnits - heap->topUnits - heap->bottomUnits) * MEM_UNIT_BYTES;
    const size_t logMark = RndLogLines().size();
    draw(road.handle, &run.failedCalls);
    run.freeBeforeShow = uint32_t(heap->totalUnits - heap->topUnits - heap->bottomUnits) * MEM_UNIT_BYTES;
    EXPECT_EQ(HB_ShowPage(road.handle), 0);
    EXPECT_EQ(HB_EndPage(road.handle, 0), 0);
    for (size_t i = logMark; i < RndLogLines().size(); ++i)
        run.fallbacks += RndLogLines()[i] == "PM : Fallback succeeded \n" ? 1 : 0;
    const SiJob parsed = road.close();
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
void drawCopyObjects(HB_Handle handle, int32_t objects, int32_t* failures)
{
    *failures += HB_SetDrawMode(handle, 2) != 0;
    *failures += HB_SetRopMode(handle, 1, 13) != 0;
    *failures += HB_SetFillMode(handle, 2) != 0;
    *failures += HB_InitClip(handle) != 0;
    std::mt19937 random(4501);
    auto pick = [&](int32_t n) { return float(random() % uint32_t(n)); };
    // A page that has gone wrong is not drawn on for long.
    for (int32_t i = 0; i < objects && *failures < 20; ++i) {
        setGrey(handle, uint8_t(40 + (i * 37) % 216), failures);
        const float x = 100.0f + pick(4600);
        const float y = 100.0f + pick(6700);
        if (i % 3 != 0) {
            // One draw a statement: a call's arguments are evaluated in no set order.
            const float right = x + 8.0f + pick(120);
            const float bottom = y + 6.0f + pick(90);
            *failures += HB_DrawRectangle(handle, x, y, right, bottom, 1) != 0;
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

void drawCopyPage(HB_Handle handle, int32_t* failures)
{
    drawCopyObjects(handle, 12000, failures);
}

// The copy page with the default arena, printed once for the tests that compare with it.
const PageRun& wholeCopyPage()
{
    static PageRun run;
    if (run.page.bitmap.empty())
        printPage(0, &drawCopyPage, run);
    return run;
}

// The list an arena must hold a third of: what the page took of the default arena.
uint32_t thirdOfTheList(const PageRun& whole)
{
    const uint32_t listBytes = whole.freeAfterStart - whole.freeBeforeShow;
    return HB_DEFAULT_LIST_ARENA - whole.freeAfterStart + listBytes / 3;
}

// Images go straight to the page's generator, 24-bit pixels, so that with `fallBack` set a
// fallback runs halfway through each image's spans, a moment no HB call can choose. Images
// through HB_DrawImage cross fallbacks in SampleJobPagesPrintAsWithTheDefaultArena.
constexpr int32_t kImages = 3;

struct ImageObjects {
    int32_t ropWord = PM_ROP_COPY;
    const PM_Pattern* pattern = nullptr;
    bool fallBack = false;

    void operator()(HB_Handle handle, int32_t* failures) const
    {
        const IMG_JobContext& context = contextOf(handle);
        PM_Generator* generator = context.pageManager->generator;
        auto* g = static_cast<PM_DLGenerator*>(generator->record);
        // Two images in the spool file, one small enough for the heap.
        const int32_t sizes[kImages][2] = {{300, 200}, {60, 40}, {420, 260}};
        for (int32_t i = 0; i < kImages; ++i) {
            const int32_t x = 300 + i * 1500;
            const int32_t y = 400 + i * 2000;
            const int32_t width = sizes[i][0];
            const int32_t height = sizes[i][1];
            *failures += PM_StartDrawing(context.pageManager, 2, 0x20406000, pattern, ropWord) != 0;
            PmImage image{x, y, width, height, width, height, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
            if (PM_Generator_StartImage(generator, &image) != 0) {
                ++*failures;
                continue;
            }
            std::vector<uint8_t> row(size_t(width) * 3);
            for (int32_t r = 0; r < height; ++r) {
                for (int32_t k = 0; k < width * 3; ++k)
                    row[size_t(k)] = uint8_t((k * 7 + r * 3 + i * 50) & 0xFF);
                if (image.inFile)
                    *failures += std::fwrite(row.data(), 1, row.size(), image.spoolFile) != row.size();
                else
                    std::memcpy(image.buffer + size_t(r) * row.size(), row.data(), row.size());
            }
            *failures += PM_Generator_BeginImageSpans(generator) != 0;
            for (int32_t r = 0; r < height; ++r) {
                if (fallBack && r == height / 2)
                    *failures += PM_DLGenerator_Fallback(g) != 0;
                // The lower half of each image is cut into two pieces with a gap between.
                const int16_t top = int16_t(y + r);
                const PmClipSpan left{top, int16_t(x), int16_t(x + width / 2 - 10)};
                const PmClipSpan right{top, int16_t(x + width / 2 + 10), int16_t(x + width - 1)};
                const PmClipSpan whole{top, int16_t(x), int16_t(x + width - 1)};
                if (r < height / 3) {
                    *failures += PM_Generator_AddImageSpan(generator, &whole) != 0;
                } else {
                    *failures += PM_Generator_AddImageSpan(generator, &left) != 0;
                    *failures += PM_Generator_AddImageSpan(generator, &right) != 0;
                }
            }
            *failures += PM_Generator_EndImageSpans(generator) != 0;
            *failures += PM_EndDrawing(context.pageManager) != 0;
        }
    }
};

}  // namespace

// A page of copy objects needing about three times the list heap goes through at least two
// fallbacks and prints bit for bit as it does with the default 24 MiB arena.
TEST(PmFallbackRoadTest, APageThreeTimesTheListHeapPrintsAsWithTheDefaultArena)
{
    const PageRun& whole = wholeCopyPage();
    EXPECT_EQ(whole.fallbacks, 0);
    EXPECT_EQ(whole.failedCalls, 0);

    PageRun parts;
    printPage(thirdOfTheList(whole), &drawCopyPage, parts);
    EXPECT_LT(parts.freeAfterStart, (whole.freeAfterStart - whole.freeBeforeShow) / 3 + 4096);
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


// Images drawn before the copy objects are rendered into the background by the fallbacks the
// objects run into; a fallback in the middle of each image's spans restores it into the new
// spool file. The page prints as with the default arena and no fallback.
TEST(PmFallbackRoadTest, ImagesRenderedIntoTheBackgroundPrintAsWithoutFallback)
{
    auto draw = [](bool fallBack) {
        return [fallBack](HB_Handle handle, int32_t* failures) {
            ImageObjects images;
            images.fallBack = fallBack;
            images(handle, failures);
            drawCopyPage(handle, failures);
        };
    };
    PageRun whole;
    printPage(0, draw(false), whole);
    EXPECT_EQ(whole.fallbacks, 0);
    EXPECT_EQ(whole.failedCalls, 0);

    PageRun parts;
    printPage(thirdOfTheList(whole), draw(true), parts);
    EXPECT_GE(parts.fallbacks, kImages + 2);
    EXPECT_EQ(parts.failedCalls, 0);
    EXPECT_TRUE(parts.page.bitmap == whole.page.bitmap);
    EXPECT_FALSE(wholeCopyPage().page.bitmap == whole.page.bitmap);  // the images show
}

// A three-operand code with a pattern over images and the objects after them: the pattern and
// the images are carried over every fallback and the page prints whole.
TEST(PmFallbackRoadTest, AThreeOperandPatternAndItsImagesCrossFallbacks)
{
    uint8_t bits[16 * 16];
    for (size_t i = 0; i < sizeof bits; ++i)
        bits[i] = ((i / 16) ^ i) & 4 ? 0xFF : 0;
    const PM_Pattern pattern{0, 0, 16, 16, PM_PATTERN_TWO_COLOUR, 0x00000000, 0xFFFFFF00, bits, 71};
    auto draw = [&](bool fallBack) {
        return [&, fallBack](HB_Handle handle, int32_t* failures) {
            ImageObjects images;
            images.ropWord = PM_ROP_THREE_OPERAND | 0xE2;  // pattern where the image is dark
            images.pattern = &pattern;
            images.fallBack = fallBack;
            images(handle, failures);
            drawCopyPage(handle, failures);
        };
    };
    PageRun whole;
    printPage(0, draw(false), whole);
    EXPECT_EQ(whole.fallbacks, 0);
    EXPECT_EQ(whole.failedCalls, 0);

    PageRun parts;
    printPage(thirdOfTheList(whole), draw(true), parts);
    EXPECT_GE(parts.fallbacks, kImages + 2);
    EXPECT_EQ(parts.failedCalls, 0);
    // After a fallback other operations than copy take another class rule; this chain screens
    // every class alike, so the page must come out the same.
    EXPECT_TRUE(parts.page.bitmap == whole.page.bitmap);
}

// The Renderer fails the page's second fallback: the page is lost. Show page fails without
// rendering the list (it would name freed rasters), the page's end deletes the background files,
// and the next page prints (the screen goes on from page to page, so it is not the same bits).
TEST(PmFallbackRoadTest, APageLostInAFallbackIsNotShownAndLeavesNoFiles)
{
    const PageRun& whole = wholeCopyPage();

    RoadJob road(thirdOfTheList(whole), 0);
    ASSERT_NE(road.handle, nullptr);
    HB_Handle handle = road.handle;
    const size_t filesBefore = road.dir.names().size();

    SpyLog_Reset();
    static struct Count {
        int32_t renders;
    } count;
    count.renders = 0;
    SpyLog_Get().beforeRenderUser = &count;
    SpyLog_Get().beforeRender = [](PmPageRecord*, void* user) {
        if (++static_cast<Count*>(user)->renders == 2)
            SpyLog_Get().renderPageResult = 1;
    };
    ASSERT_EQ(road.startPage(), 0);
    int32_t failures = 0;
    drawCopyPage(handle, &failures);
    EXPECT_GT(failures, 0);  // from the lost fallback on
    EXPECT_EQ(count.renders, 2);
    EXPECT_GT(road.dir.names().size(), filesBefore);  // the first fallback's background
    EXPECT_NE(HB_ShowPage(handle), 0);
    EXPECT_EQ(count.renders, 2);
    // The page ends, reported as not printed.
    EXPECT_NE(HB_EndPage(handle, 0), 0);
    EXPECT_EQ(road.dir.names().size(), filesBefore);
    SpyLog_Reset();

    failures = 0;
    ASSERT_EQ(road.startPage(), 0);
    drawCopyPage(handle, &failures);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(HB_ShowPage(handle), 0);
    EXPECT_EQ(HB_EndPage(handle, 0), 0);
    const SiJob parsed = road.close();
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.pages.size(), 1u);  // only the page that printed
    const SiImage last = SI_DecodePage(parsed.pages.back());
    ASSERT_EQ(last.error, "");
    EXPECT_EQ(last.width, whole.page.width);
    EXPECT_EQ(last.height, whole.page.height);
    size_t black = 0;
    for (uint8_t byte : last.bitmap)
        black += byte != 0;
    EXPECT_GT(black, last.bitmap.size() / 4);
}

// The sample job's pages of brushes, images, masks and raster operations and of lines, curves
// and glyphs, in a list arena a third of what they take: rendered in parts, they print bit for
// bit as with the default arena.
DrawPage sampleJobPage(SjPageKind kind)
{
    return [kind](HB_Handle handle, int32_t* failures) {
        static SjJob job;
        SjCalls calls;
        std::string log;
        EXPECT_TRUE(SJ_DrawPage(SJ_LinkedEntries(), handle, job, kind, 0, calls, log)) << log;
        for (const auto& [name, count] : calls.failures)
            *failures += count;
    };
}

size_t inkedBytes(const SiImage& page)
{
    size_t inked = 0;
    for (uint8_t byte : page.bitmap)
        inked += byte != 0;
    return inked;
}

TEST(PmFallbackRoadTest, SampleJobPagesPrintAsWithTheDefaultArena)
{
    for (const SjPageKind kind : {SjPageKind::Pictures, SjPageKind::Lines}) {
        SCOPED_TRACE(int(kind));
        const DrawPage draw = sampleJobPage(kind);
        PageRun whole;
        printPage(0, draw, whole);
        EXPECT_EQ(whole.fallbacks, 0);
        EXPECT_EQ(whole.failedCalls, 0);
        EXPECT_GT(inkedBytes(whole.page), whole.page.bitmap.size() / 50);  // the page is not blank

        PageRun parts;
        printPage(thirdOfTheList(whole), draw, parts);
        EXPECT_GE(parts.fallbacks, 1);
        EXPECT_EQ(parts.failedCalls, 0);
        EXPECT_TRUE(parts.page.bitmap == whole.page.bitmap);
    }
}

// An enlarged image whose doubled copy would leave the list heap no room to store it is stored
// undoubled: the page goes on through its fallbacks instead of being lost with every later call.
TEST(PmFallbackRoadTest, EnlargedImagesInATightArenaLeaveThePageWhole)
{
    const DrawPage draw = sampleJobPage(SjPageKind::Pictures);
    PageRun whole;
    printPage(0, draw, whole, 2);
    EXPECT_EQ(whole.failedCalls, 0);

    const size_t inked = inkedBytes(whole.page);
    const uint32_t listBytes = whole.freeAfterStart - whole.freeBeforeShow;
    for (const uint32_t part : {2u, 3u, 4u}) {
        SCOPED_TRACE(part);
        PageRun parts;
        printPage(HB_DEFAULT_LIST_ARENA - whole.freeAfterStart + listBytes / part, draw, parts, 2);
        EXPECT_GE(parts.fallbacks, 1);
        EXPECT_EQ(parts.failedCalls, 0);
        // Only the undoubled images differ; the rest of the page is all there.
        EXPECT_GT(inkedBytes(parts.page), inked - inked / 10);
        EXPECT_LT(inkedBytes(parts.page), inked + inked / 10);
    }
}
