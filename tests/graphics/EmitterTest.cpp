// The dual-mode emitters against the recording decomposer and the channel's own buffer: every
// emitter in every channel mode, its recorded bytes worked out by hand from the command layouts
// (opcode letters in ASCII, big-endian operands, IEEE single floats), the call made first in mode
// 4 and nothing recorded after a failing call, and the headers the recorded form cannot carry.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "EmitterFixture.h"
#include "hbc_Emitters.h"

namespace {

// Emits commands through a channel whose mode the tests set by hand, then compares two results:
// the lines the Recorder took from the decomposer calls and the bytes left in the channel's
// buffer. Mode 1 calls the decomposer, modes 2 and 3 record, mode 4 does both, and modes 0, 5 and
// 7 do neither. The larger tests walk tables of lambdas and call clear() before a row is emitted,
// so that its own effect alone is compared. Expected bytes are spaced hex, which canonical() packs
// first.
class EmitterTest : public RecordedChannelTest {};

// One emitter call with its two expected outcomes. The strings are plain pointers, so the ones
// built at run time have to outlive the table. The entry name serves twice: it is compared with
// the first word of the recorder's line, and it selects the call that is later made to fail.
struct EmitRow {
    const char* what;
    std::function<int(OutputChannel*)> emit;
    const char* bytes; // as recorded in modes 2, 3 and 4
    const char* entry; // the decomposer's entry point in modes 1 and 4
};

// The 32-bit length at offset 4 counts the whole record: 8 bytes of head and 2 of data give 10.
// The record is emitted in memory order, so the length shows up as 0A000000 and not as a
// big-endian operand.
const BYTE kGlyph[] = {1, 2, 3, 4, 10, 0, 0, 0, 0xAA, 0xBB}; // length 10, little-endian
const BYTE kPaletteGrey[] = {0x00, 0xFF};
const BYTE kPaletteRgb[] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};
// One byte a row: the 8 x 2 pattern consumes both bytes and records F00F, while the 1 x 1 pattern
// takes F0 alone.
const BYTE kMaskBits[] = {0xF0, 0x0F};
const BYTE kRaster[] = {1, 2, 3};

// A 2 x 1 image at (1, 2) with the identity matrix. Space 4 has 24 bits a pixel, so full data
// would be 2 x 1 x 3 = 6 bytes; other spaces get 8 bits. The data sizes and the palette stay zero,
// and callers that want data or a palette fill them in afterwards.
HbImageHeader image(BYTE maskKind, BYTE imageKind, BYTE space)
{
    HbImageHeader h{};
    h.x = 1;
    h.y = 2;
    h.a = 1;
    h.d = 1;
    h.width = 2;
    h.height = 1;
    h.maskKind = maskKind;
    h.polarity = 1;
    h.imageKind = imageKind;
    h.colourSpace = space;
    h.colourDepth = 8;
    h.order = 1;
    h.dataDepth = space == 4 ? 24 : 8;
    h.compression = 1;
    return h;
}

// x 1, y 2, a 1, b 0, c 0, d 1, tx 0, ty 0; width 2, height 1.
const char* const kImageHead = "4371 3F800000 40000000 3F800000 00000000 00000000 3F800000 00000000 00000000 0002 0001";

}

