// The replay of stored pages on the recording decomposer. Every stream here was worked out by
// hand from the command layouts: opcodes are their two ASCII letters, operands big-endian, floats
// their IEEE single bits (1.0 = 3F800000, 2.0 = 40000000, 2.5 = 40200000, 0.5 = 3F000000,
// 1.5 = 3FC00000, 3 = 40400000, 4 = 40800000, 5 = 40A00000, 6 = 40C00000, 10 = 41200000,
// 20 = 41A00000, 100 = 42C80000, 200 = 43480000, 40000 = 471C4000, -1 = BF800000,
// -2.5 = C0200000, -3 = C0400000).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReplayFixture.h"
#include "rec_StoreReader.h"

namespace {

constexpr const char* kSixFloats = "3F800000 40000000 40400000 40800000 40A00000 40C00000"; // 1 .. 6
constexpr const char* kFiveFloats = "3F800000 40000000 40400000 40800000 40A00000";         // 1 .. 5

struct StreamRow {
    const char* what;
    std::string bytes;
    int result;
    std::vector<std::string> lines;
};

// Texts of bytes one after the other.
std::string joined(const char* a, const char* b = "", const char* c = "")
{
    return std::string(a) + " " + b + " " + c;
}

class ReplayStreamTest : public ReplayTest {
protected:
    void expectRows(const std::vector<StreamRow>& rows)
    {
        for (const StreamRow& row : rows) {
            SCOPED_TRACE(row.what);
            Recorder::get().clear();
            EXPECT_EQ(replay(row.bytes), row.result);
            EXPECT_EQ(lines(), row.lines);
        }
    }
};

}

