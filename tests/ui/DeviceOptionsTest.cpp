// The option records of the device query (kind 22): the direct reading and the six mapped readings,
// each a table of device answers and the setting it gives, with the records that fail the query
// and those that are skipped.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DeviceQueryFixture.h"

using namespace devq_fixture;

namespace {

// Holds copies that outlive the query's lists. Ids, types, sizes and numbers stay usable, but a
// type-6 value holds only a pointer to its text, which is gone once the lists are freed, so textOf
// must not be used on these.
struct Read {
    int result = 0;
    std::vector<DeviceValue> group3;
    std::vector<DeviceValue> others;
};

// The options of a device model with the records, against a device with the script.
Read queryOptions(const std::string& records, const PltDvqlScript& script, int format = 5632)
{
    // Reset for each query, so that a test reading the call log afterwards sees the calls of this
    // device only.
    PLT_ResetDvql();
    DevicePrinter printer(u"Options printer", "options", deviceModel("options", records, format));
    EXPECT_TRUE(printer.ok());
    ScriptedDevice device("opts", script);
    DeviceValueList group3{};
    DeviceValueList others{};
    Read read;
    read.result = devq_QueryOptions(device.source(), printer.context, &group3, &others);
    read.group3.assign(group3.values, group3.values + group3.count);
    read.others.assign(others.values, others.values + others.count);
    // Texts are compared before the lists are freed.
    for (DeviceValue& v : read.others) {
        // The expected text is fixed, so a test that scripts another text for an option has to
        // change this check as well.
        if (v.type == 6) {
            EXPECT_EQ(textOf(v), u"Tray Six");
        }
    }
    devq_FreeValues(&group3);
    devq_FreeValues(&others);
    return read;
}

// A kind-22 record of item 4353 (a byte): group 1, the method, flags, index, names and pairs. The
// query walks the records by position; each still has an id of its own, as a model takes a kind
// and id once.
std::string record(int method, int flags, const std::string& names, const std::string& values = "",
                   int index = 0, int group = 1, int id = 4353, int type = 8, int length = 1)
{
    // The counter runs on across all tests of the process. Only kind and id together must be
    // unique, so an id of 2301 here would not clash with the fixture's record 23 2301.
    static int next = 2201;
    // The method goes into byte, the flags into value3 and the index into value4. For example,
    // record(4, 8, "\"Mem\"") gives value1 1, value2 4353, vtype 8, vlength 1, byte 4, value3 8,
    // value4 0.
    return "  record 22 " + std::to_string(next++) + " { value1 " + std::to_string(group) + " value2 " + std::to_string(id) + " vtype " +
           std::to_string(type) + " vlength " + std::to_string(length) + " byte " + std::to_string(method) +
           " value3 " + std::to_string(flags) + " value4 " + std::to_string(index) + " texts [" + names +
           "] values [" + values + "] }\n";
}

// Three outcomes can be told apart: result 0 is a failed query, result 1 with a value is a record
// that was read, and result 1 without one is a record that was skipped.
struct Row {
    const char* what;
    std::string records;
    PltDvqlScript script;
    int result;                   // devq_QueryOptions' answer
    std::optional<LONG> value;    // the one value read (none: no value)
};

void runTable(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Read read = queryOptions(row.records, row.script);
        EXPECT_EQ(read.result, row.result);
        // After a failed query the lists are not compared, so the row's value plays no part.
        if (row.result == 0)
            continue;
        // An assertion, because others[0] is read next; when it fails, the remaining rows of the
        // table are not run.
        ASSERT_EQ(read.others.size(), row.value ? 1u : 0u);
        if (row.value) {
            EXPECT_EQ(read.others[0].id, 4353);
            EXPECT_EQ(read.others[0].type, 8);
            EXPECT_EQ(read.others[0].size, 1u);
            // numberOf masks a one-byte value to 8 bits, so a row's expected value must lie
            // between 0 and 255.
            EXPECT_EQ(numberOf(read.others[0]), *row.value);
        }
    }
}

TEST(DeviceOptionsTest, DirectReadsTakeTheAnswerAsItIs)
{
    const std::string mem = "\"Mem\"";
    // The method picks the type to read: 1 boolean, 4 integer, 5 unsigned. In the index rows the
    // device holds 64 at index 0 and 7 at index 2, so the answer shows which index was asked.
    runTable({
        {"integer", record(4, 0, mem), {{{"Mem", 0}, integer(64)}}, 1, 64},
        {"flag bit 3 keeps 0", record(4, 8, mem), {{{"Mem", 0}, integer(64)}}, 1, 0},
        {"flag bit 0 reads at the record's index", record(4, 1, mem, "", 2),
         {{{"Mem", 0}, integer(64)}, {{"Mem", 2}, integer(7)}}, 1, 7},
        {"without flag bit 0 the index is 0", record(4, 0, mem, "", 2),
         {{{"Mem", 0}, integer(64)}, {{"Mem", 2}, integer(7)}}, 1, 64},
        {"boolean", record(1, 0, mem), {{{"Mem", 0}, boolean(true)}}, 1, 1},
        {"unsigned", record(5, 0, mem), {{{"Mem", 0}, uinteger(200)}}, 1, 200},
        {"not answered fails", record(4, 0, mem), {}, 0, std::nullopt},
        {"two names fail", record(4, 0, mem + " \"More\""), {{{"Mem", 0}, integer(64)}}, 0, std::nullopt},
    });
}

