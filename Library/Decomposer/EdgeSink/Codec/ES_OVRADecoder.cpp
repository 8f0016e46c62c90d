#include "ES_OVRADecoder.h"

#include <algorithm>
#include <cstring>

#include "EdgeSink/ES_Message.h"
#include "EdgeSink/SIF_LevelTables.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Codec\\OVRA\\src\\ES_OVRADecoder";

// A run from the far reference of a grey page copies the current line 8 pixels back. Its source
// never passes the last pixel produced, so a piece is at most 8 pixels and a long run repeats
// what it has just produced.
constexpr int32_t greyFar = 8;

// Valid because ES_CreateOVRADecoder hands out the address of `ops`, which has to stay the
// record's first member.
OvraV1Decoder* asDecoder(EsEncoder* e)
{
    return reinterpret_cast<OvraV1Decoder*>(e);
}

// The line being built.
struct Build {
    // Index -1 holds the guard run that stands for the outside left of pixel 0.
    EsRun* runs;
    uint8_t* pixels;
    int32_t count;
    // Next pixel to produce. newRun and appendImage leave it alone, so their callers advance it
    // afterwards.
    int32_t x;
    // Pixels that came out as image pixels; decodeLine derives the node's image kind from it.
    int32_t imagePixels;
};

// Both ends are inclusive: 4 pixels at x 10 give x0 10 and x1 13.
EsRun& newRun(Build& b, uint32_t flags, int32_t length)
{
    EsRun& run = b.runs[b.count++];
    run.attr = flags;
    run.x0 = int16_t(b.x);
    run.x1 = int16_t(b.x + length - 1);
    return run;
}

void newColourRun(Build& b, uint32_t flags, const uint8_t colour[4], int32_t length)
{
    EsRun& run = newRun(b, flags, length);
    std::memset(run.colour, 0, sizeof run.colour);
    std::memcpy(run.colour, colour, 4);
}

// An image piece extends an image run of the same flags; a new one points at its first pixel.
template <int S>
void appendImage(Build& b, uint32_t flags, int32_t length)
{
    // The line's pixels lie side by side in one buffer, so extending a run only needs its end
    // moved.
    b.imagePixels += length;
    if (b.count > 0 && b.runs[b.count - 1].attr == flags) {
        b.runs[b.count - 1].x1 = int16_t(b.x + length - 1);
        return;
    }
    newRun(b, flags, length).image = b.pixels + b.x * S;
}

// Appends length pixels copied from run source at position q of a line whose pixels are
// sourcePixels. Without a tag every pixel comes out as an image pixel.
template <int S>
void appendPiece(const OvraV1Decoder* d, Build& b, const EsRun& source, const uint8_t* sourcePixels, int32_t q,
                 int32_t length)
{
    // Only the low byte of the source's attributes is carried over. Without a tag the piece is
    // forced to image, which is why a flat source is painted out as pixels below.
    uint32_t flags = d->selection.depth == OVRA_DEPTH_NONE ? ES_RUN_IMAGE : source.attr & 0xFF;
    if (flags & ES_RUN_IMAGE) {
        uint8_t* out = b.pixels + b.x * S;
        if (source.attr & ES_RUN_IMAGE)
            std::memcpy(out, sourcePixels + q * S, size_t(length) * S);
        else
            ES_FillPixels(out, source.colour, S, length);
        appendImage<S>(b, flags, length);
    } else if (b.count > 0 && b.runs[b.count - 1].attr == flags &&
               std::memcmp(b.runs[b.count - 1].colour, source.colour, 4) == 0) {
        b.runs[b.count - 1].x1 = int16_t(b.x + length - 1);
    } else {
        newColourRun(b, flags, source.colour, length);
    }
    b.x += length;
}

