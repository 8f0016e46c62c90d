/*
 * Codes a page line by line into a spool stream and, when the result breaks its byte budget,
 * decodes that first coding and codes it again at further levels and modes until one fits. Callers
 * select a plane, start the page, pass one node per line to EncodeLine, end the page, then reset.
 * StartPage takes the budgets from the host's mode record and opens an attempt, which holds the
 * coder's rows, the reducer and the line above until endAttempt returns them. EndPage judges the
 * page and may call retryPage, which feeds decoded lines through the same EncodeLine slot.
 */
#include "ES_SQ21Encoder.h"

#include <algorithm>
#include <cstring>

#include "EdgeSink/Codec/ES_OVRADecoder.h"
#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/ES_SpoolStream.h"
#include "EdgeSink/SIF_ES_EdgeSinkVarnel.h"
#include "EdgeSink/SIF_LevelTables.h"
#include "ES_SQ21Encode_EL_OVRA.h"
#include "ES_SQ21Encode_EL_RD21.h"
#include "Imager/HBS_HostContext.h"

namespace {

// What the widest line can cost: a literal per pixel stays within two bytes for every byte
// of raw pixel (a level tag counts one byte more).
int32_t lineRoom(const Sq21Encoder* e)
{
    // With 3 coder bytes, an attribute and 100 pixels this gives raw 4 and a worst case of 800
    // bytes, so at least 808 with the slack.
    int32_t raw = e->coder.coderBytes + (e->depth != 0 ? 1 : 0);
    int32_t worst = 2 * raw * e->coder.width;
    return (e->lineBufferSize > worst ? e->lineBufferSize : worst) + SQ21_LINE_SLACK;
}

// Makes room for the coder to write straight into the stream's buffer. The stream's own position
// moves later, by the number of bytes the coder has stored.
int32_t reserve(Sq21Encoder* e, int32_t room)
{
    EsStream* s = e->output;
    if (s->buffer.end - s->buffer.current < room && s->Ensure(s, room) < room)
        return -1;
    // Read again after Ensure, and even when no room was missing, so the coder follows the
    // stream's present window. A pointer kept from an earlier line could name a window the stream
    // has left.
    e->coder.output = s->buffer.start;
    e->coder.outputLength = int32_t(s->buffer.current - s->buffer.start);
    return 0;
}

}

EsPixelFormat ES_SQ21KernelFormat(const Sq21Encoder* e)
{
    // Works on a copy, so the page's own format keeps its colour space while the kernels see that
    // of the selected set.
    EsPixelFormat format = e->pageFormat;
    if (e->selectedFormat != nullptr)
        format.colourSpace = e->selectedFormat->colourSpace;
    return format;
}

int32_t ES_SQ21BindKernels(Sq21Encoder* e)
{
    // The pixel type must already be set on the coder, because three of the five lookups go by it
    // alone. The strict matcher and the difference coder go by the page format instead.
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
    // One missing kernel refuses the page here, before a line coder could call through a null
    // pointer.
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
    // startLength has to be the coder's output length from before the line. The difference is the
    // whole bytes this line stored, which may include bits carried over from the line above.
    int32_t bytes = c->outputLength - startLength;
    e->pageBytes += bytes;
    e->lastLineBytes = bytes;
    e->output->buffer.current += bytes;
    // Waiting bits round up to one more byte: 10 stored bytes and 3 waiting bits give (3 + 80 + 7)
    // / 8 = 11. The page count takes only the 10, since the partial byte is counted once it is
    // stored.
    int32_t size = (c->bitCount + 8 * bytes + 7) / 8;
    // The strict comparison keeps the first of several equally large lines. The coder's line count
    // already includes this line, hence the minus one for its index.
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
    // Taken after reserve, which sets outputLength anew from the stream's position. A value read
    // earlier could belong to another window.
    int32_t start = e->coder.outputLength;
    ES_SQ21FlushCoder(&e->coder);
    int32_t bytes = e->coder.outputLength - start;
    e->pageBytes += bytes;
    e->output->buffer.current += bytes;
    return e->pageBytes;
}