// Runs each row through seven channel modes, then once more with the decomposer failing. The
// emitted bytes and the recorder's lines are checked in each mode, so an emitter that records
// where it should call, or the reverse, fails here.
TEST_F(EmitterTest, EveryEmitterCallsRecordsOrBothByTheChannelMode)
{
    // The row lambdas without a capture can name these operands because they have static storage;
    // as plain locals the arrays and headers would have to be captured.
    static const WORD dashes[] = {4, 5};
    static const float dashesF[] = {2.5f};
    static const LONG pairs[] = {1, 2, -3, 4, 5, -6};
    // A 28.4 number is the value times 16: 24 / 16 = 1.5 is recorded as 3FC00000 and -8 / 16 =
    // -0.5 as BF000000.
    static const LONG fixedPair[] = {24, -8};                  // 28.4: 1.5, -0.5
    static const LONG fixedCurve[] = {16, 32, 48, 64, 80, 96}; // 28.4: 1 .. 6
    // The values stand in the order in which they are recorded: position, width 8, height 1, one
    // byte, the six matrix elements and the data size. That last 0 lets the call draw at once,
    // since no data is to follow.
    static const HbMaskHeader mask{1, 2, 8, 1, 1, 1, 0, 0, 1, 0, 0, 0};
    static const HbImageHeader rgb = image(1, 2, 4);
    // Not const, because the palette fields are filled in after image() has built the common part.
    // The entry count and the byte count are separate fields: two grey entries take 2 bytes, two
    // RGB entries take 6.
    static HbImageHeader grey = image(2, 2, 10);
    grey.paletteEntries = 2;
    grey.paletteBytes = 2;
    grey.palette = kPaletteGrey;
    static HbImageHeader indexed = image(1, 2, 11);
    indexed.paletteEntries = 2;
    indexed.paletteBytes = 6;
    indexed.palette = kPaletteRgb;
    static const HbImageHeader maskOnly = image(2, 1, 4);
    // Mask kind 1 is followed directly by the image kind, without a mask size. In space 4 the
    // colour depth and palette are left out as well, so the data depth 18 (24 bits) comes after
    // one byte.
    static const std::string imageRgb = kImageHead + std::string(" 01 02 04 01 18 01 00000000");
    // Mask kind 2 adds a byte and the 32-bit mask size before the image kind. The palette space 0A
    // then brings the colour depth 08, 2 entries, 2 bytes and the palette itself, ahead of the
    // same closing fields as in the RGB record.
    static const std::string imageGrey =
        kImageHead + std::string(" 02 01 00000000 02 0A 08 0002 0002 00FF 01 08 01 00000000");
    static const std::string imageIndexed =
        kImageHead + std::string(" 01 02 0B 08 0002 0006 FF0000 0000FF 01 08 01 00000000");
    // Image kind 1 ends the record: after it come no colour space, depth or image size, although
    // image() set those fields in the header.
    static const std::string imageMaskOnly = kImageHead + std::string(" 02 01 00000000 01");
    // 8 bytes of head and the 3 bytes of text make the 11 passed as the length. Neither the head
    // nor an opcode is recorded, which is why the row expects 616263 and nothing before it.
    static std::vector<BYTE> text = {11, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
    const std::vector<EmitRow> rows = {
        {"axis", [](OutputChannel* c) { return hbc_SetAxis(c, 1, 0, 0, 1, 0, 0); },
         "4161 3F800000 00000000 00000000 3F800000 00000000 00000000", "HB_SetAxis"},
        {"rectangle clip", [](OutputChannel* c) { return hbc_SetRectangleClip(c, 1, -2, 300, 400); },
         "4142 0001 FFFE 012C 0190", "HB_SetRectangleClip"},
        {"rectangle clip, floats", [](OutputChannel* c) { return hbc_SetRectangleClipF(c, 0.5f, 1, 2, 3); },
         "4162 3F000000 3F800000 40000000 40400000", "HB_SetRectangleClip"},
        {"path clip", hbc_ClipPath, "4143", "HB_ClipPath"},
        {"clip reset", hbc_InitClip, "4152", "HB_InitClip"},
        {"line width", [](OutputChannel* c) { return hbc_SetLineWidth(c, 3); }, "4144 0003", "HB_SetLineWidth"},
        {"line width 1.0", [](OutputChannel* c) { return hbc_SetLineWidthF(c, 1.0f); }, "4164 3F800000",
         "HB_SetLineWidth"},
        {"cap", [](OutputChannel* c) { return hbc_SetLineCap(c, 2); }, "4145 02", "HB_SetLineCap"},
        {"join", [](OutputChannel* c) { return hbc_SetLineJoin(c, 1); }, "4146 01", "HB_SetLineJoin"},
        {"adjust stroke", [](OutputChannel* c) { return hbc_AdjustStroke(c, 1); }, "4149 01", "HB_AdjustStroke"},
        {"fill mode", [](OutputChannel* c) { return hbc_SetFillMode(c, 2); }, "414A 02", "HB_SetFillMode"},
        {"draw mode", [](OutputChannel* c) { return hbc_SetDrawMode(c, 3); }, "414B 03", "HB_SetDrawMode"},
        {"miter limit", [](OutputChannel* c) { return hbc_SetMiterLimit(c, 10); }, "4147 0A", "HB_SetMiterLimit"},
        // 200 = 1.5625 x 2^7: exponent 134.
        {"miter limit 200.0", [](OutputChannel* c) { return hbc_SetMiterLimitF(c, 200.0f); }, "4167 43480000",
         "HB_SetMiterLimit"},
        // A solid line records its type alone, whatever dashes the call is given.
        {"line type 1", [](OutputChannel* c) { return hbc_SetLineType(c, 1, 7, 2, dashes); }, "41 48 01",
         "HB_SetLineType"},
        {"line type 6, 16-bit dashes", [](OutputChannel* c) { return hbc_SetLineType(c, 6, 3, 2, dashes); },
         "4148 06 0003 02 0004 0005", "HB_SetLineType"},
        {"line type 6, float dashes", [](OutputChannel* c) { return hbc_SetLineTypeF(c, 6, 0.5f, 1, dashesF); },
         "4168 06 3F000000 01 40200000", "HB_SetLineType"},
        {"rop", [](OutputChannel* c) { return hbc_SetRopMode(c, 1, 0xCC); }, "414C 01 000000CC", "HB_SetRopMode"},
        {"solid RGB colour", [](OutputChannel* c) { return hbc_SetSolidColor(c, 2, 4, 0xFF8000); },
         "41 4D 02 04 FF 80 00", "HB_SetSolidColor"},
        {"solid grey colour: one byte", [](OutputChannel* c) { return hbc_SetSolidColor(c, 1, 3, 0x808080); },
         "414D 01 03 80", "HB_SetSolidColor"},
        // Background: transparency 2, space 4, 0A 0B 0C.
        {"hatch", [](OutputChannel* c) { return hbc_SetHatchPattern(c, 5, 6, 2, 4, 0x13, 0x102030); },
         "414E 0005 0006 02 04 102030 13 02 04 0A0B0C", "HB_SetHatchPattern"},
        {"hatch, float start", [](OutputChannel* c) { return hbc_SetHatchPatternF(c, 1.5f, 2, 2, 3, 0x13, 0x40); },
         "416E 3FC00000 40000000 02 03 40 13 02 04 0A0B0C", "HB_SetHatchPattern"},
        {"mask pattern",
         [](OutputChannel* c) { return hbc_SetMaskPattern(c, 0, 0, 2, 4, 0x102030, 8, 2, kMaskBits); },
         "414F 0000 0000 02 04 102030 01 0008 0002 F00F 02 04 0A0B0C", "HB_SetMaskPattern"},
        {"mask pattern, float start",
         [](OutputChannel* c) { return hbc_SetMaskPatternF(c, -1, 0.25f, 1, 3, 0x77, 1, 1, kMaskBits); },
         "416F BF800000 3E800000 01 03 77 01 0001 0001 F0 02 04 0A0B0C", "HB_SetMaskPattern"},
        {"raster pattern",
         [](OutputChannel* c) { return hbc_SetRasterPattern(c, -1, 2, 2, 4, 24, 1, 1, 0, 3, kRaster); },
         "4150 FFFF 0002 02 04 18 0001 0001 00 00000003 010203", "HB_SetRasterPattern"},
        {"new path", hbc_InitPath, "4241", "HB_InitPath"},
        {"close figure", hbc_ClosePath, "4243", "HB_ClosePath"},
        {"draw path", hbc_DrawPath, "4244", "HB_DrawPath"},
        {"move", [](OutputChannel* c) { return hbc_MovePoint(c, 10, -2); }, "4242 000A FFFE", "HB_MovePoint"},
        // 10.0625 = 1.2578125 x 2^3.
        {"move, floats", [](OutputChannel* c) { return hbc_MovePointF(c, 10.0625f, 0); }, "4262 41210000 00000000",
         "HB_MovePoint"},
        // 2 + 2 + 3 x 4 = 16 bytes.
        {"three points", [](OutputChannel* c) { return hbc_AddLinePath(c, 3, pairs); },
         "4250 0003 0001 0002 FFFD 0004 0005 FFFA", "HB_AddLinePath"},
        {"a 28.4 point as floats", [](OutputChannel* c) { return hbc_AddLinePathF(c, 1, fixedPair); },
         "4270 0001 3FC00000 BF000000", "HB_AddLinePath"},
        {"one curve", [](OutputChannel* c) { return hbc_AddBezierPath(c, 1, fixedCurve); },
         "4275 0001 3F800000 40000000 40400000 40800000 40A00000 40C00000", "HB_AddBezierPath"},
        {"rectangle", [](OutputChannel* c) { return hbc_DrawRectangle(c, 1, 2, 3, 4); }, "4347 0001 0002 0003 0004",
         "HB_DrawRectangle"},
        {"rectangle, floats", [](OutputChannel* c) { return hbc_DrawRectangleF(c, 0.5f, 1, 2, 3); },
         "4367 3F000000 3F800000 40000000 40400000", "HB_DrawRectangle"},
        {"ellipse arc", [](OutputChannel* c) { return hbc_DrawEllipseArc(c, 1, 2, 3, 4, 5, 6); },
         "4363 3F800000 40000000 40400000 40800000 40A00000 40C00000", "HB_DrawEllipseArc"},
        {"image mask without data", [](OutputChannel* c) { return hbc_DrawImageMask(c, &mask); },
         "4370 3F800000 40000000 0008 0001 01 3F800000 00000000 00000000 3F800000 00000000 00000000 00000000",
         "HB_DrawImageMask"},
        {"RGB image, no mask, no palette", [](OutputChannel* c) { return hbc_DrawImage(c, &rgb); },
         imageRgb.c_str(), "HB_DrawImage"},
        {"grey-palette image with a mask", [](OutputChannel* c) { return hbc_DrawImage(c, &grey); },
         imageGrey.c_str(), "HB_DrawImage"},
        {"RGB-palette image", [](OutputChannel* c) { return hbc_DrawImage(c, &indexed); }, imageIndexed.c_str(),
         "HB_DrawImage"},
        {"a mask without image: no tail", [](OutputChannel* c) { return hbc_DrawImage(c, &maskOnly); },
         imageMaskOnly.c_str(), "HB_DrawImage"},
        {"glyph data", [](OutputChannel* c) {
             // The call gets no length argument; the number of bytes recorded comes from the
             // length inside the record, so the byte array has to hold at least that many.
             return hbc_DrawDataFont(c, 1, 2, 3, reinterpret_cast<const GlyphRecord*>(kGlyph));
         },
         "4445 3F800000 40000000 00000003 01020304 0A000000 AABB", "HB_DrawDataFont"},
        {"glyph data at a whole position, count 0",
         [](OutputChannel* c) { return hbc_DrawDataFontAt(c, -1, 2, reinterpret_cast<const GlyphRecord*>(kGlyph)); },
         "4445 BF800000 40000000 00000000 01020304 0A000000 AABB", "HB_DrawDataFont"},
        {"glyph data at a float position, count 0",
         [](OutputChannel* c) { return hbc_DrawDataFontF(c, 0.5f, 2, reinterpret_cast<const GlyphRecord*>(kGlyph)); },
         "4445 3F000000 40000000 00000000 01020304 0A000000 AABB", "HB_DrawDataFont"},
        // 2 x 64 + 1 x 16 + 5 = 0x95: job mode 2.
        {"job start", [](OutputChannel* c) { return hbc_StartJob(c, 0x95, 2, 0); }, "4541 95 0002 0000",
         "HB_StartJob"},
        {"job end", hbc_EndJob, "4542", "HB_EndJob"},
        {"page end", hbc_EndPage, "4544", "HB_EndPage"},
        {"show page", hbc_ShowPage, "4642", "HB_ShowPage"},
        {"pattern resolution", [](OutputChannel* c) { return hbc_SetPatternResolution(c, 1, 300); },
         "4641 01 012C", "HB_SetPatternResolution"},
        {"graphics mode (1, 1)", [](OutputChannel* c) { return hbc_SetGraphicsMode(c, 1, 1); }, "4646 05",
         "HB_SetGraphicsMode"},
        {"graphics mode (0, 3)", [](OutputChannel* c) { return hbc_SetGraphicsMode(c, 0, 3); }, "4646 04",
         "HB_SetGraphicsMode"},
        {"job header: the text alone",
         [](OutputChannel* c) {
             return hbc_SendJobText(c, 11, reinterpret_cast<const JobTextBlock*>(text.data()), 1);
         },
         "616263", "HB_SendJobHeader"},
    };
    for (const EmitRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> immediate;
        // Mode 1 must stay ahead of mode 4 in this list, because the lines kept from mode 1 are
        // what mode 4 is compared with.
        for (WORD mode : {0, 1, 2, 3, 4, 5, 7}) {
            SCOPED_TRACE(mode);
            ch->mode = mode;
            clear();
            ASSERT_EQ(row.emit(ch), 0);
            const std::vector<std::string> lines = Recorder::get().lines();
            if (mode == 1) {
                ASSERT_FALSE(lines.empty());
                // Cuts the line at its first space to leave the entry point's name. For a call
                // without arguments find() gives npos and substr() returns the whole line.
                EXPECT_EQ(lines[0].substr(0, lines[0].find(' ')), row.entry);
                immediate = lines;
            } else if (mode == 4) {
                // Compares whole lines, arguments included, so recording in mode 4 may not alter
                // what the decomposer is given.
                EXPECT_EQ(lines, immediate) << "the same call as in mode 1";
            } else {
                EXPECT_TRUE(lines.empty());
            }
            const bool records = mode >= 2 && mode <= 4;
            EXPECT_EQ(recorded(), records ? canonical(row.bytes) : "");
        }
        // Mode 4 records only after the call succeeded.
        ch->mode = kChnPrinterAndFile;
        clear();
        // Makes the row's entry point answer -1. The emitter has to pass that result on and leave
        // the buffer empty, or a file would hold a command the printer refused.
        Recorder::get().answer(row.entry, -1);
        EXPECT_EQ(row.emit(ch), -1);
        EXPECT_EQ(recorded(), "");
        // Takes the planned answer back. Several rows share an entry point, HB_SetLineType for
        // one, and a -1 left in place would fail the next of them in mode 1.
        Recorder::get().reset();
    }
}

// The header announces 2 mask bytes and 6 image bytes. The 8 bytes arrive as 3 and 5, so the first
// piece ends inside the image part and the emitter has to carry its count across the mask's end
// and across the two calls.
TEST_F(EmitterTest, ImageDataFollowsItsHeaderInPiecesAndDrawsOnce)
{
    HbImageHeader h = image(2, 2, 4);
    h.maskSize = 2;
    h.imageSize = 6;
    const BYTE data[] = {0x11, 0x22, 0xA1, 0xA2, 0xA3, 0xB1, 0xB2, 0xB3}; // mask, then image
    ch->mode = kChnPrinterAndFile;
    ASSERT_EQ(hbc_DrawImage(ch, &h), 0);
    ASSERT_EQ(hbc_SendImageData(ch, data, 3), 0);
    EXPECT_EQ(Recorder::get().count("HB_DrawImage"), 0u) << "waits for the rest";
    ASSERT_EQ(hbc_SendImageData(ch, data + 3, 5), 0);
    EXPECT_EQ(Recorder::get().count("HB_DrawImage"), 1u);
    // The sizes 00000002 and 00000006 are in the header already; the pieces follow it without any
    // mark of where one call ended and the next began.
    EXPECT_EQ(recorded(), canonical(kImageHead + std::string(" 02 01 00000002 02 04 01 18 01 00000006") +
                                    " 1122 A1A2A3 B1B2B3"));
}

// Fills the first block with rising bytes from 01 and the last with falling bytes from F0, so a
// swapped, shifted or shortened block changes the hex. The middle block is compared as the session
// holds it.
TEST_F(EmitterTest, APageStartRecordsTheSessionsThreeBlocksByteForByte)
{
    DecomposerSession* s = ch->session;
    for (size_t i = 0; i < sizeof s->pageParameter; ++i)
        reinterpret_cast<BYTE*>(&s->pageParameter)[i] = static_cast<BYTE>(i + 1);
    for (size_t i = 0; i < sizeof s->pageDescriptor; ++i)
        reinterpret_cast<BYTE*>(&s->pageDescriptor)[i] = static_cast<BYTE>(0xF0 - i);
    ch->mode = kChnPrinterAndFile;
    ASSERT_EQ(hbc_StartPage(ch), 0);
    EXPECT_EQ(Recorder::get().names(), (std::vector<std::string>{"HB_StartPage", "HB_SetColorParameter"}));
    const std::string expected = "4563" + hexOf(reinterpret_cast<const BYTE*>(&s->pageParameter), 48) +
                                 hexOf(reinterpret_cast<const BYTE*>(s->spoolBlock), 552) +
                                 hexOf(reinterpret_cast<const BYTE*>(&s->pageDescriptor), 20);
    // Two opcode bytes and the three blocks: 2 + 48 + 552 + 20 = 622 bytes, which fits the
    // channel's buffer in one piece.
    EXPECT_EQ(ch->buffered, 2u + 48 + 552 + 20);
    EXPECT_EQ(recorded(), expected);
}

// Each row breaks one rule of the recorded layout. The refusal is expected in mode 1 too, where
// nothing would be recorded, so that a call is accepted or refused alike whether it is printed or
// stored.
TEST_F(EmitterTest, WhatTheRecordedFormCannotCarryIsRefusedBeforeAnyCallOrByte)
{
    // Length 7 is less than the 8 bytes of the record's own head, so there is no valid data length
    // to derive from it.
    static const BYTE shortGlyph[] = {1, 2, 3, 4, 7, 0, 0, 0};
    auto kinds = [](BYTE mask, BYTE imageKind, DWORD maskSize, DWORD imageSize) {
        HbImageHeader h = image(mask, imageKind, 4);
        h.maskSize = maskSize;
        h.imageSize = imageSize;
        return h;
    };
    static const HbImageHeader badMaskKind = kinds(3, 2, 0, 0);
    static const HbImageHeader badImageKind = kinds(1, 0, 0, 0);
    static const HbImageHeader sizeWithoutMask = kinds(1, 2, 4, 0);
    static const HbImageHeader sizeWithoutImage = kinds(2, 1, 0, 4);
    // 0xFFFFFFFF + 1 is 0 in 32 bits: a sum formed that way would pass for an image without data
    // and draw at once.
    static const HbImageHeader sizesPast32Bits = kinds(2, 2, 0xFFFFFFFFu, 1);
    // Space 4 has no place for a palette in its record, so palette bytes given with it could not
    // be written.
    static HbImageHeader paletteOfRgb = image(1, 2, 4);
    paletteOfRgb.paletteBytes = 2;
    paletteOfRgb.palette = kPaletteGrey;
    // Space 10 takes a palette, but the pointer is still null from image(), while the byte count
    // claims 2 bytes.
    static HbImageHeader paletteMissing = image(1, 2, 10);
    paletteMissing.paletteBytes = 2;
    // The dash count is recorded as one byte, and 256 would become 0 there.
    static const WORD manyDashes[256] = {};
    const std::vector<std::pair<const char*, std::function<int(OutputChannel*)>>> rows = {
        {"mask kind 3", [](OutputChannel* c) { return hbc_DrawImage(c, &badMaskKind); }},
        {"image kind 0", [](OutputChannel* c) { return hbc_DrawImage(c, &badImageKind); }},
        {"mask bytes without a mask", [](OutputChannel* c) { return hbc_DrawImage(c, &sizeWithoutMask); }},
        {"image bytes without an image", [](OutputChannel* c) { return hbc_DrawImage(c, &sizeWithoutImage); }},
        {"sizes past 32 bits", [](OutputChannel* c) { return hbc_DrawImage(c, &sizesPast32Bits); }},
        {"a palette in space 4", [](OutputChannel* c) { return hbc_DrawImage(c, &paletteOfRgb); }},
        {"palette bytes without a palette", [](OutputChannel* c) { return hbc_DrawImage(c, &paletteMissing); }},
        {"no header", [](OutputChannel* c) { return hbc_DrawImage(c, nullptr); }},
        {"a glyph record shorter than its head",
         [](OutputChannel* c) {
             return hbc_DrawDataFont(c, 0, 0, 0, reinterpret_cast<const GlyphRecord*>(shortGlyph));
         }},
        {"colour space 5", [](OutputChannel* c) { return hbc_SetSolidColor(c, 1, 5, 0); }},
        {"hatch of colour space 5", [](OutputChannel* c) { return hbc_SetHatchPattern(c, 0, 0, 1, 5, 0, 0); }},
        {"256 dashes", [](OutputChannel* c) { return hbc_SetLineType(c, 6, 0, 256, manyDashes); }},
        {"a job text shorter than its head", [](OutputChannel* c) {
             static const BYTE head[8] = {};
             return hbc_SendJobText(c, 7, reinterpret_cast<const JobTextBlock*>(head), 1);
         }},
    };
    for (const auto& [what, emit] : rows) {
        SCOPED_TRACE(what);
        // One calling mode, one recording mode and the one that does both; the refusal must leave
        // the buffer and the recorder empty in all three.
        for (WORD mode : {1, 2, 4}) {
            ch->mode = mode;
            clear();
            EXPECT_EQ(emit(ch), -1);
            EXPECT_EQ(recorded(), "");
            EXPECT_TRUE(Recorder::get().lines().empty());
        }
    }
    EXPECT_EQ(hbc_InitPath(nullptr), -1);
    ch->mode = kChnClosed;
    // The same operands gave -1 in the loop above. The answer 0 shows that the closed mode is
    // looked at before the operands are.
    EXPECT_EQ(hbc_SetSolidColor(ch, 1, 5, 0), 0) << "a closed channel takes nothing and fails nothing";
}

// The background lives in the session and not in the channel's buffer, so it has to be stored even
// in modes that neither call nor record. A pattern emitted later takes it from there.
TEST_F(EmitterTest, ThePatternBackgroundIsKeptInEveryModeAndRecordedWithEachPattern)
{
    DecomposerSession* s = ch->session;
    for (WORD mode : {0, 1, 2, 5}) {
        ch->mode = mode;
        ASSERT_EQ(hbc_SetPatternBackground(ch, 7, 3, 0, 0x000044), 0);
        EXPECT_EQ(s->backgroundColourSpace, 3);
        EXPECT_EQ(s->backgroundTransparency, 1) << "flag 0: transparent";
        EXPECT_EQ(s->backgroundColour, 0x44u);
        // A second call with the other flag changes the stored transparency from 1 to 2, so the
        // value checked cannot be left over from the first call or from SetUp().
        ASSERT_EQ(hbc_SetPatternBackground(ch, 7, 4, 1, 0x010203), 0);
        EXPECT_EQ(s->backgroundTransparency, 2) << "flag 1: opaque";
    }
    EXPECT_TRUE(Recorder::get().lines().empty());
    ch->mode = kChnStore;
    clear();
    ASSERT_EQ(hbc_SetPatternBackground(ch, 7, 3, 0, 0x000044), 0);
    EXPECT_EQ(recorded(), "") << "the background is no command of its own";
    ASSERT_EQ(hbc_SetHatchPattern(ch, 0, 0, 1, 3, 0x21, 0x99), 0);
    // After the start position come the pattern's transparency 01, space 03, one grey byte 99 and
    // the hatch 21, then the background as 01 03 44. Space 3 takes one byte per colour on both
    // sides.
    EXPECT_EQ(recorded(), canonical("414E 0000 0000 01 03 99 21 01 03 44"));
}

// Float starts and clips out of the integer range (or not a number) reach the decomposer's integer
// calls clamped: NaN as 0, beyond either end as that end, inside truncated towards 0.
TEST_F(EmitterTest, FloatFormsClampWhatTheIntegerCallCannotHold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The start text is matched as a prefix, because the colours and later arguments of a call
    // play no part in the clamping.
    struct Row {
        const char* what;
        std::function<int(OutputChannel*)> emit;
        const char* start; // the call's line up to the colours, numbers as the recorder prints them
    };
    // 3e9 lies above 2147483647 and 2147483648 is just one past it; both print as 2.14748e+09. In
    // range, -2.75 becomes -2 and 7.9 becomes 7, so truncation is told apart from rounding down or
    // to nearest.
    const std::vector<Row> rows = {
        {"clip", [&](OutputChannel* c) { return hbc_SetRectangleClipF(c, nan, 3e9f, -3e9f, -2.75f); },
         "HB_SetRectangleClip 1 0 2.14748e+09 -2.14748e+09 -2"},
        {"clip at infinity", [&](OutputChannel* c) { return hbc_SetRectangleClipF(c, inf, -inf, 2147483648.0f, 7.9f); },
         "HB_SetRectangleClip 1 2.14748e+09 -2.14748e+09 2.14748e+09 7"},
        {"hatch", [&](OutputChannel* c) { return hbc_SetHatchPatternF(c, nan, -1e20f, 2, 3, 0x13, 0x40); },
         "HB_SetHatchPattern 0 -2.14748e+09 "},
        {"mask", [&](OutputChannel* c) { return hbc_SetMaskPatternF(c, 1e20f, nan, 1, 3, 0x77, 1, 1, kMaskBits); },
         "HB_SetMaskPattern 2.14748e+09 0 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ch->mode = kChnPrinter;
        clear();
        ASSERT_EQ(row.emit(ch), 0);
        const std::vector<std::string> lines = Recorder::get().lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(0, std::string(row.start).size()), row.start);
    }
}
