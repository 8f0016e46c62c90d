// A rig for the printer's row filters: rows made in the pool's own nodes go in, and a stage
// behind the filter records every row that comes out (runs and the pixels they cover) and
// every page end.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "EsTestHost.h"
#include "SifTestPool.h"
#include "SifTestResources.h"

inline constexpr EsPixelFormat sifGray = {1, 1, 0, 0};
// start() pairs this format with four bytes per pixel, and sifGray with one.
inline constexpr EsPixelFormat sifCmyk = {4, 4, 1, 3};

struct SifRowOut {
    // The runs are copied but their image pointers still lead into a node that has gone back to
    // the pool. Compare the pointers if needed, and read the bytes from pixels.
    std::vector<EsRun> runs;     // image pointers as handed on
    std::vector<uint8_t> pixels; // width x b: every run's colour or image bytes at its place
    int32_t imageKind = 0;
    bool imagesInPlace = true;   // every image run points at the node's pixels + x0 x b
};

// Acts as the next encoder in the chain. The callbacks are captureless lambdas, as plain function
// pointers require, and reach their state through self(), which casts the EsEncoder pointer back;
// ops must therefore stay the first member.
struct SifRecordingStage {
    EsEncoder ops{};
    EsLinePool* pool = nullptr;
    int32_t b = 4;
    int32_t width = 0;
    std::vector<SifRowOut> rows;
    std::vector<int32_t> selects;
    int32_t startPages = 0;
    int32_t endPages = 0;
    int32_t resets = 0;
    bool giveNodes = true;
    bool destroyed = false;

    SifRecordingStage()
    {
        ops.SelectPlane = [](EsEncoder* e, int32_t select, HB_Session*) {
            self(e)->selects.push_back(select);
            return 0;
        };
        ops.Reset = [](EsEncoder* e) {
            ++self(e)->resets;
            return 0;
        };
        ops.StartPage = [](EsEncoder* e, int32_t width, int32_t, const EsPixelFormat*) {
            ++self(e)->startPages;
            // EncodeLine sizes its rows by this width, so a page has to be started before rows
            // arrive.
            self(e)->width = width;
            return 0;
        };
        ops.EndPage = [](EsEncoder* e) {
            ++self(e)->endPages;
            return 0;
        };
        // Clearing giveNodes makes the stage answer null, which lets a test see how the filter
        // copes without a node.
        ops.GetLineNode = [](EsEncoder* e) { return self(e)->giveNodes ? ES_GetLineNode(self(e)->pool) : nullptr; };
        ops.Reserved = [](EsEncoder*) { return 0; };
        ops.EncodeLine = [](EsEncoder* e, EsLineNode* node) {
            SifRecordingStage* r = self(e);
            SifRowOut row;
            row.imageKind = node->imageKind;
            // 0xEE marks pixels that no run covers. With width 4 and b 4, a run over x 1 to 2
            // fills bytes 4 to 11 and leaves the first and last pixel at 0xEE.
            row.pixels.assign(size_t(r->width * r->b), 0xEE);
            for (int32_t i = 0; i < node->runCount; ++i) {
                const EsRun& run = node->runs[i];
                row.runs.push_back(run);
                for (int32_t x = run.x0; x <= run.x1 && x < r->width; ++x) {
                    // An image pointer addresses the run's first pixel, so the offset counts from
                    // x0; a colour run repeats the same b bytes at each x.
                    const uint8_t* from = (run.attr & ES_RUN_IMAGE) != 0 ? run.image + (x - run.x0) * r->b : run.colour;
                    std::memcpy(&row.pixels[size_t(x * r->b)], from, size_t(r->b));
                }
                if ((run.attr & ES_RUN_IMAGE) != 0 && run.image != node->pixels + run.x0 * r->b)
                    row.imagesInPlace = false;
            }
            r->rows.push_back(row);
            // The run count is emptied before the node is returned, so its next user doesn't
            // inherit these runs.
            node->runCount = 0;
            ES_PutLineNode(r->pool, node);
            return 0;
        };
        ops.EncodeBuffer = ES_StubEncodeBuffer;
        ops.Destroy = [](EsEncoder* e) {
            // Only noted, as the stage is a member of the fixture; TearDown uses it to check that
            // the filter passed Destroy on.
            self(e)->destroyed = true;
            return 0;
        };
    }
    static SifRecordingStage* self(EsEncoder* e) { return reinterpret_cast<SifRecordingStage*>(e); }

    // The pixels of output row y, x0 .. x0 + count - 1.
    std::vector<uint8_t> pixels(size_t y, int32_t x0, int32_t count) const
    {
        // A row that did not come out makes at() throw, which fails the test; x0 and count are not
        // checked against the row's width.
        const auto& p = rows.at(y).pixels;
        return std::vector<uint8_t>(p.begin() + x0 * b, p.begin() + (x0 + count) * b);
    }
};

