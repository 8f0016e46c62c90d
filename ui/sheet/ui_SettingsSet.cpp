/*
 * Manages the heap blocks of a settings copy from allocation to release. A set is initialized
 * first, then serves as either side of copies, and is freed at the end. The two fixed buffers are
 * overwritten in place, while the extension, whose size varies, is freed and allocated anew.
 */
#include "ui_SettingsSet.h"

#include <cstring>

#include "Memory.h"

// The record's old pointers are overwritten without being freed, so a set that already owns
// buffers must go through ui_FreeSettingsSet first.
int ui_InitSettingsSet(SettingsSet* set)
{
    if (set == nullptr)
        return 0;
    *set = SettingsSet{};
    set->devmode = static_cast<BYTE*>(GlobalAlloc(GPTR, kUiDevmodeBytes));
    if (set->devmode == nullptr)
        return 0;
    set->printerData = static_cast<BYTE*>(GlobalAlloc(GPTR, kUiPrinterDataBytes));
    if (set->printerData == nullptr) {
        GlobalFree(set->devmode);
        set->devmode = nullptr;
        return 0;
    }
    return 1;
}

void ui_FreeSettingsSet(SettingsSet* set)
{
    if (set == nullptr)
        return;
    GlobalFree(set->devmode);
    GlobalFree(set->printerData);
    GlobalFree(set->ext);
    *set = SettingsSet{};
}

int ui_CopySettingsSet(SettingsSet* destination, const SettingsSet* source)
{
    if (!ui_IsSettingsSetValid(destination) || !ui_IsSettingsSetValid(source))
        return 0;
    // A self-copy must stop here, because the extension would otherwise be freed below before it
    // is read.
    if (destination == source)
        return 1;
    std::memcpy(destination->devmode, source->devmode, kUiDevmodeBytes);
    std::memcpy(destination->printerData, source->printerData, kUiPrinterDataBytes);
    GlobalFree(destination->ext);
    destination->ext = nullptr;
    // Size and pointer are cleared together, so a failed allocation leaves a consistent set
    // without an extension.
    destination->extSize = 0;
    if (source->ext != nullptr && source->extSize != 0) {
        destination->ext = static_cast<BYTE*>(GlobalAlloc(GPTR, source->extSize));
        if (destination->ext == nullptr)
            return 0;
        std::memcpy(destination->ext, source->ext, source->extSize);
    }
    destination->extSize = source->ext != nullptr ? source->extSize : 0;
    return 1;
}

int ui_IsSettingsSetValid(const SettingsSet* set)
{
    return set != nullptr && set->devmode != nullptr && set->printerData != nullptr ? 1 : 0;
}
