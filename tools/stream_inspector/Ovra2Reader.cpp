/*
 * Parses OVRA2 bit streams into the sequence of runs, literals and table switches they encode.
 * decodeValue matches one prefix code against a table, and decodeSymbols calls it in a loop until
 * the end marker, changing its order table at each switch. Ovra2Decode picks the reader for each
 * component by layout and, for separate planes, merges the sequences after comparing them.
 * Ovra2PageLength runs the same loop on one stream to learn where it stops. All readers advance as
 * they go, so codes must be taken in exactly the order they were written.
 */
#include "Ovra2Reader.h"

#include <sstream>

namespace {

// A table row: values min..max, base, prefix length, signed, extra bits, prefix.
struct Row {
    // Decoding works from base and the extra bits; of the range, only the sign of min has an
    // effect.
    int32_t min, max, base, prefixLength, isSigned, extra, prefix;
};
using Rows = std::vector<Row>;

// Order table 1 (run mode) and 2 (literal mode).
const Rows order1 = {{5, 5, 5, 2, 0, 0, 0b10},    {0, 0, 0, 1, 0, 0, 0b0},     {1, 1, 1, 3, 0, 0, 0b110},
                     {2, 2, 2, 5, 0, 0, 0b11100}, {3, 3, 3, 5, 0, 0, 0b11101}, {4, 4, 4, 5, 0, 0, 0b11110},
                     {6, 6, 6, 5, 0, 0, 0b11111}};
// Differs from order1 only in the codes of 0 and 5: a literal takes one bit here and two there,
// and run code 0 the reverse.
const Rows order2 = {{5, 5, 5, 1, 0, 0, 0b0},     {0, 0, 0, 2, 0, 0, 0b10},    {1, 1, 1, 3, 0, 0, 0b110},
                     {2, 2, 2, 5, 0, 0, 0b11100}, {3, 3, 3, 5, 0, 0, 0b11101}, {4, 4, 4, 5, 0, 0, 0b11110},
                     {6, 6, 6, 5, 0, 0, 0b11111}};
// The rows cover 1..17057 without a gap; the last one reaches 674 + 16383 = 17057. The page
// decoder relies on that maximum to recognize a full run.
const Rows run1 = {{1, 1, 1, 2, 0, 0, 0b00},           {2, 2, 2, 3, 0, 0, 0b010},
                   {3, 3, 3, 3, 0, 0, 0b011},          {4, 5, 4, 3, 0, 1, 0b100},
                   {6, 9, 6, 3, 0, 2, 0b101},          {10, 25, 10, 3, 0, 4, 0b110},
                   {26, 33, 26, 6, 0, 3, 0b111000},    {34, 41, 34, 6, 0, 3, 0b111001},
                   {42, 49, 42, 6, 0, 3, 0b111010},    {50, 65, 50, 6, 0, 4, 0b111011},
                   {66, 97, 66, 6, 0, 5, 0b111100},    {98, 161, 98, 6, 0, 6, 0b111101},
                   {162, 673, 162, 6, 0, 9, 0b111110}, {674, 17057, 674, 6, 0, 14, 0b111111}};
const Rows error1 = {{0, 0, 0, 3, 0, 0, 0b000},     {1, 1, 1, 3, 0, 0, 0b001},      {-1, -1, 1, 3, 0, 0, 0b010},
                     {-3, 3, 2, 3, 1, 1, 0b011},    {-7, 7, 4, 3, 1, 2, 0b100},     {-15, 15, 8, 3, 1, 3, 0b101},
                     {-47, 47, 16, 3, 1, 5, 0b110}, {-79, 79, 48, 4, 1, 5, 0b1110}, {-128, 128, 80, 4, 1, 6, 0b1111}};
const Rows marker5 = {{0, 0, 0, 1, 0, 0, 0b0}, {1, 1, 1, 3, 0, 0, 0b110}, {2, 2, 2, 3, 0, 0, 0b111},
                      {3, 7, 3, 2, 0, 0, 0b10}};
const Rows tag2 = {{0, 0, 0, 1, 0, 0, 0b0}, {1, 1, 1, 2, 0, 0, 0b10}, {2, 2, 2, 3, 0, 0, 0b110},
                   {3, 3, 3, 3, 0, 0, 0b111}};
const Rows tag3 = {{0, 0, 0, 1, 0, 0, 0b0},   {1, 1, 1, 3, 0, 0, 0b100}, {2, 3, 2, 3, 0, 1, 0b101},
                   {4, 5, 4, 3, 0, 1, 0b110}, {6, 7, 6, 3, 0, 1, 0b111}};

// A bit cursor, highest bit of each byte first. It keeps a reference to the string, which must
// outlive it.
class BitReader {
public:
    explicit BitReader(const std::string& bytes) : bytes_(bytes) {}

