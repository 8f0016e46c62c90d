/*
 * Writes a print job as one PDF document while its pages are still arriving: text built here and
 * image bytes from the encoder chain go into the same stream in file order. startPage sends the
 * page, resource and image object heads, the rows then pass through the chain, and endPage closes
 * the image and adds its length and the content that draws it. endJob writes the page tree and the
 * cross-reference table from the recorded object offsets, so fileOffset has to count the bytes of
 * both sources. A plane set must be selected before a page starts.
 */
#include "ES_EdgeSinkPDF.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ES_RowFormatter.h"
#include "EdgeSink/ES_Chain.h"
#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/ES_Reorder.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkPDF";
constexpr int32_t nullEncoder = 0;
constexpr int32_t diffusionFilter = 6;
constexpr int32_t sep2ContoneFilter = 5;

// Tells the shared row handling what is particular to this record: rows enter at the head of the
// chain, may be reordered, and are inverted by the flag that setupFormats leaves.
struct PdfRows {
    using Record = EsPdfFormatter;
    static EsEncoder* stage(EsPdfFormatter* p) { return p->first; }
    static bool reorders(const EsPdfFormatter*) { return true; }
    static int32_t invert(const EsPdfFormatter* p) { return p->invert; }
    // The offset table is first allocated by startPage, so a record given up before any page has
    // none to free.
    static void release(EsPdfFormatter* p)
    {
        if (p->offsets != nullptr)
            HBS_Free(p->memory, p->offsets);
    }
};
using Rows = EsRowFormatter<PdfRows>;

EsPdfFormatter* asPdf(EsFormatter* f)
{
    return Rows::of(f);
}

const char* colourSpaceName(int32_t code)
{
    return code <= 1 ? "Gray" : code <= 3 ? "RGB" : "CMYK";
}

int32_t componentsOf(int32_t code)
{
    return code <= 1 ? 1 : code <= 3 ? 3 : 4;
}

// Objects 1 to 3 belong to the document, and each page takes five numbers in a row: page,
// resources, image, content and image length. Page 1 has 4 to 8, page 2 has 9 to 13.
int32_t pageObject(int32_t page)
{
    return 5 * page - 1;
}

// The collected text to the stream; false when the stream takes less.
bool flushText(EsPdfFormatter* p)
{
    const int32_t length = int32_t(p->cursor - p->text);
    // The cursor goes back before the write, so the collected text is given up even when the
    // stream takes less.
    p->cursor = p->text;
    return length == 0 || p->stream->Write(p->stream, p->text, length) == length;
}

