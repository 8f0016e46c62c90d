/*
 * Appends bytes and converted text to a caller-owned buffer. Wide text goes through pjl_PutText;
 * ANSI text is copied as it is, or widened first when the output must be UTF-8. Room is checked
 * before anything is written at the end of the buffer, and length moves only afterwards. The text
 * mode is the one piece of shared state and is read anew for each text. The appending functions do
 * not call the filters, so a caller filters a setting text before passing it on.
 */
#include "pjl_Text.h"

#include <atomic>
#include <cstring>

#include "Memory.h"
#include "util_CodePage.h"

namespace {

// Relaxed order is enough, because no other data is published through the mode.
std::atomic<WORD> g_textMode{0};

constexpr char kUel[] = "\x1b%-12345X";
// sizeof counts the terminator too, so 10 - 1 = 9 bytes go out.
static_assert(sizeof kUel - 1 == kPjlUelSize);

// UTF-8 of one text, without allocating: a lone surrogate becomes U+FFFD, as the system's own
// conversion makes it.
DWORD utf8Length(LPCWSTR text, size_t* chars)
{
    DWORD bytes = 0;
    size_t i = 0;
    for (; text[i] != 0; ++i) {
        const char16_t c = text[i];
        // Reading text[i + 1] stays inside the text: text[i] is not 0, so at worst it is the
        // terminator. A lone surrogate falls to the last branch and counts 3 bytes, which is what
        // utf8Encode writes for U+FFFD.
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    *chars = i;
    return bytes;
}

void utf8Encode(LPCWSTR text, size_t chars, BYTE* out)
{
    for (size_t i = 0; i < chars; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < chars && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F
            // 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            *out++ = static_cast<BYTE>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<BYTE>(0xC0 | (c >> 6));
            *out++ = static_cast<BYTE>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = static_cast<BYTE>(0xE0 | (c >> 12));
            *out++ = static_cast<BYTE>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<BYTE>(0x80 | (c & 0x3F));
        } else {
            *out++ = static_cast<BYTE>(0xF0 | (c >> 18));
            *out++ = static_cast<BYTE>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<BYTE>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<BYTE>(0x80 | (c & 0x3F));
        }
    }
}

bool fits(const PjlBuffer* out, DWORD count)
{
    // The subtraction cannot wrap once length <= capacity holds, while length + count could. With
    // capacity 12 and length 10, a count of 3 fails against 2.
    return out->length <= out->capacity && count <= out->capacity - out->length;
}

bool dropped(DWORD c, BOOL quoted)
{
    return c < 0x20 || c == 0x7F || (quoted && c == '"');
}

} // namespace

void pjl_SetTextMode(WORD mode)
{
    g_textMode.store(mode, std::memory_order_relaxed);
}

WORD pjl_GetTextMode()
{
    return g_textMode.load(std::memory_order_relaxed);
}

int pjl_GetLineEnd(LPWSTR out)
{
    out[0] = u'\n';
    out[1] = 0;
    return 1;
}

int pjl_PutBytes(PjlBuffer* out, const void* bytes, DWORD count)
{
    if (!fits(out, count))
        return kPjlTextTooLong;
    // An empty piece may come with a null pointer, which memcpy must not be given.
    if (count != 0)
        std::memcpy(out->data + out->length, bytes, count);
    out->length += count;
    return static_cast<int>(count);
}

int pjl_PutUel(PjlBuffer* out)
{
    return pjl_PutBytes(out, kUel, kPjlUelSize);
}

int pjl_PutText(LPCWSTR text, PjlBuffer* out)
{
    if (text == nullptr)
        return kPjlConversionFailed;
    if (pjl_GetTextMode() == 1) {
        size_t chars = 0;
        // This count must agree with what utf8Encode writes, since the encoder itself checks no
        // bounds.
        const DWORD bytes = utf8Length(text, &chars);
        if (!fits(out, bytes))
            return kPjlTextTooLong;
        utf8Encode(text, chars, out->data + out->length);
        out->length += bytes;
        return static_cast<int>(bytes);
    }
    LPSTR ansi = util_WideToCodePageAlloc(0, text);
    if (ansi == nullptr)
        return kPjlConversionFailed;
    const int result = pjl_PutBytes(out, ansi, static_cast<DWORD>(std::strlen(ansi)));
    GlobalFree(ansi);
    return result;
}

int pjl_PutAnsiText(LPCSTR text, PjlBuffer* out)
{
    if (text == nullptr)
        return kPjlConversionFailed;
    size_t length = 0;
    bool ascii = true;
    for (; text[length] != 0; ++length)
        ascii = ascii && static_cast<BYTE>(text[length]) < 0x80;
    // ASCII bytes are already valid UTF-8, and outside mode 1 the ANSI bytes are the wanted
    // output.
    if (pjl_GetTextMode() != 1 || ascii)
        return pjl_PutBytes(out, text, static_cast<DWORD>(length));
    // Every byte of an ANSI text is at most one character.
    constexpr size_t kStackChars = 1024;
    WCHAR local[kStackChars];
    const size_t needed = length + 1;
    LPWSTR wide = needed <= kStackChars ? local : static_cast<LPWSTR>(GlobalAlloc(GPTR, needed * sizeof(WCHAR)));
    if (wide == nullptr)
        return kPjlConversionFailed;
    util_MultiByteToWideCp(0, wide, text, static_cast<int>(needed));
    const int result = pjl_PutText(wide, out);
    if (wide != local)
        GlobalFree(wide);
    return result;
}

int pjl_PutKeyValue(LPCWSTR key, LPCWSTR value, PjlBuffer* out)
{
    // A pair goes in whole or not at all: if the key adds 5 bytes at 20 and the value fails,
    // length returns to 20 and the next piece overwrites the key.
    const DWORD start = out->length;
    const int a = pjl_PutText(key, out);
    const int b = a < 0 ? a : pjl_PutText(value, out);
    if (b < 0) {
        out->length = start;
        return b;
    }
    return a + b;
}

bool pjl_WideToAnsi(LPCWSTR text, LPSTR out, size_t outBytes)
{
    if (text == nullptr || out == nullptr || outBytes == 0)
        return false;
    size_t i = 0;
    // One byte is kept for the terminator. "ABC" fits 4 bytes here; with 3 the loop stops at C,
    // and the full conversion starts again from the first character.
    for (; text[i] != 0 && text[i] < 0x80 && i + 1 < outBytes; ++i)
        out[i] = static_cast<char>(text[i]);
    if (text[i] == 0) {
        out[i] = 0;
        return true;
    }
    const int size = outBytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(outBytes);
    return util_WideToCodePage(0, text, out, size) > 0;
}

size_t pjl_FilterText(LPWSTR text, BOOL quoted)
{
    if (text == nullptr)
        return 0;
    // kept never passes i, so no character is overwritten before it is read.
    size_t kept = 0;
    for (size_t i = 0; text[i] != 0; ++i)
        if (!dropped(text[i], quoted))
            text[kept++] = text[i];
    text[kept] = 0;
    return kept;
}

size_t pjl_FilterAnsiText(LPSTR text, BOOL quoted)
{
    if (text == nullptr)
        return 0;
    size_t kept = 0;
    for (size_t i = 0; text[i] != 0; ++i)
        if (!dropped(static_cast<BYTE>(text[i]), quoted))
            text[kept++] = text[i];
    text[kept] = 0;
    return kept;
}
