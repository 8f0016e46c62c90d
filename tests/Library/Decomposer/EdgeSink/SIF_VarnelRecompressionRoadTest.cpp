// A colour page over its size limit through the Varnel formatter with the real OVRA2 encoder and
// the real OVRA2 session: the block it sends holds the five streams the session's passes made,
// byte for byte what the caller's steps give on the same encoder's page.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "EdgeSink/SIF_ES_EdgeSink2Varnel.h"
#include "EdgeSink/SIF_Registry.h"
#include "EdgeSink/SIF_VarnelRecompressor.h"
#include "EsTestHost.h"
#include "Library/Decomposer/EdgeSink2/Formatter2/Es2PageRig.h"
#include "SifFileStreams.h"
#include "SifTestResources.h"
#include "ovra/Ovra2SessionSupport.h"

namespace {

constexpr int32_t sizeLimitNumber = 33;
constexpr int32_t width = 1200;
constexpr int32_t height = 240;

uint32_t little32At(const std::string& s, size_t at)
{
    // The offset follows a byte-packed header and may be unaligned, hence the copy instead of a
    // cast. The bytes are taken in the host's order, so the result is right on a little-endian
    // machine; the caller must leave four bytes after the offset.
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// Noise with white columns and thin black strokes: over 1 MiB when coded losslessly.
std::vector<std::vector<uint32_t>> noisyPage()
{
    // A fixed seed gives the same page on every run, so the size check further down can't pass or
    // fail by chance.
    std::mt19937 rng(23);
    std::vector<std::vector<uint32_t>> rows(height, std::vector<uint32_t>(width));
    // White is tested first: columns 0 to 4 of each 50 stay white even on the black rows 3, 23, 43
    // and so on, which breaks those rows into strokes.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            rows[size_t(y)][size_t(x)] = x % 50 < 5 ? 0xFFFFFFFFu : y % 20 == 3 ? 0xFF000000u : uint32_t(rng());
    return rows;
}

// Makes the node a single image run over the full row. The pixels are copied into the node's own
// buffer, which must hold the whole row; x1 is inclusive, so a width of 1200 ends at 1199.
void fillRow(EsLineNode* node, const std::vector<uint32_t>& pixels)
{
    node->runCount = 1;
    EsRun& run = node->runs[0];
    run = EsRun{};
    run.attr = 2 | ES_RUN_IMAGE;
    run.x0 = 0;
    run.x1 = int16_t(width - 1);
    run.image = node->pixels;
    std::memcpy(node->pixels, pixels.data(), pixels.size() * 4);
    node->imageKind = ES_IMAGE_FULL;
}

}

TEST(VarnelRecompressionRoadTest, AColourPageOverItsLimitGoesOutAsTheSessionRecodedIt)
{
    const auto page = noisyPage();

    // The same page from the OVRA2 encoder alone, and the caller's passes over it.
    ovra2test::Streams reference;
    int64_t lossless = 0;
    {
        Es2RigSetup setup;
        // Option and page size must match those given to the formatter below, or the two encoders
        // would produce different streams to start from.
        setup.option = 5;
        setup.maxWidth = width;
        setup.maxHeight = height;
        Es2PageRig rig(setup);
        std::vector<Es2TestRow> rows;
        for (const auto& pixels : page) {
            Es2TestRun run;
            run.image = true;
            run.x1 = width - 1;
            run.cls = 2;
            run.pixels = pixels;
            rows.push_back({run});
        }
        ASSERT_EQ(rig.page(0, width, rows), 0);
        ovra2test::Caller c(width, height, OVRA2_MODE_FIVE_STREAMS);
        ovra2test::Streams code;
        for (int32_t i = 0; i < OVRA2_STREAMS; ++i) {
            const std::string file = rig.streams.file(i);
            code[size_t(i)].assign(file.begin(), file.end());
        }
        c.a.load(code);
        lossless = c.a.size();
        // A page below the limit would be sent without recoding, and the comparison would then say
        // nothing about the session's passes.
        ASSERT_GE(lossless, SIF_SizeLimitBytes(1));
        ASSERT_TRUE(c.create(SIF_SizeLimitBytes(1)));
        c.pass();
        // The first pass is a trial that leaves a level index. It must not be negative, since the
        // next line uses it to index the level table.
        ASSERT_GE(OVRA2_GetLevel(c.session), 0);
        OVRA2_SetLevel(c.session, ovra2test::levelTable[OVRA2_GetLevel(c.session)]);
        c.rewind();
        // Only a missed target calls for a third pass: the second pass's output becomes the input,
        // the level drops by one step and the result lands in the other set. The reference is
        // therefore read through c.output, not from a fixed set.
        if (c.pass() == OVRA2_TARGET_MISSED) {
            c.exchange();
            OVRA2_NextPass(c.session);
            c.pass();
        }
        reference = c.output->bytes();
    }

    // The Varnel formatter's page with a limit of 1 MiB.
    EsTestHost host{48u << 20};
    SifTestResources resources;
    // Stores a limit of 1 under the number that spec.extra carries below; as mebibytes that is the
    // same 1 MiB the reference session had as its target.
    resources.setNumber(100, sizeLimitNumber, 1);
    SifFileStreams a{host.context(), host.directory(), "a", 5};
    SifFileStreams b{host.context(), host.directory(), "b", 5};
    SifCaptureSink sink{host.context()};
    EdgeSinkSpec spec{};
    spec.formatterId = SIF_VARNEL_FORMATTER_ID;
    spec.encoderId = 0x2001;
    spec.encoderOption = 5;
    const int32_t planeA[6] = {8, 0, 1, 1, 0, 0};
    const int32_t planeB[6] = {8, 0, 4, 4, 1, 3};
    std::copy(planeA, planeA + 6, spec.planeA);
    std::copy(planeB, planeB + 6, spec.planeB);
    spec.owner = resources.session();
    spec.extra = sizeLimitNumber;
    Es2PlaneParams params[2] = {{1, 8, {31, 31, 3, 31}, int32_t(0x80000000)}, {1, 1, {31, 31, 3, 31}, int32_t(0x80000000)}};
    const EsComponentSpec merged = {1, 0, 4, 0, 32, 3, 1, 1};
    EsLinePool* pool = ES_CreateLinePool(host.context(), width, height, 4, &merged);
    ASSERT_NE(pool, nullptr);
    EsFormatter* f = SIF_CreateFormatter(&spec, pool, 600, 600, params, a.writers(), a.readers(), b.writers(),
                                         b.readers(), nullptr, sink.sink(), nullptr, nullptr, host.context(),
                                         resources.session());
    ASSERT_NE(f, nullptr);
    const EsPixelFormat cmyk = {4, 4, 1, 3};
    // The first byte holds the block's own size, 52, and the rest are zero.
    uint8_t block[52] = {52};
    // Job, plane and page are opened in this order and closed in reverse, with the rows in
    // between; the block is looked for only once everything has been ended.
    ASSERT_EQ(f->StartJob(f, nullptr, 0, 0), 0);
    ASSERT_EQ(f->StartPlane(f, 0, reinterpret_cast<const EsPageAttributes*>(block)), 0);
    ASSERT_EQ(f->StartPage(f, nullptr, 0, width, height, &cmyk, nullptr, nullptr, nullptr), 0);
    for (const auto& pixels : page) {
        EsLineNode* node = f->GetLineNode(f);
        ASSERT_NE(node, nullptr);
        fillRow(node, pixels);
        ASSERT_EQ(f->WriteLine(f, node), 0);
    }
    ASSERT_EQ(f->EndPage(f), 0);
    ASSERT_EQ(f->EndPlane(f, 0), 0);
    ASSERT_EQ(f->EndJob(f, 0, 0, 0), 0);
    EXPECT_EQ(f->Destroy(f), 0);

    // The plane block: 'R' A3 .. A4 total, the 32-byte header, the sizes of streams 0 to 3, the
    // streams; the total counts 48 bytes besides the streams.
    const std::string& out = sink.out;
    const size_t at = out.find(std::string("R\xA3", 2));
    ASSERT_NE(at, std::string::npos);
    // Two bytes could also match by chance inside other data, so the tag in front of the total is
    // checked before the total is trusted.
    ASSERT_EQ(uint8_t(out[at + 6]), 0xA4);
    const uint32_t total = little32At(out, at + 7);
    uint32_t sizes[OVRA2_STREAMS];
    uint32_t known = 0;
    for (int32_t i = 0; i < 4; ++i)
        known += sizes[i] = little32At(out, at + 11 + 32 + size_t(i) * 4);
    // The fifth size isn't in the block and is what remains of the total: 48 is the 32-byte header
    // plus four sizes of 4 bytes. The 11 bytes before the header are not counted, so the streams
    // begin at 11 + 48 = 59 from the 'R'.
    sizes[4] = total - 48 - known;
    size_t data = at + 11 + 48;
    int64_t sent = 0;
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i) {
        // substr would quietly shorten a stream that runs past the end, so a wrong size is caught
        // here first.
        ASSERT_LE(data + sizes[i], out.size());
        const std::string stream = out.substr(data, sizes[i]);
        EXPECT_EQ(stream, std::string(reference[size_t(i)].begin(), reference[size_t(i)].end())) << "stream " << i;
        data += sizes[i];
        sent += sizes[i];
    }
    // Matching the reference alone wouldn't show that recoding gained anything; the five streams
    // together must also be smaller than the lossless page.
    EXPECT_LT(sent, lossless);
}
