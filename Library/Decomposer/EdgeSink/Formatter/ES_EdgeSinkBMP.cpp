/*
 * Writes pages as numbered BMP files: one with 8 bits per pixel that shows the class of each run
 * in fixed colours and, when the output descriptors ask for it, one with the pixels themselves.
 * startPage opens the files and writes their headers, writeLine adds a row to each open file and
 * returns the node to the pool, and endPage closes them. Closing clears the handles, so startPage,
 * endJob and destroy can close again to pick up the files of an unfinished page.
 */
#include "ES_EdgeSinkBMP.h"

#include <algorithm>
#include <cstring>

#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_Reorder.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkBMP";

// Classes 0-3 show as blue, green, red, black; 4-6 yellow, magenta, cyan; the rest white.
constexpr uint8_t tagColours[7][4] = {{0xFF, 0, 0, 0},    {0, 0xFF, 0, 0},    {0, 0, 0xFF, 0},   {0, 0, 0, 0},
                                      {0, 0xFF, 0xFF, 0}, {0xFF, 0, 0xFF, 0}, {0xFF, 0xFF, 0, 0}};

EsBmpDumpFormatter* asBmp(EsFormatter* f)
{
    return reinterpret_cast<EsBmpDumpFormatter*>(f);
}

void putLittle16(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
}

void putLittle32(uint8_t* out, uint32_t value)
{
    putLittle16(out, value);
    putLittle16(out + 2, value >> 16);
}

// BMP rows are a multiple of four bytes long: 5 becomes 8, 8 stays 8.
int32_t paddedRow(int32_t bytes)
{
    return (bytes + 3) / 4 * 4;
}

bool writeAll(FILE* file, const void* bytes, size_t length)
{
    return std::fwrite(bytes, 1, length, file) == length;
}

// The header and, for 8 bits, the colour table: the tag file's, or a gray ramp.
bool writeHeader(FILE* file, int32_t width, int32_t height, int32_t bits, bool tags)
{
    // Sized for the palette case, where 256 entries of four bytes follow the fixed header, each in
    // the order blue, green, red, zero.
    uint8_t header[ES_BMP_PALETTE_HEADER];
    ES_BuildBMPHeader(header, width, height, bits);
    if (bits == 8)
        for (int32_t i = 0; i < 256; ++i) {
            uint8_t* entry = header + ES_BMP_HEADER + 4 * i;
            if (tags) {
                static constexpr uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0};
                std::memcpy(entry, i < 7 ? tagColours[i] : white, 4);
            } else {
                entry[0] = entry[1] = entry[2] = uint8_t(i);
                entry[3] = 0;
            }
        }
    return writeAll(file, header, bits == 8 ? ES_BMP_PALETTE_HEADER : ES_BMP_HEADER);
}

int32_t closeFile(EsBmpDumpFormatter* b, FILE*& file)
{
    if (file == nullptr)
        return 0;
    const int result = HBS_CloseFile(b->memory, file);
    file = nullptr;
    return result;
}

int32_t closeFiles(EsBmpDumpFormatter* b)
{
    // Both closes run before the results are combined, so a failure on one file does not keep the
    // other open.
    const int32_t tag = closeFile(b, b->tagFile);
    const int32_t raster = closeFile(b, b->rasterFile);
    return tag != 0 || raster != 0 ? -1 : 0;
}

FILE* openPageFile(EsBmpDumpFormatter* b, const char* prefix)
{
    char name[32];
    // The number has at least three digits: page 7 gives tag_007.bmp, page 1000 gives
    // tag_1000.bmp.
    std::snprintf(name, sizeof name, "%s_%03ld.bmp", prefix, long(b->pageNumber));
    return HBS_OpenFile(b->memory, name, "wb");
}

int32_t startJob(EsFormatter* f, const HB_OutputLocation*, int32_t, int32_t)
{
    // startPage counts up before it opens files, so the first page of a job gets number 1 and file
    // names repeat from job to job.
    asBmp(f)->pageNumber = 0;
    return 0;
}

