// The memory fallback at the generator: the list so far goes to the Renderer with output files,
// is emptied, and drawing goes on into a fresh list over the background. The tests' Renderer spy
// answers in the Renderer's place and paints each list it is handed onto one composite page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DlReader.h"
#include "Imager/MEM_Heap.h"
#include "Imager/MEM_Manager.h"
#include "Library/Decomposer/Renderer/RndTestRig.h"
#include "PageManager/PM_DLDrawing.h"
#include "PageManager/PM_DLFallback.h"
#include "PageManager/PM_DLGenerator.h"
#include "PageManager/PM_DLRasterManager.h"
#include "PageManager/PM_Generator.h"
#include "PmTestHeap.h"
#include "Library/Decomposer/Imager/SpyLog.h"

namespace {

constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 400;
constexpr int32_t kColourKindRgb = 2;
constexpr uint32_t kSmallHeap = 256u << 10;

// What the spy saw of one render.
struct Render {
    bool toFiles;        // output files named: a fallback render
    bool onBackground;   // background files named
    int32_t partial;
    int32_t nonCopy;
    int32_t complexPattern;
    std::vector<const PmDlObject*> row0;  // records heading row 0, valid only inside the hook
    uint64_t row0Source;                  // the first of them's source
};

uint64_t sourceOf(const PmDlObject* object)
{
    uint64_t value;
    std::memcpy(&value, object->source, sizeof value);
    return value;
}

class PmFallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SpyLog_Reset();
        SpyLog& log = SpyLog_Get();
        log.renderPageAnswers = 1;
        log.beforeRender = &PmFallbackTest::onRender;
        log.beforeRenderUser = this;
        logStart = RndLogLines().size();
    }
    void TearDown() override
    {
        if (generator != nullptr) {
            EXPECT_EQ(PM_DestroyGenerator(generator), 0);
        }
        SpyLog_Reset();
    }

    void open(uint32_t listBytes)
    {
        heap = std::make_unique<PmTestHeap>(listBytes);
        ASSERT_NE(heap->memory(), nullptr);
        generator = PM_CreateGenerator(heap->memory(), PmTestHeap::renderer(), nullptr, kWidth, kHeight, 0);
        ASSERT_NE(generator, nullptr);
        g = static_cast<PM_DLGenerator*>(generator->record);
        const int32_t kind = kColourKindRgb;
        ASSERT_EQ(PM_Generator_StartPage(generator, kWidth, kHeight, 0, &kind), 0);
        composite.assign(size_t(kWidth) * kHeight, 0);
    }

    static void onRender(PmPageRecord* page, void* user)
    {
        auto* self = static_cast<PmFallbackTest*>(user);
        Render r{page->outputA != nullptr && page->outputB != nullptr,
                 page->backgroundA != nullptr && page->backgroundB != nullptr,
                 page->partialRender,
                 page->nonCopy,
                 page->complexPattern,
                 DlReader_Row(*page, 0),
                 0};
        if (!r.row0.empty())
            r.row0Source = sourceOf(r.row0.front());
        self->renders.push_back(r);
        if (self->onEachRender)
            self->onEachRender(*page);
        self->paintOver(*page);
        if (self->failAfter >= 0 && int32_t(self->renders.size()) >= self->failAfter)
            SpyLog_Get().renderPageResult = 1;
    }

    // The list painted over what earlier renders left: the composed page.
    void paintOver(const PmPageRecord& page)
    {
        DlCanvas canvas;
        const std::string fault = DlReader_Paint(page, canvas);
        EXPECT_EQ(fault, "");
        for (int32_t y = 0; y < canvas.height; ++y)
            for (int32_t x = 0; x < canvas.width; ++x)
                if (canvas.painted(x, y))
                    composite[size_t(y) * kWidth + size_t(x)] = canvas.sourceAt(x, y);
    }

    int32_t begin(uint32_t rgb, int32_t rop = PM_ROP_COPY, const PM_Pattern* pattern = nullptr)
    {
        return PM_Generator_SetAttribute(generator, 0, static_cast<int32_t>(rgb << 8), pattern, rop);
    }
    int32_t end() { return PM_Generator_EndDrawing(generator); }
    int32_t span(int32_t row, int32_t x0, int32_t x1) { return PM_DLGenerator_PutSpan(g, row, x0, x1); }

    // The list handed out at show page, painted over the background like a fallback's.
    PmPageRecord* finish()
    {
        PmPageRecord* page = nullptr;
        EXPECT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
        if (page != nullptr)
            paintOver(*page);
        return page;
    }

    int32_t logged(const std::string& line) const
    {
        int32_t n = 0;
        for (size_t i = logStart; i < RndLogLines().size(); ++i)
            n += RndLogLines()[i] == line ? 1 : 0;
        return n;
    }

    // Spans of a non-copy object far apart, so each takes a long code, until the fallback has
    // run the given number of times; false when it never did.
    bool spansUntilRenders(size_t count, int32_t* row)
    {
        for (int32_t i = 0; i < 1000000 && renders.size() < count; ++i, ++*row)
            if (span(*row % kHeight, (i * 97) % 300, (i * 97) % 300 + 40) != 0)
                return false;
        return renders.size() == count;
    }

    void copyPageInOneList(int32_t objects, std::vector<uint64_t>* reference);

    std::unique_ptr<PmTestHeap> heap;
    PM_Generator* generator = nullptr;
    PM_DLGenerator* g = nullptr;
    std::vector<Render> renders;
    std::vector<uint64_t> composite;
    std::function<void(const PmPageRecord&)> onEachRender;
    int32_t failAfter = -1;  // the render with this number and every later one fail
    size_t logStart = 0;
};