// ---- The encoder: creation, slots, and the page's size control.

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Codec\\Square21\\src\\ES_SQ21Encoder";
// Both fitsPool and the blank first line look up their margins under this type, so the guard runs
// written are the ones the pool was checked for.
constexpr int32_t squareType = 2;

Sq21Encoder* asEncoder(EsEncoder* self)
{
    // The cast holds because ops is the first member of Sq21Encoder and creation hands out its
    // address.
    return reinterpret_cast<Sq21Encoder*>(self);
}

// B: raw bytes per pixel of the selected set, one more with an attribute.
int32_t rawBytes(const Sq21Encoder* e)
{
    return e->selectedFormat->components + (e->depth != 0 ? 1 : 0);
}

int32_t fatal(Sq21Encoder* e, int32_t line)
{
    // The number tells the failure reports apart. The fixed -1 lets a caller report and return in
    // one statement.
    ES_ReportFailure(e->session, modulePath, line);
    return -1;
}

// A budget from a raw byte count and a ratio, within 0 to INT32_MAX.
int32_t budget(int64_t raw, float ratio)
{
    const double target = double(raw) / double(ratio);
    // Written as a negated test so that a NaN, as from 0 / 0, and an infinity from a zero ratio
    // both end up as INT32_MAX. A negative ratio gives 0. An ordinary case: 3000 raw bytes at
    // ratio 2.5 allow 1200.
    if (!(target < double(INT32_MAX)))
        return INT32_MAX;
    return target > 0 ? int32_t(target) : 0;
}

int32_t loadMode(Sq21Encoder* e)
{
    // Cleared first, so after a failed load startAttemptSteps finds no record and refuses, instead
    // of coding with the record of the mode before.
    e->modeParams = nullptr;
    if (e->mode < 0 || e->mode > 3)
        return -1;
    const Sq21ModeParams* record = SIF_LoadSQ21Params(e->host, 2, e->plane, e->mode);
    if (record == nullptr)
        return -1;
    e->modeParams = record;
    const int32_t count = std::max(record->levelCount, 0);
    // The bound is exclusive when advance steps through the levels: a record of 5 levels with a
    // last level of 7 gives bound 5, so levels 0 to 4 are tried from a first level of 0.
    e->levelBound = std::min(count, e->lastLevel);
    e->level = std::min(e->firstLevel, e->levelBound);
    e->lineRatio = record->lineRatio;
    e->pageRatio = record->pageRatio;
    // Widened to 64 bits before multiplying, since a whole page's raw size can pass 32 bits. For
    // 100 pixels of 4 bytes, a line is 400 raw bytes and a line ratio of 4 gives a target of 100.
    const int64_t line = int64_t(e->width) * rawBytes(e);
    e->lineTarget = budget(line, e->lineRatio);
    e->pageTarget = budget(line * e->height, e->pageRatio);
    // The cap at half of INT32_MAX leaves lineRoom space to add its slack without overflow.
    e->lineBufferSize = int32_t(std::min<int64_t>(2 * line, INT32_MAX / 2));
    return 0;
}

void setBlankRun(EsRun& run, uint32_t cls, uint8_t fill, int32_t x0, int32_t x1)
{
    // Both ends are inclusive and stored in 16 bits. Only the first four colour bytes take the
    // fill, the other four are zero.
    run.attr = cls;
    run.x0 = int16_t(x0);
    run.x1 = int16_t(x1);
    std::memset(run.colour, fill, 4);
    std::memset(run.colour + 4, 0, 4);
}

