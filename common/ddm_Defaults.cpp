/*
 * Finds the default of an item and writes it into the DEVMODE buffer or the PrinterData block, and
 * compares or checks values already held there. A default comes from the item's special descriptor
 * when that claims the operation, otherwise from the model file, and Special1 may then replace a
 * number. Values travel in an 8-byte slot that holds either the number or a pointer to an
 * allocated text or font, so each found default has to be released through the free functions.
 * Filling whole buffers walks the group table and runs resolve, store and free for each row.
 */
#include "ddm_Defaults.h"

#include <cstring>
#include <initializer_list>

#include "Memory.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Descriptors.h"
#include "ddm_Value.h"

namespace {

void setStatus(WORD* status, WORD value)
{
    if (status != nullptr)
        *status = value;
}

// A null descriptor claims nothing. The mask decides per operation: the duplex descriptor, for
// instance, claims the public check alone, so its default comes from the model file.
bool answersItself(const DdmSpecialDescriptor* descriptor, int operation)
{
    return descriptor != nullptr && (descriptor->operationMask & operation) != 0;
}

// The caller must have ruled out a null descriptor. A fixed record without the kDdmFixedDefault
// flag supplies no default, and the handler is tried instead.
const DdmFixedRecord* fixedDefault(const DdmSpecialDescriptor* descriptor)
{
    const auto* fixed = static_cast<const DdmFixedRecord*>(descriptor->fixedRecord);
    return fixed != nullptr && (fixed->flags & kDdmFixedDefault) != 0 ? fixed : nullptr;
}

bool isPointerType(WORD type)
{
    return type == DDM_TYPE_STRING || type == DDM_TYPE_LOGFONT;
}

}  // namespace

const DdmGroup* ddm_GetGroup(DWORD group)
{
    const DdmGroup* table = ddm_GroupTable();
    for (int i = 0; i < kDdmGroupCount; ++i)
        if (table[i].group == group)
            return &table[i];
    return nullptr;
}

const DdmGroupRow* ddm_FindItemDescriptor(WORD id)
{
    return ddm_FindGroupRow(id);
}

int ddm_ResolveItemDefault(DdmContext* context, BYTE* printerData, LPCWSTR printerName, const DdmGroupRow* row,
                           void* value, WORD* type, DWORD* size, WORD* status)
{
    setStatus(status, kDdmError);
    if (row == nullptr || value == nullptr || type == nullptr || size == nullptr)
        return 0;
    // Clearing the outputs first means that a failed lookup leaves a zero slot and type 0, which
    // also keeps Special1 away from it below.
    std::memset(value, 0, kDdmValueSlotSize);
    *type = 0;
    *size = 0;
    const WORD id = static_cast<WORD>(row->id);
    int found = 0;
    // A descriptor that claims the default is final: when its handler fails, the model file is not
    // asked and the status stays kDdmError.
    if (answersItself(row->descriptor, kDdmOpDefault)) {
        if (const DdmFixedRecord* fixed = fixedDefault(row->descriptor)) {
            *type = fixed->type;
            ddm_StoreValue(fixed->type, value, static_cast<LONG_PTR>(fixed->value));
            *size = ddm_GetValueSize(value, fixed->type, fixed->type == DDM_TYPE_STRING ? fixed->length : -1);
            found = 1;
        } else if (row->descriptor->handler != nullptr) {
            DdmHandlerArgs args{};
            args.printerData = printerData;
            args.printerName = printerName;
            if (row->descriptor->handler(context, kDdmOpDefault, id, &args)) {
                *type = args.type;
                *size = args.size;
                // The whole slot is copied, so a number and a pointer pass the same way; an
                // allocated text or font now belongs to the caller.
                std::memcpy(value, &args.result, kDdmValueSlotSize);
                found = 1;
            }
        }
        if (found)
            setStatus(status, kDdmOk);
    } else {
        uint16_t modelStatus = kDdmError;
        found = ddm_GetModelDefault(context, id, value, type, &modelStatus);
        if (found)
            *size = ddm_GetValueSize(value, *type, -1);
        // The model's own status is passed on because callers tell an item without default (2)
        // from a real error (1).
        setStatus(status, modelStatus);
    }
    // The configuration may replace a number; a text or font keeps its allocated value.
    if (context != nullptr && context->special1 != nullptr && *type != 0 && !isPointerType(*type))
        cfg_GetSpecial1Default(id, context->special1, value, *type);
    // Special1 may have changed the content of the slot, but type, size and status remain those of
    // the default it replaced.
    return found;
}

int ddm_GetItemDefault(DdmContext* context, WORD id, WORD* type, DWORD* size, void* value)
{
    // No PrinterData and no printer name reach the handlers on this path, so the device name item
    // answers an empty text here.
    const DdmGroupRow* row = ddm_FindItemDescriptor(id);
    if (row == nullptr)
        return -1;
    WORD status = kDdmError;
    if (ddm_ResolveItemDefault(context, nullptr, nullptr, row, value, type, size, &status))
        return 1;
    return status == kDdmNotFound ? 2 : -1;
}

int ddm_FreeRowDefault(const DdmGroupRow* row, void* value, WORD type)
{
    if (row == nullptr || value == nullptr)
        return 0;
    // This test has to match the one in ddm_ResolveItemDefault, since the source of a value
    // decides how it is released: GlobalFree for a descriptor's text or font, ddm_FreeModelValue
    // for the model's.
    if (answersItself(row->descriptor, kDdmOpDefault)) {
        if (isPointerType(type)) {
            void* pointer = nullptr;
            std::memcpy(&pointer, value, sizeof pointer);
            // GlobalFree returns null on success, so a non-null answer means that the block was
            // not freed.
            if (pointer != nullptr && GlobalFree(pointer) != nullptr)
                return 0;
        }
        return 1;
    }
    return ddm_FreeModelValue(value, type) ? 1 : 0;
}