// A test creates its filter in front of next.ops, stores it in filter, calls start, then builds
// rows and sends them. TearDown destroys the filter and checks that pool memory, nodes and
// references are as they were.
class SifRowFilterRig : public ::testing::Test {
protected:
    static constexpr int32_t kMaxWidth = 64;

    EsTestHost host;
    SifTestResources resources;
    SifRecordingStage next;
    EsLinePool* pool = nullptr;
    EsEncoder* filter = nullptr;
    int32_t baseline = 0;

    void SetUp() override
    {
        const EsComponentSpec spec = {1, 0, 4, 0, 0, 0, 1, 1};
        pool = ES_CreateLinePool(host.context(), kMaxWidth, 100, 4, &spec);
        ASSERT_NE(pool, nullptr);
        next.pool = pool;
        // Measured after the line pool exists, so the pool's own memory is not counted against the
        // filter.
        baseline = SifPoolUnitsInUse(host.context());
    }

    void TearDown() override
    {
        if (filter != nullptr) {
            EXPECT_EQ(filter->Destroy(filter), 0);
            EXPECT_TRUE(next.destroyed);
        }
        EXPECT_EQ(SifPoolUnitsInUse(host.context()), baseline) << "the filter gave back all it took";
        EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
        EXPECT_EQ(pool->refCount, 1) << "row filters take no pool reference";
        // Released last, because the checks above still read the pool's counters.
        EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
    }

    // Selects the set (1 monochrome, 0 colour) and starts a page.
    int32_t start(int32_t select, int32_t width, int32_t height)
    {
        // The recorder must use the same pixel size as the selected set, or it would misplace the
        // bytes: a nonzero select means 1, zero means 4.
        next.b = select != 0 ? 1 : 4;
        if (filter->SelectPlane(filter, select, resources.session()) != 0)
            return -1;
        return filter->StartPage(filter, width, height, select != 0 ? &sifGray : &sifCmyk);
    }

    EsLineNode* node()
    {
        EsLineNode* n = ES_GetLineNode(pool);
        EXPECT_NE(n, nullptr);
        // Nodes are reused, so the run count and image kind are set afresh; the row builders below
        // add to both.
        n->runCount = 0;
        n->imageKind = ES_IMAGE_NONE;
        return n;
    }

    static EsRun& colour(EsLineNode* n, int16_t x0, int16_t x1, std::initializer_list<uint8_t> bytes, uint32_t attr = 0)
    {
        EsRun& run = n->runs[n->runCount++];
        run = EsRun{};
        run.attr = attr;
        run.x0 = x0;
        run.x1 = x1;
        int32_t i = 0;
        for (uint8_t v : bytes)
            run.colour[i++] = v;
        // A colour run turns an all-image row into a mixed one. A row of colour runs alone stays
        // at ES_IMAGE_NONE.
        if (n->imageKind == ES_IMAGE_FULL)
            n->imageKind = ES_IMAGE_MIXED;
        return run;
    }

    static EsRun& image(EsLineNode* n, int16_t x0, int16_t x1, int32_t b, std::initializer_list<uint8_t> bytes,
                        uint32_t attr = 0)
    {
        EsRun& run = n->runs[n->runCount++];
        run = EsRun{};
        run.attr = ES_RUN_IMAGE | attr;
        run.x0 = x0;
        run.x1 = x1;
        // The bytes are stored at the run's own place in the node, which is what imagesInPlace
        // checks later. The caller must pass (x1 - x0 + 1) x b of them, as the copy goes by the
        // list's length.
        run.image = n->pixels + x0 * b;
        std::memcpy(run.image, std::data(bytes), bytes.size());
        // runCount already includes this run, so 1 means it is the first. Image after image stays
        // full; colour then image arrives here with count 2 and kind none, and becomes mixed.
        n->imageKind = n->runCount == 1 || n->imageKind == ES_IMAGE_FULL ? ES_IMAGE_FULL : ES_IMAGE_MIXED;
        return run;
    }

    // A row of image pixels over the whole width, b bytes each.
    EsLineNode* imageRow(const std::vector<uint8_t>& bytes, int32_t b)
    {
        EsLineNode* n = node();
        EsRun& run = n->runs[n->runCount++];
        run = EsRun{};
        run.attr = ES_RUN_IMAGE;
        run.x0 = 0;
        // The width follows from the byte count: 32 bytes at b = 4 make 8 pixels, so x1 is 7.
        run.x1 = int16_t(bytes.size() / size_t(b) - 1);
        run.image = n->pixels;
        std::memcpy(n->pixels, bytes.data(), bytes.size());
        n->imageKind = ES_IMAGE_FULL;
        return n;
    }

    // The node is handed over here and must not be used by the test afterwards.
    int32_t send(EsLineNode* n) { return filter->EncodeLine(filter, n); }
};
