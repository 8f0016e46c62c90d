// What the replay's command handlers share: the handler's shape, reading helpers for operands and
// runs, room for a command's data, the handlers of fixed layouts (as templates over the wrapper
// they call) and the handlers of each class of commands.
#pragma once
#include <cmath>
#include <cstddef>
#include <limits>

#include "chn_Channel.h"
#include "hbb_Calls.h"
#include "rec_StoreReader.h"

// Reads its command's operands and draws it: 0, or -1.
using RecHandler = int (*)(OutputChannel*, StoreReader*);

// A wrapper's answer as a handler's.
inline int rec_Drawn(int rc)
{
    return rc == 0 ? 0 : -1;
}

// A refused opcode: the diagnostic hook hears it, the handler fails.
int rec_Refused(const char* detail);

template <size_t N>
int rec_ReadFloats(StoreReader* r, float (&out)[N])
{
    for (float& v : out)
        if (rec_ReadFloat(r, &v) != 0)
            return -1;
    return 0;
}

template <size_t N>
int rec_ReadShorts(StoreReader* r, SHORT (&out)[N])
{
    for (SHORT& v : out)
        if (rec_ReadS16(r, &v) != 0)
            return -1;
    return 0;
}

// A colour of a grey or RGB space as 0x00RRGGBB; -1 for another space (the reader keeps no
// error: the command is refused, not cut).
int rec_ReadColour(StoreReader* r, BYTE space, DWORD* colour);

// A start point in its integer (int16) or float form, as the integer the pattern calls take.
template <bool Float>
int rec_ReadStart(StoreReader* r, LONG* x, LONG* y)
{
    if constexpr (Float) {
        float p[2];
        if (rec_ReadFloats(r, p) != 0)
            return -1;
        *x = rec_Truncated<LONG>(p[0]);
        *y = rec_Truncated<LONG>(p[1]);
    } else {
        SHORT p[2];
        if (rec_ReadShorts(r, p) != 0)
            return -1;
        *x = p[0];
        *y = p[1];
    }
    return 0;
}

// Room for a command's data: on the stack when it is small, else from the bridge's counted
// allocations, freed when the handler returns.
class RecScratch {
public:
    explicit RecScratch(OutputChannel* channel) : channel_(channel) {}
    ~RecScratch();
    RecScratch(const RecScratch&) = delete;
    RecScratch& operator=(const RecScratch&) = delete;
    // null when memory runs out.
    BYTE* take(ULONGLONG bytes);

private:
    OutputChannel* channel_;
    BYTE* block_ = nullptr;
    alignas(8) BYTE local_[4096];
};

// A run of bytes whose length the command gave: checked against what the page still holds,
// then read into room of its own; null on failure.
BYTE* rec_ReadRun(StoreReader* r, RecScratch& room, ULONGLONG length);
// n big-endian floats into room of their own.
float* rec_ReadFloatRun(StoreReader* r, RecScratch& room, DWORD n);

// Handlers of fixed layouts: the operands given to the wrapper named.
template <int (*Call)(OutputChannel*, WORD)>
int rec_PlayByte(OutputChannel* ch, StoreReader* r)
{
    BYTE v;
    return rec_ReadU8(r, &v) != 0 ? -1 : rec_Drawn(Call(ch, v));
}

template <int (*Call)(OutputChannel*, WORD)>
int rec_PlayWord(OutputChannel* ch, StoreReader* r)
{
    WORD v;
    return rec_ReadU16(r, &v) != 0 ? -1 : rec_Drawn(Call(ch, v));
}

template <int (*Call)(OutputChannel*, float)>
int rec_PlayFloat(OutputChannel* ch, StoreReader* r)
{
    float v;
    return rec_ReadFloat(r, &v) != 0 ? -1 : rec_Drawn(Call(ch, v));
}

template <int (*Call)(OutputChannel*)>
int rec_PlayPlain(OutputChannel* ch, StoreReader*)
{
    return rec_Drawn(Call(ch));
}

template <int (*Call)(OutputChannel*, float, float)>
int rec_PlayTwoShorts(OutputChannel* ch, StoreReader* r)
{
    SHORT v[2];
    return rec_ReadShorts(r, v) != 0 ? -1 : rec_Drawn(Call(ch, v[0], v[1]));
}

