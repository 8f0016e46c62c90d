// Reproducible pixel bytes for the image tests and benchmarks.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

// n bytes from a Mersenne twister with the seed; with levels below 256, only the multiples of
// 256 / levels below levels x (256 / levels).
inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed, int levels = 256)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> b(n);
    for (uint8_t& v : b)
        v = static_cast<uint8_t>(random() % uint32_t(levels) * uint32_t(256 / levels));
    return b;
}