// Copies n pixels from the reference line, starting at the current position plus offset, with one
// piece per source run. If the source run ends at 9 and copying starts at 7, a request for 5 takes
// 3 pixels there and 2 from the next run.
template <int S>
void copyFrom(OvraV1Decoder* d, Build& b, int32_t offset, int32_t n)
{
    const EsLineNode* line = d->reference;
    int32_t q = b.x + offset;
    while (n > 0) {
        // The remembered run index is only a place to start, since q can move backwards: a far
        // copy at x 10 reads pixel 12, and an above-left copy at x 11 then reads pixel 10.
        d->referenceRun = ES_OVRARunAt(line->runs, d->referenceRun, q);
        const EsRun& run = line->runs[d->referenceRun];
        int32_t length = std::min(run.x1 - q + 1, n);
        appendPiece<S>(d, b, run, line->pixels, q, length);
        q += length;
        n -= length;
    }
}

template <int S>
void copyFromSelf(OvraV1Decoder* d, Build& b, int32_t n)
{
    // This is -1 at the start of a line, which is the guard run.
    int32_t at = b.count - 1;
    while (n > 0) {
        int32_t q = b.x - greyFar;
        at = ES_OVRARunAt(b.runs, at, q);
        // By value: the piece may extend the very run it copies.
        EsRun run = b.runs[at];
        // With x 20 and n 20 inside one run, the pieces are 8, 8 and 4 pixels. Stopping at the
        // source run's end keeps source and target from overlapping in the copy.
        int32_t length = std::min(run.x1 - q + 1, n);
        appendPiece<S>(d, b, run, b.pixels, q, length);
        n -= length;
    }
}

template <int S>
void emitRun(OvraV1Decoder* d, Build& b, int32_t reference, int32_t n)
{
    switch (reference) {
    case OVRA_LEFT:
        if (b.x == 0) {
            // Left of pixel 0 stands the outside.
            EsRun guard = b.runs[-1];
            // No source pixels are passed, so the guard has to be a run of flat colour.
            appendPiece<S>(d, b, guard, nullptr, 0, n);
        } else {
            // Going on from the left needs no new run: the last one grows, and for an image run
            // its last pixel is repeated n times.
            EsRun& last = b.runs[b.count - 1];
            if (last.attr & ES_RUN_IMAGE) {
                ES_FillPixels(b.pixels + b.x * S, b.pixels + (b.x - 1) * S, S, n);
                b.imagePixels += n;
            }
            last.x1 = int16_t(last.x1 + n);
            b.x += n;
        }
        return;
    case OVRA_ABOVE:
        return copyFrom<S>(d, b, 0, n);
    case OVRA_ABOVE_LEFT:
        return copyFrom<S>(d, b, -1, n);
    case OVRA_ABOVE_RIGHT:
        return copyFrom<S>(d, b, 1, n);
    default:
        // The far reference depends on the page: 8 pixels back on the current line for grey, two
        // pixels to the right on the line above otherwise.
        if (d->kind == OVRA_PAGE_GREY)
            return copyFromSelf<S>(d, b, n);
        return copyFrom<S>(d, b, 2, n);
    }
}

