// The graphics-state filter: which settings it passes on and in which form, worked out by hand
// as the bytes recorded in page-store mode (opcode letters in ASCII, big-endian operands, IEEE
// single floats); a failing emitter leaves the state as it was; the integer vector length.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "EmitterFixture.h"
#include "gsf_Filter.h"
#include "xlt_Hypot.h"

namespace {

// Gives every test a filter bound to the fixture's channel. Tests steer that channel directly,
// changing its mode or its session, and expect the filter to behave accordingly.
class FilterTest : public RecordedChannelTest {
protected:
    void SetUp() override
    {
        // The base class has to go first, since doc and ch are not set here and the next lines use
        // both.
        RecordedChannelTest::SetUp();
        filter = gsf_Create(doc->pdev, 1);
        ASSERT_NE(filter, nullptr);
        // The tests change ch and read what it records, so a filter bound to another channel would
        // make their results meaningless.
        ASSERT_EQ(filter->channel, ch);
    }
    void TearDown() override
    {
        // The filter goes before the base fixture, because it refers to the channel that the base
        // class set up.
        gsf_Destroy(filter);
        RecordedChannelTest::TearDown();
    }
    // Owned by the fixture. The table test destroys and replaces it for each row, and TearDown
    // frees whichever one is left.
    GraphicsStateFilter* filter = nullptr;
};

using Script = std::function<void(GraphicsStateFilter*)>;

// One table row: the calls to make on a fresh filter and the exact bytes they must leave behind.
// Spaces in the hex only group operands for the reader; "4145 02" and "414502" mean the same.
struct FilterRow {
    const char* what;
    Script script; // every call is expected to answer 0
    const char* bytes;
};

// In the rows below this one-byte colour goes with the value 3 and the three-byte colour with 4,
// and the record carries that many colour bytes.
const BYTE kGrey80[] = {0x80};
const BYTE kRgb123[] = {1, 2, 3};

// EXPECT rather than ASSERT lets a script run on after a bad answer, so the byte comparison still
// reports. The text of the call is printed because many calls share a row.
#define OK(call) EXPECT_EQ(call, 0) << #call

}