// The work rows and the reducer of the attempt, and the line above, go back.
void endAttempt(Sq21Encoder* e)
{
    // Only one node goes back, because between lines both reference pointers name the same one.
    // Clearing them lets this run again, as it does at StartPage after a finished page, without
    // returning the node twice.
    if (e->previousReference != nullptr)
        ES_PutLineNode(e->pool, e->previousReference);
    e->previousReference = nullptr;
    e->currentReference = nullptr;
    ES_SQ21FreeCoder(&e->coder, e->session);
    ES_SQ21FreeReducer(e);
}

// A level record is the host's: a distance or block size the rows have no room for is refused.
bool levelFits(const Sq21Encoder* e)
{
    // The reach depends on the mode: modes 0 and 1 are limited by the left guard, the raster modes
    // 2 and 3 by the largest distance.
    const int32_t reach = e->mode <= 1 ? SQ21_LEFT_GUARD : SQ21_MAX_DISTANCE;
    if (e->p1 < 1 || e->p1 > reach)
        return false;
    if (e->mode == 3 && (e->p5 < 1 || e->p5 > SQ21_REDUCE_MAX_BLOCK))
        return false;
    // The raster modes take the attribute where the order flag says; the node must have it there.
    if (e->mode >= 2) {
        const int32_t alpha = e->pageFormat.alphaPosition;
        if (e->coder.pixelType == SQ21_RGB_ATTRIBUTE && alpha == 1)
            return false;
        if (e->coder.pixelType == SQ21_ATTRIBUTE_RGB && alpha == 2)
            return false;
    }
    return true;
}

// Each early return may leave things half set up, so this is called through startAttempt, which
// clears up after a failure.
int32_t startAttemptSteps(Sq21Encoder* e)
{
    if (e->modeParams == nullptr || e->mode < 0 || e->mode > 3)
        return -1;
    const Sq21LevelParams& level = e->modeParams->levels[e->level];
    e->p0 = level.p0;
    e->p1 = level.p1;
    e->p2 = level.p2;
    e->p3 = level.p3;
    e->p4 = level.p4;
    e->p5 = level.p5;
    if (!levelFits(e))
        return -1;
    // The counters and flags restart here and not in endAttempt, because EndPage and reencodePage
    // still read them after the attempt has been ended.
    e->lineFailed = 0;
    e->pageOverflow = 0;
    e->pageBytes = 0;
    e->largestLine = 0;
    e->largestLineIndex = 0;
    e->lineSize = 0;
    e->altered[0] = e->altered[1] = 0;
    e->sinkFailed = 0;
    // Must come before ES_SQ21InitCoder, which is handed the start of the stream's buffer.
    if (ES_SQ21OpenLine(e) != 0)
        return -1;
    EsLineNode* blank = ES_GetLineNode(e->pool);
    if (blank == nullptr)
        return -1;
    const uint32_t cls = uint32_t(e->fillClass) & ES_RUN_CLASS_MASK;
    const uint8_t fill = uint8_t(e->coder.fill);
    const EsComponentSpec* spec = ES_GetEncoderSpec(squareType);
    // The first line has no line above, so it is coded against a blank one: run 0 covers the page,
    // runs -1 and 1 the margins. At width 100 and a right margin of 8, run 1 spans pixels 100 to
    // 107.
    setBlankRun(blank->runs[0], cls, fill, 0, e->width - 1);
    setBlankRun(blank->runs[-1], cls, fill, -spec->leftMargin, -1);
    setBlankRun(blank->runs[1], cls, fill, e->width, e->width + spec->rightMargin - 1);
    blank->runCount = 1;
    blank->imageKind = ES_IMAGE_NONE;
    // Stored before the remaining steps that can fail, so that endAttempt finds the node and
    // returns it to the pool.
    e->previousReference = blank;
    e->stateWord = SQ21_STATE_WORD;
    if (ES_SQ21InitCoder(&e->coder, e->session, e->output->buffer.start, e->p0, e->p1, e->inverseOrder, e->mode) != 0)
        return -1;
    ES_SQ21SetRunToleranceFunction(&e->coder, nullptr, nullptr);
    if (e->mode == 3 && ES_SQ21CreateReducer(e, e->width, e->height, e->p5, e->reducerFormat, e->p4) != 0)
        return -1;
    return 0;
}