// False when the page cannot carry the literal.
template <int S>
bool emitLiteral(OvraV1Decoder* d, Build& b)
{
    // At x 0 the differences are taken against the outside value and the background class; later
    // they are taken against the last pixel, which lies in the pixel buffer or in the run's
    // colour.
    const uint8_t* left = d->outside;
    uint32_t leftFlags = d->backgroundClass;
    if (b.x > 0) {
        const EsRun& last = b.runs[b.count - 1];
        leftFlags = last.attr & 0xFF;
        left = last.attr & ES_RUN_IMAGE ? b.pixels + (b.x - 1) * S : last.colour;
    }
    const bool tagged = d->selection.depth != OVRA_DEPTH_NONE;
    if (tagged && d->selection.depth == OVRA_DEPTH_FLAGS && d->kind == OVRA_PAGE_GREY) {
        // Flags tags belong to three-colour pages; a grey page cannot say where its bits go.
        ES_ReportFailure(d->context, modulePath, 1268);
        return false;
    }
    OvraV1CodeReader* r = &d->reader;
    // The order flag decides whether the tag's code comes before or after the value codes. Reading
    // it in the wrong place would shift every following code.
    uint8_t tag = tagged && d->selection.orderFlag != 0 ? ES_OVRAReadDifference(r) : 0;
    uint8_t value[4] = {};
    if (d->kind == OVRA_PAGE_GREY) {
        // The sum wraps modulo 256: a left value of 250 and a difference of 10 give 4.
        value[0] = uint8_t(left[0] + ES_OVRAReadDifference(r));
    } else if (d->kind == OVRA_PAGE_THREE) {
        int32_t first = d->colourOffset;
        for (int32_t i = first; i < first + 3; ++i)
            value[i] = uint8_t(left[i] + ES_OVRAReadDifference(r));
        if constexpr (S == 4) {
            // The filler is the byte the three colours leave free, 0 when they start at 1 and
            // otherwise 3. It has no code in the stream, so it is zeroed or taken from the left
            // pixel. Three-byte pixels have no such byte.
            int32_t filler = first == 1 ? 0 : 3;
            value[filler] = d->fillerZero ? 0 : left[filler];
        }
    } else {
        for (int32_t i = 0; i < 4; ++i)
            value[i] = uint8_t(left[i] + ES_OVRAReadDifference(r));
    }
    if (tagged && d->selection.orderFlag == 0)
        tag = ES_OVRAReadDifference(r);

    uint32_t flags = ES_RUN_IMAGE;
    if (d->selection.depth == OVRA_DEPTH_FLAGS) {
        // In this mode the tag is a difference of the flags byte itself, modulo 256.
        flags = (leftFlags + tag) & 0xFF;
    } else if (tagged) {
        // The tag is a difference between levels, not classes: the left class is mapped to its
        // level, the tag is added modulo 256 and the result is mapped back. Class 2 is the one
        // that also becomes an image pixel.
        uint8_t level = uint8_t(d->classToLevel[leftFlags & ES_RUN_CLASS_MASK] + tag);
        uint32_t cls = d->levelToClass[level] & ES_RUN_CLASS_MASK;
        flags = cls == 2 ? cls | ES_RUN_IMAGE : cls;
    }
    if (flags & ES_RUN_IMAGE) {
        std::memcpy(b.pixels + b.x * S, value, S);
        appendImage<S>(b, flags, 1);
    } else {
        // Colour literals stand alone, even beside a run of the same colour.
        newColourRun(b, flags, value, 1);
    }
    ++b.x;
    return true;
}

// Decodes one line into a fresh node. It answers null, with the node back in the pool, when the
// code is invalid or the end marker comes at the start of the line; d->state tells the two apart.
// On success the node belongs to the caller.
template <int S>
EsLineNode* decodeLine(OvraV1Decoder* d)
{
    EsLineNode* node = ES_GetLineNode(d->pool);
    if (node == nullptr) {
        ES_ReportFailure(d->context, modulePath, 559);
        return nullptr;
    }
    node->runCount = 0;
    ES_OVRAWriteGuards(node, d->width, d->backgroundClass, d->outside);
    Build b{node->runs, node->pixels, 0, 0, 0};
    d->referenceRun = 0;
    const int32_t width = d->width;
    if (d->pending > 0) {
        // A run from the line above goes on before any token of this line.
        int32_t n = std::min(d->pending, width);
        // The run's reference is still at the front of the list, since no token has been read
        // since it was moved there. With width 10, a run of 25 starting at x 4 fills 6 pixels,
        // then a whole line of 10, then 9 pixels of the line after.
        emitRun<S>(d, b, d->references[0], n);
        d->pending -= n;
    }
    OvraV1CodeReader* r = &d->reader;
    while (b.x < width) {
        int32_t symbol = ES_OVRAReadSymbol(r);
        if (symbol == OVRA_LITERAL) {
            if (!emitLiteral<S>(d, b))
                break;
            // After a literal, symbol k again means list position k.
            d->afterRun = 0;
            continue;
        }
        if (symbol == OVRA_ESCAPE) {
            int32_t marker = ES_OVRAReadMarker(r);
            if (marker == OVRA_MARKER_TOGGLE) {
                ES_OVRAReaderToggle(r);
                continue;
            }
            // The page's code ends; cleanly only between lines.
            if (marker == OVRA_MARKER_END && b.x == 0) {
                d->state = OVRA_DECODER_COMPLETE;
                ES_PutLineNode(d->pool, node);
                return nullptr;
            }
            break;
        }
        // A run below the full length would have been longer if position 1 still applied, so the
        // next run symbol counts from position 2: symbol 1 means 2, and symbol 5 would mean 6,
        // which is invalid. A full-length run leaves the shift at 0 so that run 1 can continue it.
        int32_t position = symbol + d->afterRun;
        if (position > OVRA_REFERENCES)
            break;
        int32_t length = ES_OVRAReadRunLength(r);
        // Read before the list is reordered, because position refers to the old order.
        int32_t reference = d->references[position - 1];
        ES_OVRAMoveToFront(d->references, position);
        int32_t n = std::min(length, width - b.x);
        emitRun<S>(d, b, reference, n);
        d->pending = length - n;
        d->afterRun = length < OVRA_MAX_RUN;
    }
    // Only a break leaves the loop with the line unfinished, so this catches every bad token,
    // including an end marker in mid-line.
    if (b.x < width) {
        d->state = OVRA_DECODER_INVALID;
        ES_PutLineNode(d->pool, node);
        return nullptr;
    }
    node->runCount = b.count;
    // A single run with image pixels covers the whole line. Two image runs with different flags
    // count as mixed.
    node->imageKind = b.imagePixels == 0 ? ES_IMAGE_NONE : b.count == 1 ? ES_IMAGE_FULL : ES_IMAGE_MIXED;
    return node;
}