// A seeded mix of copy objects: tall boxes, trapezoids, lines and span runs that climb as well
// as fall (pending spans), each in its own colour.
void drawCopyObjects(PM_Generator* generator, PM_DLGenerator* g, int32_t objects, std::vector<uint32_t>* colours)
{
    std::mt19937 random(20261214);
    auto pick = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
    for (int32_t i = 0; i < objects; ++i) {
        const uint32_t rgb = 0x010101u * uint32_t(1 + i % 250) ^ uint32_t(i) << 12;
        colours->push_back(rgb);
        ASSERT_EQ(PM_Generator_SetAttribute(generator, 0, static_cast<int32_t>(rgb << 8), nullptr, PM_ROP_COPY), 0);
        const int32_t x = pick(kWidth - 80);
        const int32_t y = pick(kHeight - 40);
        switch (i % 4) {
        case 0: {
            const PmBox box{x, y, x + pick(60), y + 5 + pick(30)};
            ASSERT_EQ(PM_Generator_FillBox(generator, &box), 0);
            break;
        }
        case 1: {
            const PmTrapezoid t{y, y + 6 + pick(30), double(x), double(x + 10), 0.4, 1.3};
            ASSERT_EQ(PM_Generator_FillTrapezoid(generator, &t), 0);
            break;
        }
        case 2: {
            const PmLine line{double(x), double(y), double(x + pick(70)), double(y + 1 + pick(38))};
            ASSERT_EQ(PM_Generator_DrawLine(generator, &line), 0);
            break;
        }
        default:
            for (int32_t k = 0; k < 12; ++k) {
                const int32_t row = k < 6 ? y + 20 + k : y + 20 - (k - 5);  // down, then back up
                const int32_t from = x + pick(30);
                ASSERT_EQ(PM_DLGenerator_PutSpan(g, row, from, from + pick(40)), 0);
            }
            break;
        }
        ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
    }
}

// The page drawCopyObjects composes in one list (a heap that holds it all): the reference the
// pages drawn through fallbacks or in a crowded heap must match. The generator goes with it.
void PmFallbackTest::copyPageInOneList(int32_t objects, std::vector<uint64_t>* reference)
{
    std::vector<uint32_t> colours;
    open(8u << 20);
    drawCopyObjects(generator, g, objects, &colours);
    finish();
    ASSERT_TRUE(renders.empty());
    *reference = composite;
    EXPECT_EQ(PM_DestroyGenerator(generator), 0);
    generator = nullptr;
    renders.clear();
}

