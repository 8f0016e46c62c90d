// Driving the OVRA2 session as its caller does: four-byte test pages, their lossless code in one
// or five streams (written and read with the codec cores under the record every OVRA2 stream
// uses), in-memory stream sets, the caller's bump allocator over GetWorkSize + 65536 bytes, and
// the lossy kernels run on decoded lines group by group as a reference for a pass's output.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "OVRA2_Coders.h"
#include "OVRA2_Lossy.h"
#include "OVRA2_Session.h"
#include "OVRA_Core.h"

namespace ovra2test {

using Lines = std::vector<std::vector<uint8_t>>;

struct ModeCase {
    int32_t mode;
    bool five;
};
inline constexpr ModeCase modes[] = {{OVRA2_MODE_ONE_STREAM, false}, {OVRA2_MODE_FIVE_STREAMS, true}};

// Four-byte pixels, row by row.
struct Page {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> px;
    uint32_t& at(int32_t x, int32_t y) { return px[size_t(y) * size_t(width) + size_t(x)]; }
    Lines lines() const
    {
        Lines out;
        for (int32_t y = 0; y < height; ++y) {
            std::vector<uint8_t> line(size_t(width) * 4);
            std::memcpy(line.data(), px.data() + size_t(y) * size_t(width), line.size());
            out.push_back(line);
        }
        return out;
    }
};

// White paper with flat patches, a noisy photo area, thin strokes and a soft ramp.
inline Page makePage(int32_t width, int32_t height, uint32_t seed)
{
    std::mt19937 rng(seed);
    Page p{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0xFFFFFFFFu)};
    const uint32_t patches[] = {0x10C08020u, 0x00000000u, 0x40404040u, 0xFFFF00FFu};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int32_t band = (x * 8 / width + y / 5) % 6;
            uint32_t& v = p.at(x, y);
            if (band == 1)
                v = patches[size_t((x / 7 + y / 4) % 4)];
            else if (band == 2)
                v = rng();
            else if (band == 3) {
                const uint32_t base = uint32_t(0x20 + x % 64 + y % 32);
                v = (base | base << 8 | base << 16 | base << 24) + (rng() % 3) * 0x01010101u;
            }
            if (x % 17 == 5 || y % 13 == 7)
                v = 0xFF000000u; // a thin stroke of black ink
        }
    return p;
}

// The record every OVRA2 stream of four-byte pixels is written with.
inline ovra::Info pageInfo(int32_t width, int32_t height, bool fiveStreams)
{
    ovra::Info info;
    info.set_tables(1, 1, 5);
    info.set_image(width, height, 32);
    info.set_background(255);
    if (fiveStreams)
        info.set_multi_stream();
    return info;
}

using Streams = std::array<std::vector<uint8_t>, OVRA2_STREAMS>;

inline int32_t keepCode(uint8_t* buffer, int32_t length, void* user)
{
    auto* s = static_cast<std::vector<uint8_t>*>(user);
    s->insert(s->end(), buffer, buffer + length);
    return length;
}

struct LineFeed {
    const Lines* lines;
    size_t next;
};

inline int32_t feedLine(uint8_t* buffer, int32_t length, void* user)
{
    auto* f = static_cast<LineFeed*>(user);
    const std::vector<uint8_t>& l = (*f->lines)[f->next++];
    std::memcpy(buffer, l.data(), size_t(length));
    return length;
}

// The page coded losslessly as one image.
inline Streams encodeLines(const Lines& lines, int32_t width, bool fiveStreams)
{
    Streams out;
    ovra::Result result;
    ovra::Info info = pageInfo(width, int32_t(lines.size()), fiveStreams);
    LineFeed feed{&lines, 0};
    info.set_result(&result);
    info.set_callbacks(feedLine, nullptr, nullptr, &feed);
    ovra::CoreEnc enc(info);
    EXPECT_TRUE(enc.ok());
    void* users[OVRA2_STREAMS] = {&out[0], &out[1], &out[2], &out[3], &out[4]};
    enc.set_code_callbacks(keepCode, users);
    enc.reset();
    for (size_t y = 0; y < lines.size(); ++y)
        EXPECT_GE(enc.encode_line(-1, nullptr), 0);
    EXPECT_GE(enc.terminate(ovra::MARKER_EOI, false), 0);
    EXPECT_EQ(result.code, -1);
    return out;
}

