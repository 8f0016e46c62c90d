// The old layouts as data. Only the rows whose place is known are here: the public DEVMODEW
// fields at their public offsets in both families, the two 10-byte texts that layout 0x4005
// added at 4924 and 4934, and the seven byte items that layout 0x5002 added at 2620-2626. The
// private items of layouts 0x100-0x4004 and 0x5000 are not known (docs/architecture.md); their
// lists stay empty until they are.
#include "upg_OldLayouts.h"

#include <iterator>

namespace {

// dmDeviceName to dmDitherType; 14 (dmPrintQuality with dmYResolution) stands for both halves.
#define UPG_PUBLIC_ROWS                                                                                            \
    {0x0001, 6, 0, 0, 64}, {0x0002, 3, 0, 64, 0}, {0x0003, 3, 0, 66, 0}, {0x0004, 3, 0, 68, 0},                   \
        {0x0005, 3, 0, 70, 0}, {0x0006, 5, 0, 72, 0}, {0x0007, 2, 0, 76, 0}, {0x0008, 2, 0, 78, 0},               \
        {0x0009, 2, 0, 80, 0}, {0x000A, 2, 0, 82, 0}, {0x000B, 2, 0, 84, 0}, {0x000C, 2, 0, 86, 0},               \
        {0x000D, 2, 0, 88, 0}, {0x000E, 5, 0, 90, 0}, {0x000F, 2, 0, 92, 0}, {0x0010, 2, 0, 94, 0},               \
        {0x0011, 2, 0, 98, 0}, {0x0012, 2, 0, 100, 0}, {0x0013, 6, 0, 102, 64}, {0x0016, 5, 0, 188, 0},           \
        {0x0017, 5, 0, 192, 0}, {0x0018, 5, 0, 196, 0}, {0x0019, 5, 0, 200, 0}

constexpr DdmItem kLayout0100[] = {UPG_PUBLIC_ROWS};
constexpr DdmItem kLayout4005[] = {{0x01B3, 6, 0, 4924, 10}, {0x01B4, 6, 0, 4934, 10}};
constexpr DdmItem kLayout5000[] = {UPG_PUBLIC_ROWS};
constexpr DdmItem kLayout5002[] = {{0x01BC, 8, 0, 2620, 0}, {0x01BD, 8, 0, 2621, 0}, {0x01BE, 8, 0, 2622, 0},
                                   {0x01BF, 8, 0, 2623, 0}, {0x01C0, 8, 0, 2624, 0}, {0x01C1, 8, 0, 2625, 0},
                                   {0x01C2, 8, 0, 2626, 0}};

#undef UPG_PUBLIC_ROWS

constexpr UpgLayoutList kEarlyLists[] = {
    {0x0100, kLayout0100, std::size(kLayout0100)}, {0x2000, nullptr, 0}, {0x3000, nullptr, 0},
    {0x3002, nullptr, 0}, {0x4000, nullptr, 0}, {0x4001, nullptr, 0}, {0x4002, nullptr, 0},
    {0x4003, nullptr, 0}, {0x4004, nullptr, 0}, {0x4005, kLayout4005, std::size(kLayout4005)},
    {0x4006, nullptr, 0}, {0x4007, nullptr, 0},
};
constexpr UpgLayoutList kLateLists[] = {
    {0x5000, kLayout5000, std::size(kLayout5000)},
    {0x5001, nullptr, 0},
    {0x5002, kLayout5002, std::size(kLayout5002)},
};

constexpr UpgLayoutFamily kFamilies[] = {
    {0x0100, 0x4007, kEarlyLists, std::size(kEarlyLists)},
    {0x5000, 0x5002, kLateLists, std::size(kLateLists)},
};

}  // namespace

const UpgLayoutFamily* upg_FindLayoutFamily(LONG version)
{
    for (const UpgLayoutFamily& family : kFamilies)
        if (version >= family.firstVersion && version <= family.lastVersion)
            return &family;
    return nullptr;
}