// The attempt at the current mode and level; nothing is left held when it cannot start.
int32_t startAttempt(Sq21Encoder* e)
{
    if (startAttemptSteps(e) == 0)
        return 0;
    endAttempt(e);
    return -1;
}

void advance(Sq21Encoder* e)
{
    // Moves to the next level, or past the bound to the next mode. Without an attribute plane mode
    // 1 is skipped, so depth 0 goes from mode 0 straight to mode 2.
    if (++e->level < e->levelBound)
        return;
    ++e->mode;
    if (e->depth == 0 && e->mode == 1)
        e->mode = 2;
    e->level = e->firstLevel;
    // A failed load is only reported. The record stays null, so the next startAttempt refuses and
    // the retry loop advances again. Mode 4 loads nothing, as it lies past the last mode and ends
    // that loop.
    if (e->mode >= 1 && e->mode <= 3 && loadMode(e) != 0)
        fatal(e, 1376);
}

// Ends the coder's stream and the spool page: 0, or -1.
int32_t finishPage(Sq21Encoder* e)
{
    if (e->previousReference != nullptr)
        ES_PutLineNode(e->pool, e->previousReference);
    e->previousReference = nullptr;
    // Flushing has to precede Sync, or the coder's last pending bytes would be absent from the
    // synced page.
    if (ES_SQ21FinishCoding(e) < 0)
        return -1;
    return e->output->Sync(e->output) != 0 ? -1 : 0;
}

// "<what>, SQ21-...(p0,p4,p5), N byte(ratio) <op> target T byte(ratio), maxLine(i) = n byte\n"
void logPage(Sq21Encoder* e, const char* head, const char* verdict, const char* op)
{
    // Target times ratio gives back roughly the raw size: 1200 at 2.5 is 3000 raw bytes, so a page
    // of 1000 bytes is printed as ratio 3.0.
    const double achieved = double(e->pageTarget) * e->pageRatio / double(e->pageBytes);
    ES_FormatMessage(e->session, "%s %s, %s(%d,%d,%d), %ld byte(%f) %s target %ld byte(%f), maxLine(%d) = %ld byte\n",
                     head, verdict, SQ21_MODE_NAMES[e->mode], e->p0, e->p4, e->p5, long(e->pageBytes), achieved, op,
                     long(e->pageTarget), double(e->pageRatio), e->largestLineIndex, long(e->largestLine));
}

void logPageResult(Sq21Encoder* e, bool fits)
{
    char head[48];
    std::snprintf(head, sizeof head, "Page(%d)", e->pages);
    logPage(e, head, fits ? "OK" : "Fail", fits ? "<=" : ">");
}

