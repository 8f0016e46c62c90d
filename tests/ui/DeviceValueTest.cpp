// One value of the device query: the language monitor's printer data (the tray blob and the
// "LM_" values with their sizes), the library's answers, and the emulated names built from both.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceQueryFixture.h"
#include "Registry.h"

using namespace devq_fixture;

namespace {

// A tray record of "LM_InputTray": index, capacity class and sub-class, media code, the word at
// +16, feed and cross dimensions, direction.
struct BlobTray {
    DWORD index, capacity, sub, media, unused, feed, cross, direction;
};
// blob() sizes its buffer with the literal 32 and copies whole records, so padding or an added
// field here would shift every record after the first.
static_assert(sizeof(BlobTray) == 32);

// The count word is written apart from the records, so a test can state a count that does not
// match them. Two trays make 4 + 2 * 32 = 68 bytes, with record 0 at offset 4 and record 1 at 36.
std::vector<BYTE> blob(DWORD count, const std::vector<BlobTray>& trays)
{
    std::vector<BYTE> bytes(4 + 32 * trays.size());
    std::memcpy(bytes.data(), &count, 4);
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!trays.empty())
        std::memcpy(bytes.data() + 4, trays.data(), 32 * trays.size());
    return bytes;
}

class MonitorPrinter : public DevicePrinter {
public:
    MonitorPrinter() : DevicePrinter(u"Monitor printer", "monitor", deviceModel("monitor", ""), u"USB001",
                                     PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI)
    {
    }
    // Writing a name again replaces its value, which lets the table loops below reuse one printer.
    // The name is stored with its "LM_" prefix, while devq_ReadValue is asked for it without.
    void put(const std::u16string& name, const std::vector<BYTE>& bytes)
    {
        // SetPrinterDataW takes a non-const name, hence the writable copy.
        std::u16string copy = name;
        EXPECT_EQ(SetPrinterDataW(printer, copy.data(), REG_BINARY, const_cast<BYTE*>(bytes.data()),
                                  static_cast<DWORD>(bytes.size())),
                  DWORD{ERROR_SUCCESS});
    }
    DevqSource source() const { return DevqSource{printer, nullptr}; }
};

// Neighbouring fields differ so that a read at a wrong offset shows: a feed taken from +16 would
// give 0xEE instead of 2970. The trays number themselves from 1 while queries count records from
// 0, so "InputTrayIndex" at index 1 reads 2.
const std::vector<BlobTray> kTwoTrays = {{1, 3, 1, 13, 0xEE, 2970, 2100, 1}, {2, 4, 0, 99, 0, 2794, 2159, 2}};

struct NumberRow {
    const char* what;
    std::vector<BYTE> blob;
    const char16_t* name;
    WORD index;
    // The expected return of devq_ReadValue; value is compared only where this is 1.
    int read;
    DWORD value;
};

TEST(DeviceValueTest, TheTrayBlobAnswersItsRecords)
{
    MonitorPrinter printer;
    ASSERT_TRUE(printer.ok());
    // With a count of 8 the blob is still 68 bytes, and (68 - 4) / 32 = 2 records fit, so the
    // count reads 2 and index 2 is refused. A count below the records wins instead: with 1, record
    // 1 is refused although its bytes are there. The count 0xFFFFFFFF is not cut down like 8 but
    // refuses the whole blob.
    const std::vector<NumberRow> rows = {
        {"count", blob(2, kTwoTrays), u"NumberOfInputTray", 0, 1, 2},
        {"index of record 1", blob(2, kTwoTrays), u"InputTrayIndex", 1, 1, 2},
        {"feed", blob(2, kTwoTrays), u"InputTrayMediaDimFeedDirChosen", 0, 1, 2970},
        {"cross", blob(2, kTwoTrays), u"InputTrayMediaDimXFeedDirChosen", 1, 1, 2159},
        {"direction", blob(2, kTwoTrays), u"InputTrayMediaDirection", 1, 1, 2},
        {"an index at the count is refused", blob(2, kTwoTrays), u"InputTrayIndex", 2, 0, 0},
        {"a count of 0xFFFFFFFF refuses the blob", blob(0xFFFFFFFF, kTwoTrays), u"NumberOfInputTray", 0, 0, 0},
        {"a blob shorter than its count word", std::vector<BYTE>{2, 0}, u"NumberOfInputTray", 0, 0, 0},
        // A count above what the blob holds reads no record past its end.
        {"count 8 in two records: two", blob(8, kTwoTrays), u"NumberOfInputTray", 0, 1, 2},
        {"count 8 in two records: record 2 is not there", blob(8, kTwoTrays), u"InputTrayIndex", 2, 0, 0},
        {"count 8 in two records: record 7 is not there", blob(8, kTwoTrays), u"InputTrayMediaDirection", 7, 0, 0},
        {"a count below the records", blob(1, kTwoTrays), u"InputTrayIndex", 1, 0, 0},
    };
    for (const NumberRow& row : rows) {
        SCOPED_TRACE(row.what);
        printer.put(u"LM_InputTray", row.blob);
        DWORD value = 0;
        EXPECT_EQ(devq_ReadValue(4, printer.source(), row.name, row.index, &value), row.read);
        if (row.read) {
            EXPECT_EQ(value, row.value);
        }
    }
}

