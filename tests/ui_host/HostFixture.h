// What the sheet-host tests share: a machine with a sample printer of the real user-interface
// library (libzephui.so, its resource file and the sample models in the build's driver folder),
// the sheets opened through zephprops' host on a user's UI thread, and the settings read back.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DevMode.h"
#include "Folder.h"
#include "Loader.h"
#include "Machine.h"
#include "Path.h"
#include "PrinterUi.h"
#include "Registry.h"
#include "Spooler.h"
#include "ZP_Host.h"
#include "support/ScratchDir.h"
#include "support/ui/UiSession.h"

inline std::string driverFile(const std::string& name)
{
    return std::string(ZEPH_DRIVER_DIR) + "/" + name;
}

// A printer of the sample model stem ("class4"...), installed as the spooler does: its library's
// printer event sets up its data.
inline void addSamplePrinter(const std::u16string& name, const std::string& stem)
{
    PltPrinter p;
    p.name = name;
    p.driverName = u"zeph";
    p.configFile = PLT_HostPathToWindows(driverFile("libzephui.so"));
    p.driverPath = p.configFile;
    p.dataFile = PLT_HostPathToWindows(driverFile(stem + ".ddd"));
    p.portName = u"USB001";
    p.forms = {{FORM_BUILTIN, u"Letter", {215900, 279400}, {0, 0, 215900, 279400}},
               {FORM_BUILTIN, u"A4", {210000, 297000}, {0, 0, 210000, 297000}}};
    PLT_AddPrinter(p);
    HMODULE ui = LoadLibraryW(p.configFile.c_str());
    ASSERT_NE(ui, nullptr);
    using Event = BOOL (*)(LPWSTR, int, DWORD, LPARAM);
    auto event = reinterpret_cast<Event>(GetProcAddress(ui, "DrvPrinterEvent"));
    ASSERT_NE(event, nullptr);
    std::u16string copy = name;
    EXPECT_TRUE(event(copy.data(), 3, 0, 0));
    FreeLibrary(ui);
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(PLT_NewMachine(dir.path("machine"), "", &error)) << error;
        addSamplePrinter(u"Zeph Class 4", "class4");
        before = PLT_SnapshotSettings();
    }
    void TearDown() override { PLT_ClearPrinters(); }

    // Opens a sheet through zephprops' host on the user's thread; the user takes it from there.
    void open(ZpSheet sheet, const std::u16string& printer = u"Zeph Class 4", std::string in = {},
              std::string out = {})
    {
        session.start([=, this] { result = ZP_RunSheet({sheet, printer, in, out}); });
    }

    // Printer data and per-user values written since the printer was set up, as
    // "printer data [P] N" and "registry [K] N" lines without their values.
    std::vector<std::string> writtenNames()
    {
        std::vector<std::string> names;
        for (const std::string& line : PLT_SettingsWritten(before))
            names.push_back(line.substr(0, line.find(" = ")));
        return names;
    }

    ScratchDir dir;
    PltSettingsSnapshot before;
    UiSession session;
    ZpResult result{-2, 0, {}};
};
