// Emitters of the path commands (class B) and of the shapes drawn at once (CG, Cg, Cc).
#include <algorithm>

#include "chn_Channel.h"
#include "hbb_Calls.h"
#include "hbc_Emitters.h"
#include "rec_Writer.h"

namespace {

// Values converted for the immediate call: on the stack for a short run, else in a block of
// the bridge's own that goes after the call.
constexpr DWORD kStackValues = 256;

// Belongs on the stack around a single call. The channel must not be null, and get() has to be
// tested, as the block may not have been granted.
template <typename Value>
class ValueBuffer {
public:
    ValueBuffer(OutputChannel* ch, DWORD count) : ch_(ch), values_(local_)
    {
        // count is in values, not points: 128 integer points are 256 SHORTs and stay on the stack,
        // 129 need a block. Float points count as one value each, so 256 of them still fit.
        if (count > kStackValues)
            values_ = static_cast<Value*>(hbb_Alloc(ch, &ch->liveAllocations, count * sizeof(Value)));
    }
    ~ValueBuffer()
    {
        // Comparing with the local array tells whether a block was asked for, so no separate flag
        // is needed.
        if (values_ != local_)
            hbb_Free(ch_, &ch_->liveAllocations, values_);
    }
    // A copy would free the same block twice, or point into the local array of another object.
    ValueBuffer(const ValueBuffer&) = delete;
    ValueBuffer& operator=(const ValueBuffer&) = delete;
    Value* get() { return values_; }

private:
    OutputChannel* ch_;
    Value local_[kStackValues];
    Value* values_;
};

// values converted one by one into the channel in stack-sized pieces after the opcode and count.
template <typename Convert>
int recordValues(OutputChannel* ch, WORD opcode, WORD count, DWORD values, DWORD bytesPerValue, Convert put)
{
    RecPacket head(opcode);
    head.u16(count);
    if (rec_WritePacket(ch, head) != 0)
        return -1;
    BYTE piece[1024];
    // Pieces hold whole values: 512 of 2 bytes or 256 of 4. 600 floats therefore go out as 256,
    // 256 and 88. bytesPerValue has to equal what put writes.
    const DWORD perPiece = sizeof piece / bytesPerValue;
    for (DWORD done = 0; done < values;) {
        const DWORD n = std::min(perPiece, values - done);
        // The place in the piece restarts at 0 each time, while put gets the index in the caller's
        // whole array. With no values the loop does not run and the record is just opcode and
        // count.
        for (DWORD i = 0; i < n; ++i)
            put(piece + i * bytesPerValue, done + i);
        if (rec_WriteBytes(ch, n * bytesPerValue, piece) != 0)
            return -1;
        done += n;
    }
    return 0;
}

}

int hbc_InitPath(OutputChannel* ch)
{
    return rec_CallThenRecord(ch, [&] { return hbb_InitPath(ch); }, RecPacket(kRecInitPath));
}

int hbc_ClosePath(OutputChannel* ch)
{
    return rec_CallThenRecord(ch, [&] { return hbb_ClosePath(ch); }, RecPacket(kRecClosePath));
}

int hbc_DrawPath(OutputChannel* ch)
{
    return rec_CallThenRecord(ch, [&] { return hbb_DrawPath(ch); }, RecPacket(kRecDrawPath));
}

int hbc_MovePoint(OutputChannel* ch, LONG x, LONG y)
{
    RecPacket p(kRecMovePoint);
    p.u16(static_cast<WORD>(x)).u16(static_cast<WORD>(y));
    // The bridge has one move, in floats, which both forms share; only the recorded encoding
    // differs.
    return rec_CallThenRecord(ch, [&] { return hbb_MovePoint(ch, static_cast<float>(x), static_cast<float>(y)); }, p);
}

int hbc_MovePointF(OutputChannel* ch, float x, float y)
{
    RecPacket p(kRecMovePointF);
    p.f32(x).f32(y);
    return rec_CallThenRecord(ch, [&] { return hbb_MovePoint(ch, x, y); }, p);
}

namespace {

// BP and Bp: count points converted into `elements` values for the call, then recorded value by
// value from the caller's pairs.
template <typename Value, typename Fill, typename Call, typename Put>
int linePath(OutputChannel* ch, WORD opcode, WORD count, const LONG* pairs, DWORD elements, Fill fill, Call call,
             DWORD bytesPerValue, Put put)
{
    if (ch == nullptr)
        return -1;
    const WORD mode = ch->mode;
    if (rec_ModeIdle(mode))
        return 0;
    if (count != 0 && pairs == nullptr)
        return -1;
    // The block limits the buffer's life to the call: it is released on each way out, and before
    // recording starts.
    if (rec_ModeCalls(mode)) {
        ValueBuffer<Value> buffer(ch, elements);
        Value* values = buffer.get();
        if (values == nullptr)
            return -1;
        fill(values);
        if (call(values) != 0)
            return -1;
    }
    if (!rec_ModeRecords(mode))
        return 0;
    // Recording converts afresh from the caller's pairs, so a channel that only records allocates
    // nothing. The value count is 2 per point whatever elements was; 2u keeps it from being cut to
    // a WORD, so 40000 points give 80000 values.
    return recordValues(ch, opcode, count, 2u * count, bytesPerValue, put);
}

}

