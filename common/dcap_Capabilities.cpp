/*
 * Answers the system's device capability queries. dcap_DeviceCapabilities looks the index up in
 * kRows, loads what that row's flags ask for (the context, then the printer data, then a merged
 * DEVMODE), calls the row's handler and releases everything again. Handlers return a value or an
 * entry count, and -1 on failure; those that fill a list only count when output is null, so a
 * caller can size its buffer first. Paper queries use the device options when the context has them
 * and otherwise the list of dcap_BuildPaperList, which matches the model's papers with the
 * spooler's forms.
 */
#include "dcap_Capabilities.h"

#include <algorithm>
#include <cstring>

#include "DevMode.h"
#include "Format.h"
#include "Loader.h"
#include "Memory.h"
#include "reg_PrinterBlock.h"
#include "ddm_Context.h"
#include "ddm_Convert.h"
#include "ddm_DeviceOptions.h"
#include "ddm_Forms.h"
#include "ddm_Merge.h"
#include "ddm_Value.h"
#include "rule_Engine.h"
#include "util_Module.h"
#include "util_OsVersion.h"
#include "util_String.h"

namespace {

constexpr UINT kStringSlotPaperName = 5174;
constexpr WORD kItemSource = 13;
constexpr WORD kItemResolution = 14;
constexpr WORD kItemDriverSource = 265;
constexpr WORD kItemCustomAllowed = 5200;
constexpr WORD kItemDuplexUnit = 4103;
constexpr WORD kItemStapler = 4101;
constexpr WORD kItemStapleOn = 5134;

// Reads from the DEVMODE alone, as no printer data is passed. On failure out is left as it was.
bool readWord(WORD id, BYTE* devmode, WORD* out)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    if (ddm_GetValue(id, devmode, nullptr, &type, &size, &value) != 0)
        return false;
    std::memcpy(out, value.bytes, sizeof *out);
    return true;
}

// Copies at most chars characters of text into a slot of chars characters, zero-filled; a name
// that fills the slot has no terminator, as the system's name arrays have it.
void copyName(WCHAR* slot, size_t chars, LPCWSTR text)
{
    std::memset(slot, 0, chars * sizeof(WCHAR));
    if (text != nullptr)
        std::memcpy(slot, text, util_WcsnLen(text, chars) * sizeof(WCHAR));
}

// The spooler's forms, enumerated once per list.
struct Forms {
    // The result of the enumeration is not kept: with forms still null, indexOf answers 0 and
    // builtin false, so lookups need no check of their own.
    explicit Forms(HANDLE printer) { util_EnumForms(printer, &forms, &needed, &count); }
    ~Forms() { GlobalFree(forms); }
    // A copy would hold the same block, and both destructors would free it.
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;
    // 1-based index of the form named exactly so, 0 when none.
    int indexOf(LPCWSTR name) const
    {
        for (DWORD i = 0; forms != nullptr && i < count; ++i)
            if (util_WcsEqual(forms[i].pName, name))
                return static_cast<int>(i + 1);
        return 0;
    }
    bool builtin(int index) const
    {
        return forms != nullptr && index >= 1 && static_cast<DWORD>(index) <= count &&
               (forms[index - 1].Flags & FORM_BUILTIN) != 0;
    }
    // These initialisers run before the constructor's body, so util_EnumForms starts from a null
    // pointer and zero counts.
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0;
    DWORD count = 0;
};

// The code and text of an option of an item, by 1-based position.
struct OptionValue {
    LONG value;
    WCHAR name[kDcapPaperNameChars + 1];
};

