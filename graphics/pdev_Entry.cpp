/*
 * Sets up and tears down what the whole library shares, and answers GDI's driver-level calls.
 * Attach has to come first, because it stores the module handle and creates the locks. Enabling
 * then hands GDI the DDI table and reports failure if the shared glyph set cannot be computed.
 * Detach releases the glyph sets before it deletes the locks.
 */
#include "pdev_Entry.h"

#include <cstring>

#include "LastError.h"
#include "font_GlyphSet.h"
#include "util_Lock.h"
#include "util_Module.h"

BOOL pdev_DllEntry(HMODULE module, DWORD reason, LPVOID)
{
    // Nothing else runs while the library attaches: the handle goes first, then the locks.
    if (reason == DLL_PROCESS_ATTACH) {
        util_SetModuleHandle(module);
        for (int i = 0; i < kLibraryLayout.lockCount; ++i)
            util_InitLock(i);
        font_InitGlyphSetLock();
    } else if (reason == DLL_PROCESS_DETACH) {
        font_ReleaseGlyphSets();
        for (int i = 0; i < kLibraryLayout.lockCount; ++i)
            util_DeleteLock(i);
    }
    return TRUE;
}

BOOL pdev_EnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data)
{
    if (engineVersion < DDI_DRIVER_VERSION_NT5 || size < sizeof(DRVENABLEDATA) || data == nullptr) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    data->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    data->c = kPdevDdiRows;
    // GDI only reads the table.
    data->pdrvfn = const_cast<DRVFN*>(g_pdevDdiTable);
    return font_ComputeSharedGlyphSet() ? TRUE : FALSE;
}

BOOL pdev_QueryDriverInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed)
{
    if (mode != DRVQUERY_USERMODE || needed == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = sizeof(DWORD);
    // The needed size is already written here, so a caller can pass a null buffer, learn that 4
    // bytes are wanted and call again.
    if (buffer == nullptr || size < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const DWORD userMode = 1;
    std::memcpy(buffer, &userMode, sizeof userMode);
    return TRUE;
}