int ddm_FreeItemDefault(WORD id, void* value, WORD type)
{
    return ddm_FreeRowDefault(ddm_FindItemDescriptor(id), value, type);
}

int ddm_SetValueSized(WORD id, BYTE* devmode, BYTE* printerData, LONG size, WORD type, const void* value)
{
    if (value == nullptr)
        return 0;
    if (size == -1)
        size = static_cast<LONG>(ddm_GetValueSize(value, type, -1));
    // ddm_SetValue reports success as 0, which is turned into the 1 that this module's functions
    // use.
    return ddm_SetValue(id, devmode, printerData, type, size, value) == 0 ? 1 : 0;
}

int ddm_BuildDefaults(DdmContext* context, BYTE* devmode, BYTE* printerData, LPCWSTR printerName)
{
    if (devmode != nullptr)
        std::memset(devmode, 0, DDM_DEVMODE_SIZE);
    if (printerData != nullptr)
        std::memset(printerData, 0, DDM_PRINTERDATA_SIZE);
    int result = 1;
    for (DWORD number = 0; number < kDdmGroupCount; ++number) {
        const DdmGroup* group = ddm_GetGroup(number);
        if (group == nullptr)
            return 0;
        // Groups of area 2 live in the PrinterData block and the others in the DEVMODE buffer. A
        // caller interested in one of them passes null for the other, and its groups are skipped.
        if ((group->area == 2 ? printerData : devmode) == nullptr)
            continue;
        for (WORD i = 0; i < group->rowCount; ++i) {
            const DdmGroupRow* row = &group->rows[i];
            DdmValueSlot value{};
            WORD type = 0;
            DWORD size = 0;
            WORD status = kDdmError;
            if (!ddm_ResolveItemDefault(context, printerData, printerName, row, &value, &type, &size, &status)) {
                // An item without default is no failure; its field keeps the zero from the
                // clearing above.
                if (status == kDdmNotFound)
                    continue;
                result = 0;
                // This leaves the rows of the current group; the next group is still filled.
                break;
            }
            const int stored = ddm_SetValueSized(static_cast<WORD>(row->id), devmode, printerData,
                                                 static_cast<LONG>(size), type, &value);
            // The slot is released whether or not the write succeeded, so a text or font default
            // does not leak.
            const int freed = ddm_FreeRowDefault(row, &value, type);
            result = stored && freed ? 1 : 0;
            if (!result)
                break;
        }
    }
    return result;
}

int ddm_ResetItemToDefault(DdmContext* context, BYTE* devmode, WORD id, BYTE* printerData)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    // Without a default to write, the buffers stay untouched and the call still counts as done.
    if (ddm_GetItemDefault(context, id, &type, &size, &value) != 1)
        return 1;
    const int stored = ddm_SetValueSized(id, devmode, printerData, -1, type, &value);
    ddm_FreeItemDefault(id, &value, type);
    return stored;
}

int ddm_CompareValues(WORD type, const void* first, const void* second)
{
    if (first == nullptr || second == nullptr)
        return 2;
    DdmCompareFunction compare = nullptr;
    switch (type) {
    case DDM_TYPE_BOOL:
    case DDM_TYPE_LONG:
    case DDM_TYPE_FONTFIELD:
        compare = ddm_CompareLong;
        break;
    case DDM_TYPE_SHORT:
        compare = ddm_CompareShort;
        break;
    case DDM_TYPE_WORD:
        compare = ddm_CompareWord;
        break;
    case DDM_TYPE_DWORD:
        compare = ddm_CompareDword;
        break;
    case DDM_TYPE_BYTE:
        compare = ddm_CompareByte;
        break;
    case DDM_TYPE_STRING: {
        const void* a = nullptr;
        const void* b = nullptr;
        // For a text the slots hold pointers, so these are fetched first; numbers are compared in
        // the slots themselves.
        std::memcpy(&a, first, sizeof a);
        std::memcpy(&b, second, sizeof b);
        const int answer = ddm_CompareText(a, b);
        // The 2 for texts that cannot be compared is kept apart; any other non-zero answer is
        // reduced to 1.
        return answer == 2 ? 2 : (answer != 0 ? 1 : 0);
    }
    default:
        return 2;
    }
    return compare(first, second) != 0 ? 1 : 0;
}

int ddm_CheckItemValue(DdmContext* context, WORD id, BYTE* devmode, BYTE* printerData, int operation)
{
    DdmValueSlot value{};
    WORD type = 0;
    DWORD size = 0;
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &value) != 0)
        return 0;
    const DdmGroupRow* row = ddm_FindItemDescriptor(id);
    if (row == nullptr)
        return 0;
    const DdmSpecialDescriptor* descriptor = row->descriptor;
    // Without a handler, or when the strict check is not claimed in the mask, the value must be
    // one of the model's options. Under operation 16 an existing handler is asked whatever its
    // mask says: item 24 has mask 0, so operation 2 searches the option list while operation 16
    // accepts any value.
    if (descriptor == nullptr || descriptor->handler == nullptr ||
        (operation == kDdmOpCheck && !answersItself(descriptor, kDdmOpCheck)))
        return ddm_HasOptionValue(context, id, ddm_ValueAsDword(type, &value));
    DdmHandlerArgs args{};
    args.devmode = devmode;
    args.printerData = printerData;
    // The handler gets a pointer to the local slot, which is valid during the call only.
    args.value = &value;
    args.valueType = type;
    args.size = size;
    return descriptor->handler(context, operation, id, &args) != 0;
}