// A copy page needing about three times the list heap composes, through its fallbacks, into the
// page one list would have given; the background files go with the page.
TEST_F(PmFallbackTest, ACopyPageLargerThanTheHeapComposesToTheSamePage)
{
    constexpr int32_t kObjects = 10000;
    std::vector<uint64_t> reference;
    ASSERT_NO_FATAL_FAILURE(copyPageInOneList(kObjects, &reference));
    open(128u << 10);
    std::vector<uint32_t> colours;
    drawCopyObjects(generator, g, kObjects, &colours);
    const size_t fallbacks = renders.size();
    EXPECT_GE(fallbacks, 2u);
    EXPECT_EQ(logged("PM : Exec Fallback from [Lack of Heap Memory (DL)] \n"), int32_t(fallbacks));
    EXPECT_EQ(logged("PM : Fallback succeeded \n"), int32_t(fallbacks));
    for (size_t i = 0; i < renders.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(renders[i].toFiles);
        EXPECT_EQ(renders[i].onBackground, i > 0);
        EXPECT_EQ(renders[i].partial, 1);
    }
    // Two background files and the image spool file.
    EXPECT_EQ(heap->filesOnDisk(), 3);
    PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->partialRender, 1);
    EXPECT_EQ(page->outputA, nullptr);
    EXPECT_NE(page->backgroundA, nullptr);
    EXPECT_TRUE(composite == reference);
    ASSERT_EQ(PM_Generator_EndPage(generator), 0);
    EXPECT_EQ(heap->filesOnDisk(), 0);
    // The next page starts whole again.
    const int32_t kind = kColourKindRgb;
    ASSERT_EQ(PM_Generator_StartPage(generator, kWidth, kHeight, 0, &kind), 0);
    EXPECT_EQ(g->page.partialRender, 0);
    EXPECT_EQ(g->page.backgroundA, nullptr);
}

// A large fill can leave the heap's bottom free below a block still in use, where the top
// cannot grow: the list takes its blocks from that room, and no page is rendered for it.
TEST_F(PmFallbackTest, AListFindsTheRoomTheBottomFreedWithoutAFallback)
{
    constexpr int32_t kObjects = 10000;
    std::vector<uint64_t> reference;
    ASSERT_NO_FATAL_FAILURE(copyPageInOneList(kObjects, &reference));
    open(1u << 20);
    MEM_Heap* list = heap->listHeap();
    const int32_t middle = list->totalUnits - list->topUnits - list->bottomUnits;
    void* hole = MEM_Alloc(heap->memory(), uint32_t(middle - 1100) * 16);
    void* pin = MEM_Alloc(heap->memory(), 1049 * 16);  // leaves the middle 50 units
    ASSERT_TRUE(hole != nullptr && pin != nullptr);
    MEM_Free(heap->memory(), hole);
    ASSERT_LT(list->totalUnits - list->topUnits - list->bottomUnits, 1024);
    std::vector<uint32_t> colours;
    drawCopyObjects(generator, g, kObjects, &colours);
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(logged("PM : Exec Fallback from [Lack of Heap Memory (DL)] \n"), 0);
    PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->partialRender, 0);
    EXPECT_TRUE(composite == reference);
    // The list's blocks go back to the bottom with the page's end: the hole is whole again.
    ASSERT_EQ(PM_Generator_EndPage(generator), 0);
    EXPECT_EQ(MEM_Alloc(heap->memory(), uint32_t(middle - 1100) * 16), hole);
}

// With the heap's bottom held (a call's own path can fill it), a render leaves the list room for
// a block or two: an object that runs out again after one render fails, rather than render the
// whole page again for every few spans. The next object may still run the fallback.
TEST_F(PmFallbackTest, AnObjectThatARenderBoughtTooLittleRoomFailsInsteadOfRenderingAgain)
{
    open(1u << 20);
    MEM_Heap* list = heap->listHeap();
    const int32_t middle = list->totalUnits - list->topUnits - list->bottomUnits;
    void* pin = MEM_Alloc(heap->memory(), uint32_t(middle - 2 * 1025 - 50) * 16);  // room for two blocks
    ASSERT_NE(pin, nullptr);
    ASSERT_EQ(begin(0x102030, 6), 0);
    int32_t row = 0;
    ASSERT_TRUE(spansUntilRenders(1, &row));
    EXPECT_FALSE(spansUntilRenders(2, &row));
    EXPECT_EQ(renders.size(), 1u);
    EXPECT_EQ(g->pageFailed, 0);
    ASSERT_EQ(end(), 0);
    ASSERT_EQ(begin(0x405060, 6), 0);
    EXPECT_TRUE(spansUntilRenders(2, &row));
    ASSERT_EQ(end(), 0);
    MEM_Free(heap->memory(), pin);
}