TEST_F(FilterTest, SettingsPassOnlyWhenChangedAndInTheFormTheirValuesFit)
{
    // In 28.4 units a pixel is 16, so these are (1, 2) and (3, -1), recorded as 0001 0002 0003
    // FFFF.
    static const POINTL whole[] = {{16, 32}, {48, -16}};
    // Only the 49 is off a whole pixel, yet that one coordinate moves all four into the float
    // form.
    static const POINTL fraction[] = {{16, 32}, {49, 0}};
    static const float dashes[] = {4, 5};
    static const float half[] = {2};
    static const LONG intDashes[] = {3};
    static const float identity[6] = {1, 0, 0, 1, 0, 0};
    // Where a setting has two forms, the second opcode byte tells them apart: the float opcode is
    // the integer one plus 0x20, as in 4144 and 4164 for the width. A call that is filtered out
    // shows up only as missing bytes, so each script has to be read against the number of records
    // expected.
    const std::vector<FilterRow> rows = {
        {"a cap twice: sent once", [](auto f) { OK(gsf_SetLineCap(f, 2)); OK(gsf_SetLineCap(f, 2)); }, "4145 02"},
        {"again after a reset",
         [](auto f) { OK(gsf_SetLineCap(f, 2)); OK(gsf_Reset(f)); OK(gsf_SetLineCap(f, 2)); }, "414502 414502"},
        {"every time with filtering off",
         [](auto f) {
             // The swap answers the previous mode, which is 1 for a filter created with 1. With
             // mode 0 the equal second cap is recorded too.
             EXPECT_EQ(gsf_SwapStateMode(f, 0), 1);
             OK(gsf_SetLineCap(f, 2));
             OK(gsf_SetLineCap(f, 2));
         },
         "414502 414502"},
        {"the cap's low byte is what counts", [](auto f) { OK(gsf_SetLineCap(f, 2)); OK(gsf_SetLineCap(f, 0x102)); },
         "414502"},
        {"width 3.0: the 16-bit form", [](auto f) { OK(gsf_SetLineWidth(f, 3.0f)); }, "4144 0003"},
        {"width 2.5: a float", [](auto f) { OK(gsf_SetLineWidth(f, 2.5f)); }, "4164 40200000"},
        // 40000 = 1.220703125 x 2^15.
        {"width 40000.0: a float", [](auto f) { OK(gsf_SetLineWidth(f, 40000.0f)); }, "4164 471C4000"},
        {"width 0 goes after a reset; -0.0 is the same width",
         [](auto f) { OK(gsf_SetLineWidth(f, 0.0f)); OK(gsf_SetLineWidth(f, -0.0f)); }, "4144 0000"},
        {"a NaN width never matches",
         [](auto f) {
             // NaN compares unequal even to itself, so the second call looks like a change and is
             // sent. It has no integer form either, hence two float records.
             const float nan = std::numeric_limits<float>::quiet_NaN();
             OK(gsf_SetLineWidth(f, nan));
             OK(gsf_SetLineWidth(f, nan));
         },
         "4164 7FC00000 4164 7FC00000"},
        {"miter 10.0: a byte", [](auto f) { OK(gsf_SetMiterLimit(f, 10.0f)); }, "4147 0A"},
        {"miter 200.0: a float", [](auto f) { OK(gsf_SetMiterLimit(f, 200.0f)); }, "4167 43480000"},
        {"miter 127.0 and 127.5", [](auto f) { OK(gsf_SetMiterLimit(f, 127.0f)); OK(gsf_SetMiterLimit(f, 127.5f)); },
         "4147 7F 4167 42FF0000"},
        {"move (160, -32) in 28.4: whole pixels", [](auto f) { OK(gsf_MovePoint(f, 160, -32)); }, "4242 000A FFFE"},
        {"move (161, 0): floats", [](auto f) { OK(gsf_MovePoint(f, 161, 0)); }, "4262 41210000 00000000"},
        {"move past the 16-bit pixels", [](auto f) { OK(gsf_MovePoint(f, 524288, 0)); }, "4262 47000000 00000000"},
        {"a clip of (0, 0, 40000, 100): floats",
         [](auto f) {
             // Only the 40000 exceeds 32767, but a record has a single operand type, so the zeros
             // and the 100 become floats as well.
             const RECTL r{0, 0, 40000, 100};
             OK(gsf_SetRectangleClip(f, &r));
         },
         "4162 00000000 00000000 471C4000 42C80000"},
        {"a clip at the 16-bit ends",
         [](auto f) {
             // Both limits still belong to the integer form: 32767 is 7FFF and -32768 is 8000.
             const RECTL r{0, 0, 32767, -32768};
             OK(gsf_SetRectangleClip(f, &r));
         },
         "4142 0000 0000 7FFF 8000"},
        {"a new ROP makes the same colour go again",
         [](auto f) {
             // Five calls leave three records. The repeated colour and the repeated ROP are
             // dropped, but the last colour goes out although its value never changed, because the
             // new ROP made the filter forget it.
             OK(gsf_SetSolidColor(f, 2, 3, kGrey80));
             OK(gsf_SetSolidColor(f, 2, 3, kGrey80));
             OK(gsf_SetRopMode(f, 1, 0xCC));
             OK(gsf_SetRopMode(f, 1, 0xCC));
             OK(gsf_SetSolidColor(f, 2, 3, kGrey80));
         },
         "414D 02 03 80 414C 01 000000CC 414D 02 03 80"},
        {"an RGB colour from its three bytes", [](auto f) { OK(gsf_SetSolidColor(f, 2, 4, kRgb123)); },
         "414D 02 04 010203"},
        {"user dashes go every time; the next type goes again",
         [](auto f) {
             // Type 6 with its dashes is recorded both times even though nothing differs. Type 1
             // carries no dash operands and is filtered as usual, so its second call leaves
             // nothing.
             OK(gsf_SetLineType(f, 6, 0, 2, dashes));
             OK(gsf_SetLineType(f, 6, 0, 2, dashes));
             OK(gsf_SetLineType(f, 1, 0, 0, nullptr));
             OK(gsf_SetLineType(f, 1, 0, 0, nullptr));
         },
         "4148 06 0000 02 0004 0005 4148 06 0000 02 0004 0005 4148 01"},
        {"dashes of half pixels: floats", [](auto f) { OK(gsf_SetLineType(f, 6, 0.5f, 1, half)); },
         "4168 06 3F000000 01 40000000"},
        {"integer dashes", [](auto f) { OK(gsf_SetLineTypeInt(f, 6, 1, 1, intDashes)); }, "4148 06 0001 01 0003"},
        {"each selector keeps its resolution",
         [](auto f) {
             // Setting selector 2 in between must not displace what is remembered for selector 1,
             // so the third call is dropped. A single shared value would send it again. 300 is
             // 012C.
             OK(gsf_SetPatternResolution(f, 1, 300));
             OK(gsf_SetPatternResolution(f, 2, 300));
             OK(gsf_SetPatternResolution(f, 1, 300));
         },
         "4641 01 012C 4641 02 012C"},
        {"a reset forgets the resolutions",
         [](auto f) {
             OK(gsf_SetPatternResolution(f, 1, 300));
             OK(gsf_Reset(f));
             OK(gsf_SetPatternResolution(f, 1, 300));
         },
         "4641 01 012C 4641 01 012C"},
        {"unless the modes say otherwise; the clear does it then",
         [](auto f) {
             // With these modes gsf_Reset keeps the resolutions, so the second call is dropped;
             // gsf_ClearState forgets them regardless, so the third is sent. That makes two
             // records from three calls.
             gsf_SetModes(f, 1, 0);
             OK(gsf_SetPatternResolution(f, 1, 300));
             OK(gsf_Reset(f));
             OK(gsf_SetPatternResolution(f, 1, 300));
             gsf_ClearState(f);
             OK(gsf_SetPatternResolution(f, 1, 300));
         },
         "4641 01 012C 4641 01 012C"},
        {"graphics mode", [](auto f) { OK(gsf_SetGraphicsMode(f, 1, 1)); OK(gsf_SetGraphicsMode(f, 1, 1)); },
         "4646 05"},
        {"the same axis once; a stored axis is current",
         [](auto f) {
             // Only the first of the four calls records anything. Storing the other axis writes no
             // bytes but makes it the current one, so setting it afterwards counts as no change.
             OK(gsf_SetAxis(f, identity));
             OK(gsf_SetAxis(f, identity));
             const float other[6] = {2, 0, 0, 2, 0, 0};
             OK(gsf_StoreAxis(f, other));
             OK(gsf_SetAxis(f, other));
         },
         "4161 3F800000 00000000 00000000 3F800000 00000000 00000000"},
        {"fill mode by 16 bits, the byte sent",
         [](auto f) {
             // 0x102 and 2 share the low byte that is sent but differ in 16 bits, so both draw
             // modes are recorded, each as 02. The line cap behaves differently: there only the
             // low byte is compared.
             OK(gsf_SetFillMode(f, 2));
             OK(gsf_SetFillMode(f, 2));
             OK(gsf_SetDrawMode(f, 0x102));
             OK(gsf_SetDrawMode(f, 2));
         },
         "414A 02 414B 02 414B 02"},
        {"28.4 lines in whole pixels", [](auto f) { OK(gsf_AddLinePath(f, 2, whole)); },
         "4250 0002 0001 0002 0003 FFFF"},
        // 49 / 16 = 3.0625 = 1.53125 x 2.
        {"28.4 lines with a fraction: floats", [](auto f) { OK(gsf_AddLinePath(f, 2, fraction)); },
         "4270 0002 3F800000 40000000 40440000 00000000"},
        {"rectangles, integer then float",
         [](auto f) {
             const RECTL a{1, 2, 3, 4}, b{0, 0, 0, 40000};
             OK(gsf_DrawRectangle(f, &a));
             OK(gsf_DrawRectangle(f, &b));
         },
         "4347 0001 0002 0003 0004 4367 00000000 00000000 00000000 471C4000"},
        {"28.4 rectangles",
         [](auto f) {
             // The first rectangle divides by 16 to 1, 2, 3, 4. In the second, 8 is half a pixel
             // (3F000000), so its three zeros turn into floats too.
             const RECTL a{16, 32, 48, 64}, b{8, 0, 0, 0};
             OK(gsf_DrawRectangleFixed(f, &a));
             OK(gsf_DrawRectangleFixed(f, &b));
         },
         "4347 0001 0002 0003 0004 4367 3F000000 00000000 00000000 00000000"},
        {"hatch: integer start, then one past 16 bits",
         [](auto f) {
             // The start point alone picks the form: 40000 does not fit 16 bits, so both start
             // coordinates become floats while the remaining operands keep their layout.
             OK(gsf_SetHatchPattern(f, 1, 2, 2, 4, 0x13, kRgb123));
             OK(gsf_SetHatchPattern(f, 40000, 0, 2, 3, 0x13, kGrey80));
         },
         "414E 0001 0002 02 04 010203 13 02 04 0A0B0C 416E 471C4000 00000000 02 03 80 13 02 04 0A0B0C"},
        {"a pattern makes the colour go again",
         [](auto f) {
             // The third call repeats the first colour and still goes out, since the hatch in
             // between made the filter forget the solid colour.
             OK(gsf_SetSolidColor(f, 2, 3, kGrey80));
             OK(gsf_SetHatchPattern(f, 0, 0, 2, 3, 0x01, kGrey80));
             OK(gsf_SetSolidColor(f, 2, 3, kGrey80));
         },
         "414D020380 414E 0000 0000 02 03 80 01 02 04 0A0B0C 414D020380"},
        // Foreground 10 20 30; background transparent (flag 2), its bytes in memory order.
        {"a colour through the 8 x 8 pattern", [](auto f) { OK(gsf_SetColourPattern(f, 2, 0x102030)); },
         "414F 0000 0000 02 04 102030 01 0008 0008 BBBBEEEEBBBBEEEE 01 04 302010"},
        // 2 x 64 + 1 x 16 + 5.
        {"the job byte", [](auto f) { OK(gsf_StartJob(f, 2, 1, 5, 2, 0)); }, "4541 95 0002 0000"},
        {"a raster pattern once; another colour after it",
         [](auto f) {
             // The two arrays differ in the last byte only. The same data again is dropped, while
             // the other data is sent with otherwise equal arguments; the grey then goes again
             // because a pattern came after it.
             static const BYTE data[] = {7, 8};
             static const BYTE other[] = {7, 9};
             OK(gsf_SetSolidColor(f, 2, 3, kGrey80));
             OK(gsf_SetRasterPattern(f, 1, 1, 2, 3, 8, 2, 1, 0, 2, data));
             OK(gsf_SetRasterPattern(f, 1, 1, 2, 3, 8, 2, 1, 0, 2, data));
             OK(gsf_SetRasterPattern(f, 1, 1, 2, 3, 8, 2, 1, 0, 2, other));
             OK(gsf_SetSolidColor(f, 2, 3, kGrey80));
         },
         "414D020380 4150 0001 0001 02 03 08 0002 0001 00 00000002 0708 "
         "4150 0001 0001 02 03 08 0002 0001 00 00000002 0709 414D020380"},
    };
    for (const FilterRow& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh filter remembers nothing, so the first setting in each row is due to be sent
        // whatever the earlier rows did.
        gsf_Destroy(filter);
        filter = gsf_Create(doc->pdev, 1);
        ASSERT_NE(filter, nullptr);
        ch->mode = kChnStore;
        // Emptied after the filter is created, so that only the script's own bytes are compared.
        clear();
        row.script(filter);
        EXPECT_EQ(recorded(), canonical(row.bytes));
    }
}

