// Driving the cores in the tests: images as source lines, encoding into five recorded streams,
// decoding recorded streams back into source lines, and test images of several kinds.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "OVRA_Core.h"
#include "OvraCallbacks.h"

namespace ovratest {

using Lines = std::vector<std::vector<uint8_t>>;

struct LineSource {
    const Lines* lines = nullptr;
    size_t next = 0;
};

inline int32_t lineIn(uint8_t* buffer, int32_t length, void* user)
{
    LineSource* s = static_cast<LineSource*>(user);
    if (s->next >= s->lines->size())
        return 0;
    const std::vector<uint8_t>& line = (*s->lines)[s->next++];
    if (int32_t(line.size()) != length)
        return -1;
    std::memcpy(buffer, line.data(), line.size());
    return length;
}

struct LineSink {
    Lines lines;
};

inline int32_t lineOut(uint8_t* buffer, int32_t length, void* user)
{
    static_cast<LineSink*>(user)->lines.emplace_back(buffer, buffer + length);
    return length;
}

struct Coded {
    std::vector<uint8_t> streams[ovra::STREAMS];
    int32_t total = -1;
};

// A grey 8-bit record with the defaults of the parameter record.
inline ovra::Info greyInfo(int32_t width)
{
    ovra::Info info;
    info.set_image(width, 1, 8);
    return info;
}

// Codes every line plainly (or with markers[y] when given) and terminates with EOI.
inline Coded encodeLines(ovra::Info info, const Lines& lines, ovra::Result& result,
                         const std::vector<int32_t>& markers = {}, int32_t end = ovra::MARKER_EOI)
{
    Coded coded;
    LineSource source{&lines};
    Sink sinks[ovra::STREAMS];
    void* users[ovra::STREAMS];
    for (int32_t s = 0; s < ovra::STREAMS; ++s)
        users[s] = &sinks[s];
    info.set_result(&result);
    info.set_callbacks(lineIn, nullptr, nullptr, &source);
    ovra::CoreEnc enc(info);
    if (!enc.ok()) {
        ADD_FAILURE() << "encoder not made: " << result.code;
        return coded;
    }
    enc.set_code_callbacks(sinkOut, users);
    enc.reset();
    uint8_t fill = 0x5A;
    for (size_t y = 0; y < lines.size();) {
        int32_t marker = y < markers.size() ? markers[y] : -1;
        if (enc.encode_line(marker, &fill) < 0) {
            ADD_FAILURE() << "line " << y << " failed: " << result.code;
            return coded;
        }
        // A CPY or FIL line stands for lines the caller does not pass.
        if (marker == ovra::MARKER_CPY || marker == ovra::MARKER_FIL)
            source.next += size_t(info.bprm.v_sampling);
        y = source.next;
    }
    coded.total = enc.terminate(end, false);
    for (int32_t s = 0; s < ovra::STREAMS; ++s)
        coded.streams[s] = sinks[s].bytes;
    return coded;
}

// Decodes height lines and terminates; the lines, empty when a call fails.
inline Lines decodeLines(ovra::Info info, const Coded& coded, int32_t height, ovra::Result& result,
                         int32_t* terminated = nullptr, bool terminate = true)
{
    Source sources[ovra::STREAMS];
    void* users[ovra::STREAMS];
    for (int32_t s = 0; s < ovra::STREAMS; ++s) {
        sources[s].bytes = coded.streams[s];
        users[s] = &sources[s];
    }
    LineSink sink;
    info.set_result(&result);
    info.set_callbacks(nullptr, nullptr, lineOut, &sink);
    ovra::CoreDec dec(info);
    if (!dec.ok()) {
        ADD_FAILURE() << "decoder not made: " << result.code;
        return {};
    }
    dec.set_code_callbacks(sourceIn, users);
    dec.reset();
    for (int32_t y = 0; y < height; ++y) {
        int32_t r = dec.decode_line();
        if (r < 0 || (r == 0 && result.code == ovra::DEC_EARLY_EOI))
            return {};
    }
    if (!terminate)
        return sink.lines;
    int32_t end = dec.terminate();
    if (terminated)
        *terminated = end;
    if (end < 0)
        return {};
    return sink.lines;
}

// An encoder reading lines from memory, every code stream into one sink, reset and ready.
struct EncoderRig {
    EncoderRig(ovra::Info info, const Lines& lines) : source{&lines}
    {
        void* users[ovra::STREAMS] = {&sink, &sink, &sink, &sink, &sink};
        info.set_result(&result);
        info.set_callbacks(lineIn, nullptr, nullptr, &source);
        enc = std::make_unique<ovra::CoreEnc>(info);
        if (!enc->ok())
            return;
        enc->set_code_callbacks(sinkOut, users);
        enc->reset();
    }
    EncoderRig(const EncoderRig&) = delete;
    EncoderRig& operator=(const EncoderRig&) = delete;

