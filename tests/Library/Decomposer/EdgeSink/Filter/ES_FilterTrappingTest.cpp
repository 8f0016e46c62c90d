// The first-generation trapping filter: small pages drawn as letters, one letter per pixel, go in
// as runs and come out as image rows in which the trapped pixels have changed colour.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/Filter/ES_FilterTrapping.h"
#include "../EsTestHost.h"

namespace {

const EsPixelFormat rgbxLast = {2, 4, 2, 0};  // R G B, extra byte last
const EsPixelFormat rgbxFirst = {2, 4, 1, 0}; // extra byte, R G B
const EsPixelFormat gray = {1, 1, 0, 0};

struct Colour {
    uint8_t c[3];
    bool image; // drawn as class-2 image pixels
    bool operator==(const Colour&) const = default;
};

// Letters of a page. Upper case: what goes in; the same letter in lower case: the pixel trapped.
using Legend = std::map<char, Colour>;
using Page = std::vector<std::string>;

// The stage after the filter: keeps each row's pixels and checks that every run has become
// image pixels of the node's own buffer.
struct Recorder {
    EsEncoder ops{};
    EsLinePool* pool = nullptr;
    int32_t width = 0;
    std::vector<std::vector<uint8_t>> rows;
    int32_t endPages = 0;
    int32_t badRuns = 0;
    int32_t refuseFrom = -1; // the row from which EncodeLine fails

    Recorder()
    {
        ops.SelectPlane = [](EsEncoder*, int32_t, HB_Session*) { return 0; };
        ops.Reset = [](EsEncoder*) { return 0; };
        ops.StartPage = [](EsEncoder* e, int32_t width, int32_t, const EsPixelFormat*) {
            self(e)->width = width;
            return 0;
        };
        ops.EndPage = [](EsEncoder* e) { return ++self(e)->endPages; };
        ops.GetLineNode = [](EsEncoder*) -> EsLineNode* { return nullptr; };
        ops.Reserved = [](EsEncoder*) { return 0; };
        ops.EncodeLine = [](EsEncoder* e, EsLineNode* node) {
            Recorder* r = self(e);
            if (r->refuseFrom >= 0 && int32_t(r->rows.size()) >= r->refuseFrom) {
                ES_PutLineNode(r->pool, node);
                return -1;
            }
            for (int32_t i = 0; i < node->runCount; ++i) {
                const EsRun& run = node->runs[i];
                if (!(run.attr & ES_RUN_IMAGE) || (run.attr & ES_RUN_SAME_AS_ABOVE) || run.image != node->pixels + run.x0 * 4)
                    ++r->badRuns;
            }
            if (node->imageKind != ES_IMAGE_FULL)
                ++r->badRuns;
            r->rows.emplace_back(node->pixels, node->pixels + r->width * 4);
            ES_PutLineNode(r->pool, node);
            return 0;
        };
        ops.EncodeBuffer = ES_StubEncodeBuffer;
        ops.Destroy = [](EsEncoder*) { return 0; };
    }
    static Recorder* self(EsEncoder* e) { return reinterpret_cast<Recorder*>(e); }
};

struct TrapFilterTest : ::testing::Test {
    void SetUp() override
    {
        const EsComponentSpec spec = {1, 0, 8, 0, 0, 0, 1, 1};
        pool = ES_CreateLinePool(host.context(), 32, 8, 4, &spec);
        ASSERT_NE(pool, nullptr);
        next.pool = pool;
        baseline = host.usedUnits();
    }
    void TearDown() override
    {
        EsFailAllocationAt(0);
        EXPECT_EQ(host.usedUnits(), baseline);
        EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
        EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
    }

    EsEncoder* create(int32_t parameter = 0, int32_t inputFormat = ES_FORMAT_RUNS)
    {
        return ES_CreateFilter(9, parameter, inputFormat, 8, 0, &gray, 8, 0, &rgbxLast, &next.ops, pool,
                               host.context());
    }