// Each row pairs an emitter with the setter that reaches it. Had the filter remembered a value
// before the emitter succeeded, the second call would be dropped and the printer would never get
// the setting.
TEST_F(FilterTest, AFailingEmitterLeavesTheStateSoTheSettingGoesAgain)
{
    static const float identity[6] = {1, 0, 0, 1, 0, 0};
    static const BYTE data[] = {1};
    const std::vector<std::pair<const char*, std::function<int(GraphicsStateFilter*)>>> rows = {
        {"HB_SetLineCap", [](auto f) { return gsf_SetLineCap(f, 2); }},
        {"HB_SetLineJoin", [](auto f) { return gsf_SetLineJoin(f, 2); }},
        {"HB_AdjustStroke", [](auto f) { return gsf_AdjustStroke(f, 1); }},
        {"HB_SetLineWidth", [](auto f) { return gsf_SetLineWidth(f, 2.0f); }},
        {"HB_SetMiterLimit", [](auto f) { return gsf_SetMiterLimit(f, 4.0f); }},
        {"HB_SetFillMode", [](auto f) { return gsf_SetFillMode(f, 1); }},
        {"HB_SetDrawMode", [](auto f) { return gsf_SetDrawMode(f, 2); }},
        {"HB_SetRopMode", [](auto f) { return gsf_SetRopMode(f, 1, 0xCC); }},
        {"HB_SetSolidColor", [](auto f) { return gsf_SetSolidColor(f, 2, 3, kGrey80); }},
        {"HB_SetGraphicsMode", [](auto f) { return gsf_SetGraphicsMode(f, 0, 1); }},
        {"HB_SetPatternResolution", [](auto f) { return gsf_SetPatternResolution(f, 1, 600); }},
        {"HB_SetAxis", [](auto f) { return gsf_SetAxis(f, identity); }},
        {"HB_SetLineType", [](auto f) { return gsf_SetLineType(f, 2, 0, 0, nullptr); }},
        {"HB_SetRasterPattern", [](auto f) { return gsf_SetRasterPattern(f, 0, 0, 2, 3, 8, 1, 1, 0, 1, data); }},
    };
    // In this mode the setters call the named HB_ entries, whose answers and call counts the
    // recorder controls.
    ch->mode = kChnPrinter;
    for (const auto& [entry, set] : rows) {
        SCOPED_TRACE(entry);
        Recorder::get().clear();
        Recorder::get().answer(entry, -1);
        EXPECT_EQ(set(filter), -1);
        // Withdraws the -1 answer but has to leave the call counts alone: the 2 expected below
        // includes the failed call.
        Recorder::get().reset();
        EXPECT_EQ(set(filter), 0);
        EXPECT_EQ(set(filter), 0);
        EXPECT_EQ(Recorder::get().count(entry), 2u) << "failed once, sent once, then filtered";
    }
    // A pattern background only fails without a session; its state stays too.
    const BYTE grey[] = {0x10};
    // The session is put back straight after the failing call and before the next ASSERT, which
    // could leave the test early with the channel still lacking it.
    DecomposerSession* session = ch->session;
    ch->session = nullptr;
    EXPECT_EQ(gsf_SetPatternBackground(filter, 1, 3, 1, grey), -1);
    ch->session = session;
    ASSERT_EQ(gsf_SetPatternBackground(filter, 1, 3, 1, grey), 0);
    // The single grey byte 0x10 is repeated for all three components. It also shows that the
    // second, identical call took effect and was not filtered.
    EXPECT_EQ(session->backgroundColour, 0x101010u);
}

