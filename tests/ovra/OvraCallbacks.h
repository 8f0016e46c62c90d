// Memory callbacks for the codec tests: a sink that records what callback_out hands over (and
// each call's length), a source that hands out fixed bytes in chunks of a chosen size.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "OVRA_Info.h"

namespace ovratest {

// An allocator that refuses call number refuseAt (counting from 0) and, unless onlyOnce, every
// call after it; live is how many of its blocks are held.
struct RefusingAllocator {
    int32_t refuseAt = 0;
    bool onlyOnce = false;
    int32_t calls = 0;
    int32_t live = 0;
    bool refused() const { return calls > refuseAt; }
    static void* alloc(int32_t size, void* user)
    {
        auto* a = static_cast<RefusingAllocator*>(user);
        const int32_t call = a->calls++;
        if (call == a->refuseAt || (call > a->refuseAt && !a->onlyOnce))
            return nullptr;
        ++a->live;
        return std::calloc(1, size_t(size));
    }
    static void release(void* block, void* user)
    {
        if (block != nullptr)
            --static_cast<RefusingAllocator*>(user)->live;
        std::free(block);
    }
};

struct Sink {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> calls;
    int32_t answer = -2; // -2: take all; else the count to answer
};

inline int32_t sinkOut(uint8_t* buffer, int32_t length, void* user)
{
    Sink* s = static_cast<Sink*>(user);
    s->calls.push_back(length);
    s->bytes.insert(s->bytes.end(), buffer, buffer + length);
    return s->answer == -2 ? length : s->answer;
}

struct Source {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    int32_t chunk = 1 << 30; // most bytes per call
    int32_t answer = -2;     // -2: the bytes delivered; else a false count to answer
    std::vector<int32_t> asked;
};

inline int32_t sourceIn(uint8_t* buffer, int32_t length, void* user)
{
    Source* s = static_cast<Source*>(user);
    s->asked.push_back(length);
    size_t n = std::min<size_t>({size_t(length), size_t(s->chunk), s->bytes.size() - s->pos});
    std::copy(s->bytes.begin() + long(s->pos), s->bytes.begin() + long(s->pos + n), buffer);
    s->pos += n;
    return s->answer == -2 ? int32_t(n) : s->answer;
}

// "1011 0" -> the bits, spaces ignored, then the stream's padding 1-bits to a byte.
inline std::vector<uint8_t> bytesOf(const std::string& bits)
{
    std::vector<uint8_t> out;
    int32_t n = 0;
    uint32_t acc = 0;
    for (char c : bits) {
        if (c != '0' && c != '1')
            continue;
        acc = acc << 1 | uint32_t(c - '0');
        if (++n == 8) {
            out.push_back(uint8_t(acc));
            n = 0;
            acc = 0;
        }
    }
    if (n)
        out.push_back(uint8_t(acc << (8 - n) | ((1u << (8 - n)) - 1)));
    return out;
}

}
