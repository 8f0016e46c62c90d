/*
 * Puts the codec's encoder and decoder cores behind tables of plain functions, one table for a
 * single stream and one for five. A caller creates an adapter, starts a band or chunk, passes
 * lines one at a time and then ends it; the core itself is built at the first start. Lines pass
 * between core and caller through callbacks that find the current buffer in the adapter, and coded
 * bytes travel through channels that carry the caller's record for a stream. The start, line and
 * end calls read the adapter's shared result record and turn a failure into a negative answer. A
 * decoder needs its page geometry set before the first chunk.
 */
#include "OVRA2_Coders.h"

#include <cstring>

namespace {

// The two lists agree in their first four entries; the second has NO_REFERENCE in fifth place, for
// an encoder created without the fifth reference.
constexpr int32_t referenceCodes[OVRA2_STREAMS] = {1, 129, 128, 130, 131};
constexpr int32_t fourReferenceCodes[OVRA2_STREAMS] = {1, 129, 128, 130, ovra::NO_REFERENCE};

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
int32_t round4(int32_t size)
{
    return (size + 3) / 4 * 4;
}

// Pages of four-byte pixels are coded against a fill of 255 by their writers; one-byte pages
// against 0.
uint8_t backgroundOf(int32_t bits)
{
    return bits == 32 ? 255 : 0;
}

// The record the codec works from: the tables and references every OVRA2 stream is written with.
void setUp(ovra::Info& info, ovra::Allocator& allocator, ovra::Result& result, int32_t width, int32_t height,
           int32_t bits, bool fifthReference, int32_t streams)
{
    // These are addresses of members of the adapter, so the adapter must stay where it is while
    // the record is in use.
    info.set_allocator(&allocator);
    info.set_result(&result);
    info.set_tables(1, 1, 5);
    info.set_image(width, height, bits);
    info.set_background(backgroundOf(bits));
    info.set_ref_codes(fifthReference ? referenceCodes : fourReferenceCodes);
    info.set_differ(0);
    if (streams == OVRA2_STREAMS)
        info.set_multi_stream();
}

// The empty braces null the adapter's pointers, which is how the start functions know that no core
// has been built. The allocator is copied in because the destroy functions need it to give the
// block back.
template <class Adapter>
Adapter* createAdapter(Ovra2AllocCallback alloc, void* allocUser, Ovra2FreeCallback release, void* releaseUser,
                       int32_t streams)
{
    const ovra::Allocator allocator{alloc, allocUser, release, releaseUser};
    void* block = ovra::allocate(&allocator, int32_t(sizeof(Adapter)));
    if (block == nullptr)
        return nullptr;
    auto* a = new (block) Adapter{};
    a->allocator = allocator;
    a->streams = streams;
    return a;
}

// ---------------------------------------------------------------------------------------------
// Candidate encoder

int32_t copyLine(uint8_t* buffer, int32_t length, void* user)
{
    // Runs while encodeLine is inside the core. The caller's line must hold as many bytes as the
    // core asks for, since the length is not checked here; with no line set the answer is 0 bytes.
    auto* e = static_cast<Ovra2EncoderAdapter*>(user);
    if (e->currentLine == nullptr)
        return 0;
    std::memcpy(buffer, e->currentLine, size_t(length));
    return length;
}

int32_t writeChannel(uint8_t* buffer, int32_t length, void* user)
{
    auto* c = static_cast<Ovra2Channel*>(user);
    auto* e = static_cast<Ovra2EncoderAdapter*>(c->adapter);
    return e->write(buffer, length, c->record);
}

// The stream count is a template parameter so that the signature fits the table for either mode.
// Only the record is filled in here; the core waits for the first band, whose height is not known
// yet.
template <int32_t Streams>
Ovra2EncoderAdapter* createEncoder(int32_t width, int32_t height, int32_t bits, int32_t fifthReference, int32_t,
                                   int32_t, Ovra2AllocCallback alloc, void* allocUser, Ovra2FreeCallback release,
                                   void* releaseUser)
{
    auto* e = createAdapter<Ovra2EncoderAdapter>(alloc, allocUser, release, releaseUser, Streams);
    if (e == nullptr)
        return nullptr;
    setUp(e->info, e->allocator, e->result, width, height, bits, fifthReference != 0, Streams);
    e->info.set_callbacks(copyLine, nullptr, nullptr, e);
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i)
        e->channels[i] = Ovra2Channel{e, i, nullptr};
    // No core exists at this point, so the adapter block is all there is to release.
    if (e->result.failed()) {
        ovra::release(&e->allocator, e);
        return nullptr;
    }
    return e;
}

