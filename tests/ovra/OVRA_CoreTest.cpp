// The encoder and decoder cores: streams worked out by hand from the token, code-table and slot
// rules, round trips over the parameter record, the ends of truncated and corrupt streams, and
// the work-size estimates against what a counting allocator sees.
#include <unistd.h>

#include <cstdlib>

#include "OvraCoreSupport.h"

using namespace ovra;
using namespace ovratest;

namespace {

std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    return s;
}

// Code words used below (order table 1 unless said): literal 10, run symbol 0 0, symbol 1 110;
// runs 1 00, 2 010, 3 011, 4..5 100+1 bit, 6..9 101+2 bits; residues (error table 1) 1 001,
// 2..3 011+sign+1 bit, 4..7 100+sign+2 bits, 8..15 101+sign+3 bits; the escape 11111 and a
// marker of table 6: 100+4 bits for 0..2, 101+4 bits (marker - 3) for 3..7.
struct HandCase {
    const char* name;
    int32_t width;
    std::vector<int32_t> codes; // reference codes; empty: the defaults 1, 129, 128, 130, 131
    int32_t maxRun;
    Lines lines;
    std::vector<int32_t> markers;
    const char* text; // a text tag before the first line
    std::string bits;
};

const HandCase handCases[] = {
    // Literal 5 against the left margin (0), then slot 0 (code 1) repeats it to the line's end: the
    // run stays pending until termination.
    {"one line", 4, {}, 0, {{5, 5, 5, 5}}, {}, nullptr, "10 100001  0 011  11111 1000010"},
    // Line 2 breaks the pending run (its left margin is 0): run 3 goes out; code 129 (list
    // position 1, adjustment -1: symbol 0) covers lines 2 and 3 as one run of 8.
    {"equal lines", 4, {}, 0, {{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}}, {}, nullptr,
     "10 100001  0 011  0 101 10  11111 1000010"},
    // Maximum run 5 over twelve 7s: runs of 5, 5 (symbol 0 again: adjustment 0 after a maximum
    // run) and a pending 1.
    {"maximum run", 12, {}, 5, {std::vector<uint8_t>(12, 7)}, {}, nullptr,
     "10 100011  0 100 1  0 100 1  0 00  11111 1000010"},
    // Nine literals of residue 1 bring the counter to -9: marker 0, and the pending run of the
    // last unit goes out under order table 2 (run symbol 0 is 10 there), as does the EOI escape.
    {"toggle", 10, {}, 0, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 9}}, {}, nullptr,
     "10 001  10 001  10 001  10 001  10 001  10 001  10 001  10 001  10 001  11111 1000000  10 00  "
     "11111 1000010"},
    // CPY (marker 4) after the line, which emits the pending run first.
    {"CPY", 2, {}, 0, {{3, 3}, {3, 3}}, {MARKER_CPY}, nullptr, "10 011 0 1  0 00  11111 1010001  11111 1000010"},
    // FIL (marker 5) with its byte 0x5A.
    {"FIL", 2, {}, 0, {{3, 3}, {0x5A, 0x5A}}, {5}, nullptr,
     "10 011 0 1  0 00  11111 1010010 01011010  11111 1000010"},
    // Raw line (marker 3): aligned with 1-bits, then the bytes 3 and 200.
    {"raw", 2, {}, 0, {{3, 200}}, {3}, nullptr, "11111 1010000 1111  00000011 11001000  11111 1000010"},
    // Text tag (marker 6): aligned, length 2, "hi"; then the line as in "CPY".
    {"text", 2, {}, 0, {{3, 3}}, {}, "hi", "11111 1010011 1111  00000010 01101000 01101001  10 011 0 1  0 00  "
                                          "11111 1000010"},
    // EOB (marker 7): aligned; the next line sees background lines again and codes alike.
    {"EOB", 2, {}, 0, {{3, 3}, {3, 3}}, {7}, nullptr,
     "10 011 0 1  0 00  11111 1010100 11  10 011 0 1  0 00  11111 1000010"},
    // Code 2 over alternating pixels: literals 1 and 2 (residue 2 = 011 0 0), then the copy from
    // two to the left runs 4 units to the end.
    {"code 2", 6, {2}, 0, {{1, 2, 1, 2, 1, 2}}, {}, nullptr, "10 001  10 011 0 0  0 100 0  11111 1000010"},
    // Code 240: literals X = 10 and Y = 20 (A = 10, B = 20; residue 10 = 101 0 010). A left
    // neighbour 20 (not A) makes the run colour A = 10: one unit, then adjustment 0; the left
    // neighbour 10 (= A) makes it B = 20 for the last two.
    {"code 240", 5, {240}, 0, {{10, 20, 10, 20, 20}}, {}, nullptr,
     "10 101 0 010  10 101 0 010  0 00  0 010  11111 1000010"},
};

