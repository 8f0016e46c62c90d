/*
 * Converts byte strings and wide texts to and from a scrambled base64 form. Encoding scrambles
 * into a temporary block and then base64-encodes it; decoding runs the steps in reverse and uses
 * the same dma_ScrambleBytes call to undo the scrambling. util_ScrambleText wraps both for wide
 * texts by converting to bytes first and back to wide characters last.
 */
#include "util_Scramble.h"

#include "DMA_Text.h"
#include "Memory.h"
#include "ui_Base64.h"
#include "util_CodePage.h"

LONG util_Base64EncodedSize(LONG n)
{
    if (n < 0)
        return -10;
    // Four characters for each started group of three bytes, plus a terminator: 5 bytes give 7 / 3
    // = 2 groups, so 9. Widening first keeps n + 2 from overflowing.
    return LONG((LONGLONG(n) + 2) / 3 * 4 + 1);
}

LONG util_ScrambleEncode(const BYTE* bytes, LONG n, char* out, LONG* length, LONG capacity)
{
    if (n < 0)
        return -2;
    // The extra byte means that n = 0 still asks for a real block.
    BYTE* scrambled = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(n) + 1));
    if (scrambled == nullptr)
        return -10;
    LONG written = 0;
    LONG result = dma_ScrambleBytes(bytes, n, scrambled, &written, n + 1);
    if (result == 0)
        result = dma_Base64Encode(scrambled, n, out, length, capacity);
    GlobalFree(scrambled);
    return result;
}

LONG util_DecodeUnscramble(const char* text, LONG n, BYTE* out, LONG* length, LONG capacity)
{
    if (n < 0)
        return -2;
    BYTE* decoded = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(n) + 1));
    if (decoded == nullptr)
        return -10;
    LONG count = 0;
    LONG result = b64_Decode(text, n, decoded, &count, n + 1);
    // The decoded count is passed on, not n, because base64 text is longer than the bytes it
    // holds.
    if (result == 0)
        result = dma_ScrambleBytes(decoded, count, out, length, capacity);
    GlobalFree(decoded);
    return result;
}

int util_ScrambleText(int mode, LPCWSTR text, LPWSTR* out)
{
    if (text == nullptr || text[0] == 0 || out == nullptr)
        return 0;
    *out = nullptr;
    LPSTR bytes = nullptr;
    LONG n = 0;
    if (!util_WideToMultiByte(text, &bytes, &n, 0))
        return 0;
    // Revealing needs three bytes for each four characters plus a terminator: 8 characters give a
    // capacity of 7.
    const LONG capacity = mode == 1 ? util_Base64EncodedSize(n) : n / 4 * 3 + 1;
    char* result = capacity > 0 ? static_cast<char*>(GlobalAlloc(GPTR, SIZE_T(capacity))) : nullptr;
    LONG length = 0;
    int ok = 0;
    if (result != nullptr) {
        const LONG status = mode == 1 ? util_ScrambleEncode(reinterpret_cast<const BYTE*>(bytes), n, result, &length, capacity)
                                      : util_DecodeUnscramble(bytes, n, reinterpret_cast<BYTE*>(result), &length, capacity);
        LONG count = 0;
        // The buffer is zeroed and one byte longer than any result, so it stays terminated.
        if (status == 0 && length < capacity)
            ok = util_MultiByteToWide(result, out, &count, 0);
    }
    // Both temporary blocks are released on success and failure alike; only *out goes to the
    // caller.
    GlobalFree(result);
    GlobalFree(bytes);
    return ok;
}
