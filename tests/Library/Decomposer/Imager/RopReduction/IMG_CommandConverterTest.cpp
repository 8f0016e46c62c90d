// Command converters, each against the recording filter: the slot sequence a replay through
// them sends, the records and bits of the commands they make, and their chain and lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "RopReduction/IMG_CommandConverter.h"
#include "RopReduction/IMG_CommandConverterDiColor.h"
#include "RopReduction/IMG_CommandConverterDiToDm.h"
#include "RopReduction/IMG_CommandConverterIc.h"
#include "RopReduction/IMG_CommandConverterScToPm.h"
#include "RopReduction/IMG_CommandList.h"
#include "StepFixture.h"

namespace {

// 24 grey pixels, 0 white and 255 black: white, black, black, white, then a black byte and a
// white byte. As white-set bits: 1001 1111 0000 0000 1111 1111 = 9F 00 FF.
const std::vector<uint8_t> kPixels = {0,   255, 255, 0,   0,   0,   0,   0,   255, 255, 255, 255,
                                      255, 255, 255, 255, 0,   0,   0,   0,   0,   0,   0,   0};
constexpr uint8_t kWhiteBits[3] = {0x9F, 0x00, 0xFF};

// The first three bytes of the state of the test: what the slots below saw last.
struct Seen {
    std::vector<uint8_t> bits;     // mask, pattern or image bits
    std::vector<uint8_t> palette;  // of a DrawImage
};
// Global because the slots below are lambdas without captures, which is what lets them become
// plain function pointers; they have no other way to reach the test. SetUp empties it for each
// test.
Seen seen;
IMG_CommandFilter sinkSlots;  // the recording sink's own slots, called on

// Puts three slots of its own in front of the recording sink's. Each copies the bytes it is sent
// into seen and then calls the sink's slot, so the recorded lines stay as they would be without
// it.
class ConverterTest : public StepFixture {
protected:
    void SetUp() override
    {
        StepFixture::SetUp();
        seen = Seen{};
        IMG_CommandFilter* f = sink.filter();
        // The sink's slots are saved before they are replaced. Saved afterwards, the new slots
        // would call themselves without end.
        sinkSlots = *f;
        // The bytes are copied during the call, so a test can still read them after the converter
        // and the commands it made are released.
        f->DrawImageMask = [](IMG_Filter f, IMG_ImageMaskRecord* r, const uint8_t* data) {
            seen.bits.assign(data, data + r->dataSize);
            return sinkSlots.DrawImageMask(f, r, data);
        };
        // The image and its palette have separate lengths in the record, and both are needed: a
        // converter may change the colours and leave the bits alone.
        f->DrawImage = [](IMG_Filter f, IMG_ImageRecord* r, const uint8_t* mask, const uint8_t* palette,
                          const uint8_t* image, const char* file) {
            seen.bits.assign(image, image + r->imageSize);
            seen.palette.assign(palette, palette + r->paletteByteSize);
            return sinkSlots.DrawImage(f, r, mask, palette, image, file);
        };
        f->SetMaskPattern = [](IMG_Filter f, int32_t target, IMG_MaskPattern* p, const uint8_t* bits) {
            seen.bits.assign(bits, bits + p->byteCount);
            return sinkSlots.SetMaskPattern(f, target, p, bits);
        };
    }
    // Replays the step through the converter on a clone of the step's attribute.
    int32_t replay(IMG_CommandSequence* step, IMG_CommandConverter* converter, int32_t classMask = 62,
                   IMG_Command* stop = nullptr)
    {
        // The replay is given a clone, so the step keeps its own attribute and can be replayed
        // again with another converter. The clone is tested with EXPECT because an ASSERT cannot
        // be used in a function that returns a value.
        IMG_DrawingAttribute* clone = IMG_DrawingAttribute_Clone(&step->attribute);
        EXPECT_NE(clone, nullptr);
        // The converter and the stop command may both vary by test. With a null stop the whole
        // step is replayed; otherwise the stop command is the last one sent.
        const IMG_ReplayOptions options{classMask, 255, clone, converter, stop};
        const int32_t result = IMG_CommandSequence_Replay(step, sink.filter(), &options);
        EXPECT_EQ(IMG_DrawingAttribute_Destroy(clone), 0);
        return result;
    }
    // A 24x1 8-bit ink raster pattern of the pixels.
    IMG_Command* rasterPattern(int32_t target)
    {
        // The size is 24 pixels of one byte each, the length of kPixels.
        IMG_RasterPattern p{};
        p.width = 24;
        p.height = 1;
        p.size = 24;
        p.colorSpaceMode = 1;
        p.interleaved = 1;
        p.depth = 8;
        return IMG_Command_SetRasterPattern_Create(&context, target, &p, kPixels.data());
    }
    static std::string hex(const std::vector<uint8_t>& bytes)
    {
        std::string text;
        // Two digits and the closing null. The digits are upper case, as in the strings the tests
        // compare with.
        char two[3];
        for (uint8_t b : bytes) {
            std::snprintf(two, sizeof two, "%02X", b);
            text += two;
        }
        return text;
    }
};

// The step paints an image between a red fill and a rectangle. With a colour the converter sends
// black, then the mask, and then red again, since without that last line the rectangle would come
// out black.
TEST_F(ConverterTest, DiToDmWithColourPaintsTheMaskInItAndRestoresTheFill)
{
    IMG_CommandSequence* s = open(1, 0x88);
    add(s, solid(0, 255, 0, 0));
    add(s, greyImage(kPixels));
    add(s, rectangle(0, 0, 1, 1));
    const uint8_t black[3] = {0, 0, 0};
    // The argument after the mode says whether a colour is given, and the last one is the collapse
    // value that shows up in the recorded mask line.
    IMG_CommandConverter* withColour = IMG_CommandConverterDiToDm_Create(&context, 0, 1, 0, black, 1);
    ASSERT_NE(withColour, nullptr);
    ASSERT_EQ(replay(s, withColour), 0);
    const std::string mask = "DrawImageMask imagemask 24x1 bytes 3 inverted 0 collapse 1 reduce 0 smooth 00 9F00FF";
    EXPECT_EQ(sink.take(), (Lines{"SetSolidColor 0 0 FF0000", "SetSolidColor 0 0 000000", mask,
                                  "SetSolidColor 0 0 FF0000", "DrawRectangle (0,0) (1,1) 1"}));
    EXPECT_EQ(IMG_CommandConverter_Release(withColour), 0);

    IMG_CommandConverter* plain = IMG_CommandConverterDiToDm_Create(&context, 0, 0, 0, nullptr, 0);
    ASSERT_NE(plain, nullptr);
    // The same step again, limited to its image commands, so neither the colour nor the rectangle
    // is sent. Without a colour there is also no fill to restore, which leaves the mask line
    // alone.
    ASSERT_EQ(replay(s, plain, IMG_CMD_IMAGE), 0);
    EXPECT_EQ(sink.take(),
              Lines{"DrawImageMask imagemask 24x1 bytes 3 inverted 0 collapse 0 reduce 0 smooth 00 9F00FF"});
    EXPECT_EQ(IMG_CommandConverter_Release(plain), 0);
}

// A set bit stands for a white pixel unless the bits come from a palette whose entry 0 is
// white; the bit selection follows, so mode 0 always paints the black pixels, mode 1 the white.
TEST_F(ConverterTest, DiToDmPaintsTheSamePixelsWhetherOrNotTheBitsAreInverted)
{
    const uint8_t bits = 0x60;  // pixels 1 and 2 are palette entry 1
    struct Row {
        const char* name;
        std::vector<uint8_t> palette;
        int32_t mode;
        uint8_t expectedBits;
        int32_t expectedSelection;
    };
    // The bits are 0x60 in each row; only the selection changes. With entry 0 white the two set
    // bits are the black pixels, so mode 0 needs selection 1. With entry 0 black the black pixels
    // are the clear bits, so mode 0 needs selection 0. Mode 1 turns both answers round.
    const Row rows[] = {
        {"entry 0 black, mode 0", {0, 0, 0, 255, 255, 255}, 0, 0x60, 0},
        {"entry 0 white, mode 0", {255, 255, 255, 0, 0, 0}, 0, 0x60, 1},
        {"entry 0 black, mode 1", {0, 0, 0, 255, 255, 255}, 1, 0x60, 1},
        {"entry 0 white, mode 1", {255, 255, 255, 0, 0, 0}, 1, 0x60, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IMG_CommandSequence* s = open(1, 0x88);
        add(s, paletteImage(bits, 8, row.palette));
        IMG_CommandConverter* c = IMG_CommandConverterDiToDm_Create(&context, row.mode, 0, 0, nullptr, 1);
        ASSERT_EQ(replay(s, c), 0);
        EXPECT_EQ(IMG_CommandConverter_Release(c), 0);
        const Lines lines = sink.take();
        // Checked with ASSERT because the next lines index the first entry.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("inverted " + std::to_string(row.expectedSelection)), std::string::npos) << lines[0];
        ASSERT_EQ(seen.bits.size(), 1u);
        EXPECT_EQ(seen.bits[0], row.expectedBits);
        // The pixels painted: selection 0 the clear bits, 1 the set ones.
        const uint8_t painted = static_cast<uint8_t>(row.expectedSelection == 1 ? seen.bits[0] : ~seen.bits[0]);
        // The black pixels are worked out from the palette without the converter. For "entry 0
        // black, mode 0" they are the inverse of 0x60, which is 0x9F, and selection 0 paints the
        // clear bits, again 0x9F.
        const bool entry0White = row.palette[0] == 255;
        // The inversion works on an int and sets the upper bits, so the result is cut back to a
        // byte before it is compared.
        const uint8_t blackPixels = entry0White ? bits : static_cast<uint8_t>(~bits);
        EXPECT_EQ(painted, row.mode == 0 ? blackPixels : static_cast<uint8_t>(~blackPixels));
    }
}

TEST_F(ConverterTest, DiToDmRefusesFlagsOutsideTheirValues)
{
    const uint8_t black[3] = {0, 0, 0};
    // The four refusals are a mode above 1, a colour asked for but not given, a colour given but
    // not asked for, and a collapse value above 1.
    EXPECT_EQ(IMG_CommandConverterDiToDm_Create(&context, 2, 0, 0, nullptr, 1), nullptr);
    EXPECT_EQ(IMG_CommandConverterDiToDm_Create(&context, 0, 1, 0, nullptr, 1), nullptr);
    EXPECT_EQ(IMG_CommandConverterDiToDm_Create(&context, 0, 0, 0, black, 1), nullptr);
    EXPECT_EQ(IMG_CommandConverterDiToDm_Create(&context, 0, 0, 0, nullptr, 2), nullptr);
}

TEST_F(ConverterTest, ScToPmGivesAFilledAndStrokedDrawingOneMaskPatternPerBrush)
{
    IMG_CommandSequence* s = open(0, 7);
    // Draw mode 2 fills and strokes, so the rectangle uses both brushes and the converter has to
    // send a pattern for target 0 and another for target 1.
    add(s, IMG_Command_SetDrawMode_Create(&context, 2));
    add(s, solid(0, 255, 0, 0));
    add(s, solid(1, 0, 0, 255));
    add(s, rectangle(0, 0, 4, 4));
    IMG_Command* pattern = rasterPattern(0);
    IMG_CommandConverter* c = IMG_CommandConverterScToPm_Create(&context, pattern, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(IMG_Command_Release(pattern), 0);  // the converter holds its own reference
    ASSERT_EQ(replay(s, c), 0);
    // The step's own colours are not sent; the brush colour lands on the pattern's black.
    const std::string common = " mask (0,0) 24x1 bytes 3 owned 1 modes 0/1 ";
    // The draw mode goes through at once, while the two colours are held back until the drawing
    // needs them. In the 9F00FF bits a set bit is white, so "inverted 0" puts the foreground, red
    // or blue, on the clear bits.
    EXPECT_EQ(sink.take(), (Lines{"SetDrawMode 2", "SetMaskPattern 0" + common + "FF0000/000000 opaque 0 inverted 0 9F00FF",
                                  "SetMaskPattern 1" + common + "0000FF/000000 opaque 0 inverted 0 9F00FF",
                                  "DrawRectangle (0,0) (4,4) 1"}));
    // The slot keeps the last pattern sent, here the one for the stroke; it has the same bits as
    // the one for the fill.
    EXPECT_EQ(hex(seen.bits), "9F00FF");
    EXPECT_EQ(IMG_CommandConverter_Release(c), 0);
}

TEST_F(ConverterTest, ScToPmTakesAMaskPatternsBitsWithTheirSense)
{
    struct Row {
        const char* name;
        int32_t selection;    // which bits take the foreground colour
        uint8_t foreground;   // grey value of the foreground (RGB bytes all this)
        int32_t expected;     // the new pattern's selection
    };
    // The new selection names the bits that were black in the source pattern. In the second row
    // the set bits take a white foreground, so black lies on the clear bits and the selection
    // turns from 1 to 0.
    const Row rows[] = {
        {"set bits black", 1, 0, 1},
        {"set bits white", 1, 255, 0},
        {"clear bits black", 0, 0, 0},  // the background, white, is what the set bits take
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IMG_MaskPattern p{};
        p.width = 24;
        p.height = 1;
        p.byteCount = 3;
        std::fill_n(p.foregroundColor, 3, row.foreground);
        // The background is the opposite grey, 255 for a foreground of 0 and 0 for one of 255, so
        // each pattern has one black and one white side.
        std::fill_n(p.backgroundColor, 3, static_cast<uint8_t>(255 - row.foreground));
        p.opaque = 1;
        p.inverted = row.selection;
        IMG_Command* pattern = IMG_Command_SetMaskPattern_Create(&context, 0, &p, kWhiteBits, 0);
        IMG_CommandConverter* c = IMG_CommandConverterScToPm_Create(&context, pattern, 0);
        EXPECT_EQ(IMG_Command_Release(pattern), 0);
        IMG_CommandSequence* s = open(0, 7);
        add(s, IMG_Command_SetDrawMode_Create(&context, 0));
        add(s, rectangle(0, 0, 4, 4));
        ASSERT_EQ(replay(s, c), 0);
        const Lines lines = sink.take();
        // The draw mode, the mask pattern and the rectangle, in that order, so the pattern is the
        // second line. Draw mode 0 needs a pattern for one brush only.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_NE(lines[1].find("inverted " + std::to_string(row.expected)), std::string::npos) << lines[1];
        EXPECT_EQ(hex(seen.bits), "9F00FF");  // copied as they are
        EXPECT_EQ(IMG_CommandConverter_Release(c), 0);
    }
}

TEST_F(ConverterTest, ScToPmFailsWhenTheBrushIsNotASolidColour)
{
    IMG_CommandSequence* s = open(0, 7);
    add(s, IMG_Command_SetDrawMode_Create(&context, 0));
    // The fill brush is now a pattern, so there is no colour to put on the mask. The failure comes
    // at the rectangle, after the draw mode has been sent, and neither a pattern nor the rectangle
    // reaches the sink.
    add(s, rasterPattern(0));
    add(s, rectangle(0, 0, 4, 4));
    IMG_Command* pattern = rasterPattern(0);
    IMG_CommandConverter* c = IMG_CommandConverterScToPm_Create(&context, pattern, 0);
    EXPECT_EQ(IMG_Command_Release(pattern), 0);
    EXPECT_EQ(replay(s, c), -1);
    EXPECT_EQ(sink.take(), Lines{"SetDrawMode 0"});
    EXPECT_EQ(IMG_CommandConverter_Release(c), 0);
    EXPECT_EQ(IMG_CommandConverterScToPm_Create(&context, nullptr, 0), nullptr);
}

// The bits keep their sense and only the two palette entries are chosen. On a white background the
// black pixels take the colour; on a black background the white ones do.
TEST_F(ConverterTest, DiColorMakesATwoColourImageOfTheColourAndWhiteOrBlack)
{
    struct Row {
        const char* name;
        int32_t colorSpace;
        std::vector<uint8_t> color;
        uint8_t blackBackground;
        bool inverted;  // a palette image whose entry 0 is white
        const char* palette;
    };
    // In the grey image a set bit is white, so entry 1 is the white one: "colour on white" gives
    // 123456 then FFFFFF. With entry 0 white the same two colours change places. The ink row turns
    // 0x40 into grey by 255 - 64 = 191, which is BF three times.
    const Row rows[] = {
        {"colour on white", 0, {0x12, 0x34, 0x56}, 0, false, "123456FFFFFF"},
        {"colour on white, inverted bits", 0, {0x12, 0x34, 0x56}, 0, true, "FFFFFF123456"},
        {"black background", 0, {0x12, 0x34, 0x56}, 1, false, "000000123456"},
        {"black background, inverted bits", 0, {0x12, 0x34, 0x56}, 1, true, "123456000000"},
        {"ink colour", 1, {0x40, 0, 0}, 0, false, "BFBFBFFFFFFF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IMG_CommandSequence* s = open(1, 0xB8);
        // The palette image has entry 0 white and so brings its bits in the other sense; the grey
        // image is turned into bits with white set.
        if (row.inverted)
            add(s, paletteImage(0x60, 8, {255, 255, 255, 0, 0, 0}));
        else
            add(s, greyImage(kPixels));
        IMG_CommandConverter* c =
            IMG_CommandConverterDiColor_Create(&context, row.colorSpace, row.color.data(), row.blackBackground);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(replay(s, c, 254), 0);
        EXPECT_EQ(hex(seen.palette), row.palette);
        EXPECT_EQ(hex(seen.bits), row.inverted ? "60" : "9F00FF");
        // At one bit per pixel 8 pixels fill a row of 1 byte and 24 pixels a row of 3.
        const std::string width = row.inverted ? "8" : "24";
        const std::string row_ = row.inverted ? "1" : "3";
        const Lines lines = sink.take();
        ASSERT_EQ(lines.size(), 1u);
        // Searching backwards from position 0 matches only at the start, so this compares the
        // beginning of the line and leaves the rest of it open. The "2/6" is two palette entries
        // in 6 bytes.
        EXPECT_EQ(lines[0].rfind("DrawImage image " + width + "x1 row " + row_ +
                                     " space 2 interleaved 1 depth 1 mask 0/0 palette 2/6 ",
                                 0),
                  0u)
            << lines[0];
        EXPECT_EQ(IMG_CommandConverter_Release(c), 0);
    }
}

class IcTest : public ConverterTest {
protected:
    // The filter's state that a clip replay sends around the mask drawing.
    static Lines state()
    {
        // These lines come twice around one mask clip, before StartClip and after EndClip. Both
        // steps in these tests leave the values at their defaults, so one list serves for both.
        return {"SetDrawMode 1",     "SetFillRule 0",    "SetCapStyle 0", "SetJoinStyle 0", "SetMiterLimit 0",
                "SetStrokeWidth 0", "SetLineStyle 0 0 0 null", "SetMatrix [1 0 0 1 0 0]"};
    }
    // Joins the parts into one flat list, so that an expected sequence can name the repeated state
    // lines once.
    static Lines join(std::initializer_list<Lines> parts)
    {
        Lines all;
        for (const Lines& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
};

// The first replacing clip draws the mask as a clip, saves it, and is then sent with mode 1 so
// that it cuts the mask clip instead of replacing it. The second one goes back to the saved mask
// clip and saves it again, without drawing the mask anew. The last RestoreClip pairs with that
// second save.
TEST_F(IcTest, TwoReplacingClipsBuildTheMaskClipOnceAndBalanceSaveAndRestore)
{
    IMG_CommandSequence* mask = open(0, 7);
    add(mask, rectangle(1, 1, 2, 2));
    IMG_CommandSequence* shape = open(0, 11);
    IMG_Command* first = add(shape, rectangleClip(2));
    add(shape, rectangle(0, 0, 4, 4));
    // The 20 is the width of this clip, against the default 10, so the two clips can be told apart
    // in the recorded lines.
    IMG_Command* second = add(shape, rectangleClip(2, 20));
    add(shape, rectangle(0, 0, 8, 8));
    IMG_CommandConverter* c = nullptr;
    ASSERT_EQ(IMG_CommandSequence_MakeClipConverter(shape, mask, 2, &c), 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(replay(shape, c), 0);
    EXPECT_EQ(sink.take(), join({{"InitClip"}, state(), {"StartClip", "DrawRectangle (1,1) (2,2) 1", "EndClip"},
                                 state(),
                                 {"SaveClip", "SetRectangleClip 1 (0,0) (10,10)", "DrawRectangle (0,0) (4,4) 1",
                                  "InitClip", "RestoreClip", "SaveClip", "SetRectangleClip 1 (0,0) (20,10)",
                                  "DrawRectangle (0,0) (8,8) 1", "RestoreClip"}}));
    // The recorded clips keep their own mode, and the mask step its commands.
    EXPECT_EQ(IMG_Command_As<IMG_Command_SetRectangleClip>(first)->mode, 2);
    EXPECT_EQ(IMG_Command_As<IMG_Command_SetRectangleClip>(second)->mode, 2);
    EXPECT_EQ(mask->list->count, 1);
    // Nothing is left saved after the replay. The release below depends on it, because a converter
    // with a saved mask clip reports a failure when it goes.
    EXPECT_EQ(reinterpret_cast<IMG_CommandConverterIc*>(c)->maskClip, 0);
    EXPECT_EQ(IMG_CommandConverter_Release(c), 0);
}

TEST_F(IcTest, AnInitClipIsFollowedByTheMaskClipAndAnAddingClipPassesAsItIs)
{
    IMG_CommandSequence* mask = open(0, 7);
    add(mask, rectangle(1, 1, 2, 2));
    IMG_CommandSequence* shape = open(0, 11);
    add(shape, IMG_Command_InitClip_Create(&context));
    add(shape, rectangleClip(1));
    IMG_Command* odd = add(shape, rectangleClip(2));
    IMG_CommandConverter* c = IMG_CommandConverterIc_Create(&context, mask, 2);
    ASSERT_NE(c, nullptr);
    // The stop is the second command, so the replacing clip behind it is not reached. The adding
    // clip keeps its mode 1, and the end of the replay restores the clip that was saved after the
    // mask.
    ASSERT_EQ(replay(shape, c, 62, shape->list->head->next->data), 0);  // up to the adding clip
    EXPECT_EQ(sink.take(), join({{"InitClip"}, state(), {"StartClip", "DrawRectangle (1,1) (2,2) 1", "EndClip"},
                                 state(), {"SaveClip", "SetRectangleClip 1 (0,0) (10,10)", "RestoreClip"}}));
    // A clip mode the filter does not know fails the replay; the saved clip is still restored.
    IMG_Command_As<IMG_Command_SetRectangleClip>(odd)->mode = 3;
    // A new converter, so that its mask clip is built from the start and not carried over from the
    // replay before. The recorded command itself was given mode 3, which makes this replay run
    // into the failure at its last command.
    IMG_CommandConverter* again = IMG_CommandConverterIc_Create(&context, mask, 2);
    EXPECT_EQ(replay(shape, again, 62), -1);
    const Lines lines = sink.take();
    // One save and a restore at the very end show that the failed replay still undid what it had
    // saved.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SaveClip"), 1);
    EXPECT_EQ(lines.back(), "RestoreClip");
    // The recorded clip gets its own mode back before the fixture takes the step apart.
    IMG_Command_As<IMG_Command_SetRectangleClip>(odd)->mode = 2;
    for (IMG_CommandConverter* x : {c, again})
        EXPECT_EQ(IMG_CommandConverter_Release(x), 0);
}

TEST_F(IcTest, TheMaskStepMustFitTheMaskMode)
{
    IMG_CommandSequence* rop2 = open(0, 7);
    IMG_CommandSequence* rop3 = open(1, 0x88);
    struct Row {
        IMG_CommandSequence* step;
        int32_t mode;
        bool made;
    };
    // A step of the first kind goes only with mask mode 2, and a step of the second kind only with
    // modes 0 and 1.
    const Row rows[] = {{rop2, 2, true},  {rop2, 0, false}, {rop2, 1, false},
                        {rop3, 0, true},  {rop3, 1, true},  {rop3, 2, false}};
    for (const Row& row : rows) {
        IMG_CommandConverter* c = IMG_CommandConverterIc_Create(&context, row.step, row.mode);
        EXPECT_EQ(c != nullptr, row.made) << row.step->ropKind << " mode " << row.mode;
        // A converter made against expectation is released too, so a wrong row does not also show
        // up as a leak.
        if (c != nullptr) {
            EXPECT_EQ(IMG_CommandConverter_Release(c), 0);
        }
    }
}

// The clip is an adding one, so the clip converter passes it on and does not draw its mask. The
// image is of no concern to that converter and reaches the colour converter behind it.
TEST_F(ConverterTest, AChainPassesWhatNoLinkRewritesAndGoesWithItsHead)
{
    IMG_CommandSequence* mask = open(0, 7);
    add(mask, rectangle(1, 1, 2, 2));
    IMG_CommandSequence* shape = open(1, 0xB8);
    add(shape, rectangleClip(1));
    add(shape, greyImage(kPixels));
    const uint8_t red[3] = {255, 0, 0};
    IMG_CommandConverter* ic = IMG_CommandConverterIc_Create(&context, mask, 2);
    IMG_CommandConverter* color = IMG_CommandConverterDiColor_Create(&context, 0, red, 0);
    // Appending takes a reference of its own, which is why the test gives up its reference
    // afterwards. The second attempt is refused and must not take another, or the converter would
    // outlive the chain.
    ASSERT_EQ(IMG_CommandConverter_Append(ic, color), 0);
    EXPECT_EQ(IMG_CommandConverter_Append(ic, color), -1);  // already in the chain
    EXPECT_EQ(IMG_CommandConverter_Release(color), 0);      // the chain holds it now
    ASSERT_EQ(replay(shape, ic, 254), 0);
    const Lines lines = sink.take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "SetRectangleClip 1 (0,0) (10,10)");
    // Black pixels become red and white ones stay white, which shows that the second link of the
    // chain did its work.
    EXPECT_EQ(hex(seen.palette), "FF0000FFFFFF");
    // A null second argument makes the call fail, although the command and the filter are valid.
    EXPECT_EQ(IMG_CommandConverter_Execute(ic, nullptr, shape->list->head->data, sink.filter(), 0), -1);
    EXPECT_EQ(IMG_CommandConverter_Release(ic), 0);  // and the DiColor behind it
}

TEST_F(ConverterTest, AMaskClipLeftSavedMakesTheDestructionFail)
{
    IMG_CommandSequence* mask = open(0, 7);
    IMG_CommandConverter* c = IMG_CommandConverterIc_Create(&context, mask, 2);
    ASSERT_NE(c, nullptr);
    // Sets by hand the state of a replay that saved the mask clip and did not restore it, since
    // the replays above, even the failed one, end with a restore.
    reinterpret_cast<IMG_CommandConverterIc*>(c)->maskClip = 1;
    EXPECT_EQ(IMG_CommandConverter_Release(c), -1);
    // Freed all the same: the fixture finds every block back.
}

}  // namespace
