/*
 * Converts text between a fixed table of code pages and UTF-16 by running iconv, and fills in by
 * hand what iconv refuses. Both conversions resolve the page to a table row, run a Converter until
 * it stalls, append a substitute for the offending unit and resume behind it; the collected bytes
 * then go to the caller through deliver, which also serves size queries. The current ANSI page is
 * the one shared setting, held in an atomic, so a change takes effect at the next lookup. A failed
 * conversion returns 0 with the reason in the last error.
 */
#include "CodePage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "LastError.h"

namespace {

struct CodePageRow {
    UINT codePage;
    const char* iconvName;
    UINT maxCharSize;
    BYTE leadBytes[4]; // two ranges, 0 0 when unused
};

constexpr CodePageRow kCodePages[] = {
    {437, "CP437", 1, {}},
    {850, "CP850", 1, {}},
    {874, "CP874", 1, {}},
    {932, "CP932", 2, {0x81, 0x9F, 0xE0, 0xFC}},
    {936, "CP936", 2, {0x81, 0xFE, 0, 0}},
    {949, "CP949", 2, {0x81, 0xFE, 0, 0}},
    {950, "CP950", 2, {0x81, 0xFE, 0, 0}},
    {1250, "CP1250", 1, {}},
    {1251, "CP1251", 1, {}},
    {1252, "CP1252", 1, {}},
    {1253, "CP1253", 1, {}},
    {1254, "CP1254", 1, {}},
    {1255, "CP1255", 1, {}},
    {1256, "CP1256", 1, {}},
    {1257, "CP1257", 1, {}},
    {1258, "CP1258", 1, {}},
    {20127, "ASCII", 1, {}},
    {28591, "ISO-8859-1", 1, {}},
    {65001, "UTF-8", 4, {}},
};

std::atomic<UINT> ansiCodePage{1252};

// Resolves the pseudo pages before searching: CP_ACP and CP_THREAD_ACP stand for the current ANSI
// page, CP_OEMCP for 437. Null for a page outside the table. The row is static, so the pointer
// stays good even if the ANSI page changes afterwards.
const CodePageRow* findRow(UINT codePage)
{
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP)
        codePage = ansiCodePage.load();
    else if (codePage == CP_OEMCP)
        codePage = 437;
    for (const CodePageRow& row : kCodePages)
        if (row.codePage == codePage)
            return &row;
    return nullptr;
}

bool isLead(const CodePageRow& row, unsigned char byte)
{
    // An unused range has 0 as its upper bound and is skipped, otherwise byte 0 would match it as
    // a lead. For 932, 0x83 falls in the first range and 0xE5 in the second, while 0xA5 lies
    // between them and stands alone.
    return (row.leadBytes[1] != 0 && byte >= row.leadBytes[0] && byte <= row.leadBytes[1]) ||
           (row.leadBytes[3] != 0 && byte >= row.leadBytes[2] && byte <= row.leadBytes[3]);
}

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts what it can; stops at the first unit it cannot take and says how far it came.
    size_t run(const char* in, size_t inBytes, std::string& out)
    {
        char* source = const_cast<char*>(in);
        size_t left = inBytes;
        char chunk[256];
        while (left > 0) {
            char* target = chunk;
            size_t room = sizeof(chunk);
            const size_t result = iconv(cd_, &source, &left, &target, &room);
            out.append(chunk, static_cast<size_t>(target - chunk));
            // E2BIG only means that chunk is full, so the loop drains it and goes on. Any other
            // error leaves source at the unit that was refused, or at an incomplete one at the
            // end, and the returned count points the caller to it.
            if (result == static_cast<size_t>(-1) && errno != E2BIG)
                break;
        }
        // Flush any shift state.
        char* target = chunk;
        size_t room = sizeof(chunk);
        iconv(cd_, nullptr, nullptr, &target, &room);
        out.append(chunk, static_cast<size_t>(target - chunk));
        return inBytes - left;
    }

private:
    iconv_t cd_;
};

void appendUnit(std::string& utf16, char16_t unit)
{
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
}

// The converted text into out, counted in units of unitSize bytes; capacity 0 asks the size.
int deliver(const std::string& converted, size_t unitSize, void* out, int capacity)
{
    const int units = static_cast<int>(converted.size() / unitSize);
    if (capacity == 0)
        return units;
    // Too small a buffer gets nothing at all rather than a cut text. Three UTF-16 units are 6
    // bytes here, so a capacity of 2 fails and 3 fits.
    if (units > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, converted.data(), converted.size());
    return units;
}

}

