// The text side of edit fields: the character-class check, the fixed-point parse, the byte cut of
// typed text and the unit of length fields.
#include <cctype>
#include <string>

#include "CodePage.h"
#include "ComboBox.h"
#include "Dialog.h"
#include "Edit.h"
#include "Loader.h"
#include "Memory.h"
#include "Message.h"
#include "ctl_Edit.h"
#include "ui_Services.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "ui_Units.h"
#include "util_Module.h"
#include "util_Number.h"

namespace {

// The ANSI bytes of a resource string's first character (one or two); empty when missing.
std::string firstCharOf(UINT id)
{
    WCHAR text[8] = {};
    if (LoadStringW(util_GetResourceModule(), id, text, 8) <= 0)
        return {};
    text[1] = 0;
    return ui_ToAnsiBytes(text);
}

// The double-byte space: the two bytes of string 9236.
bool doubleSpace(BYTE lead, BYTE trail)
{
    // The id list ends with 0. The set is loaded and freed again on each call, and a set shorter
    // than two bytes matches nothing.
    static const UINT ids[] = {kUiStringDoubleSpace, 0};
    DWORD count = 0;
    BYTE* bytes = ui_LoadCharClassSet(ids, &count);
    const bool match = bytes != nullptr && count >= 2 && bytes[0] == lead && bytes[1] == trail;
    GlobalFree(bytes);
    return match;
}

// Ranges are inclusive low and high pairs ended by 0, 0: the pair 0x30, 0x39 accepts '5' (0x35). A
// null list accepts every byte.
bool inSingleRanges(const BYTE* ranges, BYTE c)
{
    if (ranges == nullptr)
        return true;
    for (const BYTE* r = ranges; r[0] != 0 || r[1] != 0; r += 2)
        if (c >= r[0] && c <= r[1])
            return true;
    return false;
}

// Four bytes make one range: low lead, low trail, high lead, high trail. The code is compared as
// one number, so 0x8140 to 0x84BE also accepts 0x8301, whose trail byte alone is below 0x40.
bool inDoubleRanges(const BYTE* ranges, WORD code)
{
    if (ranges == nullptr)
        return true;
    for (const BYTE* r = ranges; r[0] != 0 || r[1] != 0 || r[2] != 0 || r[3] != 0; r += 4) {
        const WORD low = static_cast<WORD>(r[0] << 8 | r[1]);
        const WORD high = static_cast<WORD>(r[2] << 8 | r[3]);
        if (code >= low && code <= high)
            return true;
    }
    return false;
}

bool forbiddenSingle(const BYTE* list, BYTE c)
{
    for (const BYTE* f = list; f != nullptr && *f != 0; ++f)
        if (*f == c)
            return true;
    return false;
}

bool forbiddenDouble(const BYTE* list, BYTE lead, BYTE trail)
{
    for (const BYTE* f = list; f != nullptr && (f[0] != 0 || f[1] != 0); f += 2)
        if (f[0] == lead && f[1] == trail)
            return true;
    return false;
}

}  // namespace

