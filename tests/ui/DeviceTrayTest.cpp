// The tray part of the device query: the device's trays mapped to the model's under the installed
// options, the paper each holds (exact, within a millimetre, a user size, inside the tray's limits
// or not), its orientation and media, and the condition lists of the mappings.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "DeviceQueryFixture.h"
#include "ddd_Record.h"

using namespace devq_fixture;

namespace {

struct Tray {
    int64_t index;
    // The library path gives dimensions in thousandths of a millimetre, so 297000 is 297 mm, which
    // comes back as 2970 tenths.
    int64_t feed;
    int64_t cross;
    int64_t direction;
    std::string media;
};

// One device tray, with each of its attributes filed under index 0. A test that needs an
// unreadable tray erases one of these keys.
PltDvqlScript trayScript(const Tray& t)
{
    return {{{"NumberOfInputTray", 0}, integer(1)},
            {{"InputTrayIndex", 0}, integer(t.index)},
            {{"InputTrayMediaDirection", 0}, integer(t.direction)},
            {{"InputTrayMediaDimFeedDirChosen", 0}, integer(t.feed)},
            {{"InputTrayMediaDimXFeedDirChosen", 0}, integer(t.cross)},
            {{"InputTrayMediaType", 0}, text(t.media)}};
}

DeviceValue finisher(BYTE value)
{
    // The fields are id, type, size and value bytes: item 4359 as a single byte of type 8.
    DeviceValue v{4359, 8, 1, {}};
    v.value[0] = value;
    return v;
}

// What the six slots of one device tray say.
struct Slots {
    // One id for each slot, in the order paper, width, height, orientation, media and name of a
    // custom medium; 0 marks a slot that says nothing.
    std::vector<WORD> ids;
    // A text slot adds nothing here, so a tray with a custom name has five numbers and the others
    // have six.
    std::vector<LONG> numbers;
    std::u16string custom;
};

Slots slotsOf(const DeviceValueList& list)
{
    Slots s;
    for (WORD i = 0; i < list.count; ++i) {
        s.ids.push_back(list.values[i].id);
        if (list.values[i].type == 6)
            s.custom = textOf(list.values[i]);
        else
            s.numbers.push_back(list.values[i].id != 0 ? numberOf(list.values[i]) : -1);
    }
    return s;
}

class TrayQuery : public testing::Test {
protected:
    // The log and scripts of earlier tests are cleared before a device is scripted.
    TrayQuery() : printer(u"Tray printer", "trays", deviceModel("trays", "")) { PLT_ResetDvql(); }

    // 1 and the slots, or 0.
    int query(const Tray& tray, std::vector<DeviceValue> group3, Slots* out,
              std::vector<DevqUserPaper> users = {})
    {
        ScriptedDevice device("trays", trayScript(tray));
        // The list only borrows group3's storage; the vector is a parameter and so lives until the
        // call is over.
        const DeviceValueList options{static_cast<WORD>(group3.size()), group3.data()};
        DeviceValueList list{};
        const int result = devq_QueryTrays(device.source(), printer.context, static_cast<WORD>(users.size()),
                                           users.data(), &list, &options);
        *out = slotsOf(list);
        devq_FreeValues(&list);
        return result;
    }