    LineSource source;
    Sink sink;
    ovra::Result result;
    std::unique_ptr<ovra::CoreEnc> enc;
};

// A decoder reading one code stream from bytes (every stream slot names it), reset and ready.
struct DecoderRig {
    DecoderRig(ovra::Info info, const std::vector<uint8_t>& bytes)
    {
        source.bytes = bytes;
        void* users[ovra::STREAMS] = {&source, &source, &source, &source, &source};
        info.set_result(&result);
        info.set_callbacks(nullptr, nullptr, lineOut, &sink);
        dec = std::make_unique<ovra::CoreDec>(info);
        if (!dec->ok())
            return;
        dec->set_code_callbacks(sourceIn, users);
        dec->reset();
    }
    DecoderRig(const DecoderRig&) = delete;
    DecoderRig& operator=(const DecoderRig&) = delete;

    Source source;
    LineSink sink;
    ovra::Result result;
    std::unique_ptr<ovra::CoreDec> dec;
};

enum class Kind { Flat, Text, Noisy, Mixed };

inline const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Flat: return "flat";
    case Kind::Text: return "text";
    case Kind::Noisy: return "noisy";
    default: return "mixed";
    }
}

// Lines of lineBytes bytes: flat areas, text-like strokes on paper, noise, or all three side by
// side with repeated lines.
inline Lines makeImage(Kind kind, int32_t lineBytes, int32_t height, uint32_t seed)
{
    std::mt19937 rng(seed);
    Lines lines(size_t(height), std::vector<uint8_t>(size_t(lineBytes), 0));
    for (int32_t y = 0; y < height; ++y) {
        std::vector<uint8_t>& l = lines[size_t(y)];
        switch (kind) {
        case Kind::Flat: std::fill(l.begin(), l.end(), uint8_t(y / 5 * 40)); break;
        case Kind::Noisy:
            for (uint8_t& b : l)
                b = uint8_t(rng());
            break;
        case Kind::Text:
            if (y > 0 && rng() % 3 == 0) {
                l = lines[size_t(y - 1)];
                break;
            }
            std::fill(l.begin(), l.end(), uint8_t(0));
            for (int32_t x = 0; x < lineBytes; x += 1 + int32_t(rng() % 9))
                l[size_t(x)] = rng() % 2 ? 255 : uint8_t(rng());
            break;
        case Kind::Mixed: {
            if (y % 7 == 3) {
                l = lines[size_t(y - 1)];
                break;
            }
            int32_t third = lineBytes / 3;
            for (int32_t x = 0; x < lineBytes; ++x) {
                if (x < third)
                    l[size_t(x)] = uint8_t(x * 3 + y + int32_t(rng() % 5));
                else if (x < 2 * third)
                    l[size_t(x)] = rng() % 7 == 0 ? 0 : 255;
                else
                    l[size_t(x)] = 128;
            }
            break;
        }
        }
    }
    return lines;
}

// The tag byte of every pixel held to its bits, so that it comes back whole.
inline void maskTags(Lines& lines, const ovra::Info& info)
{
    if (!info.tag_bits)
        return;
    const int32_t pixel = info.source_pixel_bytes();
    const int32_t at = info.tag_position == 1 ? 0 : pixel - 1;
    for (auto& l : lines)
        for (size_t i = size_t(at); i < l.size(); i += size_t(pixel))
            l[i] &= uint8_t((1 << info.tag_bits) - 1);
}

}
