/*
 * Turns page rows into runs of candidate matches and literals for a Huffman coder. encodeLine
 * builds a working row from the incoming one, and encodeRow walks it against the reference row,
 * sending what it finds through putMatch and putLiteral. A run can stay pending across spans and
 * rows, so its state is kept in the encoder between rows and in a RunState during one. startPage
 * resets that state, and finishPage writes the last pending run.
 */
#include "ES_OVRA2Encoder.h"

#include <cstring>

#include "EdgeSink/ES_Message.h"
#include "EdgeSink2/Codec2/ES2_StrictMatchForms.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeStrictMatch.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink2\\Codec2\\OVRA\\src\\ES_OVRA2Encoder";

// The cast relies on the shared encoder part lying at the very start of the larger struct.
Es2OVRA2Encoder* asOvra2(EsEncoder* e)
{
    return reinterpret_cast<Es2OVRA2Encoder*>(e);
}

// The pending run, its code, the run-end flag and the row's balance while a row is coded.
struct RunState {
    int32_t pending;
    int32_t code;
    // 1 once a run with a remainder has been handed over, 0 after a literal or a whole piece;
    // putMatch subtracts it from the place.
    int32_t runEnd;
    // Counts up for runs coded 0 and for whole pieces, down for literals; encodeRow picks the
    // table mode from it.
    int32_t balance;
};
// The row walker passes this state on as a plain int32_t pointer, so the four fields must lie back
// to back.
static_assert(sizeof(RunState) == 4 * sizeof(int32_t));

void resetMoveToFront(Es2OVRA2Encoder* o)
{
    // moveToFront goes from place to candidate and places from candidate to place; each must stay
    // the inverse of the other.
    for (int32_t i = 0; i < ES2_CANDIDATES; ++i) {
        o->candidateIds[i] = i;
        o->moveToFront[i] = &o->candidateIds[i];
        o->places[i] = i;
    }
}

// Example: from the order 0, 1, 2, 3, place 2 gives 2, 0, 1, 3, and places becomes 1, 2, 0, 3.
void moveToFront(Es2OVRA2Encoder* o, int32_t place)
{
    int32_t* chosen = o->moveToFront[place];
    for (int32_t i = place; i > 0; --i) {
        o->moveToFront[i] = o->moveToFront[i - 1];
        o->places[*o->moveToFront[i]] = i;
    }
    o->moveToFront[0] = chosen;
    o->places[*chosen] = 0;
}

[[gnu::always_inline]] inline int32_t handPending(Es2HuffmanCoder* coder, RunState& s)
{
    if (s.pending == 0)
        return 0;
    if (coder->PutRun(coder, s.code, s.pending) != 0)
        return -1;
    s.runEnd = s.pending % ES2_MAX_RUN_PIECE != 0 ? 1 : 0;
    return 0;
}

// A match of the candidate at place r: a run of place 0 goes on; any other ends the pending run
// and is coded by its place, one less right after a run that did not end on a whole piece.
[[gnu::always_inline]] inline int32_t putMatch(Es2OVRA2Encoder* o, RunState& s, int32_t place, int32_t length)
{
    Es2HuffmanCoder* coder = o->base.coder.huffman;
    if (s.pending > 0 && place == 0) {
        s.pending += length;
    } else {
        if (handPending(coder, s) != 0)
            return -1;
        s.pending = length;
        // Place 0 would have extended an unfinished run, so right after one it cannot occur and
        // places 1, 2, 3 are coded 0, 1, 2. With nothing pending runEnd is 0, so the code never
        // falls below 0.
        s.code = place - s.runEnd;
        if (s.code == 0)
            ++s.balance;
        // The matched candidate moves to place 0, so that its next match extends this run.
        if (place > 0)
            moveToFront(o, place);
    }
    // A run of two whole pieces and 5 more writes the first piece with its own code and the second
    // with code 0, then leaves 5 pending under code 0.
    while (s.pending >= ES2_MAX_RUN_PIECE) {
        if (coder->PutRun(coder, s.code, ES2_MAX_RUN_PIECE) != 0)
            return -1;
        ++s.balance;
        s.pending -= ES2_MAX_RUN_PIECE;
        s.code = 0;
        s.runEnd = 0;
    }
    return 0;
}

[[gnu::always_inline]] inline int32_t putLiteral(Es2OVRA2Encoder* o, RunState& s, const Es2LiteralInfo* info)
{
    Es2HuffmanCoder* coder = o->base.coder.huffman;
    if (handPending(coder, s) != 0)
        return -1;
    // handPending leaves the length as it was; without this the next match could extend a run
    // already written.
    s.pending = 0;
    if (coder->PutLiteral(coder, info) != 0)
        return -1;
    --s.balance;
    s.runEnd = 0;
    return 0;
}