TEST_F(ReplayStreamTest, EveryRecordedCommandDrawsThroughItsWrapper)
{
    const std::vector<StreamRow> rows = {
        {"Aa axis", hx(joined("'Aa' 3F800000 00000000 00000000 BF800000 41200000 41A00000")), 0,
         {"HB_SetAxis 1 0 0 -1 10 20"}},
        {"AB clip: 16-bit values sign-extended", hx("'AB' 0001 FFFE 0064 00C8"), 0,
         {"HB_SetRectangleClip 1 1 -2 100 200"}},
        {"Ab clip: floats truncated", hx("'Ab' 3FC00000 C0200000 471C4000 42C80000"), 0,
         {"HB_SetRectangleClip 1 1 -2 40000 100"}},
        {"AC path clip", hx("'AC'"), 0, {"HB_ClipPath 2"}},
        {"AD width", hx("'AD' 0003"), 0, {"HB_SetLineWidth 3"}},
        {"Ad width", hx("'Ad' 40200000"), 0, {"HB_SetLineWidth 2.5"}},
        {"AE cap", hx("'AE' 02"), 0, {"HB_SetLineCap 2"}},
        {"AF join", hx("'AF' 03"), 0, {"HB_SetLineJoin 3"}},
        {"AG miter", hx("'AG' 0A"), 0, {"HB_SetMiterLimit 10"}},
        {"Ag miter", hx("'Ag' 43480000"), 0, {"HB_SetMiterLimit 200"}},
        {"AH solid: the type alone", hx("'AH' 01"), 0, {"HB_SetLineType 1 0 0 null"}},
        {"AH dashes: start 3, two lengths", hx("'AH' 06 0003 02 0004 0005"), 0, {"HB_SetLineType 6 3 2 4,5"}},
        {"Ah dashes as floats", hx("'Ah' 06 3F000000 01 40200000"), 0, {"HB_SetLineType 6 0.5 1 2.5"}},
        {"AI adjust stroke", hx("'AI' 01"), 0, {"HB_AdjustStroke 1"}},
        {"AJ fill mode", hx("'AJ' 02"), 0, {"HB_SetFillMode 2"}},
        {"AK draw mode", hx("'AK' 03"), 0, {"HB_SetDrawMode 3"}},
        {"AL rop", hx("'AL' 01 000000CC"), 0, {"HB_SetRopMode 1 204"}},
        {"AM RGB", hx("'AM' 02 04 FF 80 00"), 0, {"HB_SetSolidColor 2 4 ff8000"}},
        {"AM grey", hx("'AM' 02 03 80"), 0, {"HB_SetSolidColor 2 3 80"}},
        // Polarity 1 and hatch 3 packed as 0x13; transparency 2, background grey 0x40.
        {"AN hatch", hx("'AN' 0005 FFFA 01 04 102030 13 02 03 40"), 0,
         {"HB_SetHatchPattern 5 -6 1 4 3 1 102030 40 2 3"}},
        {"An hatch: the start truncated", hx("'An' 40200000 C0200000 01 03 80 21 01 04 AABBCC"), 0,
         {"HB_SetHatchPattern 2 -2 1 3 4 2 80 aabbcc 1 1"}},
        // Width 8, height 2: one byte a row.
        {"AO mask pattern with its background", hx("'AO' 0001 0002 01 03 40 01 0008 0002 FF00 02 04 010203"), 0,
         {"HB_SetMaskPattern 1 2 1 3 4 1 40 010203 2 8 2 ff"}},
        {"Ao mask pattern", hx("'Ao' 3F800000 C0400000 02 04 112233 01 0009 0001 8080 01 03 7F"), 0,
         {"HB_SetMaskPattern 1 -3 2 4 3 1 112233 7f 1 9 1 80"}},
        {"AP raster pattern", hx("'AP' 0001 0002 01 04 18 0001 0001 01 00000003 AABBCC"), 0,
         {"HB_SetRasterPattern 1 2 1 4 24 1 1 1 3 aa"}},
        {"AR", hx("'AR'"), 0, {"HB_InitClip"}},
        {"BA BC BD", hx("'BA' 'BC' 'BD'"), 0, {"HB_InitPath", "HB_ClosePath", "HB_DrawPath 0"}},
        {"BB move", hx("'BB' FFFF 0002"), 0, {"HB_MovePoint -1 2"}},
        {"Bb move", hx("'Bb' 3F000000 40200000"), 0, {"HB_MovePoint 0.5 2.5"}},
        {"BP two points", hx("'BP' 0002 0001 0002 FFFD 0004"), 0, {"HB_AddLinePath 2 1,2,-3,4"}},
        {"Bp one point", hx("'Bp' 0001 3F000000 3FC00000"), 0, {"HB_AddLinePath 1 0.5,1.5"}},
        {"Bu one segment", hx(joined("'Bu' 0001", kSixFloats)), 0, {"HB_AddBezierPath 1 1,2,3,4,5,6"}},
        {"CG rectangle", hx("'CG' 0001 FFFE 0003 0004"), 0, {"HB_DrawRectangle 1 -2 3 4 1"}},
        {"Cg rectangle", hx("'Cg' 3F000000 3FC00000 40200000 41200000"), 0, {"HB_DrawRectangle 0.5 1.5 2.5 10 1"}},
        {"Cc ellipse arc", hx(joined("'Cc'", kSixFloats)), 0, {"HB_DrawEllipseArc 1 2 3 4 5 6"}},
        // x 1, y 2, 8 x 2, polarity 0, the unit matrix, two mask bytes.
        {"Cp image mask",
         hx("'Cp' 3F800000 40000000 0008 0002 00 3F800000 00000000 00000000 3F800000 00000000 00000000 00000002 0FF0"),
         0, {"HB_DrawImageMask 1 2 1 0 0 1 0 0 8 2 0 2 0ff0"}},
        // 2 x 1 with a mask (polarity 1, one byte), space 10 with two palette bytes, order 1,
        // depth 1, no compression, one image byte: mask byte 80 then image byte 40.
        {"Cq with mask and palette",
         hx("'Cq' 00000000 00000000 3F800000 00000000 00000000 3F800000 00000000 00000000 0002 0001 "
            "02 01 00000001 02 0A 01 0002 0002 00FF 01 01 01 00000001 80 40"),
         0, {"HB_DrawImage 0 0 1 0 0 1 0 0 2 1 1 1 1 1 10 1 2 2 00ff 1 1 1 1 80 40 1 nofile"}},
        // An RGB image carries no depth, palette count or palette; its empty mask lies at the
        // start of the data, as the immediate path gives it.
        {"Cq RGB without mask",
         hx("'Cq' 00000000 00000000 3F800000 00000000 00000000 3F800000 00000000 00000000 0001 0001 "
            "01 02 04 01 18 01 00000003 102030"),
         0, {"HB_DrawImage 0 0 1 0 0 1 0 0 1 1 0 0 0 1 4 0 0 0 null 1 24 1 3 - 102030 0 nofile"}},
        // x 1, y 2, count 7; the record: 09 08 07 06, length 12 (little-endian), four data bytes.
        {"DE glyph data", hx("'DE' 3F800000 40000000 00000007 09080706 0C000000 AABBCCDD"), 0,
         {"HB_DrawDataFont 1 2 7 09080706"}},
        // Job byte C5: job mode 3 in its top two bits.
        {"EA job start", hx("'EA' C5 0001 0002"), 0, {"HB_StartJob 3", "HB_SetRasterSmoothingMode 1 2"}},
        {"EB ED FB", hx("'EB' 'ED' 'FB'"), 0, {"HB_EndJob", "HB_EndPage 0", "HB_ShowPage"}},
        // Bit 0 the first value (line), bit 2 the second (fill): the call takes (fill, line).
        {"FF 5", hx("'FF' 05"), 0, {"HB_SetGraphicsMode 1 1"}},
        {"FF 4", hx("'FF' 04"), 0, {"HB_SetGraphicsMode 1 0"}},
        {"FF 1", hx("'FF' 01"), 0, {"HB_SetGraphicsMode 0 1"}},
        {"FA: the resolution alone", hx("'FA' 01 0258"), 0, {"HB_SetPatternResolution 600"}},
    };
    expectRows(rows);
    EXPECT_EQ(ch->liveAllocations, base);
}