    DevicePrinter printer;
};

// Tray code 1's items: paper 6145, width 6190, height 6205, orientation 6160, media 6175; tray
// code 3's the next of each.
const std::vector<WORD> kTray1 = {6145, 6190, 6205, 6160, 6175, 0};
// Belongs to the model tray that device tray 2 maps to while the finisher is 1.
const std::vector<WORD> kTray3 = {6146, 6191, 6206, 6161, 6176, 0};

TEST_F(TrayQuery, EachDeviceTrayGivesWhatItsModelTrayHolds)
{
    // Besides real paper codes such as 9 for A4, two codes stand for a size without a match: 275
    // when it lies inside the tray's limits and 273 when it does not. A match needs a paper the
    // tray takes, so A4 can end as 275.
    struct Row {
        const char* what;
        Tray tray;
        // Picks the mapping: with 1, device tray index 1 reaches tray code 1, and with 2, index 5
        // does.
        BYTE finisherValue;
        std::vector<WORD> ids;             // empty: no values
        // Width is the shorter side and height the longer, in tenths of a millimetre as measured:
        // 209900 across and 297400 feed give 2099 and 2974, not A4's nominal 2100 and 2970. Media
        // is 1 for stationery, 12 plus the digit for customPaper1 to customPaper3, and 28 for an
        // unknown text.
        std::vector<LONG> numbers;         // paper, width, height, orientation, media
        // Filled when the parentheses hold a name and are closed; otherwise the sixth slot keeps
        // id 0 and the medium code alone is reported.
        std::u16string custom;
        // Code, width and height in tenths of a millimetre. A measured 1005 by 1500 matches the
        // user size 1000 by 1500, being half a millimetre off, and keeps its measured width.
        std::vector<DevqUserPaper> users;
    } rows[] = {
        {"A4 exactly", {1, 297000, 210000, 1, "stationery"}, 1, kTray1, {9, 2100, 2970, 1, 1, -1}, u"", {}},
        {"209.9 x 297.4 mm within the millimetre", {1, 297400, 209900, 1, "stationery"}, 1, kTray1,
         {9, 2099, 2974, 1, 1, -1}, u"", {}},
        {"A4 in a tray that does not take it: inside its limits", {2, 297000, 210000, 1, "stationery"}, 1, kTray3,
         {275, 2100, 2970, 1, 1, -1}, u"", {}},
        {"no paper of the size, inside the limits", {1, 200000, 150000, 1, "stationery"}, 1, kTray1,
         {275, 1500, 2000, 1, 1, -1}, u"", {}},
        {"no paper of the size, outside the limits", {1, 400000, 300000, 1, "stationery"}, 1, kTray1,
         {273, 3000, 4000, 1, 1, -1}, u"", {}},
        {"a negative dimension", {1, -1, 210000, 1, "stationery"}, 1, kTray1, {273, 0, 0, 2, 1, -1}, u"", {}},
        {"a user size", {1, 150000, 100500, 1, "stationery"}, 1, kTray1, {287, 1005, 1500, 1, 1, -1}, u"",
         {{287, 1000, 1500}}},
        {"feed not longer than across: landscape", {1, 210000, 297000, 1, "transparency"}, 1, kTray1,
         {9, 2100, 2970, 2, 2, -1}, u"", {}},
        {"direction 2", {1, 297000, 210000, 2, "stationery"}, 1, kTray1, {9, 2100, 2970, 2, 1, -1}, u"", {}},
        {"direction 3", {1, 210000, 297000, 3, "stationery"}, 1, kTray1, {9, 2100, 2970, 1, 1, -1}, u"", {}},
        {"a custom medium with its name", {1, 297000, 210000, 1, "customPaper2(My Gloss)"}, 1,
         {6145, 6190, 6205, 6160, 6175, 6402}, {9, 2100, 2970, 1, 14}, u"My Gloss", {}},
        {"a custom medium with no closing parenthesis", {1, 297000, 210000, 1, "customPaper3(Open"}, 1, kTray1,
         {9, 2100, 2970, 1, 15, -1}, u"", {}},
        {"a custom medium with an empty name", {1, 297000, 210000, 1, "customPaper1()"}, 1, kTray1,
         {9, 2100, 2970, 1, 13, -1}, u"", {}},
        {"a plain medium must match whole", {1, 297000, 210000, 1, "stationery2"}, 1, kTray1,
         {9, 2100, 2970, 1, 28, -1}, u"", {}},
        {"a device tray no model tray maps to", {9, 297000, 210000, 1, "stationery"}, 1,
         {0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1}, u"", {}},
        {"finisher 2: the second mapping", {5, 297000, 210000, 1, "stationery"}, 2, kTray1,
         {9, 2100, 2970, 1, 1, -1}, u"", {}},
        {"finisher 2: the first mapping's index maps nothing", {1, 297000, 210000, 1, "stationery"}, 2,
         {0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1}, u"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Slots slots;
        // An unmapped device tray is still a success: it gives six slots with id 0, so the call
        // returns 1 for each row.
        ASSERT_EQ(query(row.tray, {finisher(row.finisherValue)}, &slots, row.users), 1);
        EXPECT_EQ(slots.ids, row.ids);
        EXPECT_EQ(slots.numbers, row.numbers);
        EXPECT_EQ(slots.custom, row.custom);
    }
}

// The mappings depend on the finisher, item 4359, which is missing from the empty option list.
// That is an error in the condition, yet the tray part succeeds with six empty slots.
TEST_F(TrayQuery, AConditionOnAnOptionNotQueriedLeavesTheTraysUnmapped)
{
    Slots slots;
    ASSERT_EQ(query({1, 297000, 210000, 1, "stationery"}, {}, &slots), 1);
    EXPECT_EQ(slots.ids, std::vector<WORD>(6, 0));
    // The error stops the search: the second mapping, which would hold, is not tried.
    ASSERT_EQ(query({5, 297000, 210000, 1, "stationery"}, {}, &slots), 1);
    EXPECT_EQ(slots.ids, std::vector<WORD>(6, 0));
}

TEST_F(TrayQuery, AnUnreadableDeviceTrayFailsTheTrayPart)
{
    PltDvqlScript script = trayScript({1, 297000, 210000, 1, "stationery"});
    // The tray is counted and has its other attributes, so the failure comes late, when the medium
    // is read.
    script.erase({"InputTrayMediaType", 0});
    ScriptedDevice device("trays", script);
    std::vector<DeviceValue> group3 = {finisher(1)};
    const DeviceValueList options{1, group3.data()};
    DeviceValueList list{};
    EXPECT_EQ(devq_QueryTrays(device.source(), printer.context, 0, nullptr, &list, &options), 0);
    // A failed call leaves the list empty, so the caller has nothing to free.
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.values, nullptr);
}

TEST(DeviceTrayModelTest, AModelWithoutTraysFailsTheTrayPart)
{
    std::string text = deviceModel("notrays", "");
    // The texts must match the fixture's model exactly. If one is not found, erase throws for the
    // position npos, so a changed fixture cannot pass unnoticed.
    for (const char* tray : {"  record 5 1 { name \"Tray 1\" size 1710 ddmids [262] ids [9 1] }\n",
                             "  record 5 3 { name \"Tray 2\" size 1710 ddmids [262] ids [1] }\n"})
        text.erase(text.find(tray), std::string(tray).size());
    DevicePrinter printer(u"No trays", "notrays", text);
    PLT_ResetDvql();
    // The device does report a readable tray, so the 0 below is due to the model alone.
    ScriptedDevice device("trays", trayScript({1, 297000, 210000, 1, "stationery"}));
    DeviceValueList list{};
    EXPECT_EQ(devq_QueryTrays(device.source(), printer.context, 0, nullptr, &list, nullptr), 0);
}

TEST(DeviceTrayModelTest, MonitorDimensionsAreTenthsOfAMillimetre)
{
    // The same A4 sheet is 297000 by 210000 from the library but 2970 by 2100 here, and both must
    // end as 2100 wide and 2970 high.
    DevicePrinter printer(u"Monitor trays", "montrays", deviceModel("montrays", ""), u"USB002",
                          PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
    // One record: tray index 1, media code 2 (transparency), feed 297 mm, across 210 mm, direction 1.
    const DWORD words[9] = {1, 1, 0, 0, 2, 0, 2970, 2100, 1};
    std::vector<BYTE> blob(sizeof words);
    std::memcpy(blob.data(), words, sizeof words);
    std::u16string name = u"LM_InputTray";
    // Type 3 is REG_BINARY.
    ASSERT_EQ(SetPrinterDataW(printer.printer, name.data(), 3, blob.data(), static_cast<DWORD>(blob.size())),
              DWORD{ERROR_SUCCESS});
    std::vector<DeviceValue> group3 = {finisher(1)};
    const DeviceValueList options{1, group3.data()};
    DeviceValueList list{};
    // A source with a printer handle and a null device reads the printer's LM_ values instead of
    // asking the library.
    ASSERT_EQ(devq_QueryTrays(DevqSource{printer.printer, nullptr}, printer.context, 0, nullptr, &list, &options), 1);
    const Slots slots = slotsOf(list);
    devq_FreeValues(&list);
    EXPECT_EQ(slots.ids, kTray1);
    EXPECT_EQ(slots.numbers, (std::vector<LONG>{9, 2100, 2970, 1, 2, -1}));
}

// Conditions built as the reader hands them out.
struct Condition {
    // The queried value is the left side of the comparison: operator 3 on a queried 5 and an
    // operand 6 asks whether 5 is less than 6.
    BYTE op;
    WORD id;
    BYTE type;
    // The value's raw bytes, lowest first, whose number becomes the operand's length.
    std::vector<BYTE> bytes;  // empty: no value
    // Links this condition to the one after it: 0 is and, 2 is or, while 3 and 4 end a clause. One
    // true clause makes the whole list hold.
    BYTE join;
};

// Returns 1 when the list holds, 0 when it does not and -1 on an error.
int test(const std::vector<Condition>& list, const std::vector<DeviceValue>& group3)
{
    std::vector<DddJoinedCondition> joined(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        DddJoinedCondition& c = joined[i];
        c.entry.op = list[i].op;
        c.entry.ddmId = list[i].id;
        c.entry.operand.type = list[i].type;
        c.entry.operand.length = static_cast<DWORD>(list[i].bytes.size());
        // The operand points into the caller's condition, so the list must outlive the call. Empty
        // bytes become a null pointer with count 0, the form of a condition without a value.
        c.entry.operand.data = list[i].bytes.empty() ? nullptr : const_cast<BYTE*>(list[i].bytes.data());
        c.entry.operand.count = list[i].bytes.empty() ? 0 : 1;
        c.join = list[i].join;
    }
    const DeviceValueList values{static_cast<WORD>(group3.size()), const_cast<DeviceValue*>(group3.data())};
    return devq_TestTrayCondition(joined.data(), static_cast<WORD>(joined.size()), &values);
}

DeviceValue queried(WORD id, WORD type, DWORD size, LONG number)
{
    DeviceValue v{id, type, size, {}};
    // Four bytes are copied whatever the size says, so the value's storage is filled even for the
    // case with size 0. The size is what tells the comparison how many of them count.
    std::memcpy(v.value, &number, 4);
    return v;
}

std::vector<BYTE> le(LONG n, size_t size)
{
    std::vector<BYTE> bytes(size);
    // Takes the low bytes of the number, so size may be at most 4: le(-3, 2) gives FD FF, which is
    // -3 again as a signed 16-bit value.
    std::memcpy(bytes.data(), &n, size);
    return bytes;
}

TEST(DeviceTrayConditionTest, OperatorsCompareTheQueriedValueWithTheConditions)
{
    // Item 4359 (a byte) was queried as 5, item 4100 (a signed 16-bit value) as -2, flag 4097 on.
    const std::vector<DeviceValue> group3 = {queried(4359, 8, 1, 5), queried(4100, 2, 2, -2), queried(4097, 1, 4, 1)};
    struct Row {
        const char* what;
        Condition condition;
        // The signed rows would turn out differently if read as unsigned: -2 in 16 bits would be
        // 65534 and not less than 1. An unknown operator, a type that does not match and an item
        // not queried are errors, not plain falsehoods.
        int holds;
    } rows[] = {
        {"1 equal", {1, 4359, 8, le(5, 1), 0}, 1},
        {"2 not equal", {2, 4359, 8, le(5, 1), 0}, 0},
        {"3 less than", {3, 4359, 8, le(6, 1), 0}, 1},
        {"3 not less than", {3, 4359, 8, le(5, 1), 0}, 0},
        {"4 at most", {4, 4359, 8, le(5, 1), 0}, 1},
        {"5 greater", {5, 4359, 8, le(4, 1), 0}, 1},
        {"5 not greater", {5, 4359, 8, le(5, 1), 0}, 0},
        {"6 at least", {6, 4359, 8, le(5, 1), 0}, 1},
        {"7 equal", {7, 4359, 8, le(5, 1), 0}, 1},
        {"12 equal", {12, 4359, 8, le(4, 1), 0}, 0},
        {"signed: -2 less than 1", {3, 4100, 2, le(1, 2), 0}, 1},
        {"signed: -2 greater than -3", {5, 4100, 2, le(-3, 2), 0}, 1},
        {"flag equal", {1, 4097, 1, le(1, 4), 0}, 1},
        {"flag not equal", {2, 4097, 1, le(1, 4), 0}, 0},
        {"no value: false", {1, 4359, 8, {}, 0}, 0},
        {"operator 9: error", {9, 4359, 8, le(5, 1), 0}, -1},
        {"operator 0: error", {0, 4359, 8, le(5, 1), 0}, -1},
        {"flag with operator 3: error", {3, 4097, 1, le(1, 4), 0}, -1},
        {"another type: error", {1, 4359, 3, le(5, 2), 0}, -1},
        {"an option not queried: error", {1, 4360, 8, le(5, 1), 0}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(test({row.condition}, group3), row.holds);
    }
    // An empty list holds, so a mapping without conditions applies whatever the options are.
    EXPECT_EQ(test({}, group3), 1);
    // A queried byte value whose size does not fit its type does not compare.
    EXPECT_EQ(test({{1, 4359, 8, le(5, 1), 0}}, {queried(4359, 8, 0, 5)}), -1);
}

TEST(DeviceTrayConditionTest, ClausesAndOrChains)
{
    const std::vector<DeviceValue> group3 = {queried(4359, 8, 1, 5), queried(4360, 8, 1, 1)};
    // Builds an equality test on a byte item; only the item, the value and the join vary between
    // the rows.
    const auto is = [](WORD id, LONG value, BYTE join) { return Condition{1, id, 8, le(value, 1), join}; };
    struct Row {
        const char* what;
        std::vector<Condition> list;
        // In "or chain then a false and", 4359 is 5, so the rest of the or chain is skipped. The
        // next condition wants 4360 to be 2, but it is 1, so the clause and the list are false. An
        // error counts only if evaluation reaches it: a true first clause ends the test before
        // item 4400.
        int holds;
    } rows[] = {
        {"and: both true", {is(4359, 5, 0), is(4360, 1, 3)}, 1},
        {"and: the second false", {is(4359, 5, 0), is(4360, 2, 3)}, 0},
        {"and: the first false skips its clause", {is(4359, 4, 0), is(4360, 1, 3)}, 0},
        {"a false clause, then a true one", {is(4359, 4, 3), is(4360, 1, 4)}, 1},
        {"a false clause ended by 4, then a false one", {is(4359, 4, 4), is(4360, 0, 3)}, 0},
        {"or: the first true skips the chain", {is(4359, 5, 2), is(4360, 0, 2), is(4359, 0, 3)}, 1},
        {"or: the last true", {is(4359, 0, 2), is(4360, 0, 2), is(4359, 5, 3)}, 1},
        {"or: none true", {is(4359, 0, 2), is(4360, 0, 3)}, 0},
        {"or chain then and", {is(4359, 5, 2), is(4360, 0, 0), is(4360, 1, 3)}, 1},
        {"or chain then a false and", {is(4359, 5, 2), is(4360, 0, 0), is(4360, 2, 3)}, 0},
        {"no clause end: true", {is(4359, 5, 0), is(4360, 1, 0)}, 1},
        {"no clause end: the last false", {is(4359, 5, 0), is(4360, 2, 0)}, 0},
        {"an error after a true clause is not reached", {is(4359, 5, 3), is(4400, 1, 3)}, 1},
        {"an error in the first clause", {is(4400, 1, 3), is(4359, 5, 3)}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(test(row.list, group3), row.holds);
    }
}

TEST(DeviceTrayConditionTest, UserPaperSlotsReadThePrinterWideBlock)
{
    // Index 0 asks for the number of slots, and the output pointers may all be null.
    EXPECT_EQ(devq_GetUserPaperEntry(0, nullptr, nullptr, nullptr, nullptr, nullptr), 20);
    BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    // Slots count from 1 while the items count from 5889 for widths and 5909 for heights, so slot
    // 6 lies at offset 5 in both ranges. Here 0 is the success answer.
    ASSERT_EQ(ddm_SetItemNumber(5889 + 5, nullptr, block, 1234), 0);
    ASSERT_EQ(ddm_SetItemNumber(5909 + 5, nullptr, block, 2345), 0);
    WORD code = 0;
    LONG width = 0;
    LONG height = 0;
    LPCWSTR name = nullptr;
    ASSERT_EQ(devq_GetUserPaperEntry(6, block, &code, &width, &height, &name), 1);
    // Slot 6 has code 281 plus 6 and slot 20 has 281 plus 20, or 301, but slot 1 does not follow
    // this and has 262.
    EXPECT_EQ(code, 287);
    EXPECT_EQ(width, 1234);
    EXPECT_EQ(height, 2345);
    // Outputs the caller does not want may be null even for a real slot.
    ASSERT_EQ(devq_GetUserPaperEntry(1, block, &code, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(code, 262);
    ASSERT_EQ(devq_GetUserPaperEntry(20, block, &code, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(code, 301);
    // One past the last of the 20 slots is refused with 0.
    EXPECT_EQ(devq_GetUserPaperEntry(21, block, &code, nullptr, nullptr, nullptr), 0);
    GlobalFree(block);
}

}  // namespace