int hbc_AddLinePath(OutputChannel* ch, WORD count, const LONG* pairs)
{
    // Two SHORTs per point are converted, but the call is given the number of points.
    return linePath<SHORT>(
        ch, kRecAddLinePath, count, pairs, 2u * count,
        [&](SHORT* v) {
            for (DWORD i = 0; i < 2u * count; ++i)
                v[i] = static_cast<SHORT>(pairs[i]);
        },
        [&](const SHORT* v) { return hbb_AddLinePath(ch, count, v); }, 2,
        [&](BYTE* out, DWORD i) { rec_PutU16(out, static_cast<WORD>(pairs[i])); });
}

int hbc_AddLinePathF(OutputChannel* ch, WORD count, const LONG* fixed)
{
    return linePath<HB_FloatPoint>(
        ch, kRecAddLinePathF, count, fixed, count,
        [&](HB_FloatPoint* p) {
            // 0.0625 is 1/16, the step of 28.4 fixed point: 40 becomes 2.5 and -8 becomes -0.5.
            // The recording lambda below must use the same factor.
            for (DWORD i = 0; i < count; ++i)
                p[i] = {static_cast<float>(fixed[2 * i]) * 0.0625f, static_cast<float>(fixed[2 * i + 1]) * 0.0625f};
        },
        [&](const HB_FloatPoint* p) { return hbb_AddLinePathF(ch, count, p); }, 4,
        [&](BYTE* out, DWORD i) { rec_PutFloat(out, static_cast<float>(fixed[i]) * 0.0625f); });
}

int hbc_AddBezierPath(OutputChannel* ch, WORD segments, const LONG* fixed)
{
    if (ch == nullptr)
        return -1;
    const WORD mode = ch->mode;
    if (rec_ModeIdle(mode))
        return 0;
    if (segments != 0 && fixed == nullptr)
        return -1;
    // The bridge takes the fixed-point values as they are, so no converted copy is needed, unlike
    // for lines.
    if (rec_ModeCalls(mode) && hbb_AddBezierPath(ch, segments, fixed) != 0)
        return -1;
    if (!rec_ModeRecords(mode))
        return 0;
    // Three points of two coordinates make 6 values a segment, while the recorded count is the
    // number of segments.
    return recordValues(ch, kRecAddBezierPath, segments, 6u * segments, 4,
                        [&](BYTE* out, DWORD i) { rec_PutFloat(out, static_cast<float>(fixed[i]) * 0.0625f); });
}

namespace {

// Serves every channel the short road in hbc_DrawRectangle does not take, null and idle ones
// included.
[[gnu::noinline]] int drawRectangleRecorded(OutputChannel* ch, LONG x1, LONG y1, LONG x2, LONG y2)
{
    return rec_CallThenRecordMade(
        ch,
        [&] {
            return hbb_DrawRectangle(ch, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                     static_cast<float>(y2));
        },
        [&] {
            RecPacket p(kRecDrawRectangle);
            // The record holds the low 16 bits of each coordinate, while the call gets the full
            // value as a float.
            p.u16(static_cast<WORD>(x1)).u16(static_cast<WORD>(y1)).u16(static_cast<WORD>(x2)).u16(
                static_cast<WORD>(y2));
            return p;
        });
}

}

// A channel that only calls keeps nothing past the call: the recording road is out of line, so
// this one saves no registers for it. Rectangles come many a page.
int hbc_DrawRectangle(OutputChannel* ch, LONG x1, LONG y1, LONG x2, LONG y2)
{
    // The null test must come first, as the mode is read from the channel. Any nonzero bridge
    // result becomes -1, as the emitters promise.
    if (ch != nullptr && rec_ModeCalls(ch->mode) && !rec_ModeRecords(ch->mode))
        return hbb_DrawRectangle(ch, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                 static_cast<float>(y2)) != 0
                   ? -1
                   : 0;
    return drawRectangleRecorded(ch, x1, y1, x2, y2);
}

int hbc_DrawRectangleF(OutputChannel* ch, float x1, float y1, float x2, float y2)
{
    // The packet is made by a second lambda, so it need not be built ahead of the call. Unlike the
    // integer form, call and record get the same floats.
    return rec_CallThenRecordMade(ch, [&] { return hbb_DrawRectangle(ch, x1, y1, x2, y2); },
                                  [&] {
                                      RecPacket p(kRecDrawRectangleF);
                                      p.f32(x1).f32(y1).f32(x2).f32(y2);
                                      return p;
                                  });
}

int hbc_DrawEllipseArc(OutputChannel* ch, float a, float b, float c, float d, float e, float f)
{
    RecPacket p(kRecDrawEllipseArc);
    p.f32(a).f32(b).f32(c).f32(d).f32(e).f32(f);
    return rec_CallThenRecord(ch, [&] { return hbb_DrawEllipseArc(ch, a, b, c, d, e, f); }, p);
}