void destroyEncoder(Ovra2EncoderAdapter* e)
{
    if (e == nullptr)
        return;
    // Copied out first, because the adapter that holds the allocator is itself released below.
    const ovra::Allocator allocator = e->allocator;
    ovra::destroy(&allocator, e->encoder);
    ovra::release(&allocator, e);
}

int32_t alwaysFine(Ovra2EncoderAdapter*)
{
    return 0;
}

// Prepares one band. The caller's array needs one record per stream in use, so one entry is enough
// in single-stream mode. The height is stored before the core is built, so the first core already
// sees the height of its band.
int32_t startEncoderBand(Ovra2EncoderAdapter* e, Ovra2WriteCallback write, void* const* records, int32_t lines)
{
    e->write = write;
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i)
        e->channels[i].record = i < e->streams ? records[i] : nullptr;
    e->info.image_height = lines;
    if (e->encoder == nullptr) {
        e->encoder = ovra::create<ovra::CoreEnc>(&e->allocator, e->info);
        // A core that did not come up properly is destroyed and the pointer nulled, so encodeLine
        // and endEncoder answer -2 instead of using it.
        if (e->encoder != nullptr && !e->encoder->ok()) {
            ovra::destroy(&e->allocator, e->encoder);
            e->encoder = nullptr;
        }
    }
    if (e->encoder == nullptr || e->result.failed())
        return -1;
    // The core is handed five user pointers in either mode. With one stream they all point at
    // channel 0, so none is null.
    void* users[OVRA2_STREAMS];
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i)
        users[i] = &e->channels[i < e->streams ? i : 0];
    e->encoder->set_code_callbacks(writeChannel, users);
    e->encoder->reset();
    return e->result.failed() ? -1 : 0;
}

int32_t encodeLine(Ovra2EncoderAdapter* e, const uint8_t* line, const uint8_t*)
{
    if (e->encoder == nullptr)
        return -2;
    // The core fetches the line through copyLine during the call. Clearing the pointer afterwards
    // keeps a later fetch from reading a buffer the caller may have reused.
    e->currentLine = line;
    e->encoder->encode_line(-1, nullptr);
    e->currentLine = nullptr;
    return e->result.failed() ? -2 : 0;
}

int32_t encodeFirstLine(Ovra2EncoderAdapter* e, const uint8_t* line)
{
    return encodeLine(e, line, nullptr);
}

int32_t endEncoder(Ovra2EncoderAdapter* e)
{
    if (e->encoder == nullptr)
        return -2;
    return e->encoder->terminate(ovra::MARKER_EOI, false) < 0 || e->result.failed() ? -2 : 0;
}

// The null test sits in the loop condition, so the total is 0 before the first band.
int32_t encoderBytes(Ovra2EncoderAdapter* e)
{
    int32_t total = 0;
    for (int32_t i = 0; e->encoder != nullptr && i < e->streams; ++i)
        total += e->encoder->bytes_of_stream(i);
    return total;
}

int32_t encoderStreamBytes(Ovra2EncoderAdapter* e, int32_t stream)
{
    if (e->encoder == nullptr || stream < 0 || stream >= e->streams)
        return 0;
    return e->streams == 1 ? encoderBytes(e) : e->encoder->bytes_of_stream(stream);
}

// ---------------------------------------------------------------------------------------------
// Input decoder

