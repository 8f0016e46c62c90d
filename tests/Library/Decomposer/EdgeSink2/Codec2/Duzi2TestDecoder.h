// A reader of DUZI2 pages written for the tests from the record formats of the DUZI2 stream
// (token, token pair, pattern), not from our coder: it gives back the records a page holds with
// the coded bytes of their pixel values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Duzi2Record {
    enum Kind { token, pair, pattern } kind = token;
    int32_t kind1 = 0;   // token: kind; pair: first kind; pattern: code
    int32_t length1 = 0; // token: length; pair: first length; pattern: total
    int32_t kind2 = 0;
    int32_t length2 = 0;
    std::vector<uint32_t> values; // each value's coded bytes, first in the low byte

    bool operator==(const Duzi2Record&) const = default;
};

enum class Duzi2Layout {
    pixel,  // heads and values on stream 0
    plane,  // heads on every stream, byte k of the values on stream k
    symbol, // heads on stream 0, byte k of the values on stream 1 + k
};

// components: coded bytes per value. False with a reason when the streams do not parse or do
// not agree.
bool Duzi2Decode(const std::vector<std::string>& streams, Duzi2Layout layout, int32_t components,
                 std::vector<Duzi2Record>& records, std::string& error);