template <typename P>
int32_t pixelMatcher(Es2LineEncoder* e, int32_t count, Es2LiteralInfo* span, int32_t* state)
{
    auto* o = reinterpret_cast<Es2OVRA2Encoder*>(e);
    RunState s = *reinterpret_cast<RunState*>(state); // in registers for the span
    // The span supplies the fields that stay the same; only value and left change from literal to
    // literal.
    Es2LiteralInfo literal = *span;
    const int32_t result = ES2_ScanImageSpan<P>(
        span, count,
        [&](const uint8_t* at) {
            literal.value = at;
            literal.left = at - sizeof(P);
            return putLiteral(o, s, &literal);
        },
        [&](int32_t candidate, int32_t length) { return putMatch(o, s, o->places[candidate], length); });
    *reinterpret_cast<RunState*>(state) = s;
    return result;
}

// The row with its column 0 as a colour run of its own, so that no image span starts at x = 0:
// the row's own value and class there (FF of class 0 only for a row that does not cover x = 0),
// then the row's runs with the first starting at 1 (left out when it covered x = 0 only), over a
// copy of its pixels. A fixed FF in column 0 would code a white row and one that starts black alike.
void makeWorkingRow(const Es2LineEncoder* e, const EsLineNode* row, EsLineNode* working)
{
    const int32_t size = e->bytesPerPixel;
    // Column 0 becomes a colour run, so the row is no longer all image.
    working->imageKind = row->imageKind == ES_IMAGE_FULL ? ES_IMAGE_MIXED : row->imageKind;
    EsRun* out = working->runs;
    out->attr = 0;
    out->x0 = 0;
    out->x1 = 0;
    std::memset(out->colour, 0xFF, sizeof out->colour);
    if (row->runCount > 0 && row->runs[0].x0 <= 0 && row->runs[0].x1 >= 0) {
        const EsRun& first = row->runs[0];
        out->attr = first.attr & ~(ES_RUN_IMAGE | ES_RUN_SAME_AS_ABOVE);
        if (ES2_IsImageRun(&first)) {
            // With one-byte pixels only the first byte is copied, so the others must be zero
            // rather than FF.
            std::memset(out->colour, 0, sizeof out->colour);
            std::memcpy(out->colour, row->pixels, size_t(size));
        } else {
            std::memcpy(out->colour, first.colour, sizeof out->colour);
        }
    }
    int32_t n = 1;
    for (int32_t i = 0; i < row->runCount; ++i) {
        EsRun run = row->runs[i];
        // Runs 0..9 and 10..19 become 0..0, 1..9 and 10..19. A first run of 0..0 turns into 1..0
        // and is dropped below.
        if (run.x0 < 1)
            run.x0 = 1;
        if (run.x1 < run.x0)
            continue;
        // The image must point into the copy, because encodeLine returns the source node to the
        // pool before coding.
        if (ES2_IsImageRun(&run))
            run.image = working->pixels + ptrdiff_t(run.x0) * size;
        out[n++] = run;
    }
    working->runCount = n;
    if (row->imageKind != ES_IMAGE_NONE && row->runCount > 0)
        std::memcpy(working->pixels, row->pixels, size_t(row->runs[row->runCount - 1].x1 + 1) * size_t(size));
}

template <typename P>
int32_t encodeRow(Es2OVRA2Encoder* o)
{
    Es2LineEncoder* e = &o->base;
    // The run carries over from the previous row, while the balance starts at 0 for each.
    RunState s{o->pendingLength, o->pendingCode, o->runEndFlag, 0};
    const int32_t coded = ES2_WalkRow<P, Es2Family::ovra2>(
        e, o->working, o->reference, reinterpret_cast<int32_t*>(&s), modulePath, 1036,
        [&](const Es2LiteralInfo& info) { return putLiteral(o, s, &info); },
        [&](int32_t place, int32_t length) { return putMatch(o, s, place, length); });
    if (coded != 0)
        return -1;
    o->pendingLength = s.pending;
    o->pendingCode = s.code;
    o->runEndFlag = s.runEnd;
    // From -8 to 8 the mode stays as it is; 9 asks for mode 0 and -9 for mode 1. SwitchTable is
    // called only on a change, since the coder flips its mode rather than being told which to
    // take. A pending run is not written first, so it follows the switch.
    if (s.balance > 8 || s.balance < -8) {
        const int32_t mode = s.balance < 0 ? 1 : 0;
        if (mode != o->tableMode) {
            o->tableMode = mode;
            Es2HuffmanCoder* coder = e->coder.huffman;
            if (coder->SwitchTable(coder, s.balance) != 0)
                return -1;
        }
    }
    return 0;
}

