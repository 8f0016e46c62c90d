/*
 * Writes and reads the codes of the order, run, error, marker and tag tables over one bit stream
 * or several. The shared base picks the tables and gives each component a stream, while order
 * codes, runs and markers travel in stream 0. The encoder looks up finished codes by value; the
 * decoder resolves the next bits through tables built from the same kind of rows. toggle_order
 * swaps the order table within an image, so both sides must call it at the same token and rebuild
 * what they derived from the old table.
 */
#include "OVRA_Huffman.h"

namespace ovra {

namespace {

// Residues of non-tag components by their index: the first four to streams 2, 3, 4 and 1.
constexpr int32_t COMPONENT_STREAM[7] = {2, 3, 4, 1, 0, 0, 0};

}

Huffman::Huffman(const Info& info) : info_(info)
{
    streams_ = info.multi_stream ? STREAMS : 1;
    ncomp_ = info.ncomp > 0 ? info.ncomp : info.components();
    if (ncomp_ < 1 || ncomp_ > 7)
        ncomp_ = ncomp_ < 1 ? 1 : 7;
    // With four components the tag has index 0 for position 1 and index 3 otherwise; -1 matches no
    // component.
    tagIndex_ = info.tag_bits == 0 ? -1 : info.tag_position == 1 ? 0 : ncomp_ - 1;
    int32_t j = 0;
    for (int32_t k = 0; k < 8; ++k) {
        route_[k] = 0;
        // j counts only components other than the tag, which stays on stream 0. Four components
        // with the tag first get streams 0, 2, 3 and 4.
        if (info.multi_stream && k != tagIndex_ && k < ncomp_)
            route_[k] = COMPONENT_STREAM[j++];
    }
    set_order(1);
    set_run(info.aprm.run_table);
    set_error(info.aprm.error_table);
    set_marker(info.aprm.marker_table);
    set_tag(info.tag_bits);
}

// A selector without a table records its code and leaves the table as it was.
bool Huffman::select(std::span<const HuffmanRow>& slot, std::span<const HuffmanRow> rows, int32_t failure)
{
    if (rows.empty()) {
        info_.fail(failure);
        return false;
    }
    slot = rows;
    return true;
}

void Huffman::set_order(int32_t table)
{
    // The number changes only when the table was found, so toggle_order starts from the table
    // really in use.
    if (select(order_, orderTable(table), HUFFMAN_UNKNOWN_ORDER))
        orderTable_ = table;
}

void Huffman::set_run(int32_t table)
{
    select(run_, runTable(table), HUFFMAN_UNKNOWN_RUN);
}

void Huffman::set_error(int32_t table)
{
    select(error_, errorTable(table), HUFFMAN_UNKNOWN_ERROR);
}

void Huffman::set_marker(int32_t table)
{
    select(marker_, markerTable(table), HUFFMAN_UNKNOWN_MARKER);
}

void Huffman::set_tag(int32_t tagBits)
{
    select(tag_, tagTable(tagBits), HUFFMAN_UNKNOWN_TAG);
}

HuffmanEnc::HuffmanEnc(const Info& info) : Huffman(info)
{
    markerSize_ = info.aprm.marker_table == 5 ? 3 : 8;
    tagSize_ = info.tag_bits >= 1 && info.tag_bits <= 3 ? 1 << info.tag_bits : 1;
    if (order_.empty() || run_.empty() || error_.empty() || marker_.empty() || tag_.empty())
        return;
    build_order();
    // Run lengths 1 to 256 by their low 8 bits: 256 sits at index 0.
    for (int32_t len = 1; len <= 256; ++len)
        runLut_[len & 255] = codeWord(run_, len);
    // Indexed by the residue as an unsigned byte: -1 sits at 255, so put_literal can use its bytes
    // as they are.
    for (int32_t v = -128; v < 128; ++v)
        errorLut_[v & 255] = codeWord(error_, v);
    for (int32_t m = 0; m < 8; ++m)
        markerLut_[m] = m < markerSize_ ? codeWord(marker_, m) : HuffmanCode{0, 0};
    for (int32_t t = 0; t < 8; ++t)
        tagLut_[t] = t < tagSize_ ? codeWord(tag_, t) : HuffmanCode{0, 0};
    for (int32_t s = 0; s < streams_; ++s) {
        out_[s] = create<OutCodeBuffer>(info.allocator, info, info.code_user[s]);
        if (!out_[s]) {
            info_.fail(BUFFER_BAD_ALLOC);
            return;
        }
        if (!out_[s]->ok())
            return;
    }
    // Stream numbers out of use point to the first buffer but do not own it. The destructor
    // therefore stops at streams_, or it would destroy that buffer more than once.
    for (int32_t s = streams_; s < STREAMS; ++s)
        out_[s] = out_[0];
    ok_ = true;
}

HuffmanEnc::~HuffmanEnc()
{
    for (int32_t s = 0; s < streams_; ++s)
        destroy(info_.allocator, out_[s]);
}

void HuffmanEnc::build_order()
{
    for (int32_t s = 0; s < ORDER_SYMBOLS; ++s)
        orderLut_[s] = codeWord(order_, s);
}

// A length of 0 marks a symbol without a code. On failure the output stays unset, so the caller
// must not write it.
bool HuffmanEnc::lookup(const HuffmanCode* lut, int32_t size, int32_t index, HuffmanCode& code)
{
    if (index < 0 || index >= size || lut[index].length == 0) {
        info_.fail(HUFFMAN_UNDEFINED_SYMBOL);
        return false;
    }
    code = lut[index];
    return true;
}

void HuffmanEnc::put_order(int32_t symbol)
{
    HuffmanCode c;
    if (lookup(orderLut_, ORDER_SYMBOLS, symbol, c))
        out_[0]->put(c.bits, c.length);
}

void HuffmanEnc::put_run(int32_t symbol, int32_t length)
{
    HuffmanCode order;
    HuffmanCode run;
    if (symbol < 0 || symbol >= ORDER_LITERAL || !lookup(orderLut_, ORDER_SYMBOLS, symbol, order))
        return;
    // Lengths 1 to 255 come from the table, and longer ones are worked out on the spot. A length
    // below 1 gets an empty code and is refused.
    if (length >= 1 && length < 256)
        run = runLut_[length];
    else
        run = length >= 256 ? codeWord(run_, length) : HuffmanCode{0, 0};
    if (run.length == 0) {
        info_.fail(HUFFMAN_UNDEFINED_SYMBOL);
        return;
    }
    if (symbol == 0)
        ++counter;
    // At most 5 + 20 bits.
    out_[0]->put(order.bits << run.length | run.bits, order.length + run.length);
}

void HuffmanEnc::put_literal(const uint8_t* residues)
{
    HuffmanCode order = orderLut_[ORDER_LITERAL];
    out_[0]->put(order.bits, order.length);
    --counter;
    if (tagIndex_ < 0 && streams_ == 1) {
        // Residues joined in pairs: at most 11 + 11 bits a write.
        OutCodeBuffer* out = out_[0];
        // Three components go out as one pair and one single.
        int32_t k = 0;
        for (; k + 1 < ncomp_; k += 2) {
            HuffmanCode a = errorLut_[residues[k]];
            HuffmanCode b = errorLut_[residues[k + 1]];
            out->put(a.bits << b.length | b.bits, a.length + b.length);
        }
        if (k < ncomp_)
            out->put(errorLut_[residues[k]].bits, errorLut_[residues[k]].length);
        return;
    }
    for (int32_t k = 0; k < ncomp_; ++k) {
        HuffmanCode c;
        if (k == tagIndex_) {
            // A tag value needs the range check, whereas a residue byte cannot index outside the
            // 256 error entries.
            if (!lookup(tagLut_, tagSize_, residues[k], c))
                return;
        } else {
            c = errorLut_[residues[k]];
        }
        out_[route_[k]]->put(c.bits, c.length);
    }
}

void HuffmanEnc::put_marker(int32_t marker)
{
    HuffmanCode m;
    if (!lookup(markerLut_, markerSize_, marker, m))
        return;
    HuffmanCode order = orderLut_[ORDER_MARKER];
    out_[0]->put(order.bits << m.length | m.bits, order.length + m.length);
}

// The decoder aligns all its streams at the same markers, so no stream may be left out here.
void HuffmanEnc::align_all()
{
    for (int32_t s = 0; s < streams_; ++s)
        out_[s]->align();
}

int32_t HuffmanEnc::flush_all()
{
    int32_t total = 0;
    for (int32_t s = streams_ - 1; s >= 0; --s)
        total += out_[s]->flush_buffer();
    return total;
}

int32_t HuffmanEnc::total_bytes() const
{
    int32_t total = 0;
    for (int32_t s = 0; s < streams_; ++s)
        total += out_[s]->bytes();
    return total;
}

// Call it after writing the marker that announces it, since later order codes come from the other
// table. The run, error, marker and tag codes stay valid and are not rebuilt.
void HuffmanEnc::toggle_order()
{
    set_order(orderTable_ == 1 ? 2 : 1);
    build_order();
}

void HuffmanEnc::reset()
{
    // Both sides begin an image with order table 1; a table 2 left from the image before would
    // make the first token unreadable.
    set_order(1);
    build_order();
    counter = 0;
    for (int32_t s = 0; s < streams_; ++s)
        out_[s]->rewind();
}

void HuffmanEnc::set_code_callbacks(Callback out, void* const users[STREAMS])
{
    for (int32_t s = 0; s < streams_; ++s) {
        out_[s]->set_callback_out(out);
        out_[s]->set_user(users[s]);
    }
}

HuffmanDec::HuffmanDec(const Info& info) : Huffman(info)
{
    if (order_.empty() || run_.empty() || error_.empty() || marker_.empty() || tag_.empty())
        return;
    // The word tables are filled through the prefix tables, so those must be built first.
    build(orderLut_, order_);
    build(runLut_, run_);
    build(errorLut_, error_);
    build(markerLut_, marker_);
    build(tagLut_, tag_);
    build_words(orderWords_, ORDER_WORD_BITS, orderLut_, order_);
    build_words(errorWords_, ERROR_WORD_BITS, errorLut_, error_);
    for (int32_t s = 0; s < streams_; ++s) {
        in_[s] = create<InCodeBuffer>(info.allocator, info, info.code_user[s]);
        if (!in_[s]) {
            info_.fail(BUFFER_BAD_ALLOC);
            return;
        }
        if (!in_[s]->ok())
            return;
    }
    for (int32_t s = streams_; s < STREAMS; ++s)
        in_[s] = in_[0];
    ok_ = true;
}

HuffmanDec::~HuffmanDec()
{
    for (int32_t s = 0; s < streams_; ++s)
        destroy(info_.allocator, in_[s]);
}

// An empty row has no prefix bits and so matches every index the rows before it left free.
void HuffmanDec::build(Entry* lut, std::span<const HuffmanRow> table)
{
    for (int32_t index = 0; index < 64; ++index) {
        lut[index] = {-1, 0};
        for (size_t r = 0; r < table.size(); ++r) {
            int32_t length = table[r].prefixLength;
            // Compares the row's prefix with the top bits of the 6-bit index: prefix 01 takes
            // indices 16 to 31. The first row that fits wins, and a row of -1 marks bits that
            // start no code.
            if (length == 0 || (index >> (6 - length)) == table[r].prefix) {
                lut[index] = {int8_t(r), int8_t(length)};
                break;
            }
        }
    }
}

// Takes prefix, sign and extra bits in separate reads. Runs need this, as their codes can reach 20
// bits and short_value looks at only 16.
int32_t HuffmanDec::value(InCodeBuffer* in, const Entry* lut, std::span<const HuffmanRow> table)
{
    Entry e = lut[in->peek(6)];
    if (e.row < 0) {
        info_.fail(HUFFMAN_UNDEFINED_CODE);
        return 0;
    }
    in->skip(e.length);
    const HuffmanRow& row = table[size_t(e.row)];
    uint32_t sign = row.isSigned ? in->get(1) : 0;
    uint32_t extra = row.extraBits ? in->get(row.extraBits) : 0;
    return rowValue(row, sign, extra);
}

inline int32_t HuffmanDec::short_value(InCodeBuffer* in, const Entry* lut, std::span<const HuffmanRow> table)
{
    // One look at 16 bits replaces the separate reads, so the whole code must fit in them. With a
    // 2-bit prefix, a sign and 3 extra bits, the sign is bit 13, the extra bits are 12 to 10, and
    // 6 bits are skipped.
    const uint32_t top = in->peek(16);
    const Entry e = lut[top >> 10];
    if (e.row < 0) {
        info_.fail(HUFFMAN_UNDEFINED_CODE);
        return 0;
    }
    const HuffmanRow& row = table[size_t(e.row)];
    int32_t used = e.length;
    uint32_t sign = 0;
    uint32_t extra = 0;
    if (row.isSigned)
        sign = (top >> (15 - used++)) & 1u;
    if (row.extraBits) {
        used += row.extraBits;
        extra = (top >> (16 - used)) & ((1u << row.extraBits) - 1u);
    }
    in->skip(used);
    return rowValue(row, sign, extra);
}

// Decodes every pattern of the given width in advance; the width must be at least 6. In 10-bit
// words a 6-bit code fills 16 entries, one for each setting of the 4 bits behind it.
void HuffmanDec::build_words(Word* words, int32_t bits, const Entry* lut, std::span<const HuffmanRow> table)
{
    for (int32_t index = 0; index < (1 << bits); ++index) {
        const Entry e = lut[index >> (bits - 6)];
        words[index] = {0, NO_WORD};
        if (e.row < 0)
            continue;
        const HuffmanRow& row = table[size_t(e.row)];
        int32_t used = e.length;
        uint32_t sign = 0;
        uint32_t extra = 0;
        if (row.isSigned)
            sign = uint32_t(index >> (bits - 1 - used++)) & 1u;
        if (row.extraBits) {
            used += row.extraBits;
            if (used > bits)
                continue;
            extra = uint32_t(index >> (bits - used)) & ((1u << row.extraBits) - 1u);
        }
        words[index] = {int16_t(rowValue(row, sign, extra)), uint8_t(used)};
    }
}

inline int32_t HuffmanDec::word_value(InCodeBuffer* in, const Word* words, int32_t bits, const Entry* lut,
                                      std::span<const HuffmanRow> table)
{
    const Word w = words[in->peek(bits)];
    // NO_WORD covers both codes longer than the word and undefined ones; short_value reads the
    // former and records a failure for the latter.
    if (w.length == NO_WORD)
        return short_value(in, lut, table);
    in->skip(w.length);
    return w.value;
}

// The order code decides what follows it. An undefined code reads as 0, which looks like a run
// symbol or a zero residue, so the caller must test for failure before using the token.
void HuffmanDec::read_token(Token& token)
{
    token.symbol = word_value(in_[0], orderWords_, ORDER_WORD_BITS, orderLut_, order_);
    token.value = 0;
    if (token.symbol < ORDER_LITERAL) {
        token.value = value(in_[0], runLut_, run_);
    } else if (token.symbol == ORDER_MARKER) {
        token.value = short_value(in_[0], markerLut_, marker_);
    } else if (token.symbol == ORDER_LITERAL) {
        for (int32_t k = 0; k < ncomp_; ++k) {
            // Components must be read in the order they were written, as nothing else separates
            // those that share a stream.
            InCodeBuffer* in = in_[route_[k]];
            token.bytes[k] = uint8_t(k == tagIndex_ ? short_value(in, tagLut_, tag_)
                                                    : word_value(in, errorWords_, ERROR_WORD_BITS, errorLut_, error_));
        }
    }
}

void HuffmanDec::align_all()
{
    for (int32_t s = 0; s < streams_; ++s)
        in_[s]->align();
}

void HuffmanDec::toggle_order()
{
    set_order(orderTable_ == 1 ? 2 : 1);
    // Both levels must follow the new table, since a word left from the old one would misread the
    // next order code.
    build(orderLut_, order_);
    build_words(orderWords_, ORDER_WORD_BITS, orderLut_, order_);
}

void HuffmanDec::reset()
{
    set_order(1);
    build(orderLut_, order_);
    build_words(orderWords_, ORDER_WORD_BITS, orderLut_, order_);
    for (int32_t s = 0; s < streams_; ++s)
        in_[s]->rewind();
}

void HuffmanDec::set_code_callbacks(Callback in, void* const users[STREAMS])
{
    for (int32_t s = 0; s < streams_; ++s) {
        in_[s]->set_callback_in(in);
        in_[s]->set_user(users[s]);
    }
}

int32_t HuffmanDec::consumed_all() const
{
    int32_t total = 0;
    for (int32_t s = 0; s < streams_; ++s)
        total += in_[s]->consumed();
    return total;
}

int32_t HuffmanDec::read_ahead_all() const
{
    int32_t total = 0;
    for (int32_t s = 0; s < streams_; ++s)
        total += in_[s]->read_ahead();
    return total;
}

int32_t HuffmanDec::hand_back(uint8_t* to)
{
    int32_t n = 0;
    // Each stream's bytes start where those of the stream before it end, so the buffer must have
    // room for all of them together.
    for (int32_t s = 0; s < streams_; ++s)
        n += in_[s]->hand_back(to + n);
    return n;
}

}