TEST(DeviceValueTest, TheTrayBlobNamesItsMediaAndTakesEachNameAsItsOwnType)
{
    MonitorPrinter printer;
    printer.put(u"LM_InputTray", blob(2, kTwoTrays));
    WCHAR name[kDevqTextChars] = {};
    ASSERT_EQ(devq_ReadValue(6, printer.source(), u"InputTrayMediaType", 0, name), 1);
    EXPECT_EQ(std::u16string(name), u"customPaper1");
    // Code 99 is none of the table's.
    ASSERT_EQ(devq_ReadValue(6, printer.source(), u"InputTrayMediaType", 1, name), 1);
    EXPECT_EQ(std::u16string(name), u"Anything");
    DWORD number = 0;
    // A name answers only to its own type: the media name is refused as a number (4), and the tray
    // index both as text (6) and as unsigned (5).
    EXPECT_EQ(devq_ReadValue(4, printer.source(), u"InputTrayMediaType", 0, &number), 0);
    EXPECT_EQ(devq_ReadValue(6, printer.source(), u"InputTrayIndex", 0, name), 0);
    EXPECT_EQ(devq_ReadValue(5, printer.source(), u"InputTrayIndex", 0, &number), 0);
}

TEST(DeviceValueTest, MonitorValuesMustHaveTheSizeOfTheirType)
{
    MonitorPrinter printer;
    const auto bytes = [](size_t n, BYTE fill) { return std::vector<BYTE>(n, fill); };
    struct Row {
        const char* what;
        WORD type;
        std::vector<BYTE> bytes;
        int read;
        DWORD value;
    } rows[] = {
        {"boolean in 2 bytes", 1, {1, 0}, 1, 1},
        {"boolean in 4 bytes", 1, {1, 0, 0, 0}, 0, 0},
        {"integer in 4 bytes", 4, {0xFE, 0xFF, 0xFF, 0xFF}, 1, 0xFFFFFFFE},
        {"integer in 2 bytes", 4, {1, 0}, 0, 0},
        {"unsigned in 4 bytes", 5, {1, 2, 0, 0}, 1, 0x201},
        {"unsigned in 8 bytes", 5, bytes(8, 1), 0, 0},
        {"text in 510 bytes", 6, bytes(510, 0), 0, 0},
        {"text in 514 bytes", 6, bytes(514, 0), 0, 0},
        {"boolean in 1 byte", 1, {1}, 0, 0},
        {"integer in 5 bytes", 4, bytes(5, 1), 0, 0},
        {"type 2 is not read", 2, {1, 0}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        printer.put(u"LM_Value", row.bytes);
        // Cleared for each row, so the four bytes compared below are right even when a boolean
        // fills just the first two.
        BYTE out[kDevqTextChars * 2] = {};
        EXPECT_EQ(devq_ReadValue(row.type, printer.source(), u"Value", 0, out), row.read);
        DWORD value = 0;
        std::memcpy(&value, out, 4);
        if (row.read && row.type != 6) {
            EXPECT_EQ(value, row.value);
        }
    }
    EXPECT_EQ(devq_ReadValue(4, printer.source(), u"Absent", 0, bytes(4, 0).data()), 0);
}

TEST(DeviceValueTest, MonitorTextsEndAt255Characters)
{
    MonitorPrinter printer;
    // 512 bytes hold 256 characters and leave no room for a terminator. The read still succeeds,
    // but the last character gives way to the terminator, leaving 255.
    std::vector<BYTE> full(512);
    // Only the low byte of each UTF-16 unit is set; the high byte stays 0 from the vector.
    for (size_t i = 0; i < full.size(); i += 2)
        full[i] = 'A';
    printer.put(u"LM_Name", full);
    WCHAR text[kDevqTextChars];
    // A non-zero fill makes sure the terminator found below was written by the read and was not
    // there before.
    std::memset(text, 0x55, sizeof text);
    ASSERT_EQ(devq_ReadValue(6, printer.source(), u"Name", 0, text), 1);
    EXPECT_EQ(std::u16string(text), std::u16string(255, u'A'));
}

TEST(DeviceValueTest, LibraryTextsWithoutTheirTerminatorAreNotRead)
{
    PLT_ResetDvql();
    // Unlike a monitor text, a library text that is too long is refused, not cut: 256 characters
    // fail, while 255 leave room for the terminator.
    ScriptedDevice device("texts", {{{"Full", 0}, text(std::string(256, 'A'))},
                                    {{"Most", 0}, text(std::string(255, 'A'))}});
    WCHAR out[kDevqTextChars] = {};
    EXPECT_EQ(devq_ReadValue(6, device.source(), u"Full", 0, out), 0);
    ASSERT_EQ(devq_ReadValue(6, device.source(), u"Most", 0, out), 1);
    EXPECT_EQ(std::u16string(out), std::u16string(255, u'A'));
}

TEST(DeviceValueTest, EmulatedCapacityLevelsOnBothPaths)
{
    MonitorPrinter printer;
    PLT_ResetDvql();
    // Index 0 grades the tray from 0 to 5, while index 1 reads just 0 or 1. There only the plain
    // class 3, or 250 sheets without "(L)" in the model name, gives 0; an unknown class gives 0 at
    // index 0 but 1 at index 1.
    struct Row {
        const char* what;
        DWORD capacity;        // the monitor's class (0: the library's answer instead)
        DWORD sub;
        int64_t sheets;        // the library's capacity
        const char* modelName;
        WORD index;
        DWORD level;
    } rows[] = {
        {"class 3 sub-class 1", 3, 1, 0, "", 0, 4},
        {"class 3", 3, 0, 0, "", 0, 3},
        {"class 4", 4, 0, 0, "", 0, 5},
        {"another class", 2, 0, 0, "", 0, 0},
        {"index 1: class 3 reads 0", 3, 0, 0, "", 1, 0},
        {"index 1: class 4 reads 1", 4, 0, 0, "", 1, 1},
        {"index 1: another class reads 1", 7, 0, 0, "", 1, 1},
        {"250 sheets", 0, 0, 250, "Tray", 0, 3},
        {"250 sheets (L)", 0, 0, 250, "Tray (L) unit", 0, 4},
        {"500 sheets", 0, 0, 500, "Tray", 0, 5},
        {"other capacities", 0, 0, 300, "Tray", 0, 0},
        {"index 1: 250 sheets read 0", 0, 0, 250, "Tray", 1, 0},
        {"index 1: 250 sheets (L) read 1", 0, 0, 250, "(L)", 1, 1},
        {"index 1: 500 sheets read 1", 0, 0, 500, "Tray", 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // 99 is no level, so an output left unwritten fails the comparison.
        DWORD level = 99;
        if (row.capacity != 0) {
            // Only the record whose tray index is the index + 1 counts.
            printer.put(u"LM_InputTray", blob(3, {{row.index, 4, 0, 0, 0, 0, 0, 0},
                                                  {DWORD{row.index} + 1, row.capacity, row.sub, 0, 0, 0, 0, 0},
                                                  {DWORD{row.index} + 2, 3, 1, 0, 0, 0, 0, 0}}));
            ASSERT_EQ(devq_ReadValue(4, printer.source(), u"EMU_InputTrayMaxCapacityLevel", row.index, &level), 1);
        } else {
            // The library is asked with the zero-based index itself, whereas the monitor's record
            // is matched by tray index + 1.
            ScriptedDevice device("capacity", {{{"InputTrayMaxCapacityInSheets", row.index}, integer(row.sheets)},
                                               {{"InputTrayModelName", row.index}, text(row.modelName)}});
            ASSERT_EQ(devq_ReadValue(4, device.source(), u"EMU_InputTrayMaxCapacityLevel", row.index, &level), 1);
        }
        EXPECT_EQ(level, row.level);
    }
    // At 250 sheets the model name decides between levels 3 and 4, so without a name the read
    // fails instead of assuming one.
    ScriptedDevice unnamed("capacity", {{{"InputTrayMaxCapacityInSheets", 0}, integer(250)}});
    DWORD level = 0;
    EXPECT_EQ(devq_ReadValue(4, unnamed.source(), u"EMU_InputTrayMaxCapacityLevel", 0, &level), 0);
}

TEST(DeviceValueTest, EmulatedTrayExtensionsFollowTheTrayCount)
{
    PLT_ResetDvql();
    // For these counts the two flags are the low bits of count - 2: 5 trays give 3, so both are
    // set, while 4 give 2, so only the second is.
    const struct {
        int64_t count;
        DWORD ex1;
        DWORD ex2;
    } rows[] = {{2, 0, 0}, {3, 1, 0}, {4, 0, 1}, {5, 1, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        // The count is scripted at index 3 alone, so the emulated names must pass their own index
        // on to "NumberOfInputTray".
        ScriptedDevice device("ex", {{{"NumberOfInputTray", 3}, integer(row.count)}});
        // 9 is neither flag value, so an output left unwritten is noticed.
        DWORD ex1 = 9;
        DWORD ex2 = 9;
        ASSERT_EQ(devq_ReadValue(1, device.source(), u"EMU_InTrayEx1", 3, &ex1), 1);
        ASSERT_EQ(devq_ReadValue(1, device.source(), u"EMU_InTrayEx2", 3, &ex2), 1);
        EXPECT_EQ(ex1, row.ex1);
        EXPECT_EQ(ex2, row.ex2);
    }
}

}  // namespace
