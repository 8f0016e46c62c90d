#include "SIF_TaggedStream.h"

#include "Imager/HB_OutputSink.h"

namespace {

int32_t putLittle(uint8_t* out, uint32_t value, int32_t bytes)
{
    for (int32_t i = 0; i < bytes; ++i)
        out[i] = uint8_t(value >> (8 * i));
    return bytes;
}

int32_t writeItem(HB_OutputSink* sink, uint8_t attribute, uint8_t type, const uint8_t* value, int32_t length)
{
    const uint8_t head[2] = {attribute, type};
    return (SIF_WriteBytes(sink, head, 2) != 0) + (SIF_WriteBytes(sink, value, length) != 0);
}

}

int32_t SIF_PutCountedInt(uint8_t* out, uint32_t count)
{
    if (count < 256) {
        out[0] = SIF_TYPE_BYTE;
        return 1 + putLittle(out + 1, count, 1);
    }
    if (count < 32767) {
        out[0] = SIF_TYPE_WORD;
        return 1 + putLittle(out + 1, count, 2);
    }
    out[0] = SIF_TYPE_DWORD;
    return 1 + putLittle(out + 1, count, 4);
}

int32_t SIF_PutBlockHeader(uint8_t* out, uint32_t count)
{
    out[0] = SIF_CMD_DATA_BLOCK;
    out[1] = SIF_ITEM_BLOCK_SIZE_TYPE;
    out[2] = SIF_ITEM_BLOCK_SIZE;
    return 3 + SIF_PutCountedInt(out + 3, count);
}

int32_t SIF_WriteBytes(HB_OutputSink* sink, const void* bytes, int32_t length)
{
    const HB_SinkBytes record = {bytes, length};
    return sink->Control(sink, HB_SINK_WRITE, &record) == 0 ? 0 : 1;
}

int32_t SIF_WriteCommand(HB_OutputSink* sink, uint8_t command)
{
    return SIF_WriteBytes(sink, &command, 1);
}

int32_t SIF_WriteByteItem(HB_OutputSink* sink, uint8_t attribute, uint8_t value)
{
    return writeItem(sink, attribute, SIF_TYPE_BYTE, &value, 1);
}

int32_t SIF_WriteWordItem(HB_OutputSink* sink, uint8_t attribute, uint16_t value)
{
    uint8_t bytes[2];
    return writeItem(sink, attribute, SIF_TYPE_WORD, bytes, putLittle(bytes, value, 2));
}

int32_t SIF_WriteWordPairItem(HB_OutputSink* sink, uint8_t attribute, uint8_t type, uint16_t first, uint16_t second)
{
    uint8_t bytes[4];
    putLittle(bytes, first, 2);
    putLittle(bytes + 2, second, 2);
    return writeItem(sink, attribute, type, bytes, 4);
}

int32_t SIF_WriteJobAttributes(HB_OutputSink* sink, uint8_t attribute81, uint16_t attribute82, uint16_t attribute83)
{
    return SIF_WriteCommand(sink, SIF_CMD_JOB_ATTRIBUTES) + SIF_WriteByteItem(sink, 0x81, attribute81) +
           SIF_WriteWordItem(sink, 0x82, attribute82) + SIF_WriteWordItem(sink, 0x83, attribute83);
}