TEST_F(ReplayStreamTest, AMaskPatternLeavesItsBackgroundInTheSession)
{
    ASSERT_EQ(replay(hx("'AO' 0001 0002 01 03 40 01 0008 0001 FF 02 04 010203")), 0);
    const DecomposerSession* session = doc->session();
    EXPECT_EQ(session->backgroundColourSpace, 4);
    EXPECT_EQ(session->backgroundTransparency, 2);
    EXPECT_EQ(session->backgroundColour, 0x010203u);
    // A grey background is its byte in all three places.
    ASSERT_EQ(replay(hx("'Ao' 00000000 00000000 01 03 40 01 0008 0001 FF 01 03 80")), 0);
    EXPECT_EQ(session->backgroundColourSpace, 3);
    EXPECT_EQ(session->backgroundTransparency, 1);
    EXPECT_EQ(session->backgroundColour, 0x808080u);
}

TEST_F(ReplayStreamTest, ThePageStartSendsItsThreeBlocksAsRecorded)
{
    // 48 bytes of page parameter, 552 of spool block, 20 of page descriptor, each byte its own.
    std::string blocks(48 + 552 + 20, '\0');
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<char>(i * 7 + 1);
    ASSERT_EQ(replay(hx("'Ec'") + blocks + hx("'FB'")), 0);
    auto hexOf = [&](size_t from, size_t n) { return loggedHex(blocks.substr(from, n)); };
    const std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 3u);
    // The recorder logs the descriptor, the spool block's first 16 bytes and the parameter.
    EXPECT_EQ(got[0], "HB_StartPage " + hexOf(600, 20) + " " + hexOf(48, 16) + " " + hexOf(0, 48));
    EXPECT_EQ(got[1].rfind("HB_SetColorParameter ", 0), 0u);
    EXPECT_EQ(got[2], "HB_ShowPage");
}

