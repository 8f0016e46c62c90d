/*
 * Turns line nodes into a byte stream: one 12-byte job header, then for each page a fixed header
 * and a variable-length record per line. The stream is opened anew by StartPage, which also sets
 * the row size that ES_DumpLineNode relies on, so no line may come before it. Nodes are drawn from
 * the pool and put back by ES_DumpLineNode itself, so a caller must not touch a node after
 * WriteLine. EndPage runs Sync and then Commit, and EndJob flushes the stream.
 */
#include "ES_EdgeSinkLineDump.h"

#include <climits>
#include <initializer_list>
#include <cstring>

#include "Imager/HBS_HostContext.h"
#include "Renderer/RND_PageExtents.h"

namespace {

constexpr int32_t rectangleForm = 2;

// Relies on ops being the first member of EsLineDumpFormatter, so that the table's address is also
// the record's.
EsLineDumpFormatter* asDump(EsFormatter* f)
{
    return reinterpret_cast<EsLineDumpFormatter*>(f);
}

// Returns the position after the four bytes, so calls can be chained or nested. 0x0190 comes out
// as 90 01 00 00, whatever the byte order of the machine.
uint8_t* putLittle32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
    out[2] = uint8_t(value >> 16);
    out[3] = uint8_t(value >> 24);
    return out + 4;
}

bool writeAll(EsStream* stream, const void* bytes, int32_t length)
{
    return stream->Write(stream, bytes, length) == length;
}

// Rounds up to a multiple of four: 15 becomes 18 / 4 * 4 = 16, and 16 stays 19 / 4 * 4 = 16.
int32_t paddedRow(int32_t bytes)
{
    return (bytes + 3) / 4 * 4;
}

int32_t startJob(EsFormatter* f, const HB_OutputLocation*, int32_t, int32_t)
{
    EsLineDumpFormatter* d = asDump(f);
    d->pageNumber = 0;
    d->headerSent = 0;
    return 0;
}

int32_t endJob(EsFormatter* f, int32_t, int32_t, int32_t)
{
    EsLineDumpFormatter* d = asDump(f);
    // Without a started page the stream was not opened in this job, so there is nothing to flush.
    if (d->pageNumber <= 0)
        return 0;
    return d->stream->Flush(d->stream) != 0 ? 1 : 0;
}

// Fills all 16 entries of each side, although the page header carries just the first four. Without
// extents every entry gets the whole page with inclusive corners: 100 by 50 pixels give 0, 0, 99,
// 49.
void takeRectangles(EsLineDumpFormatter* d, const RndPageExtents* extents)
{
    if (extents != nullptr) {
        std::memcpy(d->rectangles[0], extents->minX, sizeof d->rectangles[0]);
        std::memcpy(d->rectangles[1], extents->minY, sizeof d->rectangles[1]);
        std::memcpy(d->rectangles[2], extents->maxX, sizeof d->rectangles[2]);
        std::memcpy(d->rectangles[3], extents->maxY, sizeof d->rectangles[3]);
        return;
    }
    const int32_t whole[4] = {0, 0, d->width - 1, d->height - 1};
    for (int32_t side = 0; side < 4; ++side)
        for (int32_t& value : d->rectangles[side])
            value = whole[side];
}

// Seven words, then four rectangles of five words each: 28 + 4 * 20 = 108 bytes. A new field needs
// a larger ES_DUMP_PAGE_HEADER too.
void buildPageHeader(const EsLineDumpFormatter* d, uint8_t out[ES_DUMP_PAGE_HEADER])
{
    const EsPixelFormat& f = d->pageFormat;
    uint8_t* p = out;
    for (int32_t value : {f.colourSpace, f.components, f.alphaPosition, f.componentOrder, d->width, d->height,
                          d->rectangleForm})
        p = putLittle32(p, uint32_t(value));
    for (int32_t r = 0; r < 4; ++r) {
        // A single side of -1 marks the whole rectangle as unknown with a leading 1. The four
        // sides still follow unchanged, so the header keeps its size.
        bool unknown = false;
        for (int32_t side = 0; side < 4; ++side)
            unknown = unknown || d->rectangles[side][r] == -1;
        p = putLittle32(p, unknown ? 1 : 0);
        for (int32_t side = 0; side < 4; ++side)
            p = putLittle32(p, uint32_t(d->rectangles[side][r]));
    }
}

int32_t startPage(EsFormatter* f, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                  const EsPixelFormat* format, const EsSpoolDescriptors*, const EsSpoolDescriptors* output,
                  const RndPageExtents* extents)
{
    EsLineDumpFormatter* d = asDump(f);
    if (format == nullptr || width < 0 || height < 0)
        return -1;
    ++d->pageNumber;
    d->pageFormat = *format;
    d->width = width;
    d->height = height;
    d->linesWritten = 0;
    d->rowBytes = format->components * width;
    // The pixel row leaves in whole words: they must lie inside the node's pixels.
    const EsLinePool* pool = d->pool;
    // The padded size is what gets sent: 3 components at a width of 5 make 15 bytes, but 16 are
    // read from the node.
    if (paddedRow(d->rowBytes) > (pool->rowWidth - pool->leftMargin) * pool->bytesPerPixel)
        return -1;
    const uint64_t target = output != nullptr ? uint64_t(output->first) : 0;
    if (int32_t result = d->stream->Open(d->stream, buffer, length, ES_STREAM_WRITE, target); result != 0)
        return result;
    takeRectangles(d, extents);
    // The flag is raised after the complete write, so a first page that fails earlier leaves the
    // job header to the next one.
    if (!d->headerSent) {
        uint8_t job[12];
        putLittle32(putLittle32(putLittle32(job, uint32_t(-1)), uint32_t(d->resolutionX)), uint32_t(d->resolutionY));
        if (!writeAll(d->stream, job, sizeof job))
            return -1;
        d->headerSent = 1;
    }
    uint8_t header[ES_DUMP_PAGE_HEADER];
    buildPageHeader(d, header);
    return writeAll(d->stream, header, sizeof header) ? 0 : -1;
}

