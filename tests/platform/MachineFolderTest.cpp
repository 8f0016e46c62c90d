// The machine folder: what one run saves, a fresh process loads whole; the registry part is INI
// text Python's configparser reads.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DvqlDevice.h"
#include "FileReplace.h"
#include "Folder.h"
#include "LastError.h"
#include "Loader.h"
#include "Machine.h"
#include "Path.h"
#include "Registry.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "support/FolderBytes.h"
#include "support/FreshProcess.h"
#include "support/PythonReferee.h"
#include "support/ScratchDir.h"

namespace {

constexpr char16_t kTestKey[] = u"Software\\Zeph\\Test";

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void setValue(LPCWSTR name, DWORD type, const void* data, DWORD size)
{
    PLT_SetRegistryValue(HKEY_CURRENT_USER, kTestKey, name, type, data, size);
}

// A machine with what each file must carry: awkward names and texts, every kind of value, an
// empty key, a printer with its DEVMODE, data and forms, a job, the folders and the MUI title.
void seedMachine(const std::string& folder)
{
    PLT_ClearRegistry();
    PLT_ClearPrinters();
    PLT_ClearJobs();
    ASSERT_TRUE(PLT_NewMachine(folder, "", nullptr));
    PLT_SetMuiTitle(u"Druckeinstellungen");
    const DWORD copies = 3;
    setValue(u"Copies", REG_DWORD, &copies, 4);
    PLT_SetRegistryText(HKEY_CURRENT_USER, kTestKey, u"Name", u"Office = main: [x] 100%");
    PLT_SetRegistryText(HKEY_CURRENT_USER, kTestKey, nullptr, u" leading");
    PLT_SetRegistryText(HKEY_CURRENT_USER, kTestKey, u"#note;", u"two\nlines");
    PLT_SetRegistryText(HKEY_CURRENT_USER, kTestKey, u"印刷", u"設定");
    const BYTE bytes[] = {0, 1, 2, 255};
    setValue(u"Bytes", REG_BINARY, bytes, 4);
    const char16_t multi[] = u"a\0b\0";
    setValue(u"Multi", 7, multi, sizeof multi);
    HKEY empty = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Empty", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &empty, nullptr);
    RegCloseKey(empty);

    PltPrinter p;
    p.name = u"Office [2nd] Printer";
    p.driverName = u"zeph";
    p.driverPath = u"\\opt\\zeph\\libzephren.so";
    p.configFile = u"\\opt\\zeph\\libzephui.so";
    p.dataFile = u"\\opt\\zeph\\model.ddd";
    p.helpFile = u"\\opt\\zeph\\zeph.chm";
    p.portName = u"IP_192.0.2.7";
    p.refuseAllAccess = true;
    for (int i = 0; i < 300; ++i)
        p.devmode.push_back(static_cast<BYTE>(i * 7));
    p.data[u"printerdata"] = {REG_BINARY, std::vector<BYTE>(5432, 0xA5)};
    p.data[u"permission"] = {REG_DWORD, {1, 0, 0, 0}};
    p.forms = {{FORM_BUILTIN, u"A4", {210000, 297000}, {0, 0, 210000, 297000}},
               {FORM_PRINTER, u"Card: 85=54", {85000, 54000}, {1000, 2000, 84000, 52000}}};
    PLT_AddPrinter(p);
    const DWORD job = PLT_AddJob(p.name, u"Quarterly report", u"ann");
    PLT_UpdateJob(job, PLT_JOB_PRINTED, 4);
}

const char* const kFiles[] = {"printers.ini", "printer-data.ini", "forms.ini", "jobs.ini", "registry.ini"};

// The machine's folders lie in a scratch folder that goes with the test: the platform's are put back.
class MachineFolderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        PLT_ResetFolders();
        PLT_SetDriveRoot(std::string());
        PLT_SetMuiTitle(u"");
        PLT_ClearRegistry();
        PLT_ClearPrinters();
        PLT_ClearJobs();
    }
};

} // namespace

