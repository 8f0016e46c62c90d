#include "ddm_DeviceOptions.h"

#include <cstring>

#include "Memory.h"
#include "cfg_DmePolicy.h"
#include "ddm_Context.h"
#include "ddm_Forms.h"
#include "ddm_Value.h"
#include "ddd_Query.h"
#include "util_String.h"

namespace {

constexpr WORD kDeviceOptionItem = 5201;

const DeviceOptionList* listOf(const DdmContext* context)
{
    return context == nullptr ? nullptr : context->deviceOptions;
}

LONG totalOf(const DeviceOptionList* list)
{
    return static_cast<LONG>(list->modelCount) + list->addedCount;
}

int answer(const DeviceOptionEntry& entry, int kind, void* out)
{
    switch (kind) {
    case 1:
        std::memcpy(out, &entry.paperId, sizeof entry.paperId);
        return kDdmDoOk;
    case 2:
        std::memcpy(out, &entry.formIndex, sizeof entry.formIndex);
        return kDdmDoOk;
    case 3: {
        LPCWSTR name = entry.name;
        std::memcpy(out, &name, sizeof name);
        return kDdmDoOk;
    }
    case 4: {
        const ULONGLONG packed = (static_cast<ULONGLONG>(static_cast<DWORD>(entry.length / 100)) << 32) |
                                 static_cast<DWORD>(entry.width / 100);
        std::memcpy(out, &packed, sizeof packed);
        return kDdmDoOk;
    }
    default:
        return kDdmDoBad;
    }
}

}  // namespace

int ddm_DeviceOptionsEnabled(DdmContext* context, BYTE* printerData)
{
    if (context == nullptr || !cfg_IsFormDbMode(context->policy))
        return 0;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    if (ddm_GetValue(kDeviceOptionItem, nullptr, printerData, &type, &size, &value) != 0)
        return 0;
    return ddm_ValueAsInt(type, &value);
}

namespace {

constexpr int kRoomField = 41;
constexpr int kPaperKind = 10;
constexpr LONG kThousandthsPerTenth = 100;

// The value of the item-8 option that stands for the paper record, or 0.
WORD paperCode(DdmContext* context, WORD recordId)
{
    WORD kind = 0;
    DWORD count = 0;
    DddRecord* item = nullptr;
    if (!ddm_GetItemInfo(context, kDdmPaperItem, &kind, &count, nullptr, &item, nullptr))
        return 0;
    ddm_ReleaseItemInfo(item);
    for (DWORD position = 1; position <= count; ++position) {
        DddRecord* option = nullptr;
        if (!ddm_GetItemOption(context, kDdmPaperItem, static_cast<WORD>(position), &option, nullptr))
            return 0;
        WORD code = 0;
        const bool match = option->option.refKind == kPaperKind && option->option.refId == recordId;
        if (match && option->option.value.data != nullptr)
            std::memcpy(&code, option->option.value.data, option->option.value.length < 2 ? option->option.value.length : 2);
        ddm_ReleaseItemOption(&option);
        if (match)
            return code;
    }
    return 0;
}

void setName(DeviceOptionEntry& entry, LPCWSTR name)
{
    const size_t n = util_WcsnLen(name, 64);
    if (n != 0)
        std::memcpy(entry.name, name, n * sizeof(WCHAR));
    entry.name[n] = 0;
}

void fromForm(DeviceOptionEntry& entry, const FORM_INFO_1W& form, DWORD index)
{
    entry.formIndex = static_cast<WORD>(index + 1);
    setName(entry, form.pName);
    entry.width = form.Size.cx;
    entry.length = form.Size.cy;
    entry.left = form.ImageableArea.left;
    entry.top = form.ImageableArea.top;
    entry.right = form.ImageableArea.right;
    entry.bottom = form.ImageableArea.bottom;
}

// The model's papers, each bound to its spooler form (the custom paper to none).
bool addModelPapers(DdmContext* context, const FORM_INFO_1W* forms, DWORD formCount, WORD papers,
                    DeviceOptionEntry* entries)
{
    for (WORD p = 1; p <= papers; ++p) {
        DddRecord* record = nullptr;
        if (ddd_GetRecordByIndex(TRUE, ddm_Pair(context), kPaperKind, p, &record) != kDddOk || record == nullptr)
            return false;
        DeviceOptionEntry& entry = entries[p - 1];
        const WORD code = paperCode(context, record->id);
        const DddPaper& paper = record->paper;
        bool ok = true;
        if (code == static_cast<WORD>(kDdmPaperCustomSize)) {
            WORD width = 0;
            WORD length = 0;
            ok = ddm_GetDefaultPaperSize(context, kDdmPaperItem, &width, &length, nullptr) != 0;
            setName(entry, paper.name.text);
            entry.width = width * kThousandthsPerTenth;
            entry.length = length * kThousandthsPerTenth;
            // Pair 3: left and bottom margins; pair 4: right and top.
            entry.left = paper.pairs[2].first * kThousandthsPerTenth;
            entry.top = paper.pairs[3].second * kThousandthsPerTenth;
            entry.right = entry.width - paper.pairs[3].first * kThousandthsPerTenth;
            entry.bottom = entry.length - paper.pairs[2].second * kThousandthsPerTenth;
        } else if (code != 0 && code <= formCount && (forms[code - 1].Flags & FORM_BUILTIN) != 0) {
            fromForm(entry, forms[code - 1], code - 1u);
        } else {
            DWORD found = formCount;
            for (DWORD f = 0; f < formCount && found == formCount; ++f)
                if (paper.name.text != nullptr && util_WcsEqual(forms[f].pName, paper.name.text))
                    found = f;
            ok = found < formCount;
            if (ok)
                fromForm(entry, forms[found], found);
        }
        entry.paperId = code;
        ddd_FreeRecord(&record, -1);
        if (!ok)
            return false;
    }
    return true;
}

// The spooler's other forms that fit the custom size range, while there is room.
WORD addForms(DdmContext* context, const FORM_INFO_1W* forms, DWORD formCount, WORD papers, WORD room,
              DeviceOptionEntry* entries)
{
    LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
    if (!ddm_GetCustomSizeRange(context, kDdmPaperCustomRecord, &minW, &minL, &maxW, &maxL))
        return 0;
    WORD added = 0;
    for (DWORD f = 0; f < formCount && added < room - papers; ++f) {
        bool named = false;
        for (WORD p = 0; p < papers && !named; ++p)
            named = util_WcsEqual(forms[f].pName, entries[p].name);
        const LONG w = forms[f].Size.cx;
        const LONG l = forms[f].Size.cy;
        if (named || w < minW * kThousandthsPerTenth || w > maxW * kThousandthsPerTenth ||
            l < minL * kThousandthsPerTenth || l > maxL * kThousandthsPerTenth)
            continue;
        DeviceOptionEntry& entry = entries[papers + added];
        fromForm(entry, forms[f], f);
        entry.paperId = static_cast<WORD>(kDdmAddedFormBase + added);
        ++added;
    }
    return added;
}

}  // namespace

