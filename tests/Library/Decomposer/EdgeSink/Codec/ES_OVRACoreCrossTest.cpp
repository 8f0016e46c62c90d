// The first-generation single stream of grey and four-component pages without a tag is the
// codec's stream under the version-1 record: pages coded by the first-generation encoder decode
// through the codec's decoder, and the codec's encoder writes what the first-generation decoder
// reads. The first-generation codec, written on its own, referees the codec classes.
#include "OVRA_Core.h"
#include "OvraPages.h"
#include "ovra/OvraCallbacks.h"

using namespace ovratest;

namespace {

// One row drives both codecs: format goes to the codec's helpers, bits to ovra::Info. The two must
// agree, bits being 8 times pixelBytes(format), because the rows compared are cut with pixelBytes.
struct Kind {
    const char* name;
    EsPixelFormat format;
    int32_t bits;
};

const Kind kinds[] = {
    {"grey", grey(), 8},
    {"cmyk", cmyk(), 32},
};

// The version-1 record: grey takes code 8 as its fifth reference, four components background 255.
ovra::Info v1Info(const Kind& k, int32_t width)
{
    ovra::Info info;
    info.set_image(width, 0, k.bits);
    if (k.bits == 8)
        info.set_v1_preset(false);
    else
        info.set_v1_default();
    return info;
}

// Flattens a page into one byte row per line, pixels side by side, with the first `bytes` values
// of each: 7 four-component pixels give 28 bytes. Pixel flags are left out, so the comparisons
// cover values only.
std::vector<std::vector<uint8_t>> linesOf(const Page& page, int32_t bytes)
{
    std::vector<std::vector<uint8_t>> lines;
    for (int32_t y = 0; y < page.height; ++y) {
        std::vector<uint8_t> line;
        for (int32_t x = 0; x < page.width; ++x)
            line.insert(line.end(), page.at(x, y).value, page.at(x, y).value + bytes);
        lines.push_back(line);
    }
    return lines;
}

// Holds a pointer to the rows, which must outlive the encoder's calls. next moves on by one row
// per call and is not checked against the end, so at most lines->size() calls may be made.
struct LineFeed {
    const std::vector<std::vector<uint8_t>>* lines;
    size_t next = 0;
};

int32_t feedLine(uint8_t* buffer, int32_t length, void* user)
{
    LineFeed* f = static_cast<LineFeed*>(user);
    const auto& l = (*f->lines)[f->next++];
    std::memcpy(buffer, l.data(), size_t(length));
    // The answer is the row's own size, not the length asked for; the two agree when a whole line
    // is requested.
    return int32_t(l.size());
}

// Here user is the vector of rows itself, not a LineFeed. Each call appends a copy, so the order
// of calls becomes the order of lines.
int32_t keepLine(uint8_t* buffer, int32_t length, void* user)
{
    static_cast<std::vector<std::vector<uint8_t>>*>(user)->emplace_back(buffer, buffer + length);
    return length;
}

}

TEST(OvraCoreCrossTest, FirstGenerationPagesDecodeThroughTheCodecDecoder)
{
    Host host;
    // Each kind runs 11 cases: five contents at width 1, five at width 7 and one at 4960.
    for (const Kind& k : kinds)
        for (int32_t width : {1, 7, 4960})
            for (Content content : {Content::Text, Content::Image, Content::Mixed, Content::ThinLines, Content::DenseLines}) {
                // A full-width page once, in its mixed form.
                if (width > 1000 && content != Content::Mixed)
                    continue;
                SCOPED_TRACE(::testing::Message() << k.name << " width " << width << " " << contentName(content));
                // The number depends on width and kind but not on content: at width 7 it is 29 for
                // grey and 53 for cmyk.
                PageMaker maker(uint32_t(width * 3 + k.bits), false);
                Page page = maker.make(width, width > 1000 ? 10 : 30, content);
                std::vector<uint8_t> code = encodePage(host, page, k.format, typeWord(0), Shape::AsMarked);
                ASSERT_FALSE(code.empty());

                ovra::Result result;
                ovra::Info info = v1Info(k, width);
                std::vector<std::vector<uint8_t>> lines;
                info.set_result(&result);
                info.set_callbacks(nullptr, nullptr, keepLine, &lines);
                Source source;
                source.bytes = code;
                // Every slot points at the same source, so the single stream is found whichever
                // slot the decoder reads from.
                void* users[ovra::STREAMS] = {&source, &source, &source, &source, &source};
                ovra::CoreDec dec(info);
                ASSERT_TRUE(dec.ok());
                dec.set_code_callbacks(sourceIn, users);
                dec.reset();
                // A failed ASSERT returns from the whole test, so the first bad line also skips
                // the remaining cases.
                for (int32_t y = 0; y < page.height; ++y)
                    ASSERT_GT(dec.decode_line(), 0) << "line " << y;
                EXPECT_EQ(dec.terminate(), 0);
                EXPECT_EQ(result.code, -1);
                // Matching pixels alone would not show bytes left over; the count must equal the
                // whole stream the codec wrote.
                EXPECT_EQ(dec.consumed_all(), int32_t(code.size()));
                EXPECT_EQ(lines, linesOf(page, pixelBytes(k.format)));
            }
}

// The opposite path: the rows go through feedLine into the first-generation encoder, its code
// gathers in one sink, and decodePage turns that into a page to compare with the same rows.
TEST(OvraCoreCrossTest, CodecStreamsDecodeThroughTheFirstGenerationDecoder)
{
    Host host;
    for (const Kind& k : kinds)
        for (int32_t width : {1, 7, 4960})
            for (Content content : {Content::Text, Content::Image, Content::Mixed, Content::ThinLines, Content::DenseLines}) {
                // A full-width page once, in its mixed form.
                if (width > 1000 && content != Content::Mixed)
                    continue;
                SCOPED_TRACE(::testing::Message() << k.name << " width " << width << " " << contentName(content));
                PageMaker maker(uint32_t(width * 5 + k.bits), false);
                Page page = maker.make(width, width > 1000 ? 10 : 30, content);
                const int32_t bytes = pixelBytes(k.format);
                std::vector<std::vector<uint8_t>> lines = linesOf(page, bytes);

                ovra::Result result;
                ovra::Info info = v1Info(k, width);
                LineFeed feed{&lines};
                info.set_result(&result);
                // The input callback takes the first place, while keepLine in the decoding test
                // takes the third; user must match the callback, here a LineFeed.
                info.set_callbacks(feedLine, nullptr, nullptr, &feed);
                Sink sink;
                void* users[ovra::STREAMS] = {&sink, &sink, &sink, &sink, &sink};
                ovra::CoreEnc enc(info);
                ASSERT_TRUE(enc.ok());
                enc.set_code_callbacks(sinkOut, users);
                enc.reset();
                // One encode_line per row keeps feedLine within its rows. A result of 0 passes
                // here, whereas decode_line must give more than 0.
                for (int32_t y = 0; y < page.height; ++y)
                    ASSERT_GE(enc.encode_line(-1, nullptr), 0);
                // The sink is decoded only after terminate has closed the stream.
                ASSERT_GT(enc.terminate(ovra::MARKER_EOI, false), 0);
                ASSERT_EQ(result.code, -1);

                Page back = decodePage(host, sink.bytes, k.format, typeWord(0), width, page.height);
                // Height is checked first because linesOf walks the decoded page's own height, and
                // a short page is clearer as a height mismatch than as differing rows.
                ASSERT_EQ(back.height, page.height);
                EXPECT_EQ(linesOf(back, bytes), lines);
            }
}
