/*
 * Writes packed bits out of a stream's buffer to its output stream, both when the buffer fills and
 * at the page end, and resets a stream for the next page.
 */
#include "ES2_BitStream.h"

#include "EdgeSink/ES_Message.h"
#include "Imager/HB_StreamArray.h"

void ES2_WriteFullBuffer(Es2BitStream* stream, const Es2StreamOutput& output, int32_t index, int32_t line)
{
    HB_StreamArray* streams = output.streams;
    if (streams->TransferOne(streams, index, stream->buffer, stream->count) != 0) {
        ES_ReportFailure(output.context, output.module, line);
        stream->writeFailed = 1;
    }
    stream->count = 0;
}

int32_t ES2_FlushStream(Es2BitStream* stream, const Es2StreamOutput& output, int32_t index, int32_t fullLine,
                        int32_t finalLine)
{
    if (stream->pendingBits != 0) {
        // With 3 pending bits the fill is 0x1F, so a pending byte of 0xA0 goes out as 0xBF.
        uint32_t fill = (1u << (8 - stream->pendingBits)) - 1;
        stream->pendingBits = 0;
        ES2_PutByte(stream, (stream->pending | fill) & 0xFF, output, index, fullLine);
    }
    // Also empty when the completed byte has just filled the buffer and ES2_PutByte wrote it out.
    if (stream->count == 0)
        return 0;
    HB_StreamArray* streams = output.streams;
    if (streams->TransferOne(streams, index, stream->buffer, stream->count) != 0) {
        ES_ReportFailure(output.context, output.module, finalLine);
        return -1;
    }
    return 0;
}

void ES2_ResetStream(Es2BitStream* stream)
{
    stream->count = 0;
    stream->pending = 0;
    stream->pendingBits = 0;
    stream->writeFailed = 0;
}
