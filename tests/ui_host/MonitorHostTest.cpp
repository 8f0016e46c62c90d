// The status monitor seen from the sheet host: a document sheet of a printer whose link flag is
// set hands the monitor its values and starts it as it opens, and counts itself out as it closes;
// a monitor that cannot be started is reported and the sheet opens all the same; the link a
// query finds is marked on the Device Settings page.
#include "HostFixture.h"

#include "Controls.h"
#include "LastError.h"
#include "Launcher.h"
#include "User.h"
#include "ddm_Defaults.h"
#include "ZP_StatusMonitor.h"
#include "ui/MonitorFixture.h"

namespace {

using namespace monitor_fixture;

// The printer's link flag, address, community name and SNMP version in its stored block.
void storeLink(LONG link)
{
    editStoredBlock([link](BYTE* block) {
        BYTE devmode[DDM_DEVMODE_SIZE] = {};
        EXPECT_EQ(ddm_SetItemNumber(kItemStatusMonitor, devmode, block, link), 0);
        for (const auto& [id, text] : {std::pair<WORD, LPCWSTR>{8212, u"public"}, {8213, u"10.0.0.9"}})
            EXPECT_EQ(ddm_SetValueSized(id, devmode, block, -1, DDM_TYPE_STRING, &text), 1) << id;
        EXPECT_EQ(ddm_SetItemNumber(8214, devmode, block, 2), 0);
    });
}

// The key name the printer's installation stored in its printer data.
std::u16string storedKeyName()
{
    const auto data = PLT_PrinterData(u"Zeph Class 4");
    const auto found = data.find(u"statusmonitorkey");
    if (found == data.end() || found->second.bytes.size() < 2)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(found->second.bytes.data()),
                          found->second.bytes.size() / 2 - 1);
}

void setHelpFile(const std::u16string& path)
{
    HANDLE printer = nullptr;
    std::u16string name = u"Zeph Class 4";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    EXPECT_EQ(PLT_EditPrinter(printer,
                              [&](PltPrinter& p) {
                                  p.helpFile = path;
                                  return DWORD{ERROR_SUCCESS};
                              }),
              DWORD{ERROR_SUCCESS});
    ClosePrinter(printer);
}

} // namespace

// Each round opens and cancels the printing preferences: the counter the monitor key held
// before (-1: none), while the sheet is open and after it closed.
TEST_F(HostTest, ADocumentSheetHandsOverToTheStatusMonitorAndCountsItselfOut)
{
    storeLink(1);
    setHelpFile(u"C:\\Drivers\\Zeph\\abc.chm");
    const std::u16string key = storedKeyName();
    ASSERT_FALSE(key.empty()) << "the key name is stored as the printer is set up";
    struct Round {
        LONG before, open, after;
    } rounds[] = {
        {-1, 1, 0},
        {1, 2, 1},  // another sheet relies on the monitor
        {0, 1, 0},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.before);
        setMonitorNumber(key, u"ReferenceCounter", r.before);
        PLT_ClearLauncherLog();
        open(ZpSheet::Preferences);
        ASSERT_NE(session.active(), nullptr) << session.tree();
        EXPECT_EQ(monitorNumber(key, u"ReferenceCounter"), r.open);
        const std::vector<PltLaunch> log = PLT_LauncherLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].kind, PltLaunch::Shell);
        EXPECT_EQ(log[0].file, PLT_HostPathToWindows(ZEPH_DRIVER_DIR) + u"\\zephmon") << "the driver's folder";
        EXPECT_EQ(log[0].parameters, u"\"Zeph Class 4\"");
        session.cancel();
        ASSERT_TRUE(session.finished()) << session.tree();
        EXPECT_EQ(monitorNumber(key, u"ReferenceCounter"), r.after);
    }
    EXPECT_EQ(monitorText(key, u"DeviceAddress"), u"10.0.0.9");
    EXPECT_EQ(monitorText(key, u"SNMPCNString"), u"public");
    EXPECT_EQ(monitorText(key, u"HelpFileID"), u"abc.chm,1300");
    EXPECT_EQ(monitorNumber(key, u"SNMPVersion"), 2);
    EXPECT_EQ(monitorNumber(key, u"PollingInterval"), 10);
}