// Spans of the current object waiting in the pending tables are not part of the rendered list;
// they go into the new one.
TEST_F(PmFallbackTest, PendingSpansOfTheCurrentObjectGoIntoTheNewList)
{
    open(kSmallHeap);
    ASSERT_EQ(begin(0x102030, 6), 0);  // non-copy: climbing spans wait in the tables
    ASSERT_EQ(span(10, 5, 9), 0);
    ASSERT_EQ(span(8, 5, 9), 0);
    ASSERT_EQ(g->pendingCount, 1);
    ASSERT_EQ(PM_DLGenerator_Fallback(g), 0);
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].nonCopy, 1);
    EXPECT_EQ(g->page.backgroundNonCopy, 1);
    EXPECT_EQ(g->page.nonCopy, 1);  // the object goes on with its operation
    ASSERT_EQ(end(), 0);
    PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    DlCanvas canvas;
    ASSERT_EQ(DlReader_Paint(*page, canvas), "");
    EXPECT_EQ(canvas.rowText(8), "5-9");
    EXPECT_EQ(canvas.rowText(10), "");  // already written: part of the background
}

// A fallback in the middle of a three-operand object: the records before it name the pattern
// that was stored, the records after it a restored copy of it.
TEST_F(PmFallbackTest, AThreeOperandObjectsPatternIsRestoredAcrossAFallback)
{
    open(kSmallHeap);
    uint8_t pixels[4 * 4 * 4];
    for (size_t i = 0; i < sizeof pixels; ++i)
        pixels[i] = uint8_t(i * 7 + 1);
    const PM_Pattern pattern{1, 2, 4, 4, PM_PATTERN_RGB32, 0, 0, pixels, 17};
    ASSERT_EQ(begin(0x102030, PM_ROP_THREE_OPERAND | 0xE2, &pattern), 0);
    const auto* before = reinterpret_cast<const PmPatternRaster*>(g->pattern);
    ASSERT_NE(before, nullptr);
    const PmPatternRaster saved = *before;
    const uint64_t firstSource = reinterpret_cast<uint64_t>(before);
    int32_t row = 0;
    ASSERT_TRUE(spansUntilRenders(1, &row));
    EXPECT_EQ(logged("PM : Exec Fallback from [Lack of Heap Memory (DL)] \n"), 1);
    EXPECT_EQ(logged("PM : RestorePattern is succeeded \n"), 1);
    EXPECT_EQ(renders[0].row0Source, firstSource);
    EXPECT_EQ(renders[0].complexPattern, 1);
    const auto* after = reinterpret_cast<const PmPatternRaster*>(g->pattern);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->head.pixelKind, saved.head.pixelKind);
    EXPECT_EQ(after->head.code, 0xE2);
    EXPECT_EQ(after->head.x, saved.head.x);
    EXPECT_EQ(after->head.y, saved.head.y);
    EXPECT_EQ(after->head.width, 4);
    EXPECT_EQ(after->head.height, 4);
    EXPECT_EQ(std::memcmp(after->pixels, pixels, sizeof pixels), 0);
    EXPECT_EQ(g->threeOperand, 1);
    EXPECT_EQ(g->code, 0xE2);
    ASSERT_EQ(span(0, 500, 510), 0);
    ASSERT_EQ(end(), 0);
    PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nonCopy, 1);
    EXPECT_EQ(page->complexPattern, 1);
    const auto records = DlReader_Row(*page, 0);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front()->word & PM_OBJECT_RASTER, PM_OBJECT_RASTER);
    EXPECT_EQ(sourceOf(records.front()), reinterpret_cast<uint64_t>(after));
}

