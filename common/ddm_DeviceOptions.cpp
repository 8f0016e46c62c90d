/*
 * Answers questions about the paper list that hangs on a context: how many papers there are, which
 * one matches a key, what a given position holds, one field of them all as an array, and the
 * margins of one. The queries read a single entries array in which the modelCount model papers
 * come first and the addedCount spooler forms follow, so an index below modelCount means a model
 * paper. Sizes are stored in thousandths of a millimetre and leave here divided by 100, as tenths.
 * ddm_FreeDeviceOptions ends the list and with it the name pointers handed out earlier.
 */
#include "ddm_DeviceOptions.h"

#include <cstring>

#include "Memory.h"
#include "cfg_DmePolicy.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "util_String.h"

namespace {

constexpr WORD kDeviceOptionItem = 5201;

// A null context and a context without a list look alike here, so callers that report
// kDdmDoNoContext test the context first.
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
        // Copies the pointer, not the text: the caller gets an address inside the entry, valid
        // only while the list lives.
        LPCWSTR name = entry.name;
        std::memcpy(out, &name, sizeof name);
        return kDdmDoOk;
    }
    case 4: {
        // Length goes in the high half, width in the low: 210000 wide by 297000 long gives 2970 <<
        // 32 | 2100.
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
    // No devmode is passed. A non-zero result means failure and counts as disabled.
    if (ddm_GetValue(kDeviceOptionItem, nullptr, printerData, &type, &size, &value) != 0)
        return 0;
    return ddm_ValueAsInt(type, &value);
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
        // The entries go first because their address is held in the list block. The cleared
        // pointer lets a second call find nothing to free.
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
        // The custom paper is a model entry with form index 0, so added forms are not looked at.
        // At most one is taken off: 12 model papers, one of them custom, and 5 added forms give
        // 16.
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
    // The first match wins, so a model paper comes before an added form of the same name. For
    // kinds 1 and 2 key points at a WORD; for kind 3 it is the text itself.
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
    // Bytes per element: 2 for the WORD fields, 130 for a name (65 WCHARs), 8 for a size.
    const DWORD unit = field <= 2 ? sizeof(WORD) : field == 3 ? kNameChars * sizeof(WCHAR) : 2 * sizeof(LONG);
    LONG count = 0;
    ddm_CountDeviceOptions(context, &count, includeCustom ? 3 : 4);
    // An empty list still gets a one-byte block, so success always gives a non-null array for the
    // caller to GlobalFree, with bytes 0.
    auto* array = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, count > 0 ? count * unit : 1));
    if (array == nullptr)
        return kDdmDoBad;
    if (customSlot != nullptr)
        *customSlot = nullptr;
    BYTE* at = array;
    // The bound on at keeps writes inside the array, whose room comes from the separate count
    // above.
    for (LONG i = 0; i < totalOf(list) && at < array + count * unit; ++i) {
        const DeviceOptionEntry& entry = list->entries[i];
        const bool custom = i < list->modelCount && entry.formIndex == 0;
        if (custom && !includeCustom)
            continue;
        // Points into the returned array, so it is valid only as long as that array.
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
        // Each value is cut to tenths on its own, so the parts can miss the size by a little:
        // width 210000, left 4250, right 205750 give 42 + 2015 + 42 = 2099, not 2100.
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