const char* lastText = nullptr;
std::vector<uint8_t> textSeen;
void keepText(const uint8_t* text, int32_t length)
{
    textSeen.assign(text, text + length);
}

Info handInfo(const HandCase& c)
{
    Info info = greyInfo(c.width);
    if (!c.codes.empty())
        info.set_ref_codes(c.codes);
    if (c.maxRun)
        info.set_max_run(c.maxRun);
    return info;
}

}

TEST(CoreHandWorkedTest, OneGreyLineIsALiteralARunAndEoi)
{
    Result r;
    Info info = greyInfo(4);
    Coded c = encodeLines(info, {{5, 5, 5, 5}}, r);
    EXPECT_EQ(hex(c.streams[0]), "A1 3F C2 ");
    EXPECT_EQ(c.total, 3);
    // Marker table 5 codes EOI as 111, as the first-generation stream does.
    info.set_tables(1, 1, 5);
    c = encodeLines(info, {{5, 5, 5, 5}}, r);
    EXPECT_EQ(hex(c.streams[0]), "A1 3F FF ");
}

TEST(CoreHandWorkedTest, StreamsAreTheHandWorkedBitsAndDecodeBack)
{
    for (const HandCase& hc : handCases) {
        SCOPED_TRACE(hc.name);
        Result r;
        Info info = handInfo(hc);
        Coded coded;
        if (hc.text) {
            // A text tag before the first line, then the lines as usual.
            EncoderRig rig(info, hc.lines);
            ASSERT_TRUE(rig.enc->ok());
            rig.enc->insert_marker(MARKER_TEXT, hc.text);
            for (size_t y = 0; y < hc.lines.size(); ++y)
                ASSERT_GT(rig.enc->encode_line(-1, nullptr), 0);
            coded.total = rig.enc->terminate(MARKER_EOI, false);
            coded.streams[0] = rig.sink.bytes;
            r = rig.result;
        } else {
            coded = encodeLines(info, hc.lines, r, hc.markers);
        }
        EXPECT_EQ(r.code, -1);
        EXPECT_EQ(hex(coded.streams[0]), hex(bytesOf(hc.bits)));
        EXPECT_EQ(coded.total, int32_t(coded.streams[0].size()));

        DecoderRig d(handInfo(hc), coded.streams[0]);
        ASSERT_TRUE(d.dec->ok());
        d.dec->set_text_callback(keepText);
        textSeen.clear();
        for (size_t y = 0; y < hc.lines.size(); ++y)
            ASSERT_GT(d.dec->decode_line(), 0) << y;
        EXPECT_EQ(d.dec->terminate(), 0);
        EXPECT_EQ(d.result.code, -1);
        EXPECT_EQ(d.sink.lines, hc.lines);
        if (hc.text) {
            EXPECT_EQ(std::string(textSeen.begin(), textSeen.end()), hc.text);
        }
    }
    (void)lastText;
}

// ---------------------------------------------------------------------------------------------
// Round trips

