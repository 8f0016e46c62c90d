/*
 * Routes painted rows to one of two formatters and frames jobs, planes and pages around them. A
 * page start picks the formatter as current and decides where rows come from: fresh from the pool,
 * or from the decoder when a spooled page is re-read. Then rows alternate between
 * ES_GetDistributorLine, which keeps the node in currentNode, and ES_PutDistributorLine, which
 * gives it to the current formatter. The page end uses the state and reread left by the page start
 * to know what else must be closed, so it has to follow a page start that failed halfway as well.
 */
#include "ES_Distributor.h"

#include <cstring>
#include <unistd.h>

#include "Codec/ES_OVRADecoder.h"
#include "Codec/ES_OVRAPageHeader.h"
#include "ES_Message.h"
#include "ES_Registry.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\src\\ES_Distributor";
constexpr int32_t spoolTrailer = 255; // the depth code of the intermediate parameter set

// Reports a failure and passes its code through, so a caller can do both in one return. The line
// is a fixed number chosen at the call, so it does not follow edits to this file.
int32_t failed(EsDistributor* d, int32_t line, int32_t result)
{
    ES_ReportFailure(d->context, modulePath, line);
    return result;
}

// A row handed out and never handed on (its page failed while it was painted) goes back to
// the pool, re-read rows included: otherwise every such page keeps a node for good.
void giveBackHeldNode(EsDistributor* d)
{
    ES_PutLineNode(d->pool, d->currentNode);
    d->currentNode = nullptr;
}

}

EsDistributor* ES_CreateDistributor(const EdgeSinkSpec* spec1, EsFormatter* outputFormatter,
                                    const EdgeSinkSpec* spec2, EsFormatter* intermediateFormatter, EsStream* reader,
                                    EsEncoder* decoder, EsLinePool* pool, HB_HostContext* context)
{
    if (spec1 == nullptr || spec2 == nullptr)
        return nullptr;
    auto* d = static_cast<EsDistributor*>(HBS_Alloc(context, sizeof(EsDistributor)));
    if (d == nullptr) {
        ES_ReportFailure(context, modulePath, 83);
        return nullptr;
    }
    *d = EsDistributor{};
    d->spec1 = *spec1;
    d->spec2 = *spec2;
    d->context = context;
    d->pool = pool;
    d->outputFormatter = outputFormatter;
    d->intermediateFormatter = intermediateFormatter;
    d->reader = reader;
    d->decoder = decoder;
    d->state = ES_DIST_ENDED;
    // A current formatter is set even before the first page. The pointers are borrowed and may be
    // null; the methods test for that when they need one.
    d->current = outputFormatter;
    return d;
}

int32_t ES_DestroyDistributor(EsDistributor* d)
{
    if (d != nullptr)
        HBS_Free(d->context, d);
    return 0;
}

int32_t ES_DistributorStartJob(EsDistributor* d, const HB_OutputLocation* output, int32_t value1, int32_t value2)
{
    if (d == nullptr)
        return -1;
    d->state = ES_DIST_BETWEEN;
    // Neither formatter can refuse a job: their answers are not looked at.
    if (EsFormatter* f = d->outputFormatter)
        (void)f->StartJob(f, output, value1, value2);
    // The intermediate chain gets no output location, since its pages go to a spool.
    if (EsFormatter* f = d->intermediateFormatter)
        (void)f->StartJob(f, nullptr, 0, 0);
    return 0;
}

int32_t ES_DistributorEndJob(EsDistributor* d, int32_t value1, int32_t value2, int32_t value3)
{
    if (d == nullptr)
        return -1;
    d->state = ES_DIST_ENDED;
    // Stays -1 when there is no formatter at all, so ending such a job counts as a failure.
    int32_t result = -1;
    if (EsFormatter* f = d->outputFormatter) {
        result = f->EndJob(f, value1, value2, value3);
        if (result != 0)
            return failed(d, 155, result);
    }
    if (EsFormatter* f = d->intermediateFormatter) {
        result = f->EndJob(f, 0, 0, 0);
        if (result != 0)
            return failed(d, 162, result);
    }
    return result;
}