    // One row as runs: a colour run per stretch of one letter, an image run per stretch of image
    // letters.
    EsLineNode* row(const std::string& letters, const Legend& legend, const EsPixelFormat& format)
    {
        EsLineNode* node = ES_GetLineNode(pool);
        EXPECT_NE(node, nullptr);
        const int32_t c = format.alphaPosition == 1 ? 1 : 0;
        node->runCount = 0;
        node->imageKind = ES_IMAGE_NONE;
        for (size_t x = 0; x < letters.size();) {
            size_t end = x;
            while (end < letters.size() && letters[end] == letters[x])
                ++end;
            const Colour& colour = legend.at(letters[x]);
            EsRun& run = node->runs[node->runCount++];
            run = EsRun{};
            run.x0 = int16_t(x);
            run.x1 = int16_t(end - 1);
            if (colour.image) {
                run.attr = ES_RUN_IMAGE | 2;
                run.image = node->pixels + x * 4;
                for (size_t i = x; i < end; ++i) {
                    std::memset(node->pixels + i * 4, 0x5A, 4); // the tag byte is overwritten
                    std::memcpy(node->pixels + i * 4 + c, colour.c, 3);
                }
                node->imageKind = ES_IMAGE_MIXED;
            } else {
                std::memcpy(run.colour + c, colour.c, 3);
            }
            x = end;
        }
        return node;
    }

    // The page through the filter; the rows it hands on.
    std::vector<std::vector<uint8_t>> run(EsEncoder* f, const Page& page, const Legend& legend,
                                          const EsPixelFormat& format)
    {
        const int32_t width = int32_t(page[0].size());
        EXPECT_EQ(f->SelectPlane(f, 0, nullptr), 0);
        EXPECT_EQ(f->StartPage(f, width, int32_t(page.size()), &format), 0);
        for (const std::string& letters : page)
            EXPECT_EQ(f->EncodeLine(f, row(letters, legend, format)), 0);
        const int endedBefore = next.endPages; // read before the call: argument order is unspecified
        EXPECT_EQ(f->EndPage(f), endedBefore + 1);
        EXPECT_EQ(next.badRuns, 0);
        std::vector<std::vector<uint8_t>> rows = std::move(next.rows);
        next.rows.clear();
        return rows;
    }

    // The rows the letters stand for: colour bytes in the format's order, tag 255 for image letters.
    static std::vector<std::vector<uint8_t>> pixels(const Page& page, const Legend& legend, const EsPixelFormat& format)
    {
        const int32_t c = format.alphaPosition == 1 ? 1 : 0;
        const int32_t t = format.alphaPosition == 1 ? 0 : 3;
        std::vector<std::vector<uint8_t>> rows;
        for (const std::string& letters : page) {
            std::vector<uint8_t> bytes(letters.size() * 4);
            for (size_t x = 0; x < letters.size(); ++x) {
                const Colour& colour = legend.at(letters[x]);
                std::memcpy(bytes.data() + x * 4 + c, colour.c, 3);
                bytes[x * 4 + t] = colour.image ? 255 : 0;
            }
            rows.push_back(bytes);
        }
        return rows;
    }

