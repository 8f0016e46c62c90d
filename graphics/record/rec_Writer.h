// Writing recorded commands into the output channel: the operand writers, each one chn_Write,
// and a small packet that gathers a command of fixed layout so that it leaves in one write.
#pragma once
#include "WinTypes.h"
#include "chn_Channel.h"
#include "rec_Commands.h"

// 0, or -1 when chn_Write refused the bytes.
int rec_WriteU8(OutputChannel* channel, BYTE value);
int rec_WriteU16(OutputChannel* channel, WORD value);
int rec_WriteU32(OutputChannel* channel, DWORD value);
int rec_WriteFloat(OutputChannel* channel, float value);
int rec_WriteBytes(OutputChannel* channel, DWORD length, const void* bytes);

// The channel modes in which an emitter calls the decomposer, and in which it records.
constexpr bool rec_ModeCalls(WORD mode)
{
    return mode == 1 || mode == 4;
}

constexpr bool rec_ModeRecords(WORD mode)
{
    return mode == 2 || mode == 3 || mode == 4;
}

// Closed, file without copy, or unknown: an emitter does nothing and succeeds.
constexpr bool rec_ModeIdle(WORD mode)
{
    return !rec_ModeCalls(mode) && !rec_ModeRecords(mode);
}

// An opcode and its operands gathered on the stack; a packet that outgrew its buffer refuses
// to be sent.
struct RecPacket {
    static constexpr DWORD kCapacity = 64;
    BYTE bytes[kCapacity];
    DWORD length;
    bool overflow;

    RecPacket() : length(0), overflow(false) {}
    explicit RecPacket(WORD opcode) : RecPacket() { u16(opcode); }
    bool room(DWORD n)
    {
        overflow = overflow || length + n > kCapacity;
        return !overflow;
    }
    RecPacket& u8(BYTE v)
    {
        if (room(1))
            bytes[length++] = v;
        return *this;
    }
    RecPacket& u16(WORD v)
    {
        if (room(2)) {
            rec_PutU16(bytes + length, v);
            length += 2;
        }
        return *this;
    }
    RecPacket& u32(DWORD v)
    {
        if (room(4)) {
            rec_PutU32(bytes + length, v);
            length += 4;
        }
        return *this;
    }
    RecPacket& f32(float v) { return u32(std::bit_cast<DWORD>(v)); }
    // One byte for grey (the colour's low byte), red, green, blue for RGB.
    RecPacket& colour(BYTE space, DWORD c)
    {
        if (space == kRecGrey)
            return u8(static_cast<BYTE>(c));
        return u8(static_cast<BYTE>(c >> 16)).u8(static_cast<BYTE>(c >> 8)).u8(static_cast<BYTE>(c));
    }
};

// The packet in one chn_Write: 0 or -1.
int rec_WritePacket(OutputChannel* channel, const RecPacket& packet);

// The common shape of an emitter whose command has a fixed layout: the call in modes 1 and 4 (a
// failure ends it), then the packet in modes 2 to 4. A missing channel fails.
// The same with the packet made only when the channel records, for a command drawn many times a
// page.
template <typename Call, typename Pack>
int rec_CallThenRecordMade(OutputChannel* channel, Call call, Pack pack)
{
    if (channel == nullptr)
        return -1;
    const WORD mode = channel->mode;
    if (rec_ModeCalls(mode) && call() != 0)
        return -1;
    return rec_ModeRecords(mode) ? rec_WritePacket(channel, pack()) : 0;
}

template <typename Call>
int rec_CallThenRecord(OutputChannel* channel, Call call, const RecPacket& packet)
{
    return rec_CallThenRecordMade(channel, call, [&packet]() -> const RecPacket& { return packet; });
}
