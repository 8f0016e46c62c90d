#include "ES_SQ21Encoder.h"

#include "ES_SQ21Encode_EL_OVRA.h"

namespace {

// What the widest line can cost: a literal per pixel stays within two bytes for every byte
// of raw pixel (a level tag counts one byte more).
int32_t lineRoom(const Sq21Encoder* e)
{
    int32_t raw = e->coder.coderBytes + (e->depth != 0 ? 1 : 0);
    int32_t worst = 2 * raw * e->coder.width;
    return (e->lineBufferSize > worst ? e->lineBufferSize : worst) + SQ21_LINE_SLACK;
}

int32_t reserve(Sq21Encoder* e, int32_t room)
{
    EsStream* s = e->output;
    if (s->buffer.end - s->buffer.current < room && s->Ensure(s, room) < room)
        return -1;
    e->coder.output = s->buffer.start;
    e->coder.outputLength = int32_t(s->buffer.current - s->buffer.start);
    return 0;
}

}

EsPixelFormat ES_SQ21KernelFormat(const Sq21Encoder* e)
{
    EsPixelFormat format = e->pageFormat;
    if (e->selectedFormat != nullptr)
        format.colourSpace = e->selectedFormat->colourSpace;
    return format;
}

int32_t ES_SQ21BindKernels(Sq21Encoder* e)
{
    const int32_t type = e->coder.pixelType;
    const EsPixelFormat format = ES_SQ21KernelFormat(e);
    e->modeCoders[0] = ES_SQ21EncodeLineOVRA;
    e->modeCoders[1] = ES_SQ21EncodeLineImageReduction;
    e->modeCoders[2] = ES_SQ21EncodeLineFullRaster;
    e->strictMatch = ES_SQ21GetStrictMatch(&format, e->session);
    e->diffCoder = ES_SQ21GetDiffCoder(&format, e->depth, e->orderFlag, 0, e->session);
    e->nearMatch = ES_SQ21GetNearMatch(type);
    e->errorFeedback = ES_SQ21GetErrorFeedback(type, 0, e->session);
    e->rasterCoder = ES_SQ21GetRasterCoder(type, 0, e->session);
    bool bound = e->strictMatch != nullptr && e->diffCoder != nullptr && e->nearMatch != nullptr &&
                 e->errorFeedback != nullptr && e->rasterCoder != nullptr;
    return bound ? 0 : -1;
}

int32_t ES_SQ21OpenLine(Sq21Encoder* e)
{
    return reserve(e, lineRoom(e));
}

int32_t ES_SQ21CloseLine(Sq21Encoder* e, int32_t startLength)
{
    Sq21LineCoder* c = &e->coder;
    int32_t bytes = c->outputLength - startLength;
    e->pageBytes += bytes;
    e->lastLineBytes = bytes;
    e->output->buffer.current += bytes;
    int32_t size = (c->bitCount + 8 * bytes + 7) / 8;
    if (size > e->largestLine) {
        e->largestLine = size;
        e->largestLineIndex = c->lines - 1;
    }
    e->lineSize = size;
    return size;
}

int32_t ES_SQ21FinishCoding(Sq21Encoder* e)
{
    if (reserve(e, SQ21_FLUSH_ROOM) != 0)
        return -1;
    int32_t start = e->coder.outputLength;
    ES_SQ21FlushCoder(&e->coder);
    int32_t bytes = e->coder.outputLength - start;
    e->pageBytes += bytes;
    e->output->buffer.current += bytes;
    return e->pageBytes;
}