TEST(DeviceOptionsTest, DirectTextTakesTwoBytesACharacterAndTheTerminator)
{
    const Read read = queryOptions(record(6, 0, "\"Label\"", "", 0, 1, 6402, 6, 30),
                                   {{{"Label", 0}, text("Tray Six")}});
    ASSERT_EQ(read.result, 1);
    ASSERT_EQ(read.others.size(), 1u);
    EXPECT_EQ(read.others[0].id, 6402);
    // "Tray Six" has 8 characters, so the size is (8 + 1) * 2 = 18, not the length of 30 given in
    // the record.
    EXPECT_EQ(read.others[0].size, 18u);
}

TEST(DeviceOptionsTest, VersionReadingPacksThreeNumbersAndTakesTheFirstGreaterPair)
{
    const std::string names = "\"Major\" \"Minor\" \"Build\"";
    // Each pair is a device value of type 4 followed by the option value of type 8. With one byte
    // per part, 1.2.3 is 0x010203: not below 0x010000 but below 0x010300, which gives 2.
    const std::string pairs = "value 4 0x010000 value 8 1 value 4 0x010300 value 8 2 value 4 0x7FFFFFFF value 8 3";
    const auto version = [](int a, int b, int c) {
        return PltDvqlScript{{{"Major", 0}, integer(a)}, {{"Minor", 0}, integer(b)}, {{"Build", 0}, integer(c)}};
    };
    runTable({
        {"below the second", record(0x81, 0x40, names, pairs), version(1, 2, 3), 1, 2},
        {"below the first", record(0x81, 0x40, names, pairs), version(0, 9, 9), 1, 1},
        {"above all but the last", record(0x81, 0x40, names, pairs), version(2, 0, 0), 1, 3},
        {"none greater: the last pair", record(0x81, 0x40, names, "value 4 1 value 8 1 value 4 2 value 8 2"),
         version(5, 0, 0), 1, 2},
        {"two names fail", record(0x81, 0x40, "\"Major\" \"Minor\"", pairs), version(1, 2, 3), 0, std::nullopt},
        {"a part not read fails", record(0x81, 0x40, names, pairs),
         {{{"Major", 0}, integer(1)}, {{"Minor", 0}, integer(1)}}, 0, std::nullopt},
    });
}

TEST(DeviceOptionsTest, IntegerReadingsMatchExactlyOrByThreshold)
{
    const std::string n = "\"N\"";
    // The option value 0x1FF is wider than the one-byte item, so it arrives as 0xFF.
    const std::string pairs = "value 4 10 value 8 1 value 4 20 value 8 0x1FF";
    // Thresholds are tried in record order and must ascend: 300 passes 256 and stops at 512,
    // giving 2, while 5000 passes all three and takes the last pair's 3.
    const std::string steps = "value 4 256 value 8 1 value 4 512 value 8 2 value 4 1024 value 8 3";
    runTable({
        {"0x80 equal", record(0x81, 0x80, n, pairs), {{{"N", 0}, integer(10)}}, 1, 1},
        {"0x80 a 16-bit option value", record(0x81, 0x80, n, "value 4 20 value 3 0x1FF"),
         {{{"N", 0}, integer(20)}}, 1, 0xFF},
        {"0x80 no match fails", record(0x81, 0x80, n, pairs), {{{"N", 0}, integer(30)}}, 0, std::nullopt},
        {"0x200 equal, 8 bits", record(0x81, 0x200, n, pairs), {{{"N", 0}, integer(20)}}, 1, 0xFF},
        {"0x200 no match fails", record(0x81, 0x200, n, pairs), {{{"N", 0}, integer(11)}}, 0, std::nullopt},
        {"0x100 first at least", record(0x81, 0x100, n, steps), {{{"N", 0}, integer(300)}}, 1, 2},
        {"0x100 equal counts", record(0x81, 0x100, n, steps), {{{"N", 0}, integer(256)}}, 1, 1},
        {"0x100 above all: the last", record(0x81, 0x100, n, steps), {{{"N", 0}, integer(5000)}}, 1, 3},
        {"0x80 two names fail", record(0x81, 0x80, n + " \"M\"", pairs), {{{"N", 0}, integer(10)}}, 0,
         std::nullopt},
    });
}