int32_t readChannel(uint8_t* buffer, int32_t length, void* user)
{
    // The channel leads back to the adapter for the read function and also supplies the record of
    // the stream being read.
    auto* c = static_cast<Ovra2Channel*>(user);
    auto* d = static_cast<Ovra2DecoderAdapter*>(c->adapter);
    return d->readCallback(buffer, length, c->record, nullptr);
}

int32_t keepLine(uint8_t* buffer, int32_t length, void* user)
{
    auto* d = static_cast<Ovra2DecoderAdapter*>(user);
    if (d->target == nullptr)
        return 0;
    std::memcpy(d->target, buffer, size_t(length));
    return length;
}

// Page width, depth and line count are still zero after this; Ovra2DecoderSetGeometry has to
// supply them before the first chunk, when the core is built from them.
template <int32_t Streams>
Ovra2DecoderAdapter* createDecoder(int32_t, Ovra2AllocCallback alloc, void* allocUser, Ovra2FreeCallback release,
                                   void* releaseUser)
{
    auto* d = createAdapter<Ovra2DecoderAdapter>(alloc, allocUser, release, releaseUser, Streams);
    if (d == nullptr)
        return nullptr;
    // Default chunk height, in force until Ovra2DecoderSetChunk replaces it.
    d->chunkLines = 60;
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i)
        d->inputs[i] = Ovra2Channel{d, i, nullptr};
    return d;
}

void destroyDecoder(Ovra2DecoderAdapter* d)
{
    if (d == nullptr)
        return;
    const ovra::Allocator allocator = d->allocator;
    ovra::destroy(&allocator, d->decoder);
    ovra::release(&allocator, d);
}

int32_t decoderFine(Ovra2DecoderAdapter*)
{
    return 0;
}

// Starts the next chunk and takes its lines off the page at once, not as they are decoded. A page
// of 150 lines with chunks of 60 gives 60, 60 and 30.
int32_t startDecoderChunk(Ovra2DecoderAdapter* d, Ovra2ReadCallback read, void* const* records)
{
    d->readCallback = read;
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i)
        d->inputs[i].record = i < d->streams ? records[i] : nullptr;
    d->target = nullptr;
    const int32_t lines = d->chunkLines < d->linesLeft ? d->chunkLines : d->linesLeft;
    d->linesLeft -= lines;
    if (d->decoder == nullptr) {
        // Done here and not at creation because the geometry arrives in between. Later chunks keep
        // this record and change just its height and the callbacks.
        setUp(d->info, d->allocator, d->result, d->pageWidth, lines, d->bitsPerPixel, true, d->streams);
        d->info.set_tag(0, 0);
        d->info.set_predictors(1, 2);
        d->info.set_callbacks(nullptr, nullptr, keepLine, d);
        if (d->result.failed())
            return -1;
        d->decoder = ovra::create<ovra::CoreDec>(&d->allocator, d->info);
        if (d->decoder != nullptr && !d->decoder->ok()) {
            ovra::destroy(&d->allocator, d->decoder);
            d->decoder = nullptr;
        }
        if (d->decoder == nullptr)
            return -1;
    }
    d->info.image_height = lines;
    void* users[OVRA2_STREAMS];
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i)
        users[i] = &d->inputs[i < d->streams ? i : 0];
    d->decoder->set_code_callbacks(readChannel, users);
    d->decoder->reset();
    return d->result.failed() ? -1 : 0;
}

// The core clears its record when a line fails: its answer counts as well.
int32_t decodeLine(Ovra2DecoderAdapter* d, uint8_t* destination, const uint8_t*)
{
    if (d->decoder == nullptr)
        return -3;
    // keepLine copies the decoded line to this address during the call; outside it the target is
    // null and keepLine takes nothing.
    d->target = destination;
    const int32_t answer = d->decoder->decode_line();
    d->target = nullptr;
    return answer < 0 || d->result.failed() ? -3 : 0;
}

