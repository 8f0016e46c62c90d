// The item tables of earlier DEVMODE layouts: rows in the item table's form {DDM id, type, -,
// byte offset in the old buffer, capacity for texts}, grouped in lists by the first layout
// version that held them. A stored buffer of a family holds every list of the family whose
// version is not above its own.
#pragma once
#include "DMA_ItemTable.h"
#include "WinTypes.h"

struct UpgLayoutList {
    WORD minVersion;
    const DdmItem* rows;
    DWORD count;
};

struct UpgLayoutFamily {
    WORD firstVersion;
    WORD lastVersion;
    const UpgLayoutList* lists;
    DWORD listCount;
};

// The family holding a stored layout version, or null (below 0x100, or between 0x4008 and 0x4FFF,
// or above 0x5002).
[[nodiscard]] const UpgLayoutFamily* upg_FindLayoutFamily(LONG version);