    // The next n bits (n at most 24), if there are that many.
    bool peek(int32_t n, uint32_t& value) const
    {
        // Refusing here keeps the zero bytes that fill the window past the end from being taken
        // for data.
        if (bit_ + size_t(n) > bytes_.size() * 8)
            return false;
        uint32_t window = 0;
        // Four bytes are enough because at most 7 bits of the first are already used, which leaves
        // at least 25.
        for (size_t i = bit_ / 8; i < bit_ / 8 + 4; ++i)
            window = window << 8 | (i < bytes_.size() ? uint8_t(bytes_[i]) : 0u);
        // n = 0 is a real case, since many rows have no extra bits, and a shift by 32 would be
        // undefined.
        value = n == 0 ? 0 : (window << (bit_ % 8)) >> (32 - n);
        return true;
    }
    bool read(int32_t n, uint32_t& value)
    {
        if (!peek(n, value))
            return false;
        bit_ += size_t(n);
        return true;
    }
    // Has no end check of its own; call it only after peek has succeeded for the same n.
    void skip(int32_t n) { bit_ += size_t(n); }
    // The rest of the byte is 1 bits.
    bool padded()
    {
        // Moves the cursor to the byte boundary as it checks, so position() is a multiple of 8
        // after success. At a boundary there is nothing to check.
        for (; bit_ % 8 != 0; ++bit_)
            if (((uint8_t(bytes_[bit_ / 8]) >> (7 - bit_ % 8)) & 1u) == 0)
                return false;
        return true;
    }
    // ... and nothing follows.
    bool endsPadded() { return padded() && bit_ == bytes_.size() * 8; }
    size_t position() const { return bit_; }

private:
    const std::string& bytes_;
    size_t bit_ = 0;
};

// The first row whose prefix leads the stream; then its sign bit and extra bits.
bool decodeValue(BitReader& r, const Rows& rows, int32_t& value)
{
    // No prefix in a table begins another one, so at most one row can match and the order of rows
    // does not matter. Keep that when editing a table. Near the end of the stream a long prefix
    // fails in peek while a shorter one can still match.
    for (const Row& row : rows) {
        uint32_t prefix = 0;
        if (!r.peek(row.prefixLength, prefix) || prefix != uint32_t(row.prefix))
            continue;
        r.skip(row.prefixLength);
        uint32_t sign = 0, extra = 0;
        // The prefix is already consumed, so a failure from here on leaves the reader inside a
        // code; callers give up on false.
        if (row.isSigned && !r.read(1, sign))
            return false;
        if (!r.read(row.extra, extra))
            return false;
        // With error1, bits 011 1 0 give base 2, sign 1, extra 0, so -2. The row for -1 has no
        // sign bit, and its negative min selects the branch below.
        if (row.isSigned)
            value = (int32_t(extra) + row.base) * (1 - 2 * int32_t(sign));
        else if (row.min < 0)
            value = -int32_t(extra) - row.base;
        else
            value = int32_t(extra) + row.base;
        return true;
    }
    return false;
}

std::string where(const char* what, size_t stream, const BitReader& r)
{
    std::ostringstream s;
    s << what << " on stream " << stream << " at bit " << r.position();
    return s.str();
}

// One stream holding symbols; components come from the readers named in parts (the symbol
// stream itself for interleaved layouts).
bool decodeSymbols(size_t index, BitReader& r, const Ovra2Shape& shape, std::vector<BitReader*> parts,
                   std::vector<Ovra2Call>& calls, std::string& error, bool toTheEnd = true)
{
    // Every stream starts in order table 1; in plane layout each stream keeps its own table state.
    const Rows* order = &order1;
    // Only the end marker leaves this loop with success, so an empty stream fails at its first
    // symbol.
    for (;;) {
        int32_t symbol = 0;
        if (!decodeValue(r, *order, symbol)) {
            error = where("no order symbol", index, r);
            return false;
        }
        if (symbol <= 4) {
            Ovra2Call call = Ovra2Call::of(Ovra2Call::run);
            call.code = symbol;
            if (!decodeValue(r, run1, call.length)) {
                error = where("no run length", index, r);
                return false;
            }
            calls.push_back(call);
        } else if (symbol == 5) {
            Ovra2Call call = Ovra2Call::of(Ovra2Call::literal);
            int32_t v = 0;
            bool ok = true;
            // The attribute may lie before or after the components, and in the interleaved layout
            // all of them share one reader, so these steps must keep their order.
            if (shape.attr == Ovra2AttrForm::diffFirst) {
                ok = ok && decodeValue(r, error1, v);
                call.attr = v & 0xFF;
            }
            for (int32_t k = 0; k < shape.components && ok; ++k) {
                ok = decodeValue(*parts[size_t(k)], error1, v);
                // Differences are kept modulo 256: -1 is stored as 255. The array holds four,
                // which bounds shape.components.
                call.diffs[size_t(call.components++)] = uint8_t(v);
            }
            if (shape.attr == Ovra2AttrForm::diffLast) {
                ok = ok && decodeValue(r, error1, v);
                call.attr = v & 0xFF;
            }
            if (shape.attr == Ovra2AttrForm::tag2 || shape.attr == Ovra2AttrForm::tag3)
                ok = ok && decodeValue(r, shape.attr == Ovra2AttrForm::tag2 ? tag2 : tag3, call.attr);
            if (!ok) {
                error = where("a literal does not parse", index, r);
                return false;
            }
            calls.push_back(call);
        } else {
            int32_t marker = 0;
            if (!decodeValue(r, marker5, marker)) {
                error = where("no marker", index, r);
                return false;
            }
            if (marker == 2)
                break;
            // The table can also give 1 and 3, and both are refused.
            if (marker != 0) {
                error = where("a marker we never write", index, r);
                return false;
            }
            // The switch takes effect from the next symbol. It is recorded as a call too, so that
            // plane streams can be compared on it.
            order = order == &order1 ? &order2 : &order1;
            calls.push_back(Ovra2Call::of(Ovra2Call::switchTable));
        }
    }
    // Without toTheEnd other data may follow the page, so only the rest of the current byte is
    // checked.
    if (toTheEnd ? !r.endsPadded() : !r.padded()) {
        error = where("the end is not 1-bit padding", index, r);
        return false;
    }
    return true;
}

}