// One re-coding of the page's first coding at the current mode and level: the page's bytes
// when it fits, 0 when it misses, -1 when the attempt failed.
int32_t reencodePage(Sq21Encoder* e, EsEncoder* d)
{
    if (startAttempt(e) != 0)
        return fatal(e, 1222);
    // Holds the report number of the first step that failed, with 0 meaning none so far. Later
    // steps test it before overwriting.
    int32_t line = 0;
    if (ES_StreamReopen(e->output) == nullptr)
        line = 1232;
    else if (d->SelectPlane(d, e->plane, nullptr) != 0)
        line = 1238;
    else if (d->StartPage(d, e->width, e->height, &e->pageFormat) != 0)
        line = 1244;
    if (line != 0) {
        endAttempt(e);
        return fatal(e, line);
    }
    bool early = false;
    for (int32_t y = 0; y < e->height && line == 0; ++y) {
        EsLineNode* node = d->GetLineNode(d);
        if (node == nullptr)
            line = 1255;
        else if (e->ops.EncodeLine(&e->ops, node) < 0)
            line = 1262;
        else if (e->lineFailed != 0 || e->pageOverflow != 0)
            early = true;
        if (early)
            break;
    }
    // After an early stop the decoder is still inside the page, so it is abandoned. EndPage is for
    // a page whose lines have been read in full.
    if (line == 0 && (early ? ES_AbandonOVRAPage(d) : d->EndPage(d)) != 0)
        line = 1283;
    if (line != 0)
        ES_AbandonOVRAPage(d);
    // The decoder is reset on failure too, since the next attempt selects the plane and starts the
    // page on it again. An earlier failure keeps its own number.
    if (d->Reset(d) != 0 && line == 0)
        line = 1289;
    if (line != 0) {
        endAttempt(e);
        return fatal(e, line);
    }
    // The stream's page is ended even after a miss, before the attempt's resources go back.
    const bool ended = finishPage(e) == 0;
    endAttempt(e);
    if (!ended)
        return fatal(e, 1297);
    // The line's own report already names this failure, so no page report follows.
    if (e->lineFailed != 0)
        return 0;
    const bool fits = e->pageBytes <= e->pageTarget && e->pageOverflow == 0;
    char head[64];
    std::snprintf(head, sizeof head, "Page(%d) line<%d>", e->pages, e->coder.lines);
    logPage(e, head, fits ? "OK" : "Fail", fits ? "<=" : ">");
    return fits ? e->pageBytes : 0;
}

int32_t retryPage(Sq21Encoder* e)
{
    // The reader is taken before any attempt reopens the stream for writing, and one decoder on it
    // serves the whole loop.
    EsStream* reader = ES_StreamRewind(e->output);
    if (reader == nullptr)
        return fatal(e, 1148);
    // The decoder draws its nodes from the encoder's pool, because encodeLine puts them back
    // there. The extra reference is released here only when no decoder was created to hold it.
    EsLinePool* pool = ES_AddLinePoolRef(e->pool);
    EsEncoder* d = ES_CreateOVRADecoder(e->set1.planeBits, e->set1.attributeCode, &e->set1.format,
                                        e->set2.planeBits, e->set2.attributeCode, &e->set2.format, pool, reader,
                                        nullptr, e->session);
    if (d == nullptr) {
        ES_ReleaseLinePool(pool);
        return fatal(e, 1159);
    }
    ES_SetOVRADecoderOps(d, nullptr);
    while (e->mode <= e->lastMode) {
        // A miss (0) and a failed attempt (-1) are treated alike: both move on to the next level
        // or mode.
        if (int32_t bytes = reencodePage(e, d); bytes > 0) {
            if (d->Destroy(d) != 0)
                return fatal(e, 1174);
            return bytes;
        }
        advance(e);
    }
    ES_FormatMessage(e->session, "Can't guarantee this page(%d)\n", e->pages);
    if (d->Destroy(d) != 0)
        return fatal(e, 1196);
    return -1;
}

// The fifth predictor the decoder reads a page with; a first coding with another cannot be
// read back.
int32_t decodedP1(const Sq21Encoder* e)
{
    return e->coder.pixelType == SQ21_GREY ? 8 : 1;
}

// ---- slots

int32_t selectPlane(EsEncoder* self, int32_t value, HB_Session* host)
{
    Sq21Encoder* e = asEncoder(self);
    // Any nonzero value picks the first set, 0 the second. The low byte of the code is the depth
    // and the top byte the order flag: 0x01000008 gives depth 8 and flag 1.
    const EsPlaneParams& set = value != 0 ? e->set1 : e->set2;
    e->host = host;
    e->plane = value;
    e->depth = set.attributeCode & 0xFF;
    e->orderFlag = int32_t(uint32_t(set.attributeCode) >> 24);
    e->selectedFormat = &set.format;
    return 0;
}

