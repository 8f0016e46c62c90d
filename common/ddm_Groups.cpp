/*
 * Turns compact lists of id runs into one flat array of rows, split into twelve groups, and looks
 * items up in it. The Table is built once, at the first call that needs it, and is read-only
 * afterwards. A look-up first finds the id's group through kRanges and then scans that group's
 * rows, so an id must be covered both by a range and by a run to be found.
 */
#include "ddm_Groups.h"

#include "DMA_ItemTable.h"
#include "ddm_Descriptors.h"

namespace {

// Both ends are included: {257, 288} gives 32 rows.
struct IdRun {
    WORD first;
    WORD last;
};

struct GroupSpec {
    DWORD group;
    WORD area;
    const IdRun* runs;
    int runCount;
};

constexpr IdRun kGroup5[] = {{257, 288}, {291, 303}};
constexpr IdRun kGroup6[] = {{305, 308}, {311, 311}, {320, 328}, {330, 336}, {338, 346}, {348, 351}};
constexpr IdRun kGroup7[] = {{352, 361}, {373, 377}, {379, 399}};
constexpr IdRun kGroup8[] = {{400, 414}, {435, 441}, {443, 447}};
constexpr IdRun kGroup9[] = {{448, 471}};
constexpr IdRun kGroup10[] = {{1281, 1294}, {1296, 1376}};
constexpr IdRun kGroup11[] = {{1793, 1868}, {1882, 1887}};
constexpr IdRun kGroup0[] = {{4097, 4160}, {4353, 4368}};
constexpr IdRun kGroup1[] = {{4609, 4640}};
// Group 2 takes the rows of the printer-wide item range 0x1401-0x1457 (below).
constexpr IdRun kGroup3[] = {{8201, 8207}, {6145, 6159}, {6220, 6234}, {6160, 6174}, {6235, 6249}, {6175, 6189},
                             {6250, 6264}, {6295, 6324}, {6401, 6420}, {5889, 5948}, {8208, 8214}};
constexpr IdRun kGroup4[] = {{1, 19}, {22, 25}};

template <size_t N>
constexpr GroupSpec spec(DWORD group, WORD area, const IdRun (&runs)[N])
{
    return GroupSpec{group, area, runs, static_cast<int>(N)};
}

// The order here is the order of the public table. The listed runs take 692 of the
// kDdmGroupRowCount rows, which leaves 77 for group 2.
constexpr GroupSpec kSpecs[kDdmGroupCount] = {
    spec(5, 0, kGroup5),  spec(6, 0, kGroup6),   spec(7, 0, kGroup7),  spec(8, 0, kGroup8),
    spec(9, 0, kGroup9),  spec(10, 0, kGroup10), spec(11, 1, kGroup11), spec(0, 2, kGroup0),
    spec(1, 2, kGroup1),  GroupSpec{2, 2, nullptr, 0}, spec(3, 2, kGroup3), spec(4, 0, kGroup4),
};

constexpr int kGroup2Range = 9;

// The ranges do not overlap, so the first hit is the right one. The closing zero row ends the walk
// in ddm_FindGroupOfId.
constexpr DdmGroupRange kRanges[kDdmGroupCount + 1] = {
    {0x0101, 0x012F, 5},  {0x0130, 0x015F, 6},  {0x0160, 0x018F, 7},  {0x0190, 0x01BF, 8},
    {0x01C0, 0x01D7, 9},  {0x0501, 0x0560, 10}, {0x0701, 0x075F, 11}, {0x1001, 0x1110, 0},
    {0x1201, 0x1220, 1},  {0x1401, 0x1457, 2},  {0x1601, 0x2016, 3},  {0x0001, 0x0019, 4},
    {0, 0, 0},
};

struct Table {
    DdmGroupRow rows[kDdmGroupRowCount];
    DdmGroup groups[kDdmGroupCount];
    // Group number -> index in groups.
    int indexOfGroup[kDdmGroupCount];

    Table() : rows{}, groups{}, indexOfGroup{}
    {
        int used = 0;
        for (int g = 0; g < kDdmGroupCount; ++g) {
            const GroupSpec& s = kSpecs[g];
            const int start = used;
            if (s.runs == nullptr) {
                // Group 2 copies its ids from the item table, whose list ends at id 0. Rows past
                // the capacity are dropped, and groups 3 and 4 are filled later, so growth here
                // would cost them rows.
                for (const DdmItem* item = g_ddmRanges[kGroup2Range].items; item->id != 0; ++item)
                    if (used < kDdmGroupRowCount)
                        rows[used++] = DdmGroupRow{item->id, ddm_SpecialDescriptorOf(static_cast<WORD>(item->id))};
            } else {
                for (int r = 0; r < s.runCount; ++r)
                    for (DWORD id = s.runs[r].first; id <= s.runs[r].last; ++id)
                        if (used < kDdmGroupRowCount)
                            rows[used++] = DdmGroupRow{id, ddm_SpecialDescriptorOf(static_cast<WORD>(id))};
            }
            // The group points into this object's own rows array, so a Table must not be copied.
            groups[g] = DdmGroup{s.group, rows + start, static_cast<WORD>(used - start), s.area};
            indexOfGroup[s.group] = g;
        }
    }
};

const Table& table()
{
    static const Table built;
    return built;
}

}

const DdmGroup* ddm_GroupTable()
{
    return table().groups;
}

const DdmGroupRange* ddm_GroupRanges()
{
    return kRanges;
}

const DdmGroup* ddm_FindGroupOfId(WORD id)
{
    for (const DdmGroupRange* range = kRanges; range->lastId != 0; ++range)
        if (id >= range->firstId && id <= range->lastId)
            return &table().groups[table().indexOfGroup[range->group]];
    return nullptr;
}

// A range may have gaps: 289 lies in group 5's range but in neither of its runs, so the group is
// found and the row is null.
const DdmGroupRow* ddm_FindGroupRow(WORD id)
{
    const DdmGroup* group = ddm_FindGroupOfId(id);
    if (group == nullptr)
        return nullptr;
    for (WORD i = 0; i < group->rowCount; ++i)
        if (group->rows[i].id == id)
            return &group->rows[i];
    return nullptr;
}