TEST_F(ReplayStreamTest, TheReaderOnlyCommandsDrawOrAreDropped)
{
    const std::vector<StreamRow> rows = {
        {"BV rectangle path", hx("'BV' 000A FFFE"), 0, {"HB_AddRectanglePath 10 -2"}},
        {"Bv rectangle path", hx("'Bv' 3F800000 40200000"), 0, {"HB_AddRectanglePath 1 2.5"}},
        {"Br", hx(joined("'Br'", kSixFloats)), 0, {"HB_AddEllipseArcPath 1 2 3 4 5 6"}},
        {"Bs", hx(joined("'Bs'", kSixFloats)), 0, {"HB_AddEllipseChordPath 1 2 3 4 5 6"}},
        {"Bo", hx(joined("'Bo'", kSixFloats)), 0, {"HB_AddEllipsePiePath 1 2 3 4 5 6"}},
        {"Bw", hx(joined("'Bw'", kSixFloats)), 0, {"HB_AddRoundRectanglePath 1 2 3 4 5 6"}},
        // One segment: two points (1, 2) and (-3, 4); the recorder shows the first point's
        // bytes, the BD behind shows the second was read.
        {"CA line", hx("'CA' 0001 0001 0002 FFFD 0004 'BD'"), 0, {"HB_DrawLine 1 01000200", "HB_DrawPath 0"}},
        // Two segments of floats: 1.5, 2.5 | -3, 40000 (kept at 32767) | 1, 2.
        {"Ca line: floats truncated to 16 bits", hx("'Ca' 0002 3FC00000 40200000 C0400000 471C4000 3F800000 40000000 'BD'"),
         0, {"HB_DrawLine 2 01000200fdffff7f", "HB_DrawPath 0"}},
        {"Cb", hx(joined("'Cb'", kFiveFloats)), 0, {"HB_DrawCircleArc 1 2 3 4 5"}},
        {"Ce", hx(joined("'Ce'", kFiveFloats)), 0, {"HB_DrawCirclePie 1 2 3 4 5"}},
        {"Cd", hx(joined("'Cd'", kSixFloats)), 0, {"HB_DrawEllipseChord 1 2 3 4 5 6"}},
        {"Ch", hx(joined("'Ch'", kSixFloats)), 0, {"HB_DrawRoundRectangle 1 2 3 4 5 6"}},
        {"Cj", hx(joined("'Cj'", kSixFloats)), 0, {"HB_DrawEllipsePie 1 2 3 4 5 6"}},
        {"Cf Bezier from (0.5, 1.5)", hx(joined("'Cf' 0001 3F000000 3FC00000", kSixFloats)), 0,
         {"HB_DrawBezier 1 0.5 1.5 1,2,3,4,5,6"}},
        // Two groups: (5, -5, -133) and (128, 63, 0).
        {"C, dropped", hx("'C,' 0002 05 45 C105 8100 3F 00 'BD'"), 0, {"HB_DrawPath 0"}},
        {"DI dropped", hx("'DI' 0005 0006 01020304 'BD'"), 0, {"HB_DrawPath 0"}},
        // Five floats, eight bytes, two counted bytes, two more.
        {"DA dropped", hx(joined("'DA'", kFiveFloats, "0102030405060708 02 AABB 01 02 'BD'")), 0, {"HB_DrawPath 0"}},
        // Float, float, byte; one float; two bytes; byte, word, word; space 4 and its colour;
        // word; four floats.
        {"DD dropped",
         hx("'DD' 3F800000 40000000 07 0001 3F800000 0002 AABB 01 0003 0004 0004 112233 0005 "
            "3F800000 3F800000 3F800000 3F800000 'BD'"),
         0, {"HB_DrawPath 0"}},
        // The run's length is the low 18 bits of FFFC000A: 10 bytes, its own four included.
        {"DH dropped", hx("'DH' 3F800000 FFFC000A 010203040506 'BD'"), 0, {"HB_DrawPath 0"}},
    };
    expectRows(rows);
    EXPECT_EQ(ch->liveAllocations, base);
}

