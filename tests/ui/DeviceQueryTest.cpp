// The device query as a page runs it: which path a printer takes, the connection's attributes as
// the library's log shows them, the query over the library and over the language monitor, and
// what a failed query leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DeviceQueryFixture.h"
#include "PageFixture.h"
#include "Registry.h"
#include "ddm_Defaults.h"
#include "ui_SheetAccess.h"

using namespace devq_fixture;

namespace {

// The two words continue the bit numbering at 32 and 64: 0x18020000 has bits 17, 27 and 28, which
// gives 49, 59 and 60, and 0x00000002 has bit 1, which gives 65.
constexpr char kAllFeatures[] = "0x18020000 0x00000002";  // bits 49, 59, 60 and 65
constexpr char kNoFeatures[] = "0 0";

// The options of the query's model: the finisher (group 3) and the memory size.
const std::string kOptions =
    "  record 22 2201 { value1 3 value2 4359 vtype 8 vlength 1 byte 129 value3 128 value4 0 texts [\"Fin\"] "
    "values [value 4 1 value 8 1 value 4 2 value 8 2] }\n"
    "  record 22 2202 { value1 1 value2 4353 vtype 8 vlength 1 byte 4 value3 0 value4 0 texts [\"Mem\"] values [] }\n";

// A sheet of the device model on a page of the test templates, with the printer at the port.
class QuerySheet {
public:
    // The printer has to exist before the body runs, since the sheet borrows its handle, context,
    // devmode and printer data. The default attributes leave bidirectional support off, which
    // sends a query to the library.
    QuerySheet(const std::u16string& port, DWORD attributes = PRINTER_ATTRIBUTE_LOCAL,
               const std::string& features = kAllFeatures, const std::string& options = kOptions)
        : printer(u"Query printer", "query", deviceModel("query", options, 5632, features), port, attributes)
    {
        placeSheetResources();
        EXPECT_TRUE(placeLibrary());
        PLT_ResetDvql();
        // The byte count takes in the terminator. portName holds 64 characters, so a port passed
        // here may have at most 63.
        std::memcpy(portName, port.c_str(), (port.size() + 1) * sizeof(WCHAR));
        sheet.printerName = printerName;
        sheet.printer = printer.printer;
        sheet.context = printer.context;
        sheet.portName = portName;
        sheet.mayChange = 1;
        // The sheet needs its context before this call. The bits read here later decide whether a
        // session sets the SNMP version and the community name.
        ui_ReadCapabilityBits(&sheet);
        const SettingsSet initial{printer.devmode, printer.printerData, 0, nullptr};
        ui = ui_CreateUiContext(nullptr, &sheet, &initial, nullptr);
        page = page_fixture::pageWindow(templates.module, ui);
        setText(8212, u"public");
        setText(8213, u"10.0.0.9");
        // The version is type 8, a single byte, so the call gets the byte's address and size 1,
        // where the texts go in as type 6 with size -1.
        BYTE version = 2;
        EXPECT_EQ(ddm_SetValueSized(8214, ui->current.devmode, ui->current.printerData, 1, 8, &version), 1);
    }
    ~QuerySheet()
    {
        // The page was created on ui, so it is closed before ui is freed. The templates and the
        // printer are members and outlive this body, so both are still there while the page
        // closes.
        page_fixture::closePage(page);
        ui_FreeUiContext(&ui);
    }
    // The sheet holds pointers into this object's own arrays and the destructor frees ui, so a
    // copy would point into the original and free the context twice.
    QuerySheet(const QuerySheet&) = delete;
    QuerySheet& operator=(const QuerySheet&) = delete;

    void setText(WORD id, const std::u16string& text)
    {
        // For type 6 the value passed is the address of a string pointer, not of the characters,
        // which is why the pointer gets a variable of its own.
        LPCWSTR value = text.c_str();
        EXPECT_EQ(ddm_SetValueSized(id, ui->current.devmode, ui->current.printerData, -1, 6, &value), 1) << id;
    }
    std::unique_ptr<DeviceRecord, void (*)(DeviceRecord*)> record()
    {
        // Pairing the record with its free function releases it even when an ASSERT leaves the
        // test early. If no record was built, the pointer is null and the deleter is not called.
        return {devq_BuildDeviceRecord(printer.context, portName, u"Device Query 1", u"Query printer"),
                devq_FreeDeviceRecord};
    }
    // A full query of the page.
    int query(DeviceQueryResult** result)
    {
        // After a 1 the caller owns the result and hands it to devq_FreeQueryResult. After a 0 the
        // pointer is null and there is nothing to free.
        return devq_QueryDevice(page, printer.context, portName, u"Device Query 1", u"Query printer", 0, nullptr,
                                result);
    }