    EsTestHost host{8u << 20};
    EsLinePool* pool = nullptr;
    Recorder next;
    int32_t baseline = 0;
};

std::string show(const std::vector<std::vector<uint8_t>>& rows)
{
    std::string s;
    for (const auto& r : rows) {
        for (size_t i = 0; i < r.size(); ++i)
            s += (i % 4 == 0 ? " " : "") + std::to_string(r[i]) + (i % 4 == 3 ? "" : ".");
        s += "\n";
    }
    return s;
}

// Colours of the cases. B black, Y light yellow whose third byte is not light; trapped against
// each other both sides change by 13: y = Y - 13 in every byte, b = 13 in Y's light bytes.
const Colour W = {{255, 255, 255}, false};
const Colour B = {{0, 0, 0}, false};
const Colour b = {{13, 13, 0}, false};
const Colour Y = {{250, 250, 100}, false};
const Colour y = {{237, 237, 87}, false};
const Legend blackYellow = {{'W', W}, {'B', B}, {'b', b}, {'Y', Y}, {'y', y}};

struct Case {
    const char* name;
    int32_t parameter;
    Legend legend;
    Page in;
    Page out;
};

// Worked by hand from the scan rules. The last row of a page is never scanned itself; a white
// stretch takes the pixel that ends it into its step, so that pixel is not scanned either.
const Case cases[] = {
    {"a flat page keeps its colours",
     0, {{'C', {{200, 100, 50}, false}}},
     {"CCCC", "CCCC", "CCCC"},
     {"CCCC", "CCCC", "CCCC"}},
    {"black beside white is not trapped",
     0, blackYellow,
     {"BBWW", "WWBB", "BBWW"},
     {"BBWW", "WWBB", "BBWW"}},
    // Row 0: at x = 3 the corner class of the first row is 0 (below: B, Y). Row 1: class 0.
    {"black left of light yellow",
     0, blackYellow,
     {"BBBYYY", "BBBYYY", "BBBYYY"},
     {"BbbyyY", "BbbyyY", "BBBYYY"}},
    // K gray against a near gray N; two near grays; a gray beside red is trapped:
    // g = 128 * 95 / 100 = 121 in every byte, r = R - 13 (13 where R is below 13). Its corner
    // (G above-left and below-left, R below) is class 1: g goes up both rows to the left.
    {"near grays are not trapped, a gray beside a colour is",
     0, {{'G', {{128, 128, 128}, false}}, {'N', {{120, 130, 135}, false}}, {'M', {{200, 210, 205}, false}},
         {'R', {{200, 0, 0}, false}}, {'g', {{121, 121, 121}, false}}, {'r', {{187, 13, 13}, false}}},
     {"GGNNMM", "GGNNMM", "GGRRRR", "GGRRRR"},
     {"ggNNMM", "ggNNMM", "ggrrRR", "GGRRRR"}},
    // P is light only by the thresholds of parameter 4. Otherwise it has no light byte and is
    // darkened by 26 while black stays black: p = (209, 212, 174).
    {"parameter 0 thresholds",
     0, {{'B', B}, {'P', {{235, 238, 200}, false}}, {'p', {{209, 212, 174}, false}}},
     {"BBPP", "BBPP"},
     {"BBpp", "BBPP"}},
    {"parameter 4 thresholds",
     4, {{'B', B}, {'b', {{13, 13, 13}, false}}, {'P', {{235, 238, 200}, false}}, {'p', {{222, 225, 187}, false}}},
     {"BBPP", "BBPP"},
     {"bbpp", "BBPP"}},
    // Image pixels: inside an image run nothing is decided; under image pixels a row is skipped.
    {"image pixels of black beside yellow",
     0, {{'K', {{0, 0, 0}, true}}, {'J', {{250, 250, 100}, true}}},
     {"KKJJ", "KKJJ", "KKJJ"},
     {"KKJJ", "KKJJ", "KKJJ"}},
    {"image yellow under image black is skipped",
     0, {{'K', {{0, 0, 0}, true}}, {'J', {{250, 250, 100}, true}}},
     {"KKKK", "JJJJ", "JJJJ"},
     {"KKKK", "JJJJ", "JJJJ"}},
    // The same under colour black: each pixel is trapped upwards (vertical: x and below get S,
    // above gets R).
    {"image yellow under colour black is trapped",
     0, {{'B', B}, {'b', b}, {'J', {{250, 250, 100}, true}}, {'j', {{237, 237, 87}, true}}},
     {"BBBB", "JJJJ", "JJJJ"},
     {"bbbb", "jjjj", "jjjj"}},
    // The first image pixel after colour is trapped sideways, without corners.
    {"an image run starting beside black",
     0, {{'B', B}, {'b', b}, {'J', {{250, 250, 100}, true}}, {'j', {{237, 237, 87}, true}}},
     {"BBJJ", "BBJJ", "BBJJ"},
     {"bbjj", "bbjj", "BBJJ"}},
    {"a page of one row", 0, blackYellow, {"BBYY"}, {"BBYY"}},
    {"a page of two rows", 0, blackYellow, {"BBYY", "BBYY"}, {"bbyy", "BBYY"}},
    // First-row corners: below x - 1 and x both K: S down (class 4); both another colour: R down
    // (class 2, and only N is painted).
    {"first row, below both K: S down",
     0, blackYellow,
     {"WWBYWW", "WWYYWW"},
     {"WWbyWW", "WWYyWW"}},
    {"first row, below both N: R down",
     0, blackYellow,
     {"WWBYWW", "WWBBWW"},
     {"WWbyWW", "WWbBWW"}},
    // Row 1 is scanned with one row above: the trap between B at 2 and Y at 3, the corner class
    // from UL, U (row 0) and DL, D (row 2). Row 0 traps on its own only when it holds B Y.
    {"class 0: no corner", 0, blackYellow, {"WWWWWW", "WWBYWW", "WWWWWW"}, {"WWWWWW", "WWbyWW", "WWWWWW"}},
    {"class 4: S down", 0, blackYellow, {"WWWWWW", "WWBYWW", "WWWYWW"}, {"WWWWWW", "WWbyWW", "WWWyWW"}},
    {"class 3: S up", 0, blackYellow, {"WWWYWW", "WWBYWW", "WWWWWW"}, {"WWWyWW", "WWbyWW", "WWWWWW"}},
    {"class 6: S up and down", 0, blackYellow, {"WWWYWW", "WWBYWW", "WWWYWW"}, {"WWWyWW", "WWbyWW", "WWWyWW"}},
    {"class 2: R down", 0, blackYellow, {"WWWWWW", "WWBYWW", "WWBWWW"}, {"WWWWWW", "WWbyWW", "WWbWWW"}},
    {"class 0: both below", 0, blackYellow, {"WWWWWW", "WWBYWW", "WWBYWW"}, {"WWWWWW", "WWbyWW", "WWBYWW"}},
    {"class 8: S up, R down", 0, blackYellow, {"WWWYWW", "WWBYWW", "WWBWWW"}, {"WWWyWW", "WWbyWW", "WWbWWW"}},
    {"class 3: S up beside B Y below", 0, blackYellow, {"WWWYWW", "WWBYWW", "WWBYWW"},
     {"WWWyWW", "WWbyWW", "WWBYWW"}},
    {"class 1: R up", 0, blackYellow, {"WWBWWW", "WWBYWW", "WWWWWW"}, {"WWbWWW", "WWbyWW", "WWWWWW"}},
    {"class 7: R up, S down", 0, blackYellow, {"WWBWWW", "WWBYWW", "WWWYWW"}, {"WWbWWW", "WWbyWW", "WWWyWW"}},
    {"class 0: both above", 0, blackYellow, {"WWBYWW", "WWBYWW", "WWWWWW"}, {"WWbyWW", "WWbyWW", "WWWWWW"}},
    {"class 4: S down under B Y", 0, blackYellow, {"WWBYWW", "WWBYWW", "WWWYWW"}, {"WWbyWW", "WWbyWW", "WWWyWW"}},
    {"class 5: R up and down", 0, blackYellow, {"WWBWWW", "WWBYWW", "WWBWWW"}, {"WWbWWW", "WWbyWW", "WWbWWW"}},
    {"class 1: R up beside B Y below", 0, blackYellow, {"WWBWWW", "WWBYWW", "WWBYWW"},
     {"WWbWWW", "WWbyWW", "WWBYWW"}},
    {"class 2: R down under B Y", 0, blackYellow, {"WWBYWW", "WWBYWW", "WWBWWW"}, {"WWbyWW", "WWbyWW", "WWbWWW"}},
    {"class 0: all four", 0, blackYellow, {"WWBYWW", "WWBYWW", "WWBYWW"}, {"WWbyWW", "WWbyWW", "WWBYWW"}},
    // Two rows above: R up goes left in both and up the column above x while it is N.
    {"class 1 with two rows above",
     0, blackYellow,
     {"WWBBWW", "WWBBWW", "WWBYWW", "WWWWWW"},
     {"WWbbWW", "WWbbWW", "WWbyWW", "WWWWWW"}},
};

}