TEST_F(HostTest, WithoutTheLinkFlagADocumentSheetLeavesTheMonitorAlone)
{
    storeLink(0);
    const std::u16string key = storedKeyName();
    PLT_ClearLauncherLog();
    open(ZpSheet::Preferences);
    ASSERT_NE(session.active(), nullptr) << session.tree();
    EXPECT_TRUE(PLT_LauncherLog().empty());
    session.cancel();
    ASSERT_TRUE(session.finished());
    EXPECT_EQ(monitorNumber(key, u"ReferenceCounter"), -1);
    EXPECT_EQ(monitorText(key, u"DeviceAddress"), u"<none>");
}

// Message 5327 names the program with ".exe"; OK lets the sheet open.
TEST_F(HostTest, AMonitorThatCannotStartIsReportedAndTheSheetStillOpens)
{
    storeLink(1);
    PLT_FailLaunches(true);
    open(ZpSheet::Preferences);
    ASSERT_EQ(session.title(), u"Printing Preferences") << "the box, caption 265: " << session.tree();
    session.ok();
    ASSERT_EQ(session.boxes().size(), 1u);
    PLT_FailLaunches(false);
    const PltBoxRecord box = session.lastBox();
    EXPECT_EQ(box.text, u"The status monitor (zephmon.exe) cannot be started.\nIt may not be installed.");
    EXPECT_EQ(box.style & MB_ICONMASK, UINT{MB_ICONEXCLAMATION});
    ASSERT_NE(session.active(), nullptr) << session.tree();
    EXPECT_EQ(monitorNumber(storedKeyName(), u"ReferenceCounter"), 1) << "the values went over first";
    session.cancel();
    ASSERT_TRUE(session.finished()) << session.tree();
}

// Device status does what a user can see once a device is linked: before a query the first page
// has no such button; after the query on the Device Settings page, kept by OK, the button opens
// the status monitor's window on the device the query found, and closing it gives the sheet the
// keyboard back.
TEST_F(HostTest, DeviceStatusAfterADeviceQueryShowsTheMonitorWatchingTheDevice)
{
    const std::u16string printer = u"Zeph Device Query";
    addDeviceQueryPrinter(printer);
    open(ZpSheet::Preferences, printer);
    HWND status = session.control(3831);
    ASSERT_NE(status, nullptr) << session.tree();
    EXPECT_FALSE(session.visible(status)) << "no device is linked yet";
    session.cancel();
    ASSERT_TRUE(session.finished()) << session.tree();

    open(ZpSheet::Properties, printer);
    session.tabPage(1);
    session.click(session.control(1749));
    session.ok();
    ASSERT_TRUE(session.finished()) << session.tree();

    open(ZpSheet::Preferences, printer);
    const std::u16string sheet = session.title();
    EXPECT_EQ(sheet, printer + u" Printing Preferences");
    session.click(session.control(3831));
    EXPECT_EQ(session.title(), u"Status Monitor - " + printer) << session.tree();
    EXPECT_EQ(session.items(ZP_MONITOR_LIST),
              (std::vector<std::u16string>{u"Printer: " + printer, u"Device address: 192.168.0.50",
                                           u"Community name: public", u"SNMP version: 1", u"Polling interval: 10"}));
    session.ok();
    EXPECT_EQ(session.title(), sheet) << "the sheet has the keyboard again";
    session.cancel();
    ASSERT_TRUE(session.finished()) << session.tree();
}

// "Use bidirectional communication" on the Device Settings page: unmarked and ready before any
// query, marked by a query that finds the device, and still marked when the sheet kept by OK
// opens again.
TEST_F(HostTest, AQueryThatFindsTheDeviceMarksTheLinkAndTheMarkIsKept)
{
    const std::u16string printer = u"Zeph Device Query";
    addDeviceQueryPrinter(printer);
    const auto marked = [this] {
        HWND box = session.control(1753);
        return session.ui([box] { return SendMessageW(box, BM_GETCHECK, 0, 0); }) == BST_CHECKED;
    };
    open(ZpSheet::Properties, printer);
    session.tabPage(1);
    ASSERT_NE(session.control(1753), nullptr) << session.tree();
    EXPECT_TRUE(session.enabled(session.control(1753)));
    EXPECT_FALSE(marked());
    session.click(session.control(1749));
    EXPECT_TRUE(marked()) << session.tree();
    EXPECT_TRUE(session.enabled(session.control(1753)));
    session.ok();
    ASSERT_TRUE(session.finished()) << session.tree();

    open(ZpSheet::Properties, printer);
    session.tabPage(1);
    EXPECT_TRUE(marked()) << session.tree();
    session.cancel();
    ASSERT_TRUE(session.finished()) << session.tree();
}