// Position counts from 1. Returns 0 when the option cannot be had; on success value and name are
// copied into out before the record is released, so out holds no pointer into it.
int readOption(DdmContext* context, WORD id, DWORD position, OptionValue* out)
{
    DddRecord* option = nullptr;
    if (!ddm_GetItemOption(context, id, static_cast<WORD>(position), &option, nullptr))
        return 0;
    const DddValue* value = nullptr;
    LPCWSTR text = nullptr;
    ddm_GetOptionFields(option, &value, &text, nullptr, nullptr);
    DWORD number = 0;
    // Copies at most four bytes into a zeroed number, so a shorter value leaves the upper bytes
    // zero. A string or a missing value leaves the number 0.
    if (value != nullptr && value->data != nullptr && value->type != DDM_TYPE_STRING)
        std::memcpy(&number, value->data, std::min<DWORD>(value->length, sizeof number));
    // The type decides how the number is widened: the bytes FF FF become -1 as DDM_TYPE_SHORT but
    // 65535 as DDM_TYPE_WORD.
    switch (value != nullptr ? value->type : 0) {
    case DDM_TYPE_SHORT:
        out->value = static_cast<SHORT>(number);
        break;
    case DDM_TYPE_WORD:
        out->value = static_cast<WORD>(number);
        break;
    case DDM_TYPE_BYTE:
        out->value = static_cast<BYTE>(number);
        break;
    default:
        out->value = static_cast<LONG>(number);
    }
    copyName(out->name, kDcapPaperNameChars, text);
    // The name array has one character more than copyName fills, so even a name of full length
    // ends in a zero here and can be compared as a string.
    out->name[kDcapPaperNameChars] = 0;
    ddm_ReleaseItemOption(&option);
    return 1;
}

// An item that is not found and an item without options both give 0; callers cannot tell them
// apart.
DWORD optionCount(DdmContext* context, WORD id)
{
    DWORD count = 0;
    DddRecord* item = nullptr;
    if (!ddm_GetItemInfo(context, id, nullptr, &count, nullptr, &item, nullptr))
        return 0;
    ddm_ReleaseItemInfo(item);
    return count;
}

// A custom slot's paper: named by its name item; a spooler form of that name gives the code and
// size, else the code is -1 and the slot's own size stands.
void slotPaper(const Forms& forms, BYTE* devmode, BYTE* printerData, LONG code, DcapPaper* paper)
{
    WORD widthId = 0, lengthId = 0, nameId = 0;
    ddm_FindCustomPaperSlot(static_cast<DWORD>(code), DDM_TYPE_LONG, &widthId, &lengthId, &nameId, nullptr);
    WCHAR slotName[kDdmFormNameChars + 1] = {};
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    // A name item that cannot be read or is not a string leaves slotName empty, which skips the
    // form lookup and ends in code -1.
    if (ddm_GetValue(nameId, devmode, printerData, &type, &size, &value) == 0 && type == DDM_TYPE_STRING)
        ddm_CopyText(value.pointer, size, slotName, kDdmFormNameChars + 1);
    const int form = slotName[0] != 0 ? forms.indexOf(slotName) : 0;
    if (form != 0) {
        paper->code = static_cast<SHORT>(form);
        // The spooler gives form sizes in thousandths of a millimetre and papers are kept in
        // tenths: 210000 becomes 2100. indexOf counts from 1, hence the form - 1.
        paper->width = forms.forms[form - 1].Size.cx / 100;
        paper->length = forms.forms[form - 1].Size.cy / 100;
    } else {
        paper->code = -1;
        paper->width = ddm_ItemNumber(widthId, devmode, printerData);
        paper->length = ddm_ItemNumber(lengthId, devmode, printerData);
    }
    WCHAR format[128];
    WCHAR text[1025];
    HMODULE resources = util_GetResourceModule();
    if (resources != nullptr && LoadStringW(resources, kStringSlotPaperName, format, 128) > 0) {
        // The resource text must take a string and two unsigned numbers in this order. The sizes
        // go in as whole millimetres, 2100 becoming 210. wsprintfW writes at most 1024 characters,
        // which text can hold.
        wsprintfW(text, format, slotName, static_cast<unsigned>(paper->width / 10),
                  static_cast<unsigned>(paper->length / 10));
        copyName(paper->name, kDcapPaperNameChars, text);
    } else {
        copyName(paper->name, kDcapPaperNameChars, slotName);
    }
}