int32_t endPage(EsFormatter* f)
{
    EsLineDumpFormatter* d = asDump(f);
    if (int32_t result = d->stream->Sync(d->stream); result != 0)
        return result;
    return d->stream->Commit(d->stream);
}

EsLineNode* getLineNode(EsFormatter* f)
{
    return ES_GetLineNode(asDump(f)->pool);
}

int32_t writeLine(EsFormatter* f, EsLineNode* node)
{
    return ES_DumpLineNode(asDump(f), node);
}

// If the stream cannot be destroyed, the result is 1 and both pool and record are left as they
// were. The record goes last because it holds the other pointers.
int32_t destroy(EsFormatter* f)
{
    EsLineDumpFormatter* d = asDump(f);
    if (d->stream->Destroy(d->stream) != 0)
        return 1;
    ES_ReleaseLinePool(d->pool);
    HBS_Free(d->memory, d);
    return 0;
}

int32_t finishLine(EsLineDumpFormatter* d, EsLineNode* node, int32_t result)
{
    ES_PutLineNode(d->pool, node);
    return result;
}

}

// A record is the run count and image kind (8 bytes), 16 bytes per run, and the padded pixel row
// if there is an image. 2500 runs leave as batches of 1000, 1000 and 500; a line without runs
// skips the loop. The code tells where writing stopped: 5 run count, 1 image kind, 2 an earlier
// batch, 3 the last batch, 4 the pixels.
int32_t ES_DumpLineNode(EsLineDumpFormatter* d, EsLineNode* node)
{
    uint8_t head[4];
    putLittle32(head, uint32_t(node->runCount));
    if (!writeAll(d->stream, head, 4))
        return finishLine(d, node, 5);
    putLittle32(head, uint32_t(node->imageKind));
    if (!writeAll(d->stream, head, 4))
        return finishLine(d, node, 1);
    for (int32_t first = 0; first < node->runCount; first += ES_DUMP_BATCH_RUNS) {
        const int32_t count = node->runCount - first < ES_DUMP_BATCH_RUNS ? node->runCount - first : ES_DUMP_BATCH_RUNS;
        uint8_t* p = d->batch;
        for (int32_t r = first; r < first + count; ++r) {
            const EsRun& run = node->runs[r];
            // The attribute word most significant byte first; the colour bytes as they lie.
            p[0] = uint8_t(run.attr >> 24);
            p[1] = uint8_t(run.attr >> 16);
            p[2] = uint8_t(run.attr >> 8);
            p[3] = uint8_t(run.attr);
            p = putLittle32(p + 4, uint32_t(int32_t(run.x0)));
            p = putLittle32(p, uint32_t(int32_t(run.x1)));
            std::memcpy(p, run.colour, 4);
            p += 4;
        }
        const bool last = first + count == node->runCount;
        if (!writeAll(d->stream, d->batch, count * ES_DUMP_RUN_BYTES))
            return finishLine(d, node, last ? 3 : 2);
    }
    if (node->imageKind != ES_IMAGE_NONE && !writeAll(d->stream, node->pixels, paddedRow(d->rowBytes)))
        return finishLine(d, node, 4);
    ++d->linesWritten;
    return finishLine(d, node, 0);
}

// A failed create leaves the pool with the caller; after success, destroy releases it.
EsFormatter* ES_CreateLineDumpFormatter(const EdgeSinkSpec*, EsLinePool* pool, int32_t, HB_WriteFunction write,
                                        int32_t resolutionX, int32_t resolutionY, HB_HostContext* context)
{
    if (pool == nullptr)
        return nullptr;
    auto* d = static_cast<EsLineDumpFormatter*>(HBS_Alloc(context, sizeof(EsLineDumpFormatter)));
    if (d == nullptr)
        return nullptr;
    *d = EsLineDumpFormatter{};
    // Size 0, because startPage supplies the page's working buffer when it opens the stream.
    d->stream = ES_CreateStream(ES_STREAM_PRINTER, 0, 0, write, context);
    if (d->stream == nullptr) {
        HBS_Free(context, d);
        return nullptr;
    }
    d->memory = context;
    d->pool = pool;
    d->resolutionX = resolutionX;
    d->resolutionY = resolutionY;
    d->rectangleForm = rectangleForm;
    // The stream must be stored by now, as the setter also sets the stream's own operations.
    ES_SetLineDumpFormatterOps(&d->ops);
    return &d->ops;
}

void ES_SetLineDumpFormatterOps(EsFormatter* f)
{
    f->StartJob = startJob;
    f->EndJob = endJob;
    f->StartPlane = ES_FormatterNoStartPlane;
    f->EndPlane = ES_FormatterNoEndPlane;
    f->StartPage = startPage;
    f->EndPage = endPage;
    f->GetLineNode = getLineNode;
    f->WriteLine = writeLine;
    f->Destroy = destroy;
    ES_SetStreamOps(asDump(f)->stream, ES_STREAM_PRINTER);
}
