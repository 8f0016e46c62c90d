/*
 * Turns values and resource templates into the finished texts of the message boxes. Numbers pass
 * through rule_FormatNumber, which widens a numeric value to 64 bits, prints it in a local buffer
 * and copies it out only if it fits whole. Paper sizes and source limits first become a value and
 * divisor in the sheet's unit, then number texts, then the inserts of a template loaded by
 * rule_FormatResourceString. The texts returned as pointers are owned by the caller. No state is
 * kept between calls; the resource module and the unit options are passed in each time.
 */
#include "rule_Text.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "DMA_ItemTable.h"
#include "Format.h"
#include "Loader.h"
#include "Memory.h"
#include "util_Message.h"
#include "util_Number.h"
#include "util_String.h"

namespace {

bool isSigned(WORD type)
{
    return type == DDM_TYPE_SHORT || type == DDM_TYPE_LONG || type == DDM_TYPE_FONTFIELD;
}

bool isNumber(WORD type)
{
    return isSigned(type) || type == DDM_TYPE_WORD || type == DDM_TYPE_DWORD || type == DDM_TYPE_BYTE;
}

// Copies with memcpy, so value may sit at an unaligned address. The 64-bit result holds the full
// range of both DWORD and LONG. The default case serves DDM_TYPE_LONG and DDM_TYPE_FONTFIELD, so
// the type must have passed isNumber first.
int64_t readNumber(WORD type, const void* value)
{
    switch (type) {
    case DDM_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, value, sizeof v);
        return v;
    }
    case DDM_TYPE_WORD: {
        uint16_t v;
        std::memcpy(&v, value, sizeof v);
        return v;
    }
    case DDM_TYPE_BYTE: {
        uint8_t v;
        std::memcpy(&v, value, sizeof v);
        return v;
    }
    case DDM_TYPE_DWORD: {
        uint32_t v;
        std::memcpy(&v, value, sizeof v);
        return v;
    }
    default: {
        int32_t v;
        std::memcpy(&v, value, sizeof v);
        return v;
    }
    }
}

// Counts the divisions by ten until d falls below 10: 100 gives 2, 10 gives 1, and 0 or 1 gives 0.
int decimalsOf(DWORD divisor)
{
    int decimals = 0;
    for (DWORD d = divisor; d >= 10; d /= 10)
        ++decimals;
    return decimals;
}

// All or nothing: a text that does not fit with its terminator leaves out untouched, so a number
// is never cut to a wrong value.
int put(LPWSTR out, size_t capacity, const char16_t* text)
{
    const size_t n = std::char_traits<char16_t>::length(text);
    if (n + 1 > capacity)
        return 0;
    std::memcpy(out, text, (n + 1) * sizeof(WCHAR));
    return 1;
}

// A size value in the unit's form: whole millimetres, or hundredths of an inch.
struct Shown {
    LONG value;
    DWORD divisor;
};

Shown shown(LONG tenthsMm, const RuleUnitOptions* units)
{
    if (units == nullptr || units->inches == 0)
        return {tenthsMm, 10};
    const LONG hundredths = util_TenthMmToHundredthInch(tenthsMm);
    if (units->oneDecimal == 0)
        return {hundredths, 100};
    // Half is added away from zero before the truncating division: 827 hundredths become 83, shown
    // as 8.3, and -827 becomes -83.
    return {(hundredths + (hundredths < 0 ? -5 : 5)) / 10, 10};
}

bool formatShown(LPWSTR out, size_t capacity, Shown s, const RuleUnitOptions* units, WCHAR separator)
{
    const bool mm = units == nullptr || units->inches == 0;
    return rule_FormatNumber(out, capacity, DDM_TYPE_LONG, &s.value, s.divisor, mm ? 1 : 0, separator) == 1;
}

}  // namespace

