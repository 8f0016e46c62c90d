// The buffers between the codec and its callbacks. Buffer holds a copy of the parameter record
// and one data block from the record's allocator. CodeBuffer moves code bytes in 1024-byte blocks:
// OutCodeBuffer packs code words most significant bit first and hands full blocks to callback_out,
// InCodeBuffer takes blocks from callback_in and unpacks bits 16 at a time.
#pragma once
#include <cstdint>

#include "OVRA_Info.h"

namespace ovra {

class Buffer {
public:
    // Records code 130 when the block cannot be had; ok() then answers false.
    Buffer(const Info& info, int32_t size, void* user);
    virtual ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    bool ok() const { return data_ != nullptr; }

protected:
    Info info_;
    int32_t size_;
    uint8_t* data_;
    void* user_;
};

class CodeBuffer : public Buffer {
public:
    static constexpr int32_t SPARE = 4;

    CodeBuffer(const Info& info, void* user);
    // Stores one byte; a full block goes to callback_out, which must take all of it (code 180).
    void write_byte(uint8_t byte);
    // The next two bytes, most significant first. Past the bytes delivered they read as 1-bits;
    // real_bits() says how many of the sixteen were delivered.
    uint32_t read_2Bytes();
    int32_t real_bits() const { return lastReal_; }
    // Start of the block, no data, empty accumulator, nothing counted.
    void rewind();
    void set_user(void* user) { user_ = user; }
    void set_callback_in(Callback in) { info_.callback_in = in; }
    void set_callback_out(Callback out) { info_.callback_out = out; }

protected:
    uint8_t* block() { return data_ + SPARE; }
    int32_t take_in(uint8_t* to, int32_t count);

    int32_t pos_ = 0;       // next byte to write or read in the block
    int32_t end_ = 0;       // valid bytes in the block (reader)
    uint64_t acc_ = 0;      // writer: bits right-aligned; reader: bits left-aligned in the low 32
    int32_t bits_ = 0;      // bits in the accumulator
    int64_t transferred_ = 0; // bytes handed to or taken from the callback
    int64_t invented_ = 0;    // reader: bytes read that the callback never delivered (past the end)
    int32_t lastReal_ = 16;   // reader: delivered bits of the last two bytes read
    int32_t overrun_ = READ_NO_BYTE; // reader: what using a bit past the end records
    int32_t real_ = 0;        // reader: delivered bits at the top of the accumulator
};

class OutCodeBuffer : public CodeBuffer {
public:
    using CodeBuffer::CodeBuffer;

    // A code word of 1 to 32 bits, right-aligned.
    void put(uint32_t code, int32_t length)
    {
        acc_ = acc_ << length | code;
        bits_ += length;
        if (bits_ >= 32) {
            bits_ -= 32;
            write_word(uint32_t(acc_ >> bits_));
        }
    }
    // 1-bits to the next byte boundary.
    void align()
    {
        int32_t pad = (8 - (bits_ & 7)) & 7;
        if (pad)
            put((1u << pad) - 1u, pad);
    }
    // Aligns, writes what the accumulator holds, hands the partly filled block to callback_out
    // (length 0 when the stream is a whole number of blocks) and returns the stream's bytes.
    int32_t flush_buffer();
    // Bytes produced so far; a partial byte counts as one.
    int32_t bytes() const { return int32_t(transferred_) + pos_ + (bits_ + 7) / 8; }

private:
    void write_word(uint32_t word)
    {
        if (pos_ <= CODE_BLOCK_BYTES - 4) {
            uint8_t* p = block() + pos_;
            p[0] = uint8_t(word >> 24);
            p[1] = uint8_t(word >> 16);
            p[2] = uint8_t(word >> 8);
            p[3] = uint8_t(word);
            pos_ += 4;
            if (pos_ == CODE_BLOCK_BYTES)
                write_byte_flush();
            return;
        }
        for (int32_t shift = 24; shift >= 0; shift -= 8)
            write_byte(uint8_t(word >> shift));
    }
    void write_byte_flush();
};

class InCodeBuffer : public CodeBuffer {
public:
    using CodeBuffer::CodeBuffer;

    // The next n bits (0 to 16) without consuming them.
    uint32_t peek(int32_t n)
    {
        fill(n);
        return n ? uint32_t(acc_ >> (32 - n)) : 0;
    }
    // The first bit used beyond the bytes delivered records 181 (182 when the refill that found
    // the end had one byte left).
    void skip(int32_t n)
    {
        if (n > real_) {
            info_.fail(overrun_);
            real_ = n;
        }
        real_ -= n;
        acc_ = (acc_ << n) & 0xFFFFFFFFu;
        bits_ -= n;
    }
    uint32_t get(int32_t n)
    {
        uint32_t v = peek(n);
        skip(n);
        return v;
    }
    // Drops the unread bits of the current byte, whatever they are.
    void align()
    {
        const int32_t n = bits_ & 7;
        real_ = real_ > n ? real_ - n : 0;
        acc_ = (acc_ << n) & 0xFFFFFFFFu;
        bits_ -= n;
    }
    // Nothing delivered yet, and callback_in has nothing to give: the stream is empty. A first
    // block it does give stays for the reads.
    bool empty_stream();
    // Copies the whole bytes of the accumulator and the unread bytes of the block into to,
    // empties both and returns the count.
    int32_t hand_back(uint8_t* to);
    // Bytes taken from the blocks minus whole bytes still in the accumulator.
    int32_t consumed() const;
    // Bytes callback_in delivered but the stream has not used.
    int32_t read_ahead() const { return int32_t(transferred_) - consumed(); }

private:
    void fill(int32_t n)
    {
        while (bits_ < n) {
            acc_ |= uint64_t(read_2Bytes()) << (16 - bits_);
            // Delivered bits count only while nothing made up stands before them.
            if (real_ == bits_)
                real_ += lastReal_;
            bits_ += 16;
        }
    }
};

}
