// A target's fixed set-up (its model, its printer, its libraries) failing is the harness's fault,
// not the input's: the run stops loudly instead of passing every input untried.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzSetupFailed(const char* what)
{
    std::fprintf(stderr, "fuzz set-up failed: %s\n", what);
    std::abort();
}

// Writes a target's input whole as the file it reads; false when it could not be.
inline bool FuzzWriteInput(const char* path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}