struct ImageCase {
    const char* name;
    int32_t width;   // RGB24 pixels; at 0x4000 bytes and more the rows go to the spool file
    int32_t height;
};

const ImageCase kImageCases[] = {
    {"image in the heap", 8, 8},
    {"image in the spool file", 100, 60},
};

// Writes an image's rows where the start said: into the heap buffer or the spool file.
std::vector<uint8_t> fillImage(PmImage& image)
{
    std::vector<uint8_t> pixels(size_t(image.sourceWidth) * image.sourceHeight * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 13 + 5);
    if (image.inFile)
        EXPECT_EQ(std::fwrite(pixels.data(), 1, pixels.size(), image.spoolFile), pixels.size());
    else
        std::memcpy(image.buffer, pixels.data(), pixels.size());
    return pixels;
}

// A fallback while an image's spans are added: the image goes into the new spool file at offset
// 0 and its remaining spans take it as their source.
TEST_F(PmFallbackTest, AnImagesLaterSpansTakeItRestoredAtSpoolOffsetZero)
{
    for (const ImageCase& c : kImageCases) {
        SCOPED_TRACE(c.name);
        open(kSmallHeap);
        renders.clear();
        // An image before it, so that the image's first offset is not 0.
        ASSERT_EQ(begin(0x102030), 0);
        PmImage first{0, 300, 100, 60, 100, 60, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
        ASSERT_EQ(PM_Generator_StartImage(generator, &first), 0);
        fillImage(first);
        const PmClipSpan firstSpan{300, 0, 99};
        ASSERT_EQ(PM_Generator_EndImage(generator, &firstSpan, 1), 0);
        ASSERT_EQ(end(), 0);

        ASSERT_EQ(begin(0x102030), 0);
        PmImage image{20, 0, c.width, c.height, c.width, c.height, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
        ASSERT_EQ(PM_Generator_StartImage(generator, &image), 0);
        const std::vector<uint8_t> pixels = fillImage(image);
        const auto* stored = reinterpret_cast<const PmImageRaster*>(g->image);
        EXPECT_EQ(stored->fileOffset, c.width >= 100 ? 18000 : -1);
        ASSERT_EQ(PM_Generator_BeginImageSpans(generator), 0);
        for (int32_t y = 0; y < 3; ++y) {
            const PmClipSpan piece{int16_t(y), 20, int16_t(20 + c.width - 1)};
            ASSERT_EQ(PM_Generator_AddImageSpan(generator, &piece), 0);
        }
        ASSERT_EQ(PM_DLGenerator_Fallback(g), 0);
        EXPECT_EQ(logged("PM : RestoreImage is succeeded \n"), 1);
        logStart = RndLogLines().size();
        ASSERT_EQ(renders.size(), 1u);
        EXPECT_EQ(renders[0].row0Source, reinterpret_cast<uint64_t>(stored));
        const auto* restored = reinterpret_cast<const PmImageRaster*>(g->image);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->fileOffset, 0);
        EXPECT_EQ(restored->pixels, nullptr);
        EXPECT_EQ(restored->sourceWidth, c.width);
        EXPECT_EQ(restored->sourceHeight, c.height);
        EXPECT_EQ(restored->head.x, 20);
        for (int32_t y = 3; y < c.height; ++y) {
            const PmClipSpan piece{int16_t(y), 20, int16_t(20 + c.width - 1)};
            ASSERT_EQ(PM_Generator_AddImageSpan(generator, &piece), 0);
        }
        ASSERT_EQ(PM_Generator_EndImageSpans(generator), 0);
        ASSERT_EQ(end(), 0);
        PmPageRecord* page = finish();
        ASSERT_NE(page, nullptr);
        const auto records = DlReader_Row(*page, 3);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(sourceOf(records[0]), reinterpret_cast<uint64_t>(restored));
        EXPECT_TRUE(DlReader_Row(*page, 300).empty());  // the first image is background now
        std::vector<uint8_t> spooled(pixels.size());
        ASSERT_EQ(std::fseek(page->rows->imageFile, 0, SEEK_SET), 0);
        ASSERT_EQ(std::fread(spooled.data(), 1, spooled.size(), page->rows->imageFile), spooled.size());
        EXPECT_TRUE(spooled == pixels);
        ASSERT_EQ(PM_Generator_EndPage(generator), 0);
        EXPECT_EQ(PM_DestroyGenerator(generator), 0);
        generator = nullptr;
    }
}

// An object with a two-operand pattern draws an image, whose raster carries no pattern: the
// object's pattern is carried over on its own, and the spans after the image take it.
TEST_F(PmFallbackTest, ATwoOperandPatternSurvivesAFallbackInTheObjectsImage)
{
    open(kSmallHeap);
    uint8_t bits[8 * 8];
    for (size_t i = 0; i < sizeof bits; ++i)
        bits[i] = (i / 8 + i) % 3 == 0 ? 0xFF : 0;
    const PM_Pattern pattern{0, 0, 8, 8, PM_PATTERN_TWO_COLOUR, 0x11223300, 0xAABBCC00, bits, 5};
    ASSERT_EQ(begin(0x102030, 6, &pattern), 0);
    ASSERT_NE(g->pattern, nullptr);
    PmImage image{0, 0, 8, 8, 8, 8, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &image), 0);
    fillImage(image);
    ASSERT_EQ(reinterpret_cast<const PmImageRaster*>(g->image)->pattern, nullptr);
    ASSERT_EQ(PM_Generator_BeginImageSpans(generator), 0);
    const PmClipSpan piece{0, 0, 7};
    ASSERT_EQ(PM_Generator_AddImageSpan(generator, &piece), 0);
    ASSERT_EQ(PM_DLGenerator_Fallback(g), 0);
    ASSERT_EQ(PM_Generator_EndImageSpans(generator), 0);
    const auto* kept = reinterpret_cast<const PmPatternRaster*>(g->pattern);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->head.rasterKind, PM_RASTER_PATTERN);
    EXPECT_EQ(kept->head.pixelKind, PM_PATTERN_TWO_COLOUR);
    EXPECT_EQ(std::memcmp(kept->pixels, bits, sizeof bits), 0);
    ASSERT_EQ(span(20, 0, 15), 0);
    ASSERT_EQ(end(), 0);
    PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    const auto records = DlReader_Row(*page, 20);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(sourceOf(records[0]), reinterpret_cast<uint64_t>(kept));
}

