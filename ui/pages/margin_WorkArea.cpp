/*
 * Keeps the margin work area in memory and translates margins between the store's order m0 to m3
 * and the side order the area uses. The conversion functions and the item table share that side
 * order, so they must change together. An area starts with margin_NewWorkArea, is read and edited
 * through the lookups, and ends with margin_FreeWorkArea. The last two functions need no area:
 * they format a bound and pick an icon.
 */
#include "margin_WorkArea.h"

#include "Format.h"
#include "Memory.h"

void margin_SidesFromStore(const LONG store[4], LONG sides[4])
{
    // All four values are read before any is written, so both parameters may name the same array.
    const LONG m0 = store[0], m1 = store[1], m2 = store[2], m3 = store[3];
    sides[0] = m3;
    sides[1] = m0;
    sides[2] = m2;
    sides[3] = m1;
}

void margin_StoreFromSides(const LONG sides[4], LONG store[4])
{
    // Exact inverse of margin_SidesFromStore: sides {30, 40, 10, 20} become store {40, 20, 10,
    // 30}, and converting back gives the same sides.
    const LONG s0 = sides[0], s1 = sides[1], s2 = sides[2], s3 = sides[3];
    store[0] = s1;
    store[1] = s3;
    store[2] = s2;
    store[3] = s0;
}

void margin_StoreFromModelPairs(const WORD third[2], const WORD fourth[2], LONG store[4])
{
    store[0] = fourth[1];
    store[1] = third[1];
    store[2] = third[0];
    store[3] = fourth[0];
}

namespace {
// Indexed by side, not sorted by item: 1827 comes before 1826 because side 1 holds m0 and side 2
// holds m2.
constexpr WORD kItemOfSide[4] = {1825, 1827, 1826, 1828};
}

int margin_SideOfItem(WORD item)
{
    for (int side = 0; side < 4; ++side)
        if (kItemOfSide[side] == item)
            return side;
    return -1;
}

WORD margin_ItemOfSide(int side)
{
    return side >= 0 && side < 4 ? kItemOfSide[side] : 0;
}

MarginPaper* margin_PaperAt(MarginWorkArea* area, LONG index)
{
    if (area == nullptr || area->listPapers == nullptr || index < 0 || index >= area->listPaperCount)
        return nullptr;
    return &area->listPapers[index];
}

const MarginPaper* margin_FindModelPaper(const MarginWorkArea* area, LONG paperId)
{
    if (area == nullptr || area->modelPapers == nullptr)
        return nullptr;
    for (WORD i = 0; i < area->modelPaperCount; ++i)
        if (area->modelPapers[i].paperId == paperId)
            return &area->modelPapers[i];
    return nullptr;
}

MarginWorkArea* margin_NewWorkArea(WORD modelPaperCount, LONG listPaperCount)
{
    // A negative count would turn into a huge size once cast to SIZE_T below.
    if (listPaperCount < 0)
        return nullptr;
    auto* area = static_cast<MarginWorkArea*>(GlobalAlloc(GPTR, sizeof(MarginWorkArea)));
    if (area == nullptr)
        return nullptr;
    // GPTR zeroes the block, so dirty, the quads and registryPath start at zero and a partly built
    // area can be freed.
    area->modelPaperCount = modelPaperCount;
    area->listPaperCount = listPaperCount;
    // One record more than asked, so an empty list is still a block the frees can tell from none.
    area->modelPapers = static_cast<MarginPaper*>(GlobalAlloc(GPTR, sizeof(MarginPaper) * (modelPaperCount + 1u)));
    area->listPapers = static_cast<MarginPaper*>(
        GlobalAlloc(GPTR, sizeof(MarginPaper) * (static_cast<SIZE_T>(listPaperCount) + 1u)));
    // Frees whichever list was obtained and sets area to null, so the return below reports the
    // failure.
    if (area->modelPapers == nullptr || area->listPapers == nullptr)
        margin_FreeWorkArea(&area);
    return area;
}

void margin_FreeWorkArea(MarginWorkArea** area)
{
    if (area == nullptr || *area == nullptr)
        return;
    MarginWorkArea* a = *area;
    if (a->modelPapers != nullptr)
        GlobalFree(a->modelPapers);
    if (a->listPapers != nullptr)
        GlobalFree(a->listPapers);
    if (a->registryPath != nullptr)
        GlobalFree(a->registryPath);
    // The area goes last, because the pointers freed above are read from it.
    GlobalFree(a);
    *area = nullptr;
}

void margin_ResetAll(MarginWorkArea* area)
{
    if (area == nullptr)
        return;
    // Marked even when the list is empty, so the apply still learns of the reset.
    area->dirty = 1;
    for (LONG i = 0; i < area->listPaperCount; ++i)
        for (int side = 0; side < 4; ++side)
            area->listPapers[i].side[side] = area->defaults.side[side];
}

int margin_FormatBound(LONG value, int fractionDigits, LPCWSTR decimalSign, LPWSTR out)
{
    const LONG scale = fractionDigits == 1 ? 10 : 100;
    // Split the magnitude, so a negative bound reads "-0.05" and not "0.-5".
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    const LONG whole = static_cast<LONG>(magnitude / scale);
    const LONG fraction = static_cast<LONG>(magnitude % scale);
    const WCHAR* sign = value < 0 ? u"-" : u"";
    // The padding width has to match scale: 405 with two digits splits into 4 and 5 and must read
    // "4.05", not "4.5".
    const WCHAR* format = fractionDigits == 1 ? u"%s%ld%s%01ld" : u"%s%ld%s%02ld";
    return wsprintfW(out, format, sign, whole, decimalSign != nullptr ? decimalSign : u".", fraction);
}

DWORD margin_SideIconId(LONG controlId, LONG orientation, LONG orientationOptions)
{
    struct Icons {
        LONG control;
        DWORD portrait;
        DWORD landscape;
    };
    static constexpr Icons kIcons[] = {{1661, 876, 900}, {1662, 882, 881}, {1663, 884, 883}, {1664, 880, 879}};
    // With one option, orientation 2 gives 0; with two options, picture 1662 in orientation 2
    // gives 881.
    if (orientationOptions > 2 || orientation < 1 || orientation > orientationOptions)
        return 0;
    for (const Icons& icons : kIcons)
        if (icons.control == controlId)
            return orientation == 1 ? icons.portrait : icons.landscape;
    return 0;
}