int ddm_BuildDeviceOptions(HANDLE printer, DdmContext* context, BYTE* printerData)
{
    if (context == nullptr)
        return kDdmDoNoContext;
    if (printer == nullptr || printerData == nullptr)
        return kDdmDoBad;
    context->deviceOptions = nullptr;
    if (!ddm_DeviceOptionsEnabled(context, printerData))
        return kDdmDoOk;
    WORD room = 0;
    if (ddd_ReadFieldElement(context->primary, kRoomField, 2, 0, &room) != kDddOk)
        return kDdmDoBad;
    const WORD papers = ddd_GetRecordCount(context->primary, kPaperKind);
    if (room < papers || room == 0)
        return kDdmDoBad;
    auto* entries = static_cast<DeviceOptionEntry*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, room * sizeof(DeviceOptionEntry)));
    auto* list = static_cast<DeviceOptionList*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DeviceOptionList)));
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0;
    DWORD formCount = 0;
    const bool ok = entries != nullptr && list != nullptr &&
                    util_EnumForms(printer, &forms, &needed, &formCount) == kDdmFormsOk &&
                    addModelPapers(context, forms, formCount, papers, entries);
    if (!ok) {
        GlobalFree(forms);
        GlobalFree(entries);
        GlobalFree(list);
        return kDdmDoBad;
    }
    *list = DeviceOptionList{entries, papers, addForms(context, forms, formCount, papers, room, entries)};
    GlobalFree(forms);
    context->deviceOptions = list;
    return kDdmDoOk;
}

int ddm_HasDeviceOptions(const DdmContext* context)
{
    return listOf(context) != nullptr;
}

int ddm_FreeDeviceOptions(DdmContext* context)
{
    if (context == nullptr)
        return kDdmDoNoContext;
    if (context->deviceOptions != nullptr) {
        GlobalFree(context->deviceOptions->entries);
        GlobalFree(context->deviceOptions);
        context->deviceOptions = nullptr;
    }
    return kDdmDoOk;
}

int ddm_CountDeviceOptions(const DdmContext* context, LONG* count, int kind)
{
    const DeviceOptionList* list = listOf(context);
    if (list == nullptr)
        return kDdmDoNoList;
    if (count == nullptr)
        return kDdmDoBad;
    switch (kind) {
    case 1:
        *count = list->modelCount;
        break;
    case 2:
        *count = list->addedCount;
        break;
    case 3:
        *count = totalOf(list);
        break;
    case 4: {
        *count = totalOf(list);
        for (WORD i = 0; i < list->modelCount; ++i)
            if (list->entries[i].formIndex == 0) {
                --*count;
                break;
            }
        break;
    }
    default:
        return kDdmDoBad;
    }
    return kDdmDoOk;
}

