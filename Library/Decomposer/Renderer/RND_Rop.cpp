#include "RND_Rop.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

// The code's truth table as a sum of its minterms; with the code a constant the compiler
// folds it into the code's own bitwise expression.
template <uint32_t Code>
constexpr uint32_t Ternary(uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t r = 0;
    if constexpr ((Code & 0x01) != 0) r |= ~p & ~s & ~d;
    if constexpr ((Code & 0x02) != 0) r |= ~p & ~s & d;
    if constexpr ((Code & 0x04) != 0) r |= ~p & s & ~d;
    if constexpr ((Code & 0x08) != 0) r |= ~p & s & d;
    if constexpr ((Code & 0x10) != 0) r |= p & ~s & ~d;
    if constexpr ((Code & 0x20) != 0) r |= p & ~s & d;
    if constexpr ((Code & 0x40) != 0) r |= p & s & ~d;
    if constexpr ((Code & 0x80) != 0) r |= p & s & d;
    return r;
}

template <uint32_t Code>
constexpr uint32_t Binary(uint32_t s, uint32_t d)
{
    // A two-operand code is the three-operand code that ignores P.
    return Ternary<(Code & 0x0F) | ((Code & 0x0F) << 4)>(0, s, d);
}

// Words a block: a loop of a count the compiler knows becomes vector operations at -O2, where
// one of a count it learns at run time stays a word at a time.
constexpr int32_t kBlock = 8;

using Rop2Loop = void (*)(uint32_t*, const uint32_t*, int32_t);
using Rop2ConstantLoop = void (*)(uint32_t*, uint32_t, int32_t);
using Rop3Loop = void (*)(uint32_t*, const uint32_t*, const uint32_t*, int32_t);

template <uint32_t Code>
void Rop2Loop_(uint32_t* d, const uint32_t* s, int32_t n)
{
    int32_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        // A block is read whole before it is written (d does not overlap s).
        uint32_t sv[kBlock];
        uint32_t dv[kBlock];
        for (int32_t k = 0; k < kBlock; ++k) {
            sv[k] = s[i + k];
            dv[k] = d[i + k];
        }
        for (int32_t k = 0; k < kBlock; ++k)
            d[i + k] = Binary<Code>(sv[k], dv[k]);
    }
    for (; i < n; ++i)
        d[i] = Binary<Code>(s[i], d[i]);
}

template <uint32_t Code>
void Rop2ConstantLoop_(uint32_t* d, uint32_t s, int32_t n)
{
    int32_t i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int32_t k = 0; k < kBlock; ++k)
            d[i + k] = Binary<Code>(s, d[i + k]);
    for (; i < n; ++i)
        d[i] = Binary<Code>(s, d[i]);
}

template <uint32_t Code>
void Rop3Loop_(uint32_t* d, const uint32_t* s, const uint32_t* p, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        d[i] = Ternary<Code>(p[i], s[i], d[i]);
}

template <std::size_t... Codes>
constexpr std::array<Rop2Loop, sizeof...(Codes)> Rop2Table(std::index_sequence<Codes...>)
{
    return {Rop2Loop_<Codes>...};
}

template <std::size_t... Codes>
constexpr std::array<Rop2ConstantLoop, sizeof...(Codes)> Rop2ConstantTable(std::index_sequence<Codes...>)
{
    return {Rop2ConstantLoop_<Codes>...};
}

template <std::size_t... Codes>
constexpr std::array<Rop3Loop, sizeof...(Codes)> Rop3Table(std::index_sequence<Codes...>)
{
    return {Rop3Loop_<Codes>...};
}

constexpr auto kRop2 = Rop2Table(std::make_index_sequence<16>{});
constexpr auto kRop2Constant = Rop2ConstantTable(std::make_index_sequence<16>{});
constexpr auto kRop3 = Rop3Table(std::make_index_sequence<256>{});

}  // namespace

void RND_Rop2(uint32_t code, uint32_t* d, const uint32_t* s, int32_t count)
{
    if (!RND_Rop2LeavesDestination(code))
        kRop2[code](d, s, count);
}

void RND_Rop2Constant(uint32_t code, uint32_t* d, uint32_t s, int32_t count)
{
    if (!RND_Rop2LeavesDestination(code))
        kRop2Constant[code](d, s, count);
}

void RND_Rop3(uint32_t code, uint32_t* d, const uint32_t* s, const uint32_t* p, int32_t count)
{
    kRop3[code & 0xFF](d, s, p, count);
}
