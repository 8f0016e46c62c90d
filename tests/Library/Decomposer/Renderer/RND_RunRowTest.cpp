// A pixel row kept as runs against the pixel painters it stands in for: random stacks of solid
// objects over random solid backgrounds are painted both ways, under each solid painter and each
// raster-operation code, and must leave the same pixel bytes and classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "EdgeSink/ES_LineNode.h"
#include "Renderer/RND_ClassMap.h"
#include "Renderer/RND_DLRenderer.h"
#include "Renderer/RND_Painters.h"
#include "Renderer/RND_RunRow.h"
#include "RndTestRig.h"

namespace {

constexpr int32_t kWidth = 97;  // not a whole number of class-map words

struct Object {
    int32_t x0, x1;
    uint32_t word;
    int32_t objectClass;
};

struct Background {
    std::vector<EsRun> runs;
};

// A renderer as a pixel row finds it: the painters read its masks, fallback flag, class map
// and first work row.
class RndRunRowTest : public testing::Test {
protected:
    void SetUp() override
    {
        r = RND_DLRenderer_Create(rig.memory(), 0, 0, kWidth, 4, rig.converter, RND_KIND_DISPLAY_LIST);
        ASSERT_NE(r, nullptr);
        r->width = kWidth;
    }
    void TearDown() override
    {
        if (r != nullptr)
            RND_DLRenderer_Destroy(r);
    }

    uint32_t* map() const { return reinterpret_cast<uint32_t*>(r->classMap); }

    // The row as the pixel painters leave it: background runs spread out, then every object.
    std::vector<uint8_t> paintPixels(RndPainter painter, const Background& b, const std::vector<Object>& objects,
                                     int32_t bytes)
    {
        std::vector<uint8_t> pixels(size_t(kWidth) * 4, 0xA5);
        RND_ClassMap_Clear(map(), kWidth);
        for (const EsRun& run : b.runs) {
            uint32_t colour;
            std::memcpy(&colour, run.colour, sizeof colour);
            (bytes == 4 ? RND_PaintSolid32 : RND_PaintSolid8)(r, colour, 0, run.x0, run.x1, pixels.data(), -1);
            RND_ClassMap_Fill(map(), run.x0, run.x1, run.attr & ES_RUN_CLASS_MASK);
        }
        for (const Object& o : objects)
            EXPECT_EQ(painter(r, o.word, 0, o.x0, o.x1, pixels.data(), o.objectClass), 0);
        return pixels;
    }

    // The same row kept as runs while they fit, then laid out and finished by the painter.
    std::vector<uint8_t> paintRuns(RndRunRow* row, RndPainter painter, Background& b,
                                   const std::vector<Object>& objects, int32_t bytes, int32_t* kept)
    {
        std::vector<uint8_t> pixels(size_t(kWidth) * 4, 0x5A);
        EsLineNode node{};
        node.runs = b.runs.data();
        node.runCount = int32_t(b.runs.size());
        node.pixels = pixels.data();
        EXPECT_TRUE(RND_RunRow_Load(row, &node, kWidth, bytes));
        bool runs = true;
        *kept = 0;
        for (const Object& o : objects) {
            RndSolidPaint paint{};
            EXPECT_TRUE(RND_SolidPaintOf(r, painter, o.word, o.objectClass, &paint));
            if (runs && RND_RunRow_Paint(row, paint, o.x0, o.x1)) {
                ++*kept;
                continue;
            }
            if (runs)
                RND_RunRow_Store(row, pixels.data(), map());
            runs = false;
            EXPECT_EQ(painter(r, o.word, 0, o.x0, o.x1, pixels.data(), o.objectClass), 0);
        }
        if (runs)
            RND_RunRow_Store(row, pixels.data(), map());
        return pixels;
    }

    std::vector<uint32_t> classes() const
    {
        std::vector<uint32_t> c(size_t(kWidth), 0);
        for (int32_t x = 0; x < kWidth; ++x)
            c[size_t(x)] = RND_ClassMap_At(map(), x);
        return c;
    }

    RndRig rig{kWidth, 4};
    RndDLRenderer* r = nullptr;
};

struct PainterCase {
    const char* name;
    RndPainter painter;
    int32_t bytes;
    uint32_t fillMask;
    bool rop;
};

const PainterCase kPainters[] = {
    {"raster operation on list words", RND_PaintRopSolid, 4, 0x00FFFFFF, true},
    {"copy masked to the colour bits", RND_PaintSolid32Masked, 4, 0x00FFFFFF, false},
    {"copy of the whole word", RND_PaintSolid32, 4, 0xFFFFFFFF, false},
    {"one byte a pixel", RND_PaintSolid8, 1, 0xFF, false},
};

}  // namespace