int32_t reset(EsEncoder* self)
{
    Sq21Encoder* e = asEncoder(self);
    // Reset belongs after EndPage, whose retry still reads the plane, the host and the selected
    // format.
    e->plane = ES_NO_PLANE_SELECTED;
    e->host = nullptr;
    e->selectedFormat = nullptr;
    return 0;
}

// The pixel type of the page and the reducer's format, or the line of the report.
int32_t pixelTypeOf(const Sq21Encoder* e, int32_t* type, int32_t* reducerFormat)
{
    const int32_t space = e->selectedFormat->colourSpace;
    const int32_t depth = e->depth;
    // Spaces 0 and 1 are coded as grey, 2 and 3 as RGB, 4 as four components. Only the RGB spaces
    // accept an attribute. A nonzero result is the number for fatal.
    if (space == 0 || space == 1) {
        if (depth != 0)
            return 459;
        *type = SQ21_GREY;
        *reducerFormat = SQ21_REDUCE_GREY;
    } else if (space == 2 || space == 3) {
        if (depth == 0) {
            const int32_t alpha = e->pageFormat.alphaPosition;
            // With no attribute, the alpha position decides which of the two RGB layouts applies,
            // so a page without position 1 or 2 has no pixel type.
            if (alpha != 1 && alpha != 2)
                return 480;
            *type = alpha == 1 ? SQ21_RGB_HIGH : SQ21_RGB_LOW;
            *reducerFormat = SQ21_REDUCE_FOUR;
        } else if (depth == 8) {
            *type = e->orderFlag != 0 ? SQ21_ATTRIBUTE_RGB : SQ21_RGB_ATTRIBUTE;
            *reducerFormat = SQ21_REDUCE_LEVELLED;
        } else {
            return 494;
        }
    } else if (space == 4) {
        if (depth != 0)
            return 500;
        *type = SQ21_FOUR;
        *reducerFormat = SQ21_REDUCE_FOUR;
    } else {
        return 507;
    }
    return 0;
}

// The page's lines with their guard runs fit the pool's nodes.
bool fitsPool(const Sq21Encoder* e, int32_t bytesPerPixel)
{
    const EsLinePool* pool = e->pool;
    const EsComponentSpec* spec = ES_GetEncoderSpec(squareType);
    return e->width >= 1 && e->height >= 1 && e->width <= pool->width && bytesPerPixel <= pool->bytesPerPixel &&
           pool->leftMargin >= spec->leftMargin && pool->rightMargin >= spec->rightMargin;
}

int32_t startPage(EsEncoder* self, int32_t width, int32_t height, const EsPixelFormat* format)
{
    Sq21Encoder* e = asEncoder(self);
    if (e->plane == ES_NO_PLANE_SELECTED || e->selectedFormat == nullptr || format == nullptr)
        return -1;
    // A page that never reached its end gives its attempt back first.
    endAttempt(e);
    e->width = width;
    e->height = height;
    e->pageFormat = *format;
    int32_t type = 0;
    if (int32_t line = pixelTypeOf(e, &type, &e->reducerFormat); line != 0)
        return fatal(e, line);
    // The order within the condition matters: ES_SQ21SetPixelType runs first, and coderBytes is
    // read for the pool check only when it succeeds.
    if (ES_SQ21SetPixelType(&e->coder, width, height, type) != 0 || !fitsPool(e, e->coder.coderBytes))
        return fatal(e, 515);
    // Depth 8 gives a mask of 0xFF and depth 0 gives 0. Creation admits no other depth.
    e->componentMask = uint8_t(0xFF >> (8 - e->depth));
    e->outputLevels = SIF_GetLevelTable();
    // Needed before startAttempt, which puts this class on the blank first line.
    e->fillClass = SIF_MapLevel2(e->coder.fill);
    if (ES_SQ21BindKernels(e) != 0)
        return fatal(e, 515);
    // ES_SQ21BindKernels fills only the first three entries, so mode 3 is bound here.
    e->modeCoders[3] = ES_SQ21EncodeLineRound21;
    e->mode = e->firstMode;
    if (loadMode(e) != 0)
        return fatal(e, 523);
    if (startAttempt(e) != 0)
        return fatal(e, 528);
    // Saved now because each retry overwrites p1, while the decoder always reads the page coded
    // with this one.
    e->firstP1 = e->p1;
    return 0;
}