TEST_F(TrapFilterTest, TheCasesComeOutAsWorkedByHand)
{
    for (const EsPixelFormat& format : {rgbxLast, rgbxFirst}) {
        for (const Case& c : cases) {
            EsEncoder* f = create(c.parameter);
            ASSERT_NE(f, nullptr);
            const auto got = run(f, c.in, c.legend, format);
            const auto expected = pixels(c.out, c.legend, format);
            EXPECT_EQ(got, expected) << c.name << " (extra byte " << format.alphaPosition << ")\ngot:\n"
                                     << show(got) << "expected:\n"
                                     << show(expected);
            EXPECT_EQ(f->Destroy(f), 0);
        }
    }
}

// Each row leaves three rows after it came; the last three at the page's end.
TEST_F(TrapFilterTest, RowsLeaveThreeRowsLate)
{
    EsEncoder* f = create();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->SelectPlane(f, 0, nullptr), 0);
    ASSERT_EQ(f->StartPage(f, 4, 6, &rgbxLast), 0);
    const size_t handedOn[6] = {0, 0, 0, 1, 2, 3};
    for (int32_t r = 0; r < 6; ++r) {
        ASSERT_EQ(f->EncodeLine(f, row("BBYY", blackYellow, rgbxLast)), 0);
        EXPECT_EQ(next.rows.size(), handedOn[r]) << r;
    }
    EXPECT_EQ(f->EndPage(f), 1);
    EXPECT_EQ(next.rows.size(), 6u);
    EXPECT_EQ(f->Destroy(f), 0);
}

