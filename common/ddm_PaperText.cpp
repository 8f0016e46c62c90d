/*
 * Rewrites the texts of paper entries in an option list so that they show a name followed by the
 * paper's size. The three setters find their entry by its numeric value, read a width item and a
 * length item through ddm_GetValue and pass both to retext. That has ddm_FormatPaperSizeText build
 * a new GlobalAlloc block, which then takes the place of the entry's old text. Sizes travel as
 * tenths of a millimetre, and the unit setting matters only when they are printed.
 */
#include "ddm_PaperText.h"

#include <cstring>
#include <utility>

#include "Format.h"
#include "Loader.h"
#include "Memory.h"
#include "ddm_ItemGroup.h"
#include "ddm_Value.h"
#include "util_Number.h"
#include "util_String.h"

namespace {

constexpr int kResourceChars = 256;
constexpr int kCustomSize = 256;
constexpr int kUserSize = 275;
constexpr WORD kCustomWidthItem = 1863;
constexpr WORD kCustomLengthItem = 1864;

// The limit of size_t(-1) amounts to no limit, so the text must be terminated.
size_t length(LPCWSTR text)
{
    return util_WcsnLen(text, static_cast<size_t>(-1));
}

// LoadStringW gives 0 for an absent string and also for an empty one, so an empty resource text
// counts as a failure too.
bool load(HMODULE module, UINT id, WCHAR (&out)[kResourceChars])
{
    return LoadStringW(module, id, out, kResourceChars) > 0;
}

// The size part: the separator and the size in the unit's format, at most 1024 characters.
bool sizeText(HMODULE module, const DdmPaperRecord* paper, const DdmUnitSetting* units, WCHAR (&out)[kWsprintfLimit + 1])
{
    WCHAR separator[kResourceChars];
    WCHAR format[kResourceChars];
    if (!load(module, kDdmStringSizeSeparator, separator))
        return false;
    WCHAR width[32];
    WCHAR length[32];
    if (units == nullptr || units->inches == 0) {
        if (!load(module, kDdmStringMillimetres, format))
            return false;
        // The SHORT goes through WORD so that long papers stay positive: 40640 is held as -24896
        // and would print as a huge number, but through WORD it gives 4064. The division drops the
        // rest, so 2159 shows as 215.
        wsprintfW(width, u"%u", static_cast<unsigned>(static_cast<WORD>(paper->width)) / 10);
        wsprintfW(length, u"%u", static_cast<unsigned>(static_cast<WORD>(paper->length)) / 10);
    } else {
        WCHAR sign[kResourceChars];
        if (!load(module, kDdmStringInches, format) || !load(module, kDdmStringDecimalSign, sign))
            return false;
        // Only the first character of the resource is used as the decimal sign.
        sign[1] = 0;
        // The two-decimal pattern pads with a zero, so 8 and 5 print as 8.05 and not as 8.5, which
        // would be another size.
        const LPCWSTR pattern = units->oneDecimal ? u"%u%s%u" : u"%u%s%02u";
        for (auto [tenths, out] : {std::pair<SHORT, LPWSTR>{paper->width, width}, {paper->length, length}}) {
            LONG whole = 0;
            LONG fraction = 0;
            const LONG hundredths = util_TenthMmToHundredthInch(static_cast<WORD>(tenths));
            util_SplitHundredths(units->oneDecimal != 0, static_cast<SHORT>(hundredths), &whole, &fraction);
            wsprintfW(out, pattern, static_cast<unsigned>(whole), sign, static_cast<unsigned>(fraction));
        }
    }
    WCHAR size[kWsprintfLimit + 1];
    wsprintfW(size, format, width, length);
    const size_t a = ::length(separator);
    const size_t b = ::length(size);
    std::memcpy(out, separator, a * sizeof(WCHAR));
    // The separator is kept whole and the size loses its end: with a separator of 3 characters and
    // a size of 1022, 1021 characters of the size are kept. The separator has at most 255
    // characters, so the subtraction cannot go below zero.
    const size_t kept = a + b <= kWsprintfLimit ? b : kWsprintfLimit - a;
    std::memcpy(out + a, size, kept * sizeof(WCHAR));
    out[a + kept] = 0;
    return true;
}

// Text types convert to 0, which is none of the codes searched for here, so a list of texts simply
// has no match.
LONG entryNumber(const DdmOptionList* list, LONG i)
{
    return ddm_ValueAsInt(list->valueType, &list->entries[i].value);
}

// Replaces entry i's text by the paper text of (name, width, length).
bool retext(HMODULE module, DdmOptionList* list, LONG i, LPCWSTR name, LONG width, LONG length,
            BYTE* devmode, BYTE* printerData, const DdmUnitSetting* units)
{
    // Narrowing to SHORT keeps the low 16 bits, and sizeText reads them back as unsigned. The
    // name's const is cast away for the record's field alone; the formatter only reads it.
    DdmPaperRecord paper{0, static_cast<SHORT>(width), static_cast<SHORT>(length), const_cast<LPWSTR>(name)};
    LPWSTR text = ddm_FormatPaperSizeText(module, devmode, printerData, &paper, units);
    if (text == nullptr)
        return false;
    // The old text is freed after the new one exists, so a failure above leaves the entry as it
    // was.
    GlobalFree(list->entries[i].text);
    list->entries[i].text = text;
    return true;
}

// Clears *ok on failure but does not set it on success. Callers start with true, chain several
// reads and test once at the end.
LONG readNumber(WORD id, BYTE* devmode, BYTE* printerData, bool* ok)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &value) != 0) {
        *ok = false;
        return 0;
    }
    return ddm_ValueAsInt(type, &value);
}

