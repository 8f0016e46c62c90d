// The OVRA2 session on what the system really gives it: the CMYK streams of the OVRA2 page
// encoder (one stream in pixel interleave, five in symbol separation) and the one-stream pages
// of the first-generation encoder. Their pixels come back through the session's adapters, the
// caller's passes run over them, and the re-coded pages are read back by the encoders' own
// decoders written for their tests: the OVRA2 pixel decoder and the first-generation decoder.
#include <gtest/gtest.h>

#include <random>

#include "Es2PageRig.h"
#include "Library/Decomposer/EdgeSink/Codec/OvraPages.h"
#include "OVRA2_SessionRecord.h"
#include "ovra/Ovra2SessionSupport.h"

namespace {

using ovra2test::Lines;
using ovra2test::Streams;

uint32_t wordAt(const std::vector<uint8_t>& line, int32_t x)
{
    uint32_t v;
    std::memcpy(&v, line.data() + size_t(x) * 4, 4);
    return v;
}

uint32_t rotateRight8(uint32_t v)
{
    return v >> 8 | v << 24;
}

std::vector<std::string> filesOf(const Streams& s, int32_t count)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i)
        out.emplace_back(s[size_t(i)].begin(), s[size_t(i)].end());
    return out;
}

// The caller's passes over the page in set A; the lines of the page it would send, as the
// session's last pass made them, checked pass by pass against the kernels on each pass's input.
Lines runPasses(ovra2test::Caller& c, int32_t width, int32_t height, bool five, Streams& sent)
{
    Lines input;
    EXPECT_TRUE(ovra2test::decodeLines(c.a.bytes(), width, height, five, input));
    EXPECT_TRUE(c.create(c.a.size() / 4));
    c.pass();
    const int32_t index = OVRA2_GetLevel(c.session);
    EXPECT_GE(index, 0);
    const int32_t level = ovra2test::levelTable[index < 0 ? 3 : index];
    OVRA2_SetLevel(c.session, level);
    c.rewind();
    const int32_t second = c.pass();
    EXPECT_TRUE(second == 0 || second == OVRA2_TARGET_MISSED) << second;
    Lines out;
    EXPECT_TRUE(ovra2test::decodeLines(c.output->bytes(), width, height, five, out));
    EXPECT_EQ(out, ovra2test::kernelsOn(input, width, level, level, false));
    if (second == OVRA2_TARGET_MISSED) {
        c.exchange();
        EXPECT_EQ(OVRA2_NextPass(c.session), 0);
        const int32_t next = c.session->levelValue;
        EXPECT_GE(c.pass(), OVRA2_TARGET_MISSED);
        const Lines before = out;
        EXPECT_TRUE(ovra2test::decodeLines(c.output->bytes(), width, height, five, out));
        EXPECT_EQ(out, ovra2test::kernelsOn(before, width, level, next, true));
    }
    sent = c.output->bytes();
    return out;
}

}

TEST(Ovra2SessionCrossTest, Ovra2EncoderPagesPassTheSessionAndReadBackThroughItsDecoder)
{
    const int32_t width = 61;
    const int32_t height = 31;
    const ovra2test::Page page = ovra2test::makePage(width, height, 17);
    std::vector<Es2TestRow> rows;
    for (int32_t y = 0; y < height; ++y) {
        Es2TestRun run;
        run.image = true;
        run.x0 = 0;
        run.x1 = width - 1;
        run.cls = 2;
        run.pixels.assign(page.px.begin() + ptrdiff_t(y) * width, page.px.begin() + ptrdiff_t(y + 1) * width);
        rows.push_back({run});
    }
    for (int32_t option : {1, 5}) {
        const bool five = option == 5;
        const int32_t mode = five ? OVRA2_MODE_FIVE_STREAMS : OVRA2_MODE_ONE_STREAM;
        SCOPED_TRACE(five ? "symbol separation, five streams" : "pixel interleave, one stream");
        Es2RigSetup setup;
        setup.option = option;
        setup.maxWidth = width;
        setup.maxHeight = height;
        Es2PageRig rig(setup);
        ASSERT_NE(rig.formatter, nullptr);
        ASSERT_EQ(rig.page(0, width, rows), 0);
        const int32_t count = five ? 5 : 1;
        ASSERT_EQ(rig.streams.writers()->activeCount, count);
        std::vector<std::string> files = rig.streamFiles(count);
        if (!five)
            files[0].erase(0, 16); // the pixel header
        Streams code;
        for (int32_t i = 0; i < count; ++i)
            code[size_t(i)].assign(files[size_t(i)].begin(), files[size_t(i)].end());

        // Five streams give byte j from the page's byte (j + 1) mod 4.
        Lines decoded;
        ASSERT_TRUE(ovra2test::adapterDecode(code, width, height, mode, decoded));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t drawn = page.px[size_t(y * width + x)];
                ASSERT_EQ(wordAt(decoded[size_t(y)], x), five ? rotateRight8(drawn) : drawn) << x << "," << y;
            }

        ovra2test::Caller c(width, height, mode);
        c.a.load(code);
        Streams sent;
        const Lines lossy = runPasses(c, width, height, five, sent);
        ASSERT_EQ(lossy.size(), size_t(height));
        EXPECT_NE(lossy, decoded);

        // The re-coded page through the OVRA2 encoder's own pixel decoder, in the page's order.
        std::vector<std::vector<uint32_t>> back;
        std::string error;
        ASSERT_TRUE(Es2DecodeOvra2Page(filesOf(sent, count), {width, height, 4, option, 1, 0xFF}, back, error))
            << error;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t v = wordAt(lossy[size_t(y)], x);
                ASSERT_EQ(back[size_t(y)][size_t(x)], five ? v << 8 | v >> 24 : v) << x << "," << y;
            }
    }
}

TEST(Ovra2SessionCrossTest, FirstGenerationPagesPassTheSessionAndReadBackThroughItsDecoder)
{
    ovratest::Host host;
    for (int32_t width : {7, 61}) {
        SCOPED_TRACE(width);
        const int32_t height = 28;
        ovratest::PageMaker maker(uint32_t(width * 13), false);
        const ovratest::Page page = maker.make(width, height, ovratest::Content::Mixed);
        const std::vector<uint8_t> code =
            ovratest::encodePage(host, page, ovratest::cmyk(), ovratest::typeWord(0), ovratest::Shape::AsMarked);
        ASSERT_FALSE(code.empty());
        Streams streams;
        streams[0] = code;

        Lines decoded;
        ASSERT_TRUE(ovra2test::adapterDecode(streams, width, height, OVRA2_MODE_ONE_STREAM, decoded));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(std::memcmp(decoded[size_t(y)].data() + x * 4, page.at(x, y).value, 4), 0) << x << "," << y;

        ovra2test::Caller c(width, height, OVRA2_MODE_ONE_STREAM);
        c.a.load(streams);
        Streams sent;
        const Lines lossy = runPasses(c, width, height, false, sent);
        ASSERT_EQ(lossy.size(), size_t(height));

        const ovratest::Page back =
            ovratest::decodePage(host, sent[0], ovratest::cmyk(), ovratest::typeWord(0), width, height);
        ASSERT_EQ(back.height, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(std::memcmp(lossy[size_t(y)].data() + x * 4, back.at(x, y).value, 4), 0) << x << "," << y;
    }
}