namespace {

struct Setting {
    int32_t bits;
    int32_t tagBits;
    int32_t tagPosition;
};

const Setting settings[] = {
    {1, 0, 0}, {2, 0, 0}, {4, 0, 0}, {8, 0, 0}, {16, 0, 0}, {24, 0, 0}, {32, 0, 0},
    {8, 2, 1}, {8, 1, 0}, {16, 3, 0}, {24, 2, 1}, {32, 3, 1}, {32, 1, 0},
};

void expectRoundTrip(const Info& info, const Lines& lines, const std::string& what)
{
    SCOPED_TRACE(what);
    Result r;
    Coded coded = encodeLines(info, lines, r);
    ASSERT_EQ(r.code, -1);
    int32_t sum = 0;
    for (const auto& s : coded.streams)
        sum += int32_t(s.size());
    EXPECT_EQ(coded.total, sum);
    if (!info.multi_stream) {
        for (int32_t s = 1; s < STREAMS; ++s) {
            EXPECT_TRUE(coded.streams[s].empty());
        }
    }
    Result dr;
    Lines back = decodeLines(info, coded, int32_t(lines.size()), dr);
    EXPECT_EQ(dr.code, -1);
    ASSERT_EQ(back.size(), lines.size());
    for (size_t y = 0; y < lines.size(); ++y)
        ASSERT_EQ(back[y], lines[y]) << "line " << y;
}

}

TEST(CoreRoundTripTest, EveryDepthTagPredictorTableAndStreamCountComesBack)
{
    int32_t turn = 0;
    for (const Setting& s : settings)
        for (int32_t width : {1, 7, 4960})
            for (Kind kind : {Kind::Flat, Kind::Text, Kind::Noisy, Kind::Mixed}) {
                ++turn;
                Info info;
                info.set_image(width, 0, s.bits);
                info.set_tag(s.tagBits, s.tagPosition);
                // Predictors, tables and stream count change from case to case.
                info.set_predictors(1 + turn % 3, 1 + (turn / 3) % 3);
                info.set_tables(1 + turn % 2, 1 + turn % 4, 6);
                if (turn % 2)
                    info.set_multi_stream();
                info.set_background(uint8_t(turn * 37), uint8_t(turn % 2));
                if (turn % 5 == 0) {
                    const int32_t codes[] = {1, 130, 2, 240, 128};
                    info.set_ref_codes(codes);
                    info.set_differ(2);
                } else if (turn % 5 == 2) {
                    // The fixed background line, far copies and a slot without reference.
                    const int32_t codes[] = {241, 129, 32, 131, 255};
                    info.set_ref_codes(codes);
                    info.set_differ(3);
                }
                const int32_t height = width > 1000 ? 5 : 24;
                Lines lines = makeImage(kind, info.source_line_bytes(), height, uint32_t(turn));
                maskTags(lines, info);
                expectRoundTrip(info, lines,
                                std::to_string(s.bits) + " bits tag " + std::to_string(s.tagBits) + "/" +
                                    std::to_string(s.tagPosition) + " width " + std::to_string(width) + " " +
                                    kindName(kind) + " case " + std::to_string(turn));
            }
}

TEST(CoreRoundTripTest, MarkerTableFiveAndLongRunsComeBack)
{
    // Run table 1 up to 17057 across many narrow lines, run table 2 up to 1040.
    for (int32_t runTable : {1, 2}) {
        Info info = greyInfo(3);
        info.set_tables(runTable, 1, 5);
        Lines lines = makeImage(Kind::Flat, 3, 40, 1);
        lines.insert(lines.end(), 7000, std::vector<uint8_t>(3, 9));
        expectRoundTrip(info, lines, "run table " + std::to_string(runTable));
    }
}

TEST(CoreRoundTripTest, LineMarkersComeBack)
{
    // Lines of the mixed kind with every positional marker the encoder takes.
    Info info = greyInfo(50);
    Lines lines = makeImage(Kind::Mixed, 50, 30, 5);
    std::vector<int32_t> markers(lines.size(), -1);
    markers[2] = MARKER_RESET;
    markers[5] = MARKER_CPY;
    lines[6] = lines[5];
    markers[9] = MARKER_FIL;
    lines[10] = std::vector<uint8_t>(50, 0x5A);
    markers[12] = MARKER_RAW;
    markers[15] = MARKER_EOB;
    Result r;
    Coded coded = encodeLines(info, lines, r, markers);
    ASSERT_EQ(r.code, -1);
    Result dr;
    Lines back = decodeLines(info, coded, int32_t(lines.size()), dr);
    ASSERT_EQ(back.size(), lines.size());
    for (size_t y = 0; y < lines.size(); ++y)
        EXPECT_TRUE(back[y] == lines[y]) << "line " << y;
    // Ended by EOB: the lines come back; the band's end is no image end.
    coded = encodeLines(info, lines, r, markers, MARKER_EOB);
    ASSERT_EQ(r.code, -1);
    EXPECT_EQ(decodeLines(info, coded, int32_t(lines.size()), dr, nullptr, false), lines);
}

