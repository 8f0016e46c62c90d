// The Distributor between the Renderer and a whole chain built by the EdgeSink2 manager:
// direct pages reach the printer as OVRA page headers and code, intermediate pages are spooled
// to a file, and a page start naming that file hands out its rows again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Library/Decomposer/EdgeSink/Codec/OvraPages.h"
#include "EdgeSink/ES_Distributor.h"
#include "EdgeSink/Formatter/ES_OVRAFormatter.h"
#include "EsTestChain.h"

using namespace ovratest;

namespace {

const std::string distributorPath = "Library\\Decomposer\\EdgeSink\\src\\ES_Distributor";
constexpr EsSpoolDescriptors noSpool = {-1, -1};

std::vector<uint8_t> bytesOf(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> bigEndian(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        out.insert(out.end(), {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
    return out;
}

class DistributorTest : public EsChainTest {
protected:
    void build(int32_t depthCode)
    {
        manager = create(esOvraSpec(depthCode));
        ASSERT_NE(manager, nullptr);
        d = ES2_GetDistributor(manager);
        HB_OutputLocation location{sink.target(), -1};
        ASSERT_EQ(ES2_StartJob(manager, &location, 0, 0), 0);
    }

    // One page of the given pass, its rows painted from page (over what a re-read brings).
    void render(int32_t pass, const Page& page, const EsSpoolDescriptors& input, const EsSpoolDescriptors& output)
    {
        ASSERT_EQ(ES_DistributorStartPage(d, pass, nullptr, 0, page.width, page.height, &esBgrx, &input, &output,
                                          nullptr),
                  0);
        for (int32_t y = 0; y < page.height; ++y) {
            EsLineNode* node = ES_GetDistributorLine(d);
            ASSERT_NE(node, nullptr) << "row " << y;
            fillNode(node, page, y, 4, Shape::AsMarked);
            ASSERT_EQ(ES_PutDistributorLine(d), 0) << "row " << y;
        }
        ASSERT_EQ(ES_DistributorEndPage(d), 0);
    }

    // The pixels the Distributor hands out for a page re-read from a spooled file; each row is
    // passed on unchanged.
    Page reread(const EsSpoolDescriptors& input, const EsSpoolDescriptors& output)
    {
        Page page(kWidth, kHeight);
        EXPECT_EQ(ES_DistributorStartPage(d, ES_PASS_DIRECT, nullptr, 0, kWidth, kHeight, &esBgrx, &input, &output,
                                          nullptr),
                  0);
        for (int32_t y = 0; y < kHeight; ++y) {
            EsLineNode* node = ES_GetDistributorLine(d);
            if (node == nullptr) {
                ADD_FAILURE() << "no row " << y;
                return Page();
            }
            std::vector<Pixel> row = expandNode(node, kWidth, 4);
            std::copy(row.begin(), row.end(), page.pixels.begin() + y * kWidth);
            EXPECT_EQ(ES_PutDistributorLine(d), 0);
        }
        EXPECT_EQ(ES_DistributorEndPage(d), 0);
        return page;
    }

    EsDistributor* d = nullptr;
};

// The coded bytes of every pixel (all but the extra byte) and as much of the class as the
// depth code keeps: depth 8 keeps class 2 (image) apart from the rest, depth 255 all of it.
void expectSamePixels(const Page& original, const Page& back, int32_t depthCode)
{
    ASSERT_EQ(back.height, original.height);
    int32_t mismatches = 0;
    for (int32_t y = 0; y < original.height && mismatches < 5; ++y)
        for (int32_t x = 0; x < original.width && mismatches < 5; ++x) {
            const Pixel& a = original.at(x, y);
            const Pixel& b = back.at(x, y);
            bool same = std::memcmp(a.value, b.value, 3) == 0;
            uint32_t was = a.flags & ES_RUN_CLASS_MASK;
            uint32_t is = b.flags & ES_RUN_CLASS_MASK;
            if (depthCode == 8)
                same = same && is == (was == 2 ? 2u : 0u) && ((b.flags & ES_RUN_IMAGE) != 0) == (was == 2);
            else
                same = same && is == was;
            if (!same) {
                ADD_FAILURE() << "pixel " << x << "," << y;
                ++mismatches;
            }
        }
}

}

TEST_F(DistributorTest, TwoPagesReachThePrinterAsHeaderAndCodeThatDecodesBack)
{
    build(8);
    PageMaker maker(7, false);
    const Page pages[2] = {maker.make(kWidth, kHeight, Content::Mixed), maker.make(kWidth, kHeight, Content::Image)};
    const EsSpoolDescriptors printer = {int64_t(sink.target()), -1};
    size_t ends[2];
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(ES2_StartPlane(manager, 1, nullptr), 0);
        render(ES_PASS_DIRECT, pages[p], noSpool, printer);
        ASSERT_EQ(ES2_EndPlane(manager, 0), 0);
        ends[p] = sink.received().size();
    }
    ASSERT_EQ(ES2_EndJob(manager, 0, 0, 0), 0);

    // C2 C0 CF BA, width 40, height 12, then 00 00 and 32 bits per pixel: three colours and a
    // tag of depth 8.
    const std::vector<uint8_t> header = {0xC2, 0xC0, 0xCF, 0xBA, 0, 0, 0, 40, 0, 0, 0, 12, 0, 0, 0, 0x20};
    std::vector<uint8_t> all = bytesOf(sink.received());
    size_t start = 0;
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        ASSERT_GT(ends[p], start + header.size());
        EXPECT_EQ(std::vector<uint8_t>(all.begin() + start, all.begin() + start + 16), header);
        std::vector<uint8_t> code(all.begin() + start + 16, all.begin() + ends[p]);
        Host decoding;
        Page back = decodePage(decoding, code, esBgrx, typeWord(8), kWidth, kHeight);
        expectSamePixels(pages[p], back, 8);
        start = ends[p];
    }
}

TEST_F(DistributorTest, AnIntermediatePageIsSpooledAndTheNextPageStartReadsItBack)
{
    build(0);
    Page page = PageMaker(3, true).make(kWidth, kHeight, Content::Mixed);
    TempFile spool;
    const EsSpoolDescriptors file = {spool.fd(), -1};
    ASSERT_EQ(ES2_StartPlane(manager, 1, nullptr), 0);
    render(ES_PASS_INTERMEDIATE, page, noSpool, file);
    EXPECT_EQ(d->state, ES_DIST_BETWEEN);
    EXPECT_EQ(ES_AsOvraFormatter(manager->intermediateFormatter)->planeBits, ES_NO_PLANE_SELECTED); // plane ended
    EXPECT_EQ(ES_AsOvraFormatter(manager->outputFormatter)->planeBits, 8); // the session's plane goes on
    EXPECT_TRUE(sink.received().empty());

    // The 32-byte spooled header: C2 C0 CF BB, width, height, the intermediate set's format
    // words 2, 4, 2, 1 and 00 00 00 FF.
    std::vector<uint8_t> contents = spool.contents();
    ASSERT_GT(contents.size(), 32u);
    std::vector<uint8_t> header = {0xC2, 0xC0, 0xCF, 0xBB};
    std::vector<uint8_t> words = bigEndian({40, 12, 2, 4, 2, 1, 255});
    header.insert(header.end(), words.begin(), words.end());
    EXPECT_EQ(std::vector<uint8_t>(contents.begin(), contents.begin() + 32), header);

    // Depth 255 keeps every class and the extra flag bits: the rows come back as painted.
    const EsSpoolDescriptors printer = {int64_t(sink.target()), -1};
    Page back = reread(file, printer);
    expectSamePixels(page, back, 255);
    EXPECT_EQ(d->reread, 1);
    EXPECT_FALSE(sink.received().empty()); // and went on to the printer
    ASSERT_EQ(ES2_EndPlane(manager, 0), 0);
}

TEST_F(DistributorTest, SpooledFilesThatAreNotOursAreRefused)
{
    build(0);
    std::vector<uint8_t> good = {0xC2, 0xC0, 0xCF, 0xBB};
    std::vector<uint8_t> words = bigEndian({40, 12, 2, 4, 2, 1, 255});
    good.insert(good.end(), words.begin(), words.end());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    std::vector<uint8_t> finished = good;
    finished[3] = 0xBA; // the page header of a finished OVRA page
    std::vector<uint8_t> trailer = good;
    trailer[31] = 0xFE;
    std::vector<uint8_t> cut(good.begin(), good.begin() + 13); // inside the format words
    const Case cases[] = {
        {"another magic", finished, -1},
        {"another trailer", trailer, -2},
        {"cut short: zeros, then no trailer", cut, -2},
        {"empty", {}, -1},
    };
    const EsSpoolDescriptors printer = {int64_t(sink.target()), -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file;
        if (!c.bytes.empty())
            file.write(c.bytes);
        const EsSpoolDescriptors input = {file.fd(), -1};
        EXPECT_EQ(ES_ReadSpoolHeader(manager->decoder, &input, manager->readerStream), c.result);
        EXPECT_EQ(ES_DistributorStartPage(d, ES_PASS_DIRECT, nullptr, 0, kWidth, kHeight, &esBgrx, &input, &printer,
                                          nullptr),
                  c.result);
        EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + distributorPath + ", 280\n");
    }
}