int rule_FormatNumber(LPWSTR out, size_t capacity, WORD type, const void* value, DWORD divisor, DWORD integerOnly,
                      WCHAR separator)
{
    if (out == nullptr || capacity == 0 || value == nullptr)
        return 0;
    out[0] = 0;
    if (type == DDM_TYPE_STRING) {
        LPCWSTR text = static_cast<LPCWSTR>(value);
        // A text, unlike a number, is cut to capacity - 1 characters and still counts as written.
        const size_t n = util_WcsnLen(text, capacity - 1);
        std::memcpy(out, text, n * sizeof(WCHAR));
        out[n] = 0;
        return 1;
    }
    if (!isNumber(type))
        return 0;
    const int64_t v = readNumber(type, value);
    WCHAR text[64];
    // Divisor 0 is printed like 1, which also keeps it out of the divisions below.
    if (divisor <= 1) {
        wsprintfW(text, isSigned(type) ? u"%I64d" : u"%I64u", v);
        return put(out, capacity, text);
    }
    if (integerOnly != 0) {
        // The division truncates toward zero: 2109 by 10 prints 210.
        wsprintfW(text, isSigned(type) ? u"%I64d" : u"%I64u", v / static_cast<int64_t>(divisor));
        return put(out, capacity, text);
    }
    // The sign first, then the magnitudes: a value above minus the divisor still shows it.
    const uint64_t magnitude = static_cast<uint64_t>(v < 0 ? -v : v);
    const WCHAR sign[2] = {static_cast<WCHAR>(v < 0 ? u'-' : 0), 0};
    const WCHAR sep[2] = {separator, 0};
    WCHAR remainder[32];
    const int digits = wsprintfW(remainder, u"%I64u", magnitude % divisor);
    WCHAR zeros[32] = {};
    // Restores the zeros that the remainder loses as a plain number: 1205 by 100 leaves 5, one
    // digit where two are due, so one zero makes it 12.05. In the same way -5 by 100 becomes
    // -0.05.
    for (int i = 0; i < decimalsOf(divisor) - digits && i < 31; ++i)
        zeros[i] = u'0';
    wsprintfW(text, u"%s%I64u%s%s%s", sign, magnitude / divisor, sep, zeros, remainder);
    return put(out, capacity, text);
}

WCHAR rule_DecimalSeparator(HMODULE resources)
{
    WCHAR text[8];
    return resources != nullptr && LoadStringW(resources, kRuleStringUnitSeparator, text, 8) > 0 ? text[0] : u'.';
}

int rule_LoadString(HMODULE resources, UINT id, LPWSTR out, int capacity)
{
    // LoadStringW with a size of 0 would store a pointer to the resource instead of copying, hence
    // the lower limit of 1.
    if (out == nullptr || capacity < 1)
        return 0;
    out[0] = 0;
    return resources != nullptr && LoadStringW(resources, id, out, capacity) > 0 ? 1 : 0;
}

int rule_FormatResourceString(HMODULE resources, LPWSTR* out, int capacity, UINT id, ...)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (capacity < 1)
        capacity = 1024;
    auto* format = static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(capacity) * sizeof(WCHAR)));
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(capacity) * sizeof(WCHAR)));
    if (format == nullptr || text == nullptr || !rule_LoadString(resources, id, format, capacity)) {
        GlobalFree(format);
        GlobalFree(text);
        return 0;
    }
    va_list arguments;
    va_start(arguments, id);
    util_FormatPositional(text, capacity, format, arguments);
    va_end(arguments);
    GlobalFree(format);
    *out = text;
    return 1;
}

LPWSTR rule_FormatPaperSize(HMODULE resources, LONG width, LONG length, const RuleUnitOptions* units)
{
    const WCHAR separator = rule_DecimalSeparator(resources);
    WCHAR w[32], l[32];
    if (!formatShown(w, 32, shown(width, units), units, separator) ||
        !formatShown(l, 32, shown(length, units), units, separator))
        return nullptr;
    const bool inches = units != nullptr && units->inches != 0;
    LPWSTR text = nullptr;
    // Capacity 0 selects the 1024-character default. A failure leaves text null, which is then the
    // result.
    rule_FormatResourceString(resources, &text, 0, inches ? kRuleStringPaperInch : kRuleStringPaperMm, w, l);
    return text;
}

LPWSTR rule_FormatSourceLimits(HMODULE resources, LONG minWidth, LONG minLength, LONG maxWidth, LONG maxLength,
                               const RuleUnitOptions* units)
{
    const WCHAR separator = rule_DecimalSeparator(resources);
    WCHAR v[4][32];
    const LONG values[4] = {minWidth, minLength, maxWidth, maxLength};
    for (int i = 0; i < 4; ++i)
        if (!formatShown(v[i], 32, shown(values[i], units), units, separator))
            return nullptr;
    LPWSTR text = nullptr;
    rule_FormatResourceString(resources, &text, 0, kRuleStringSourceLimits, v[0], v[1], v[2], v[3]);
    return text;
}

int rule_ShowBox(HWND window, HMODULE resources, LPCWSTR text, UINT style)
{
    WCHAR caption[129];
    if (!rule_LoadString(resources, kRuleStringCaption, caption, 129))
        return 0;
    return util_ShowMessageBox(window, text, caption, style);
}