int32_t decodeFirstLine(Ovra2DecoderAdapter* d, uint8_t* destination)
{
    return decodeLine(d, destination, nullptr);
}

int32_t endDecoder(Ovra2DecoderAdapter* d)
{
    if (d->decoder == nullptr)
        return -2;
    return d->decoder->terminate() < 0 || d->result.failed() ? -2 : 0;
}

// Gives the height of the chunk last started, not the configured one, so it is 30 for the last
// chunk of that 150-line page.
int32_t chunkLines(Ovra2DecoderAdapter* d)
{
    return d->info.image_height;
}

int32_t decoderBytes(Ovra2DecoderAdapter* d)
{
    return d->decoder != nullptr ? d->decoder->consumed_all() : 0;
}

// A stream outside the mode's range, or a decoder without a core, counts as 0 bytes.
int32_t decoderStreamBytes(Ovra2DecoderAdapter* d, int32_t stream)
{
    if (d->decoder == nullptr || stream < 0 || stream >= d->streams)
        return 0;
    return d->streams == 1 ? decoderBytes(d) : d->decoder->consumed(stream);
}

int32_t decoderReadAhead(Ovra2DecoderAdapter* d, int32_t stream)
{
    if (d->decoder == nullptr || stream < 0 || stream >= d->streams)
        return 0;
    return d->decoder->read_ahead(stream);
}

// The initialisers follow the field order of Ovra2CoderOps. Several entries share a signature,
// such as alwaysFine, endEncoder and encoderBytes, so swapping them would still compile and call
// the wrong function.
template <int32_t Streams>
constexpr Ovra2CoderOps opsOf()
{
    return {createEncoder<Streams>, destroyEncoder,     alwaysFine,        startEncoderBand, encodeLine,
            encodeFirstLine,        endEncoder,         encoderStreamBytes, encoderBytes,    createDecoder<Streams>,
            destroyDecoder,         decoderFine,        startDecoderChunk, decodeLine,       decodeFirstLine,
            endDecoder,             chunkLines,         decoderBytes,      decoderStreamBytes, decoderReadAhead};
}

constexpr Ovra2CoderOps oneStream = opsOf<1>();
constexpr Ovra2CoderOps fiveStreams = opsOf<OVRA2_STREAMS>();

// Both work sizes are asked with this same query; any mode other than five streams is sized as a
// single stream.
ovra::WorkSizeQuery queryOf(int32_t width, int32_t bits, int32_t mode)
{
    return {width, bits, 0, true, false, mode == OVRA2_MODE_FIVE_STREAMS, 4};
}

}

const Ovra2CoderOps* Ovra2CoderOpsOf(int32_t mode)
{
    return mode == OVRA2_MODE_ONE_STREAM ? &oneStream : mode == OVRA2_MODE_FIVE_STREAMS ? &fiveStreams : nullptr;
}

// Call this before the first chunk: the core is built once, and a later change of width or depth
// does not rebuild it. It also restarts the count of lines left.
void Ovra2DecoderSetGeometry(Ovra2DecoderAdapter* d, int32_t width, int32_t height, int32_t bits)
{
    d->pageWidth = width;
    d->pageHeight = height;
    d->bitsPerPixel = bits;
    d->linesLeft = height;
}

// Takes effect at the next chunk start; a chunk already running keeps its height.
void Ovra2DecoderSetChunk(Ovra2DecoderAdapter* d, int32_t lines)
{
    d->chunkLines = lines;
}

int32_t Ovra2EncoderWorkSize(int32_t width, int32_t bits, int32_t mode)
{
    return ovra::CoreEnc::work_size(queryOf(width, bits, mode)) + round4(int32_t(sizeof(Ovra2EncoderAdapter)));
}

int32_t Ovra2DecoderWorkSize(int32_t width, int32_t bits, int32_t mode)
{
    return ovra::CoreDec::work_size(queryOf(width, bits, mode)) + round4(int32_t(sizeof(Ovra2DecoderAdapter)));
}
