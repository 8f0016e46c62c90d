/*
 * Loads the accessor library for the first holder, shares it with later ones and frees it with the
 * last. Loading, releasing and counting run under one lock, while the two core calls read the
 * entry points without it and so rely on their caller holding the binding. The remaining accessors
 * go through the ddm_ functions and differ only in how the value is passed.
 */
#include "acc_Binding.h"

#include <cstdarg>
#include <cstring>

#include "DMA_ValueCore.h"
#include "Loader.h"
#include "ddm_Value.h"
#include "util_Lock.h"
#include "util_Module.h"

namespace {

using CoreGet = WORD (*)(WORD, BYTE*, BYTE*, WORD*, DWORD*, void*, WORD*);
using CoreSet = WORD (*)(WORD, BYTE*, BYTE*, WORD, LONG, const void*);

// Count 0 exactly when module and both entry points are null.
struct DmaBinding {
    HMODULE module;
    WORD count;
    CoreGet get;
    CoreSet set;
};

DmaBinding binding;

// The caller holds the lock. Clearing the whole record also resets the count, which is how a
// failed load takes back its hold.
void unbind()
{
    if (binding.module != nullptr)
        FreeLibrary(binding.module);
    binding = DmaBinding{};
}

size_t length(const WCHAR* text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// On failure this may leave a loaded module or a single entry point in the binding; the caller
// must then call unbind.
bool bind(HMODULE ownModule)
{
    if (ownModule == nullptr)
        return false;
    WCHAR name[MAX_PATH + 1];
    WCHAR path[MAX_PATH * 2];
    const int nameLength = LoadStringW(ownModule, kUtilStringAccessorFile, name, MAX_PATH + 1);
    if (nameLength <= 0 || !util_GetModuleDirectory(path, sizeof(path)))
        return false;
    const size_t folderLength = length(path);
    // Folder and name together may have 260 characters: 250 + 10 passes, 250 + 11 is refused. The
    // name is appended directly, so the folder text has to end in its separator.
    if (folderLength + static_cast<size_t>(nameLength) > MAX_PATH)
        return false;
    // The extra character copies the name's terminator, which LoadStringW leaves out of its count.
    std::memcpy(path + folderLength, name, (static_cast<size_t>(nameLength) + 1) * sizeof(WCHAR));
    binding.module = LoadLibraryW(path);
    if (binding.module == nullptr)
        return false;
    binding.get = reinterpret_cast<CoreGet>(GetProcAddress(binding.module, "dma_GetValue"));
    binding.set = reinterpret_cast<CoreSet>(GetProcAddress(binding.module, "dma_SetValue"));
    return binding.get != nullptr && binding.set != nullptr;
}

}

int acc_Load(HMODULE ownModule)
{
    UtilLockGuard guard(UtilLock::AccessorBinding);
    // The hold is counted before the outcome is known. Only the step from 0 to 1 loads; later
    // holders return at once.
    if (binding.count++ > 0)
        return 1;
    if (bind(ownModule))
        return 1;
    unbind();
    return 0;
}

void acc_Release()
{
    UtilLockGuard guard(UtilLock::AccessorBinding);
    // A release without a hold would wrap the count and claim holders there are none of.
    if (binding.count == 0)
        return;
    if (--binding.count == 0)
        unbind();
}

WORD acc_HolderCount()
{
    UtilLockGuard guard(UtilLock::AccessorBinding);
    return binding.count;
}

WORD acc_CoreGetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD* type, DWORD* size, void* value, WORD* area)
{
    // Only a holder calls: the entry points cannot vanish under it.
    const CoreGet get = binding.get;
    return get != nullptr ? get(id, devmode, printerData, type, size, value, area) : WORD{DMA_FAILED};
}

WORD acc_CoreSetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD type, LONG size, const void* value)
{
    // Read once, so that the pointer tested is the pointer called.
    const CoreSet set = binding.set;
    return set != nullptr ? set(id, devmode, printerData, type, size, value) : WORD{DMA_FAILED};
}

WORD acc_GetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD* type, DWORD* size, void* value)
{
    return ddm_GetValue(id, devmode, printerData, type, size, value);
}

WORD acc_SetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD type, LONG size, const void* value)
{
    return ddm_SetValue(id, devmode, printerData, type, size, value);
}

int acc_SetValueArg(BYTE* devmode, BYTE* printerData, WORD id, WORD type, LONG size, ...)
{
    va_list arguments;
    va_start(arguments, size);
    const int result = ddm_SetValueArgV(devmode, printerData, id, type, size, arguments);
    va_end(arguments);
    return result;
}

WORD acc_SetValueOfType(BYTE* devmode, BYTE* printerData, WORD id, UINT type, ...)
{
    va_list arguments;
    va_start(arguments, type);
    // Types narrower than int arrive promoted to int, so one read serves every type accepted
    // below.
    const int value = va_arg(arguments, int);
    va_end(arguments);
    LONG size = 0;
    switch (type) {
    case DDM_TYPE_SHORT:
    case DDM_TYPE_WORD:
        size = 2;
        break;
    case DDM_TYPE_LONG:
    case DDM_TYPE_DWORD:
        size = 4;
        break;
    case DDM_TYPE_BYTE:
        size = 1;
        break;
    default:
        return DMA_FAILED;
    }
    // All four bytes of the int are copied and size tells how many count. On a little-endian
    // machine a WORD of 3 is stored as 03 00 00 00, and its first two bytes are the value.
    DdmValueSlot slot{};
    std::memcpy(slot.bytes, &value, sizeof value);
    return acc_SetValue(id, devmode, printerData, type, size, &slot);
}
