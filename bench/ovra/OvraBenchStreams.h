// Code and image callbacks of the OVRA benchmarks: a discarding sink and a memory stream.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ovrabench {

// Discard reports every byte as taken without storing it; Memory appends what is written and reads
// it back from pos, which its user rewinds.
struct Discard {
    static int32_t out(uint8_t*, int32_t length, void*) { return length; }
};

struct Memory {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    static int32_t out(uint8_t* b, int32_t length, void* user)
    {
        Memory* m = static_cast<Memory*>(user);
        m->bytes.insert(m->bytes.end(), b, b + length);
        return length;
    }
    static int32_t in(uint8_t* b, int32_t length, void* user)
    {
        Memory* m = static_cast<Memory*>(user);
        // Cut to the bytes left: with 10 left, a request for 16 returns 10, the next 0.
        size_t n = std::min(size_t(length), m->bytes.size() - m->pos);
        std::memcpy(b, m->bytes.data() + m->pos, n);
        m->pos += n;
        return int32_t(n);
    }
};

}
