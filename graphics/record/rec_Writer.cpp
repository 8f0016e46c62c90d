/*
 * Lays out single values or takes finished bytes, hands them to chn_Write, and reduces its result
 * to -1 for a negative value and 0 otherwise.
 */
#include "rec_Writer.h"

#include "chn_Channel.h"

int rec_WriteU8(OutputChannel* channel, BYTE value)
{
    return chn_Write(channel, 1, &value) < 0 ? -1 : 0;
}

int rec_WriteU16(OutputChannel* channel, WORD value)
{
    BYTE bytes[2];
    rec_PutU16(bytes, value);
    return chn_Write(channel, sizeof bytes, bytes) < 0 ? -1 : 0;
}

int rec_WriteU32(OutputChannel* channel, DWORD value)
{
    BYTE bytes[4];
    rec_PutU32(bytes, value);
    return chn_Write(channel, sizeof bytes, bytes) < 0 ? -1 : 0;
}

int rec_WriteFloat(OutputChannel* channel, float value)
{
    // The float travels as its bit pattern, 1.0f as 0x3F800000.
    return rec_WriteU32(channel, std::bit_cast<DWORD>(value));
}

int rec_WriteBytes(OutputChannel* channel, DWORD length, const void* bytes)
{
    return chn_Write(channel, length, bytes) < 0 ? -1 : 0;
}

int rec_WritePacket(OutputChannel* channel, const RecPacket& packet)
{
    // An overflowed packet lacks its last operands, and sending it would leave a cut-off command
    // in the stream.
    if (packet.overflow)
        return -1;
    return chn_Write(channel, packet.length, packet.bytes) < 0 ? -1 : 0;
}