TEST_F(DistributorTest, AnEmptyPoolGivesNoLineAndSaysSo)
{
    build(0);
    const EsSpoolDescriptors printer = {int64_t(sink.target()), -1};
    ASSERT_EQ(ES2_StartPlane(manager, 1, nullptr), 0);
    ASSERT_EQ(ES_DistributorStartPage(d, ES_PASS_DIRECT, nullptr, 0, kWidth, kHeight, &esBgrx, &noSpool, &printer,
                                      nullptr),
              0);
    std::vector<EsLineNode*> taken;
    while (EsLineNode* node = ES_GetLineNode(manager->linePool))
        taken.push_back(node);
    EXPECT_EQ(ES_GetDistributorLine(d), nullptr);
    EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + distributorPath + ", 403\n");
    EXPECT_EQ(ES_PutDistributorLine(d), -1); // nothing to hand on
    for (EsLineNode* node : taken)
        ES_PutLineNode(manager->linePool, node);
    int32_t free = manager->linePool->freeNodeCount;
    EsLineNode* node = ES_GetDistributorLine(d);
    ASSERT_NE(node, nullptr);
    node->runs[0] = EsRun{ES_RUN_BACKGROUND, 0, kWidth - 1, {}};
    node->runCount = 1;
    EXPECT_EQ(ES_PutDistributorLine(d), 0);
    // The same node is not handed on twice.
    EXPECT_EQ(ES_PutDistributorLine(d), -1);
    EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + distributorPath + ", 429\n");
    // The encoder keeps the node as its reference line and gave back the one before; a second
    // hand-over would have put this node on the free list while the encoder still holds it.
    EXPECT_EQ(manager->linePool->freeNodeCount, free);
}