// Returns the reference to the pool only while the decoder still holds it; the last line of a page
// stays in `reference` after it has gone to the caller.
void dropReference(OvraV1Decoder* d)
{
    if (d->reference != nullptr && d->referenceHeld)
        ES_PutLineNode(d->pool, d->reference);
    d->reference = nullptr;
    d->referenceHeld = 0;
}

// ---- slots

int32_t selectMode(EsEncoder* self, int32_t select, HB_Session*)
{
    ES_OVRASelect(&asDecoder(self)->selection, select);
    return 0;
}

int32_t reset(EsEncoder* self)
{
    ES_OVRAUnselect(&asDecoder(self)->selection);
    return 0;
}

EsLineNode* nextLine(EsEncoder* self)
{
    OvraV1Decoder* d = asDecoder(self);
    if (d->state != OVRA_DECODER_OPEN || !d->referenceHeld)
        return nullptr;
    if (d->lines == d->height) {
        d->state = OVRA_DECODER_COMPLETE;
        d->referenceHeld = 0;
        return d->reference;
    }
    // Copies read the reference from pixel -1 up to pixel width + 1, so its guards must stand
    // before decoding starts.
    ES_OVRAWriteGuards(d->reference, d->width, d->backgroundClass, d->outside);
    EsLineNode* line = d->decodeLine(d);
    if (line == nullptr)
        return nullptr;
    ++d->lines;
    EsLineNode* previous = d->reference;
    d->reference = line;
    return previous;
}

// The line 'code' of the report for a page format the selected set cannot decode, else 0.
int32_t formatMismatch(int32_t selected, int32_t page)
{
    OvraPageKind want = ES_OVRAPageKind(selected);
    if (want == OVRA_PAGE_GREY)
        return 0;
    if (want == OVRA_PAGE_THREE)
        return page == 2 || page == 3 ? 0 : 359;
    if (want == OVRA_PAGE_FOUR)
        return page == 4 ? 0 : 350;
    return 365;
}

// A three-colour page takes its pixel size from the page format; the 0 for other sizes makes
// fitsPool refuse the page.
int32_t pixelBytesOf(OvraPageKind kind, const EsPixelFormat* format)
{
    if (kind == OVRA_PAGE_GREY)
        return 1;
    if (kind == OVRA_PAGE_FOUR)
        return 4;
    return format->components == 3 || format->components == 4 ? format->components : 0;
}