    // Members are destroyed in reverse order, so the printer, whose handle and context the sheet
    // borrows, stands first and goes last.
    DevicePrinter printer;
    page_fixture::TestTemplates templates;
    WCHAR printerName[32] = u"Query printer";
    WCHAR portName[64] = {};
    SheetContext sheet{};
    UiContext* ui = nullptr;
    HWND page = nullptr;
};

// The log as lines "ENTRY ATTRIBUTE=VALUE" for attributes set, "ENTRY ARGUMENTS" otherwise.
std::vector<std::string> logLines()
{
    std::vector<std::string> lines;
    for (const PltDvqlCall& call : PLT_DvqlCalls()) {
        // Cuts the five characters of the DVQL_ prefix, so DVQL_OpenDevice becomes OpenDevice.
        std::string line = call.entry.substr(5);
        // A value is shown for a set only; another call that names an attribute gives just the
        // entry and the name.
        if (!call.attribute.empty())
            line += " " + call.attribute + (call.entry == "DVQL_SetAttribute" ? "=" + call.value : "");
        for (const std::string& argument : call.arguments)
            line += " " + argument;
        lines.push_back(line);
    }
    return lines;
}

// The port and the model go in as wide strings and come out narrow, each at its own index of the
// record's string array. A null port gives no record at all.
TEST(DeviceQueryTest, TheRecordHandsTheLibraryItsStrings)
{
    QuerySheet open(u"IP_10.0.0.9");
    auto record = open.record();
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->strings[kDevqPort], "IP_10.0.0.9");
    EXPECT_STREQ(record->strings[kDevqModel], "Device Query 1");
    EXPECT_STREQ(record->strings[kDevqLibrary], libraryPath().c_str());
    EXPECT_STREQ(record->strings[kDevqString7], "seven");
    EXPECT_STREQ(record->strings[kDevqString8], "eight");
    EXPECT_STREQ(record->strings[kDevqField37], "select37");
    EXPECT_EQ(devq_BuildDeviceRecord(open.printer.context, nullptr, u"m", u"d"), nullptr);
}

TEST(DeviceQueryTest, OpeningSetsTheAttributesOfItsMode)
{
    QuerySheet open(u"IP_10.0.0.9");
    auto record = open.record();
    // Query mode gets no address here. Neither an address nor the SNMP version shows up in the
    // log, although the page holds a version and the feature bits are set.
    void* device = devq_OpenSession(open.page, record.get(), kDevqModeQuery, nullptr);
    ASSERT_NE(device, nullptr);
    // The lists are compared whole, so the order counts too: the attributes follow the opening and
    // come before the selection.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"OpenDevice seven eight", "SetAttribute _DVQL_LangId=1033",
                                                    "SetAttribute _DVQL_Mode=1",
                                                    "SetAttribute _DVQL_CommunityName=public",
                                                    "SelectDevice IP_10.0.0.9 Device Query 1 select37"}));
    // Closing before the reset keeps this session's CloseDevice out of the log that is compared
    // next.
    devq_CloseDevice(device);
    PLT_ResetDvql();
    device = devq_OpenSession(open.page, record.get(), kDevqModeAddress, u"10.0.0.7");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"OpenDevice seven eight", "SetAttribute _DVQL_LangId=1033",
                                                    "SetAttribute _DVQL_Mode=2",
                                                    "SetAttribute _DVQL_EWSTryAddress=10.0.0.7",
                                                    "SetAttribute _DVQL_SNMPVersion=2",
                                                    "SetAttribute _DVQL_CommunityName=public",
                                                    "SelectDevice IP_10.0.0.9 Device Query 1 select37"}));
    devq_CloseDevice(device);
}

TEST(DeviceQueryTest, WithoutTheFeaturesNoCommunityNameOrVersionIsSet)
{
    // Mode and address are those of the second session above and only the feature bits differ, so
    // the version and community name lines drop out while the address stays.
    QuerySheet open(u"IP_10.0.0.9", PRINTER_ATTRIBUTE_LOCAL, kNoFeatures);
    auto record = open.record();
    void* device = devq_OpenSession(open.page, record.get(), kDevqModeAddress, u"10.0.0.7");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"OpenDevice seven eight", "SetAttribute _DVQL_LangId=1033",
                                                    "SetAttribute _DVQL_Mode=2",
                                                    "SetAttribute _DVQL_EWSTryAddress=10.0.0.7",
                                                    "SelectDevice IP_10.0.0.9 Device Query 1 select37"}));
    devq_CloseDevice(device);
}

