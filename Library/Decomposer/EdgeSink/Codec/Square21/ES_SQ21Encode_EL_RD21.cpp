/*
 * Codes a line by way of the image reducer: an expanded copy of its runs is pushed in, and the
 * rows that come out reach a sink that codes them. The sink returns nothing, so it leaves its
 * outcome in the encoder (failure flag, row sizes, page overflow), where the line coder looks
 * after the push. The reducer must be created before the first line is pushed.
 */
#include "ES_SQ21Encode_EL_RD21.h"

#include "EdgeSink/ES_Message.h"
#include "ES_SQ21Encode_EL_SQ21.h"
#include "ES_SQ21Encoder.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Codec\\Square21\\src\\ES_SQ21Encode_EL_RD21";

}

void ES_SQ21CodeReducedLine(const uint8_t* row, void* context)
{
    auto* e = static_cast<Sq21Encoder*>(context);
    Sq21LineCoder* c = &e->coder;
    if (ES_SQ21OpenLine(e) != 0) {
        // Nothing clears this flag until ES_SQ21CreateReducer runs again, so after one failed row
        // the line coder keeps returning -1.
        e->sinkFailed = 1;
        return;
    }
    const int32_t start = c->outputLength;
    e->rasterCoder(c, row);
    // The row's size goes to the row-size record; the line's is worked out from it afterwards.
    const int32_t lineSize = e->lineSize;
    const int32_t size = ES_SQ21CloseLine(e, start);
    e->lineSize = lineSize;
    // The row coder has already counted this row, so lines - 1 is its index: with lines at 6 and
    // p5 at 4 the size goes to slot 5 % 4 = 1.
    e->rowSizes[(c->lines - 1) % e->p5] = size;
    if (e->pageBytes > e->pageTarget)
        e->pageOverflow = 1;
}

int32_t ES_SQ21EncodeLineRound21(Sq21Encoder* e, EsLineNode* node)
{
    e->currentReference = node;
    EsLineNode* copy = ES_GetLineNode(e->pool);
    if (copy == nullptr)
        return -1;
    ES_CopyLineNode(node, copy, e->coder.coderBytes);
    e->currentReference = copy;
    if (ES_SQ21ExpandRuns(e, copy) != 0) {
        ES_ReportFailure(e->session, modulePath, 174);
        return -1;
    }
    e->lineSize = 0;
    // A push may release fewer rows than p5; a size left from an earlier line would otherwise
    // count against this one.
    for (int32_t i = 0; i < e->p5; ++i)
        e->rowSizes[i] = 0;
    ES_SQ21ReducerPushLine(&e->reducer, copy->pixels);
    if (e->sinkFailed)
        return -1;
    // The window's last row is left out of the check.
    for (int32_t i = 0; i <= e->p5 - 2; ++i) {
        if (e->rowSizes[i] > e->lineSize)
            e->lineSize = e->rowSizes[i];
        if (e->rowSizes[i] > e->lineTarget)
            e->lineFailed = 1;
    }
    return e->lineFailed;
}

int32_t ES_SQ21CreateReducer(Sq21Encoder* e, int32_t width, int32_t height, int32_t blockSize, int32_t format,
                             int32_t method)
{
    // Any ring still held is forgotten here, so free it first. Resetting before the checks leaves
    // the ring null on failure, which ES_SQ21FreeReducer accepts.
    Sq21Reducer* r = &e->reducer;
    *r = Sq21Reducer{};
    if (blockSize < 1 || blockSize > SQ21_REDUCE_MAX_BLOCK)
        return -1;
    r->width = width;
    r->height = height;
    r->blockSize = blockSize;
    r->format = format;
    r->method = method;
    r->rowBytes = width * ES_SQ21ReducerBytesPerPixel(format);
    // Multiplied in 64 bits so that the range check sees the true size: block size 4 with rows of
    // 1000 bytes needs 6 * 1000.
    const int64_t bytes = int64_t(blockSize + 2) * r->rowBytes;
    if (bytes <= 0 || bytes > INT32_MAX)
        return -1;
    r->ring = static_cast<uint8_t*>(HBS_Alloc(e->session, uint32_t(bytes)));
    if (r->ring == nullptr)
        return -1;
    ES_SQ21ReducerSetSink(r, ES_SQ21CodeReducedLine, e);
    e->sinkFailed = 0;
    return 0;
}

void ES_SQ21FreeReducer(Sq21Encoder* e)
{
    if (e->reducer.ring != nullptr)
        HBS_Free(e->session, e->reducer.ring);
    e->reducer.ring = nullptr;
}