TEST_F(ReplayStreamTest, TheTextBackgroundCommandSetsThePatternBackgroundColour)
{
    DecomposerSession* session = doc->session();
    session->backgroundColourSpace = 3;
    session->backgroundColour = 0;
    ASSERT_EQ(replay(hx("'DC' 3F800000 40000000 07 0000 0000 01 0003 0004 0004 112233 0005 "
                        "00000000 00000000 00000000 00000000")),
              0);
    EXPECT_EQ(session->backgroundColour, 0x112233u);
    EXPECT_EQ(session->backgroundColourSpace, 3) << "the space stays";
    // Space 3: one grey byte.
    ASSERT_EQ(replay(hx("'DC' 3F800000 40000000 07 0000 0000 01 0003 0004 0003 80 0005 "
                        "00000000 00000000 00000000 00000000 'BD'")),
              0);
    EXPECT_EQ(session->backgroundColour, 0x808080u);
    EXPECT_EQ(Recorder::get().names(), std::vector<std::string>{"HB_DrawPath"});
}

TEST_F(ReplayStreamTest, HowAReplayEnds)
{
    const std::vector<StreamRow> rows = {
        {"an empty page", "", 0, {}},
        {"zero bytes only", std::string(3000, '\0'), 0, {}},
        {"zero bytes between commands", hx("00 'AE' 01 0000 'AF' 02 00"), 0, {"HB_SetLineCap 1", "HB_SetLineJoin 2"}},
        {"the end after an opcode's first letter", hx("'AE' 01 'A'"), 0, {"HB_SetLineCap 1"}},
        {"the end between AD's two operand bytes", hx("'AE' 01 'AD' 00"), -3, {"HB_SetLineCap 1"}},
        {"A, x: no opcode", hx("'Ax' 'AE' 01"), -3, {}},
        {"G, A: no class", hx("'GA' 'AE' 01"), -3, {}},
        {"a class letter then a zero byte", hx("'A' 00 'AE' 01"), -3, {}},
        {"a lower-case first letter", hx("'ae' 01"), -3, {}},
        {"AQ refused", hx("'AE' 01 'AQ' 'BD'"), -4, {"HB_SetLineCap 1"}},
        {"B0 refused", hx("'B0' 'BD'"), -4, {}},
        {"C! refused", hx("'C!' 'BD'"), -4, {}},
        {"Db refused", hx("'Db' 'BD'"), -4, {}},
        {"DL refused", hx("'DL' 'BD'"), -4, {}},
        {"DM refused", hx("'DM' 'BD'"), -4, {}},
        {"DF refused", hx("'DF' 'BD'"), -4, {}},
        {"Fa refused", hx("'Fa' 'BD'"), -4, {}},
        {"a solid colour of space 5", hx("'AM' 02 05 FF 'BD'"), -4, {}},
        {"a hatch whose foreground space is 9", hx("'AN' 0000 0000 01 09 FF 13 02 03 40 'BD'"), -4, {}},
        {"a glyph record shorter than its own head", hx("'DE' 3F800000 40000000 00000000 09080706 07000000 'BD'"),
         -4, {}},
        {"a DH run shorter than its length field", hx("'DH' 3F800000 00000003 'BD'"), -4, {}},
        // Runs that the page ends early: their handlers fail, nothing is drawn.
        {"a raster pattern of 100 bytes with 3", hx("'AP' 0001 0002 01 04 18 0001 0001 01 00000064 AABBCC"), -3, {}},
        {"an image of 4 GiB less one with 1 byte",
         hx("'Cq' 00000000 00000000 3F800000 00000000 00000000 3F800000 00000000 00000000 0001 0001 "
            "01 02 03 01 08 01 FFFFFFFF 55"),
         -3, {}},
        {"a glyph record of 1000 bytes with 4", hx("'DE' 3F800000 40000000 00000000 09080706 E8030000 AABBCCDD"), -3,
         {}},
        {"two variable-length triples with one", hx("'C,' 0002 05 45 C105"), -3, {}},
        {"a variable-length integer cut after a continued byte", hx("'C,' 0001 05 45 C1"), -3, {}},
        {"a page start cut after 300 bytes", hx("'Ec'") + std::string(300, '\x01'), -3, {}},
    };
    expectRows(rows);
    EXPECT_EQ(ch->liveAllocations, base) << "every run's room was given back";
}

