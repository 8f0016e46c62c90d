// A host playing the graphics engine for a driver library: it loads the library through the
// platform loader, enables the driver, keeps the function table the driver hands back and calls
// entry points through it by index, with the engine objects the calls need. The engine services
// the driver calls on the way are recorded (DdiEngine.h).
#pragma once
#include "DdiEngine.h"
#include "DdiTypes.h"

#include <type_traits>

// Index numbers below this are dispatched from the engine's own table.
constexpr ULONG kDdiDispatchRows = 96;

struct DdiDriver {
    HMODULE module;
    DRVENABLEDATA enabled; // as the driver filled it
    // Its rows by index, copied once after DrvEnableDriver as an engine keeps them: a call finds
    // its entry at once, not by a search of the driver's table.
    PFN dispatch[kDdiDispatchRows];
};

// Loads the library at path (the driver's form); false when it or DrvEnableDriver is missing.
bool DDI_LoadDriver(DdiDriver* driver, LPCWSTR path);
// DrvEnableDriver with the engine's version and the size of DRVENABLEDATA it offers.
BOOL DDI_EnableDriver(DdiDriver* driver, ULONG engineVersion = DDI_DRIVER_VERSION_NT5,
                      ULONG size = sizeof(DRVENABLEDATA));
// The table row of a DDI index; null when the driver did not hook it.
PFN DDI_Entry(const DdiDriver* driver, ULONG index);
// An export of the library by name; null when absent.
PFN DDI_Export(const DdiDriver* driver, const char* name);
// DrvDisableDriver, then the library is freed (its detach runs when nothing else holds it).
void DDI_UnloadDriver(DdiDriver* driver);

// Calls the entry of index as the engine does; a driver that did not hook it is a failed call.
template <typename Pfn, typename... Args>
auto DDI_Call(const DdiDriver* driver, ULONG index, Args... args)
{
    const auto entry = reinterpret_cast<Pfn>(DDI_Entry(driver, index));
    using Result = decltype(entry(args...));
    if (entry == nullptr) {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    return entry(args...);
}

// A device surface of the PDEV, as the engine passes it to the drawing and document calls.
SURFOBJ DDI_MakeSurface(DHPDEV pdev, LONG width, LONG height);