TEST_F(DistributorTest, FramingFailuresAreReportedAndPassedOn)
{
    build(0);
    // Another pass is refused.
    EXPECT_EQ(ES_DistributorStartPage(d, 2, nullptr, 0, kWidth, kHeight, &esBgrx, &noSpool, &noSpool, nullptr), -1);
    EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + distributorPath + ", 264\n");
    // A page with no plane selected fails at its formatter.
    EXPECT_EQ(ES_DistributorStartPage(d, ES_PASS_DIRECT, nullptr, 0, kWidth, kHeight, &esBgrx, &noSpool, &noSpool,
                                      nullptr),
              -1);
    EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + distributorPath + ", 301\n");
    // The job end answers the intermediate formatter when the output formatter is content.
    manager->intermediateFormatter->EndJob = [](EsFormatter*, int32_t, int32_t, int32_t) { return int32_t(7); };
    EXPECT_EQ(ES2_EndJob(manager, 0, 0, 0), 7);
    EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + distributorPath + ", 162\n");
    EXPECT_EQ(d->state, ES_DIST_ENDED);
}

// The chain is made once (and the codecs take their page buffers at page start); the rows of
// a page, direct or re-read, take nothing from the pool.
TEST_F(DistributorTest, RowsAllocateNothing)
{
    uint64_t atStart = EsAllocCalls();
    build(0);
    ASSERT_GT(EsAllocCalls(), atStart); // the counter sees the chain being built
    Page page = PageMaker(21, true).make(kWidth, kHeight, Content::Mixed);
    TempFile spool;
    const EsSpoolDescriptors file = {spool.fd(), -1};
    const EsSpoolDescriptors printer = {int64_t(sink.target()), -1};
    ASSERT_EQ(ES2_StartPlane(manager, 1, nullptr), 0);
    struct Pass {
        int32_t pass;
        EsSpoolDescriptors input, output;
    };
    for (const Pass& p : {Pass{ES_PASS_INTERMEDIATE, noSpool, file}, Pass{ES_PASS_DIRECT, file, printer}}) {
        SCOPED_TRACE(p.pass);
        ASSERT_EQ(ES_DistributorStartPage(d, p.pass, nullptr, 0, kWidth, kHeight, &esBgrx, &p.input, &p.output,
                                          nullptr),
                  0);
        uint64_t before = EsAllocCalls();
        for (int32_t y = 0; y < kHeight; ++y) {
            EsLineNode* node = ES_GetDistributorLine(d);
            ASSERT_NE(node, nullptr);
            if (p.pass == ES_PASS_INTERMEDIATE)
                fillNode(node, page, y, 4, Shape::AsMarked);
            ASSERT_EQ(ES_PutDistributorLine(d), 0);
        }
        EXPECT_EQ(EsAllocCalls(), before);
        ASSERT_EQ(ES_DistributorEndPage(d), 0);
    }
    EXPECT_FALSE(sink.received().empty());
}

