// The output streams of the OVRA2 and DUZI2 coders: a 1 MiB buffer per stream, bits packed most
// significant first, a full buffer written at once to its stream of the page's output stream set.
// One inline writer serves all six coders; only the writes themselves are calls.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

struct HB_HostContext;
struct HB_StreamArray;

constexpr int32_t ES2_STREAM_BUFFER = 1 << 20;

struct Es2BitStream {
    uint8_t* buffer;      // ES2_STREAM_BUFFER bytes, the coder's
    int32_t count;        // bytes held
    uint32_t pending;     // low 8 bits: the pending bits, first one at bit 7; higher bits are junk
    uint32_t pendingBits; // 0..7
    // A full buffer could not be written: its bytes are lost, so the page must fail at its end.
    uint32_t writeFailed;
};
static_assert(sizeof(Es2BitStream) == 24);

// Where a coder's streams go and what it reports a failed write with.
struct Es2StreamOutput {
    HB_StreamArray* streams;
    HB_HostContext* context;
    const char* module;
};

// The cold path of ES2_PutByte: writes the full buffer to stream index and empties it. A
// failed write is reported with line and remembered in writeFailed; the buffer is emptied
// all the same, so nothing is ever stored past its end.
void ES2_WriteFullBuffer(Es2BitStream* stream, const Es2StreamOutput& output, int32_t index, int32_t line);
// Completes the pending bits with 1 bits and writes what the buffer holds. 0, or -1 when that
// last write fails (reported with finalLine; a buffer filled by the last byte is a full one).
int32_t ES2_FlushStream(Es2BitStream* stream, const Es2StreamOutput& output, int32_t index, int32_t fullLine,
                        int32_t finalLine);
// Empties the stream for a new page.
void ES2_ResetStream(Es2BitStream* stream);

inline void ES2_PutByte(Es2BitStream* stream, uint32_t byte, const Es2StreamOutput& output, int32_t index,
                        int32_t line)
{
    stream->buffer[stream->count] = uint8_t(byte);
    if (++stream->count == ES2_STREAM_BUFFER) [[unlikely]]
        ES2_WriteFullBuffer(stream, output, index, line);
}

// Appends the low n bits of value (value < 2^n, n 0..57), most significant first, after the
// pending bits. While the buffer has room for eight more bytes they are stored in one go, the
// bytes beyond the whole ones being overwritten later; near its end they go one at a time, so a
// full buffer still leaves right after its last byte.
inline void ES2_PutBits(Es2BitStream* stream, uint64_t value, int32_t n, const Es2StreamOutput& output,
                        int32_t index, int32_t line)
{
    static_assert(std::endian::native == std::endian::little);
    const uint32_t p = stream->pendingBits;
    const int32_t total = int32_t(p) + n;
    if (total == 0)
        return;
    const uint64_t bits = uint64_t((stream->pending & 0xFF) >> (8 - p)) << n | value;
    const int32_t whole = total >> 3;
    const int32_t rest = total & 7;
    if (stream->count + 8 < ES2_STREAM_BUFFER) [[likely]] {
        const uint64_t bytes = __builtin_bswap64(bits << (64 - total));
        std::memcpy(stream->buffer + stream->count, &bytes, sizeof bytes);
        stream->count += whole;
    } else {
        for (int32_t i = 1; i <= whole; ++i)
            ES2_PutByte(stream, uint32_t(bits >> (total - 8 * i)) & 0xFF, output, index, line);
    }
    stream->pending = uint32_t(bits << (8 - rest)) & 0xFF;
    stream->pendingBits = uint32_t(rest);
}