// Appends formatted text, sending what was collected first when it would not fit: long
// documents leave their end in parts.
__attribute__((format(printf, 2, 3))) bool put(EsPdfFormatter* p, const char* format, ...)
{
    char piece[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, so 256 or more means a cut piece, which is refused
    // rather than written as broken syntax.
    if (n < 0 || size_t(n) >= sizeof piece)
        return false;
    if (p->text + sizeof p->text - p->cursor < n && !flushText(p))
        return false;
    std::memcpy(p->cursor, piece, size_t(n));
    p->cursor += n;
    // Counted when collected, not when sent, so markObject gets the right offset while earlier
    // text still waits in the buffer.
    p->fileOffset += n;
    return true;
}

// Has to come directly before the put of the object's first line, since the current offset is
// taken as its start.
void markObject(EsPdfFormatter* p, int32_t object)
{
    p->offsets[object] = p->fileOffset;
}

// Room for the offsets of every object up to that of the given page count.
bool reserveOffsets(EsPdfFormatter* p, int32_t pages)
{
    // Three document objects, five per page and the free entry 0. The first 64 entries last for 12
    // pages (5 * 12 + 4); page 13 needs 69 and doubles the table to 128.
    const int32_t needed = 5 * pages + 4;
    if (needed <= p->offsetCapacity)
        return true;
    int32_t capacity = p->offsetCapacity > 0 ? p->offsetCapacity : 64;
    while (capacity < needed)
        capacity *= 2;
    auto* grown = static_cast<int64_t*>(HBS_Alloc(p->memory, uint32_t(sizeof(int64_t)) * uint32_t(capacity)));
    // The old table is still in place here, so a failed allocation loses no offsets.
    if (grown == nullptr)
        return false;
    std::memset(grown, 0, sizeof(int64_t) * size_t(capacity));
    if (p->offsets != nullptr) {
        std::memcpy(grown, p->offsets, sizeof(int64_t) * size_t(p->offsetCapacity));
        HBS_Free(p->memory, p->offsets);
    }
    p->offsets = grown;
    p->offsetCapacity = capacity;
    return true;
}

bool writeDocumentHead(EsPdfFormatter* p)
{
    // The four bytes above 127 in the second line follow the PDF convention that makes file tools
    // treat the document as binary.
    if (!put(p, "%%PDF-1.3\n%%\xE2\xE3\xCF\xD3\n"))
        return false;
    // The catalog already names object 3, which only writeDocumentTail writes; PDF allows
    // references to objects further on in the file.
    markObject(p, 1);
    if (!put(p, "%d 0 obj\n<< \n/Type /Catalog \n/Outlines %d 0 R \n/Pages %d 0 R \n>> \nendobj\n", 1, 2, 3))
        return false;
    markObject(p, 2);
    return put(p, "%d 0 obj\n<< \n/Type /Outlines \n/Count 0 \n>> \nendobj\n", 2);
}

bool writePageHead(EsPdfFormatter* p)
{
    const int32_t s = pageObject(p->pages);
    // Rounded up so that the box does not cut a fraction of the image: 4961 pixels at 600 dpi give
    // 2480.5 and a box of 2481. writePageTail scales the image by the same 300, and the two must
    // stay equal for it to fill the page.
    const int32_t w = int32_t(std::ceil(double(p->width) / p->resolutionX * 300));
    const int32_t h = int32_t(std::ceil(double(p->height) / p->resolutionY * 300));
    markObject(p, s);
    if (!put(p,
             "%d 0 obj\n<< \n/Type /Page \n/Parent %d 0 R \n/MediaBox [ 0 0 %d %d ] \n/Contents %d 0 R \n"
             "/Resources %d 0 R \n>> \nendobj\n",
             s, 3, w, h, s + 3, s + 1))
        return false;
    markObject(p, s + 1);
    if (!put(p, "%d 0 obj\n<< \n/ProcSet [ /PDF /ImageC ] \n/XObject << /Im1 %d 0 R >> \n>> \nendobj\n", s + 1,
             s + 2))
        return false;
    // The byte count is unknown until the rows are encoded, so the dictionary points to object s +
    // 4, which writePageTail supplies. The text stops right after "stream", where the encoder's
    // bytes follow.
    markObject(p, s + 2);
    return put(p,
               "%d 0 obj\n<< \n/Type /XObject \n/Subtype /Image \n/Width %ld \n/Height %ld \n/ColorSpace /Device%s \n"
               "/BitsPerComponent %d \n/Length %ld 0 R\n>> \nstream\n",
               s + 2, long(p->width), long(p->height), colourSpaceName(p->pagePlaneFormat.colourSpace),
               p->planeBits, long(s + 4));
}

bool writePageTail(EsPdfFormatter* p, int32_t imageBytes)
{
    const int32_t s = pageObject(p->pages);
    if (!put(p, "\nendstream\nendobj\n"))
        return false;
    markObject(p, s + 4);
    // The length counts the line feed in front of "endstream".
    if (!put(p, "%ld 0 obj\n%ld\nendobj\n", long(s + 4), long(imageBytes) + 1))
        return false;
    const float a = 300.0f / float(p->resolutionX) * float(p->width);
    const float b = 300.0f / float(p->resolutionY) * float(p->height);
    char content[128];
    // Formatted ahead of its object, because the stream dictionary states the length before the
    // data.
    const int length = std::snprintf(content, sizeof content, "q\n%f 0 0 %f 0 0 cm\n/Im1 Do\nQ\n", a, b);
    if (length < 0 || size_t(length) >= sizeof content)
        return false;
    // This object follows s + 4 in the file although its number is lower; readers find objects
    // through the offset table, so file order is free.
    markObject(p, s + 3);
    return put(p, "%d 0 obj\n<< /Length %d >> \nstream\n", s + 3, length) &&
           put(p, "%sendstream\nendobj\n", content) && flushText(p);
}

bool writeDocumentTail(EsPdfFormatter* p)
{
    const int32_t objects = 5 * p->pages + 4;
    // The page tree waits until the end of the job because its /Kids array lists all the pages.
    markObject(p, 3);
    if (!put(p, "%d 0 obj\n<< \n/Type /Pages \n/Kids [ ", 3))
        return false;
    for (int32_t page = 1; page <= p->pages; ++page)
        if (!put(p, "%d 0 R ", pageObject(page)))
            return false;
    if (!put(p, "] \n/Count %ld \n>> \nendobj\n", long(p->pages)))
        return false;
    // Taken before the table's first put, since startxref must give the offset of the word "xref"
    // itself.
    const int64_t xref = p->fileOffset;
    if (!put(p, "xref\n0 %d \n%.10d %.5d f \n", objects, 0, 65535))
        return false;
    // A cross-reference entry must be exactly 20 bytes: ten digits, space, five digits, space,
    // letter, space and line feed. Changing this format string would break lookup by position.
    for (int32_t object = 1; object < objects; ++object)
        if (!put(p, "%.10lld %.5d n \n", static_cast<long long>(p->offsets[object]), 0))
            return false;
    return put(p, "trailer\n<< \n/Size %d \n/Root 1 0 R \n>> \nstartxref\n%lld\n%%%%EOF\n", objects,
               static_cast<long long>(xref)) &&
           flushText(p);
}

int32_t startJob(EsFormatter* f, const HB_OutputLocation*, int32_t, int32_t)
{
    EsPdfFormatter* p = asPdf(f);
    p->pages = 0;
    p->fileOffset = 0;
    return 0;
}

int32_t endJob(EsFormatter* f, int32_t, int32_t, int32_t)
{
    EsPdfFormatter* p = asPdf(f);
    // Without a page no document head was written, so no tail may follow.
    if (p->pages <= 0)
        return 0;
    p->cursor = p->text;
    if (!writeDocumentTail(p))
        return 1;
    return p->stream->Flush(p->stream) != 0 ? 1 : 0;
}

int32_t startPlane(EsFormatter* f, int32_t colourFlag, const EsPageAttributes*)
{
    EsPdfFormatter* p = asPdf(f);
    const int32_t select = Rows::selectSet(p, colourFlag);
    return p->first->SelectPlane(p->first, select, nullptr);
}

int32_t startPage(EsFormatter* f, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                  const EsPixelFormat* format, const EsSpoolDescriptors*, const EsSpoolDescriptors* output,
                  const RndPageExtents*)
{
    EsPdfFormatter* p = asPdf(f);
    if (p->planeFormat == nullptr || format == nullptr) {
        ES_ReportFailure(p->memory, modulePath, 534);
        return -1;
    }
    // Room is made before the page is counted, so markObject can store the offsets of all five
    // page objects without a check of its own.
    if (width < 0 || height < 0 || !reserveOffsets(p, p->pages + 1))
        return -1;
    ++p->pages;
    p->cursor = p->text;
    if (int32_t result = Rows::openPage(p, buffer, length, width, height, format, output); result != 0)
        return result;
    if (p->pages == 1 && !writeDocumentHead(p))
        return -1;
    // Flushed at once, because the chain writes the image rows into the same stream and they must
    // land behind this text.
    return writePageHead(p) && flushText(p) ? 0 : -1;
}

int32_t endPage(EsFormatter* f)
{
    EsPdfFormatter* p = asPdf(f);
    // With rows missing, the image data would not match the /Height already written.
    if (p->linesWritten != p->height)
        return -1;
    const int32_t imageBytes = p->first->EndPage(p->first);
    if (imageBytes < 0)
        return -1;
    if (p->stream->Flush(p->stream) != 0)
        return -1;
    // The encoder's bytes did not pass through put, so they are added here, before writePageTail
    // marks the objects behind them.
    p->fileOffset += imageBytes;
    if (!writePageTail(p, imageBytes))
        return -1;
    return p->stream->Commit(p->stream);
}

// Each set's format is rewritten to its colour space's plain pixel; gray output is inverted.
void setupFormats(EsPdfFormatter* p)
{
    // Words 2 to 5 of a plane record hold its pixel format, colour space and component count
    // first. The sets are read only after this loop, so they carry the rewritten formats.
    for (int32_t(*words)[6] : {&p->spec.planeA, &p->spec.planeB}) {
        const int32_t space = (*words)[2];
        (*words)[3] = componentsOf(space);
        (*words)[4] = 0;
        (*words)[5] = 0;
        p->invert = space == 0 ? 1 : 0;
    }
    p->sets[1] = ES_SpecPlaneSet(&p->spec, 1);
    p->sets[0] = ES_SpecPlaneSet(&p->spec, 0);
}

}