// The page as the header of a spooled file states it must fit the pool's nodes.
bool fitsPool(const OvraV1Decoder* d, int32_t width, int32_t height, int32_t pixelBytes)
{
    const EsLinePool* pool = d->pool;
    // Run ends are stored as 16-bit values, which is why the width has a limit of its own besides
    // the pool's. The left margin gives room for pixel -1.
    return pixelBytes > 0 && width >= 1 && width <= OVRA_MAX_WIDTH && height >= 1 && width <= pool->width &&
           pixelBytes <= pool->bytesPerPixel && pool->leftMargin >= 1 && pool->rightMargin >= 1;
}

int32_t startPage(EsEncoder* self, int32_t width, int32_t height, const EsPixelFormat* format)
{
    OvraV1Decoder* d = asDecoder(self);
    if (d->selection.format == nullptr || format == nullptr)
        return -1;
    if (int32_t line = formatMismatch(d->selection.format->colourSpace, format->colourSpace); line != 0) {
        ES_ReportFailure(d->context, modulePath, line);
        return -1;
    }
    OvraPageKind kind = ES_OVRAPageKind(d->selection.format->colourSpace);
    int32_t pixelBytes = pixelBytesOf(kind, format);
    if (!fitsPool(d, width, height, pixelBytes)) {
        ES_ReportFailure(d->context, modulePath, 372);
        return -1;
    }
    dropReference(d);
    d->pageFormat = *format;
    d->kind = kind;
    d->pixelBytes = pixelBytes;
    d->classToLevel = SIF_GetLevelTable();
    d->levelToClass = SIF_GetLevelTable2();
    ES_OVRAReaderReset(&d->reader);
    // The position of the first unread byte: the stream's position less what it still buffers.
    // endPage subtracts this to get the page's size.
    d->startPosition = d->input->Query(d->input, 1) - d->input->Query(d->input, 2);
    d->height = height;
    d->width = width;
    d->state = OVRA_DECODER_OPEN;
    d->lines = 0;
    d->bytesUsed = 0;
    d->pending = 0;
    d->afterRun = 0;
    d->reference = ES_GetLineNode(d->pool);
    // The state is already open here, but nextLine still gives nothing because referenceHeld is 0.
    if (d->reference == nullptr) {
        ES_ReportFailure(d->context, modulePath, 388);
        return -1;
    }
    d->referenceHeld = 1;
    d->colourOffset = ES_OVRAColourOffset(format);
    d->fillerZero = d->selection.format->components == 3;
    d->backgroundClass = ES_OVRABackgroundClass(d->selection.depth, kind);
    ES_OVRAOutsideValue(kind, 0, d->outside);
    // The pixel size is settled once per page, so the copying code works with a constant.
    d->decodeLine = pixelBytes == 1 ? decodeLine<1> : pixelBytes == 3 ? decodeLine<3> : decodeLine<4>;
    std::copy(OVRA_START_LIST, OVRA_START_LIST + OVRA_REFERENCES, d->references);
    ES_OVRAMakeBlankLine(d->reference, width, d->backgroundClass, d->outside);
    // Line 0 is decoded now; the blank line it hands back is not the caller's.
    EsLineNode* blank = nextLine(self);
    if (blank == nullptr)
        return 1;
    ES_PutLineNode(d->pool, blank);
    return 0;
}

// Needs all lines decoded, though the last may still be uncollected; it then goes back to the
// pool. The end marker has to follow, with nothing but toggles before it.
int32_t endPage(EsEncoder* self)
{
    OvraV1Decoder* d = asDecoder(self);
    if (d->state != OVRA_DECODER_OPEN && d->state != OVRA_DECODER_COMPLETE)
        return -1;
    if (d->lines < d->height)
        return -1;
    OvraV1CodeReader* r = &d->reader;
    // Toggles after the last line are read past: the end marker follows them.
    for (;;) {
        // A stream that has run dry supplies 0-bits, which never read as an escape, so the loop
        // also ends on short data.
        if (ES_OVRAReadSymbol(r) != OVRA_ESCAPE)
            return -1;
        int32_t marker = ES_OVRAReadMarker(r);
        if (marker == OVRA_MARKER_END)
            break;
        if (marker != OVRA_MARKER_TOGGLE)
            return -1;
        ES_OVRAReaderToggle(r);
    }
    ES_OVRAReaderAlign(r);
    EsStream* in = d->input;
    // Taken before the reader is reset, which would clear the count. The 0-bits supplied past the
    // end are not included.
    int32_t window = ES_OVRAReaderBufferedBytes(r);
    int32_t buffered = in->Query(in, 2);
    // With a start of 96, a position of 8192, 1000 bytes buffered and 5 in the window, the page
    // used 8192 - 1000 - 5 - 96 = 7091 bytes.
    d->bytesUsed = in->Query(in, 1) - buffered - window - d->startPosition;
    ES_OVRAReaderReset(r);
    dropReference(d);
    d->state = OVRA_DECODER_COMPLETE;
    // Read ahead goes back, so the file stands right after the page.
    if (int32_t position = ES_StreamSeekBack(in, buffered + window); position < 0)
        return position;
    if (int32_t result = in->Sync(in); result != 0)
        return result;
    return d->second != nullptr ? d->second->Sync(d->second) : 0;
}