// Works on the ANSI bytes: a permitted sign and the decimal separator are taken out first, then
// each remaining character is checked against the classes. Returns 1 when the text is valid,
// otherwise 0; digits matters just for fixed-point fields.
int ui_ValidateText(LPCWSTR text, const EditByteClasses* classes, WORD flags, int digits)
{
    if (text == nullptr)
        return 0;
    const EditByteClasses none{};
    if (classes == nullptr)
        classes = &none;
    std::string bytes = ui_ToAnsiBytes(text);
    if (bytes.empty())
        return text[0] == 0 && (flags & kEditEmptyValid) != 0 ? 1 : 0;
    const UINT codePage = GetACP();
    if ((flags & (kEditNumeric | kEditFixedPoint)) != 0) {
        if ((flags & kEditNumeric) != 0) {
            const std::string minus = firstCharOf(kUiStringMinusSign);
            const std::string plus = firstCharOf(kUiStringPlusSign);
            const bool signed_ = (!minus.empty() && bytes.compare(0, minus.size(), minus) == 0) ||
                                 (!plus.empty() && bytes.compare(0, plus.size(), plus) == 0);
            // A permitted sign is removed so that the ranges need not contain it. With neither
            // flag set it stays, and the classes decide.
            if (signed_ && (flags & kEditSigned) != 0)
                bytes.erase(0, bytes.compare(0, minus.size(), minus) == 0 ? minus.size() : plus.size());
            else if (signed_ && (flags & kEditSignInvalid) != 0)
                return 0;
        }
        if ((flags & kEditFixedPoint) != 0) {
            const std::string separator = firstCharOf(kUiStringDecimalSeparator);
            const size_t at = separator.empty() ? std::string::npos : bytes.find(separator);
            if (at != std::string::npos) {
                if (bytes.find(separator, at + separator.size()) != std::string::npos)
                    return 0;
                // "12.345" has at = 2 and a fraction of 6 - 2 - 1 = 3 bytes: too long for digits =
                // 2 unless kEditEmptyValid is set. Afterwards "12345" goes to the class check.
                const size_t fraction = bytes.size() - at - separator.size();
                if (fraction > static_cast<size_t>(digits) && (flags & kEditEmptyValid) == 0)
                    return 0;
                bytes.erase(at, separator.size());
            }
        }
        if (bytes.empty())
            return 0;
    }
    size_t spaces = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<BYTE>(bytes[i]);
        // A lead byte at the very end has no trail byte and is checked as a single byte.
        if (IsDBCSLeadByteEx(codePage, c) && i + 1 < bytes.size()) {
            const auto trail = static_cast<BYTE>(bytes[++i]);
            if (!inDoubleRanges(classes->doubleRanges, static_cast<WORD>(c << 8 | trail)) ||
                forbiddenDouble(classes->doubleForbidden, c, trail))
                return 0;
            if (doubleSpace(c, trail))
                spaces += 2;
            continue;
        }
        if (!inSingleRanges(classes->singleRanges, c) || forbiddenSingle(classes->singleForbidden, c))
            return 0;
        if (std::isspace(c) != 0)
            ++spaces;
    }
    if ((flags & kEditSpacesInvalid) != 0 && spaces == bytes.size())
        return 0;
    return 1;
}

// Returns 1 with the number times ten to the power of digits: "12.5" with digits = 2 gives 1250.
// On 0, *value is left as it was.
int ctl_ParseFixedPoint(const char* text, LONG* value, int digits, WORD flags)
{
    // Nine digits is the limit because 10^9 still fits a LONG and 10^10 does not.
    if (text == nullptr || value == nullptr || digits < 0 || digits > 9)
        return 0;
    std::string whole(text);
    const std::string separator = firstCharOf(kUiStringDecimalSeparator);
    std::string fraction;
    const size_t at = separator.empty() ? std::string::npos : whole.find(separator);
    if (at != std::string::npos) {
        fraction = whole.substr(at + separator.size());
        whole.resize(at);
        if (!separator.empty() && fraction.find(separator) != std::string::npos)
            return 0;
    }
    // The minus is kept apart because the integer part of "-0.5" is 0 and could not carry it; with
    // one digit the result is -5.
    const bool negative = !whole.empty() && whole[0] == '-';
    if (negative)
        whole.erase(0, 1);
    if (!whole.empty() && (whole[0] == '-' || whole[0] == '+') && negative)
        return 0;
    LONG integer = 0;
    // ".5" counts as 0.5, but text with neither part, such as "" or ".", is refused.
    if (whole.empty() ? fraction.empty() : !ui_ParseNumber(whole.c_str(), &integer))
        return 0;
    if (fraction.size() > 9)
        return 0;
    LONG part = 0;
    for (const char c : fraction) {
        if (c < '0' || c > '9')
            return 0;
        part = part * 10 + (c - '0');
    }
    int n = static_cast<int>(fraction.size());
    if (n > digits) {
        if ((flags & kEditEmptyValid) == 0)
            return 0;
        // Surplus digits are cut, not rounded: "1.259" with digits = 2 gives 125.
        for (; n > digits; --n)
            part /= 10;
    }
    // Only a field of one fraction digit has halves to force; no field combines it with more.
    if ((flags & kEditHalfDigit) != 0 && digits == 1 && n == 1)
        part = part >= 1 && part <= 4 ? 0 : part >= 6 ? 5 : part;
    LONG scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    // Pads a short fraction: "1.5" with digits = 3 turns part 5 into 500, so the result is 1500.
    for (; n < digits; ++n)
        part *= 10;
    const long long result = static_cast<long long>(integer) * scale + part;
    if (result > 0x7FFFFFFF || result < -0x7FFFFFFFLL)
        return 0;
    *value = static_cast<LONG>(negative ? -result : result);
    return 1;
}