TEST(DeviceQueryTest, OpeningFailuresCloseTheDeviceOrAreLetPass)
{
    struct Row {
        const char* what;
        const char* entry;
        const char* attribute;
        // True where the session opens in spite of the failure: the address, the version and the
        // community name may fail, but not the language, the mode, the selection or the opening
        // itself.
        bool opens;
    } rows[] = {
        {"the address to try", "DVQL_SetAttribute", "_DVQL_EWSTryAddress", true},
        {"the SNMP version", "DVQL_SetAttribute", "_DVQL_SNMPVersion", true},
        {"the community name", "DVQL_SetAttribute", "_DVQL_CommunityName", true},
        {"the language", "DVQL_SetAttribute", "_DVQL_LangId", false},
        {"the mode", "DVQL_SetAttribute", "_DVQL_Mode", false},
        {"the selection", "DVQL_SelectDevice", "", false},
        {"the opening", "DVQL_OpenDevice", "", false},
    };
    QuerySheet open(u"IP_10.0.0.9");
    auto record = open.record();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The log starts empty for each row, so the last line checked below comes from this row's
        // session.
        PLT_ResetDvql();
        PLT_FailDvqlEntry(row.entry, row.attribute, true);
        void* device = devq_OpenSession(open.page, record.get(), kDevqModeAddress, u"10.0.0.7");
        EXPECT_EQ(device != nullptr, row.opens);
        // An opened session is the test's to close, while a failed one must have been closed by
        // devq_OpenSession. The count of open devices is therefore 0 on both paths.
        if (device != nullptr)
            devq_CloseDevice(device);
        EXPECT_EQ(PLT_OpenDvqlDevices(), 0);
        // When DVQL_OpenDevice itself fails there is no device to close, so no CloseDevice is
        // expected.
        if (std::string(row.entry) != "DVQL_OpenDevice") {
            EXPECT_EQ(logLines().back(), "CloseDevice");
        }
    }
    // A second library path in the process: no connection at all.
    PLT_ResetDvql();
    auto other = open.record();
    // The record owns its strings, so the old path is released and the new one allocated with the
    // same family of calls, with room for the terminator, before the record's deleter runs.
    GlobalFree(other->strings[kDevqLibrary]);
    const std::string otherPath = libraryPath("libother.so");
    other->strings[kDevqLibrary] = static_cast<LPSTR>(GlobalAlloc(GPTR, otherPath.size() + 1));
    std::memcpy(other->strings[kDevqLibrary], otherPath.c_str(), otherPath.size() + 1);
    // The rows above have already used libraryPath() in this process, so this case has to stay
    // after them.
    EXPECT_EQ(devq_OpenSession(open.page, other.get(), kDevqModeQuery, nullptr), nullptr);
    EXPECT_TRUE(PLT_DvqlCalls().empty());
}

TEST(DeviceQueryTest, AQueryOverTheLibraryReadsEverythingAndClosesTheDevice)
{
    QuerySheet open(u"IP_10.0.0.9");
    // The script is filed under the port name, which must be the one the sheet was opened with.
    PLT_SetDvqlScript("IP_10.0.0.9", deviceScript("stationery"));
    DeviceQueryResult* result = nullptr;
    ASSERT_EQ(open.query(&result), 1);
    ASSERT_NE(result->address, nullptr);
    EXPECT_EQ(result->address->id, 8213);
    EXPECT_EQ(textOf(*result->address), u"192.168.1.20");
    // Sizes are in bytes and include the terminator: 12 characters plus one, times 2, make 26, and
    // the 7 characters of private make 16.
    EXPECT_EQ(result->address->size, 26u);
    ASSERT_NE(result->communityName, nullptr);
    EXPECT_EQ(textOf(*result->communityName), u"private");
    EXPECT_EQ(result->communityName->size, 16u);
    ASSERT_NE(result->snmpVersion, nullptr);
    EXPECT_EQ(result->snmpVersion->type, 8);
    EXPECT_EQ(result->snmpVersion->size, 1u);
    // This is the device's 3, not the 2 the constructor put on the page.
    EXPECT_EQ(result->snmpVersion->value[0], 3);
    // The finisher belongs to group 3 and is kept apart from the other options, because the
    // conditions of the tray mappings are tested against the group 3 values.
    ASSERT_EQ(result->group3.count, 1);
    EXPECT_EQ(result->group3.values[0].id, 4359);
    ASSERT_EQ(result->others.count, 1);
    EXPECT_EQ(numberOf(result->others.values[0]), 64);
    // A device tray fills six slots, so 6 values stand for one tray. The first slot is its paper,
    // where 9 is A4.
    ASSERT_EQ(result->trays.count, 6);
    EXPECT_EQ(result->trays.values[0].id, 6145);
    EXPECT_EQ(numberOf(result->trays.values[0]), 9);
    devq_FreeQueryResult(result);
    EXPECT_EQ(logLines().back(), "CloseDevice");
    EXPECT_EQ(PLT_OpenDvqlDevices(), 0);
}

