// ICC profiles made byte by byte (version 2 layout, big-endian), for the profile reader's
// tests: a 128-byte header, the tag count, the tag table, then the tag data 4-byte aligned.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace icc {

using Bytes = std::vector<uint8_t>;

// Overwrites four bytes that already exist, most significant first, and never grows b: the caller
// must have sized it to at least at + 4. profile uses it for values known only after their place
// was reserved.
inline void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Keeps only the low 16 bits of v, so append32 can pass its halves straight in, high half first.
inline void append16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

inline void append32(Bytes& b, uint32_t v)
{
    append16(b, v >> 16);
    append16(b, v & 0xFFFF);
}

// Reads exactly four characters, so shorter signatures must be padded with spaces, as in "XYZ ".
inline void appendSig(Bytes& b, const char* s)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(s[i]));
}

// The signature needs at least four characters, since profile copies that many. The data starts
// with its own type signature and carries no alignment padding.
struct Tag {
    std::string signature;
    Bytes data;
};

struct Header {
    const char* deviceClass = "mntr";
    const char* colourSpace = "RGB ";
    const char* pcs = "XYZ ";
    const char* magic = "acsp";
};

inline Bytes profile(const Header& h, const std::vector<Tag>& tags)
{
    Bytes b(128, 0);
    for (int i = 0; i < 4; ++i) {
        b[12 + i] = static_cast<uint8_t>(h.deviceClass[i]);
        b[16 + i] = static_cast<uint8_t>(h.colourSpace[i]);
        b[20 + i] = static_cast<uint8_t>(h.pcs[i]);
        b[36 + i] = static_cast<uint8_t>(h.magic[i]);
    }
    b[8] = 2;  // version 2.1
    b[9] = 0x10;
    append32(b, static_cast<uint32_t>(tags.size()));
    const size_t tableAt = b.size();
    // The whole table is reserved before any data, so b.size() is the final offset of each tag as
    // it is placed. With two tags the table starts at 132 and the first data at 156.
    b.resize(tableAt + 12 * tags.size(), 0);
    for (size_t t = 0; t < tags.size(); ++t) {
        // Padding goes in before a tag and is not counted in its size. A one-entry curve is 14
        // bytes: placed at 156 it ends at 170, and the next tag starts at 172.
        while (b.size() % 4 != 0)
            b.push_back(0);
        for (int i = 0; i < 4; ++i)
            b[tableAt + 12 * t + i] = static_cast<uint8_t>(tags[t].signature[i]);
        put32(b, tableAt + 12 * t + 4, static_cast<uint32_t>(b.size()));
        put32(b, tableAt + 12 * t + 8, static_cast<uint32_t>(tags[t].data.size()));
        b.insert(b.end(), tags[t].data.begin(), tags[t].data.end());
    }
    // The total size can be written only now, once all the tags are in.
    put32(b, 0, static_cast<uint32_t>(b.size()));
    return b;
}

inline Tag curve(const char* signature, const std::vector<uint16_t>& entries)
{
    Tag t{signature, {}};
    appendSig(t.data, "curv");
    append32(t.data, 0);
    append32(t.data, static_cast<uint32_t>(entries.size()));
    for (uint16_t e : entries)
        append16(t.data, e);
    return t;
}

// Rounds halves away from zero, as the cast truncates: -0.5 becomes -32768.5, then -32768, stored
// as 0xFFFF8000. The signed step matters because converting a negative double straight to unsigned
// is undefined.
inline uint32_t s15Fixed16(double v)
{
    return static_cast<uint32_t>(static_cast<int32_t>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)));
}

inline Tag xyz(const char* signature, double x, double y, double z)
{
    Tag t{signature, {}};
    appendSig(t.data, "XYZ ");
    append32(t.data, 0);
    append32(t.data, s15Fixed16(x));
    append32(t.data, s15Fixed16(y));
    append32(t.data, s15Fixed16(z));
    return t;
}

// A three-in, three-out 16-bit table with identity input and output tables of two entries
// and the grid given by f(r, g, b) -> three 16-bit outputs, first input slowest.
template <class F>
inline Tag lut16(int points, F f, int inChannels = 3, int outChannels = 3)
{
    // inChannels and outChannels change only the two count bytes; the tables and the grid are
    // still written for three channels.
    Tag t{"A2B0", {}};
    appendSig(t.data, "mft2");
    append32(t.data, 0);
    t.data.push_back(static_cast<uint8_t>(inChannels));
    t.data.push_back(static_cast<uint8_t>(outChannels));
    t.data.push_back(static_cast<uint8_t>(points));
    t.data.push_back(0);
    const uint32_t identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    for (uint32_t m : identity)
        append32(t.data, m);
    // Entries per input table, then per output table. The 8-bit form has no such counts, its
    // tables being fixed at 256 entries.
    append16(t.data, 2);
    append16(t.data, 2);
    for (int c = 0; c < 3; ++c) {
        append16(t.data, 0);
        append16(t.data, 0xFFFF);
    }
    for (int r = 0; r < points; ++r)
        for (int g = 0; g < points; ++g)
            for (int b = 0; b < points; ++b) {
                uint16_t out[3];
                // f must set all three values, as out starts uninitialised. Two points give 8
                // calls and 48 bytes of grid.
                f(r, g, b, out);
                for (uint16_t v : out)
                    append16(t.data, v);
            }
    for (int c = 0; c < 3; ++c) {
        append16(t.data, 0);
        append16(t.data, 0xFFFF);
    }
    return t;
}

// A three-in, three-out 8-bit table ("mft1") with identity 256-entry input and output tables and
// the grid given by f(r, g, b) -> three bytes, first input slowest.
template <class F>
inline Tag lut8(int points, F f)
{
    Tag t{"A2B0", {}};
    appendSig(t.data, "mft1");
    append32(t.data, 0);
    t.data.push_back(3);
    t.data.push_back(3);
    t.data.push_back(static_cast<uint8_t>(points));
    t.data.push_back(0);
    const uint32_t identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    for (uint32_t m : identity)
        append32(t.data, m);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            t.data.push_back(static_cast<uint8_t>(i));
    for (int r = 0; r < points; ++r)
        for (int g = 0; g < points; ++g)
            for (int b = 0; b < points; ++b) {
                uint8_t out[3];
                f(r, g, b, out);
                t.data.insert(t.data.end(), out, out + 3);
            }
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            t.data.push_back(static_cast<uint8_t>(i));
    return t;
}

inline bool writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first so that it runs even after a short write; it can also report a failure
    // to flush buffered bytes.
    return std::fclose(f) == 0 && ok;
}

}  // namespace icc
