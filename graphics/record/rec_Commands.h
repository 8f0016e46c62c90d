// Recorded commands: the format the emitters write into the page store or the channel's file and
// the replay reads back. A command is a two-letter opcode stored as a big-endian 16-bit value
// (first letter first), then its operands, big-endian, with no length and no separator. The
// second letter is upper case for an integer form and lower case for a float form.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "WinTypes.h"

constexpr WORD rec_Opcode(char first, char second)
{
    return static_cast<WORD>(static_cast<BYTE>(first) << 8 | static_cast<BYTE>(second));
}

enum RecOpcode : WORD {
    // A: attributes and clipping.
    kRecSetAxis = rec_Opcode('A', 'a'),
    kRecSetRectangleClip = rec_Opcode('A', 'B'),
    kRecSetRectangleClipF = rec_Opcode('A', 'b'),
    kRecClipPath = rec_Opcode('A', 'C'),
    kRecSetLineWidth = rec_Opcode('A', 'D'),
    kRecSetLineWidthF = rec_Opcode('A', 'd'),
    kRecSetLineCap = rec_Opcode('A', 'E'),
    kRecSetLineJoin = rec_Opcode('A', 'F'),
    kRecSetMiterLimit = rec_Opcode('A', 'G'),
    kRecSetMiterLimitF = rec_Opcode('A', 'g'),
    kRecSetLineType = rec_Opcode('A', 'H'),
    kRecSetLineTypeF = rec_Opcode('A', 'h'),
    kRecAdjustStroke = rec_Opcode('A', 'I'),
    kRecSetFillMode = rec_Opcode('A', 'J'),
    kRecSetDrawMode = rec_Opcode('A', 'K'),
    kRecSetRopMode = rec_Opcode('A', 'L'),
    kRecSetSolidColor = rec_Opcode('A', 'M'),
    kRecSetHatchPattern = rec_Opcode('A', 'N'),
    kRecSetHatchPatternF = rec_Opcode('A', 'n'),
    kRecSetMaskPattern = rec_Opcode('A', 'O'),
    kRecSetMaskPatternF = rec_Opcode('A', 'o'),
    kRecSetRasterPattern = rec_Opcode('A', 'P'),
    kRecRefusedAQ = rec_Opcode('A', 'Q'),
    kRecInitClip = rec_Opcode('A', 'R'),
    // B: paths.
    kRecInitPath = rec_Opcode('B', 'A'),
    kRecMovePoint = rec_Opcode('B', 'B'),
    kRecMovePointF = rec_Opcode('B', 'b'),
    kRecClosePath = rec_Opcode('B', 'C'),
    kRecDrawPath = rec_Opcode('B', 'D'),
    kRecAddLinePath = rec_Opcode('B', 'P'),
    kRecAddLinePathF = rec_Opcode('B', 'p'),
    kRecAddBezierPath = rec_Opcode('B', 'u'),
    kRecAddRectanglePath = rec_Opcode('B', 'V'),
    kRecAddRectanglePathF = rec_Opcode('B', 'v'),
    kRecAddEllipseArcPath = rec_Opcode('B', 'r'),
    kRecAddEllipseChordPath = rec_Opcode('B', 's'),
    kRecAddEllipsePiePath = rec_Opcode('B', 'o'),
    kRecAddRoundRectanglePath = rec_Opcode('B', 'w'),
    kRecRefusedB0 = rec_Opcode('B', '0'),
    // C: drawing and images.
    kRecVarTriples = rec_Opcode('C', ','),
    kRecDrawLine = rec_Opcode('C', 'A'),
    kRecDrawLineF = rec_Opcode('C', 'a'),
    kRecDrawRectangle = rec_Opcode('C', 'G'),
    kRecDrawRectangleF = rec_Opcode('C', 'g'),
    kRecDrawImageMask = rec_Opcode('C', 'p'),
    kRecDrawImage = rec_Opcode('C', 'q'),
    kRecRefusedCExclamation = rec_Opcode('C', '!'),
    kRecDrawCircleArc = rec_Opcode('C', 'b'),
    kRecDrawEllipseArc = rec_Opcode('C', 'c'),
    kRecDrawEllipseChord = rec_Opcode('C', 'd'),
    kRecDrawCirclePie = rec_Opcode('C', 'e'),
    kRecDrawBezier = rec_Opcode('C', 'f'),
    kRecDrawRoundRectangle = rec_Opcode('C', 'h'),
    kRecDrawEllipsePie = rec_Opcode('C', 'j'),
    // D: text.
    kRecIgnorePoint = rec_Opcode('D', 'I'),
    kRecDroppedDA = rec_Opcode('D', 'A'),
    kRecRefusedDb = rec_Opcode('D', 'b'),
    kRecPatternColourDC = rec_Opcode('D', 'C'),
    kRecRefusedDL = rec_Opcode('D', 'L'),
    kRecRefusedDM = rec_Opcode('D', 'M'),
    kRecDroppedDD = rec_Opcode('D', 'D'),
    kRecDroppedDH = rec_Opcode('D', 'H'),
    kRecDrawDataFont = rec_Opcode('D', 'E'),
    kRecRefusedDF = rec_Opcode('D', 'F'),
    // E: job and page.
    kRecStartJob = rec_Opcode('E', 'A'),
    kRecEndJob = rec_Opcode('E', 'B'),
    kRecEndPage = rec_Opcode('E', 'D'),
    kRecStartPage = rec_Opcode('E', 'c'),
    // F: page and modes.
    kRecShowPage = rec_Opcode('F', 'B'),
    kRecSetGraphicsMode = rec_Opcode('F', 'F'),
    kRecRefusedFa = rec_Opcode('F', 'a'),
    kRecSetPatternResolution = rec_Opcode('F', 'A'),
};