// Every solid painter, and under the raster-operation painter every code (16 and more leave
// the destination) before and after a fallback: page-wide stacks, short spans, and a run row
// so small it is laid out part-way and the painters finish the row.
TEST_F(RndRunRowTest, RunsLeaveWhatThePixelPaintersLeave)
{
    std::mt19937 random(138);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    // Few colours, so XOR pairs cancel, AND finds its source and neighbouring runs merge.
    const uint32_t palette[] = {0x000000, 0xFFFFFF, 0x00FF00, 0xFF00FF, 0x123456};
    auto colour = [&] { return below(3) != 0 ? palette[below(5)] : uint32_t(random()) & 0xFFFFFF; };
    int32_t keptInAll = 0;
    int32_t laidOutEarly = 0;
    for (const PainterCase& p : kPainters) {
        const int32_t codes = p.rop ? 18 : 1;
        for (int32_t code = 0; code < codes; ++code) {
            for (int32_t fallbackTaken = 0; fallbackTaken <= (p.rop ? 1 : 0); ++fallbackTaken) {
                for (int32_t round = 0; round < 40; ++round) {
                    SCOPED_TRACE(testing::Message() << p.name << " code " << code << " fallback " << fallbackTaken
                                                    << " round " << round);
                    r->dlColourMask = 0x00FFFFFF;
                    r->fillMask = p.fillMask;
                    r->fallbackTaken = fallbackTaken;
                    const int32_t capacity = below(4) == 0 ? 4 : 64;
                    Background b;
                    for (int32_t x = 0; x < kWidth;) {
                        const bool last = below(3) == 0 || int32_t(b.runs.size()) + 1 == capacity;
                        const int32_t x1 = last ? kWidth - 1 : std::min(kWidth - 1, x + int32_t(below(30)));
                        EsRun run{};
                        run.attr = below(4);
                        run.x0 = int16_t(x);
                        run.x1 = int16_t(x1);
                        const uint32_t word = colour() | (below(2) != 0 ? 0xC5000000u : 0u);
                        std::memcpy(run.colour, &word, sizeof word);
                        b.runs.push_back(run);
                        x = x1 + 1;
                    }
                    const bool small = below(3) == 0;
                    std::vector<Object> objects(1 + below(small ? 60 : 30));
                    for (Object& o : objects) {
                        o.x0 = below(3) == 0 ? 0 : int32_t(below(kWidth));
                        o.x1 = below(3) == 0 ? kWidth - 1
                                             : std::min(kWidth - 1, o.x0 + int32_t(below(small ? 5 : kWidth)));
                        const uint32_t c = below(4) != 0 ? uint32_t(code) : below(3) == 0 ? 12 : below(16);
                        o.word = colour() | (p.rop ? c << 24 : uint32_t(random()) & 0xFF000000u);
                        o.objectClass = below(8) == 0 ? -1 : int32_t(below(3));
                    }
                    RndRunRow row{};
                    ASSERT_TRUE(RND_RunRow_Create(&row, rig.memory(), capacity));
                    const std::vector<uint8_t> want = paintPixels(p.painter, b, objects, p.bytes);
                    const std::vector<uint32_t> wantClasses = classes();
                    int32_t kept = 0;
                    const std::vector<uint8_t> got = paintRuns(&row, p.painter, b, objects, p.bytes, &kept);
                    RND_RunRow_Destroy(&row, rig.memory());
                    keptInAll += kept;
                    laidOutEarly += kept < int32_t(objects.size()) ? 1 : 0;
                    const auto bytes = std::ptrdiff_t(kWidth) * p.bytes;
                    ASSERT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + bytes),
                              std::vector<uint8_t>(want.begin(), want.begin() + bytes));
                    ASSERT_EQ(classes(), wantClasses);
                }
            }
        }
    }
    // Both ways through were taken: objects kept as runs, and rows laid out part-way.
    EXPECT_GT(keptInAll, 10000);
    EXPECT_GT(laidOutEarly, 100);
}

// A row is kept as runs only when its runs are solid, lie one after another from 0 and end at
// the width, and fit.
TEST_F(RndRunRowTest, OnlyWholeRowsOfSolidRunsThatFitAreKept)
{
    auto run = [](int32_t x0, int32_t x1, uint32_t attr) {
        EsRun e{};
        e.attr = attr;
        e.x0 = int16_t(x0);
        e.x1 = int16_t(x1);
        return e;
    };
    struct Case {
        const char* name;
        std::vector<EsRun> runs;
        bool kept;
    };
    const Case cases[] = {
        {"one run over the row", {run(0, kWidth - 1, 3)}, true},
        {"three runs", {run(0, 9, 3), run(10, 50, 1), run(51, kWidth - 1, 2)}, true},
        {"an image run", {run(0, 9, 3), run(10, kWidth - 1, 1 | ES_RUN_IMAGE)}, false},
        {"a gap", {run(0, 9, 3), run(11, kWidth - 1, 1)}, false},
        {"an overlap", {run(0, 9, 3), run(9, kWidth - 1, 1)}, false},
        {"short of the width", {run(0, kWidth - 2, 3)}, false},
        {"not from 0", {run(1, kWidth - 1, 3)}, false},
        {"a backward run", {run(0, 9, 3), run(10, 5, 3), run(6, kWidth - 1, 3)}, false},
        {"more runs than room", {run(0, 0, 3), run(1, 1, 0), run(2, 2, 3), run(3, kWidth - 1, 0)}, false},
        {"no runs", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RndRunRow row{};
        ASSERT_TRUE(RND_RunRow_Create(&row, rig.memory(), 3));
        std::vector<EsRun> runs = c.runs;
        std::vector<uint8_t> pixels(size_t(kWidth) * 4);
        EsLineNode node{};
        node.runs = runs.data();
        node.runCount = int32_t(runs.size());
        node.pixels = pixels.data();
        EXPECT_EQ(RND_RunRow_Load(&row, &node, kWidth, 4), c.kept);
        RND_RunRow_Destroy(&row, rig.memory());
    }
}