TEST_F(FilterTest, LifeAndQueriesAsTheCoreUsesThem)
{
    EXPECT_EQ(gsf_Create(nullptr, 1), nullptr);
    EXPECT_EQ(gsf_Create(doc->pdev, 0), nullptr) << "value 0 is refused, form-file jobs included";
    // Each swap answers the mode it replaces, and the pair leaves the filter in mode 1 as it
    // began.
    EXPECT_EQ(gsf_SwapStateMode(filter, 0), 1);
    EXPECT_EQ(gsf_SwapStateMode(filter, 1), 0);
    const float axis[6] = {1.5f, 0, 0, -1.5f, 10, 20};
    ASSERT_EQ(gsf_StoreAxis(filter, axis), 0);
    float current[6] = {};
    // The stored axis can be read back without having been set through an emitter. The values are
    // only kept, not calculated with, so exact comparison is right.
    ASSERT_EQ(gsf_GetState(filter, current), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(current[i], axis[i]);
    ch->mode = kChnStore;
    ASSERT_EQ(gsf_SetRopMode(filter, 0x101, 0x5A), 0);
    SHORT value = 0;
    LONG rop = 0;
    ASSERT_EQ(gsf_GetRopMode(filter, &value, &rop), 0);
    EXPECT_EQ(value, 1) << "the mode value is a byte";
    EXPECT_EQ(rop, 0x5A);
    EXPECT_EQ(gsf_WriteComment(filter, 3, "abc"), 0);
    EXPECT_EQ(gsf_ReturnZero(filter), 0);
    // A null filter is answered with -1, by setters and drawing calls alike.
    EXPECT_EQ(gsf_SetLineCap(nullptr, 1), -1);
    EXPECT_EQ(gsf_DrawPath(nullptr), -1);
    // Dashes the record cannot count.
    static const float many[256] = {};
    clear();
    // The dash count takes one byte in the record, so 255 is the most it can hold. The call must
    // refuse 256 before writing anything, or a partial record would stay in the page.
    EXPECT_EQ(gsf_SetLineType(filter, 6, 0, 256, many), -1);
    EXPECT_EQ(recorded(), "");
}

TEST_F(FilterTest, APageStartedForgetsTheSettingsButNotTheResolutions)
{
    ch->mode = kChnPrinter;
    ASSERT_EQ(gsf_SetLineCap(filter, 2), 0);
    ASSERT_EQ(gsf_SetPatternResolution(filter, 1, 300), 0);
    // A page that fails to start must leave the remembered cap in place, so the cap set after it
    // is filtered and the count stays at 1.
    Recorder::get().answer("HB_StartPage", -1);
    EXPECT_EQ(gsf_StartPage(filter), -1);
    ASSERT_EQ(gsf_SetLineCap(filter, 2), 0);
    EXPECT_EQ(Recorder::get().count("HB_SetLineCap"), 1u) << "no page, nothing forgotten";
    Recorder::get().reset();
    // Now the page starts and the cap goes out again, giving 2 in total. The resolution stays at
    // 1, unlike after gsf_Reset, which by default forgets resolutions as well.
    ASSERT_EQ(gsf_StartPage(filter), 0);
    ASSERT_EQ(gsf_SetLineCap(filter, 2), 0);
    ASSERT_EQ(gsf_SetPatternResolution(filter, 1, 300), 0);
    EXPECT_EQ(Recorder::get().count("HB_SetLineCap"), 2u);
    EXPECT_EQ(Recorder::get().count("HB_SetPatternResolution"), 1u);
}

TEST(FilterFitTest, TheIntegerFormsTakeWholePixelsOfSixteenBits)
{
    // Both ends of the range are included, and negative zero counts as a whole number.
    const float floats[] = {-32768.0f, 32767.0f, 0.0f, -0.0f};
    EXPECT_TRUE(gsf_FloatsFitInt16(floats, 4));
    // Just past each end, a fraction, and values that no integer can hold. 3.0e9 exceeds even 32
    // bits, so converting first and checking the range afterwards would not be a valid test.
    for (float bad : {32768.0f, -32769.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity(), 3.0e9f}) {
        EXPECT_FALSE(gsf_FloatsFitInt16(&bad, 1)) << bad;
    }
    // The ends are the 16-bit limits times 16: -32768 x 16 = -524288 and 32767 x 16 = 524272.
    const LONG fixed[] = {-524288, 524272, 0, 16, -16};
    EXPECT_TRUE(gsf_FixedFitInt16(fixed, 5));
    // 524288 is pixel 32768, one too many. 8 and -1 are fractions of a pixel, and 524287 is
    // 32767.9375, which would seem to fit if the fraction were simply cut off.
    for (LONG bad : {524288, -524289, 8, -1, 524287}) {
        EXPECT_FALSE(gsf_FixedFitInt16(&bad, 1)) << bad;
    }
    const LONG ints[] = {-32768, 32767};
    EXPECT_TRUE(gsf_IntsFitInt16(ints, 2));
    for (LONG bad : {32768, -32769}) {
        EXPECT_FALSE(gsf_IntsFitInt16(&bad, 1)) << bad;
    }
}

// The smallest whole number not below the length, against exact integer bounds.
TEST(IntHypotTest, TheLengthIsRoundedUpWithoutFloatingPoint)
{
    // Exact triples must not be rounded up, while 1, 1 (about 1.41) gives 2 and 2, 2 (about 2.83)
    // gives 3. Signs and a zero side make no difference to the rule.
    const struct {
        LONG a, b, length;
    } cases[] = {{3, 4, 5}, {1, 1, 2}, {0, -7, 7}, {-7, 0, 7}, {0, 0, 0}, {-3, -4, 5}, {5, 12, 13}, {2, 2, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(xlt_IntHypot(c.a, c.b), c.length) << c.a << ", " << c.b;
    for (LONG a = -60; a <= 60; ++a)
        for (LONG b = -60; b <= 60; ++b) {
            // r is right when its square reaches the sum of squares and the square of r - 1 does
            // not. For 2, 2 the sum is 8: 9 reaches it, 4 does not. Zero is exempt from the second
            // half, because (-1) squared is 1 and not below 0.
            const long long r = xlt_IntHypot(a, b), squares = 1LL * a * a + 1LL * b * b;
            // ASSERT stops at the first wrong pair; otherwise a broken routine could report
            // thousands of the 121 x 121 pairs.
            ASSERT_TRUE(r * r >= squares && (r == 0 || (r - 1) * (r - 1) < squares)) << a << ", " << b;
        }
}