// Operand sizes that the reader needs as well as the writer.
constexpr DWORD kRecPageParameterBytes = 48;
constexpr DWORD kRecSpoolBlockBytes = 552;
constexpr DWORD kRecPageDescriptorBytes = 20;
constexpr DWORD kRecGlyphHeadBytes = 8; // four leading bytes, then the little-endian total length
constexpr BYTE kRecKindPresent = 2;     // mask kind and image kind: 2 present, 1 absent
constexpr BYTE kRecKindAbsent = 1;
constexpr BYTE kRecLineTypeDashed = 6;  // the only line type that carries its dashes
constexpr BYTE kRecGrey = 3;            // colour spaces: one byte, or red, green, blue
constexpr BYTE kRecRgb = 4;

// A colour space of an image that carries a palette in the recorded form.
constexpr bool rec_SpaceHasPalette(BYTE space)
{
    return space >= 8 && space <= 11;
}

// Float positions for integer calls, on both sides of the record: truncated, NaN as 0, clamped to the type's range.
template <typename T>
T rec_Truncated(float v)
{
    if (std::isnan(v))
        return 0;
    constexpr float low = static_cast<float>(std::numeric_limits<T>::min());
    constexpr float high = -low; // the first value past the maximum: a power of two
    if (v <= low)
        return std::numeric_limits<T>::min();
    if (v >= high)
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Big-endian operands.
inline void rec_PutU16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}

inline void rec_PutU32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

inline void rec_PutFloat(BYTE* p, float v)
{
    rec_PutU32(p, std::bit_cast<DWORD>(v));
}

inline WORD rec_GetU16(const BYTE* p)
{
    return static_cast<WORD>(p[0] << 8 | p[1]);
}

inline DWORD rec_GetU32(const BYTE* p)
{
    return DWORD{p[0]} << 24 | DWORD{p[1]} << 16 | DWORD{p[2]} << 8 | DWORD{p[3]};
}

inline float rec_GetFloat(const BYTE* p)
{
    return std::bit_cast<float>(rec_GetU32(p));
}

inline DWORD rec_GetU32LittleEndian(const BYTE* p)
{
    return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24;
}

// A variable-length integer read byte by byte: the first byte holds "more follows" in bit 7, the
// sign in bit 6 and the top of the magnitude in bits 0-5; each further byte "more follows" in bit
// 7 and the next seven bits of the magnitude. The magnitude wraps rather than overflows on a run
// longer than any writer makes.
struct RecVarInt {
    DWORD magnitude;
    bool negative;
};

// true when another byte follows.
inline bool rec_VarIntFirst(RecVarInt* v, BYTE b)
{
    v->negative = (b & 0x40) != 0;
    v->magnitude = b & 0x3F;
    return (b & 0x80) != 0;
}

inline bool rec_VarIntNext(RecVarInt* v, BYTE b)
{
    v->magnitude = v->magnitude * 128u + (b & 0x7Fu);
    return (b & 0x80) != 0;
}

inline LONG rec_VarIntValue(const RecVarInt& v)
{
    const DWORD m = v.negative ? 0u - v.magnitude : v.magnitude;
    return static_cast<LONG>(m);
}