TEST_F(ReplayStreamTest, AStoreThatCannotBeReadAnswersMinusOne)
{
    std::vector<BYTE> buffer(kReplayBlockSize);
    // No stored page is open for reading.
    EXPECT_EQ(rec_Replay(ch, kReplayBlockSize, buffer.data()), -1);
    EXPECT_EQ(rec_Replay(nullptr, kReplayBlockSize, buffer.data()), -1);
    EXPECT_EQ(rec_Replay(ch, kReplayBlockSize, nullptr), -1);
    // A buffer too short for the longest value.
    store(hx("'AE' 01"));
    EXPECT_EQ(rec_Replay(ch, kReplayMinBlockSize - 1, buffer.data()), -1);
    EXPECT_EQ(rec_Replay(ch, kReplayMinBlockSize, buffer.data()), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"HB_SetLineCap 1"});
}

TEST_F(ReplayStreamTest, ADecomposerRefusalStopsTheReplayExceptForPatternsAndGlyphs)
{
    Recorder::get().answer("HB_SetLineCap", -1);
    EXPECT_EQ(replay(hx("'AE' 01 'BD'")), -4);
    EXPECT_EQ(Recorder::get().names(), std::vector<std::string>{"HB_SetLineCap"});

    // Refused raster, mask patterns and glyphs do not stop it.
    Recorder::get().clear();
    for (const char* name : {"HB_SetRasterPattern", "HB_SetMaskPattern", "HB_DrawDataFont"})
        Recorder::get().answer(name, -1);
    EXPECT_EQ(replay(hx("'AP' 0001 0002 01 04 18 0001 0001 01 00000003 AABBCC "
                        "'AO' 0001 0002 01 03 40 01 0008 0001 FF 02 04 010203 "
                        "'Ao' 00000000 00000000 01 03 40 01 0008 0001 FF 02 04 010203 "
                        "'DE' 3F800000 40000000 00000007 09080706 08000000 'BD'")),
              0);
    EXPECT_EQ(Recorder::get().names(), (std::vector<std::string>{"HB_SetRasterPattern", "HB_SetMaskPattern",
                                                                  "HB_SetMaskPattern", "HB_DrawDataFont",
                                                                  "HB_DrawPath"}));
}

TEST_F(ReplayStreamTest, AnImageWithoutImageDataDropsItsMaskBytes)
{
    // Mask kind 2 (polarity 1, 3 bytes), image kind 1: the three mask bytes follow the kind
    // byte. Read as commands they would be AR and a zero byte.
    EXPECT_EQ(replay(hx("'Cq' 00000000 00000000 3F800000 00000000 00000000 3F800000 00000000 00000000 0008 0003 "
                        "02 01 00000003 01 'AR' 00 'BD'")),
              0);
    EXPECT_EQ(lines(), std::vector<std::string>{"HB_DrawPath 0"});
    EXPECT_EQ(left, 0);
}

TEST_F(ReplayStreamTest, AValueAcrossTwoRefillsIsReadWhole)
{
    // AD at 1021 and 1022, its operand bytes at 1023 and 1024: 0x0102 = 258.
    EXPECT_EQ(replay(std::string(1021, '\0') + hx("'AD' 0102 'BD'")), 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"HB_SetLineWidth 258", "HB_DrawPath 0"}));
    EXPECT_EQ(left, 0) << "the page read to its end, nothing past it";
}