template <int (*Call)(OutputChannel*, float, float)>
int rec_PlayTwoFloats(OutputChannel* ch, StoreReader* r)
{
    float v[2];
    return rec_ReadFloats(r, v) != 0 ? -1 : rec_Drawn(Call(ch, v[0], v[1]));
}

template <int (*Call)(OutputChannel*, float, float, float, float, float)>
int rec_PlayFiveFloats(OutputChannel* ch, StoreReader* r)
{
    float v[5];
    return rec_ReadFloats(r, v) != 0 ? -1 : rec_Drawn(Call(ch, v[0], v[1], v[2], v[3], v[4]));
}

template <int (*Call)(OutputChannel*, float, float, float, float, float, float)>
int rec_PlaySixFloats(OutputChannel* ch, StoreReader* r)
{
    float v[6];
    return rec_ReadFloats(r, v) != 0 ? -1 : rec_Drawn(Call(ch, v[0], v[1], v[2], v[3], v[4], v[5]));
}

template <int (*Call)(OutputChannel*, float, float, float, float)>
int rec_PlayFourShorts(OutputChannel* ch, StoreReader* r)
{
    SHORT v[4];
    return rec_ReadShorts(r, v) != 0 ? -1 : rec_Drawn(Call(ch, v[0], v[1], v[2], v[3]));
}

template <int (*Call)(OutputChannel*, float, float, float, float)>
int rec_PlayFourFloats(OutputChannel* ch, StoreReader* r)
{
    float v[4];
    return rec_ReadFloats(r, v) != 0 ? -1 : rec_Drawn(Call(ch, v[0], v[1], v[2], v[3]));
}

// Class A: attributes and clipping (rec_ReplayAttributes.cpp).
int rec_PlayAxis(OutputChannel* ch, StoreReader* r);
int rec_PlayRectangleClip(OutputChannel* ch, StoreReader* r);
int rec_PlayRectangleClipF(OutputChannel* ch, StoreReader* r);
int rec_PlayAdjustStroke(OutputChannel* ch, StoreReader* r);
int rec_PlayLineType(OutputChannel* ch, StoreReader* r);
int rec_PlayLineTypeF(OutputChannel* ch, StoreReader* r);
int rec_PlayRopMode(OutputChannel* ch, StoreReader* r);
int rec_PlaySolidColour(OutputChannel* ch, StoreReader* r);
int rec_PlayHatchPattern(OutputChannel* ch, StoreReader* r);
int rec_PlayHatchPatternF(OutputChannel* ch, StoreReader* r);
int rec_PlayMaskPattern(OutputChannel* ch, StoreReader* r);
int rec_PlayMaskPatternF(OutputChannel* ch, StoreReader* r);
int rec_PlayRasterPattern(OutputChannel* ch, StoreReader* r);

// Classes B and C: paths, shapes and images (rec_ReplayShapes.cpp).
int rec_PlayLinePath(OutputChannel* ch, StoreReader* r);
int rec_PlayLinePathF(OutputChannel* ch, StoreReader* r);
int rec_PlayBezierPath(OutputChannel* ch, StoreReader* r);
int rec_PlayDropTriples(OutputChannel* ch, StoreReader* r);
int rec_PlayLine(OutputChannel* ch, StoreReader* r);
int rec_PlayLineF(OutputChannel* ch, StoreReader* r);
int rec_PlayBezier(OutputChannel* ch, StoreReader* r);
int rec_PlayImageMask(OutputChannel* ch, StoreReader* r);
int rec_PlayImage(OutputChannel* ch, StoreReader* r);

// Class D: text (rec_ReplayText.cpp).
int rec_PlayIgnorePoint(OutputChannel* ch, StoreReader* r);
int rec_PlayDropDA(OutputChannel* ch, StoreReader* r);
int rec_PlayTextBackground(OutputChannel* ch, StoreReader* r);
int rec_PlayDropDD(OutputChannel* ch, StoreReader* r);
int rec_PlayDropDH(OutputChannel* ch, StoreReader* r);
int rec_PlayGlyphData(OutputChannel* ch, StoreReader* r);

// Classes E and F: job, page and modes (rec_ReplayFrame.cpp).
int rec_PlayStartJob(OutputChannel* ch, StoreReader* r);
int rec_PlayStartPage(OutputChannel* ch, StoreReader* r);
int rec_PlayGraphicsMode(OutputChannel* ch, StoreReader* r);
int rec_PlayPatternResolution(OutputChannel* ch, StoreReader* r);