int ddm_FindDeviceOption(const DdmContext* context, int searchBy, const void* key, int answerKind, void* out)
{
    if (context == nullptr)
        return kDdmDoNoContext;
    const DeviceOptionList* list = listOf(context);
    if (list == nullptr)
        return kDdmDoNoList;
    if (key == nullptr || out == nullptr || searchBy < 1 || searchBy > 3 || answerKind < 1 || answerKind > 4)
        return kDdmDoBad;
    for (LONG i = 0; i < totalOf(list); ++i) {
        const DeviceOptionEntry& entry = list->entries[i];
        bool match = false;
        if (searchBy == 1)
            match = entry.paperId == *static_cast<const WORD*>(key);
        else if (searchBy == 2)
            match = entry.formIndex == *static_cast<const WORD*>(key);
        else
            match = util_WcsEqual(entry.name, static_cast<LPCWSTR>(key));
        if (match)
            return answer(entry, answerKind, out);
    }
    return kDdmDoNoMatch;
}

int ddm_GetDeviceOptionAt(const DdmContext* context, LONG index, int answerKind, void* out)
{
    if (context == nullptr)
        return kDdmDoNoContext;
    const DeviceOptionList* list = listOf(context);
    if (list == nullptr)
        return kDdmDoNoList;
    if (out == nullptr || answerKind < 1 || answerKind > 4)
        return kDdmDoBad;
    if (index < 0 || index >= totalOf(list))
        return kDdmDoNoMatch;
    return answer(list->entries[index], answerKind, out);
}

int ddm_ListDeviceOptions(const DdmContext* context, int field, void** out, DWORD* bytes, int includeCustom,
                          void** customSlot)
{
    if (context == nullptr)
        return kDdmDoNoContext;
    const DeviceOptionList* list = listOf(context);
    if (list == nullptr)
        return kDdmDoNoList;
    if (out == nullptr || bytes == nullptr || field < 1 || field > 4)
        return kDdmDoBad;
    constexpr DWORD kNameChars = sizeof(DeviceOptionEntry::name) / sizeof(WCHAR);
    const DWORD unit = field <= 2 ? sizeof(WORD) : field == 3 ? kNameChars * sizeof(WCHAR) : 2 * sizeof(LONG);
    LONG count = 0;
    ddm_CountDeviceOptions(context, &count, includeCustom ? 3 : 4);
    auto* array = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, count > 0 ? count * unit : 1));
    if (array == nullptr)
        return kDdmDoBad;
    if (customSlot != nullptr)
        *customSlot = nullptr;
    BYTE* at = array;
    for (LONG i = 0; i < totalOf(list) && at < array + count * unit; ++i) {
        const DeviceOptionEntry& entry = list->entries[i];
        const bool custom = i < list->modelCount && entry.formIndex == 0;
        if (custom && !includeCustom)
            continue;
        if (custom && customSlot != nullptr)
            *customSlot = at;
        if (field == 1) {
            std::memcpy(at, &entry.paperId, sizeof(WORD));
        } else if (field == 2) {
            std::memcpy(at, &entry.formIndex, sizeof(WORD));
        } else if (field == 3) {
            std::memcpy(at, entry.name, sizeof entry.name);
        } else {
            const LONG size[2] = {entry.width / 100, entry.length / 100};
            std::memcpy(at, size, sizeof size);
        }
        at += unit;
    }
    *out = array;
    *bytes = static_cast<DWORD>(count) * unit;
    return kDdmDoOk;
}

int ddm_GetDeviceOptionMargins(const DdmContext* context, WORD paperId, LONG size[2], LONG printable[2],
                               LONG leftBottom[2], LONG rightTop[2])
{
    const DeviceOptionList* list = listOf(context);
    if (list == nullptr)
        return kDdmDoNoList;
    if (size == nullptr || printable == nullptr || leftBottom == nullptr || rightTop == nullptr)
        return kDdmDoBad;
    for (LONG i = 0; i < totalOf(list); ++i) {
        const DeviceOptionEntry& e = list->entries[i];
        if (e.paperId != paperId)
            continue;
        size[0] = e.width / 100;
        size[1] = e.length / 100;
        printable[0] = (e.right - e.left) / 100;
        printable[1] = (e.bottom - e.top) / 100;
        leftBottom[0] = e.left / 100;
        leftBottom[1] = (e.length - e.bottom) / 100;
        rightTop[0] = (e.width - e.right) / 100;
        rightTop[1] = e.top / 100;
        return kDdmDoOk;
    }
    return kDdmDoNoMatch;
}