namespace {

// Counts the page ends of the formatter a page start chose (the start fills its slots anew).
int32_t (*formatterEndPage)(EsFormatter*) = nullptr;
int32_t formatterEndPages = 0;

int32_t countedEndPage(EsFormatter* f)
{
    ++formatterEndPages;
    return formatterEndPage(f);
}

}

// Mend: a page that fails gives back every row it holds and still has its formatter's page
// ended: a row the Renderer took and never handed on (its render failed), and a re-read page
// whose decoder fails at the end (the Distributor used to return before the formatter's end).
// Each failure is repeated more often than the pool has nodes; a whole page follows and prints.
TEST_F(DistributorTest, AFailedPageGivesItsRowsBackAndIsStillEnded)
{
    build(8);
    PageMaker maker(5, true);
    const Page spooled = maker.make(kWidth, kHeight, Content::Mixed);
    const Page whole = maker.make(kWidth, kHeight, Content::Image);
    TempFile spool;
    const EsSpoolDescriptors file = {spool.fd(), -1};
    const EsSpoolDescriptors printer = {int64_t(sink.target()), -1};
    ASSERT_EQ(ES2_StartPlane(manager, 1, nullptr), 0);
    render(ES_PASS_INTERMEDIATE, spooled, noSpool, file);
    EsLinePool* pool = manager->linePool;
    ASSERT_EQ(pool->freeNodeCount, pool->nodeCount);

    const struct {
        const char* what;
        bool reread;
        int32_t rowsHandedOn; // then one more row is taken and the page fails
    } cases[] = {
        {"the first row of a direct page", false, 0},
        {"a row half way down a direct page", false, kHeight / 2},
        {"a row half way down a re-read page, whose decoder then fails", true, kHeight / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t attempt = 0; attempt <= pool->nodeCount; ++attempt) {
            ASSERT_EQ(ES_DistributorStartPage(d, ES_PASS_DIRECT, nullptr, 0, kWidth, kHeight, &esBgrx,
                                              c.reread ? &file : &noSpool, &printer, nullptr),
                      0);
            formatterEndPage = d->current->EndPage;
            d->current->EndPage = countedEndPage;
            formatterEndPages = 0;
            for (int32_t y = 0; y <= c.rowsHandedOn; ++y) {
                EsLineNode* node = ES_GetDistributorLine(d);
                ASSERT_NE(node, nullptr) << "attempt " << attempt << " row " << y;
                if (!c.reread)
                    fillNode(node, whole, y, 4, Shape::AsMarked);
                if (y < c.rowsHandedOn) {
                    ASSERT_EQ(ES_PutDistributorLine(d), 0);
                }
            }
            EXPECT_NE(ES_DistributorEndPage(d), 0);
            EXPECT_EQ(formatterEndPages, 1) << "attempt " << attempt;
            EXPECT_EQ(d->state, ES_DIST_BETWEEN);
        }
        // The encoder may still hold the reference row of its unfinished page; the next page
        // start takes it back.
        const size_t before = sink.received().size();
        render(ES_PASS_DIRECT, whole, noSpool, printer);
        EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
        const std::vector<uint8_t> all = bytesOf(sink.received());
        ASSERT_GT(all.size(), before + 16);
        std::vector<uint8_t> code(all.begin() + long(before) + 16, all.end());
        Host decoding;
        expectSamePixels(whole, decodePage(decoding, code, esBgrx, typeWord(8), kWidth, kHeight), 8);
    }
    ASSERT_EQ(ES2_EndPlane(manager, 0), 0);
}
