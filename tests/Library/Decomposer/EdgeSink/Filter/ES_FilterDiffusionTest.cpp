// The diffusion and separation-to-contone filters between a formatter and its encoder: rows
// of 8-bit planes become planes of bits, and planes become one interleaved row.
#include <gtest/gtest.h>

#include <vector>

#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/Filter/ES_FilterDiffusion.h"
#include "EdgeSink/Filter/ES_FilterSep2Contone.h"
#include "EdgeSink/ES_Registry.h"
#include "../EsTestHost.h"

namespace {

const EsPixelFormat gray = {0, 1, 0, 0};
const EsPixelFormat rgb = {2, 3, 0, 0};
const EsPixelFormat cmyk = {4, 4, 0, 0};

using Row = std::vector<std::vector<uint8_t>>; // per plane (or one interleaved row)

// The stage after a filter: keeps copies of what reaches it and gives the buffers back.
struct Recorder {
    EsEncoder ops{};
    EsLinePool* pool = nullptr;
    int32_t rowBytes = 0;
    int32_t planes = 1;
    std::vector<Row> rows;
    std::vector<EsPixelFormat> pageFormats;
    int32_t endPages = 0;

    Recorder()
    {
        ops.SelectPlane = [](EsEncoder*, int32_t, HB_Session*) { return 0; };
        ops.Reset = [](EsEncoder*) { return 0; };
        ops.StartPage = [](EsEncoder* e, int32_t, int32_t, const EsPixelFormat* format) {
            self(e)->pageFormats.push_back(*format);
            return 0;
        };
        ops.EndPage = [](EsEncoder* e) { return ++self(e)->endPages; };
        ops.GetLineNode = [](EsEncoder*) -> EsLineNode* { return nullptr; };
        ops.Reserved = [](EsEncoder*) { return 0; };
        ops.EncodeLine = ES_StubEncodeLine;
        ops.EncodeBuffer = [](EsEncoder* e, EsPlaneBuffer* buffer) {
            Recorder* r = self(e);
            Row row;
            for (int32_t i = 0; i < r->planes; ++i)
                row.emplace_back(buffer->planes[i], buffer->planes[i] + r->rowBytes);
            r->rows.push_back(row);
            ES_PutPlaneBuffer(r->pool, buffer);
            return 0;
        };
        ops.Destroy = [](EsEncoder*) { return 0; };
    }
    static Recorder* self(EsEncoder* e) { return reinterpret_cast<Recorder*>(e); }
};

// A pool of four-byte pixels with room for the diffusion filter's margins and buffers.
struct ScreeningFilterTest : ::testing::Test {
    void makePool(int32_t width, int32_t bytesPerPixel = 4)
    {
        const EsComponentSpec spec = {1, 0, 1, 3, 1, 3, 1, 1};
        pool = ES_CreateLinePool(host.context(), width, 4, bytesPerPixel, &spec);
        ASSERT_NE(pool, nullptr);
        next.pool = pool;
    }
    void TearDown() override
    {
        if (pool != nullptr) {
            EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
        }
    }
    // A planar buffer whose plane i holds values[i] across the row.
    EsPlaneBuffer* planarRow(int32_t width, std::initializer_list<uint8_t> values)
    {
        EsPlaneBuffer* b = ES_GetPlaneBuffer(pool, 1);
        int32_t i = 0;
        for (uint8_t v : values)
            std::fill_n(b->planes[i++], width, v);
        return b;
    }
    EsTestHost host;
    EsLinePool* pool = nullptr;
    Recorder next;
};

std::vector<uint8_t> diffuseRows(const std::vector<uint8_t>& values, int32_t width, int32_t rows)
{
    std::vector<int32_t> errors(size_t(2 * (width + 4)), 0);
    int32_t* previous = errors.data() + 1;
    int32_t* current = previous + width + 4;
    std::vector<uint8_t> out;
    for (int32_t r = 0; r < rows; ++r) {
        std::vector<uint8_t> bits(size_t((width + 7) / 8));
        ES_DiffusePlane(values.data() + r * width, bits.data(), width, previous, current);
        std::swap(previous, current);
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

}

// Worked by hand with 16 fraction bits: 128 is exactly the threshold, so the first pixel is set
// and leaves -127.0, half of which keeps the next one below; the pattern alternates. On the
// second row the errors carried down from above shift the pattern by one pixel.
TEST(DiffusionTest, FlatPlanesGiveTheHandWorkedBits)
{
    struct Case {
        uint8_t value;
        int32_t width;
        int32_t rows;
        std::vector<uint8_t> bits;
    } cases[] = {
        {0, 10, 2, {0x00, 0x00, 0x00, 0x00}},
        {255, 10, 2, {0xFF, 0xC0, 0xFF, 0xC0}},
        {128, 10, 2, {0xAA, 0x80, 0x55, 0x40}},
        {255, 8, 1, {0xFF}},
        {255, 1, 1, {0x80}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> values(size_t(c.width * c.rows), c.value);
        EXPECT_EQ(diffuseRows(values, c.width, c.rows), c.bits) << int(c.value) << " width " << c.width;
    }
}

// The mean level survives: the error moves on instead of being dropped.
TEST(DiffusionTest, AGradientKeepsItsMeanLevel)
{
    constexpr int32_t width = 256, rows = 64;
    std::vector<uint8_t> values(size_t(width * rows));
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < width; ++x)
            values[size_t(y * width + x)] = uint8_t(x);
    std::vector<uint8_t> bits = diffuseRows(values, width, rows);
    for (int32_t band = 0; band < width; band += 32) {
        int32_t set = 0;
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = band; x < band + 32; ++x)
                set += (bits[size_t(y * width / 8 + x / 8)] >> (7 - x % 8)) & 1;
        double expected = (band + 15.5) / 255.0 * 32 * rows;
        EXPECT_NEAR(set, expected, 32) << band;
    }
}

TEST_F(ScreeningFilterTest, EveryPageStartsWithoutErrorsFromThePageBefore)
{
    makePool(16);
    EsEncoder* f = ES_CreateFilter(6, 0, ES_FORMAT_PLANAR, 1, 0, &rgb, 1, 0, &rgb, &next.ops, pool, host.context());
    ASSERT_NE(f, nullptr);
    next.planes = 3;
    next.rowBytes = 2;
    ASSERT_EQ(f->SelectPlane(f, 1, nullptr), 0);
    for (int32_t page = 0; page < 2; ++page) {
        ASSERT_EQ(f->StartPage(f, 10, 3, &cmyk), 0);
        EXPECT_EQ(next.pageFormats.back().components, 3); // the set's format, not the page's
        for (int32_t r = 0; r < 3; ++r)
            ASSERT_EQ(f->EncodeBuffer(f, planarRow(10, {128, 0, 255})), 0);
        EXPECT_EQ(f->EndPage(f), page + 1);
    }
    ASSERT_EQ(next.rows.size(), 6u);
    EXPECT_EQ(next.rows[0], (Row{{0xAA, 0x80}, {0, 0}, {0xFF, 0xC0}}));
    EXPECT_EQ(next.rows[1][0], (std::vector<uint8_t>{0x55, 0x40}));
    for (int32_t r = 0; r < 3; ++r)
        EXPECT_EQ(next.rows[size_t(r + 3)], next.rows[size_t(r)]) << r;
    EXPECT_EQ(pool->freeBufferCount, pool->bufferCount);
    // A page that is one row short is not ended.
    ASSERT_EQ(f->StartPage(f, 10, 3, &cmyk), 0);
    ASSERT_EQ(f->EncodeBuffer(f, planarRow(10, {1, 2, 3})), 0);
    EXPECT_EQ(f->EndPage(f), -1);
    EXPECT_EQ(f->Destroy(f), 0);
}

// Line nodes and interleaved rows reach the same planes as planar rows do.
TEST_F(ScreeningFilterTest, LineNodesAndInterleavedRowsAreSplitIntoPlanesFirst)
{
    makePool(16);
    EsEncoder* byLine = ES_CreateFilter(6, 0, ES_FORMAT_RUNS, 1, 0, &rgb, 1, 0, &rgb, &next.ops, pool, host.context());
    ASSERT_NE(byLine, nullptr);
    next.planes = 3;
    next.rowBytes = 2;
    ASSERT_EQ(byLine->SelectPlane(byLine, 1, nullptr), 0);
    ASSERT_EQ(byLine->StartPage(byLine, 10, 1, &rgb), 0);
    EsLineNode* node = ES_GetLineNode(pool);
    ASSERT_NE(node, nullptr);
    node->runCount = 1;
    node->runs[0] = EsRun{};
    node->runs[0].x0 = 0;
    node->runs[0].x1 = 9;
    node->runs[0].colour[0] = 128, node->runs[0].colour[1] = 255, node->runs[0].colour[2] = 0;
    ASSERT_EQ(byLine->EncodeLine(byLine, node), 0);
    EXPECT_EQ(byLine->EndPage(byLine), 1);
    EXPECT_EQ(byLine->Destroy(byLine), 0);

    EsEncoder* byRow =
        ES_CreateFilter(6, 0, ES_FORMAT_INTERLEAVED, 1, 0, &rgb, 1, 0, &rgb, &next.ops, pool, host.context());
    ASSERT_NE(byRow, nullptr);
    ASSERT_EQ(byRow->SelectPlane(byRow, 1, nullptr), 0);
    ASSERT_EQ(byRow->StartPage(byRow, 10, 1, &rgb), 0);
    EsPlaneBuffer* row = ES_GetPlaneBuffer(pool, 0);
    for (int32_t x = 0; x < 10; ++x)
        row->planes[0][3 * x] = 128, row->planes[0][3 * x + 1] = 255, row->planes[0][3 * x + 2] = 0;
    ASSERT_EQ(byRow->EncodeBuffer(byRow, row), 0);
    EXPECT_EQ(byRow->Destroy(byRow), 0);

    ASSERT_EQ(next.rows.size(), 2u);
    EXPECT_EQ(next.rows[0], (Row{{0xAA, 0x80}, {0xFF, 0xC0}, {0, 0}}));
    EXPECT_EQ(next.rows[1], next.rows[0]);
    EXPECT_EQ(pool->freeBufferCount, pool->bufferCount);
    EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
}

TEST_F(ScreeningFilterTest, DiffusionCreationRefusesWhatItCannotServe)
{
    makePool(16);
    // Nothing on the planar output side of the descriptor takes an input format of 8.
    EXPECT_EQ(ES_CreateFilter(6, 0, 8, 1, 0, &rgb, 1, 0, &rgb, &next.ops, pool, host.context()), nullptr);
    const int32_t before = host.usedUnits();
    for (uint64_t call = 1; call <= 5; ++call) {
        EsFailAllocationAt(call);
        EsEncoder* f = ES_CreateFilter(6, 0, ES_FORMAT_PLANAR, 1, 0, &rgb, 1, 0, &rgb, &next.ops, pool,
                                       host.context());
        EsFailAllocationAt(0);
        EXPECT_EQ(f, nullptr) << call;
        EXPECT_EQ(host.usedUnits(), before) << call;
        EXPECT_EQ(pool->refCount, 1) << call;
    }
}

// 8 bits per component copy bytes pixel by pixel; 1 bit per component packs each pixel's bits
// one after the other, most significant first.
TEST_F(ScreeningFilterTest, SeparationToContoneInterleavesOneThreeAndFourPlanes)
{
    makePool(16);
    struct Case {
        const EsPixelFormat* format;
        int32_t planeBits;
        std::vector<uint8_t> values; // per plane: the value of every byte of that plane
        int32_t width;
        std::vector<uint8_t> expected;
    } cases[] = {
        {&gray, 8, {7}, 3, {7, 7, 7}},
        {&rgb, 8, {1, 2, 3}, 2, {1, 2, 3, 1, 2, 3}},
        {&cmyk, 8, {1, 2, 3, 4}, 2, {1, 2, 3, 4, 1, 2, 3, 4}},
        {&gray, 1, {0xA5}, 8, {0xA5}},
        // planes 1000 0000, 0, 1000 0000 over 2 pixels: pixel 0 is 1 0 1, pixel 1 is 0 0 0
        {&rgb, 1, {0x80, 0x00, 0x80}, 2, {0xA0}},
        // every plane F0 over 8 pixels: four pixels of 1111, four of 0000
        {&cmyk, 1, {0xF0, 0xF0, 0xF0, 0xF0}, 8, {0xFF, 0xFF, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        EsEncoder* f = ES_CreateFilter(5, 0, ES_FORMAT_PLANAR, c.planeBits, 0, c.format, c.planeBits, 0, c.format,
                                       &next.ops, pool, host.context());
        ASSERT_NE(f, nullptr);
        next.rows.clear();
        next.planes = 1;
        next.rowBytes = int32_t(c.expected.size());
        ASSERT_EQ(f->SelectPlane(f, 0, nullptr), 0);
        ASSERT_EQ(f->StartPage(f, c.width, 1, &cmyk), 0);
        EsPlaneBuffer* in = ES_GetPlaneBuffer(pool, 1);
        for (size_t i = 0; i < c.values.size(); ++i)
            std::fill_n(in->planes[i], 16, c.values[i]);
        ASSERT_EQ(f->EncodeBuffer(f, in), 0);
        EXPECT_EQ(f->EndPage(f), 1);
        next.endPages = 0;
        ASSERT_EQ(next.rows.size(), 1u);
        EXPECT_EQ(next.rows[0][0], c.expected) << c.format->components << " planes, " << c.planeBits << " bits";
        EXPECT_EQ(f->Destroy(f), 0);
    }
    EXPECT_EQ(pool->freeBufferCount, pool->bufferCount);
    EXPECT_EQ(pool->refCount, 1);
}

TEST_F(ScreeningFilterTest, SeparationToContoneRefusesLineNodes)
{
    makePool(16);
    EsClearLog();
    const int32_t before = host.usedUnits();
    EXPECT_EQ(ES_CreateFilter(5, 0, ES_FORMAT_RUNS, 8, 0, &rgb, 8, 0, &rgb, &next.ops, pool, host.context()), nullptr);
    ASSERT_FALSE(EsLogTexts().empty());
    EXPECT_NE(EsLogTexts().back().find("ES_FilterSep2Contone, 86"), std::string::npos) << EsLogTexts().back();
    EXPECT_EQ(host.usedUnits(), before);
    EXPECT_EQ(pool->refCount, 1);
}

// A row that cannot be interleaved (here: a set of two components) is not handed on; both
// buffers go back to the pool.
TEST_F(ScreeningFilterTest, SeparationToContoneDropsARowItCannotInterleave)
{
    makePool(16);
    const EsPixelFormat two = {2, 2, 0, 0};
    EsEncoder* f = ES_CreateFilter(5, 0, ES_FORMAT_PLANAR, 8, 0, &two, 8, 0, &two, &next.ops, pool, host.context());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->SelectPlane(f, 1, nullptr), 0);
    ASSERT_EQ(f->StartPage(f, 4, 1, &two), 0);
    EXPECT_EQ(f->EncodeBuffer(f, planarRow(4, {1, 2})), -3);
    EXPECT_TRUE(next.rows.empty());
    EXPECT_EQ(pool->freeBufferCount, pool->bufferCount);
    EXPECT_EQ(f->EndPage(f), -1); // the row was not counted
    EXPECT_EQ(f->Destroy(f), 0);
}
