// A reader of OVRA2 pages, for the stream inspector and the tests, written from the OVRA codec's
// own description of its code tables (order tables 1 and 2, run table 1, error table 1, marker
// table 5, tag tables), typed here again rather than taken from the production rows: a wrong
// entry on either side cannot pass both. It gives back the coder calls a page was made of.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Ovra2Call {
    enum Kind { run, literal, switchTable } kind = run;
    int32_t code = 0;   // run: the run code
    int32_t length = 0; // run: its length
    std::array<uint8_t, 4> diffs{}; // literal: the coded components' differences, in component order
    int32_t components = 0;         // how many of them
    int32_t attr = 0;           // literal: the attribute difference (0 when none is coded)

    static Ovra2Call of(Kind kind)
    {
        Ovra2Call call;
        call.kind = kind;
        return call;
    }
    bool operator==(const Ovra2Call&) const = default;
};

enum class Ovra2Layout {
    pixel,  // everything on stream 0
    plane,  // stream k: the whole symbol sequence and component k
    symbol, // stream 0: symbols, runs, attributes; stream 1 + k: component k
};

enum class Ovra2AttrForm { none, tag2, tag3, diffFirst, diffLast };

struct Ovra2Shape {
    Ovra2Layout layout;
    int32_t components; // coded components of a literal
    Ovra2AttrForm attr;
};

// Reads the page's streams back into calls; false with a reason when they do not parse,
// do not end with the end marker and 1-bit padding, or disagree with one another.
bool Ovra2Decode(const std::vector<std::string>& streams, const Ovra2Shape& shape, std::vector<Ovra2Call>& calls,
                 std::string& error);

std::string Ovra2Describe(const Ovra2Call& call);

// The length of the one-stream page at the start of bytes, up to the byte that holds its end
// marker; 0 when it does not parse.
size_t Ovra2PageLength(const std::string& bytes, int32_t components);