struct CodeFeed {
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

inline int32_t feedCode(uint8_t* buffer, int32_t length, void* user)
{
    auto* f = static_cast<CodeFeed*>(user);
    const size_t n = std::min(size_t(length), f->bytes->size() - f->pos);
    if (n > 0)
        std::memcpy(buffer, f->bytes->data() + f->pos, n);
    f->pos += n;
    return int32_t(n);
}

inline int32_t keepLine(uint8_t* buffer, int32_t length, void* user)
{
    static_cast<Lines*>(user)->emplace_back(buffer, buffer + length);
    return length;
}

// The image in the streams; false when it does not decode to height lines and EOI.
inline bool decodeLines(const Streams& in, int32_t width, int32_t height, bool fiveStreams, Lines& lines)
{
    ovra::Result result;
    ovra::Info info = pageInfo(width, height, fiveStreams);
    info.set_result(&result);
    info.set_callbacks(nullptr, nullptr, keepLine, &lines);
    ovra::CoreDec dec(info);
    if (!dec.ok())
        return false;
    CodeFeed feeds[OVRA2_STREAMS];
    void* users[OVRA2_STREAMS];
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i) {
        feeds[i] = CodeFeed{&in[size_t(i)], 0};
        users[i] = &feeds[i];
    }
    dec.set_code_callbacks(feedCode, users);
    dec.reset();
    lines.clear();
    for (int32_t y = 0; y < height; ++y)
        if (dec.decode_line() < 0 || result.failed())
            return false;
    return dec.terminate() >= 0 && !result.failed();
}

// ---------------------------------------------------------------------------------------------
// The caller's side

struct MemStream {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    int32_t calls = 0;
};

inline int32_t readMem(uint8_t* buffer, int32_t count, void* record, void*)
{
    auto* s = static_cast<MemStream*>(record);
    ++s->calls;
    const size_t n = std::min(size_t(count), s->bytes.size() - s->pos);
    if (n > 0)
        std::memcpy(buffer, s->bytes.data() + s->pos, n);
    s->pos += n;
    return int32_t(n);
}

inline int32_t writeMem(const uint8_t* data, int32_t count, void* record)
{
    auto* s = static_cast<MemStream*>(record);
    ++s->calls;
    s->bytes.insert(s->bytes.end(), data, data + count);
    return count;
}

// Requests rounded up to 8 bytes, null once the area is exhausted; nothing is given back.
struct BumpArena {
    std::vector<uint64_t> block;
    size_t used = 0;
    int32_t requests = 0;
    explicit BumpArena(int32_t bytes) : block(size_t(bytes + 7) / 8) {}
    static void* alloc(int32_t size, void* user)
    {
        auto* a = static_cast<BumpArena*>(user);
        const size_t rounded = (size_t(size) + 7) / 8 * 8;
        if (size < 0 || a->used + rounded > a->block.size() * 8)
            return nullptr;
        void* p = reinterpret_cast<uint8_t*>(a->block.data()) + a->used;
        a->used += rounded;
        ++a->requests;
        return p;
    }
    static void release(void*, void*) {}
};

// One stream set: five streams and the table of them the session takes.
struct StreamSet {
    MemStream streams[OVRA2_STREAMS];
    void* records[OVRA2_STREAMS];
    void* const* tables[OVRA2_CANDIDATES];
    StreamSet()
    {
        for (int32_t i = 0; i < OVRA2_STREAMS; ++i)
            records[i] = &streams[i];
        for (auto& t : tables)
            t = records;
    }
    StreamSet(const StreamSet&) = delete;
    void load(const Streams& s)
    {
        for (int32_t i = 0; i < OVRA2_STREAMS; ++i)
            streams[i] = MemStream{s[size_t(i)], 0, 0};
    }
    Streams bytes() const
    {
        Streams s;
        for (int32_t i = 0; i < OVRA2_STREAMS; ++i)
            s[size_t(i)] = streams[i].bytes;
        return s;
    }
    int64_t size() const
    {
        int64_t n = 0;
        for (const MemStream& s : streams)
            n += int64_t(s.bytes.size());
        return n;
    }
    // Input: read again from the start; output: emptied.
    void rewind()
    {
        for (MemStream& s : streams)
            s.pos = 0;
    }
    void empty()
    {
        for (MemStream& s : streams)
            s = MemStream{};
    }
    int32_t calls() const
    {
        int32_t n = 0;
        for (const MemStream& s : streams)
            n += s.calls;
        return n;
    }
};

inline constexpr int32_t levelTable[OVRA2_CANDIDATES] = {32, 58, 106, 182};