namespace {

// What the decoder must give back when its units equal the encoder's: the encoder's coded units
// written out through an output image buffer.
Lines throughUnits(const Info& base, const Lines& lines)
{
    Info enc = base;
    LineSource source{&lines};
    enc.set_callbacks(lineIn, nullptr, nullptr, &source);
    enc.set_unit(true);
    enc.normalize_ovra_info();
    Info dec = base;
    LineSink sink;
    dec.set_callbacks(nullptr, nullptr, lineOut, &sink);
    dec.set_unit(false);
    dec.normalize_ovra_info();
    InImageBuffer in(enc);
    OutImageBuffer out(dec);
    const int32_t vs = base.bprm.v_sampling;
    for (size_t y = 0; y < lines.size(); y += size_t(vs)) {
        in.read_line(0);
        if (vs == 2)
            y + 1 < lines.size() ? in.read_line(1) : in.read_line(-1);
        for (int32_t i = 0; i < enc.samples; ++i)
            std::memcpy(out.current() + i * dec.ncomp, in.current() + i * enc.unit, size_t(dec.ncomp));
        out.write_line(vs == 2 ? 1 : 0);
        if (vs == 2 && y + 1 < lines.size())
            out.write_line(0);
    }
    return sink.lines;
}

}

TEST(CoreRoundTripTest, SampledAndTransformedUnitsComeBackAsTheEncoderMadeThem)
{
    struct Case {
        int32_t bits, h, v, arrangement, transform, tagBits;
    };
    const Case cases[] = {
        {8, 2, 1, 0, 0, 0},  {8, 1, 2, 0, 0, 0},  {16, 2, 2, 0, 0, 1}, {32, 2, 2, 0, 0, 0},
        {24, 1, 1, 1, 1, 0}, {24, 1, 1, 2, 2, 1}, {24, 2, 1, 1, 1, 2}, {24, 2, 1, 2, 2, 0}, {24, 1, 2, 1, 1, 0},
        {24, 1, 2, 2, 2, 3}, {24, 2, 2, 1, 1, 0}, {24, 2, 2, 2, 1, 1},
    };
    for (const Case& c : cases)
        for (int32_t width : {7, 300})
            for (int32_t height : {9, 10}) {
                Info info;
                info.set_image(width, 0, c.bits);
                info.set_tag(c.tagBits, 1);
                info.set_sampling(c.h, c.v);
                info.set_arrangement(c.arrangement);
                info.set_color_transform(c.transform);
                Lines lines = makeImage(Kind::Mixed, info.source_line_bytes(), height, uint32_t(width + c.bits));
                maskTags(lines, info);
                SCOPED_TRACE(::testing::Message() << "pattern " << info.sample_pattern() << " transform "
                                                  << c.transform << " width " << width << " height " << height);
                Result r;
                Coded coded = encodeLines(info, lines, r);
                ASSERT_EQ(r.code, -1);
                Result dr;
                Lines back = decodeLines(info, coded, height, dr);
                EXPECT_EQ(dr.code, -1);
                EXPECT_EQ(back, throughUnits(info, lines));
            }
}

// ---------------------------------------------------------------------------------------------
// Encoder calls and refusals