int32_t endJob(EsFormatter* f, int32_t, int32_t, int32_t)
{
    EsBmpDumpFormatter* b = asBmp(f);
    return b->pageNumber > 0 ? closeFiles(b) : 0;
}

int32_t startPage(EsFormatter* f, uint8_t*, int32_t, int32_t width, int32_t height, const EsPixelFormat* format,
                  const EsSpoolDescriptors*, const EsSpoolDescriptors* output, const RndPageExtents*)
{
    EsBmpDumpFormatter* b = asBmp(f);
    if (format == nullptr)
        return -1;
    // Files of a page that never ended go now.
    closeFiles(b);
    ++b->pageNumber;
    b->pageFormat = *format;
    b->width = width;
    b->height = height;
    b->linesWritten = 0;
    const int32_t space = format->colourSpace;
    // Of the four accepted colour spaces only 0 sets invert, which writeLine hands to the reorder
    // step.
    if (space == 0 || space == 1) {
        b->fileFormat = {space, 1, 0, 0};
        b->invert = space == 0 ? 1 : 0;
    } else if (space == 2 || space == 3) {
        b->fileFormat = {space, 3, 0, 1};
        b->invert = 0;
    } else {
        ES_ReportFailure(b->memory, modulePath, 281);
        return -1;
    }
    // tagRow was sized once at creation, so a wider page has to be refused before the memset
    // below.
    if (width < 0 || height < 0 || paddedRow(width) > b->tagCapacity ||
        ES_BuildReorderTable(format, &b->fileFormat, b->reorder) != 0)
        return -1;
    b->rowBytes = paddedRow(b->fileFormat.components * width);
    std::memset(b->tagRow, 0, size_t(paddedRow(width)));
    const int32_t bits = 8 * b->fileFormat.components;
    b->tagFile = openPageFile(b, "tag");
    // A file that cannot be opened is reported, but the page goes on without it: writeLine skips
    // null handles.
    if (b->tagFile == nullptr)
        ES_ReportFailure(b->memory, modulePath, 303);
    if (output != nullptr && output->first != -1) {
        b->rasterFile = openPageFile(b, "ras");
        if (b->rasterFile == nullptr)
            ES_ReportFailure(b->memory, modulePath, 322);
    }
    if (b->rasterFile != nullptr && !writeHeader(b->rasterFile, width, height, bits, false))
        return -1;
    if (b->tagFile != nullptr && !writeHeader(b->tagFile, width, height, 8, true))
        return -1;
    return 0;
}

int32_t endPage(EsFormatter* f)
{
    return closeFiles(asBmp(f));
}

EsLineNode* getLineNode(EsFormatter* f)
{
    return ES_GetLineNode(asBmp(f)->pool);
}

// The node goes back to the pool on every path.
int32_t finishLine(EsBmpDumpFormatter* b, EsLineNode* node, int32_t result)
{
    ES_PutLineNode(b->pool, node);
    return result;
}