// The Varnel stage's calls, in its order, over sets A (the encoder's page) and B.
struct Caller {
    int32_t width;
    int32_t height;
    int32_t mode;
    BumpArena arena;
    Ovra2Session* session = nullptr;
    StreamSet a;
    StreamSet b;
    StreamSet* input = &a;
    StreamSet* output = &b;

    Caller(int32_t w, int32_t h, int32_t m)
        : width(w), height(h), mode(m), arena(OVRA2_GetWorkSize(w, 4, m) + 65536)
    {
    }
    ~Caller() { OVRA2_DestroySession(session); }

    bool create(int64_t sizeLimit)
    {
        const int64_t input = a.size();
        session = OVRA2_CreateSession(width, height, 4, int32_t(input), mode, BumpArena::alloc, &arena,
                                      BumpArena::release, &arena);
        if (session == nullptr)
            return false;
        OVRA2_SetLineCount(session, height);
        const double ratio = double(width) * double(height) * 4 / double(sizeLimit);
        OVRA2_SetRatio(session, ratio, ratio);
        OVRA2_SetLossyParam(session, 32);
        return true;
    }
    int32_t pass()
    {
        return OVRA2_EncodePage(session, readMem, input->records, writeMem, output->tables, 0);
    }
    // Rewinds the input and empties the output for the next pass.
    void rewind()
    {
        input->rewind();
        output->empty();
    }
    // The output becomes the input; the other set is emptied for the output.
    void exchange()
    {
        std::swap(input, output);
        input->rewind();
        output->empty();
    }
};

// The page in the streams as the session's decoder adapter reads it; false on a failure.
inline bool adapterDecode(const Streams& code, int32_t width, int32_t height, int32_t mode, Lines& lines)
{
    const Ovra2CoderOps* ops = Ovra2CoderOpsOf(mode);
    StreamSet in;
    in.load(code);
    Ovra2DecoderAdapter* d = ops->CreateDecoder(0, nullptr, nullptr, nullptr, nullptr);
    if (d == nullptr)
        return false;
    Ovra2DecoderSetChunk(d, height);
    Ovra2DecoderSetGeometry(d, width, height, 32);
    bool ok = ops->StartDecoderChunk(d, readMem, in.records) == 0;
    lines.assign(size_t(height), std::vector<uint8_t>(size_t(width) * 4));
    for (int32_t y = 0; ok && y < height; ++y)
        ok = ops->DecodeLine(d, lines[size_t(y)].data(), nullptr) == 0;
    ok = ok && ops->EndDecoder(d) == 0;
    ops->DestroyDecoder(d);
    return ok;
}

// What a pass must write: its decoded input run through the lossy kernels group by group, as
// the session lays the lines out (zeroed around the pixels, a zero line above the page, the
// unaltered last line of each group above the next, the last line repeated to fill a group).
// levelBefore: the level in force before the stage's last reset (its bucket width).
inline Lines kernelsOn(const Lines& in, int32_t width, int32_t levelBefore, int32_t level, bool repass)
{
    const int32_t height = int32_t(in.size());
    Ovra2Lossy* st = OVRA2_LossyCreate(width, height, 4, levelBefore, 0, 1, 1, 0, nullptr, nullptr, nullptr, nullptr);
    OVRA2_LossyReset(st, level, 1);
    OVRA2_LossySetMargin(st, 32);
    const size_t stride = size_t(width + 64) * 4;
    std::vector<std::vector<uint8_t>> buf(4, std::vector<uint8_t>(stride, 0));
    uint8_t* rows[4];
    for (int32_t r = 0; r < 4; ++r)
        rows[r] = buf[size_t(r)].data() + 32;
    Lines out;
    const size_t bytes = size_t(width) * 4;
    for (int32_t y0 = 0; y0 < height; y0 += 3) {
        for (int32_t r = 0; r < 3; ++r) {
            const int32_t y = y0 + r < height ? y0 + r : height - 1;
            std::memcpy(rows[r + 1], in[size_t(y)].data(), bytes);
        }
        std::vector<uint8_t> above(rows[3], rows[3] + bytes);
        OVRA2_LossyFilter(st, rows, repass ? 1 : 0);
        for (int32_t r = 0; r < 3 && y0 + r < height; ++r)
            out.emplace_back(rows[r + 1], rows[r + 1] + bytes);
        std::memcpy(rows[0], above.data(), bytes);
    }
    OVRA2_LossyDestroy(st);
    return out;
}

}