void logLine(Sq21Encoder* e)
{
    const double achieved = double(e->lineTarget) * e->lineRatio / double(e->lineSize);
    ES_FormatMessage(e->session, "Line(%d) Fail, %s(%d,%d,%d), %ld byte(%f) > target %ld byte(%f)\n", e->coder.lines,
                     SQ21_MODE_NAMES[e->mode], e->p0, e->p4, e->p5, long(e->lineSize), achieved,
                     long(e->lineTarget), double(e->lineRatio));
}

int32_t encodeLine(EsEncoder* self, EsLineNode* node)
{
    Sq21Encoder* e = asEncoder(self);
    if (node == nullptr)
        return -1;
    // A null previousReference means no attempt is open. The node is still returned to the pool:
    // the encoder takes over a non-null node even when it refuses the line.
    if (e->previousReference == nullptr || e->mode < 0 || e->mode > 3) {
        ES_PutLineNode(e->pool, node);
        return -1;
    }
    ES_SQ21SaveCoder(&e->coder, &e->snapshot);
    const int32_t result = e->modeCoders[e->mode](e, node);
    // A line over its budget keeps the page failed: a later line that fits does not clear it.
    if (result != 0)
        e->lineFailed = result;
    // Coding a failed line again from the snapshot gives the same coding: it is reported at once.
    if (result == 1 && e->pageOverflow == 0)
        logLine(e);
    // The line above is finished with once this line is coded. The passed node goes back too
    // unless the mode coder kept it as the reference, in which case it is returned after the next
    // line.
    ES_PutLineNode(e->pool, e->previousReference);
    if (node != e->currentReference)
        ES_PutLineNode(e->pool, node);
    e->previousReference = e->currentReference;
    // A line over its target still returns its size. The caller learns of the miss only through
    // EndPage.
    return result < 0 ? -1 : e->lineSize;
}

int32_t endPage(EsEncoder* self)
{
    Sq21Encoder* e = asEncoder(self);
    // A page with too few or too many lines is dropped, not judged.
    if (e->previousReference == nullptr || e->coder.lines != e->height) {
        endAttempt(e);
        return -1;
    }
    const bool ended = finishPage(e) == 0;
    if (!ended) {
        endAttempt(e);
        return -1;
    }
    const bool fits = e->pageBytes <= e->pageTarget && e->lineFailed == 0;
    endAttempt(e);
    ++e->pages;
    // Logged before advance, which may raise the mode to 4, past the end of the mode name table.
    logPageResult(e, fits);
    if (fits)
        return e->pageBytes;
    // Saved because a retry sets pageBytes back to zero.
    const int32_t bytes = e->pageBytes;
    // The decoder would misread the first coding: it goes as coded.
    if (e->firstP1 != decodedP1(e))
        return bytes;
    advance(e);
    // With no mode left to try, the first coding stands and its size is returned although it
    // misses the budget.
    if (e->mode <= e->lastMode)
        return retryPage(e);
    return bytes;
}

EsLineNode* getLineNode(EsEncoder* self)
{
    return ES_GetLineNode(asEncoder(self)->pool);
}

int32_t destroy(EsEncoder* self)
{
    Sq21Encoder* e = asEncoder(self);
    endAttempt(e);
    // The encoder gives up the pool reference it was created with. The output stream is left to
    // its owner.
    ES_ReleaseLinePool(e->pool);
    HBS_Free(e->session, e);
    return 0;
}

}