TEST(CoreEncoderTest, CpyAfterTheFirstLineOfAPairIsRefusedAndTheCounterStays)
{
    Info info = greyInfo(8);
    info.set_sampling(1, 2);
    Lines lines = makeImage(Kind::Text, 8, 4, 3);
    EncoderRig rig(info, lines);
    CoreEnc& enc = *rig.enc;
    Result& r = rig.result;
    ASSERT_TRUE(enc.ok());
    EXPECT_EQ(enc.encode_line(MARKER_CPY, nullptr), -1);
    EXPECT_EQ(r.code, ENC_CPY_MIDLINE);
    EXPECT_EQ(enc.lines(), 0);
    uint8_t fill = 1;
    r.clear();
    EXPECT_EQ(enc.encode_line(MARKER_FIL, &fill), -1);
    EXPECT_EQ(r.code, ENC_FIL_MIDLINE);
    EXPECT_EQ(enc.lines(), 0);
    r.clear();
    EXPECT_EQ(enc.encode_line(MARKER_EOI, nullptr), -1);
    EXPECT_EQ(r.code, ENC_BAD_MARKER);
    EXPECT_EQ(enc.lines(), 0);
    r.clear();
    enc.insert_marker(MARKER_CPY, "x");
    EXPECT_EQ(r.code, ENC_INSERT_BAD_MARKER);
}

TEST(CoreEncoderTest, TerminatingWithAnotherMarkerIsRefusedAfterTheCompletionLine)
{
    Info info = greyInfo(8);
    info.set_sampling(1, 2);
    Lines lines = makeImage(Kind::Noisy, 8, 3, 3);
    EncoderRig rig(info, lines);
    ASSERT_TRUE(rig.enc->ok());
    for (int32_t y = 0; y < 3; ++y)
        ASSERT_GE(rig.enc->encode_line(-1, nullptr), 0);
    EXPECT_EQ(rig.enc->terminate(5, false), -1);
    EXPECT_EQ(rig.result.code, ENC_TERMINATE_BAD_MARKER);
    EXPECT_EQ(rig.enc->lines(), 4);
}

TEST(CoreEncoderTest, OddHeightUnderVerticalSamplingIsCompletedByARepeat)
{
    for (bool raw : {false, true}) {
        Info info = greyInfo(20);
        info.set_sampling(2, 2);
        Lines lines = makeImage(Kind::Mixed, 20, 7, 9);
        EncoderRig rig(info, lines);
        ASSERT_TRUE(rig.enc->ok());
        for (int32_t y = 0; y < 7; ++y)
            ASSERT_GE(rig.enc->encode_line(-1, nullptr), 0);
        Coded coded;
        coded.total = rig.enc->terminate(MARKER_EOI, raw);
        coded.streams[0] = rig.sink.bytes;
        EXPECT_EQ(rig.result.code, -1);
        EXPECT_EQ(rig.source.next, 7u); // the repeat reads nothing
        Result dr;
        EXPECT_EQ(decodeLines(info, coded, 7, dr), throughUnits(info, lines)) << raw;
    }
}

// ---------------------------------------------------------------------------------------------
// Mends

TEST(CoreMendTest, ARunSymbolNamingASixthSlotStopsTheLine)
{
    // Literal 5, run of slot 0 (length 1: adjustment -1), then run symbol 4 (11110) with length 1:
    // position 4 - (-1) = 5 of five; a run of 5 would end the line.
    DecoderRig d(greyInfo(8), bytesOf("10 100001  0 00  11110 00  0 100 1"));
    EXPECT_EQ(d.dec->decode_line(), -1);
    EXPECT_EQ(d.result.code, -1); // a failed line clears the record
    EXPECT_TRUE(d.sink.lines.empty());
}

