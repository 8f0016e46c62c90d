/*
 * Feeds one-bit rows to the JBIG coder and writes what it produces to stream 0 as data blocks. The
 * coder hands its bytes to a callback, which gathers them in a fixed buffer; the row call writes
 * that buffer out before and after coding. A plane set must be selected before a page starts,
 * since the start checks the page format against it, prepares the coder and opens the stream. The
 * callback cannot return an error, so it leaves a flag that the row call reports.
 */
#include "SIF_ES_JBIGEncoder.h"

#include "ES_Message.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HB_StreamArray.h"
#include "SIF_TaggedStream.h"

#include <cstring>

namespace {

constexpr const char* modulePath = ".\\src\\SIF_ES_JBIGEncoder";

SIF_JbigEncoder* asJbig(EsEncoder* e)
{
    // Valid because ops is the first member of SIF_JbigEncoder.
    return reinterpret_cast<SIF_JbigEncoder*>(e);
}

int32_t writeData(SIF_JbigEncoder* j, const void* bytes, int32_t length)
{
    return j->streams->TransferOne(j->streams, 0, const_cast<void*>(bytes), length) == 0 ? 0 : -1;
}

// The gathered bytes leave as one data block.
int32_t writeBlock(SIF_JbigEncoder* j)
{
    uint8_t header[SIF_BLOCK_HEADER_MAX];
    const int32_t count = j->buffered;
    // The count is cleared before the write, so a failed write drops the gathered bytes.
    // appendBytes relies on this: with the buffer still full, its room would be 0 and its loop
    // would not end.
    j->buffered = 0;
    if (writeData(j, header, SIF_PutBlockHeader(header, uint32_t(count))) != 0 || writeData(j, j->buffer, count) != 0)
        return -1;
    j->pageBytes += count;
    return 0;
}

// The coder's output. Bytes held back by the coder may come out at any later row, so a full
// buffer is written out as a block of its own; block boundaries mean nothing to the JBIG data.
void appendBytes(const uint8_t* bytes, uint32_t count, void* context)
{
    auto* j = static_cast<SIF_JbigEncoder*>(context);
    while (count != 0) {
        if (j->buffered == SIF_JBIG_BUFFER_BYTES && writeBlock(j) != 0)
            j->writeFailed = 1;
        const uint32_t room = uint32_t(SIF_JBIG_BUFFER_BYTES - j->buffered);
        // With 14000 bytes gathered and 1000 arriving, 336 fill the buffer; the next pass writes a
        // block of 14336 and the other 664 begin a new one.
        const uint32_t n = count < room ? count : room;
        std::memcpy(j->buffer + j->buffered, bytes, n);
        j->buffered += int32_t(n);
        bytes += n;
        count -= n;
    }
}

int32_t selectPlane(EsEncoder* e, int32_t select, HB_Session*)
{
    SIF_JbigEncoder* j = asJbig(e);
    ES_SelectPlaneSet(&j->selection, &j->set1, &j->set2, select);
    return 0;
}

int32_t reset(EsEncoder* e)
{
    ES_ClearPlaneSelection(&asJbig(e)->selection);
    return 0;
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat* format)
{
    SIF_JbigEncoder* j = asJbig(e);
    if (j->selection.format == nullptr || format == nullptr)
        return -1;
    constexpr int32_t mismatchLines[3] = {182, 188, 195};
    if (!ES_MatchSelectedFormat(&j->selection, format, j->context, modulePath, mismatchLines)) {
        ES_ReportFailure(j->context, modulePath, 258);
        return -1;
    }
    const int64_t pixelBytes = j->inputFormat == ES_FORMAT_PLANAR ? 1 : format->components;
    int64_t rowBytes = int64_t(width) * pixelBytes;
    // Packed rows round up to whole bytes: 10 one-bit pixels take 2 bytes.
    if (j->selection.planeBits == 1)
        rowBytes = (rowBytes + 7) / 8;
    // Rows are read out of the pool's buffers: a page must fit them.
    const EsLinePool* pool = j->pool;
    if (width < 0 || rowBytes > int64_t(pool->rowWidth - pool->leftMargin) * pool->bytesPerPixel)
        return -1;
    j->pageFormat = *format;
    j->width = width;
    j->height = height;
    j->rowBytes = int32_t(rowBytes);
    j->pageBytes = 0;
    j->rows = 0;
    j->buffered = 0;
    // The counters and this flag are cleared before the coder starts, because writing the header
    // already goes through appendBytes.
    j->writeFailed = 0;

    SIF_JbigState* core = &j->core;
    // The order matters: size, stripe height and output callback have to be known before the
    // header is written. The stripe is as high as the page, so the image is a single stripe. The
    // stream is not open yet, and the header waits in the buffer until the first row.
    if (SIF_JbigInit(core, 0, 1, 4, sizeof *core) != 0 || SIF_JbigSetSize(core, uint32_t(width), uint32_t(height)) != 0 ||
        SIF_JbigSetStripeRows(core, uint32_t(height)) != 0 || SIF_JbigSetBlockOutput(core, appendBytes, j) != 0 ||
        SIF_JbigWriteHeader(core) != 0 || SIF_JbigStart(core) != 0)
        return -1;
    if (j->streams->SetActiveCount(j->streams, 1) != 0 || j->streams->OpenAll(j->streams) != 0)
        return -1;
    return 0;
}

int32_t endPage(EsEncoder* e)
{
    SIF_JbigEncoder* j = asJbig(e);
    const int32_t ended = SIF_JbigEnd(&j->core);
    // The data stream closes on every way out, so that no page leaves it open.
    const int32_t closed = j->streams->CloseAll(j->streams);
    // A coder failure takes precedence: -1 is returned even if closing failed too, and -2 stands
    // for a failed close alone.
    if (ended != 0)
        return -1;
    return closed == 0 ? 0 : -2;
}

EsLineNode* getLineNode(EsEncoder* e)
{
    return ES_GetLineNode(asJbig(e)->pool);
}

int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    SIF_JbigEncoder* j = asJbig(e);
    ++j->rows;
    const bool written = j->selection.format != nullptr &&
                         ES_ConvertLineNode(node, j->selection.format->components) == 0 &&
                         writeData(j, node->pixels, j->rowBytes) == 0;
    // Returned after its pixels have been written, and on failure as well, so the caller gives up
    // the node in either case.
    ES_PutLineNode(j->pool, node);
    if (!written)
        return -1;
    j->pageBytes += j->rowBytes;
    return 0;
}