// Set 1 is the monochrome set: its rows pass as they came, runs and all.
TEST_F(TrapFilterTest, MonochromePagesPassThrough)
{
    EsEncoder* f = create();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->SelectPlane(f, 1, nullptr), 0);
    ASSERT_EQ(f->StartPage(f, 4, 2, &gray), 0);
    int32_t colourRuns = 0;
    next.ops.EncodeLine = [](EsEncoder* e, EsLineNode* node) {
        Recorder* r = Recorder::self(e);
        r->rows.emplace_back(1, uint8_t(node->runs[0].attr));
        ES_PutLineNode(r->pool, node);
        return 0;
    };
    for (int32_t r = 0; r < 2; ++r) {
        EsLineNode* node = ES_GetLineNode(pool);
        node->runCount = 1;
        node->runs[0] = EsRun{};
        node->runs[0].x1 = 3;
        node->runs[0].colour[0] = 7;
        ASSERT_EQ(f->EncodeLine(f, node), 0);
        EXPECT_EQ(next.rows.size(), size_t(r + 1)); // at once
    }
    for (const auto& r : next.rows)
        colourRuns += r[0] == 0;
    EXPECT_EQ(colourRuns, 2);
    EXPECT_EQ(f->EndPage(f), 1);
    EXPECT_EQ(f->Destroy(f), 0);
}

