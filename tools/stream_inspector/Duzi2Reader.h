// A reader of DUZI2 pages, for the stream inspector and the tests, written from the record
// formats of the DUZI2 stream (token, token pair, pattern), not from our coder: it gives back the
// records a page holds with the coded bytes of their pixel values.
#pragma once
#include <cstddef>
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

// The length of the one-stream page of so many pixels at the start of bytes: its records up to
// the one that fills the page; 0 when they do not parse or the bytes end first.
size_t Duzi2PageLength(const std::string& bytes, int32_t components, int64_t pixels);