// Returns 0 when the text fits, 1 when it could not be measured, 2 when it was cut and -1 without
// a control, memory or a usable limit. On 0 a non-null out receives the text, which the caller
// must release with GlobalFree.
int ui_LimitEditText(HWND page, LONG controlId, int limit, LPCWSTR fallback, LPWSTR* out, int controlType)
{
    if (out != nullptr)
        *out = nullptr;
    HWND control = GetDlgItem(page, controlId);
    if (control == nullptr || limit < 0)
        return -1;
    // Room for one character past the limit and the zero; a character takes at least one byte, so
    // text that is too long still shows as such.
    const size_t capacity = static_cast<size_t>(limit) + 2;
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, capacity * sizeof(WCHAR)));
    if (text == nullptr)
        return -1;
    GetWindowTextW(control, text, static_cast<int>(capacity));
    int cut = 0;
    if (!ui_TruncateToBytes(limit, text, &cut)) {
        // The text could not be measured: put back what was last accepted.
        if (fallback != nullptr && ui_GetAnsiByteLength(fallback) <= limit) {
            SetWindowTextW(control, fallback);
        } else if (controlType == 4 && fallback == nullptr) {
            if (SendMessageW(control, EM_CANUNDO, 0, 0) != 0)
                SendMessageW(control, EM_UNDO, 0, 0);
            // The undo buffer is emptied afterwards because a second undo would bring back the
            // refused text.
            SendMessageW(control, EM_EMPTYUNDOBUFFER, 0, 0);
            SendMessageW(control, EM_SETSEL, static_cast<WPARAM>(limit), limit);
        }
        GlobalFree(text);
        return 1;
    }
    if (cut) {
        // Setting the text moves the caret to the start, so it is put back at the end; limit is at
        // least the character count.
        SetWindowTextW(control, text);
        if (controlType == 1)
            SendMessageW(control, CB_SETEDITSEL, 0, MAKELPARAM(limit, limit));
        else
            SendMessageW(control, EM_SETSEL, static_cast<WPARAM>(limit), limit);
        GlobalFree(text);
        return 2;
    }
    if (controlType == 4)
        SendMessageW(control, EM_EMPTYUNDOBUFFER, 0, 0);
    if (out != nullptr)
        *out = text;
    else
        GlobalFree(text);
    return 0;
}

// Converts *value in place and adapts the digits and flags. On 0 nothing is changed.
int ctl_ConvertLengthForUnit(WORD id, SHORT unit, int direction, LONG* value, NumberFormat* format, WORD* flags)
{
    int digits = 0;
    if (value == nullptr || !ui_GetItemDecimals(id, unit, &digits))
        return 0;
    if (id >= 5889 && id <= 5928)
        return 0;
    const bool wholeMillimetres = id == 268 || id == 269 || id == 324;
    if (format != nullptr)
        format->fractionDigits = static_cast<WORD>(digits);
    if (wholeMillimetres && flags != nullptr)
        *flags = unit == 1 ? static_cast<WORD>(*flags | kEditFixedPoint) : static_cast<WORD>(*flags & ~kEditFixedPoint);
    if (unit == 1)
        *value = direction == kUiStoredToShown ? ui_MmToInch(*value, id) : util_HundredthInchToTenthMm(*value);
    return 1;
}