// Both ends of the range belong to it. Without a range from the model no size is inside.
bool insideCustomRange(DdmContext* context, LONG width, LONG length)
{
    LONG minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
    if (!ddm_GetCustomSizeRange(context, kDdmPaperCustomRecord, &minWidth, &minLength, &maxWidth, &maxLength))
        return false;
    return width >= minWidth && width <= maxWidth && length >= minLength && length <= maxLength;
}

// The merged DEVMODE's custom size when it selects a custom size inside the model's range.
bool mergedCustomSize(DdmContext* context, BYTE* devmode, LONG* width, LONG* length)
{
    if (devmode == nullptr)
        return false;
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode);
    // dcap_BuildDevmode puts the caller's paper fields back after the merge, so the size is held
    // against the model's range here before it is reported. When the answer is false, width and
    // length stay untouched.
    if (dm->dmPaperSize != kDdmPaperCustomSize || !insideCustomRange(context, dm->dmPaperWidth, dm->dmPaperLength))
        return false;
    *width = dm->dmPaperWidth;
    *length = dm->dmPaperLength;
    return true;
}

// ---- Paper lists.

LONG writePapers(WORD index, void* output, const DcapPaper* papers, LONG count, DdmContext* context, BYTE* devmode)
{
    if (output == nullptr)
        return count;
    LONG customWidth = 0, customLength = 0;
    const bool custom = mergedCustomSize(context, devmode, &customWidth, &customLength);
    for (LONG i = 0; i < count; ++i) {
        const DcapPaper& p = papers[i];
        if (index == DC_PAPERS) {
            // The signed code is stored as a WORD, so the -1 of a custom slot without a form
            // reaches the caller as 65535.
            const WORD code = static_cast<WORD>(p.code);
            std::memcpy(static_cast<BYTE*>(output) + i * sizeof(WORD), &code, sizeof code);
        } else if (index == DC_PAPERSIZE) {
            DcapPair size{p.width, p.length};
            // Only the custom size entry takes the DEVMODE's dimensions; without a usable custom
            // size it keeps those from the paper list.
            if (p.code == kDdmPaperCustomSize && custom)
                size = DcapPair{customWidth, customLength};
            std::memcpy(static_cast<BYTE*>(output) + i * sizeof(DcapPair), &size, sizeof size);
        } else {
            DcapPaperName name;
            copyName(name.text, kDcapPaperNameChars, p.name);
            std::memcpy(static_cast<BYTE*>(output) + i * sizeof(DcapPaperName), &name, sizeof name);
        }
    }
    return count;
}

LONG deviceOptionPapers(WORD index, void* output, DdmContext* context, BYTE* devmode, int includeCustom)
{
    LONG count = 0;
    // The modes 3 and 4 must count the same entries that ddm_ListDeviceOptions lists for this
    // includeCustom, because the loop below steps through the array by this count.
    if (ddm_CountDeviceOptions(context, &count, includeCustom ? 3 : 4) != kDdmDoOk || count <= 0)
        return -1;
    if (output == nullptr)
        return count;
    const int field = index == DC_PAPERS ? 2 : index == DC_PAPERSIZE ? 4 : 3;
    void* array = nullptr;
    void* customSlot = nullptr;
    DWORD bytes = 0;
    if (ddm_ListDeviceOptions(context, field, &array, &bytes, includeCustom, &customSlot) != kDdmDoOk)
        return -1;
    const auto* at = static_cast<const BYTE*>(array);
    LONG customWidth = 0, customLength = 0;
    const bool custom = field == 4 && mergedCustomSize(context, devmode, &customWidth, &customLength);
    for (LONG i = 0; i < count; ++i) {
        if (field == 2) {
            WORD code = 0;
            std::memcpy(&code, at + i * sizeof(WORD), sizeof code);
            // The custom entry is recognised by its address inside array, not by its stored code,
            // so the comparison has to use the array itself and not a copied entry.
            if (at + i * sizeof(WORD) == customSlot)
                code = kDdmPaperCustomSize;
            std::memcpy(static_cast<BYTE*>(output) + i * sizeof(WORD), &code, sizeof code);
        } else if (field == 4) {
            DcapPair size{};
            std::memcpy(&size, at + i * sizeof(DcapPair), sizeof size);
            if (at + i * sizeof(DcapPair) == customSlot && custom)
                size = DcapPair{customWidth, customLength};
            std::memcpy(static_cast<BYTE*>(output) + i * sizeof(DcapPair), &size, sizeof size);
        } else {
            constexpr size_t kEntryChars = sizeof(DeviceOptionEntry::name) / sizeof(WCHAR);
            WCHAR entry[kEntryChars];
            std::memcpy(entry, at + i * sizeof entry, sizeof entry);
            // The entry is closed at its last character so that it is a proper string before
            // copyName cuts it to the size of the output slot.
            entry[kEntryChars - 1] = 0;
            DcapPaperName name;
            copyName(name.text, kDcapPaperNameChars, entry);
            std::memcpy(static_cast<BYTE*>(output) + i * sizeof(DcapPaperName), &name, sizeof name);
        }
    }
    GlobalFree(array);
    return count;
}

