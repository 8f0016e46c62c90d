#include "util_Gray.h"

#include <cstddef>

int util_RgbToGray(const BYTE* source, BYTE* out, LONG width, LONG height)
{
    if (source == nullptr || out == nullptr || width < 0 || height < 0)
        return -1;
    // The weights add up to 256, so three equal bytes come out unchanged: no test is needed.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < pixels; ++i) {
        const BYTE* p = source + 3 * i;
        out[i] = static_cast<BYTE>(((unsigned{p[0]} + p[2]) * 85 + unsigned{p[1]} * 86) >> 8);
    }
    return 0;
}
