/*
 * Moves code bytes between a 1024-byte block and the callbacks. The writer hands the block on when
 * it is full and flush_buffer sends the rest; the reader refills it through take_in and gives out
 * two bytes at a time. Failures are recorded in the parameter record and the work goes on. The
 * reader's counts must stay in step with its position, because consumed() and hand_back() work out
 * from them which delivered bytes are unused.
 */
#include "OVRA_CodeBuffer.h"

#include <cstring>

namespace ovra {

Buffer::Buffer(const Info& info, int32_t size, void* user)
    : info_(info), size_(size), data_(static_cast<uint8_t*>(allocate(info.allocator, size))), user_(user)
{
    if (!data_)
        info_.fail(BUFFER_BAD_ALLOC);
}

Buffer::~Buffer()
{
    release(info_.allocator, data_);
}

CodeBuffer::CodeBuffer(const Info& info, void* user) : Buffer(info, CODE_BLOCK_BYTES + SPARE, user)
{
}

void CodeBuffer::rewind()
{
    pos_ = 0;
    end_ = 0;
    acc_ = 0;
    bits_ = 0;
    transferred_ = 0;
    invented_ = 0;
    lastReal_ = 16;
    overrun_ = READ_NO_BYTE;
    real_ = 0;
}

void CodeBuffer::write_byte(uint8_t byte)
{
    block()[pos_++] = byte;
    if (pos_ < CODE_BLOCK_BYTES)
        return;
    // A missing callback counts as taking nothing. Even after a failure the block is counted and
    // restarted, which keeps pos_ inside it.
    int32_t taken = info_.callback_out ? info_.callback_out(block(), CODE_BLOCK_BYTES, user_) : 0;
    if (taken != CODE_BLOCK_BYTES)
        info_.fail(WRITE_BYTE_BAD_BYTES);
    transferred_ += CODE_BLOCK_BYTES;
    pos_ = 0;
}

// A callback answering below 0 or above the count asked has delivered nothing.
int32_t CodeBuffer::take_in(uint8_t* to, int32_t count)
{
    int32_t got = info_.callback_in ? info_.callback_in(to, count, user_) : 0;
    if (got < 0 || got > count)
        got = 0;
    transferred_ += got;
    return got;
}

// Past the end the missing bytes read as 1-bits and the block is left empty; nothing is recorded
// until a bit of them is used (InCodeBuffer::skip).
uint32_t CodeBuffer::read_2Bytes()
{
    uint8_t* b = block();
    int32_t left = end_ - pos_;
    lastReal_ = 16;
    if (left >= 2) {
        uint32_t v = uint32_t(b[pos_]) << 8 | b[pos_ + 1];
        pos_ += 2;
        return v;
    }
    if (left == 1) {
        // Read out before the refill, which overwrites the block from its start.
        uint32_t high = b[pos_];
        int32_t got = take_in(b, CODE_BLOCK_BYTES);
        if (got == 0) {
            overrun_ = READ_NO_BYTE_AFTER_ONE;
            lastReal_ = 8;
            invented_ += 1;
            pos_ = end_ = 0;
            return high << 8 | 0xFF;
        }
        end_ = got;
        pos_ = 1;
        return high << 8 | b[0];
    }
    // A callback may deliver a single byte, so one byte alone brings a second request before the
    // end is assumed.
    int32_t got = take_in(b, CODE_BLOCK_BYTES);
    if (got == 1)
        got += take_in(b + 1, CODE_BLOCK_BYTES - 1);
    if (got == 0) {
        overrun_ = READ_NO_BYTE;
        lastReal_ = 0;
        invented_ += 2;
        pos_ = end_ = 0;
        return 0xFFFF;
    }
    end_ = got;
    if (got == 1) {
        // The stream ends on this byte; the padding after it reads as 1-bits.
        overrun_ = READ_NO_BYTE;
        lastReal_ = 8;
        invented_ += 1;
        pos_ = 1;
        return uint32_t(b[0]) << 8 | 0xFF;
    }
    pos_ = 2;
    return uint32_t(b[0]) << 8 | b[1];
}

void OutCodeBuffer::write_byte_flush()
{
    // write_word has already filled the block. Stepping back and storing the last byte over itself
    // sends the block through the hand-over in write_byte.
    pos_ = CODE_BLOCK_BYTES - 1;
    write_byte(block()[CODE_BLOCK_BYTES - 1]);
}

int32_t OutCodeBuffer::flush_buffer()
{
    align();
    // Whole bytes leave oldest first: 13 bits, padded with three 1-bits, give two bytes.
    while (bits_ > 0) {
        bits_ -= 8;
        write_byte(uint8_t(acc_ >> bits_));
    }
    acc_ = 0;
    int32_t taken = info_.callback_out ? info_.callback_out(block(), pos_, user_) : 0;
    if (taken != pos_)
        info_.fail(FLUSH_BAD_BYTES);
    transferred_ += pos_;
    pos_ = 0;
    return int32_t(transferred_);
}

// Bytes read past the end that the callback never delivered are not handed on.
int32_t InCodeBuffer::hand_back(uint8_t* to)
{
    int32_t limit = read_ahead();
    int32_t n = 0;
    // The accumulator's bytes were read before those left in the block, so they go first. They are
    // the stream's own bytes only when the reader stands on a byte boundary, as after align().
    while (bits_ >= 8 && n < limit) {
        to[n++] = uint8_t(acc_ >> 24);
        acc_ = (acc_ << 8) & 0xFFFFFFFFu;
        bits_ -= 8;
    }
    int32_t rest = end_ - pos_;
    if (rest > limit - n)
        rest = limit - n;
    if (rest > 0) {
        std::memcpy(to + n, block() + pos_, size_t(rest));
        n += rest;
    }
    acc_ = 0;
    bits_ = 0;
    real_ = 0;
    pos_ = end_ = 0;
    invented_ = 0;
    return n;
}

}

namespace ovra {

bool InCodeBuffer::empty_stream()
{
    if (transferred_ != 0 || bits_ != 0 || pos_ != end_)
        return false;
    const int32_t got = take_in(block(), CODE_BLOCK_BYTES);
    pos_ = 0;
    end_ = got;
    return got == 0;
}

int32_t InCodeBuffer::consumed() const
{
    // With 1024 bytes delivered, 1018 unread in the block and 20 bits in the accumulator, 1024 -
    // 1018 - 2 = 4 are consumed; a byte used in part counts. The cap keeps made-up bytes out of
    // the result.
    int64_t used = transferred_ + invented_ - (end_ - pos_) - bits_ / 8;
    return int32_t(used < 0 ? 0 : used > transferred_ ? transferred_ : used);
}

}