LONG paperHandler(HANDLE printer, WORD index, void* output, uint64_t loaded, BYTE* devmode, BYTE* printerData,
                  DdmContext* context)
{
    if ((loaded & kDcapLoadAll) != kDcapLoadAll || devmode == nullptr || printerData == nullptr || context == nullptr)
        return -1;
    const int includeCustom = ddm_ItemNumber(kItemCustomAllowed, devmode, printerData) != 0 ? 1 : 0;
    // The device options are built into the context first, since ddm_HasDeviceOptions looks there.
    // Once this succeeds, each path below leads to ddm_FreeDeviceOptions, and a new early return
    // must keep to that.
    if (ddm_BuildDeviceOptions(printer, context, printerData) != kDdmDoOk)
        return -1;
    LONG answer = -1;
    if (ddm_HasDeviceOptions(context)) {
        answer = deviceOptionPapers(index, output, context, devmode, includeCustom);
    } else {
        DcapPaper* papers = nullptr;
        LONG count = 0;
        if (dcap_BuildPaperList(printer, context, devmode, printerData, includeCustom, &papers, &count))
            answer = writePapers(index, output, papers, count, context, devmode);
        // papers is still null if the list could not be built, and GlobalFree accepts null.
        GlobalFree(papers);
    }
    ddm_FreeDeviceOptions(context);
    return answer;
}

LONG extentHandler(HANDLE printer, WORD index, void*, uint64_t loaded, BYTE* devmode, BYTE* printerData,
                   DdmContext* context)
{
    if ((loaded & kDcapLoadAll) != kDcapLoadAll || context == nullptr)
        return -1;
    DcapPaper* papers = nullptr;
    LONG count = 0;
    // Custom size is left out, so the extent covers only the listed papers. An empty list counts
    // as a failure because there is no first entry to start from.
    if (!dcap_BuildPaperList(printer, context, devmode, printerData, 0, &papers, &count) || count == 0) {
        GlobalFree(papers);
        return -1;
    }
    LONG width = papers[0].width;
    LONG length = papers[0].length;
    for (LONG i = 1; i < count; ++i) {
        // Width and length are compared separately, so the answer need not be a real paper: 1000 x
        // 2000 and 1500 x 1800 give a minimum of 1000 x 1800.
        width = index == DC_MINEXTENT ? std::min(width, papers[i].width) : std::max(width, papers[i].width);
        length = index == DC_MINEXTENT ? std::min(length, papers[i].length) : std::max(length, papers[i].length);
    }
    GlobalFree(papers);
    // The length goes into the high word and the width into the low one: 2100 x 2970 gives
    // 0x0B9A0834.
    return static_cast<LONG>((static_cast<DWORD>(length & 0xFFFF) << 16) | static_cast<DWORD>(width & 0xFFFF));
}

// ---- Bins.

struct BinOption {
    OptionValue option;
    bool driverSource; // the value is also one of item 265
};