TEST(DeviceQueryTest, AFailedQueryFreesWhatItReadAndClosesTheDevice)
{
    QuerySheet open(u"IP_10.0.0.9");
    // A first query fills what a process keeps for good (the resource module's strings).
    PLT_SetDvqlScript("IP_10.0.0.9", deviceScript("stationery"));
    DeviceQueryResult* first = nullptr;
    ASSERT_EQ(open.query(&first), 1);
    devq_FreeQueryResult(first);
    // Each name is needed by a different part of the query: the address, the options, the trays,
    // the community name and the version. The query thus breaks off with different values already
    // read.
    for (const char* missing : {"_DVQL_NetworkAddress", "Mem", "InputTrayMediaType", "_DVQL_CommunityName",
                                "_DVQL_SNMPVersion"}) {
        SCOPED_TRACE(missing);
        PLT_ResetDvql();
        PltDvqlScript script = deviceScript("stationery");
        script.erase({missing, 0});
        PLT_SetDvqlScript("IP_10.0.0.9", script);
        // Counted once the script is in place, so a difference afterwards is memory the query
        // itself left allocated.
        const long blocks = PLT_LiveGlobalBlocks();
        // The non-null start value shows that a failed query writes the null itself; the pointer
        // is not followed.
        DeviceQueryResult* result = reinterpret_cast<DeviceQueryResult*>(0x1);
        EXPECT_EQ(open.query(&result), 0);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
        EXPECT_EQ(logLines().back(), "CloseDevice");
        EXPECT_EQ(PLT_OpenDvqlDevices(), 0);
    }
}

