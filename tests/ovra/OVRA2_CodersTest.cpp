// The coder adapters in both modes: what they read and write against pages coded by the
// encoder core with the record of every OVRA2 stream (four-byte pixels on a fill of 255), and
// the byte counts they report per stream.
#include <gtest/gtest.h>

#include "OVRA2_Coders.h"
#include "Ovra2SessionSupport.h"

using namespace ovra2test;

TEST(Ovra2AdapterTest, PagesCodedOnAFillOf255DecodeToTheirPixels)
{
    const int32_t width = 33;
    const int32_t height = 10;
    const Page page = makePage(width, height, 4);
    for (const ModeCase& m : modes) {
        SCOPED_TRACE(m.five ? "five streams" : "one stream");
        const Ovra2CoderOps* ops = Ovra2CoderOpsOf(m.mode);
        ASSERT_NE(ops, nullptr);
        StreamSet in;
        in.load(encodeLines(page.lines(), width, m.five));
        Ovra2DecoderAdapter* d = ops->CreateDecoder(0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(d, nullptr);
        // A chunk of 60 lines exceeds the page's 10, so the whole page arrives as one chunk and
        // the line count reported is the page height.
        Ovra2DecoderSetChunk(d, 60);
        Ovra2DecoderSetGeometry(d, width, height, 32);
        ASSERT_EQ(ops->StartDecoderChunk(d, readMem, in.records), 0);
        EXPECT_EQ(ops->GetChunkLines(d), height);
        const Lines expected = page.lines();
        std::vector<uint8_t> line(size_t(width) * 4);
        for (int32_t y = 0; y < height; ++y) {
            // The first line has its own entry point. Later lines pass null where the encoder test
            // passes the previous line, and must still decode correctly.
            ASSERT_EQ(y == 0 ? ops->DecodeFirstLine(d, line.data()) : ops->DecodeLine(d, line.data(), nullptr), 0);
            EXPECT_EQ(line, expected[size_t(y)]) << "line " << y;
        }
        EXPECT_EQ(ops->EndDecoder(d), 0);
        EXPECT_EQ(ops->GetDecoderBytes(d), in.size());
        for (int32_t i = 0; i < OVRA2_STREAMS; ++i) {
            // With five streams each is counted on its own; with one, the whole size is reported
            // under stream 0 and the others stay at 0.
            const int32_t bytes = m.five ? int32_t(in.streams[i].bytes.size()) : i == 0 ? int32_t(in.size()) : 0;
            EXPECT_EQ(ops->GetDecoderStreamBytes(d, i), bytes) << i;
            EXPECT_EQ(ops->GetDecoderReadAhead(d, i), 0) << i;
        }
        // The page is delivered: a chunk of 0 lines, until the geometry re-arms it.
        EXPECT_EQ(ops->StartDecoderChunk(d, readMem, in.records), 0);
        EXPECT_EQ(ops->GetChunkLines(d), 0);
        Ovra2DecoderSetGeometry(d, width, height, 32);
        // The reader's records stand at their end after the first pass, so they must go back to
        // the start as well as the geometry being set again.
        in.rewind();
        ASSERT_EQ(ops->StartDecoderChunk(d, readMem, in.records), 0);
        EXPECT_EQ(ops->GetChunkLines(d), height);
        ASSERT_EQ(ops->DecodeLine(d, line.data(), nullptr), 0);
        EXPECT_EQ(line, expected[0]);
        ops->DestroyDecoder(d);
    }
}

TEST(Ovra2AdapterTest, CandidatesWriteWhatTheCoreReadsAndCountEveryStream)
{
    const int32_t width = 33;
    const int32_t height = 10;
    const Page page = makePage(width, height, 8);
    const Lines lines = page.lines();
    for (const ModeCase& m : modes) {
        SCOPED_TRACE(m.five ? "five streams" : "one stream");
        const Ovra2CoderOps* ops = Ovra2CoderOpsOf(m.mode);
        Ovra2EncoderAdapter* e = ops->CreateEncoder(width, height, 32, 1, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(ops->CheckEncoder(e), 0);
        // Two bands go through one encoder, each into fresh streams that are decoded alone. The
        // second therefore fails if it leans on lines of the first, or if the byte counts carry
        // over.
        for (int32_t band = 0; band < 2; ++band) {
            StreamSet out;
            ASSERT_EQ(ops->StartEncoderBand(e, writeMem, out.records, height), 0);
            for (int32_t y = 0; y < height; ++y)
                ASSERT_EQ(y == 0 ? ops->EncodeFirstLine(e, lines[0].data())
                                 : ops->EncodeLine(e, lines[size_t(y)].data(), lines[size_t(y - 1)].data()),
                          0);
            ASSERT_EQ(ops->EndEncoder(e), 0);
            Lines back;
            ASSERT_TRUE(decodeLines(out.bytes(), width, height, m.five, back));
            EXPECT_EQ(back, lines) << "band " << band;
            EXPECT_EQ(ops->GetEncoderBytes(e), out.size());
            int64_t sum = 0;
            for (int32_t i = 0; i < OVRA2_STREAMS; ++i) {
                const int32_t bytes = ops->GetEncoderStreamBytes(e, i);
                EXPECT_EQ(bytes, m.five ? int32_t(out.streams[i].bytes.size()) : i == 0 ? int32_t(out.size()) : 0);
                sum += bytes;
            }
            // The per-stream counts must add up to the total in both modes, so no byte is missed
            // or counted twice.
            EXPECT_EQ(sum, out.size());
        }
        // A band given no line writes nothing when it ends.
        StreamSet none;
        // Three lines are announced and none is given. Ending the band must still succeed, without
        // a single call to the writer.
        ASSERT_EQ(ops->StartEncoderBand(e, writeMem, none.records, 3), 0);
        EXPECT_EQ(ops->EndEncoder(e), 0);
        EXPECT_EQ(none.size(), 0);
        EXPECT_EQ(none.calls(), 0);
        ops->DestroyEncoder(e);
    }
    // Values that name no mode get a null table, so callers have to check before using it.
    EXPECT_EQ(Ovra2CoderOpsOf(0), nullptr);
    EXPECT_EQ(Ovra2CoderOpsOf(3), nullptr);
}