TEST_F(ReplayStreamTest, AnImageThreeRefillsLongIsOneDrawImage)
{
    // 48 x 64 grey pixels: 3072 bytes, three 1024-byte refills, starting mid-buffer.
    std::string pixels(3072, '\0');
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<char>(i * 13 + i / 256);
    const std::string expected = loggedHex(pixels);
    EXPECT_EQ(replay(hx("'AE' 01 'Cq' 00000000 00000000 3F800000 00000000 00000000 3F800000 00000000 00000000 "
                        "0030 0040 01 02 03 01 08 01 00000C00") +
                     pixels + hx("'BD'")),
              0);
    const std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], "HB_DrawImage 0 0 1 0 0 1 0 0 48 64 0 0 0 1 3 0 0 0 null 1 8 1 3072 - " + expected +
                          " 0 nofile");
    EXPECT_EQ(got[2], "HB_DrawPath 0") << "the reader goes on right after the run";
    EXPECT_EQ(ch->liveAllocations, base);
}

TEST_F(ReplayStreamTest, EveryBufferLengthReplaysTheSameCalls)
{
    // Commands of every operand shape, a long run in the middle, stored once per buffer length:
    // values and runs fall across refills at every offset.
    std::string pixels(5000, '\x5A');
    const std::string stream =
        hx(joined("'Aa' 3F800000 00000000 00000000 BF800000 41200000 41A00000 'AD' 0003 'AM' 02 04 FF8000",
             "'AH' 06 0003 02 0004 0005 'C,' 0002 05 45 C105 8100 3F 00 'BP' 0002 0001 0002 FFFD 0004",
             "'Cq' 00000000 00000000 3F800000 00000000 00000000 3F800000 00000000 00000000 0064 0032 01 02 03 01 08 01 "
             "00001388")) +
        pixels + hx(joined("'DE' 3F800000 40000000 00000007 09080706 0C000000 AABBCCDD", "'DH' 3F800000 0000000A 010203040506",
                      "'Bu' 0001 3F800000 40000000 40400000 40800000 40A00000 40C00000 'BD'"));
    ASSERT_EQ(replay(stream), 0);
    const std::vector<std::string> reference = lines();
    ASSERT_EQ(reference.size(), 9u);
    for (DWORD block : {4u, 5u, 6u, 7u, 9u, 13u, 64u, 1000u, 1023u, 4096u, 8192u}) {
        SCOPED_TRACE(block);
        Recorder::get().clear();
        EXPECT_EQ(replay(stream, block), 0);
        EXPECT_EQ(lines(), reference);
        EXPECT_EQ(left, 0);
    }
    EXPECT_EQ(ch->liveAllocations, base);
}

TEST_F(ReplayStreamTest, VariableLengthIntegers)
{
    struct Row {
        const char* bytes;
        LONG value;
        DWORD used;
    } const rows[] = {
        {"05", 5, 1},
        {"45", -5, 1},
        {"3F", 63, 1},
        {"7F", -63, 1},
        {"C1 05", -(1 * 128 + 5), 2}, // -133
        {"81 00", 128, 2},
        {"81 80 01", (1 * 128 + 0) * 128 + 1, 3},
        {"C0 80 00", 0, 3}, // a negative zero
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        store(hx(row.bytes) + hx("'BD'"));
        BYTE buffer[kReplayBlockSize];
        StoreReader r;
        rec_InitReader(&r, ch, buffer, sizeof buffer);
        LONG value = 0;
        DWORD used = 0;
        ASSERT_EQ(rec_ReadVarInt(&r, &value, &used), 0);
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(used, row.used);
        BYTE next[2];
        ASSERT_EQ(rec_ReadBytes(&r, next, 2), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(next), 2), "BD") << "the integer's bytes and no more";
        chk_ClosePage(ch);
    }
}