TEST(DeviceQueryTest, ALocalBidirectionalPortAnswersThroughTheLanguageMonitor)
{
    QuerySheet open(u"USB001", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
    // One tray of A4 stationery, tray index 1; the options as "LM_" values.
    const DWORD blob[9] = {1, 1, 0, 0, 1, 0, 2970, 2100, 1};
    // The trays need this value too: with the finisher at 1, device tray index 1 maps to the model
    // tray whose paper item is 6145.
    const DWORD finisher = 1;
    const DWORD memory = 32;
    const auto put = [&](std::u16string name, const void* bytes, DWORD size) {
        EXPECT_EQ(SetPrinterDataW(open.printer.printer, name.data(), REG_BINARY,
                                  static_cast<BYTE*>(const_cast<void*>(bytes)), size),
                  DWORD{ERROR_SUCCESS});
    };
    put(u"LM_InputTray", blob, sizeof blob);
    put(u"LM_Fin", &finisher, 4);
    put(u"LM_Mem", &memory, 4);
    DeviceQueryResult* result = nullptr;
    ASSERT_EQ(open.query(&result), 1);
    // This path gives no address, a community name whose 2 bytes are just the terminator, and
    // version 255, although the page holds public and 2.
    EXPECT_EQ(result->address, nullptr);
    ASSERT_NE(result->communityName, nullptr);
    EXPECT_EQ(textOf(*result->communityName), u"");
    EXPECT_EQ(result->communityName->size, 2u);
    ASSERT_NE(result->snmpVersion, nullptr);
    EXPECT_EQ(result->snmpVersion->value[0], 255);
    ASSERT_EQ(result->others.count, 1);
    EXPECT_EQ(numberOf(result->others.values[0]), 32);
    ASSERT_EQ(result->trays.count, 6);
    EXPECT_EQ(numberOf(result->trays.values[0]), 9);
    devq_FreeQueryResult(result);
    EXPECT_TRUE(PLT_DvqlCalls().empty());
}

TEST(DeviceQueryTest, ABidirectionalUsbPortWithBidiOffAsksTheLibrary)
{
    // The port is the one of the test before and only the bidirectional attribute is missing,
    // which is enough to move the query to the library.
    QuerySheet open(u"USB001", PRINTER_ATTRIBUTE_LOCAL);
    PLT_SetDvqlScript("USB001", deviceScript("stationery"));
    DeviceQueryResult* result = nullptr;
    ASSERT_EQ(open.query(&result), 1);
    EXPECT_NE(result->address, nullptr);
    devq_FreeQueryResult(result);
    EXPECT_FALSE(PLT_DvqlCalls().empty());
}

TEST(DeviceQueryTest, AModelWithoutOptionRecordsQueriesTraysAndAddress)
{
    QuerySheet open(u"IP_10.0.0.9", PRINTER_ATTRIBUTE_LOCAL, kAllFeatures, "");
    PLT_SetDvqlScript("IP_10.0.0.9", deviceScript("stationery"));
    DeviceQueryResult* result = nullptr;
    ASSERT_EQ(open.query(&result), 1);
    // Empty option lists count as success. A tray condition on the finisher then finds no value,
    // which leaves a tray unmapped but does not fail the query.
    EXPECT_EQ(result->group3.count, 0);
    EXPECT_EQ(result->others.count, 0);
    EXPECT_NE(result->address, nullptr);
    devq_FreeQueryResult(result);
}

TEST(DeviceQueryTest, ThePortDecidesThePath)
{
    const DWORD bidi = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    // A local answer needs the bidirectional attribute and a fitting port: USB001 needs no
    // feature, LPT1: and LPT3: need bit 65 and the colon, and QYUSB01 needs bit 59.
    struct Row {
        const char16_t* port;
        const char* features;
        DWORD attributes;
        int local;
    } rows[] = {
        {u"USB001", kNoFeatures, bidi, 1},
        {u"USB001", kNoFeatures, PRINTER_ATTRIBUTE_LOCAL, 0},
        {u"LPT1:", "0 0x00000002", bidi, 1},
        {u"LPT3:", "0 0x00000002", bidi, 1},
        {u"LPT1:", kNoFeatures, bidi, 0},
        {u"LPT4:", "0 0x00000002", bidi, 0},
        {u"LPT1", "0 0x00000002", bidi, 0},
        {u"QYUSB01", "0x08000000 0", bidi, 1},
        {u"QYUSB01", kNoFeatures, bidi, 0},
        {u"IP_10.0.0.9", kAllFeatures, bidi, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.port, row.port + std::char_traits<char16_t>::length(row.port)) + " " +
                     row.features);
        // The printer lives for one row only, so the next row can create its own under the same
        // name.
        DevicePrinter printer(u"Port printer", "ports", deviceModel("ports", "", 5632, row.features), row.port,
                              row.attributes);
        EXPECT_EQ(devq_IsLocalBidiPort(printer.printer, printer.context), row.local);
    }
}

TEST(DeviceQueryTest, DeviceConfigurationItems)
{
    // The id lists end at a zero. Rows probe both sides of range ends, such as 4368 and 4369, and
    // one matching id is enough, but 6402 after the zero is not seen.
    const struct {
        std::vector<WORD> ids;
        int answer;
    } rows[] = {
        {{4097, 0}, 1},   {{4368, 0}, 1}, {{4369, 0}, 0}, {{6145, 0}, 1}, {{6189, 0}, 1}, {{6190, 0}, 0},
        {{6220, 0}, 1},   {{6264, 0}, 1}, {{6265, 0}, 0}, {{6401, 0}, 1}, {{6410, 0}, 1}, {{6411, 0}, 0},
        {{8, 9, 6402, 0}, 1}, {{8, 9, 0, 6402}, 0}, {{0}, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(devq_IsDeviceConfigItem(row.ids.data()), row.answer) << row.ids[0];
    EXPECT_EQ(devq_IsDeviceConfigItem(nullptr), 0);
}

TEST(DeviceQueryTest, TheAddressIsResolvedInModeTwo)
{
    QuerySheet open(u"IP_10.0.0.9");
    PLT_SetDvqlScript("IP_10.0.0.9", {{{"_DVQL_NetworkAddress", 0}, text("10.1.1.1")}});
    WCHAR address[kDevqTextChars] = {};
    ASSERT_EQ(devq_ResolveNetworkAddress(open.page, open.printer.context, open.portName, u"Device Query 1",
                                         u"Query printer", u"10.0.0.9", address),
              1);
    EXPECT_EQ(std::u16string(address), u"10.1.1.1");
    const std::vector<std::string> lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetAttribute _DVQL_Mode=2"), lines.end());
    EXPECT_EQ(lines.back(), "CloseDevice");
}

}  // namespace