EsEncoder* ES_CreateSQ21Encoder(int32_t option, int32_t planeBits1, int32_t typeWord1, const EsPixelFormat* format1,
                                int32_t planeBits2, int32_t typeWord2, const EsPixelFormat* format2, EsLinePool* pool,
                                EsStream* output, EsStream* second, HB_HostContext* session)
{
    if (format1 == nullptr || format2 == nullptr || pool == nullptr || output == nullptr)
        return nullptr;
    const uint32_t word = uint32_t(option);
    // The option word 0x13050000 reads as modes 1 to 3 and levels 0 to 5.
    int32_t firstMode = int32_t(word >> 28);
    int32_t lastMode = int32_t(word >> 24 & 15);
    int32_t firstLevel = int32_t(word >> 20 & 15);
    int32_t lastLevel = int32_t(word >> 16 & 15);
    // A zero last field means the highest value, so mode 0 alone cannot be asked for with zeros.
    // The pair 15 and 15 asks for it, and the level fields work the same way.
    if (lastMode == 0)
        lastMode = 3;
    if (lastLevel == 0)
        lastLevel = 7;
    if (firstMode == 15 && lastMode == 15)
        firstMode = lastMode = 0;
    if (firstLevel == 15 && lastLevel == 15)
        firstLevel = lastLevel = 0;
    int32_t line = 0;
    if (firstMode > 3)
        line = 252;
    else if (firstLevel < 0 || lastLevel < firstLevel || lastLevel > 7)
        line = 259;
    else if (word & 1)
        line = 266;
    else if ((typeWord1 & 0xFF) != 0 && (typeWord1 & 0xFF) != 8)
        line = 277;
    else if ((typeWord2 & 0xFF) != 0 && (typeWord2 & 0xFF) != 8)
        line = 283;
    // On this and the other null returns the pool reference stays with the caller, as retryPage
    // also assumes for the decoder it creates.
    if (line != 0) {
        ES_ReportFailure(session, modulePath, line);
        return nullptr;
    }
    // The memory is then overwritten with a zeroed record. The first StartPage relies on that,
    // since its endAttempt looks at the reference pointers before anything has set them.
    auto* e = static_cast<Sq21Encoder*>(HBS_Alloc(session, sizeof(Sq21Encoder)));
    if (e == nullptr)
        return nullptr;
    *e = Sq21Encoder{};
    e->pool = pool;
    e->output = output;
    e->second = second;
    e->session = session;
    // The formats are copied, so selectedFormat can point into the encoder and the caller's
    // formats need not outlive this call.
    e->set1 = {planeBits1, typeWord1, *format1};
    e->set2 = {planeBits2, typeWord2, *format2};
    e->targets[0] = e->targets[1] = -1;
    e->plane = ES_NO_PLANE_SELECTED;
    e->firstMode = firstMode;
    // Modes past the last one have no coder: a larger field reads as the last mode there is.
    e->lastMode = std::min(lastMode, 3);
    e->firstLevel = firstLevel;
    e->lastLevel = lastLevel;
    ES_SetSQ21EncoderOps(&e->ops);
    return &e->ops;
}

void ES_SetSQ21EncoderOps(EsEncoder* self)
{
    // Fills in the slots only and leaves the rest of the encoder as it is. The two slots this
    // encoder does not implement get the shared stubs.
    self->SelectPlane = selectPlane;
    self->Reset = reset;
    self->StartPage = startPage;
    self->EndPage = endPage;
    self->GetLineNode = getLineNode;
    self->Reserved = ES_StubReserved;
    self->EncodeLine = encodeLine;
    self->EncodeBuffer = ES_StubEncodeBuffer;
    self->Destroy = destroy;
}

void ES_SetSQ21Target(EsEncoder* self, int32_t a, int32_t b)
{
    if (self == nullptr)
        return;
    Sq21Encoder* e = asEncoder(self);
    e->targets[0] = a;
    e->targets[1] = b;
}