// Planes announced by the caller concern the output chain only. The intermediate chain gets its
// own plane around each page, opened in ES_DistributorStartPage and closed in
// ES_DistributorEndPage.
int32_t ES_DistributorStartPlane(EsDistributor* d, int32_t colourFlag, const EsPageAttributes* page)
{
    if (d == nullptr || d->outputFormatter == nullptr)
        return -1;
    int32_t result = d->outputFormatter->StartPlane(d->outputFormatter, colourFlag, page);
    return result != 0 ? failed(d, 184, result) : 0;
}

int32_t ES_DistributorEndPlane(EsDistributor* d, int64_t value)
{
    if (d == nullptr || d->outputFormatter == nullptr)
        return -1;
    int32_t result = d->outputFormatter->EndPlane(d->outputFormatter, value);
    return result != 0 ? failed(d, 205, result) : 0;
}

int32_t ES_DistributorStartPage(EsDistributor* d, int32_t pass, uint8_t* outputBuffer, int32_t outputLength,
                                int32_t width, int32_t height, const EsPixelFormat* format,
                                const EsSpoolDescriptors* input, const EsSpoolDescriptors* output,
                                const RndPageExtents* extents)
{
    if (d == nullptr)
        return -1;
    if (pass == ES_PASS_DIRECT) {
        if (d->outputFormatter == nullptr)
            return -1;
        (void)ES_SetFormatterOps(d->outputFormatter, d->spec1.formatterId);
        d->state = ES_DIST_DIRECT;
        d->current = d->outputFormatter;
    } else if (pass == ES_PASS_INTERMEDIATE) {
        EsFormatter* f = d->intermediateFormatter;
        if (f == nullptr)
            return -1;
        if (f->StartPlane(f, 0, nullptr) != 0)
            ES_ReportFailure(d->context, modulePath, 253); // the page goes on
        (void)ES_SetFormatterOps(f, d->spec2.formatterId);
        // Set before the steps that can still fail: ES_DistributorEndPage reads this state to
        // decide whether the intermediate plane must be closed.
        d->state = ES_DIST_INTERMEDIATE;
        d->current = f;
    } else {
        return failed(d, 264, -1);
    }
    giveBackHeldNode(d);
    // The decoder follows spec2 in either pass, because the pages it re-reads were spooled by the
    // intermediate chain.
    if (d->decoder != nullptr)
        ES_SetOVRADecoderOps(d->decoder, &d->spec2);

    // A first of -1 means no spooled page. The flag is raised before the header is read, so the
    // page end also closes the decoder when the header turns out to be bad.
    d->reread = 0;
    if (input != nullptr && input->first != -1) {
        d->reread = 1;
        int32_t result = ES_ReadSpoolHeader(d->decoder, input, d->reader);
        if (result != 0)
            return failed(d, 280, result);
    }
    int32_t result = d->current->StartPage(d->current, outputBuffer, outputLength, width, height, format, input,
                                           output, extents);
    return result != 0 ? failed(d, 301, result) : 0;
}

EsLineNode* ES_GetDistributorLine(EsDistributor* d)
{
    if (d == nullptr)
        return nullptr;
    // A re-read page without a decoder yields null instead of a pool node, as a fresh node would
    // lack what was painted before.
    EsLineNode* node = !d->reread             ? ES_GetLineNode(d->pool)
                       : d->decoder != nullptr ? d->decoder->GetLineNode(d->decoder)
                                               : nullptr;
    // There is room for one node only: hand each row on with ES_PutDistributorLine before asking
    // for the next, or this overwrites the pointer to it.
    d->currentNode = node;
    if (node == nullptr)
        ES_ReportFailure(d->context, modulePath, 403);
    return node;
}

