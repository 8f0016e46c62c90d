/*
 * Drives the halftone filter through its function table, in the order creation, SelectPlane,
 * StartPage, rows, EndPage, and checks the one-bit planes that reach the stage behind it. The
 * screen table comes from a fake resource host, line nodes and plane buffers from one small pool
 * that the fixture, the filter and the recording stage share. Expected bits come from a plain
 * per-pixel formula, so the filter's faster fills are held against an independent result. After
 * each test the pool must have all its nodes and buffers back, which turns a lost one into a
 * failure.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "EdgeSink/SIF_ES_FilterHalftone.h"
#include "EsTestHost.h"
#include "EsTestRow.h"
#include "SifTestResources.h"

namespace {

const EsPixelFormat gray = {1, 1, 0, 0};
const EsPixelFormat cmyk = {4, 4, 1, 3};
// The pool is created for this width, so a test page must not be wider; the widest here is 197.
constexpr int32_t maxWidth = 200;

// The stage after the halftone: records what reaches it and gives the buffers back.
struct RecordingStage {
    // Must stay the first member: self() turns the EsEncoder pointer handed to each callback back
    // into the stage by a plain cast.
    EsEncoder ops{};
    // Borrowed from the fixture, which sets it in SetUp and releases it in TearDown.
    EsLinePool* pool = nullptr;
    // Bytes of one output plane row, set by StartPage; EncodeBuffer copies exactly this many from
    // each plane.
    int32_t rowBytes = 0;
    std::vector<int32_t> selects;
    std::vector<HB_Session*> sessions;
    int32_t resets = 0;
    std::vector<EsPixelFormat> pageFormats;
    std::vector<std::vector<std::vector<uint8_t>>> rows; // per row, per plane
    // How many planes EncodeBuffer copies. Colour tests must raise it to 4 before sending rows, or
    // the index of planes 1 to 3 would run past the recorded row.
    int32_t planes = 1;
    // What EncodeBuffer returns once it has recorded the row and given the buffer back, so a
    // simulated failure does not upset the pool counts.
    int32_t answer = 0;
    bool destroyed = false;

    // The callbacks are lambdas without captures, since only those convert to plain function
    // pointers; all state is reached through the encoder argument.
    RecordingStage()
    {
        ops.SelectPlane = [](EsEncoder* e, int32_t select, HB_Session* session) {
            self(e)->selects.push_back(select);
            self(e)->sessions.push_back(session);
            return 0;
        };
        ops.Reset = [](EsEncoder* e) {
            ++self(e)->resets;
            return 0;
        };
        ops.StartPage = [](EsEncoder* e, int32_t width, int32_t, const EsPixelFormat* format) {
            self(e)->pageFormats.push_back(*format);
            // One bit a pixel, rounded up to whole bytes: 197 pixels give 204 / 8 = 25.
            self(e)->rowBytes = (width + 7) / 8;
            return 0;
        };
        ops.EndPage = [](EsEncoder*) { return 0; };
        ops.GetLineNode = [](EsEncoder* e) { return ES_GetLineNode(self(e)->pool); };
        ops.Reserved = [](EsEncoder*) { return 0; };
        ops.EncodeLine = ES_StubEncodeLine;
        ops.EncodeBuffer = [](EsEncoder* e, EsPlaneBuffer* buffer) {
            RecordingStage* r = self(e);
            std::vector<std::vector<uint8_t>> row;
            for (int32_t i = 0; i < r->planes; ++i)
                row.emplace_back(buffer->planes[i], buffer->planes[i] + r->rowBytes);
            // The bytes were copied out above because the buffer goes back to the pool next and
            // may be filled again for a later row.
            r->rows.push_back(row);
            ES_PutPlaneBuffer(r->pool, buffer);
            return r->answer;
        };
        ops.Destroy = [](EsEncoder* e) {
            self(e)->destroyed = true;
            return 0;
        };
    }
    static RecordingStage* self(EsEncoder* e) { return reinterpret_cast<RecordingStage*>(e); }
};

// Thresholds lie row by row, width x height of them; shift is the number of columns by which each
// screen row is displaced further than the one above.
struct ScreenSpec {
    int32_t width, height, shift;
    std::vector<uint8_t> thresholds;
};

ScreenSpec randomScreen(int32_t width, int32_t height, int32_t shift)
{
    ScreenSpec s{width, height, shift, std::vector<uint8_t>(size_t(width * height))};
    // Seeded from the size alone, so a given width and height yield the same thresholds in every
    // run and a failure can be repeated.
    std::mt19937 random(uint32_t(width * 31 + height));
    for (uint8_t& t : s.thresholds)
        t = uint8_t(random());
    return s;
}

// The rule written out: pixel x of row y meets T[r][(r * S + x) mod W], r = y mod H.
std::vector<uint8_t> expectedRow(const ScreenSpec& s, int32_t y, const std::vector<uint8_t>& values)
{
    // Starts at zero, so the unused low bits of the last byte are expected to be zero too: 197
    // pixels leave three of them.
    std::vector<uint8_t> out((values.size() + 7) / 8);
    const int32_t r = y % s.height;
    // A value equal to its threshold sets the bit, and the leftmost pixel is the top bit. With W
    // 12, S 5, row 2 and x 3 the column is (10 + 3) mod 12 = 1, so the threshold is entry 25 and
    // the bit is 0x10 of byte 0.
    for (size_t x = 0; x < values.size(); ++x)
        if (values[x] >= s.thresholds[size_t(r * s.width) + (size_t(r) * s.shift + x) % size_t(s.width)])
            out[x / 8] |= uint8_t(0x80 >> (x % 8));
    return out;
}

class HalftoneFilterTest : public ::testing::Test {
protected:
    EsTestHost host;
    SifTestResources resources;
    RecordingStage next;
    EsLinePool* pool = nullptr;
    EsEncoder* filter = nullptr;

    void SetUp() override
    {
        // Two plane buffers: interleaved rows arrive in one and leave in another.
        const EsComponentSpec spec = {1, 0, 2, 2, 0, 0, 1, 1};
        pool = ES_CreateLinePool(host.context(), maxWidth, 100, 4, &spec);
        ASSERT_NE(pool, nullptr);
        next.pool = pool;
    }

    void TearDown() override
    {
        // The filter goes first, so that whatever it still holds is back before the pool is
        // counted. Tests that destroy it themselves must set the pointer to null, or it would be
        // destroyed twice.
        if (filter != nullptr) {
            EXPECT_EQ(filter->Destroy(filter), 0);
            EXPECT_TRUE(next.destroyed);
        }
        EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
        EXPECT_EQ(pool->freeBufferCount, pool->bufferCount);
        EXPECT_EQ(ES_ReleaseLinePool(pool), 0) << "the filter gave its own reference back";
    }

    // Overwrites the filter pointer without destroying an earlier filter, so a test that builds
    // twice must call Destroy in between.
    void build(int32_t screenNumber, const ScreenSpec& screen, int32_t inputFormat = ES_FORMAT_RUNS)
    {
        resources.add(102, 3000 + screenNumber, SifMakeScreen(screen.width, screen.height, screen.shift, screen.thresholds));
        filter = SIF_CreateHalftoneFilter(screenNumber, ES_FORMAT_RUNS, 1, &gray, 8, &cmyk, &next.ops, pool,
                                          host.context());
        ASSERT_NE(filter, nullptr);
        // Creation accepts line nodes only, so the plane buffer formats are set directly in the
        // finished filter. This has to happen before the first row.
        reinterpret_cast<SIF_HalftoneFilter*>(filter)->inputFormat = inputFormat;
    }

    // A row of width pixels: colour runs of a value and image runs, by a pattern of its own
    // per row; values (one per pixel, the plane's byte) come back for the expectation.
    EsLineNode* mixedRow(int32_t width, int32_t y, int32_t bytesPerPixel, std::vector<std::vector<uint8_t>>& values)
    {
        EsLineNode* node = filter->GetLineNode(filter);
        EXPECT_NE(node, nullptr);
        // One list per byte of the pixel, so values[b] is the whole row of plane b.
        values.assign(size_t(bytesPerPixel), {});
        std::mt19937 random(uint32_t(y + 1));
        for (int32_t x0 = 0; x0 < width;) {
            // Between 1 and 70 pixels, cut to what is left: at x0 190 of 197 at most 7. Together
            // with the step at the end of the loop this makes the runs tile the row without gap or
            // overlap.
            const int32_t length = std::min<int32_t>(width - x0, 1 + int32_t(random() % 70));
            EsRun& run = node->runs[node->runCount++];
            run = EsRun{};
            run.x0 = int16_t(x0);
            // The last pixel is inclusive, hence the minus one.
            run.x1 = int16_t(x0 + length - 1);
            const bool image = random() % 2 == 0;
            if (image) {
                run.attr = ES_RUN_IMAGE;
                // Points at the run's own columns within the node's pixel storage, so the loop
                // below can address pixels by their position in the row.
                run.image = node->pixels + x0 * bytesPerPixel;
            } else {
                for (int32_t b = 0; b < bytesPerPixel; ++b)
                    run.colour[b] = uint8_t(random());
            }
            for (int32_t x = x0; x < x0 + length; ++x)
                for (int32_t b = 0; b < bytesPerPixel; ++b) {
                    // For an image run this is only the zero left by EsRun{}; the random byte
                    // drawn next replaces it, both in the node and in the expectation.
                    uint8_t v = run.colour[b];
                    if (image) {
                        v = uint8_t(random());
                        node->pixels[x * bytesPerPixel + b] = v;
                    }
                    values[size_t(b)].push_back(v);
                }
            x0 += length;
        }
        return node;
    }
};

}

// Screens 32 wide take the word fill, 16 the period fill, 12 the pixel-by-pixel path; row y
// uses screen row y mod H, shifted by S.
TEST_F(HalftoneFilterTest, MonochromeRowsFollowTheScreenRuleRowAfterRow)
{
    for (const ScreenSpec& screen : {randomScreen(32, 5, 7), randomScreen(16, 4, 3), randomScreen(12, 3, 5)}) {
        next.rows.clear();
        build(1, screen);
        ASSERT_EQ(filter->SelectPlane(filter, 1, resources.session()), 0);
        // 197 is 192 + 5 and 192 is a multiple of 32, 16 and 12, so each screen ends the row in
        // mid-period. Nine rows exceed every screen height, so the rows wrap too: row 8 of the
        // five-row screen uses screen row 3.
        ASSERT_EQ(filter->StartPage(filter, 197, 9, &gray), 0);
        for (int32_t y = 0; y < 9; ++y) {
            std::vector<std::vector<uint8_t>> values;
            EsLineNode* node = mixedRow(197, y, 1, values);
            ASSERT_EQ(filter->EncodeLine(filter, node), 0);
            // Each row must come out during its own EncodeLine call, with no delay.
            ASSERT_EQ(next.rows.size(), size_t(y + 1));
            EXPECT_EQ(next.rows[size_t(y)][0], expectedRow(screen, y, values[0])) << "W " << screen.width << " row " << y;
        }
        EXPECT_EQ(filter->Destroy(filter), 0);
        filter = nullptr;
    }
}

// All four planes are screened with the same thresholds and the same shift; plane i takes byte i
// of each pixel. The third row wraps to row 0 of the two-row screen.
TEST_F(HalftoneFilterTest, AColourNodeGivesFourPlanesFromItsFourBytes)
{
    const ScreenSpec screen = randomScreen(24, 2, 9);
    build(0, screen);
    next.planes = 4;
    ASSERT_EQ(filter->SelectPlane(filter, 0, resources.session()), 0);
    ASSERT_EQ(filter->StartPage(filter, 150, 3, &cmyk), 0);
    for (int32_t y = 0; y < 3; ++y) {
        std::vector<std::vector<uint8_t>> values;
        ASSERT_EQ(filter->EncodeLine(filter, mixedRow(150, y, 4, values)), 0);
        for (int32_t plane = 0; plane < 4; ++plane)
            EXPECT_EQ(next.rows[size_t(y)][size_t(plane)], expectedRow(screen, y, values[size_t(plane)]))
                << "row " << y << " plane " << plane;
    }
}

// The next stage learns the selected set's format, not the page's, and the session and flag
// pass through; every page starts again at screen row 0.
TEST_F(HalftoneFilterTest, PagesForwardTheSelectedFormatAndRestartTheScreen)
{
    const ScreenSpec screen = randomScreen(16, 3, 2);
    build(0, screen);
    ASSERT_EQ(filter->SelectPlane(filter, 1, resources.session()), 0);
    EXPECT_EQ(next.selects, std::vector<int32_t>{1});
    EXPECT_EQ(next.sessions, std::vector<HB_Session*>{resources.session()});
    const EsPixelFormat page = {1, 1, 0, 0};
    // A flat value makes the output depend on the screen alone, so a wrong screen row shows up as
    // a different pattern.
    std::vector<uint8_t> values(40, 130);
    for (int32_t pageNumber = 0; pageNumber < 2; ++pageNumber) {
        ASSERT_EQ(filter->StartPage(filter, 40, 2, &page), 0);
        for (int32_t y = 0; y < 2; ++y) {
            EsLineNode* node = filter->GetLineNode(filter);
            node->runs[0] = EsRun{};
            node->runs[0].x1 = 39;
            node->runs[0].colour[0] = 130;
            node->runCount = 1;
            ASSERT_EQ(filter->EncodeLine(filter, node), 0);
        }
        ASSERT_EQ(filter->EndPage(filter), 0);
    }
    ASSERT_EQ(next.rows.size(), 4u);
    // The first row of the second page. Had the count run on from the first page, it would meet
    // screen row 2 of the three instead of row 0.
    EXPECT_EQ(next.rows[2][0], expectedRow(screen, 0, values));
    EXPECT_EQ(next.rows[3][0], expectedRow(screen, 1, values));
    // Guards the test itself: if screen rows 0 and 1 gave equal output, the restart could not be
    // told from a stuck row.
    EXPECT_NE(next.rows[0][0], next.rows[1][0]);
    ASSERT_EQ(next.pageFormats.size(), 2u);
    EXPECT_EQ(next.pageFormats[0].colourSpace, gray.colourSpace);

    ASSERT_EQ(filter->Reset(filter), 0);
    EXPECT_EQ(next.resets, 1);
    EXPECT_EQ(filter->StartPage(filter, 40, 2, &page), -1) << "no set selected after Reset";
}

TEST_F(HalftoneFilterTest, StartPageBeforeAnySelectionFailsAndForwardsNothing)
{
    build(0, randomScreen(8, 1, 0));
    EXPECT_EQ(filter->StartPage(filter, 40, 2, &gray), -1);
    EXPECT_TRUE(next.pageFormats.empty());
}

// Screen number n asks for table 3000 + n of resource code 102; a host without it fails the
// selection, which then goes no further.
TEST_F(HalftoneFilterTest, AHostWithoutTheScreenTableFailsTheSelection)
{
    const ScreenSpec screen = randomScreen(8, 1, 0);
    resources.add(102, 3000, SifMakeScreen(8, 1, 0, screen.thresholds));
    // Created directly because build() would add the table that has to be absent. Creation still
    // succeeds, as the table is only asked for in SelectPlane.
    filter = SIF_CreateHalftoneFilter(1, ES_FORMAT_RUNS, 1, &gray, 8, &cmyk, &next.ops, pool, host.context());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->SelectPlane(filter, 1, resources.session()), -1);
    EXPECT_EQ(resources.requests(), 1);
    EXPECT_EQ(filter->SelectPlane(filter, 1, nullptr), -1) << "no session, no table";
    resources.add(102, 3001, SifMakeScreen(8, 0, 0, {}));
    EXPECT_EQ(filter->SelectPlane(filter, 1, resources.session()), -1) << "a screen of no rows";
    EXPECT_TRUE(next.selects.empty());
}

TEST_F(HalftoneFilterTest, CreationRefusesAnInputOtherThanLineNodes)
{
    for (int32_t format : {ES_FORMAT_INTERLEAVED, ES_FORMAT_PLANAR, 0}) {
        // The whole log is compared below, so messages of the previous format must be gone.
        EsClearLog();
        EXPECT_EQ(SIF_CreateHalftoneFilter(0, format, 1, &gray, 8, &cmyk, &next.ops, pool, host.context()), nullptr);
        EXPECT_EQ(EsLogTexts(), std::vector<std::string>{"EdgeSink : Fatal Error at .\\src\\SIF_ES_FilterHalftone, 134\n"});
    }
    // A refused creation must not keep a reference to the pool; the one left is the fixture's.
    EXPECT_EQ(pool->refCount, 1);
}

// Runs that overrun the row or leave part of it uncovered are refused; node and buffer go
// back to the pool.
TEST_F(HalftoneFilterTest, RowsWhoseRunsDoNotTileTheWidthAreRefused)
{
    build(0, randomScreen(8, 1, 0));
    ASSERT_EQ(filter->SelectPlane(filter, 1, resources.session()), 0);
    ASSERT_EQ(filter->StartPage(filter, 40, 3, &gray), 0);
    // The row is pixels 0 to 39: 38 leaves the last one uncovered, 40 runs one past the end, and
    // -5 ends before it starts.
    for (int16_t last : {int16_t(38), int16_t(40), int16_t(-5)}) {
        EsLineNode* node = filter->GetLineNode(filter);
        node->runs[0] = EsRun{};
        node->runs[0].x1 = last;
        node->runCount = 1;
        EXPECT_EQ(filter->EncodeLine(filter, node), -1) << last;
        EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
        EXPECT_EQ(pool->freeBufferCount, pool->bufferCount);
    }
    EXPECT_TRUE(next.rows.empty());
}

TEST_F(HalftoneFilterTest, ANextStageFailureIsPassedOn)
{
    build(0, randomScreen(8, 1, 0));
    ASSERT_EQ(filter->SelectPlane(filter, 1, resources.session()), 0);
    ASSERT_EQ(filter->StartPage(filter, 16, 1, &gray), 0);
    // A value other than -1, so the test can tell the next stage's own answer from an error raised
    // by the filter.
    next.answer = -7;
    EsLineNode* node = filter->GetLineNode(filter);
    node->runs[0] = EsRun{};
    node->runs[0].x1 = 15;
    node->runCount = 1;
    EXPECT_EQ(filter->EncodeLine(filter, node), -7);
}

// Rows that arrive as plane buffers: interleaved pixels go to a new planar buffer, planar
// rows are screened over themselves.
TEST_F(HalftoneFilterTest, PlaneBufferRowsAreScreenedLikeLineNodes)
{
    const ScreenSpec screen = randomScreen(12, 2, 5);
    for (int32_t format : {ES_FORMAT_INTERLEAVED, ES_FORMAT_PLANAR}) {
        next.rows.clear();
        next.planes = 4;
        build(0, screen, format);
        ASSERT_EQ(filter->SelectPlane(filter, 0, resources.session()), 0);
        ASSERT_EQ(filter->StartPage(filter, 61, 2, &cmyk), 0);
        EXPECT_EQ(filter->EncodeLine(filter, nullptr), -1);
        for (int32_t y = 0; y < 2; ++y) {
            EsPlaneBuffer* in = ES_GetPlaneBuffer(pool, format == ES_FORMAT_PLANAR ? 1 : 0);
            ASSERT_NE(in, nullptr);
            std::vector<std::vector<uint8_t>> values(4);
            for (int32_t x = 0; x < 61; ++x)
                for (int32_t b = 0; b < 4; ++b) {
                    // Wraps at 256: x 60, b 3, y 1 gives 420 + 150 + 3 = 573, stored as 61. The
                    // step of 50 between components makes swapped planes visible.
                    const uint8_t v = uint8_t(x * 7 + b * 50 + y * 3);
                    values[size_t(b)].push_back(v);
                    if (format == ES_FORMAT_PLANAR)
                        in->planes[b][x] = v;
                    else
                        in->planes[0][x * 4 + b] = v;
                }
            // The buffer is handed over here and must not be read afterwards; planar input is
            // overwritten with bits, which is why the values were kept separately.
            ASSERT_EQ(filter->EncodeBuffer(filter, in), 0);
            for (int32_t b = 0; b < 4; ++b)
                EXPECT_EQ(next.rows[size_t(y)][size_t(b)], expectedRow(screen, y, values[size_t(b)]))
                    << "format " << format << " row " << y << " plane " << b;
        }
        EXPECT_EQ(filter->Destroy(filter), 0);
        filter = nullptr;
    }
}