LONG binHandler(HANDLE printer, WORD index, void* output, uint64_t loaded, BYTE* devmode, BYTE* printerData,
                DdmContext* context)
{
    if ((loaded & kDcapLoadAll) != kDcapLoadAll || devmode == nullptr || printerData == nullptr || context == nullptr)
        return -1;
    const DWORD sources = optionCount(context, kItemSource);
    const DWORD driverSources = optionCount(context, kItemDriverSource);
    // The spare element keeps both blocks from being empty when an item has no options.
    auto* bins = static_cast<BinOption*>(GlobalAlloc(GPTR, (sources + 1) * sizeof(BinOption)));
    auto* driverValues = static_cast<LONG*>(GlobalAlloc(GPTR, (driverSources + 1) * sizeof(LONG)));
    ConflictList* list = rule_NewConflictList();
    LONG answer = 0;
    if (bins == nullptr || driverValues == nullptr || list == nullptr)
        answer = -1;
    for (DWORD i = 0; answer >= 0 && i < driverSources; ++i) {
        OptionValue option{};
        if (!readOption(context, kItemDriverSource, i + 1, &option))
            answer = -1;
        driverValues[i] = option.value;
    }
    for (DWORD i = 0; answer >= 0 && i < sources; ++i) {
        // answer is both the number of bins kept and the next free slot. It rises only after a bin
        // passes the rules, so a refused bin is overwritten by the next: with the second of three
        // refused, the third lands in bins[1] and the answer is 2.
        BinOption& bin = bins[answer];
        if (!readOption(context, kItemSource, i + 1, &bin.option)) {
            answer = -1;
            break;
        }
        // A value found among the options of item 265 is checked as a change of that item, with
        // type WORD; the others are checked as item 13, with type SHORT.
        bin.driverSource = std::find(driverValues, driverValues + driverSources, bin.option.value) !=
                           driverValues + driverSources;
        // The list is shared by all passes and must be emptied, or the kind tested below could
        // stem from an earlier bin.
        rule_ResetConflictList(list);
        const WORD id = bin.driverSource ? kItemDriverSource : kItemSource;
        const WORD type = bin.driverSource ? DDM_TYPE_WORD : DDM_TYPE_SHORT;
        const WORD value = static_cast<WORD>(bin.option.value);
        WORD* changed = nullptr;
        const uint16_t status =
            rule_CheckItemChange(0, printer, context, devmode, printerData, nullptr, id, type, &value, list, &changed, 0);
        GlobalFree(changed);
        // A failed check gives up the whole query, whereas a conflict of kind 1 or 6 only drops
        // this one bin.
        if (status != 0) {
            answer = -1;
            break;
        }
        if (list->kind != 1 && list->kind != 6)
            ++answer;
    }
    // The rules have been run for a null output too, so a counting call applies the same selection
    // as one that fills the buffer.
    for (LONG i = 0; answer > 0 && output != nullptr && i < answer; ++i) {
        if (index == DC_BINS) {
            const WORD code = static_cast<WORD>(bins[i].option.value);
            std::memcpy(static_cast<BYTE*>(output) + i * sizeof(WORD), &code, sizeof code);
        } else {
            DcapBinName name;
            // Unlike paper names, bin names keep their terminator: at most kDcapBinNameChars - 1
            // characters are copied and the last place, which copyName does not clear here, is set
            // to zero.
            copyName(name.text, kDcapBinNameChars - 1, bins[i].option.name);
            name.text[kDcapBinNameChars - 1] = 0;
            std::memcpy(static_cast<BYTE*>(output) + i * sizeof(DcapBinName), &name, sizeof name);
        }
    }
    rule_FreeConflictList(list);
    GlobalFree(driverValues);
    GlobalFree(bins);
    return answer;
}

// ---- Model answers.

LONG resolutionHandler(HANDLE, WORD, void* output, uint64_t, BYTE*, BYTE*, DdmContext* context)
{
    if (context == nullptr)
        return -1;
    const DWORD count = optionCount(context, kItemResolution);
    if (count == 0)
        return -1;
    for (DWORD i = 0; output != nullptr && i < count; ++i) {
        OptionValue option{};
        if (!readOption(context, kItemResolution, i + 1, &option))
            return -1;
        const DWORD value = static_cast<DWORD>(option.value);
        // An option holds both resolutions in one number, the first in the low word: 78643800
        // (0x04B00258) gives 600 and 1200.
        const DcapPair pair{static_cast<LONG>(value & 0xFFFF), static_cast<LONG>(value >> 16)};
        std::memcpy(static_cast<BYTE*>(output) + i * sizeof(DcapPair), &pair, sizeof pair);
    }
    return static_cast<LONG>(count);
}