TEST_F(MachineFolderTest, ASavedMachineLoadsWholeInAFreshProcess)
{
    ScratchDir dir;
    const std::string machine = dir.path("machine");
    seedMachine(machine);
    std::string error;
    ASSERT_TRUE(PLT_SaveMachine(machine, &error)) << error;
    EXPECT_IN_FRESH_PROCESS([&] {
        Problems p;
        // Nothing of the seeding is left: what follows comes from the files alone.
        PLT_ClearRegistry();
        PLT_ClearPrinters();
        PLT_ClearJobs();
        PLT_ResetFolders();
        PLT_SetMuiTitle(u"");
        std::string loadError;
        p.check(PLT_LoadMachine(machine, &loadError), "load");
        const std::vector<PltPrinter> printers = PLT_Printers();
        p.check(printers.size() == 1, "one printer");
        if (printers.size() == 1) {
            const PltPrinter& got = printers[0];
            p.check(got.name == u"Office [2nd] Printer" && got.portName == u"IP_192.0.2.7", "names");
            p.check(got.configFile == u"\\opt\\zeph\\libzephui.so" && got.refuseAllAccess, "driver");
            p.check(got.helpFile == u"\\opt\\zeph\\zeph.chm", "the driver's help file");
            p.check(got.devmode.size() == 300 && got.devmode[299] == static_cast<BYTE>(299 * 7), "devmode");
            p.check(got.data.count(u"printerdata") == 1 && got.data.at(u"printerdata").bytes.size() == 5432, "data");
            p.check(got.forms.size() == 2 && got.forms[1].name == u"Card: 85=54" && got.forms[1].imageableArea.top == 2000,
                    "forms");
        }
        const std::vector<PltJob> jobs = PLT_Jobs();
        p.check(jobs.size() == 1 && jobs[0].document == u"Quarterly report" && jobs[0].pages == 4 &&
                    jobs[0].status == PLT_JOB_PRINTED, "job");
        HKEY key = nullptr;
        WCHAR text[64] = {};
        DWORD size = sizeof text, type = 0;
        p.check(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &key) == ERROR_SUCCESS &&
                    RegQueryValueExW(key, u"#note;", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
                    std::u16string(text) == u"two\nlines",
                "a text with a line break");
        size = sizeof text;
        p.check(RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
                    std::u16string(text) == u" leading",
                "the default value");
        RegCloseKey(key);
        // The system folder is the machine's, and its MUI file answers the title.
        WCHAR system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        const std::u16string mui = std::u16string(system) + u"\\printui.dll";
        HMODULE file = LoadLibraryExW(mui.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        WCHAR title[64] = {};
        p.check(file != nullptr && LoadStringW(file, 15380, title, 64) > 0 && std::u16string(title) == u"Druckeinstellungen",
                "the MUI file");
        if (file != nullptr)
            FreeLibrary(file);
        // The drive is the machine's own folder "c": the host's root is not reached through it.
        p.check(PLT_WindowsPathToHost(u"C:\\overlays\\logo.bmp") == machine + "/c/overlays/logo.bmp", "the drive");
        // Saved again elsewhere, every file is what the first run wrote.
        const std::string copy = machine + "-copy";
        p.check(PLT_SaveMachine(copy, nullptr), "save again");
        for (const char* name : kFiles)
            p.check(fileText(machine + "/" + name) == fileText(copy + "/" + name), name);
        return p.text();
    });
}

TEST_F(MachineFolderTest, TheRegistryFileIsReadByConfigparser)
{
    ScratchDir dir;
    const std::string machine = dir.path("machine");
    seedMachine(machine);
    ASSERT_TRUE(PLT_SaveMachine(machine, nullptr));
    const std::string script = R"(import configparser, sys
path = sys.stdin.readline().strip()
c = configparser.RawConfigParser()
c.optionxform = str
c.read(path, encoding='utf-8')
for s in c.sections():
    print('[' + s + ']')
    for k, v in c.items(s):
        print(k + '=' + v)
)";
    const std::vector<std::string> got = askPython(script, {machine + "/registry.ini"});
    // Worked by hand: "%" "=" ":" "[" "]" ";" "#" in names and "%", line ends and edge blanks in
    // values are %XX; DWORDs in hexadecimal; bytes in base64 (00 01 02 FF is "AAEC/w==", the
    // multi-string a NUL b NUL NUL as UTF-16 "YQAAAGIAAAAAAA==").
    const std::vector<std::string> expected = {
        "[HKEY_CURRENT_USER\\Software\\Zeph\\Test]",
        "Copies=dword:0x00000003",
        "Name=sz:Office = main: [x] 100%25",
        "@=sz:%20leading",
        "%23note%3B=sz:two%0Alines",
        "印刷=sz:設定",
        "Bytes=binary:AAEC/w==",
        "Multi=type7:YQAAAGIAAAAAAA==",
        "[HKEY_LOCAL_MACHINE\\Software\\Empty]",
    };
    EXPECT_EQ(got, expected);
}