// Returns 0 or the number of the step that failed: 1 for the tag row, 2 for reordering, 3 for
// conversion, 4 for the raster row.
int32_t writeLine(EsFormatter* f, EsLineNode* node)
{
    EsBmpDumpFormatter* b = asBmp(f);
    ++b->linesWritten;
    if (b->tagFile != nullptr) {
        for (int32_t r = 0; r < node->runCount; ++r) {
            const EsRun& run = node->runs[r];
            // Run ends are inclusive. Clamping them to the page keeps the memset inside the row
            // and leaves the padding bytes after it at the zero that startPage gave them.
            const int32_t x0 = std::max<int32_t>(run.x0, 0), x1 = std::min<int32_t>(run.x1, b->width - 1);
            if (x0 <= x1)
                std::memset(b->tagRow + x0, int(run.attr & ES_RUN_CLASS_MASK), size_t(x1 - x0 + 1));
        }
        if (!writeAll(b->tagFile, b->tagRow, size_t(paddedRow(b->width))))
            return finishLine(b, node, 1);
    }
    const int32_t components = b->fileFormat.components;
    if (ES_ReorderLineNode(node, b->pageFormat.components, components, b->reorder, b->invert) != 0)
        return finishLine(b, node, 2);
    if (ES_ConvertLineNode(node, components) != 0)
        return finishLine(b, node, 3);
    if (b->rasterFile != nullptr) {
        // At most three bytes are missing to the next multiple of four: width 5 with three
        // components has 15 data bytes and one of padding.
        static constexpr uint8_t padding[3] = {};
        const size_t bytes = size_t(components) * size_t(b->width);
        if (!writeAll(b->rasterFile, node->pixels, bytes) ||
            !writeAll(b->rasterFile, padding, size_t(b->rowBytes) - bytes))
            return finishLine(b, node, 4);
    }
    return finishLine(b, node, 0);
}

int32_t destroy(EsFormatter* f)
{
    EsBmpDumpFormatter* b = asBmp(f);
    closeFiles(b);
    ES_ReleaseLinePool(b->pool);
    HBS_Free(b->memory, b->tagRow);
    HBS_Free(b->memory, b);
    return 0;
}

}

void ES_BuildBMPHeader(uint8_t out[ES_BMP_HEADER], int32_t width, int32_t height, int32_t bitsPerPixel)
{
    const uint32_t offset = bitsPerPixel == 8 ? ES_BMP_PALETTE_HEADER : ES_BMP_HEADER;
    // The row length is rounded up to 32 bits, which agrees with paddedRow: width 5 at 24 bits
    // gives (120 + 31) / 32 * 4 = 16 bytes.
    const uint32_t imageSize = uint32_t(height) * uint32_t((width * bitsPerPixel + 31) / 32 * 4);
    // Fields not set below stay zero, which BMP reads as no compression and, for 8 bits, a full
    // table of 256 colours.
    std::memset(out, 0, ES_BMP_HEADER);
    out[0] = 'B';
    out[1] = 'M';
    putLittle32(out + 2, offset + imageSize);
    putLittle32(out + 10, offset);
    putLittle32(out + 14, 40);
    putLittle32(out + 18, uint32_t(width));
    // A positive height tells BMP readers that the first row in the file is the bottom one.
    putLittle32(out + 22, uint32_t(height));
    putLittle16(out + 26, 1);
    putLittle16(out + 28, uint32_t(bitsPerPixel));
    putLittle32(out + 34, imageSize);
}

EsFormatter* ES_CreateBMPDumpFormatter(const EdgeSinkSpec*, EsLinePool* pool, int32_t, HB_WriteFunction, int32_t,
                                       int32_t, HB_HostContext* context)
{
    if (pool == nullptr)
        return nullptr;
    auto* b = static_cast<EsBmpDumpFormatter*>(HBS_Alloc(context, sizeof(EsBmpDumpFormatter)));
    if (b == nullptr)
        return nullptr;
    *b = EsBmpDumpFormatter{};
    // Wide enough for the widest page the pool serves.
    b->tagCapacity = std::max(ES_BMP_MIN_TAG_ROW, paddedRow(pool->width));
    b->tagRow = static_cast<uint8_t*>(HBS_Alloc(context, uint32_t(b->tagCapacity)));
    if (b->tagRow == nullptr) {
        HBS_Free(context, b);
        return nullptr;
    }
    b->memory = context;
    // No reference is added here while destroy releases one, so the formatter takes over the
    // caller's reference; a null return leaves it with the caller.
    b->pool = pool;
    ES_SetBMPDumpFormatterOps(&b->ops);
    return &b->ops;
}

void ES_SetBMPDumpFormatterOps(EsFormatter* f)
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
}