TEST_F(TrapFilterTest, CreationTakesLineNodesOnly)
{
    for (int32_t format : {ES_FORMAT_INTERLEAVED, ES_FORMAT_PLANAR}) {
        EsClearLog();
        EXPECT_EQ(create(0, format), nullptr) << format;
        ASSERT_FALSE(EsLogTexts().empty());
        EXPECT_EQ(EsLogTexts().back(),
                  "EdgeSink : Fatal Error at Library\\Decomposer\\EdgeSink\\Filter\\src\\ES_FilterTrapping, 359\n");
    }
    EXPECT_EQ(host.usedUnits(), baseline);
    EsFailAllocationAt(1);
    EXPECT_EQ(create(), nullptr);
    EsFailAllocationAt(0);
    EXPECT_EQ(pool->refCount, 1);
}

TEST_F(TrapFilterTest, PagesItCannotTrapAreRefused)
{
    EsEncoder* f = create();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->StartPage(f, 4, 1, &rgbxLast), -1); // no set selected
    ASSERT_EQ(f->SelectPlane(f, 0, nullptr), 0);
    const EsPixelFormat noExtra = {2, 4, 0, 0};
    EXPECT_EQ(f->StartPage(f, 4, 1, &noExtra), -1);
    EXPECT_EQ(f->StartPage(f, pool->rowWidth + 1, 1, &rgbxLast), -1);
    EsFailAllocationAt(1);
    EXPECT_EQ(f->StartPage(f, 4, 1, &rgbxLast), -1); // no histories
    EsFailAllocationAt(0);

    // Rows of another format cannot become four-byte pixels: refused, the node given back.
    const EsPixelFormat cmykPage = {4, 4, 1, 0};
    ASSERT_EQ(f->StartPage(f, 4, 1, &cmykPage), 0);
    EXPECT_EQ(f->EncodeLine(f, row("BBYY", blackYellow, rgbxLast)), -1);
    EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
    EXPECT_EQ(f->EndPage(f), -1); // the row never counted

    // A page one row short is not ended; nor is one whose rows the next stage refuses.
    ASSERT_EQ(f->StartPage(f, 4, 3, &rgbxLast), 0);
    ASSERT_EQ(f->EncodeLine(f, row("BBYY", blackYellow, rgbxLast)), 0);
    ASSERT_EQ(f->EncodeLine(f, row("BBYY", blackYellow, rgbxLast)), 0);
    EXPECT_EQ(f->EndPage(f), -1);
    EXPECT_EQ(next.endPages, 0);
    next.refuseFrom = 0;
    ASSERT_EQ(f->StartPage(f, 4, 2, &rgbxLast), 0);
    ASSERT_EQ(f->EncodeLine(f, row("BBYY", blackYellow, rgbxLast)), 0);
    ASSERT_EQ(f->EncodeLine(f, row("BBYY", blackYellow, rgbxLast)), 0);
    EXPECT_EQ(f->EndPage(f), -1);
    EXPECT_EQ(next.endPages, 0);
    EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
    EXPECT_EQ(f->Destroy(f), 0);
}

// Mend: a page that never reaches its end leaves three rows and both histories with the filter;
// the next page and the filter's end give them back.
TEST_F(TrapFilterTest, AnUnfinishedPageGivesItsRowsAndHistoriesBack)
{
    EsEncoder* f = create();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->SelectPlane(f, 0, nullptr), 0);
    ASSERT_EQ(f->StartPage(f, 6, 10, &rgbxLast), 0);
    const int32_t withHistories = host.usedUnits();
    for (int32_t r = 0; r < 3; ++r)
        ASSERT_EQ(f->EncodeLine(f, row("BBBYYY", blackYellow, rgbxLast)), 0);
    EXPECT_EQ(pool->freeNodeCount, pool->nodeCount - 3);

    ASSERT_EQ(f->StartPage(f, 6, 10, &rgbxLast), 0);
    EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
    EXPECT_EQ(host.usedUnits(), withHistories);
    for (int32_t r = 0; r < 5; ++r)
        ASSERT_EQ(f->EncodeLine(f, row("BBBYYY", blackYellow, rgbxLast)), 0);
    EXPECT_EQ(next.rows.size(), 2u);
    EXPECT_EQ(f->Destroy(f), 0); // TearDown: every node and unit back
}