TEST_F(MachineFolderTest, AFileThatDoesNotReadNamesItsLineAndChangesNothing)
{
    ScratchDir dir;
    const std::string machine = dir.path("machine");
    seedMachine(machine);
    ASSERT_TRUE(PLT_SaveMachine(machine, nullptr));
    std::ofstream(machine + "/forms.ini", std::ios::app) << "Broken = 2 three\n";
    PLT_ClearPrinters();
    std::string error;
    EXPECT_FALSE(PLT_LoadMachine(machine, &error));
    EXPECT_NE(error.find("forms.ini:"), std::string::npos) << error;
    EXPECT_TRUE(PLT_Printers().empty());
    EXPECT_FALSE(PLT_LoadMachine(dir.path("absent"), &error));
}

// Each broken file is named with the line the fault is on, as a user would look for it: a file
// emptied by hand names the file that still speaks of its printer and says which file lacks it.
TEST_F(MachineFolderTest, AMachineFileThatDoesNotReadIsNamedWithTheLineOfItsFault)
{
    const struct {
        const char* file;
        const char* text;  // the file's whole new text
        const char* error; // what the error starts with
    } kCases[] = {
        {"printers.ini", "", "printer-data.ini:1: the printer \"Office [2nd] Printer\", which printers.ini does not hold"},
        {"printers.ini", "[Other]\nrefuseAllAccess = 0\n", "printer-data.ini:1: the printer \"Office [2nd] Printer\""},
        {"printers.ini", "[Office %5B2nd%5D Printer]\nrefuseAllAccess = x\n", "printers.ini:1: a printer that does not read"},
        {"printers.ini", "\n\nrefuseAllAccess = 0\n", "printers.ini:3: a key before the first section"},
        {"printer-data.ini", "[Office %5B2nd%5D Printer]\n\npermission = dword:zz\n", "printer-data.ini:3: a value that does not read"},
        {"forms.ini", "[Nobody]\nA4 = 1 2 3 4 5 6 7\n", "forms.ini:1: the printer \"Nobody\", which printers.ini does not hold"},
        {"jobs.ini", "[job one]\n", "jobs.ini:1: a job that does not read"},
        {"registry.ini", "[HKEY_NOWHERE\\Software]\n", "registry.ini:1: an unknown root key"},
        {"folders.ini", "[folders\n", "folders.ini:1: a section name without its closing bracket"},
    };
    ScratchDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        const std::string machine = dir.path("machine");
        seedMachine(machine);
        ASSERT_TRUE(PLT_SaveMachine(machine, nullptr));
        std::ofstream(machine + "/" + c.file, std::ios::trunc) << c.text;
        std::string error;
        EXPECT_FALSE(PLT_LoadMachine(machine, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// A save that fails part-way, as on a full disk (here each file's write in turn fails half
// written), leaves every file of the folder byte for byte as it was, with no temporary beside
// them, and names the file it could not write; the next save that goes through writes them all.
TEST_F(MachineFolderTest, ASaveThatFailsPartWayLeavesEveryFileAsItWas)
{
    ScratchDir dir;
    const std::string machine = dir.path("machine");
    seedMachine(machine);
    PLT_ResetDvql();
    PLT_SetDvqlScript("IP_192.0.2.7", {{{"Name", 0}, {PltDvqlType::String, 0, "first"}}});
    std::string error;
    ASSERT_TRUE(PLT_SaveMachine(machine, &error)) << error;
    const auto before = folderBytes(machine);
    // What the next save has to write: a value changed, a printer more, a second port's script,
    // another title.
    const DWORD four = 4;
    setValue(u"Copies", REG_DWORD, &four, 4);
    PltPrinter second;
    second.name = u"Second";
    PLT_AddPrinter(second);
    PLT_SetDvqlScript("USB002", {{{"Name", 0}, {PltDvqlType::String, 0, "second"}}});
    PLT_SetMuiTitle(u"Preferences");
    std::set<std::string> named;
    bool saved = false;
    for (long nth = 1; nth <= 20 && !saved; ++nth) {
        SCOPED_TRACE("write " + std::to_string(nth) + " fails");
        PLT_FailTemporaryWrite(nth);
        saved = PLT_SaveMachine(machine, &error);
        if (saved)
            break;
        const std::string start = "cannot write " + machine + "/";
        ASSERT_EQ(error.rfind(start, 0), 0u) << error;
        EXPECT_NE(error.find(": No space left on device"), std::string::npos) << error;
        named.insert(error.substr(start.size(), error.find(':', start.size()) - start.size()));
        EXPECT_EQ(changedFiles(before, folderBytes(machine)), std::vector<std::string>{});
    }
    PLT_FailTemporaryWrite(0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(named, (std::set<std::string>{"system/printui.dll", "printers.ini", "printer-data.ini", "forms.ini",
                                            "jobs.ini", "registry.ini", "folders.ini", "dvql/IP_192.0.2.7.txt",
                                            "dvql/USB002.txt"}));
    EXPECT_EQ(changedFiles(before, folderBytes(machine)),
              (std::vector<std::string>{"forms.ini", "printer-data.ini", "printers.ini", "registry.ini",
                                        "system/printui.dll", "dvql/USB002.txt"}));
    PLT_ResetDvql();
}

TEST_F(MachineFolderTest, TheSettingsWrittenAreTheValuesSetOrChangedSinceTheSnapshot)
{
    ScratchDir dir;
    seedMachine(dir.path("machine"));
    const PltSettingsSnapshot before = PLT_SnapshotSettings();
    const DWORD four = 4;
    setValue(u"Copies", REG_DWORD, &four, 4);
    PLT_SetRegistryText(HKEY_CURRENT_USER, u"Software\\Zeph\\New", u"Overlay", u"logo.bmp");
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office [2nd] Printer"), &printer, nullptr));
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"Permission"));
    ClosePrinter(printer);
    EXPECT_EQ(PLT_SettingsWritten(before),
              (std::vector<std::string>{"registry [HKEY_CURRENT_USER\\Software\\Zeph\\New] Overlay = sz:logo.bmp",
                                        "registry [HKEY_CURRENT_USER\\Software\\Zeph\\Test] Copies = dword:0x00000004",
                                        "printer data [Office [2nd] Printer] permission removed"}));
}

namespace {

// A printer's attributes and the device scripts of its ports come back from the folder: a port
// whose name needs escaping, a string that keeps its blanks, every value type.
TEST_F(MachineFolderTest, DeviceScriptsAndPrinterAttributesComeBack)
{
    ScratchDir dir;
    const std::string machine = dir.path("machine");
    seedMachine(machine);
    PltPrinter p;
    p.name = u"Bidi printer";
    p.portName = u"USB001";
    p.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    PLT_AddPrinter(p);
    PLT_ResetDvql();
    const PltDvqlScript script = {{{"_DVQL_NetworkAddress", 0}, {PltDvqlType::String, 0, "10.0.0.1"}},
                                  {{"Name", 3}, {PltDvqlType::String, 0, " two words "}},
                                  {{"Flag", 0}, {PltDvqlType::Boolean, 1, ""}},
                                  {{"Count", 1}, {PltDvqlType::Integer, -4, ""}},
                                  {{"Big", 0}, {PltDvqlType::UInteger, 4000000000LL, ""}}};
    PLT_SetDvqlScript("IP_10.0.0.1:9100/x", script);
    ASSERT_TRUE(PLT_SaveMachine(machine, nullptr));
    PLT_ResetDvql();
    PLT_ClearPrinters();
    std::string error;
    ASSERT_TRUE(PLT_LoadMachine(machine, &error)) << error;
    const auto scripts = PLT_DvqlScripts();
    ASSERT_EQ(scripts.count("IP_10.0.0.1:9100/x"), 1u);
    EXPECT_EQ(PLT_DvqlScriptText(scripts.at("IP_10.0.0.1:9100/x")), PLT_DvqlScriptText(script));
    EXPECT_EQ(scripts.at("IP_10.0.0.1:9100/x").at({"Name", 3}).text, " two words ");
    bool found = false;
    for (const PltPrinter& stored : PLT_Printers())
        if (stored.name == u"Bidi printer") {
            found = true;
            EXPECT_EQ(stored.attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
        }
    EXPECT_TRUE(found);
    // A script line that does not read names itself.
    std::ofstream(machine + "/dvql/broken.txt") << "Flag 0 decimal 1\n";
    EXPECT_FALSE(PLT_LoadMachine(machine, &error));
    EXPECT_NE(error.find("Flag 0 decimal 1"), std::string::npos) << error;
    PLT_ResetDvql();
}

}  // namespace