LONG mediaReadyHandler(HANDLE, WORD, void* output, uint64_t, BYTE*, BYTE*, DdmContext* context)
{
    if (context == nullptr)
        return -1;
    const DWORD count = optionCount(context, kDdmPaperItem);
    LONG written = 0;
    for (DWORD i = 0; i < count; ++i) {
        OptionValue option{};
        if (!readOption(context, kDdmPaperItem, i + 1, &option))
            return -1;
        // Skipping the custom size makes written lag behind i. Output is placed by written, which
        // leaves no gap between the names.
        if (option.value == kDdmPaperCustomSize)
            continue;
        if (output != nullptr) {
            DcapPaperName name;
            copyName(name.text, kDcapPaperNameChars, option.name);
            std::memcpy(static_cast<BYTE*>(output) + written * sizeof(DcapPaperName), &name, sizeof name);
        }
        ++written;
    }
    return written;
}

LONG modelHandler(HANDLE, WORD index, void*, uint64_t, BYTE*, BYTE*, DdmContext* context)
{
    if (context == nullptr)
        return -1;
    switch (index) {
    case DC_COPIES:
        return ddm_GetModelField4(context);
    case DC_COLORDEVICE: {
        BYTE colour = 0;
        if (ddd_ReadFieldElement(context->primary, 5, 1, 0, &colour) != kDddOk)
            return -1;
        // Values other than 1, 2 and 18 are reported as a failure, not as a printer without
        // colour.
        return colour == 1 ? 0 : colour == 2 || colour == 18 ? 1 : -1;
    }
    // Both queries give the same number; the DC_PRINTRATEUNIT row answers 1, PRINTRATEUNIT_PPM, so
    // the plain rate is in pages per minute as well.
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM: {
        WORD rate = 0;
        if (ddd_ReadFieldElement(context->primary, 16, 2, 0, &rate) != kDddOk)
            return -1;
        return rate;
    }
    default:
        return -1;
    }
}

LONG devmodeFieldHandler(HANDLE, WORD index, void*, uint64_t, BYTE* devmode, BYTE*, DdmContext*)
{
    if (devmode == nullptr)
        return -1;
    if (index == DC_FIELDS)
        return static_cast<LONG>(reinterpret_cast<const DEVMODEW*>(devmode)->dmFields);
    // DC_EXTRA is the case left over for item 5, so another index sent to this handler needs its
    // own choice here.
    const WORD id = index == DC_VERSION ? 2 : index == DC_DRIVER ? 258 : index == DC_SIZE ? 4 : 5;
    WORD value = 0;
    // The value is widened from a WORD and lies in 0..65535, so it cannot be mistaken for the -1
    // of a failed read.
    return readWord(id, devmode, &value) ? value : -1;
}

LONG printerDataHandler(HANDLE, WORD index, void*, uint64_t, BYTE*, BYTE* printerData, DdmContext*)
{
    if (printerData == nullptr)
        return -1;
    // Any non-zero number counts as duplex, while stapling below needs exactly 1 in both items.
    if (index == DC_DUPLEX)
        return ddm_ItemNumber(kItemDuplexUnit, nullptr, printerData) != 0 ? 1 : 0;
    return ddm_ItemNumber(kItemStapler, nullptr, printerData) == 1 && ddm_ItemNumber(kItemStapleOn, nullptr, printerData) == 1
               ? 1
               : 0;
}

LONG fixedHandler(HANDLE, WORD index, void*, uint64_t, BYTE*, BYTE*, DdmContext*)
{
    switch (index) {
    case DC_TRUETYPE:
        // DCTT_DOWNLOAD (2) and DCTT_SUBDEV (4) together.
        return 6;
    case DC_ORIENTATION:
        // The angle in degrees between portrait and landscape.
        return 90;
    case DC_FILEDEPENDENCIES:
        // No entries: the caller's block for them may be empty.
        return 0;
    case DC_COLLATE:
        return util_IsOsVersion51OrLater() ? 1 : -1;
    default:
        return -1;
    }
}

