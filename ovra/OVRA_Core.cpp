/*
 * Turns image lines into runs, literals and markers, and back. The Huffman coder handles the bits;
 * the run-length layer holds the image, the slots in move-to-front order and the state carried
 * between lines. encode_line reads a source row, codes the line once its last row is in, and keeps
 * a run that reaches the line's end pending until a later line or terminate writes it. decode_line
 * reads tokens until a line is full, then hands out its rows. Both sides must change slot order,
 * adjustment and order table at the same tokens, or the decoder loses its place.
 */
#include "OVRA_Core.h"

#include <cstring>

namespace ovra {

// ---------------------------------------------------------------------------------------------
// Core

Core::Core(const Info& info) : allocator_(info.allocator), result_(info.result)
{
    void* block = allocate(allocator_, int32_t(sizeof(Info)));
    if (!block) {
        fail(CORE_BAD_ALLOC);
        return;
    }
    info_ = new (block) Info(info);
    info_->set_unit(false);
    ok_ = info_->normalize_ovra_info() == RESULT_NONE;
}

Core::~Core()
{
    destroy(allocator_, info_);
}

// Calls the virtual set_lookup_sizes, so it may run from a derived constructor but not from Core's
// own, where that function is still pure.
void Core::set_sizes()
{
    info_->set_buffer_sizes();
    set_lookup_sizes();
}

namespace {

int32_t round_up(int32_t size, int32_t granule)
{
    // A granule of 0 or 1 leaves the size alone, which also avoids a division by zero below. With
    // granule 8, size 13 gives (13 + 7) / 8 * 8 = 16.
    if (granule <= 1)
        return size;
    return (size + granule - 1) / granule * granule;
}

// The sizes a core of this query allocates, but for the slots and the coder, which differ.
struct Sizes {
    int32_t unit;
    int32_t imageData;
};

// Repeats the constructors' steps on a scratch record, so that the estimate uses the same unit as
// the real core.
Sizes derive(const WorkSizeQuery& q, bool encoder)
{
    Info info;
    info.set_image(q.width, 1, q.bits);
    info.set_tag(q.tagBits, 0);
    if (q.multiStream)
        info.set_multi_stream();
    info.set_unit(false);
    info.normalize_ovra_info();
    if (encoder) {
        info.set_unit(true);
        info.normalize_ovra_info();
    }
    int32_t data = 2 * (LINE_MARGIN_UNITS * info.unit + info.samples * info.unit);
    if (q.countSource)
        data += info.source_line_bytes() + info.source_pixel_bytes();
    return {info.unit, data};
}

template <class Slot, class Image, class Coder, class Buffer, class CoreType>
int32_t work_size_of(const WorkSizeQuery& q, bool encoder)
{
    const int32_t g = q.granule;
    const Sizes s = derive(q, encoder);
    // Each part is rounded before it is added: with granule 8, sizes 13 and 3 take 16 + 8 = 24,
    // where rounding their sum would give only 16.
    int32_t total = round_up(int32_t(sizeof(Lrle)), g) + round_up(int32_t(sizeof(Image)), g) +
                    SLOTS * round_up(int32_t(sizeof(Slot)), g) + round_up(s.imageData, g) +
                    round_up(int32_t(sizeof(Coder)), g) + round_up(int32_t(sizeof(Info)), g);
    if (q.countCore)
        total += round_up(int32_t(sizeof(CoreType)), g);
    const int32_t streams = q.multiStream ? STREAMS : 1;
    total += streams * (round_up(int32_t(sizeof(Buffer)), g) + round_up(CODE_BLOCK_BYTES + CodeBuffer::SPARE, g));
    return total;
}

}

// ---------------------------------------------------------------------------------------------
// CoreEnc

CoreEnc::CoreEnc(const Info& info) : Core(info)
{
    if (!ok_)
        return;
    // ok_ drops back to false while the record is normalised again for the encoder's unit, so an
    // early exit below leaves the core marked unusable.
    ok_ = false;
    info_->set_unit(true);
    if (info_->normalize_ovra_info() != RESULT_NONE)
        return;
    set_sizes();
    ok_ = build(huffman_, lrle_, true, ENC_BAD_ALLOC);
}

CoreEnc::~CoreEnc()
{
    destroy(allocator_, huffman_);
    destroy(allocator_, lrle_);
}

void CoreEnc::set_lookup_sizes()
{
    int32_t* s = info_->lookup_sizes;
    s[LOOKUP_ORDER] = 7;
    s[LOOKUP_RUN] = 256;
    s[LOOKUP_ERROR] = 256;
    s[LOOKUP_MARKER] = info_->aprm.marker_table == 5 ? 3 : 8;
    s[LOOKUP_TAG] = 1 << info_->tag_bits;
}

int32_t CoreEnc::work_size(const WorkSizeQuery& q)
{
    return work_size_of<Predictor, InImageBuffer, HuffmanEnc, OutCodeBuffer, CoreEnc>(q, true);
}

void CoreEnc::reset()
{
    if (!ok_)
        return;
    lrle_->reset();
    huffman_->reset();
}

void CoreEnc::set_code_callbacks(Callback out, void* const users[STREAMS])
{
    if (ok_)
        huffman_->set_code_callbacks(out, users);
}

// Expects the run's slot at the front already, since the adjustment for the next token is worked
// out from at(0). The kind was fixed when the run was found, with the adjustment of that moment.
void CoreEnc::put_run(int32_t kind, int32_t length)
{
    huffman_->put_run(kind, length);
    lrle_->adjustment = lrle_->adjustment_after(lrle_->at(0), length);
}

void CoreEnc::emit_pending()
{
    if (lrle_->pendingKind == Lrle::NO_TOKEN)
        return;
    const int32_t kind = lrle_->pendingKind;
    lrle_->pendingKind = Lrle::NO_TOKEN;
    put_run(kind, lrle_->pendingLength);
}

// Codes one line greedily: at each unit the longest run among the slots wins, and a unit that no
// slot matches becomes a literal. T is an integer as wide as the unit.
template <class T>
void CoreEnc::code_line()
{
    constexpr int32_t U = int32_t(sizeof(T));
    Lrle& L = *lrle_;
    if (!L.init_prefs())
        return;
    const int32_t n = info_->samples;
    const int32_t maxRun = info_->aprm.max_run;
    uint8_t* cur = L.image()->current();

    // The guard after the line differs from every slot's reference there, so no count runs on.
    uint8_t guard = 0;
    for (int32_t i = 0; i < SLOTS; ++i) {
        const Referer* s = L.slot(i);
        const uint8_t* r = s->ref() + n * U;
        // Bit i of the guard is the inverse of bit i in slot i's byte, so each slot differs in at
        // least one bit. If slot 2 has 0x05 there, bit 2 of the guard is 0.
        guard |= uint8_t(~r[0] & (1u << i));
    }
    cur[n * U] = guard;

    auto slotAt = [&L](int32_t k) { return static_cast<const Predictor*>(L.at(k)); };
    int32_t p = 0;
    bool lineDone = false;
    // A held run can go on only in the front slot, where move_to_front left it. With 90 units
    // pending, a limit of 100 and 30 more matching, 10 are added, the run of 100 is written and
    // coding resumes at unit 10.
    if (L.pendingKind != Lrle::NO_TOKEN) {
        int32_t more = slotAt(0)->template run_length<T>(0);
        if (more > maxRun - L.pendingLength)
            more = maxRun - L.pendingLength;
        L.pendingLength += more;
        if (more == n)
            lineDone = true;
        else {
            emit_pending();
            p = more;
        }
    }
    uint8_t res[8];
    while (!lineDone && p < n) {
        int32_t best = -1;
        int32_t bestLength = 0;
        for (int32_t k = 0; k < SLOTS; ++k) {
            const int32_t r = slotAt(k)->template run_length<T>(p);
            // The strict comparison gives ties to the slot nearest the front. A run at the limit
            // ends the search, as no other could beat it.
            if (r > bestLength) {
                best = k;
                bestLength = r;
                if (r >= maxRun) {
                    bestLength = maxRun;
                    break;
                }
            }
        }
        if (best < 0) {
            // A literal feeds its colour to the recently used ones, if kept, and clears the
            // adjustment; decode_coded_line takes the same steps after a literal.
            static_cast<const Predictor*>(L.predictor())->residues(p, res);
            huffman_->put_literal(res);
            if (Referer* ruc = L.ruc())
                ruc->push_colour(cur + p * U);
            L.adjustment = 0;
            ++p;
            continue;
        }
        // The kind is taken before the slot moves. With an adjustment of -1, slot 2 is written as
        // symbol 1, and the decoder gets 1 - (-1) = 2 back.
        const int32_t kind = best + L.adjustment;
        L.move_to_front(best);
        if (p + bestLength == n) {
            // Ends with the line: continued on the next coded line.
            L.pendingKind = kind;
            L.pendingLength = bestLength;
            break;
        }
        put_run(kind, bestLength);
        p += bestLength;
    }

    // Back to the background, which the next line's references to this one read.
    std::memcpy(cur + n * U, L.background(), size_t(U));

    const int32_t counter = huffman_->counter;
    const int32_t table = huffman_->order_table();
    // The counter rises with runs of symbol 0 and falls with literals. Ten literals and one such
    // run give -9, which moves table 1 to table 2, while values from -8 to 8 change nothing. The
    // marker goes out before the switch, since the decoder still reads it with the old table.
    if ((table == 2 && counter > 8) || (table == 1 && counter < -8)) {
        huffman_->put_marker(MARKER_TOGGLE);
        huffman_->toggle_order();
    }
    huffman_->counter = 0;
}

void CoreEnc::code_raw_line()
{
    // The held run covers units before this line, so it must precede the marker, which the decoder
    // accepts only at position 0.
    emit_pending();
    huffman_->put_marker(MARKER_RAW);
    huffman_->align_all();
    const int32_t U = info_->unit;
    const int32_t ncomp = info_->ncomp;
    const uint8_t* cur = lrle_->image()->current();
    // Only component bytes go out, without the padding of a wider unit: the decoder's unit equals
    // the component count, and it reads that many bytes per sample.
    for (int32_t i = 0; i < info_->samples; ++i)
        for (int32_t k = 0; k < ncomp; ++k)
            huffman_->put_raw(cur[i * U + k]);
    lrle_->adjustment = 0;
    huffman_->counter = 0;
}

void CoreEnc::code_completed_line(bool raw)
{
    if (raw) {
        code_raw_line();
        return;
    }
    switch (info_->unit) {
    case 1: code_line<uint8_t>(); break;
    case 2: code_line<uint16_t>(); break;
    case 4: code_line<uint32_t>(); break;
    default: code_line<uint64_t>(); break;
    }
}

int32_t CoreEnc::encode_line(int32_t marker, const uint8_t* data)
{
    if (!ok_)
        return -1;
    if (info_->ncomp < 1 || info_->ncomp > 7) {
        fail(ENC_UNKNOWN_COMPONENT);
        return -1;
    }
    if (marker == MARKER_FIL && !data) {
        fail(ENC_BAD_MARKER);
        return -1;
    }
    const int32_t vs = info_->bprm.v_sampling;
    // With a vertical sampling of 2, a coded line holds two source rows: an even line only fills
    // row 0, and the odd line after it completes the pair and has it coded.
    const int32_t k = vs == 2 ? lines_ & 1 : 0;
    InImageBuffer* image = static_cast<InImageBuffer*>(lrle_->image());
    if (!image->read_line(k))
        return -1;
    const bool complete = k == vs - 1;
    if (complete)
        code_completed_line(marker == MARKER_RAW);
    if (failed())
        return -1;
    int32_t extra = 0;
    if (marker != -1 && marker != MARKER_RAW) {
        // The held run stops at the line's end, so writing it now leaves the decoder at position 0
        // when it meets the marker.
        emit_pending();
        huffman_->put_marker(marker);
        switch (marker) {
        case MARKER_RESET: break;
        case MARKER_CPY:
            if (!complete) {
                fail(ENC_CPY_MIDLINE);
                return -1;
            }
            // The decoder makes a whole further coded line from CPY or FIL, so the counter moves
            // on by its source lines too: 1 + 2 = 3 with a sampling of 2.
            extra = vs;
            break;
        case MARKER_FIL:
            if (!complete) {
                fail(ENC_FIL_MIDLINE);
                return -1;
            }
            huffman_->put_raw(*data);
            // Keeps the encoder's image equal to the line the decoder fills, since the next line
            // is coded against it.
            image->fill_current(*data);
            extra = vs;
            break;
        case MARKER_EOB:
            // The decoder restores the initial slot order at this marker too; if only one side
            // did, later symbols would name the wrong slots.
            lrle_->apply_initial_order();
            huffman_->align_all();
            break;
        default: fail(ENC_BAD_MARKER); return -1;
        }
        lrle_->adjustment = 0;
        if (failed())
            return -1;
    }
    lines_ += 1 + extra;
    return huffman_->total_bytes();
}

void CoreEnc::insert_marker(int32_t marker, const char* text)
{
    if (!ok_ || marker == -1)
        return;
    if (marker != MARKER_TEXT) {
        fail(ENC_INSERT_BAD_MARKER);
        return;
    }
    const size_t length = text ? std::strlen(text) : 0;
    // The length byte caps a text at 255 bytes.
    const int32_t n = length > 255 ? 255 : int32_t(length);
    // A held run is not written first, so the tag lands ahead of it. The decoder takes text at any
    // position and keeps its adjustment, so the run's symbol keeps its meaning.
    huffman_->put_marker(MARKER_TEXT);
    if (failed())
        return;
    huffman_->align_all();
    huffman_->put_raw(uint8_t(n));
    for (int32_t i = 0; i < n; ++i)
        huffman_->put_raw(uint8_t(text[i]));
}

int32_t CoreEnc::terminate(int32_t marker, bool raw)
{
    if (!ok_)
        return -1;
    const int32_t vs = info_->bprm.v_sampling;
    InImageBuffer* image = static_cast<InImageBuffer*>(lrle_->image());
    // Completes a half-filled line: with a sampling of 2 and 5 lines read, one pass brings the
    // count to 6.
    while (lines_ % vs != 0) {
        image->read_line(-1);
        code_completed_line(raw);
        if (failed())
            return -1;
        ++lines_;
    }
    if (marker != MARKER_EOI && marker != MARKER_EOB) {
        fail(ENC_TERMINATE_BAD_MARKER);
        return -1;
    }
    // Nothing coded but a run from the first unit on: the streams stay empty.
    if (huffman_->total_bytes() == 0) {
        lrle_->pendingKind = Lrle::NO_TOKEN;
        return 0;
    }
    emit_pending();
    huffman_->put_marker(marker);
    const int32_t total = huffman_->flush_all();
    return failed() ? -1 : total;
}

// ---------------------------------------------------------------------------------------------
// CoreDec

CoreDec::CoreDec(const Info& info) : Core(info)
{
    if (!ok_)
        return;
    ok_ = false;
    set_sizes();
    ok_ = build(huffman_, lrle_, false, DEC_BAD_ALLOC);
}

CoreDec::~CoreDec()
{
    destroy(allocator_, huffman_);
    destroy(allocator_, lrle_);
}

void CoreDec::set_lookup_sizes()
{
    // The decoder's prefix tables are indexed by the next 6 bits of a stream, hence 64 entries
    // whatever the number of symbols.
    for (int32_t& s : info_->lookup_sizes)
        s = 64;
}

int32_t CoreDec::work_size(const WorkSizeQuery& q)
{
    return work_size_of<Distributor, OutImageBuffer, HuffmanDec, InCodeBuffer, CoreDec>(q, false);
}

void CoreDec::reset()
{
    if (!ok_)
        return;
    lrle_->reset();
    huffman_->reset();
    started_ = false;
    empty_ = false;
}

void CoreDec::set_code_callbacks(Callback in, void* const users[STREAMS])
{
    if (ok_)
        huffman_->set_code_callbacks(in, users);
}

bool CoreDec::start_image()
{
    started_ = true;
    if (!huffman_->empty_input())
        return true;
    // An encoder leaves its streams empty when one run from the first unit covers the image: every
    // unit is then the background, unless the run's colour is a recently used one, which no
    // stream says.
    if (lrle_->has_ruc()) {
        fail(READ_NO_BYTE);
        return false;
    }
    empty_ = true;
    return true;
}

bool CoreDec::proc_terminating_marker(int32_t position)
{
    if (position != 0) {
        fail(DEC_BAD_MARKER_POSITION);
        return false;
    }
    return true;
}

// Toggle and text may stand anywhere in a line and leave the adjustment alone. EOI fails here, and
// decode_line turns that into a return of 0. The other known markers need position 0 and clear the
// adjustment. Those that supply the whole line return n, which ends the caller's loop; those that
// only change state return the position, so tokens for the same line follow.
int32_t CoreDec::feed_marker(int32_t marker, int32_t position)
{
    Lrle& L = *lrle_;
    ImageBuffer* image = L.image();
    const int32_t n = info_->samples;
    const int32_t lineBytes = n * L.unit();
    switch (marker) {
    case MARKER_TOGGLE: huffman_->toggle_order(); return position;
    case MARKER_TEXT: {
        huffman_->align_all();
        const int32_t length = huffman_->read_raw();
        uint8_t* text = length ? static_cast<uint8_t*>(allocate(allocator_, length)) : nullptr;
        if (length && !text) {
            fail(DEC_MARKER_BAD_ALLOC);
            return -1;
        }
        for (int32_t i = 0; i < length; ++i)
            text[i] = huffman_->read_raw();
        // The callback may use the text only during the call, as the buffer is released right
        // after it. An empty text arrives as a null pointer with length 0.
        if (!failed() && text_)
            text_(text, length);
        release(allocator_, text);
        return failed() ? -1 : position;
    }
    case MARKER_EOI: fail(DEC_EARLY_EOI); return -1;
    case MARKER_RESET:
    case MARKER_RAW:
    case MARKER_CPY:
    case MARKER_FIL:
    case MARKER_EOB: break;
    default: fail(DEC_UNKNOWN_MARKER); return -1;
    }
    if (!proc_terminating_marker(position))
        return -1;
    L.adjustment = 0;
    switch (marker) {
    case MARKER_RAW: {
        huffman_->align_all();
        uint8_t* cur = image->current();
        for (int32_t i = 0; i < lineBytes; ++i)
            cur[i] = huffman_->read_raw();
        return failed() ? -1 : n;
    }
    case MARKER_CPY: std::memcpy(image->current(), image->previous(), size_t(lineBytes)); return n;
    case MARKER_FIL: {
        const uint8_t fill = huffman_->read_raw();
        if (failed())
            return -1;
        image->fill_current(fill);
        return n;
    }
    case MARKER_EOB:
        // init_prefs already ran for this line before the marker was read, so it must run again on
        // the restored order.
        if (!L.apply_initial_order() || !L.init_prefs())
            return -1;
        huffman_->align_all();
        return position;
    default: return position;
    }
}

bool CoreDec::decode_coded_line()
{
    Lrle& L = *lrle_;
    if (!started_ && !start_image())
        return false;
    if (empty_) {
        L.image()->fill_lines(L.background());
        return true;
    }
    if (!L.init_prefs())
        return false;
    const int32_t n = info_->samples;
    uint8_t* cur = L.image()->current();
    const int32_t U = L.unit();
    int32_t p = 0;
    // A run of 25 read at unit 4 of a 10-unit line covers 6 units and leaves 19. The next line
    // takes 10, and the one after takes 9 and reads its next token at unit 9.
    if (L.pendingLength > 0) {
        const int32_t count = L.pendingLength < n ? L.pendingLength : n;
        if (!static_cast<Distributor*>(L.at(0))->distribute_run(0, count))
            return false;
        L.pendingLength -= count;
        p = count;
    }
    Token token;
    while (p < n) {
        huffman_->read_token(token);
        if (failed())
            return false;
        if (token.symbol < ORDER_LITERAL) {
            const int32_t position = token.symbol - L.adjustment;
            // Symbol 4 after a run would name a sixth slot.
            if (position >= SLOTS) {
                fail(HUFFMAN_UNDEFINED_CODE);
                return false;
            }
            Distributor* s = static_cast<Distributor*>(L.at(position));
            // Uses the full run length, not the part that fits this line, because the encoder
            // adjusts by the whole run.
            L.adjustment = L.adjustment_after(s, token.value);
            const int32_t count = token.value < n - p ? token.value : n - p;
            if (!s->distribute_run(p, count))
                return false;
            L.pendingLength = token.value - count;
            L.move_to_front(position);
            p += count;
        } else if (token.symbol == ORDER_LITERAL) {
            static_cast<const Distributor*>(L.predictor())->reconstruct(p, token.bytes);
            if (Referer* ruc = L.ruc())
                ruc->push_colour(cur + p * U);
            L.adjustment = 0;
            ++p;
        } else {
            p = feed_marker(token.value, p);
            if (p < 0)
                return false;
        }
    }
    return true;
}

int32_t CoreDec::decode_line()
{
    if (!ok_) {
        if (result_)
            result_->clear();
        return -1;
    }
    const int32_t vs = info_->bprm.v_sampling;
    const bool second = vs == 2 && (lines_ & 1) != 0;
    // Of two source lines that share a coded line, only the first decodes; the second just writes
    // from the image already there.
    bool done = second || decode_coded_line();
    OutImageBuffer* image = static_cast<OutImageBuffer*>(lrle_->image());
    if (done)
        done = image->write_line(vs == 2 && !second ? 1 : 0);
    if (!done) {
        if (result_ && result_->code == DEC_EARLY_EOI)
            return 0;
        if (result_)
            result_->clear();
        return -1;
    }
    ++lines_;
    return huffman_->consumed_all();
}

int32_t CoreDec::terminate()
{
    if (!ok_)
        return -1;
    if (!started_) {
        started_ = true;
        empty_ = huffman_->empty_input();
    }
    if (empty_)
        return 0;
    Token token;
    for (;;) {
        huffman_->read_token(token);
        if (failed())
            return -1;
        if (token.symbol != ORDER_MARKER) {
            fail(DEC_NO_EOI);
            return -1;
        }
        switch (token.value) {
        // The encoder judges its order table after each coded line, so a toggle can stand between
        // the last line and the end marker.
        case MARKER_TOGGLE: huffman_->toggle_order(); break;
        case MARKER_RESET: lrle_->adjustment = 0; break;
        case MARKER_CPY: huffman_->align_all(); break;
        case MARKER_EOB:
            lrle_->apply_initial_order();
            huffman_->align_all();
            break;
        case MARKER_EOI:
            // The streams end aligned; what follows is the read-ahead.
            huffman_->align_all();
            return huffman_->read_ahead_all();
        default: fail(DEC_NO_EOI); return -1;
        }
    }
}

}
