/*
 * Lets a COM component ask the user for three values and writes them to the printer-wide block.
 * evt_RunEntryComponent creates the object, askComponent gives it a filter and two values per
 * field, runs it and splits the answer, and storeAnswer converts and stores the result. The index
 * 0 to 2 means the same field in the resource strings, the filter controls, the answer items and
 * the values, so these tables must stay in step. A failure at any stage ends in -1.
 */
#include "evt_EntryComponent.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Memory.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "pte_Fields.h"
#include "ui_Services.h"
#include "util_CodePage.h"
#include "util_Module.h"
#include "util_Scramble.h"
#include "util_User.h"

namespace {

// The ids of the names and of the two further values are bases to which the field index is added:
// 9263 to 9265, 9267 to 9269 and 9270 to 9272. The prefix 9266 is used once for all fields.
constexpr UINT kStringFirstName = 9263;
constexpr UINT kStringFilterPrefix = 9266;
constexpr UINT kStringFirstValue = 9267;
constexpr UINT kStringSecondValue = 9270;
constexpr DWORD kFeatureScrambleThird = ddd_CapabilityBit(30);

// The items the three answers go to, in answer order, with their sizes in bytes.
struct AnswerItem {
    WORD id;
    // Includes the terminator: 66 bytes hold 32 characters, 34 hold 16.
    DWORD bytes;
};
// The answer order is not the numeric order: the third answer goes to 5175.
constexpr AnswerItem kAnswerItems[3] = {{5174, 66}, {5176, 66}, {5175, 34}};
// The classes each field's filter is made of: the first field's are the user id's, the others
// the password's.
constexpr LONG kFilterControls[3] = {1343, 1347, 1347};

// Narrow resource strings, freed at the end of the scope.
class NarrowStrings {
public:
    // Strings handed out by load stay usable only while this object lives. Pass it by reference,
    // since a copy would free the same strings again.
    ~NarrowStrings()
    {
        for (LPSTR text : texts_)
            GlobalFree(text);
    }
    // The string, or null when it is missing.
    LPCSTR load(UINT id)
    {
        LPSTR text = ui_LoadNarrowString(util_GetResourceModule(), id);
        if (text != nullptr)
            texts_.push_back(text);
        return text;
    }

private:
    std::vector<LPSTR> texts_;
};

std::vector<std::string> splitCommas(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The text never changes in the loop, so this test only makes an empty text give no parts; the
    // way out is the break. "30,39," gives "30", "39" and an empty last part.
    while (!text.empty()) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

// Pairs of hexadecimal bytes as ranges joined with commas; a lone last value stays as it is.
std::string asRanges(const std::vector<std::string>& values)
{
    std::string out;
    auto append = [&out](const std::string& text) {
        if (!out.empty())
            out += ',';
        out += text;
    };
    // The values 30, 39, 41, 41, 5A come out as "30-39,41,5A".
    for (size_t i = 0; i < values.size(); i += 2) {
        if (i + 1 == values.size()) {
            append(values[i]);
            break;
        }
        const unsigned long low = std::strtoul(values[i].c_str(), nullptr, 16);
        const unsigned long high = std::strtoul(values[i + 1].c_str(), nullptr, 16);
        if (high < low)
            continue;
        // The original texts are joined rather than the parsed numbers, so their spelling is kept.
        append(high == low ? values[i] : values[i] + "-" + values[i + 1]);
    }
    return out;
}

// The class strings of a zero-terminated id list joined with commas; false when one is missing.
bool joinClassStrings(NarrowStrings& strings, const UINT* ids, std::string* out)
{
    // A null list counts as empty and succeeds.
    for (const UINT* id = ids; id != nullptr && *id != 0; ++id) {
        LPCSTR text = strings.load(*id);
        if (text == nullptr)
            return false;
        if (!out->empty() && text[0] != 0)
            *out += ',';
        *out += text;
    }
    return true;
}

// The stored form of one answer value: wide, the third scrambled when the model asks; false when
// it cannot be converted or is longer than its item.
bool storedForm(const std::string& value, const AnswerItem& item, bool scramble, std::u16string* out)
{
    out->clear();
    if (!value.empty()) {
        LPWSTR wide = nullptr;
        LONG count = 0;
        if (!util_MultiByteToWide(value.c_str(), &wide, &count, 0) || wide == nullptr)
            return false;
        *out = wide;
        GlobalFree(wide);
    }
    // An empty value stays empty and is not scrambled.
    if (scramble && !out->empty()) {
        LPWSTR hidden = nullptr;
        if (!util_ScrambleText(1, out->c_str(), &hidden))
            return false;
        *out = hidden;
        GlobalFree(hidden);
    }
    // Measured after the scrambling, because that form with its terminator is what the item has to
    // hold.
    return (out->size() + 1) * sizeof(WCHAR) <= item.bytes;
}

// All three values into the printer-wide block, or none of them.
int storeAnswer(const std::string values[3], BYTE* devmode, BYTE* printerData, bool scrambleThird)
{
    std::u16string stored[3];
    // All three are converted before anything is allocated or set, so one unusable value rejects
    // the whole answer.
    for (int i = 0; i < 3; ++i)
        if (!storedForm(values[i], kAnswerItems[i], scrambleThird && i == 2, &stored[i]))
            return -1;
    // The values are set in a copy of the block, which replaces the original only after the third
    // succeeded. Setting them directly could leave a mix of new and old values.
    auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, DDM_PRINTERDATA_SIZE));
    if (copy == nullptr)
        return -1;
    std::memcpy(copy, printerData, DDM_PRINTERDATA_SIZE);
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        DdmValueSlot slot{};
        slot.pointer = stored[i].data();
        ok = ddm_SetValue(kAnswerItems[i].id, devmode, copy, DDM_TYPE_STRING,
                          static_cast<LONG>((stored[i].size() + 1) * sizeof(WCHAR)), &slot) == 0;
    }
    if (ok)
        std::memcpy(printerData, copy, DDM_PRINTERDATA_SIZE);
    GlobalFree(copy);
    return ok ? 1 : -1;
}