size_t Ovra2PageLength(const std::string& bytes, int32_t components)
{
    BitReader r(bytes);
    std::vector<Ovra2Call> calls;
    std::string error;
    const Ovra2Shape shape{Ovra2Layout::pixel, components, Ovra2AttrForm::none};
    if (!decodeSymbols(0, r, shape, std::vector<BitReader*>(size_t(components), &r), calls, error, false))
        return 0;
    // The padding check has moved the cursor to a byte boundary, so the division is exact: a
    // marker ending at bit 21 gives 24 / 8 = 3 bytes.
    return r.position() / 8;
}

bool Ovra2Decode(const std::vector<std::string>& streams, const Ovra2Shape& shape, std::vector<Ovra2Call>& calls,
                 std::string& error)
{
    calls.clear();
    std::vector<BitReader> readers;
    for (const std::string& s : streams)
        readers.emplace_back(s);
    switch (shape.layout) {
    case Ovra2Layout::pixel:
        if (readers.size() != 1) {
            error = "one stream expected";
            return false;
        }
        // Every component points to the same reader, so component codes are read in turn with the
        // symbols.
        return decodeSymbols(0, readers[0], shape, std::vector<BitReader*>(size_t(shape.components), &readers[0]),
                             calls, error);
    case Ovra2Layout::symbol: {
        if (readers.size() != size_t(shape.components) + 1) {
            error = "a stream per component and one for symbols expected";
            return false;
        }
        std::vector<BitReader*> parts;
        // Pointers are taken only now that readers is complete; another emplace_back could move
        // its elements.
        for (size_t k = 1; k < readers.size(); ++k)
            parts.push_back(&readers[k]);
        if (!decodeSymbols(0, readers[0], shape, parts, calls, error))
            return false;
        // decodeSymbols checks the end of stream 0 only, so the component streams are checked
        // here.
        for (size_t k = 1; k < readers.size(); ++k)
            if (!readers[k].endsPadded()) {
                error = where("a component stream holds more than its codes", k, readers[k]);
                return false;
            }
        return true;
    }
    case Ovra2Layout::plane: {
        if (readers.size() != 1 && readers.size() != size_t(shape.components)) {
            error = "a stream per component expected";
            return false;
        }
        Ovra2Shape one = shape;
        // A single stream carries all components interleaved; otherwise each stream codes just its
        // own.
        one.components = readers.size() == 1 ? shape.components : 1;
        std::vector<std::vector<Ovra2Call>> each(readers.size());
        // The braces build a vector of one.components copies of the pointer, not a list of two
        // items.
        for (size_t k = 0; k < readers.size(); ++k)
            if (!decodeSymbols(k, readers[k], one, {size_t(one.components), &readers[k]}, each[k], error))
                return false;
        calls = each[0];
        for (size_t k = 1; k < readers.size(); ++k) {
            if (each[k].size() != calls.size()) {
                error = "the streams carry different symbol sequences";
                return false;
            }
            for (size_t i = 0; i < calls.size(); ++i) {
                Ovra2Call a = each[k][i];
                Ovra2Call b = calls[i];
                // The differences belong to different components and calls[i] has already gathered
                // some, so both are blanked before comparing. Kind, run code, length and attribute
                // must agree.
                a.diffs = b.diffs = {};
                a.components = b.components = 0;
                if (!(a == b)) {
                    error = "stream " + std::to_string(k) + " differs in call " + std::to_string(i);
                    return false;
                }
                // The component count is also the next free place: stream 1 fills diffs[1], stream
                // 2 diffs[2].
                if (calls[i].kind == Ovra2Call::literal)
                    calls[i].diffs[size_t(calls[i].components++)] = each[k][i].diffs[0];
            }
        }
        return true;
    }
    }
    return false;
}

std::string Ovra2Describe(const Ovra2Call& call)
{
    std::ostringstream s;
    switch (call.kind) {
    case Ovra2Call::run:
        s << "run " << call.code << "," << call.length;
        break;
    case Ovra2Call::switchTable:
        s << "switch";
        break;
    case Ovra2Call::literal:
        s << "literal";
        // Differences print as 0..255, so a coded -1 shows as 255.
        for (int32_t k = 0; k < call.components; ++k)
            s << " " << int(call.diffs[size_t(k)]);
        s << " attr " << call.attr;
        break;
    }
    return s.str();
}
