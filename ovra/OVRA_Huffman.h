// The code tables in force for one core and its code streams. HuffmanEnc turns order symbols, run
// lengths, residues, markers and tags into code words through one lookup per table; HuffmanDec
// reads them back through 64-entry lookups indexed by the next 6 bits of a stream.
#pragma once
#include <cstdint>
#include <span>

#include "HuffmanRows.h"
#include "OVRA_CodeBuffer.h"

namespace ovra {

class Huffman {
public:
    virtual ~Huffman() = default;
    Huffman(const Huffman&) = delete;
    Huffman& operator=(const Huffman&) = delete;

    // Each records its code (100 to 104) for a selector without a table and leaves it unset.
    void set_order(int32_t table);
    void set_run(int32_t table);
    void set_error(int32_t table);
    void set_marker(int32_t table);
    void set_tag(int32_t tagBits);
    int32_t order_table() const { return orderTable_; }
    // Streams in use: 5 with the multi-stream flag, else 1.
    int32_t streams() const { return streams_; }
    // The stream a pixel's component k goes to.
    int32_t stream_of(int32_t k) const { return route_[k]; }
    bool ok() const { return ok_; }

protected:
    explicit Huffman(const Info& info);
    bool select(std::span<const HuffmanRow>& slot, std::span<const HuffmanRow> rows, int32_t failure);

    Info info_;
    std::span<const HuffmanRow> order_;
    std::span<const HuffmanRow> run_;
    std::span<const HuffmanRow> error_;
    std::span<const HuffmanRow> marker_;
    std::span<const HuffmanRow> tag_;
    int32_t orderTable_ = 0;
    int32_t streams_;
    int32_t ncomp_;
    int32_t tagIndex_;
    int32_t route_[8];
    bool ok_ = false;
};

class HuffmanEnc : public Huffman {
public:
    explicit HuffmanEnc(const Info& info);
    ~HuffmanEnc() override;

    void put_order(int32_t symbol);
    // Order symbol 0 to 4 with its run length, one code word.
    void put_run(int32_t symbol, int32_t length);
    // The ncomp residue bytes of one pixel in component order, the tag at its place.
    void put_literal(const uint8_t* residues);
    // Order symbol 6 and the marker number; a marker the table cannot code writes nothing.
    void put_marker(int32_t marker);
    void put_raw(uint8_t byte) { out_[0]->put(byte, 8); }
    void align_all();
    // Ends every stream, stream 4 first and stream 0 last; the total bytes of all streams.
    int32_t flush_all();
    // Switches order table 1 and 2.
    void toggle_order();
    // Order table 1, counter cleared, every stream rewound.
    void reset();
    void set_code_callbacks(Callback out, void* const users[STREAMS]);
    int32_t bytes(int32_t stream) const { return stream < streams_ ? out_[stream]->bytes() : 0; }
    int32_t total_bytes() const;

    // Runs of symbol 0 minus literals since the last clear.
    int32_t counter = 0;

private:
    void build_order();
    bool lookup(const HuffmanCode* lut, int32_t size, int32_t index, HuffmanCode& code);

    OutCodeBuffer* out_[STREAMS] = {};
    HuffmanCode orderLut_[ORDER_SYMBOLS];
    HuffmanCode runLut_[256];
    HuffmanCode errorLut_[256];
    HuffmanCode markerLut_[8];
    HuffmanCode tagLut_[8];
    int32_t markerSize_;
    int32_t tagSize_;
};

struct Token {
    int32_t symbol; // 0 to 4 run, 5 literal, 6 marker
    int32_t value;  // run length or marker number
    uint8_t bytes[8]; // a literal's residues, the tag at its place
};

class HuffmanDec : public Huffman {
public:
    explicit HuffmanDec(const Info& info);
    ~HuffmanDec() override;

    void read_token(Token& token);
    uint8_t read_raw() { return uint8_t(in_[0]->get(8)); }
    // Stream 0 has not a single byte to give.
    bool empty_input() { return in_[0]->empty_stream(); }
    void align_all();
    void toggle_order();
    void reset();
    void set_code_callbacks(Callback in, void* const users[STREAMS]);
    int32_t consumed(int32_t stream) const { return stream < streams_ ? in_[stream]->consumed() : 0; }
    int32_t consumed_all() const;
    int32_t read_ahead(int32_t stream) const { return stream < streams_ ? in_[stream]->read_ahead() : 0; }
    int32_t read_ahead_all() const;
    // Every stream's unread bytes, stream 0 first; the count copied.
    int32_t hand_back(uint8_t* to);

private:
    struct Entry {
        int8_t row;    // -1: no row matches
        int8_t length; // prefix bits
    };
    static void build(Entry* lut, std::span<const HuffmanRow> table);
    int32_t value(InCodeBuffer* in, const Entry* lut, std::span<const HuffmanRow> table);
    // For tables whose whole code words take at most 16 bits (all but the run tables): one look
    // at the next 16 bits, one skip.
    int32_t short_value(InCodeBuffer* in, const Entry* lut, std::span<const HuffmanRow> table);

    // Whole code words by their leading bits: the value and the bits it takes (NO_WORD where the
    // bits name no row, left to short_value to record).
    struct Word {
        int16_t value;
        uint8_t length;
    };
    static constexpr uint8_t NO_WORD = 0xFF;
    static constexpr int32_t ORDER_WORD_BITS = 6;  // order symbols take at most 5 bits
    static constexpr int32_t ERROR_WORD_BITS = 12; // residues at most 12
    static void build_words(Word* words, int32_t bits, const Entry* lut, std::span<const HuffmanRow> table);
    int32_t word_value(InCodeBuffer* in, const Word* words, int32_t bits, const Entry* lut,
                       std::span<const HuffmanRow> table);

    InCodeBuffer* in_[STREAMS] = {};
    Entry orderLut_[64];
    Entry runLut_[64];
    Entry errorLut_[64];
    Entry markerLut_[64];
    Entry tagLut_[64];
    Word orderWords_[1 << ORDER_WORD_BITS];
    Word errorWords_[1 << ERROR_WORD_BITS];
};

}