bool usable(const DdmOptionList* list)
{
    return list != nullptr && list->entries != nullptr && list->count > 0;
}

}  // namespace

// Copies the name in full and cuts only the size part. The caller owns the returned block; retext
// hands it on to the list entry.
LPWSTR ddm_FormatPaperSizeText(HMODULE resourceModule, BYTE*, BYTE*, const DdmPaperRecord* paper,
                               const DdmUnitSetting* units)
{
    if (paper == nullptr)
        return nullptr;
    WCHAR size[kWsprintfLimit + 1];
    if (!sizeText(resourceModule, paper, units, size))
        return nullptr;
    const size_t name = length(paper->name);
    // The room after the name is 64 characters; longer resource texts are cut there.
    size_t kept = length(size);
    if (kept > kDdmPaperTextRoom)
        kept = kDdmPaperTextRoom;
    // Room for the name, 64 more characters and the terminator: a name of 10 characters takes 75
    // WCHARs, or 150 bytes.
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT,
                                                 (name + kDdmPaperTextRoom + 1) * sizeof(WCHAR)));
    if (text == nullptr)
        return nullptr;
    if (name != 0)
        std::memcpy(text, paper->name, name * sizeof(WCHAR));
    std::memcpy(text + name, size, kept * sizeof(WCHAR));
    text[name + kept] = 0;
    return text;
}

// Changes the first entry whose value is 256 and stops there. The size is added to whatever text
// the entry holds, so the entry is expected to still have its bare name.
int ddm_SetCustomEntryText(HMODULE resourceModule, WORD, DdmOptionList* list, BYTE* devmode, BYTE* printerData,
                           const DdmUnitSetting* units)
{
    if (!usable(list))
        return 1;
    for (LONG i = 0; i < list->count; ++i) {
        if (entryNumber(list, i) != kCustomSize)
            continue;
        bool ok = true;
        const LONG width = readNumber(kCustomWidthItem, devmode, printerData, &ok);
        const LONG length = readNumber(kCustomLengthItem, devmode, printerData, &ok);
        if (!ok)
            return 0;
        // The entry's own name goes first; copy it before the entry's text is replaced.
        LPWSTR name = util_GlobalWcsnDup(list->entries[i].text != nullptr ? list->entries[i].text : u"",
                                         static_cast<size_t>(-1));
        if (name == nullptr)
            return 0;
        const bool done = retext(resourceModule, list, i, name, width, length, devmode, printerData, units);
        GlobalFree(name);
        return done ? 1 : 0;
    }
    return 1;
}

// Each custom slot has three items at a fixed distance: code 262 is slot 0 with width 5889, length
// 5909 and name 5929, and code 287 is slot 5 with 5894, 5914 and 5934. A failed read or allocation
// ends the loop with 0, and entries rewritten before it keep their new texts.
int ddm_SetSlotEntryTexts(HMODULE resourceModule, WORD, DdmOptionList* list, BYTE* devmode, BYTE* printerData,
                          const DdmUnitSetting* units)
{
    if (!usable(list))
        return 1;
    int rewritten = 0;
    // There are 20 slots, so the search can end after 20 rewritten entries.
    for (LONG i = 0; i < list->count && rewritten < 20; ++i) {
        const LONG code = entryNumber(list, i);
        if (!ddm_IsCustomPaperCode(code))
            continue;
        const WORD slot = ddm_CustomPaperSlotOfCode(code);
        bool ok = true;
        const LONG width = readNumber(static_cast<WORD>(5889 + slot), devmode, printerData, &ok);
        const LONG length = readNumber(static_cast<WORD>(5909 + slot), devmode, printerData, &ok);
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot value{};
        if (!ok || ddm_GetValue(static_cast<WORD>(5929 + slot), devmode, printerData, &type, &size, &value) != 0)
            return 0;
        // At most 32 characters of the stored name are used. The item's size bounds the read, so a
        // stored name that fills its field without a terminator is still cut correctly.
        WCHAR name[33];
        ddm_CopyText(value.pointer, size, name, 33);
        if (!retext(resourceModule, list, i, name, width, length, devmode, printerData, units))
            return 0;
        ++rewritten;
    }
    return 1;
}

// Lists with other ids, or without a width and length pair of their own, are left alone and count
// as done.
int ddm_SetUserSizeEntryText(HMODULE resourceModule, WORD, DdmOptionList* list, BYTE* devmode, BYTE* printerData,
                             const DdmUnitSetting* units)
{
    if (!usable(list) || !((list->id >= 6145 && list->id <= 6159) || list->id == 6220))
        return 1;
    uint16_t widthItem = 0;
    uint16_t lengthItem = 0;
    if (!ddm_GetItemGroupPair(list->id, &widthItem, &lengthItem))
        return 1;
    for (LONG i = 0; i < list->count; ++i) {
        if (entryNumber(list, i) != kUserSize)
            continue;
        bool ok = true;
        const LONG width = readNumber(widthItem, devmode, printerData, &ok);
        const LONG length = readNumber(lengthItem, devmode, printerData, &ok);
        if (!ok)
            return 0;
        // The empty name drops the entry's former text: the new one consists of the separator and
        // the size.
        return retext(resourceModule, list, i, u"", width, length, devmode, printerData, units) ? 1 : 0;
    }
    return 1;
}