// Each row gives an index, its handler and the load flags. The flags must cover what the handler
// uses: with 0 nothing is loaded, and a handler that finds its data missing answers -1. The row
// with the null handler ends the search and must stay last.
constexpr DcapRow kRows[] = {
    {DC_PAPERNAMES, paperHandler, 7},
    {DC_PAPERSIZE, paperHandler, 7},
    {DC_PAPERS, paperHandler, 7},
    {DC_BINS, binHandler, 7},
    {DC_BINNAMES, binHandler, 7},
    {DC_ENUMRESOLUTIONS, resolutionHandler, 1},
    {DC_TRUETYPE, fixedHandler, 0},
    {DC_VERSION, devmodeFieldHandler, 7},
    {DC_DRIVER, devmodeFieldHandler, 7},
    {DC_SIZE, devmodeFieldHandler, 7},
    {DC_EXTRA, devmodeFieldHandler, 7},
    {DC_FIELDS, devmodeFieldHandler, 7},
    {DC_COPIES, modelHandler, 1},
    {DC_DUPLEX, printerDataHandler, 5},
    {DC_ORIENTATION, fixedHandler, 0},
    {DC_FILEDEPENDENCIES, fixedHandler, 0},
    {DC_MINEXTENT, extentHandler, 7},
    {DC_MAXEXTENT, extentHandler, 7},
    {DC_COLORDEVICE, modelHandler, 1},
    {DC_MEDIAREADY, mediaReadyHandler, 1},
    {DC_PRINTRATE, modelHandler, 1},
    {DC_PRINTRATEPPM, modelHandler, 1},
    {DC_PRINTRATEUNIT, [](HANDLE, WORD, void*, uint64_t, BYTE*, BYTE*, DdmContext* context) -> LONG {
         return context != nullptr ? 1 : -1;
     }, 1},
    {DC_STAPLE, printerDataHandler, 7},
    {DC_COLLATE, fixedHandler, 0},
    {0, nullptr, 0},
};

}  // namespace

const DcapRow* dcap_FindRow(WORD index)
{
    for (const DcapRow* row = kRows; row->handler != nullptr; ++row)
        if (row->index == index)
            return row;
    return nullptr;
}

// Returns 1 with a block the caller frees with GlobalFree, also when it holds no papers; on
// failure it returns 0 and papers, if given, is null. The block has room for every option plus
// one, so skipped papers only leave unused space at its end.
int dcap_BuildPaperList(HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData, int includeCustom,
                        DcapPaper** papers, LONG* count)
{
    if (papers == nullptr || count == nullptr)
        return 0;
    *papers = nullptr;
    *count = 0;
    if (context == nullptr)
        return 0;
    const DWORD options = optionCount(context, kDdmPaperItem);
    auto* list = static_cast<DcapPaper*>(GlobalAlloc(GPTR, (options + 1) * sizeof(DcapPaper)));
    if (list == nullptr)
        return 0;
    const Forms forms(printer);
    LONG n = 0;
    for (DWORD position = 1; position <= options; ++position) {
        OptionValue option{};
        // One unreadable option discards the whole list, so callers do not get a partial one.
        if (!readOption(context, kDdmPaperItem, position, &option)) {
            GlobalFree(list);
            return 0;
        }
        const LONG code = option.value;
        if (code == kDdmPaperCustomSize && !includeCustom)
            continue;
        DcapPaper& paper = list[n++];
        if (ddm_IsCustomPaperCode(code)) {
            slotPaper(forms, devmode, printerData, code, &paper);
            continue;
        }
        WORD width = 0, length = 0;
        // The custom size takes the model's default paper size; if there is none, it goes through
        // ddm_GetPaperDims like an ordinary code.
        const bool sized = code == kDdmPaperCustomSize &&
                           ddm_GetDefaultPaperSize(context, kDdmPaperItem, &width, &length, nullptr);
        if (!sized)
            ddm_GetPaperDims(context, kDdmPaperItem, static_cast<DWORD>(code), &width, &length, nullptr, nullptr,
                             nullptr);
        paper.width = width;
        paper.length = length;
        std::memcpy(paper.name, option.name, sizeof paper.name);
        // A code is kept if the form at that position is built in: code 9 stays 9 when forms[8]
        // has FORM_BUILTIN. Otherwise the paper is reported by the position of the form with
        // exactly its name, or 0 when no form has it.
        if (code == kDdmPaperCustomSize || forms.builtin(code))
            paper.code = static_cast<SHORT>(code);
        else
            paper.code = static_cast<SHORT>(forms.indexOf(option.name));
    }
    *papers = list;
    *count = n;
    return 1;
}