TEST(DeviceOptionsTest, BitmaskReadingSetsOneBitAName)
{
    const std::string names = "\"HasA\" \"HasB\"";
    // The first name sets bit 0 and the second bit 1, so both give 3. The pair for 3 stands before
    // the one for 2 on purpose: a threshold search for 2 would stop there and give 6 instead of 7.
    const std::string pairs = "value 5 1 value 8 5 value 5 3 value 8 6 value 5 2 value 8 7";
    const auto flags = [](bool a, bool b) {
        return PltDvqlScript{{{"HasA", 0}, boolean(a)}, {{"HasB", 0}, boolean(b)}};
    };
    // Unlike the exact integer readings, a mask without a matching pair still succeeds and gives
    // 0; only a name that cannot be read fails the query.
    runTable({
        {"first only", record(0x81, 0x400, names, pairs), flags(true, false), 1, 5},
        {"both", record(0x81, 0x400, names, pairs), flags(true, true), 1, 6},
        {"second only", record(0x81, 0x400, names, pairs), flags(false, true), 1, 7},
        {"no match gives 0", record(0x81, 0x400, names, pairs), flags(false, false), 1, 0},
        {"a name not read fails", record(0x81, 0x400, names, pairs), {{{"HasA", 0}, boolean(true)}}, 0,
         std::nullopt},
    });
}

TEST(DeviceOptionsTest, MappedReadingTakesTheTypeOfTheFirstDeviceValue)
{
    const std::string n = "\"N\"";
    // The type of the first device value decides which read is made: 1 boolean, 4 integer, 5
    // unsigned. An integer 7 therefore does not satisfy a pair that asks for an unsigned 7, and
    // type 3 has no read at all.
    runTable({
        {"boolean", record(0x81, 0x800, n, "value 1 0 value 8 1 value 1 1 value 8 2"),
         {{{"N", 0}, boolean(true)}}, 1, 2},
        {"integer", record(0x81, 0x800, n, "value 4 -3 value 8 4"), {{{"N", 0}, integer(-3)}}, 1, 4},
        {"unsigned", record(0x81, 0x800, n, "value 5 7 value 8 9"), {{{"N", 0}, uinteger(7)}}, 1, 9},
        {"no match fails", record(0x81, 0x800, n, "value 5 7 value 8 9"), {{{"N", 0}, uinteger(8)}}, 0,
         std::nullopt},
        {"read as its type only", record(0x81, 0x800, n, "value 5 7 value 8 9"), {{{"N", 0}, integer(7)}}, 0,
         std::nullopt},
        {"a 16-bit device value fails", record(0x81, 0x800, n, "value 3 7 value 8 9"), {{{"N", 0}, integer(7)}},
         0, std::nullopt},
    });
}

TEST(DeviceOptionsTest, TheFirstFlagInOrderSelectsTheReading)
{
    const std::string n = "\"N\"";
    const std::string pairs = "value 4 10 value 8 1 value 4 20 value 8 2";
    // In the last row 20 has a matching pair ahead of the loose fifth entry, and the query fails
    // all the same: an odd count spoils the whole record.
    runTable({
        // 0x80 before 0x800: an exact integer match, not the mapped reading of a boolean.
        {"0x80 over 0x800", record(0x81, 0x880, n, pairs), {{{"N", 0}, integer(20)}}, 1, 2},
        // 0x100 before 0x200: 15 finds its threshold where an exact match would fail.
        {"0x100 over 0x200", record(0x81, 0x300, n, pairs), {{{"N", 0}, integer(15)}}, 1, 2},
        // 0x400 before 0x200: the name is read as a boolean.
        {"0x400 over 0x200", record(0x81, 0x600, n, "value 5 1 value 8 3"), {{{"N", 0}, boolean(true)}}, 1, 3},
        {"no reading flag: skipped", record(0x81, 0x1000, n, pairs), {{{"N", 0}, integer(20)}}, 1, std::nullopt},
        {"an odd entry count fails", record(0x81, 0x80, n, pairs + " value 4 30"), {{{"N", 0}, integer(20)}}, 0,
         std::nullopt},
    });
}

TEST(DeviceOptionsTest, GroupThreeValuesGoToTheirOwnList)
{
    // The trailing arguments are index 0, group 3 and item 4359. The second record keeps the
    // default group 1, so one query has to fill both lists.
    const Read read = queryOptions(record(0x81, 0x80, "\"Fin\"", "value 4 1 value 8 1", 0, 3, 4359) +
                                       record(4, 0, "\"Mem\""),
                                   {{{"Fin", 0}, integer(1)}, {{"Mem", 0}, integer(64)}});
    ASSERT_EQ(read.result, 1);
    ASSERT_EQ(read.group3.size(), 1u);
    EXPECT_EQ(read.group3[0].id, 4359);
    ASSERT_EQ(read.others.size(), 1u);
    EXPECT_EQ(read.others[0].id, 4353);
}

TEST(DeviceOptionsTest, AnOlderModelSkipsEveryOptionRecord)
{
    // Below data-format 4096 the records have no flags word: nothing is read, and nothing fails.
    const Read read = queryOptions(record(4, 0, "\"Mem\""), {{{"Mem", 0}, integer(64)}}, 1280);
    // Skipping counts as success, so a caller cannot tell from the result alone that the options
    // were not read.
    EXPECT_EQ(read.result, 1);
    EXPECT_TRUE(read.group3.empty());
    EXPECT_TRUE(read.others.empty());
    // Empty lists could also come from answers that were read and dropped; the call log shows that
    // the device was not asked for the attribute.
    for (const PltDvqlCall& call : PLT_DvqlCalls())
        EXPECT_NE(call.attribute, "Mem");
}

}  // namespace
