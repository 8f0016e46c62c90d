// Every table and number is one row below; a later table is one more row. What each row
// holds, and why, is listed in docs/architecture.md.
#include "RES_Resource.h"

#include <array>
#include <cstddef>

namespace {

struct BufferRow {
    int32_t code;
    int32_t table;
    const uint8_t* bytes;
    size_t size;
};

struct NumberRow {
    int32_t code;
    int32_t id;
    int32_t number;
};

template <size_t N>
constexpr std::array<uint8_t, N> ramps()
{
    std::array<uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i)
        bytes[i] = static_cast<uint8_t>(i % 256);
    return bytes;
}

// Colour curves (code 103): four output curves (table 4000) and gray curve 0 (table 4500),
// all identities, so that colour conversion changes nothing until a model asks for more.
constexpr auto kOutputCurves = ramps<1024>();
constexpr auto kGrayCurve = ramps<256>();

constexpr BufferRow kBuffers[] = {
    {103, 4000, kOutputCurves.data(), kOutputCurves.size()},
    {103, 4500, kGrayCurve.data(), kGrayCurve.size()},
};

constexpr std::array<NumberRow, 0> kNumbers{};

}  // namespace

const void* RES_GetBuffer(int32_t code, int32_t table, int32_t, void*)
{
    for (const BufferRow& row : kBuffers)
        if (row.code == code && row.table == table)
            return row.bytes;
    return nullptr;
}

int32_t RES_GetNumber(int32_t code, int32_t id)
{
    for (const NumberRow& row : kNumbers)
        if (row.code == code && row.id == id)
            return row.number;
    return 0;
}