TEST(CoreMendTest, ATruncatedStreamEndsWithAFailureInsteadOfEmptyRows)
{
    // Under marker table 6 the ones past the end would read as escapes and marker 0 forever:
    // each case runs in a child that an alarm ends, so a reader that never stops fails the test.
    Info info = greyInfo(4);
    Result r;
    Coded full = encodeLines(info, {{5, 5, 5, 5}}, r);
    ASSERT_EQ(hex(full.streams[0]), "A1 3F C2 ");
    // The line's tokens are whole; the EOI is not.
    EXPECT_EXIT(
        {
            alarm(5);
            DecoderRig d(info, {0xA1, 0x3F});
            const bool line = d.dec->decode_line() > 0;
            const bool end = d.dec->terminate() == -1 && d.result.code == READ_NO_BYTE;
            std::exit(line && end ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The line itself is cut.
    EXPECT_EXIT(
        {
            alarm(5);
            DecoderRig d(info, {0xA1});
            std::exit(d.dec->decode_line() == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CoreMendTest, ABlankBandCodedAsEmptyStreamsDecodesAsBackground)
{
    Info info = greyInfo(16);
    info.set_background(200, 0);
    Lines blank(5, std::vector<uint8_t>(16, 200));
    for (bool multi : {false, true}) {
        Info i = info;
        if (multi)
            i.set_multi_stream();
        Result r;
        Coded coded = encodeLines(i, blank, r);
        EXPECT_EQ(coded.total, 0);
        for (const auto& s : coded.streams)
            EXPECT_TRUE(s.empty());
        Result dr;
        int32_t end = -1;
        EXPECT_EQ(decodeLines(i, coded, 5, dr, &end), blank);
        EXPECT_EQ(end, 0);
    }
    // With a recently-used-colour slot the run's colour cannot be known.
    const int32_t codes[] = {240, 1, 129};
    info.set_ref_codes(codes);
    DecoderRig d(info, {});
    EXPECT_EQ(d.dec->decode_line(), -1);
    EXPECT_TRUE(d.sink.lines.empty());
}

// ---------------------------------------------------------------------------------------------
// Truncated and corrupt streams, read-ahead

TEST(CoreDecoderTest, TerminateReturnsTheReadAheadAndHandsItBack)
{
    Info info = greyInfo(64);
    Lines lines = makeImage(Kind::Mixed, 64, 20, 4);
    Result r;
    Coded coded = encodeLines(info, lines, r);
    const std::vector<uint8_t> tail = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    std::vector<uint8_t> bytes = coded.streams[0];
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    DecoderRig d(info, bytes);
    for (size_t y = 0; y < lines.size(); ++y)
        ASSERT_GT(d.dec->decode_line(), 0);
    EXPECT_EQ(d.dec->terminate(), int32_t(tail.size()));
    EXPECT_EQ(d.dec->consumed_all(), int32_t(coded.streams[0].size()));
    uint8_t back[16] = {};
    ASSERT_EQ(d.dec->hand_back(back), int32_t(tail.size()));
    EXPECT_EQ(std::vector<uint8_t>(back, back + tail.size()), tail);
    EXPECT_EQ(d.sink.lines, lines);
}

TEST(CoreDecoderTest, TruncatedAndCorruptStreamsEndWithAFailure)
{
    for (bool multi : {false, true}) {
        Info info;
        info.set_image(40, 0, 32);
        if (multi)
            info.set_multi_stream();
        Lines lines = makeImage(Kind::Mixed, info.source_line_bytes(), 12, 8);
        Result r;
        Coded coded = encodeLines(info, lines, r);
        std::mt19937 rng(17);
        for (int32_t trial = 0; trial < 300; ++trial) {
            Coded bad = coded;
            std::vector<uint8_t>& s = bad.streams[rng() % (multi ? 5 : 1)];
            if (s.empty())
                continue;
            if (trial % 3 == 0)
                s.resize(rng() % s.size());
            else
                for (int32_t k = 0; k < 1 + trial % 4; ++k)
                    s[rng() % s.size()] ^= uint8_t(1 + rng() % 255);
            Result dr;
            int32_t end = 0;
            Lines back = decodeLines(info, bad, 12, dr, &end);
            // Either a failure, or every line and a clean end.
            if (!back.empty()) {
                EXPECT_EQ(back.size(), lines.size());
                EXPECT_GE(end, 0);
            }
        }
    }
}

TEST(CoreDecoderTest, MarkerFailuresAreRecorded)
{
    struct Case {
        const char* bits;
        int32_t result;
    };
    // Marker 1 after a literal (position 1) and marker 9 (100 1001) fail the line (-1, record
    // cleared); EOI at position 0 of a line answers 0 and keeps code 32.
    const Case cases[] = {
        {"10 001  11111 1000001", -1},
        {"11111 1001001", -1},
        {"11111 1000010", 0},
    };
    for (const Case& c : cases) {
        DecoderRig d(greyInfo(4), bytesOf(c.bits));
        EXPECT_EQ(d.dec->decode_line(), c.result) << c.bits;
        EXPECT_EQ(d.result.code, c.result == 0 ? DEC_EARLY_EOI : -1) << c.bits;
    }
    // No EOI at the end: a literal where the terminating markers stand.
    DecoderRig d(greyInfo(1), bytesOf("10 001  10 001"));
    EXPECT_GT(d.dec->decode_line(), 0);
    EXPECT_EQ(d.dec->terminate(), -1);
    EXPECT_EQ(d.result.code, DEC_NO_EOI);
    // The positional and unknown markers as feed_marker records them.
    d.result.clear();
    EXPECT_EQ(d.dec->feed_marker(MARKER_CPY, 1), -1);
    EXPECT_EQ(d.result.code, DEC_BAD_MARKER_POSITION);
    EXPECT_EQ(d.dec->feed_marker(9, 0), -1);
    EXPECT_EQ(d.result.code, DEC_UNKNOWN_MARKER);
    EXPECT_EQ(d.dec->feed_marker(MARKER_EOI, 0), -1);
    EXPECT_EQ(d.result.code, DEC_EARLY_EOI);
}

// ---------------------------------------------------------------------------------------------
// Work sizes

namespace {

struct Counter {
    int64_t total = 0;
    int32_t blocks = 0;
};

void* countingAlloc(int32_t size, void* user)
{
    Counter* c = static_cast<Counter*>(user);
    c->total += (size + 3) / 4 * 4;
    ++c->blocks;
    return std::malloc(size_t(size));
}

void countingRelease(void* block, void*)
{
    std::free(block);
}

}

TEST(CoreWorkSizeTest, EstimatesEqualWhatTheCoresAllocate)
{
    for (int32_t width : {1, 7, 4960})
        for (int32_t bits : {1, 8, 24, 32})
            for (bool multi : {false, true}) {
                for (bool encoder : {true, false}) {
                    Counter counter;
                    Allocator a{countingAlloc, &counter, countingRelease, nullptr};
                    Result r;
                    Info info;
                    info.set_image(width, 0, bits);
                    if (multi)
                        info.set_multi_stream();
                    info.set_allocator(&a);
                    info.set_result(&r);
                    const WorkSizeQuery q{width, bits, 0, true, false, multi, 4};
                    int32_t expected;
                    if (encoder) {
                        CoreEnc* core = create<CoreEnc>(&a, info);
                        ASSERT_TRUE(core && core->ok());
                        destroy(&a, core);
                        expected = CoreEnc::work_size(q);
                    } else {
                        CoreDec* core = create<CoreDec>(&a, info);
                        ASSERT_TRUE(core && core->ok());
                        destroy(&a, core);
                        expected = CoreDec::work_size(q);
                    }
                    EXPECT_EQ(counter.total, expected)
                        << (encoder ? "encoder" : "decoder") << " width " << width << " bits " << bits
                        << (multi ? " five streams" : " one stream");
                }
            }
}

TEST(CoreWorkSizeTest, FailedAllocationsLeaveNothingHeld)
{
    // Every allocation of a construction refused in turn: the core is not usable, gives back all
    // it took, and the failure is recorded.
    for (bool encoder : {true, false})
        for (int32_t n = 0; n < 20; ++n) {
            RefusingAllocator refuser{.refuseAt = n};
            Allocator a{RefusingAllocator::alloc, &refuser, RefusingAllocator::release, &refuser};
            Result r;
            Info info = greyInfo(32);
            info.set_multi_stream();
            info.set_allocator(&a);
            info.set_result(&r);
            bool ok;
            if (encoder) {
                CoreEnc core(info);
                ok = core.ok();
            } else {
                CoreDec core(info);
                ok = core.ok();
            }
            EXPECT_EQ(refuser.live, 0) << (encoder ? "encoder " : "decoder ") << n;
            if (ok)
                break;
            EXPECT_NE(r.code, -1) << n;
        }
}