extern "C" {

UINT GetACP(void)
{
    return ansiCodePage.load();
}

UINT GetOEMCP(void)
{
    return 437;
}

BOOL IsValidCodePage(UINT codePage)
{
    // Pseudo pages up to CP_THREAD_ACP are no real pages and answer FALSE, though findRow would
    // resolve three of them.
    return codePage > CP_THREAD_ACP && findRow(codePage) != nullptr ? TRUE : FALSE;
}

BOOL GetCPInfo(UINT codePage, CPINFO* info)
{
    const CodePageRow* row = findRow(codePage);
    if (row == nullptr || info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(info, 0, sizeof(*info));
    info->MaxCharSize = row->maxCharSize;
    info->DefaultChar[0] = '?';
    std::memcpy(info->LeadByte, row->leadBytes, sizeof(row->leadBytes));
    return TRUE;
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte)
{
    const CodePageRow* row = findRow(codePage);
    if (row == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return isLead(*row, byte) ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int capacity)
{
    const CodePageRow* row = findRow(codePage);
    if (row == nullptr || text == nullptr || length == 0 || length < -1 || capacity < 0 ||
        (capacity > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t bytes = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    Converter converter("UTF-16LE", row->iconvName);
    if (!converter.ok()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string utf16;
    size_t done = 0;
    while (done < bytes) {
        done += converter.run(text + done, bytes - done, utf16);
        if (done >= bytes)
            break;
        // One malformed or undefined unit: a lead byte with its trail, or one byte.
        if (flags & MB_ERR_INVALID_CHARS) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        const auto byte = static_cast<unsigned char>(text[done]);
        if (row->maxCharSize == 1) {
            appendUnit(utf16, byte);
            ++done;
        } else {
            appendUnit(utf16, u'\uFFFD');
            // A trail byte is skipped along with its lead only if it exists and is not the
            // terminator, which must still reach the output. UTF-8 advances one byte at a time, so
            // each byte iconv stalls on gives its own U+FFFD.
            done += (row->codePage != CP_UTF8 && isLead(*row, byte) && done + 1 < bytes && text[done + 1] != 0) ? 2 : 1;
        }
    }
    return deliver(utf16, 2, out, capacity);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int length, LPSTR out, int capacity,
                        LPCSTR defaultChar, BOOL* usedDefault)
{
    const CodePageRow* row = findRow(codePage);
    if (row == nullptr || text == nullptr || length == 0 || length < -1 || capacity < 0 ||
        (capacity > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t units = 0;
    if (length == -1) {
        while (text[units] != 0)
            ++units;
        ++units;
    } else {
        units = static_cast<size_t>(length);
    }
    Converter converter(row->iconvName, "UTF-16LE");
    if (!converter.ok()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usedDefault != nullptr)
        *usedDefault = FALSE;
    const std::string fallback = row->codePage == CP_UTF8 ? std::string("\xEF\xBF\xBD")
                                 : defaultChar != nullptr && defaultChar[0] != 0 ? std::string(1, defaultChar[0])
                                                                                 : std::string("?");
    std::string bytes;
    size_t done = 0;
    while (done < units) {
        done += converter.run(reinterpret_cast<const char*>(text + done), (units - done) * 2, bytes) / 2;
        if (done >= units)
            break;
        const char16_t unit = text[done];
        if (row->maxCharSize == 1 && unit >= 0x80 && unit <= 0x9F) {
            // The undefined bytes of a single-byte page travel back as themselves.
            Converter probe("UTF-16LE", row->iconvName);
            std::string back;
            const char byte = static_cast<char>(unit);
            // A page that defines the byte converts it and run returns 1; 0 means undefined. In
            // 1252 U+0081 thus goes back to 0x81, but U+0080 gets the fallback, since byte 0x80 is
            // the euro sign there.
            if (probe.ok() && probe.run(&byte, 1, back) == 0) {
                bytes += byte;
                ++done;
                continue;
            }
        }
        bytes += fallback;
        if (usedDefault != nullptr && row->codePage != CP_UTF8)
            *usedDefault = TRUE;
        // A surrogate pair is one character, so both units go for a single fallback; a lone
        // surrogate takes one for itself.
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && done + 1 < units && text[done + 1] >= 0xDC00 &&
                          text[done + 1] <= 0xDFFF;
        done += pair ? 2 : 1;
    }
    return deliver(bytes, 1, out, capacity);
}
}

bool PLT_SetAnsiCodePage(UINT codePage)
{
    // Storing a pseudo page would leave CP_ACP without a row, since findRow resolves only once.
    if (codePage <= CP_THREAD_ACP || findRow(codePage) == nullptr)
        return false;
    ansiCodePage.store(codePage);
    return true;
}