// Starts from the printer's own DEVMODE and merges the caller's over it, if there is one. The
// result belongs to the caller, who frees it with GlobalFree; null means that a step failed.
BYTE* dcap_BuildDevmode(HANDLE printer, DdmContext* context, BYTE* printerData, const BYTE* callerDevmode)
{
    if (context == nullptr || printerData == nullptr)
        return nullptr;
    BYTE* devmode = util_AllocDevmode(2);
    if (devmode == nullptr)
        return nullptr;
    DWORD size = DDM_DEVMODE_SIZE;
    int converted = 0;
    void* info = ddm_GetPrinterDevmode(printer, context, devmode, &size, &converted);
    if (info == nullptr) {
        GlobalFree(devmode);
        return nullptr;
    }
    // Only the success of the call matters here; its returned block is not used further.
    GlobalFree(info);
    if (callerDevmode == nullptr)
        return devmode;
    // The caller's DEVMODE is read only through a copy bounded by its own sizes.
    BYTE* caller = ddm_CopyIncomingDevmode(callerDevmode);
    if (caller == nullptr ||
        ddm_MergeDevmode(context, devmode, caller, printerData, printer, kDdmMergePublic) != 1) {
        GlobalFree(caller);
        GlobalFree(devmode);
        return nullptr;
    }
    auto* merged = reinterpret_cast<DEVMODEW*>(devmode);
    const auto* given = reinterpret_cast<const DEVMODEW*>(caller);
    // The paper fields are taken over as the caller gave them, whatever the merge made of them, so
    // that a requested custom size can reach the paper answers.
    merged->dmPaperWidth = given->dmPaperWidth;
    merged->dmPaperLength = given->dmPaperLength;
    merged->dmPaperSize = given->dmPaperSize;
    GlobalFree(caller);
    return devmode;
}

LONG dcap_DeviceCapabilities(HANDLE printer, LPCWSTR, WORD index, void* output, const BYTE* devmode)
{
    const DcapRow* row = dcap_FindRow(index);
    if (row == nullptr)
        return -1;
    DdmContext* context = nullptr;
    BYTE* printerData = nullptr;
    BYTE* merged = nullptr;
    LONG answer = -1;
    bool loaded = true;
    // Each load runs only if those before it succeeded, because the printer data needs the context
    // and the merge needs both.
    if (row->flags & kDcapLoadContext) {
        context = ddm_OpenContext(printer);
        loaded = context != nullptr;
    }
    if (loaded && (row->flags & kDcapLoadPrinterData)) {
        printerData = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
        loaded = context != nullptr && printerData != nullptr && reg_GetPrinterData(printer, printerData, context) == 1;
    }
    if (loaded && (row->flags & kDcapLoadDevmode)) {
        merged = dcap_BuildDevmode(printer, context, printerData, devmode);
        loaded = merged != nullptr;
    }
    // The handler runs only after all requested loads succeeded, so the row's flags can be passed
    // on as the record of what is loaded.
    if (loaded)
        answer = row->handler(printer, index, output, row->flags, merged, printerData, context);
    // Reached on failure as well; blocks that were never allocated are null, which GlobalFree
    // accepts, while the context is tested first.
    GlobalFree(merged);
    GlobalFree(printerData);
    if (context != nullptr)
        ddm_CloseContext(context);
    return answer;
}
