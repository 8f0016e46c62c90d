/*
 * Unpacks attribute codes and runs the life of a coder's stream buffers. Buffers are allocated
 * once with ES2_AllocStreams; each page then opens its streams with ES2_OpenStreams, fills them
 * and ends with ES2_CloseStreams, until ES2_FreeStreams releases the buffers.
 */
#include "ES2_CoderSet.h"

#include "Imager/HBS_HostContext.h"
#include "Imager/HB_StreamArray.h"

Es2CoderSet ES2_MakeCoderSet(const Es2PlaneParams* params, int32_t planeBits, int32_t attributeCode,
                             const EsPixelFormat* format)
{
    int32_t bits = int32_t(uint32_t(attributeCode) & 0xFF);
    Es2CoderSet set{params, planeBits, bits, 0, 0, format};
    if (bits != 0) {
        // Code 0x01000002 gives 2 bits, position 1 and mask 3. With 0 bits, position and mask stay
        // 0.
        set.attributePosition = int32_t(uint32_t(attributeCode) >> 24);
        set.attributeMask = 255 >> (((8 - bits) & 0xFF) & 31);
    }
    return set;
}

int32_t ES2_SplitStreamCount(const EsPixelFormat* format, int32_t oneByte, int32_t cmyk)
{
    if (format == nullptr)
        return 0;
    if (format->colourSpace == 0 || format->colourSpace == 1)
        return oneByte;
    return format->colourSpace == 4 ? cmyk : 0;
}

int32_t ES2_AllocStreams(HB_HostContext* context, Es2BitStream* streams, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        streams[i] = Es2BitStream{};
        streams[i].buffer = static_cast<uint8_t*>(HBS_Alloc(context, ES2_STREAM_BUFFER));
        if (streams[i].buffer == nullptr) {
            // Only the i buffers before this one were obtained.
            ES2_FreeStreams(context, streams, i);
            return -1;
        }
    }
    return 0;
}

void ES2_FreeStreams(HB_HostContext* context, Es2BitStream* streams, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        HBS_Free(context, streams[i].buffer);
        streams[i].buffer = nullptr;
    }
}

void ES2_OpenStreams(HB_StreamArray* output, Es2BitStream* streams, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        ES2_ResetStream(&streams[i]);
    (void)output->SetActiveCount(output, count);
    (void)output->OpenAll(output);
}

int32_t ES2_CloseStreams(Es2BitStream* streams, int32_t count, const Es2StreamOutput& output,
                         const int32_t* fullLines, const int32_t* finalLines, bool returnAtFailedWrite)
{
    int32_t result = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (ES2_FlushStream(&streams[k], output, k, fullLines[k], finalLines[k]) != 0) {
            if (returnAtFailedWrite)
                return -1;
            result = -1;
        }
        // The final flush can succeed although an earlier full buffer was lost, so the flag is
        // checked separately.
        if (streams[k].writeFailed != 0)
            result = -1;
    }
    // Reached even after a failure, unless returnAtFailedWrite ended the page above, so that the
    // set is closed.
    if (output.streams->CloseAll(output.streams) != 0)
        result = -1;
    return result;
}
