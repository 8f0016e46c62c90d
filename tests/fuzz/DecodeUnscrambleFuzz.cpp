// libFuzzer target of util_DecodeUnscramble: any bytes as an unterminated text of exactly their
// length; nothing past it may be read.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "util_Scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    char* text = static_cast<char*>(std::malloc(size));
    std::memcpy(text, data, size);
    const LONG capacity = LONG(size) / 4 * 3 + 3;
    BYTE* out = static_cast<BYTE*>(std::malloc(size_t(capacity)));
    LONG length = 0;
    const LONG result = util_DecodeUnscramble(text, LONG(size), out, &length, capacity);
    if (result == 0 && (length <= 0 || length > capacity))
        std::abort();
    std::free(out);
    std::free(text);
    return 0;
}