// Hands the component its fields and runs it; the answer's values come out.
bool askComponent(IPrintEntry* entry, HWND owner, std::string values[3])
{
    // Has to outlive every use of the names and further values below, which point into its
    // strings.
    NarrowStrings strings;
    LPCSTR names[3] = {};
    LPCSTR further[3][2] = {};
    for (UINT i = 0; i < 3; ++i) {
        names[i] = strings.load(kStringFirstName + i);
        further[i][0] = strings.load(kStringFirstValue + i);
        further[i][1] = strings.load(kStringSecondValue + i);
        // Any missing string ends the attempt before the component has been called.
        if (names[i] == nullptr || further[i][0] == nullptr || further[i][1] == nullptr)
            return false;
    }
    LPCSTR prefix = strings.load(kStringFilterPrefix);
    if (prefix == nullptr)
        return false;
    for (int i = 0; i < 3; ++i) {
        const CharClassSet* classes = pte_FindField(kFilterControls[i])->classes;
        std::string single;
        std::string doubles;
        if (!joinClassStrings(strings, classes->singleRanges, &single) ||
            !joinClassStrings(strings, classes->doubleRanges, &doubles))
            return false;
        const std::string filter = evt_BuildCharFilter(prefix, single, doubles);
        LPSTR list = nullptr;
        if (!ui_JoinThreeStrings(&list, filter.c_str(), further[i][0], further[i][1]))
            return false;
        const HRESULT set = entry->lpVtbl->SetFieldValues(entry, names[i], list);
        GlobalFree(list);
        if (set != S_OK)
            return false;
    }
    LPSTR nameList = nullptr;
    if (!ui_JoinThreeStrings(&nameList, names[0], names[1], names[2]))
        return false;
    char answer[kEntryAnswerBytes] = {};
    const HRESULT ran = entry->lpVtbl->Run(entry, owner, nameList, answer, kEntryAnswerBytes);
    GlobalFree(nameList);
    // S_OK alone is not enough: the answer must also split into three complete texts within the
    // buffer.
    return ran == S_OK && evt_SplitEntryAnswer(answer, sizeof answer, values);
}

}  // namespace

bool evt_SplitEntryAnswer(const char* answer, size_t size, std::string out[3])
{
    if (answer == nullptr)
        return false;
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        // The search stops at the end of the buffer, and a position already at the end counts as a
        // missing terminator.
        const void* end = at < size ? std::memchr(answer + at, 0, size - at) : nullptr;
        if (end == nullptr)
            return false;
        const std::string text(answer + at, static_cast<const char*>(end));
        // Only the first equals sign separates, so "x=a=b" gives "a=b". The name before it is not
        // compared with the names sent; the position alone decides the field.
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            return false;
        // When a later text is bad the function returns false with the earlier entries already
        // filled, so out is usable only on true.
        out[i] = text.substr(equals + 1);
        at += text.size() + 1;
    }
    return true;
}

// With single "30,39" and doubles "81,40,9F,FC" the lead bytes are 81 and 9F, and the result is
// the prefix followed by "30-39,81-9F".
std::string evt_BuildCharFilter(const std::string& prefix, const std::string& single, const std::string& doubles)
{
    std::vector<std::string> leads;
    const std::vector<std::string> codes = splitCommas(doubles);
    // Each double-byte code is two bytes: only the first of each stays.
    for (size_t i = 0; i < codes.size(); i += 2)
        leads.push_back(codes[i]);
    const std::string first = asRanges(splitCommas(single));
    const std::string second = asRanges(leads);
    return prefix + first + (!first.empty() && !second.empty() ? "," : "") + second;
}

int evt_RunEntryComponent(HWND owner, BYTE* devmode, BYTE* printerData, DdmContext* context)
{
    if (devmode == nullptr || printerData == nullptr || context == nullptr)
        return -1;
    // S_FALSE, for a thread that is already initialised, is not negative and also needs its
    // CoUninitialize below. A failure needs none, and the creation is tried all the same.
    const HRESULT init = CoInitialize(nullptr);
    LPVOID object = nullptr;
    int answer = -1;
    if (CoCreateInstance(&g_utilProbeClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                         &g_utilProbeInterface, &object) == S_OK &&
        object != nullptr) {
        auto* entry = static_cast<IPrintEntry*>(object);
        std::string values[3];
        if (askComponent(entry, owner, values))
            answer = storeAnswer(values, devmode, printerData,
                                 ddd_HasCapability(context->primary, kFeatureScrambleThird) != 0);
        // The object has to be released before CoUninitialize closes COM on this thread.
        entry->lpVtbl->unknown.Release(static_cast<IUnknown*>(object));
    }
    if (init >= 0)
        CoUninitialize();
    return answer;
}