// Between the start of an image and its spans the heap is locked: an allocation that finds no
// room fails without a fallback. Afterwards the same allocation runs the fallback through the
// heap's handler, which empties the list's blocks, and is met.
TEST_F(PmFallbackTest, AnAllocationWithoutRoomRunsTheFallbackUnlessAnImageLocksTheHeap)
{
    open(kSmallHeap);
    ASSERT_EQ(begin(0x102030), 0);
    for (int32_t i = 0; i < 4000; ++i)
        ASSERT_EQ(PM_DLGenerator_AddLineEdge(g, i % kHeight, 1.0f, 0.0f, 1), 0);
    ASSERT_EQ(end(), 0);
    ASSERT_TRUE(renders.empty());
    MEM_Heap* list = heap->listHeap();
    const int32_t middle = list->totalUnits - list->topUnits - list->bottomUnits;
    const uint32_t bytes = uint32_t(middle) * MEM_UNIT_BYTES + 32768;  // two blocks more than is free

    ASSERT_EQ(begin(0x405060), 0);
    PmImage image{0, 0, 8, 8, 8, 8, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &image), 0);
    EXPECT_EQ(MEM_Alloc(heap->memory(), bytes), nullptr);
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(logged("PM : Exec Fallback from [PM-IF] \n"), 0);
    fillImage(image);
    const PmClipSpan piece{0, 0, 7};
    ASSERT_EQ(PM_Generator_EndImage(generator, &piece, 1), 0);
    ASSERT_EQ(end(), 0);

    void* block = MEM_Alloc(heap->memory(), bytes);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(logged("PM : Exec Fallback from [PM-IF] \n"), 1);
    EXPECT_EQ(renders.size(), 1u);
    MEM_Free(heap->memory(), block);
    ASSERT_EQ(begin(0x708090), 0);
    ASSERT_EQ(span(1, 0, 3), 0);
    ASSERT_EQ(end(), 0);
    PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    DlCanvas canvas;
    ASSERT_EQ(DlReader_Paint(*page, canvas), "");
    EXPECT_EQ(canvas.rowText(1), "0-3");
    EXPECT_EQ(canvas.rowText(0), "");
}

