/*
 * Runs a stored page back through its command handlers. rec_Replay takes two letters at a time
 * from one StoreReader, finds the class by the first and the row by the second, and calls that
 * row's handler, which reads the operands and draws. Since commands carry no length, a handler
 * must leave the reader exactly at the next opcode. The lookup tables are built at compile time
 * from the row lists, and the reader's error field decides which result a failure gives.
 */
#include "rec_Replay.h"

#include <array>

#include "rec_ReplayHandlers.h"

namespace {

// Dispatch: the first byte gives the class, the second the slot in the class's letter table; a
// slot's row holds the opcode that leads to it and its handler.
struct Row {
    WORD opcode;
    RecHandler handler;
};

// Row order is free, because the slot is computed from each opcode's second letter. 'B' and 'b'
// are different slots, so an integer form and its float form need a row each.
constexpr Row kClassA[] = {
    {kRecSetRectangleClip, rec_PlayRectangleClip},
    {kRecClipPath, rec_PlayPlain<hbb_ClipPath>},
    {kRecSetLineWidth, rec_PlayWord<hbb_SetLineWidth>},
    {kRecSetLineCap, rec_PlayByte<hbb_SetLineCap>},
    {kRecSetLineJoin, rec_PlayByte<hbb_SetLineJoin>},
    {kRecSetMiterLimit, rec_PlayByte<hbb_SetMiterLimit>},
    {kRecAdjustStroke, rec_PlayAdjustStroke},
    {kRecSetFillMode, rec_PlayByte<hbb_SetFillMode>},
    {kRecSetDrawMode, rec_PlayByte<hbb_SetDrawMode>},
    {kRecSetRopMode, rec_PlayRopMode},
    {kRecSetSolidColor, rec_PlaySolidColour},
    {kRecSetHatchPattern, rec_PlayHatchPattern},
    {kRecSetMaskPattern, rec_PlayMaskPattern},
    {kRecSetRasterPattern, rec_PlayRasterPattern},
    {kRecRefusedAQ, [](OutputChannel*, StoreReader*) { return rec_Refused("BC Command"); }},
    {kRecInitClip, rec_PlayPlain<hbb_InitClip>},
    {kRecSetAxis, rec_PlayAxis},
    {kRecSetLineTypeF, rec_PlayLineTypeF},
    {kRecSetLineType, rec_PlayLineType},
    {kRecSetRectangleClipF, rec_PlayRectangleClipF},
    {kRecSetLineWidthF, rec_PlayFloat<hbb_SetLineWidthF>},
    {kRecSetMiterLimitF, rec_PlayFloat<hbb_SetMiterLimitF>},
    {kRecSetHatchPatternF, rec_PlayHatchPatternF},
    {kRecSetMaskPatternF, rec_PlayMaskPatternF},
};

// The integer and float forms of a move or a rectangle end in the same wrapper; int16 values widen
// to float without loss.
constexpr Row kClassB[] = {
    {kRecInitPath, rec_PlayPlain<hbb_InitPath>},
    {kRecClosePath, rec_PlayPlain<hbb_ClosePath>},
    {kRecDrawPath, rec_PlayPlain<hbb_DrawPath>},
    {kRecMovePointF, rec_PlayTwoFloats<hbb_MovePoint>},
    {kRecAddLinePathF, rec_PlayLinePathF},
    {kRecAddRectanglePathF, rec_PlayTwoFloats<hbb_AddRectanglePath>},
    {kRecMovePoint, rec_PlayTwoShorts<hbb_MovePoint>},
    {kRecRefusedB0, [](OutputChannel* ch, StoreReader*) { return hbb_Refuse(ch); }},
    {kRecAddLinePath, rec_PlayLinePath},
    {kRecAddRectanglePath, rec_PlayTwoShorts<hbb_AddRectanglePath>},
    {kRecAddEllipseArcPath, rec_PlaySixFloats<hbb_AddEllipseArcPath>},
    {kRecAddEllipseChordPath, rec_PlaySixFloats<hbb_AddEllipseChordPath>},
    {kRecAddEllipsePiePath, rec_PlaySixFloats<hbb_AddEllipsePiePath>},
    {kRecAddBezierPath, rec_PlayBezierPath},
    {kRecAddRoundRectanglePath, rec_PlaySixFloats<hbb_AddRoundRectanglePath>},
};

// The template's operand count must match the recorded layout: a circle arc reads five floats and
// an ellipse arc six, and reading one too many would take bytes from the next command.
constexpr Row kClassC[] = {
    {kRecVarTriples, rec_PlayDropTriples},
    {kRecDrawLine, rec_PlayLine},
    {kRecDrawRectangle, rec_PlayFourShorts<hbb_DrawRectangle>},
    {kRecDrawImageMask, rec_PlayImageMask},
    {kRecDrawImage, rec_PlayImage},
    {kRecRefusedCExclamation, [](OutputChannel*, StoreReader*) { return rec_Refused("LR Command"); }},
    {kRecDrawCircleArc, rec_PlayFiveFloats<hbb_DrawCircleArc>},
    {kRecDrawEllipseArc, rec_PlaySixFloats<hbb_DrawEllipseArc>},
    {kRecDrawEllipseChord, rec_PlaySixFloats<hbb_DrawEllipseChord>},
    {kRecDrawCirclePie, rec_PlayFiveFloats<hbb_DrawCirclePie>},
    {kRecDrawBezier, rec_PlayBezier},
    {kRecDrawRectangleF, rec_PlayFourFloats<hbb_DrawRectangle>},
    {kRecDrawRoundRectangle, rec_PlaySixFloats<hbb_DrawRoundRectangle>},
    {kRecDrawEllipsePie, rec_PlaySixFloats<hbb_DrawEllipsePie>},
    {kRecDrawLineF, rec_PlayLineF},
};

// A refused opcode reads no operands, and with no length to skip by, the replay cannot go on;
// rec_Replay then returns -4, as the reader holds no error.
constexpr Row kClassD[] = {
    {kRecIgnorePoint, rec_PlayIgnorePoint},
    {kRecDroppedDA, rec_PlayDropDA},
    {kRecRefusedDb, [](OutputChannel*, StoreReader*) { return rec_Refused("EF Command"); }},
    {kRecPatternColourDC, rec_PlayTextBackground},
    {kRecRefusedDL, [](OutputChannel*, StoreReader*) { return rec_Refused("HL Command"); }},
    {kRecRefusedDM, [](OutputChannel*, StoreReader*) { return rec_Refused("HS Command"); }},
    {kRecDroppedDD, rec_PlayDropDD},
    {kRecDroppedDH, rec_PlayDropDH},
    {kRecDrawDataFont, rec_PlayGlyphData},
    {kRecRefusedDF, [](OutputChannel*, StoreReader*) { return rec_Refused("FE Command"); }},
};

constexpr Row kClassE[] = {
    {kRecStartJob, rec_PlayStartJob},
    {kRecEndJob, rec_PlayPlain<hbb_EndJob>},
    {kRecEndPage, rec_PlayPlain<hbb_EndPage>},
    {kRecStartPage, rec_PlayStartPage},
};

constexpr Row kClassF[] = {
    {kRecShowPage, rec_PlayPlain<hbb_ShowPage>},
    {kRecSetGraphicsMode, rec_PlayGraphicsMode},
    {kRecRefusedFa, [](OutputChannel*, StoreReader*) { return rec_Refused("PR Command"); }},
    {kRecSetPatternResolution, rec_PlayPatternResolution},
};

struct LetterClass {
    const Row* rows;
    std::array<BYTE, 256> slots; // second byte -> slot (row + 1), 0 for none
};

template <size_t N>
constexpr LetterClass letterClass(const Row (&rows)[N])
{
    // Slots start as zero, which means no command, so a row is stored as its index + 1. A BYTE
    // slot limits a class to 255 rows.
    LetterClass c{rows, {}};
    for (size_t i = 0; i < N; ++i)
        c.slots[rows[i].opcode & 0xFF] = static_cast<BYTE>(i + 1);
    return c;
}

// Every row of a class has the class's first letter, and its second letter leads back to it: no
// opcode is listed twice.
template <size_t N>
constexpr bool rowsOfClass(const Row (&rows)[N], char first)
{
    const LetterClass c = letterClass(rows);
    // A repeated letter is caught because the later row overwrites the slot: with rows 2 and 5
    // alike the slot holds 6, while row 2 expects 3.
    for (size_t i = 0; i < N; ++i)
        if (rows[i].opcode >> 8 != first || c.slots[rows[i].opcode & 0xFF] != i + 1)
            return false;
    return true;
}
static_assert(rowsOfClass(kClassA, 'A') && rowsOfClass(kClassB, 'B') && rowsOfClass(kClassC, 'C') &&
              rowsOfClass(kClassD, 'D') && rowsOfClass(kClassE, 'E') && rowsOfClass(kClassF, 'F'));

enum : BYTE { kNoClass = 0, kZeroByte = 1 };

// Indexed directly by the kind from kClassOf, so the order must follow the letters. The two empty
// entries stand for kNoClass and kZeroByte, which rec_Replay handles before it looks here.
constexpr LetterClass kLetters[8] = {{},
                                     {},
                                     letterClass(kClassA),
                                     letterClass(kClassB),
                                     letterClass(kClassC),
                                     letterClass(kClassD),
                                     letterClass(kClassE),
                                     letterClass(kClassF)};

// 'A' maps to 2 and so on up to 'F' at 7; a byte that is neither zero nor one of these letters
// stays kNoClass.
constexpr std::array<BYTE, 256> kClassOf = [] {
    std::array<BYTE, 256> t{};
    t[0] = kZeroByte;
    for (BYTE c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<BYTE>(c - 'A' + 2);
    return t;
}();

// The result when the data ran out: its end is a clean stop, a failed read is not.
int exhausted(const StoreReader& r)
{
    return r.error == kReaderEnd ? 0 : r.error;
}

}

int rec_Replay(OutputChannel* channel, DWORD length, BYTE* buffer)
{
    if (channel == nullptr || buffer == nullptr || length < kReplayMinBlockSize)
        return -1;
    StoreReader r;
    rec_InitReader(&r, channel, buffer, length);
    for (;;) {
        const BYTE* first = rec_Take(&r, 1);
        if (first == nullptr)
            return exhausted(r);
        const BYTE kind = kClassOf[*first];
        // A zero byte is skipped only where a first letter is expected; as a second letter it
        // finds slot 0 and ends the replay with -3.
        if (kind == kZeroByte)
            continue;
        if (kind == kNoClass)
            return -3;
        const BYTE* second = rec_Take(&r, 1);
        if (second == nullptr)
            return exhausted(r);
        const LetterClass& letters = kLetters[kind];
        const BYTE slot = letters.slots[*second];
        if (slot == 0)
            return -3;
        // The bytes 'A', 'B' give kind 2 and slot 1, hence row 0, rec_PlayRectangleClip. On
        // failure, no reader error means the command itself failed, the end of data means it was
        // cut short, and another reader error is passed on as it is.
        if (letters.rows[slot - 1].handler(channel, &r) < 0)
            return r.error == kReaderOk ? -4 : r.error == kReaderEnd ? -3 : r.error;
    }
}