int32_t encodeBuffer(EsEncoder* e, EsPlaneBuffer* buffer)
{
    SIF_JbigEncoder* j = asJbig(e);
    int32_t result = 0;
    // At the first row the buffer holds the image header.
    if (j->buffered > 0 && writeBlock(j) != 0)
        result = -1;
    else if (SIF_JbigEncodeRow(&j->core, buffer->planes[0]) != 0)
        result = -1;
    else {
        ++j->rows;
        // writeFailed stays set until the next page starts, so after one lost block the remaining
        // rows of the page fail too.
        if ((j->buffered > 0 && writeBlock(j) != 0) || j->writeFailed != 0)
            result = -1;
    }
    // The buffer goes back to the pool on every path, also when the row was not coded.
    ES_PutPlaneBuffer(j->pool, buffer);
    return result;
}

int32_t destroy(EsEncoder* e)
{
    SIF_JbigEncoder* j = asJbig(e);
    ES_ReleaseLinePool(j->pool);
    // The gathered-bytes buffer has to go before the record that holds the pointer to it.
    HBS_Free(j->context, j->buffer);
    HBS_Free(j->context, j);
    return 0;
}

}

EsEncoder* SIF_CreateJbigEncoder(int32_t, int32_t inputFormat, int32_t planeBits1, int32_t attributeCode1,
                                 const EsPixelFormat* format1, int32_t planeBits2, int32_t attributeCode2,
                                 const EsPixelFormat* format2, EsLinePool* pool, HB_StreamArray* streams, void*,
                                 const uint8_t*, const uint8_t*, HB_HostContext* context)
{
    if (format1 == nullptr || format2 == nullptr || pool == nullptr || streams == nullptr)
        return nullptr;
    auto* j = static_cast<SIF_JbigEncoder*>(HBS_Alloc(context, sizeof(SIF_JbigEncoder)));
    if (j == nullptr)
        return nullptr;
    auto* buffer = static_cast<uint8_t*>(HBS_Alloc(context, SIF_JBIG_BUFFER_BYTES));
    if (buffer == nullptr) {
        // The record is freed by hand here, since Destroy cannot run on an encoder that was not
        // finished.
        HBS_Free(context, j);
        return nullptr;
    }
    *j = SIF_JbigEncoder{};
    j->spec = &SIF_JBIG_ENCODER_SPEC;
    j->pool = pool;
    j->context = context;
    j->streams = streams;
    j->inputFormat = inputFormat;
    j->set1 = EsPlaneParams{planeBits1, attributeCode1, *format1};
    j->set2 = EsPlaneParams{planeBits2, attributeCode2, *format2};
    ES_ClearPlaneSelection(&j->selection);
    j->buffer = buffer;
    SIF_SetJbigEncoderOps(&j->ops);
    return &j->ops;
}

void SIF_SetJbigEncoderOps(EsEncoder* e)
{
    e->SelectPlane = selectPlane;
    e->Reset = reset;
    e->StartPage = startPage;
    e->EndPage = endPage;
    e->GetLineNode = getLineNode;
    e->Reserved = ES_StubReserved;
    e->EncodeLine = encodeLine;
    e->EncodeBuffer = encodeBuffer;
    e->Destroy = destroy;
}