// The object after number 0xFFFFFE00 would take 0xFFFFFF00: the list is rendered and starts
// again, the object taking number 0x100.
TEST_F(PmFallbackTest, TheObjectAfterNumber0xFFFFFE00StartsTheListAgainAt0x100)
{
    open(kSmallHeap);
    ASSERT_EQ(begin(0x102030), 0);
    ASSERT_EQ(span(0, 0, 3), 0);
    ASSERT_EQ(end(), 0);
    g->objectNumber = 0xFFFFFE00u;
    ASSERT_EQ(begin(0x405060), 0);
    EXPECT_EQ(logged("PM : Exec Fallback from [Overflow Number of DL Objects] \n"), 1);
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].row0Source, DlColour(0x10, 0x20, 0x30, 12));
    EXPECT_EQ(g->objectNumber, 0x100u);
    ASSERT_EQ(span(1, 0, 3), 0);
    ASSERT_EQ(end(), 0);
    PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(DlReader_Row(*page, 0).empty());
    const auto records = DlReader_Row(*page, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->word & PM_OBJECT_NUMBER_MASK, 0x100u);
}

// Once the list is handed out, drawing that runs out of blocks cannot have it rendered again:
// the Renderer is reading it, or has consumed it.
TEST_F(PmFallbackTest, AListHandedOutIsNeverRenderedByAFallback)
{
    open(kSmallHeap);
    ASSERT_EQ(begin(0x102030), 0);
    ASSERT_EQ(span(0, 0, 3), 0);
    ASSERT_EQ(end(), 0);
    ASSERT_NE(finish(), nullptr);
    EXPECT_EQ(PM_DLGenerator_Fallback(g), 1);
    ASSERT_EQ(begin(0x405060), 0);
    int32_t result = 0;
    for (int32_t i = 0; i < 100000 && result == 0; ++i)
        result = PM_DLGenerator_AddLineEdge(g, i % kHeight, 1.0f, 0.0f, 1);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(renders.empty());
    ASSERT_EQ(PM_Generator_EndPage(generator), 0);
    EXPECT_EQ(heap->filesOnDisk(), 0);
}

// The pixels of a 300 x 250 RGB brush, larger than the small heap's whole list.
std::vector<uint8_t> largeBrushPixels()
{
    std::vector<uint8_t> pixels(size_t(300 * 250 * 4));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 31);
    return pixels;
}

// A pattern that does not fit even an empty list: the fallback runs once and the object fails.
// The list holds nothing yet, so there is nothing to render.
TEST_F(PmFallbackTest, APatternLargerThanTheHeapFailsAfterOneFallback)
{
    open(kSmallHeap);
    const std::vector<uint8_t> pixels = largeBrushPixels();
    const PM_Pattern big{0, 0, 300, 250, PM_PATTERN_RGB32, 0, 0, pixels.data(), 8};
    EXPECT_EQ(begin(0, PM_ROP_COPY, &big), 1);
    EXPECT_EQ(logged("PM : Exec Fallback from [Lack of Heap Memory (Pattern)] \n"), 1);
    EXPECT_TRUE(renders.empty());
    // The page goes on.
    ASSERT_EQ(begin(0x102030), 0);
    ASSERT_EQ(span(0, 0, 0), 0);
    ASSERT_EQ(end(), 0);
    EXPECT_NE(finish(), nullptr);
}