int32_t startPage(EsEncoder* self, int32_t width, int32_t height, const EsPixelFormat* format)
{
    Es2OVRA2Encoder* o = asOvra2(self);
    Es2LineEncoder* e = &o->base;
    // A page that never reached its end still holds its rows.
    ES2_GiveBackLineNode(e, &o->reference);
    ES2_GiveBackLineNode(e, &o->working);
    if (ES2_StartLineEncoderPage(e, width, height, format, &o->reference) != 0)
        return -1;
    e->pixelMatcher = e->bytesPerPixel == 4 ? pixelMatcher<uint32_t> : pixelMatcher<uint8_t>;
    resetMoveToFront(o);
    o->pendingLength = 0;
    o->pendingCode = 0;
    o->runEndFlag = 0;
    o->tableMode = 0;
    return ES2_StartStageAndCoder(e, e->coder.huffman, &o->reference);
}

int32_t finishPage(Es2OVRA2Encoder* o)
{
    Es2LineEncoder* e = &o->base;
    // A page can finish only after as many lines as its height.
    if (o->reference == nullptr || e->lines != e->height)
        return -1;
    Es2HuffmanCoder* coder = e->coder.huffman;
    // No later match or literal will push out the run left by the last row, so it is written
    // before the coder is finished.
    if (o->pendingLength != 0 && coder->PutRun(coder, o->pendingCode, o->pendingLength) != 0)
        return -1;
    o->pendingLength = 0;
    return ES2_FinishStageAndCoder(e, coder);
}

int32_t endPage(EsEncoder* self)
{
    Es2OVRA2Encoder* o = asOvra2(self);
    // The shared page end is called even if finishPage failed, and receives its result.
    return ES2_EndLineEncoderPage(&o->base, finishPage(o), &o->reference);
}

int32_t encodeLine(EsEncoder* self, EsLineNode* node)
{
    Es2OVRA2Encoder* o = asOvra2(self);
    Es2LineEncoder* e = &o->base;
    if (!ES2_TakeLineNode(e, node, o->reference))
        return -1;
    // The incoming node goes back to the pool on both paths, whether or not a working node was
    // available.
    o->working = ES_GetLineNode(e->pool);
    if (o->working == nullptr) {
        ES_PutLineNode(e->pool, node);
        return -1;
    }
    makeWorkingRow(e, node, o->working);
    ES_PutLineNode(e->pool, node);
    const int32_t coded = e->bytesPerPixel == 4 ? encodeRow<uint32_t>(o) : encodeRow<uint8_t>(o);
    if (coded != 0) {
        ES2_GiveBackLineNode(e, &o->working);
        return -1;
    }
    ES2_EndLineEncoderRow(e, &o->reference, &o->working);
    return 0;
}

int32_t destroyCoder(Es2LineEncoder* e)
{
    return e->coder.huffman->Destroy(e->coder.huffman);
}

int32_t destroy(EsEncoder* self)
{
    Es2OVRA2Encoder* o = asOvra2(self);
    return ES2_DestroyLineEncoder(&o->base, destroyCoder, &o->reference, &o->working);
}

void prepare(Es2LineEncoder* e)
{
    resetMoveToFront(reinterpret_cast<Es2OVRA2Encoder*>(e));
}

Es2StrictMatch* makeStage(Es2LineEncoder* e)
{
    auto* o = reinterpret_cast<Es2OVRA2Encoder*>(e);
    return ES2_CreateOVRA2StrictMatch(o->moveToFront, o->places, &e->first.format, e->first.params,
                                      &e->second.format, e->second.params, e->descriptor, e->classTable, e->memory);
}

bool makeCoder(Es2LineEncoder* e)
{
    e->coder.huffman = ES2_MakeLineEncoderCoder<Es2HuffmanCoder>(e, ES2_CreateOVRA2Coder);
    return e->coder.huffman != nullptr;
}

}

// The entries are matched by position, so their order must follow the struct's members; the size
// is that of the whole encoder, not of its shared base.
const Es2LineEncoderFamily ES2_OVRA2_LINES = {sizeof(Es2OVRA2Encoder), prepare, makeStage, makeCoder, destroyCoder,
                                              startPage, endPage, encodeLine, destroy};