int32_t ES_PutDistributorLine(EsDistributor* d)
{
    if (d == nullptr || d->current == nullptr)
        return -1;
    // A node goes down the chain once: handing it again would give it two owners.
    EsLineNode* node = d->currentNode;
    d->currentNode = nullptr;
    if (node == nullptr)
        return failed(d, 429, -1);
    // From here the node belongs to the chain, even when the write fails; currentNode is already
    // null, so the page end will not give it back a second time.
    int32_t result = d->current->WriteLine(d->current, node);
    return result != 0 ? failed(d, 429, result) : 0;
}

// Every step runs whatever an earlier one answered, so the formatter's page is ended (and a
// re-read page's rows are given back) even when the decoder fails; the first failure is the
// answer.
int32_t ES_DistributorEndPage(EsDistributor* d)
{
    if (d == nullptr)
        return -1;
    int32_t previous = d->state;
    d->state = ES_DIST_BETWEEN;
    giveBackHeldNode(d);
    // Still -1 at the end if neither a decoder nor a formatter took part.
    int32_t result = -1;
    int32_t first = 0;
    auto note = [&](int32_t answer, int32_t line) {
        result = answer;
        if (answer == 0)
            return;
        ES_ReportFailure(d->context, modulePath, line);
        if (first == 0)
            first = answer;
    };
    if (d->reread && d->decoder != nullptr) {
        const int32_t ended = d->decoder->EndPage(d->decoder);
        note(ended, 337);
        if (ended != 0)
            (void)ES_AbandonOVRAPage(d->decoder); // its reference row goes back too
        d->decoder->Reset(d->decoder);
    }
    if (EsFormatter* f = d->current)
        note(f->EndPage(f), 346);
    // No null test is needed: this state is only set after the intermediate formatter was found
    // present.
    if (previous == ES_DIST_INTERMEDIATE) {
        EsFormatter* f = d->intermediateFormatter;
        note(f->EndPlane(f, 0), 355);
    }
    // If the decoder answers -3 and the formatter 0, result is 0 but first is -3, and -3 is
    // returned.
    return first != 0 ? first : result;
}

// The bytes 00 00 01 2C give 300. A short read looks the same as a stored 0, so callers need
// another check to notice a truncated file.
int32_t ES_ReadBigEndian32(int fd)
{
    uint8_t bytes[4];
    if (ES_ReadFile(fd, bytes, 4) != 4)
        return 0;
    return int32_t(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
}

int32_t ES_ReadSpoolHeader(EsEncoder* decoder, const EsSpoolDescriptors* input, EsStream* reader)
{
    if (decoder == nullptr || input == nullptr || reader == nullptr)
        return -1;
    // For a spooled page, first holds the file descriptor.
    int fd = int(input->first);
    uint8_t magic[4];
    if (::lseek(fd, 0, SEEK_SET) != 0 || ES_ReadFile(fd, magic, 4) != 4 ||
        std::memcmp(magic, OVRA_SPOOL_MAGIC, sizeof magic) != 0)
        return -1;
    // The order of these reads is the layout of the header: after the magic come width, height,
    // four format words and the trailer, 32 bytes in all.
    int32_t width = ES_ReadBigEndian32(fd);
    int32_t height = ES_ReadBigEndian32(fd);
    EsPixelFormat format;
    format.colourSpace = ES_ReadBigEndian32(fd);
    format.components = ES_ReadBigEndian32(fd);
    format.alphaPosition = ES_ReadBigEndian32(fd);
    format.componentOrder = ES_ReadBigEndian32(fd);
    // This also catches a header cut short: its missing trailer reads as 0, not 255.
    if (ES_ReadBigEndian32(fd) != spoolTrailer)
        return -2;
    decoder->SelectPlane(decoder, 0, nullptr); // the intermediate chain has no session
    int32_t result = reader->Open(reader, nullptr, 0, ES_STREAM_READ, uint64_t(fd));
    if (result != 0)
        return result;
    return decoder->StartPage(decoder, width, height, &format);
}