// In a decoder this slot takes a line from nextLine back into the pool.
int32_t putLine(EsEncoder* self, EsLineNode* node)
{
    ES_PutLineNode(asDecoder(self)->pool, node);
    return 0;
}

// The decoder owns its pool, so the reference goes back first and then the pool is released. The
// streams are not closed here.
int32_t destroy(EsEncoder* self)
{
    OvraV1Decoder* d = asDecoder(self);
    dropReference(d);
    ES_ReleaseLinePool(d->pool);
    HBS_Free(d->context, d);
    return 0;
}

}

EsEncoder* ES_CreateOVRADecoder(int32_t planeBits1, int32_t typeWord1, const EsPixelFormat* format1,
                                int32_t planeBits0, int32_t typeWord0, const EsPixelFormat* format0, EsLinePool* pool,
                                EsStream* input, EsStream* second, HB_HostContext* context)
{
    // Only `second` among the streams may be null. On a null result the pool has not been taken
    // over and stays with the caller.
    if (format1 == nullptr || format0 == nullptr || pool == nullptr || input == nullptr)
        return nullptr;
    auto* d = static_cast<OvraV1Decoder*>(HBS_Alloc(context, sizeof(OvraV1Decoder)));
    if (d == nullptr)
        return nullptr;
    *d = OvraV1Decoder{};
    d->pool = pool;
    d->input = input;
    d->second = second;
    d->context = context;
    ES_OVRAInitSelection(&d->selection, planeBits1, typeWord1, format1, planeBits0, typeWord0, format0);
    // Until startPage opens a page, this state makes nextLine and endPage refuse.
    d->state = OVRA_DECODER_CREATED;
    ES_OVRAReaderInit(&d->reader, input, second);
    ES_SetOVRADecoderOps(&d->ops, nullptr);
    return &d->ops;
}

void ES_SetOVRADecoderOps(EsEncoder* self, const void*)
{
    self->SelectPlane = selectMode;
    self->Reset = reset;
    self->StartPage = startPage;
    self->EndPage = endPage;
    self->GetLineNode = nextLine;
    self->Reserved = ES_StubReserved;
    self->EncodeLine = putLine;
    self->EncodeBuffer = ES_StubEncodeBuffer;
    self->Destroy = destroy;
}

// Ends a page without reading its end marker. Bytes in the reader's window are dropped rather than
// given back, and an invalid state stays invalid. The second stream is synced only if the first
// one succeeded.
int32_t ES_AbandonOVRAPage(EsEncoder* self)
{
    OvraV1Decoder* d = asDecoder(self);
    dropReference(d);
    ES_OVRAReaderReset(&d->reader);
    if (d->state == OVRA_DECODER_OPEN)
        d->state = OVRA_DECODER_COMPLETE;
    int32_t result = d->input->Sync(d->input);
    if (result == 0 && d->second != nullptr)
        result = d->second->Sync(d->second);
    return result;
}

// Stays 0 from startPage until endPage has read the end marker; the count includes that marker and
// its fill bits.
int32_t ES_OVRADecoderBytesUsed(EsEncoder* self)
{
    return asDecoder(self)->bytesUsed;
}