int32_t ES_CheckPDFFormatterSpec(const EdgeSinkSpec* spec, HB_HostContext* context)
{
    const EsPlaneParams set1 = ES_SpecPlaneSet(spec, 1);
    const EsPlaneParams set2 = ES_SpecPlaneSet(spec, 0);
    auto known = [](int32_t space) { return space == 0 || space == 2 || space == 3 || space == 4; };
    // The first failed check decides the number reported; 212 then follows for the check as a
    // whole.
    int32_t line = 0;
    if (spec->encoderId != nullEncoder)
        line = 349;
    else if (set1.planeBits != set2.planeBits)
        line = 354;
    else if (set1.planeBits != 1 && set1.planeBits != 8)
        line = 360;
    else if (set1.attributeCode != 0 || set2.attributeCode != 0)
        line = 365;
    else if (!known(set1.format.colourSpace))
        line = 373;
    else if (!known(set2.format.colourSpace))
        line = 380;
    if (line == 0)
        return 1;
    ES_ReportFailure(context, modulePath, line);
    ES_ReportFailure(context, modulePath, 212);
    return 0;
}

EsFormatter* ES_CreatePDFFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t, HB_WriteFunction write,
                                   int32_t resolutionX, int32_t resolutionY, HB_HostContext* context)
{
    if (spec == nullptr || pool == nullptr || ES_CheckPDFFormatterSpec(spec, context) == 0)
        return nullptr;
    if (resolutionX <= 0 || resolutionY <= 0)
        return nullptr;
    EsPdfFormatter* p = Rows::allocate(spec, pool, context);
    if (p == nullptr)
        return nullptr;
    setupFormats(p);
    // Multiplied in 64 bits, because the product can pass INT32_MAX; a buffer of that size is
    // treated like a stream that could not be created.
    const int64_t bufferSize = int64_t(ES_GetEncoderLines(spec)) * pool->rowWidth * pool->bytesPerPixel;
    p->stream = bufferSize <= INT32_MAX ? ES_CreateStream(ES_STREAM_PRINTER, int32_t(bufferSize), 0, write, context)
                                        : nullptr;
    if (p->stream == nullptr) {
        ES_ReportFailure(context, modulePath, 229);
        HBS_Free(context, p);
        return nullptr;
    }
    const EsPlaneParams& set1 = p->sets[1];
    const EsPlaneParams& set2 = p->sets[0];
    int32_t inputFormat = ES_FORMAT_RUNS;
    int32_t filters[ES_CHAIN_FILTERS] = {};
    const int32_t inputFormats[ES_CHAIN_FILTERS] = {ES_FORMAT_RUNS, ES_FORMAT_PLANAR};
    // Pages of 8 bits reach the encoder as runs with an empty filter list, whatever filters the
    // spec names. One-bit pages need exactly these two filters in this order, and the encoder then
    // takes interleaved rows.
    if (set1.planeBits == 1) {
        if (spec->filterIds[0] != diffusionFilter || spec->filterIds[1] != sep2ContoneFilter) {
            // The stream already exists at this point and must be destroyed while the record still
            // points to it.
            p->stream->Destroy(p->stream);
            ES_ReportFailure(context, modulePath, 248);
            ES_FormatMessage(context, "Set screen filter!!\n");
            HBS_Free(context, p);
            return nullptr;
        }
        filters[0] = diffusionFilter;
        filters[1] = sep2ContoneFilter;
        inputFormat = ES_FORMAT_INTERLEAVED;
    }
    // The caller's pool reference goes to the chain and stays the caller's when it fails.
    // The chain's slots are refilled from this list later: it names exactly the filters built.
    std::memcpy(p->spec.filterIds, filters, sizeof filters);
    p->first = ES_CreateChain(filters, spec->filterParams, inputFormats, nullEncoder, 0, inputFormat, set1.planeBits,
                              0, &set1.format, set2.planeBits, 0, &set2.format, pool, p->stream,
                              nullptr, context);
    if (p->first == nullptr)
        return Rows::abandon(p);
    Rows::finish(p, resolutionX, resolutionY);
    ES_SetPDFFormatterOps(&p->ops);
    return &p->ops;
}

// Needs the chain and the stream in place, and spec.filterIds must match the filters really built,
// since the chain's slots are filled by that list.
void ES_SetPDFFormatterOps(EsFormatter* f)
{
    EsPdfFormatter* p = asPdf(f);
    Rows::setSlots(f, startJob, endJob, startPlane, startPage, endPage);
    ES_SetFilterChainOps(p->first, &p->spec);
    ES_SetStreamOps(p->stream, ES_STREAM_PRINTER);
}
