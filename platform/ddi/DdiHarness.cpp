/*
 * Loads a driver library, has it fill its function table and answers lookups by index from a copy
 * of that table. DDI_LoadDriver must come first, since it clears the record the others share;
 * DDI_EnableDriver then fills the rows, and until it has run a lookup by index yields null.
 * DDI_UnloadDriver ends the cycle and clears the record again.
 */
#include "DdiHarness.h"

#include <algorithm>
#include <iterator>

#include "Loader.h"

bool DDI_LoadDriver(DdiDriver* driver, LPCWSTR path)
{
    *driver = DdiDriver{};
    driver->module = LoadLibraryW(path);
    if (driver->module == nullptr)
        return false;
    if (DDI_Export(driver, "DrvEnableDriver") == nullptr) {
        FreeLibrary(driver->module);
        driver->module = nullptr;
        return false;
    }
    return true;
}

BOOL DDI_EnableDriver(DdiDriver* driver, ULONG engineVersion, ULONG size)
{
    const auto enable = reinterpret_cast<PFN_DrvEnableDriver>(DDI_Export(driver, "DrvEnableDriver"));
    if (enable == nullptr)
        return FALSE;
    const BOOL enabled = enable(engineVersion, size, &driver->enabled);
    // The first row of an index answers, as a search of the table finds it.
    std::fill(std::begin(driver->dispatch), std::end(driver->dispatch), nullptr);
    // Walking from the last row down lets an earlier row overwrite a later duplicate: with rows 0
    // and 5 both for one index, row 0 is written last and stays.
    for (ULONG i = driver->enabled.pdrvfn != nullptr ? driver->enabled.c : 0; i-- > 0;)
        if (driver->enabled.pdrvfn[i].iFunc < kDdiDispatchRows)
            driver->dispatch[driver->enabled.pdrvfn[i].iFunc] = driver->enabled.pdrvfn[i].pfn;
    return enabled;
}

PFN DDI_Entry(const DdiDriver* driver, ULONG index)
{
    if (index < kDdiDispatchRows)
        return driver->dispatch[index];
    for (ULONG i = 0; driver->enabled.pdrvfn != nullptr && i < driver->enabled.c; ++i)
        if (driver->enabled.pdrvfn[i].iFunc == index)
            return driver->enabled.pdrvfn[i].pfn;
    return nullptr;
}

PFN DDI_Export(const DdiDriver* driver, const char* name)
{
    if (driver->module == nullptr)
        return nullptr;
    return reinterpret_cast<PFN>(GetProcAddress(driver->module, name));
}

void DDI_UnloadDriver(DdiDriver* driver)
{
    if (driver->module == nullptr)
        return;
    // This has to run before FreeLibrary, because the function lies in the module.
    if (const auto disable = reinterpret_cast<PFN_DrvDisableDriver>(DDI_Export(driver, "DrvDisableDriver")))
        disable();
    FreeLibrary(driver->module);
    *driver = DdiDriver{};
}

SURFOBJ DDI_MakeSurface(DHPDEV pdev, LONG width, LONG height)
{
    SURFOBJ surface{};
    surface.dhpdev = pdev;
    surface.iType = STYPE_DEVICE;
    surface.sizlBitmap = {width, height};
    return surface;
}