// Every call of a page runs out of room (a brush that never fits): the list drawn before the
// first is rendered once, and the later fallbacks, with nothing drawn since, render nothing
// again; the page still composes to what was drawn, the later objects in place.
TEST_F(PmFallbackTest, CallsThatNeverFitRenderThePageOnceNotOnceEach)
{
    open(kSmallHeap);
    const std::vector<uint8_t> pixels = largeBrushPixels();
    const PM_Pattern big{0, 0, 300, 250, PM_PATTERN_RGB32, 0, 0, pixels.data(), 8};
    ASSERT_EQ(begin(0x102030), 0);
    ASSERT_EQ(span(5, 10, 20), 0);
    ASSERT_EQ(end(), 0);
    for (int32_t call = 0; call < 10; ++call)
        EXPECT_EQ(begin(0, PM_ROP_COPY, &big), 1);
    EXPECT_EQ(logged("PM : Exec Fallback from [Lack of Heap Memory (Pattern)] \n"), 10);
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_TRUE(renders[0].toFiles);
    ASSERT_EQ(begin(0x405060), 0);
    ASSERT_EQ(span(6, 30, 31), 0);
    ASSERT_EQ(end(), 0);
    PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->partialRender, 1);
    EXPECT_NE(page->backgroundA, nullptr);
    for (int32_t x = 0; x < kWidth; ++x) {
        EXPECT_EQ(composite[size_t(5) * kWidth + size_t(x)], x >= 10 && x <= 20 ? DlColour(0x10, 0x20, 0x30, 12) : 0u)
            << x;
        EXPECT_EQ(composite[size_t(6) * kWidth + size_t(x)], x >= 30 && x <= 31 ? DlColour(0x40, 0x50, 0x60, 12) : 0u)
            << x;
    }
}

// A render that fails in a fallback loses the page: its list would name freed rasters, so the
// page is neither drawn on nor handed out again, and its end still deletes the background.
TEST_F(PmFallbackTest, AFailedFallbackRenderLosesThePageUntilItEnds)
{
    open(kSmallHeap);
    failAfter = 2;  // the first fallback succeeds, the second fails
    uint8_t pixels[4 * 4 * 4] = {};
    const PM_Pattern pattern{0, 0, 4, 4, PM_PATTERN_RGB32, 0, 0, pixels, 3};
    ASSERT_EQ(begin(0x102030, PM_ROP_THREE_OPERAND | 0xE2, &pattern), 0);
    int32_t row = 0;
    ASSERT_TRUE(spansUntilRenders(1, &row));
    int32_t result = 0;
    for (int32_t i = 0; i < 1000000 && result == 0; ++i, ++row)
        result = span(row % kHeight, (i * 97) % 300, (i * 97) % 300 + 40);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_EQ(g->page.outputA, nullptr);
    EXPECT_NE(g->page.backgroundA, nullptr);  // the first fallback's, until the page ends
    EXPECT_EQ(logged("PM : Fallback succeeded \n"), 1);

    PmImage image{0, 0, 8, 8, 8, 8, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
    EXPECT_EQ(span(0, 0, 3), 1);
    EXPECT_EQ(PM_DLGenerator_AddRectangleRows(g, 0, 0, 3, 10), 1);
    EXPECT_EQ(PM_Generator_StartImage(generator, &image), 1);
    EXPECT_EQ(begin(0x102030), 1);
    EXPECT_EQ(end(), 0);
    PmPageRecord* page = nullptr;
    EXPECT_EQ(PM_Generator_GetDisplayList(generator, &page), 1);
    EXPECT_EQ(renders.size(), 2u);
    EXPECT_EQ(PM_DLGenerator_Fallback(g), 1);
    EXPECT_GT(heap->filesOnDisk(), 0);

    ASSERT_EQ(PM_Generator_EndPage(generator), 0);
    EXPECT_EQ(heap->filesOnDisk(), 0);
    SpyLog_Get().renderPageResult = 0;
    failAfter = -1;
    const int32_t kind = kColourKindRgb;
    ASSERT_EQ(PM_Generator_StartPage(generator, kWidth, kHeight, 0, &kind), 0);
    ASSERT_EQ(begin(0x102030), 0);
    ASSERT_EQ(span(0, 0, 3), 0);
    ASSERT_EQ(end(), 0);
    EXPECT_NE(finish(), nullptr);
}

}  // namespace
