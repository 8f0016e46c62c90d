// Self-test of the item table: its ids, types, capacities and places.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "DMA_ItemTable.h"
#include "DMA_ValueCore.h"

namespace {

// An item does not hold its area, so each copy travels with the index of its range; tests look the
// area up as g_ddmRanges[row.range].area.
struct Row {
    int range;
    DdmItem item;
};

// Flattens the two-level table in table order. The outer loop ends at the range whose items
// pointer is null, the inner one at the row with id 0, so both end markers must stay in the table.
std::vector<Row> allRows()
{
    std::vector<Row> rows;
    for (int r = 0; g_ddmRanges[r].items != nullptr; ++r)
        for (const DdmItem* it = g_ddmRanges[r].items; it->id != 0; ++it)
            rows.push_back({r, *it});
    return rows;
}

// Indexes the rows by id. A repeated id would silently keep only its last row, which is why
// uniqueness has a test of its own. Looking up an absent id with [] inserts an empty item, so
// callers check count first where the id might be missing.
std::map<WORD, DdmItem> rowsById()
{
    std::map<WORD, DdmItem> byId;
    for (const Row& row : allRows())
        byId[row.item.id] = row.item;
    return byId;
}

// Both ends are included. The counter is an int because a WORD counter would wrap to 0 after
// 0xFFFF and never pass a last id of 0xFFFF.
std::vector<WORD> idRun(WORD first, WORD last)
{
    std::vector<WORD> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(WORD(id));
    return ids;
}

// Takes the run and leaves out the holes, keeping the order: 0x130 to 0x15F is 48 ids, and without
// 0x151 and 0x15B 46 remain.
std::vector<WORD> idRunWithout(WORD first, WORD last, std::set<WORD> holes)
{
    std::vector<WORD> ids;
    for (WORD id : idRun(first, last))
        if (!holes.count(id))
            ids.push_back(id);
    return ids;
}

// The ids first to last, each end included.
struct IdSpan {
    WORD first;
    WORD last;
};

// Being constexpr lets a static_assert check the total while compiling. A span counts both ends,
// so {257, 288} adds 288 - 257 + 1 = 32.
constexpr size_t idCount(std::span<const IdSpan> spans)
{
    size_t n = 0;
    for (const IdSpan& span : spans)
        n += size_t(span.last - span.first + 1);
    return n;
}

// The parts are appended in the order given and are not sorted, because the expected lists must
// follow the table's own order.
std::vector<WORD> joined(std::initializer_list<std::vector<WORD>> parts)
{
    std::vector<WORD> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The three runs hold 96, 64 and 32 ids, which makes six blocks of 32, one block for each 32-bit
// word of flags.
bool isFlagId(WORD id)
{
    return (id >= 0x501 && id <= 0x560) || (id >= 0x1001 && id <= 0x1040) || (id >= 0x1201 && id <= 0x1220);
}

// Gives the bytes an item takes up in its area. Texts and fonts carry their size in capacity; the
// width of the other types comes from dma_GetTypeSize.
DWORD storedWidth(const DdmItem& item)
{
    if (item.type == DDM_TYPE_STRING || item.type == DDM_TYPE_LOGFONT)
        return item.capacity;
    DWORD size = 0;
    // This has to be an EXPECT, since an ASSERT returns without a value and cannot stand in a
    // function that returns one. After a failure the width stays 0.
    EXPECT_EQ(dma_GetTypeSize(item.id, item.type, &size), 1) << item.id;
    return size;
}

}  // namespace

TEST(DdmItemTableTest, RangesHoldExactlyTheirIdsInTableOrder)
{
    // Each range's ids, worked out from its first and last id and the ids it has no row for.
    const std::vector<std::vector<WORD>> expected = {
        idRunWithout(0x101, 0x12F, {0x121, 0x122}),
        idRunWithout(0x130, 0x15F, {0x151, 0x15B}),
        idRunWithout(0x160, 0x18F, {0x17A}),
        joined({idRun(0x190, 0x19E), idRun(0x1B3, 0x1BF)}),
        idRun(0x1C0, 0x1D7),
        idRun(0x501, 0x560),
        joined({idRun(0x701, 0x74C), idRun(0x75A, 0x75F)}),
        joined({idRun(0x1001, 0x1040), idRun(0x1101, 0x1110)}),
        idRun(0x1201, 0x1220),
        idRunWithout(0x1401, 0x1457, {0x1402, 0x1404, 0x1405, 0x1408, 0x140D, 0x1413, 0x1414, 0x141F, 0x1422, 0x1426}),
        joined({idRun(0x1601, 0x1616), idRun(0x2009, 0x200F), idRun(0x1801, 0x18B4), idRun(0x1901, 0x1914),
                idRun(0x1701, 0x173C), idRun(0x2010, 0x2016)}),
        idRun(0x1, 0x19),
    };
    // The counts follow from the runs above: 0x1401 to 0x1457 is 87 ids less 10 holes, which is
    // 77. Together they make 878.
    const size_t counts[] = {45, 46, 47, 28, 24, 96, 82, 80, 32, 77, 296, 25};
    const WORD areas[] = {0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 0};
    // This is the end marker that allRows stops at. Without it the loops of the other tests would
    // run past the table.
    ASSERT_EQ(g_ddmRanges[DDM_RANGE_COUNT].items, nullptr);
    for (int r = 0; r < DDM_RANGE_COUNT; ++r) {
        const DdmRange& range = g_ddmRanges[r];
        ASSERT_NE(range.items, nullptr);
        std::vector<WORD> ids;
        for (const DdmItem* it = range.items; it->id != 0; ++it) {
            ids.push_back(it->id);
            // firstId and lastId only bracket a range. Ids between them may have no row, and the
            // rows need not be sorted by id: 0x2009 comes before 0x1801 in the eleventh range.
            EXPECT_TRUE(it->id >= range.firstId && it->id <= range.lastId) << std::hex << it->id;
        }
        EXPECT_EQ(ids.size(), counts[r]) << "range " << r;
        // Vectors are compared rather than sets, so a row that moved within its range fails too.
        EXPECT_EQ(ids, expected[r]) << "range " << r;
        EXPECT_EQ(range.area, areas[r]) << "range " << r;
    }
}

TEST(DdmItemTableTest, HoldsEightHundredSeventyEightRowsWithNoIdTwice)
{
    // The constant is checked while compiling and the real number of rows below, so neither can
    // change without the other.
    static_assert(DDM_ITEM_COUNT == 878);
    auto rows = allRows();
    EXPECT_EQ(rows.size(), 878u);
    std::set<WORD> ids;
    // The second member of insert's result is false when the id was already in the set.
    for (const Row& row : rows)
        EXPECT_TRUE(ids.insert(row.item.id).second) << std::hex << row.item.id;
}

TEST(DdmItemTableTest, AlternativeTypesOnlyWhereTheLayoutHasThem)
{
    int byteAsWord = 0;
    for (const Row& row : allRows()) {
        const DdmItem& it = row.item;
        // Byte items that may also be used as a word are only counted here, and the total is
        // compared after the loop. Every other row has to match the short list of exceptions
        // below.
        if (it.type == DDM_TYPE_BYTE && it.altType == DDM_TYPE_WORD) {
            ++byteAsWord;
            continue;
        }
        // Zero means that the item has no alternative type, which is expected of each id not named
        // in the branches that follow.
        WORD expected = 0;
        if (it.id >= 0x510 && it.id <= 0x516)
            expected = DDM_TYPE_BYTE;
        else if (it.id == 0x52A || it.id == 0x534)
            expected = DDM_TYPE_WORD;
        else if (it.id == 0x504)
            expected = DDM_TYPE_DWORD;
        EXPECT_EQ(it.altType, expected) << std::hex << it.id;
    }
    EXPECT_EQ(byteAsWord, 47);
}

TEST(DdmItemTableTest, CapacitiesOnlyOnTextsAndFonts)
{
    int texts = 0;
    DWORD largest = 0;
    for (const Row& row : allRows()) {
        const DdmItem& it = row.item;
        // These are the same nine types that dma_GetTypeSize knows: 1 to 10 without 7.
        EXPECT_TRUE(it.type >= 1 && it.type <= 10 && it.type != 7) << std::hex << it.id;
        if (it.type == DDM_TYPE_STRING) {
            ++texts;
            EXPECT_GE(it.capacity, 2u) << it.id;
            EXPECT_LE(it.capacity, 522u) << it.id;
            // Capacities are in bytes and a wide character takes two, so they are even. Item 329
            // is the one exception, with 49 bytes.
            EXPECT_EQ(it.capacity % 2 == 1, it.id == 329) << it.id;
            largest = std::max(largest, it.capacity);
        } else if (it.type == DDM_TYPE_LOGFONT) {
            EXPECT_EQ(it.capacity, DDM_LOGFONTW_SIZE) << it.id;
        } else {
            // A capacity on a plain value would be ignored by storedWidth, which takes that item's
            // size from its type.
            EXPECT_EQ(it.capacity, 0u) << std::hex << it.id;
        }
    }
    EXPECT_GT(texts, 0);
    EXPECT_EQ(largest, 522u);
    auto byId = rowsById();
    EXPECT_EQ(byId[329].capacity, 49u);
    EXPECT_EQ(byId[304].type, DDM_TYPE_LOGFONT);
    EXPECT_EQ(byId[357].type, DDM_TYPE_LOGFONT);
}

TEST(DdmItemTableTest, FlagIdsAreBitsOfTheirWords)
{
    struct Block {
        WORD first;
        WORD area;
        ULONGLONG word;
    };
    // Each block is 32 consecutive ids whose rows all point at the same 32-bit word. The position
    // of an id in its block is its bit number: 0x523 is the third id of the block from 0x521, so
    // it has offset 292 and mask 1 << 2 = 4.
    const Block blocks[] = {{0x501, 0, 288}, {0x521, 0, 292}, {0x541, 0, 1516},
                            {0x1001, 2, 8},  {0x1021, 2, 4444}, {0x1201, 2, 2988}};
    auto byId = rowsById();
    for (const Block& b : blocks)
        for (WORD id = b.first; id < b.first + 32; ++id) {
            // The check comes before the lookups because [] would insert an empty item for a
            // missing id and the failures would then mislead.
            ASSERT_TRUE(byId.count(id)) << std::hex << id;
            EXPECT_EQ(byId[id].type, DDM_TYPE_BOOL) << std::hex << id;
            EXPECT_EQ(byId[id].offset, b.word) << std::hex << id;
            DWORD mask = 0;
            EXPECT_EQ(dma_GetFlagMask(id, &mask), 1);
            EXPECT_EQ(mask, 1u << (id - b.first)) << std::hex << id;
        }
    DWORD mask = 0;
    // Ids that are no flags return 0: 0x1041 lies just behind the last flag of its block, and 260
    // is an item that may share the bytes of a flag word without being one of its bits.
    EXPECT_EQ(dma_GetFlagMask(0x1041, &mask), 0);
    EXPECT_EQ(dma_GetFlagMask(260, &mask), 0);
    EXPECT_EQ(dma_GetFlagMask(0x5430, &mask), 0);
}

TEST(DdmItemTableTest, FixedRowsSitWhereOtherModulesReadThem)
{
    // The members are in the order of the rows below: id, area, type, alternative type, byte
    // offset and capacity. Changing their order would misread the whole list without a compile
    // error, because the values are plain numbers.
    struct Fixed {
        WORD id, area, type, alt;
        ULONGLONG offset;
        DWORD capacity;
    };
    // The public DEVMODEW fields and a sample of private, extension and printer-wide rows.
    const Fixed fixed[] = {
        {1, 0, 6, 0, 0, 64},        {2, 0, 3, 0, 64, 0},        {5, 0, 3, 0, 70, 0},
        {6, 0, 5, 0, 72, 0},        {7, 0, 2, 0, 76, 0},        {8, 0, 2, 0, 78, 0},
        {13, 0, 2, 0, 88, 0},       {14, 0, 5, 0, 90, 0},       {15, 0, 2, 0, 92, 0},
        {17, 0, 2, 0, 98, 0},       {19, 0, 6, 0, 102, 64},     {20, 0, 2, 0, 90, 0},
        {21, 0, 2, 0, 96, 0},       {25, 0, 5, 0, 200, 0},      {259, 0, 6, 0, 224, 64},
        {264, 0, 8, 3, 300, 0},     {272, 0, 8, 3, 321, 0},     {295, 0, 8, 3, 379, 0},
        {297, 0, 6, 0, 382, 66},    {298, 0, 6, 0, 382, 66},    {306, 0, 10, 0, 588, 0},
        {311, 0, 10, 0, 596, 0},    {310, 0, 10, 0, 600, 0},    {364, 0, 10, 0, 824, 0},
        {375, 0, 6, 0, 1188, 258},  {392, 0, 5, 0, 356, 0},     {403, 0, 5, 0, 368, 0},
        {0x701, 1, 3, 0, 0, 0},     {0x71B, 1, 6, 0, 1342, 82}, {0x741, 1, 6, 0, 3206, 522},
        {0x75F, 1, 3, 0, 3970, 0},  {0x1101, 2, 8, 0, 3048, 0}, {0x1401, 2, 6, 0, 18, 66},
        {0x1435, 2, 1, 0, 4000, 0}, {0x1613, 2, 3, 0, 1112, 0}, {0x173C, 2, 6, 0, 3772, 64},
        {0x1896, 2, 3, 0, 4722, 0}, {0x200A, 2, 3, 0, 0, 0},    {0x2015, 2, 6, 0, 5312, 84},
    };
    // The area belongs to the range, so it is worked out for each id before the rows are compared.
    std::map<WORD, WORD> areaOf;
    for (const Row& row : allRows())
        areaOf[row.item.id] = g_ddmRanges[row.range].area;
    auto byId = rowsById();
    for (const Fixed& f : fixed) {
        ASSERT_TRUE(byId.count(f.id)) << f.id;
        const DdmItem& it = byId[f.id];
        EXPECT_EQ(areaOf[f.id], f.area) << f.id;
        EXPECT_EQ(it.type, f.type) << f.id;
        EXPECT_EQ(it.altType, f.alt) << f.id;
        EXPECT_EQ(it.offset, f.offset) << f.id;
        EXPECT_EQ(it.capacity, f.capacity) << f.id;
    }
}

// The account's two sets (the administrator's and the user's) keep the same fields: each of the
// first set's owner name, comment, account id and PIN is a text as large as the second set's.
TEST(DdmItemTableTest, TheAccountSetsKeepTextsAlike)
{
    auto byId = rowsById();
    // Each pair names an item of the first set and its counterpart in the second. The ids are
    // decimal here: 5121 is 0x1401 and 5150 is 0x141E.
    const std::pair<WORD, WORD> sets[] = {{5121, 5150}, {5166, 5167}, {5179, 5180}, {5181, 5182}};
    for (const auto& [first, second] : sets) {
        ASSERT_TRUE(byId.count(first) && byId.count(second)) << first;
        EXPECT_EQ(byId[first].type, 6) << first;
        EXPECT_EQ(byId[second].type, 6) << second;
        EXPECT_EQ(byId[first].capacity, byId[second].capacity) << first;
    }
}

TEST(DdmItemTableTest, EveryItemEndsInsideItsArea)
{
    // The index of the last usable byte of areas 0, 1 and 2. It is an index and not a size, hence
    // the - 1 below: item 0x75F starts at 3970 and takes two bytes, so it ends at 3971, within
    // 3972.
    const ULONGLONG lastByte[] = {1569, 3972, 5426};
    for (const Row& row : allRows()) {
        WORD area = g_ddmRanges[row.range].area;
        EXPECT_LE(row.item.offset + storedWidth(row.item) - 1, lastByte[area]) << row.item.id;
    }
}

TEST(DdmItemTableTest, ItemsShareBytesOnlyWhereMeantTo)
{
    // Groups whose members may share bytes with each other and with nothing else.
    auto sharingGroup = [](WORD id) -> int {
        // Each flag word forms one group, numbered 1 to 6 in id order. Items 260, 261 and 462
        // below join the first three groups and so may overlap those flags.
        if (isFlagId(id))
            return id <= 0x520 ? 1 : id <= 0x540 ? 2 : id <= 0x560 ? 3 : id <= 0x1020 ? 4 : id <= 0x1040 ? 5 : 6;
        switch (id) {
        case 260: return 1;
        case 261: return 2;
        case 462: return 3;
        // Item 14 spans two separate words, and items 20 and 21 are those words taken singly, at
        // 90 and 96.
        case 14: case 20: case 21: return 7;
        case 297: case 298: return 8;
        }
        // A LOGFONTW and its fields, the single bytes and the face name included.
        if (id >= 304 && id <= 319)
            return 9;
        if (id >= 357 && id <= 372)
            return 10;
        // Every three ids in a row share one place: 392 to 394 are group 11, 395 to 397 group 12,
        // and so on up to 401 to 403 in group 14.
        if (id >= 392 && id <= 403)
            return 11 + (id - 392) / 3;
        // Zero stands for no group, so two such items on one byte are reported as a clash.
        return 0;
    };
    // The key holds the area as well as the byte, because offsets start again from 0 in each area.
    std::map<std::pair<WORD, ULONGLONG>, std::vector<WORD>> owners;
    for (const Row& row : allRows()) {
        const DdmItem& it = row.item;
        WORD area = g_ddmRanges[row.range].area;
        std::vector<ULONGLONG> bytes;
        // Taken as four bytes in a row from 90, this item would claim byte 92, where item 15
        // starts, and report a false clash.
        if (it.id == 14)  // dmPrintQuality and dmYResolution, not the dmColor between them
            bytes = {90, 91, 96, 97};
        else
            for (ULONGLONG b = it.offset; b < it.offset + storedWidth(it); ++b)
                bytes.push_back(b);
        for (ULONGLONG b : bytes)
            owners[{area, b}].push_back(it.id);
    }
    for (const auto& [place, ids] : owners) {
        if (ids.size() < 2)
            continue;
        // One id sets the group and the others must match it. Testing for zero as well keeps two
        // ungrouped ids from passing as equals.
        int group = sharingGroup(ids[0]);
        for (WORD id : ids)
            EXPECT_TRUE(group != 0 && sharingGroup(id) == group)
                << "area " << place.first << " byte " << place.second << " ids " << ids[0] << ", " << id;
    }
    // The LOGFONTW items cover their single fields and the bytes behind them.
    auto at = [&](WORD area, ULONGLONG byte) { return owners[std::make_pair(area, byte)]; };
    // The lists are in table order, because the owners were added while walking the rows.
    EXPECT_EQ(at(0, 588), (std::vector<WORD>{304, 306}));
    EXPECT_EQ(at(0, 596), (std::vector<WORD>{304, 309, 311}));
    EXPECT_EQ(at(0, 824), (std::vector<WORD>{357, 362, 364}));
    EXPECT_EQ(at(0, 382), (std::vector<WORD>{297, 298}));
}

TEST(DdmItemTableTest, ItemGroupsAndTheUngroupedIdsCoverTheTable)
{
    // The item groups of the settings model (defaults, option lists, checks) name every row
    // outside the printer-wide items 0x1401-0x1457, except the ids no group holds.
    static constexpr IdSpan kGrouped[] = {
        {257, 288}, {291, 303},
        {305, 308}, {311, 311}, {320, 328}, {330, 336}, {338, 346}, {348, 351},
        {352, 361}, {373, 377}, {379, 399},
        {400, 414}, {435, 441}, {443, 447},
        {448, 471},
        {1281, 1294}, {1296, 1376},
        {1793, 1868}, {1882, 1887},
        {4097, 4160}, {4353, 4368},
        {4609, 4640},
        {8201, 8207}, {6145, 6159}, {6220, 6234}, {6160, 6174}, {6235, 6249},
        {6175, 6189}, {6250, 6264}, {6295, 6324}, {6401, 6420}, {5889, 5948},
        {8208, 8214},
        {1, 19}, {22, 25},
    };
    // Of the 878 rows, 77 are printer-wide and 109 are in no group, which leaves 692 = 769 - 77. A
    // new row needs a place in one of the two lists and a change of this number.
    static_assert(idCount(kGrouped) == 769 - 77);
    std::vector<WORD> grouped;
    for (const IdSpan& span : kGrouped)
        for (WORD id : idRun(span.first, span.last))
            grouped.push_back(id);
    const std::vector<WORD> ungrouped = joined({
        {20, 21, 304}, idRun(309, 310), idRun(312, 319), {329}, idRun(362, 372), {442, 1295},
        idRun(5633, 5654), idRun(6190, 6219), idRun(6265, 6294),
    });
    // A multiset keeps repeats, so an id named by two groups, or by a group and the ungrouped
    // list, fails the comparison; a plain set would hide it.
    std::multiset<WORD> expected(grouped.begin(), grouped.end());
    expected.insert(ungrouped.begin(), ungrouped.end());
    std::multiset<WORD> actual;
    for (const Row& row : allRows())
        if (!(row.item.id >= 0x1401 && row.item.id <= 0x1457))
            actual.insert(row.item.id);
    EXPECT_EQ(actual, expected);
}
