// Raster operations on whole 32-bit words: every bit of the result is looked up in the code
// with the matching bits of the destination D, the source S and, for three-operand codes, the
// pattern P. The code is looked up once per call; each code has a loop of its own.
#pragma once
#include <cstdint>

// Two-operand codes 0..15: result bit = code bit (2 s + d). Codes of 16 or more leave D.
inline bool RND_Rop2LeavesDestination(uint32_t code)
{
    return code >= 16;
}
// One word of a two-operand code, with no call: rows kept as runs combine a run at a time.
inline uint32_t RND_Rop2Word(uint32_t code, uint32_t s, uint32_t d)
{
    if (RND_Rop2LeavesDestination(code))
        return d;
    auto where = [code](uint32_t bit) { return 0u - ((code >> bit) & 1u); };
    return (where(0) & ~s & ~d) | (where(1) & ~s & d) | (where(2) & s & ~d) | (where(3) & s & d);
}
// d does not overlap s or p.
void RND_Rop2(uint32_t code, uint32_t* d, const uint32_t* s, int32_t count);
void RND_Rop2Constant(uint32_t code, uint32_t* d, uint32_t s, int32_t count);
// Three-operand codes 0..255 (low 8 bits of code): result bit = code bit (4 p + 2 s + d).
void RND_Rop3(uint32_t code, uint32_t* d, const uint32_t* s, const uint32_t* p, int32_t count);
