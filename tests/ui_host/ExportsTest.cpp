// The user-interface library as its callers load it: exactly its fourteen exports at their
// ordinals, and the small exports' answers at their edges.
#include "HostFixture.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "CommonSheetUi.h"
#include "Controls.h"
#include "DMA_ValueCore.h"
#include "LastError.h"
#include "Launcher.h"
#include "Loader.h"
#include "Memory.h"
#include "dcap_Capabilities.h"
#include "support/DynamicSymbols.h"
#include "support/GuardedBytes.h"

namespace {

// The names callers bind by ordinal, written here apart from the list the library's exports are
// generated from, so that a slip in that list shows.
const std::map<int, std::string> kOrdinals = {
    {1, "DevQueryPrintEx"},         {2, "DllInitialize"},          {3, "DrvAdvancedDocumentProperties"},
    {4, "DrvConvertDevMode"},       {5, "DrvDeviceCapabilities"},  {6, "DrvDevicePropertySheets"},
    {7, "DrvDocumentEvent"},        {8, "DrvDocumentProperties"},  {9, "DrvDocumentPropertySheets"},
    {10, "DrvPrinterEvent"},        {11, "DrvQueryColorProfile"},  {12, "DrvUpgradePrinter"},
    {13, "GetUpgradedPrinterData"}, {14, "PrinterProperties"},
};

using DocumentProperties = LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
using ConvertDevMode = BOOL (*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
using QueryPrint = BOOL (*)(DEVQUERYPRINT_INFO*);
using DocumentEvent = int (*)(HANDLE, HDC, int, ULONG, void*, ULONG, void*);
using PrinterEvent = BOOL (*)(LPWSTR, int, DWORD, LPARAM);
using QueryColorProfile = BOOL (*)(HANDLE, DEVMODEW*, ULONG, void*, ULONG*, DWORD*);

class ExportsTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        library = LoadLibraryW(PLT_HostPathToWindows(driverFile("libzephui.so")).c_str());
        ASSERT_NE(library, nullptr);
        std::u16string name = u"Zeph Class 4";
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    }
    void TearDown() override
    {
        ClosePrinter(printer);
        FreeLibrary(library);
        HostTest::TearDown();
    }
    template <typename F>
    F entry(const char* name)
    {
        return reinterpret_cast<F>(GetProcAddress(library, name));
    }
    // The printer's DEVMODE as an application gets it (DM_COPY, no input), 1576 bytes.
    std::vector<BYTE> copyDevmode()
    {
        std::vector<BYTE> out(1576);
        std::u16string name = u"Zeph Class 4";
        EXPECT_EQ(entry<DocumentProperties>("DrvDocumentProperties")(nullptr, printer, name.data(),
                                                                     reinterpret_cast<DEVMODEW*>(out.data()),
                                                                     nullptr, DM_COPY),
                  IDOK);
        return out;
    }
    HMODULE library = nullptr;
    HANDLE printer = nullptr;
};

} // namespace

TEST_F(ExportsTest, ExactlyTheFourteenNamesAtTheirOrdinals)
{
    std::set<std::string> names;
    for (const auto& [ordinal, name] : kOrdinals) {
        names.insert(name);
        const auto byName = GetProcAddress(library, name.c_str());
        EXPECT_NE(byName, nullptr) << name;
        EXPECT_EQ(GetProcAddress(library, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal))), byName) << name;
    }
    EXPECT_EQ(GetProcAddress(library, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(15))), nullptr);
    EXPECT_EQ(exportedFunctionNames(driverFile("libzephui.so")), names);
}

TEST_F(ExportsTest, SmallExportsAtTheirEdges)
{
    std::u16string name = u"Zeph Class 4";
    BYTE untouched[1576];
    std::memset(untouched, 0xA5, sizeof untouched);
    EXPECT_EQ(entry<DocumentProperties>("DrvDocumentProperties")(nullptr, printer, name.data(),
                                                                 reinterpret_cast<DEVMODEW*>(untouched), nullptr, 0),
              1576);
    EXPECT_EQ(untouched[0], 0xA5) << "the size query touches no buffer";
    EXPECT_EQ(entry<DocumentProperties>("DrvDocumentProperties")(nullptr, printer, name.data(), nullptr, nullptr,
                                                                 DM_COPY),
              1576);

    // The size check comes before the mode is looked at.
    for (DWORD mode : {1u, 4u, 99u}) {
        LONG size = 1575;
        SetLastError(0);
        EXPECT_FALSE(entry<ConvertDevMode>("DrvConvertDevMode")(name.data(), nullptr, nullptr, &size, mode));
        EXPECT_EQ(size, 1576);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << "the last error outlives the trace";
    }

    // A DEVMODE whose items fail: the error text cut to the buffer, the whole length asked.
    std::vector<BYTE> bad(1576, 0);
    WCHAR error[10];
    std::memset(error, 0xFF, sizeof error);
    DEVQUERYPRINT_INFO query{sizeof(DEVQUERYPRINT_INFO), 1, printer, reinterpret_cast<DEVMODEW*>(bad.data()), error,
                             10, 0};
    EXPECT_FALSE(entry<QueryPrint>("DevQueryPrintEx")(&query));
    EXPECT_EQ(std::u16string(error), u"Invalid D");
    EXPECT_EQ(query.cchNeeded, 27u);
    query.pDevMode = nullptr;
    EXPECT_TRUE(entry<QueryPrint>("DevQueryPrintEx")(&query));
    std::vector<BYTE> good = copyDevmode();
    query.pDevMode = reinterpret_cast<DEVMODEW*>(good.data());
    EXPECT_TRUE(entry<QueryPrint>("DevQueryPrintEx")(&query));

    EXPECT_EQ(entry<DocumentEvent>("DrvDocumentEvent")(nullptr, nullptr, 1, 0, nullptr, 0, nullptr), -1);
    before = PLT_SnapshotSettings();
    EXPECT_TRUE(entry<PrinterEvent>("DrvPrinterEvent")(name.data(), 2, 0, 0));
    EXPECT_TRUE(writtenNames().empty()) << "an event other than 1 and 3 writes nothing";

    ULONG size = 100;
    DWORD flags = 0;
    WCHAR profile[50];
    SetLastError(1234);
    EXPECT_FALSE(entry<QueryColorProfile>("DrvQueryColorProfile")(printer, reinterpret_cast<DEVMODEW*>(good.data()),
                                                                  1, profile, &size, &flags));
    EXPECT_EQ(GetLastError(), 1234u) << "another query mode sets no last error";
}

// A DEVMODE copied into an application's global block with item 1341 set: never more than the
// block holds.
TEST_F(ExportsTest, ACopyIntoAGlobalBlockNeverPassesItsEnd)
{
    std::u16string name = u"Zeph Class 4";
    std::vector<BYTE> in(5552, 0);
    const std::vector<BYTE> copied = copyDevmode();
    std::memcpy(in.data(), copied.data(), copied.size());
    std::vector<BYTE> printerData(5432, 0);
    const DWORD one = 1;
    ASSERT_EQ(dma_SetValue(1341, in.data(), printerData.data(), 1, sizeof one, &one), 0);
    const auto properties = entry<DocumentProperties>("DrvDocumentProperties");
    struct Case {
        SIZE_T block;
        LONG answer;
        WORD extra;  // dmDriverExtra of the copy
    };
    for (const Case c : {Case{1576, IDOK, 1576 - 220}, Case{1000, IDOK, 0}, Case{220, IDOK, 0}, Case{219, -1, 0}}) {
        SCOPED_TRACE(c.block);
        auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, c.block));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(properties(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(block),
                             reinterpret_cast<DEVMODEW*>(in.data()), DM_COPY),
                  c.answer);
        if (c.answer == IDOK) {
            DEVMODEW head;
            std::memcpy(&head, block, sizeof head);
            EXPECT_EQ(head.dmSize, 220);
            EXPECT_EQ(head.dmDriverExtra, c.extra);
        }
        GlobalFree(block);
    }
}

// A document copy is written only where the caller's block (cbOut) says it may be: a block
// too small is refused before a byte is written, and a public-only input needs only its size.
TEST_F(ExportsTest, ADocumentCopyNeverWritesPastTheCallersBlock)
{
    using PropertySheets = LONG (*)(PROPSHEETUI_INFO*, LPARAM);
    const auto sheets = entry<PropertySheets>("DrvDocumentPropertySheets");
    std::u16string name = u"Zeph Class 4";
    std::vector<BYTE> publicOnly = copyDevmode();
    publicOnly.resize(220);
    reinterpret_cast<DEVMODEW*>(publicOnly.data())->dmDriverExtra = 0;
    struct Case {
        DWORD block;
        bool publicInput;
        LONG answer;
    };
    for (const Case c : {Case{220, false, -1}, Case{1575, false, -1}, Case{1576, false, 1}, Case{219, true, -1},
                         Case{220, true, 1}}) {
        SCOPED_TRACE(testing::Message() << c.block << (c.publicInput ? " public input" : ""));
        GuardedBytes out(c.block);
        std::memset(out.data(), 0xA5, c.block);
        DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, printer, name.data(),
                                      c.publicInput ? reinterpret_cast<DEVMODEW*>(publicOnly.data()) : nullptr,
                                      reinterpret_cast<DEVMODEW*>(out.data()), c.block, DM_COPY};
        SetLastError(0);
        EXPECT_EQ(sheets(nullptr, reinterpret_cast<LPARAM>(&header)), c.answer);
        EXPECT_EQ(header.cbOut, c.block) << "the caller's size is its own";
        if (c.answer < 0) {
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
            EXPECT_EQ(out.data()[0], 0xA5) << "nothing written";
        } else {
            EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmSize, 220);
        }
    }

    // The sheets themselves refuse to open for a block they could not fill at OK.
    GuardedBytes small(220);
    DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, printer, name.data(), nullptr,
                                  reinterpret_cast<DEVMODEW*>(small.data()), 220, DM_PROMPT | DM_COPY};
    PROPSHEETUI_INFO info{sizeof(PROPSHEETUI_INFO), 0x100, 0, PROPSHEETUI_REASON_INIT, nullptr, nullptr,
                          reinterpret_cast<LPARAM>(&header), 0, 0};
    EXPECT_EQ(sheets(&info, 0), -1);
    EXPECT_EQ(info.UserData, 0u);
}

namespace {

using DeviceCapabilities = DWORD (*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);
using AdvancedDocumentProperties = BOOL (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*);
using PrinterPropertiesEntry = BOOL (*)(HWND, HANDLE);
using UpgradePrinter = BOOL (*)(DWORD, BYTE*);

constexpr DWORD kNoAnswer = 0xFFFFFFFF; // -1 as the export's DWORD

// The printer data and forms of a printer by name.
std::map<std::u16string, PltPrinterValue> dataOf(const std::u16string& name)
{
    return PLT_PrinterData(name);
}

std::vector<std::u16string> formNames(const std::u16string& name)
{
    std::vector<std::u16string> out;
    for (const PltPrinter& p : PLT_Printers())
        if (p.name == name)
            for (const PltForm& f : p.forms)
                out.push_back(f.name);
    return out;
}

std::u16string nameText(const WCHAR* text, size_t room)
{
    return std::u16string(text, std::find(text, text + room, u'\0'));
}

} // namespace

// The capability queries as an application makes them, through the export: the answers are the
// class-4 model's (its paper item's options in order, each built-in form's index as its code and
// its record's size; its trays), the DEVMODE's sizes, and -1 for a capability without a row. The
// device name is not read.
TEST_F(ExportsTest, DeviceCapabilitiesAnswerFromThePrintersModel)
{
    const auto capabilities = entry<DeviceCapabilities>("DrvDeviceCapabilities");
    ASSERT_NE(capabilities, nullptr);
    const std::vector<std::u16string> forms = formNames(u"Zeph Class 4");
    const auto b5 = WORD(std::find(forms.begin(), forms.end(), u"B5 (JIS)") - forms.begin() + 1);
    ASSERT_GT(b5, 9) << "not a built-in form";
    std::u16string other = u"No such device";
    for (LPWSTR device : {static_cast<LPWSTR>(nullptr), other.data()}) {
        SCOPED_TRACE(device == nullptr ? "no device name" : "another device name");
        // The paper item's options: Letter, Letter Small, A4, Legal, Executive, A3 at their
        // built-in forms, B5 (JIS) at the form of its name, and the user size.
        const DWORD papers = capabilities(printer, device, DC_PAPERS, nullptr, nullptr);
        ASSERT_EQ(papers, 8u);
        std::vector<WORD> codes(papers);
        ASSERT_EQ(capabilities(printer, device, DC_PAPERS, codes.data(), nullptr), papers);
        EXPECT_EQ(std::vector<WORD>(codes.begin(), codes.begin() + 6), (std::vector<WORD>{1, 2, 9, 5, 7, 8}));
        EXPECT_EQ(codes[6], b5) << "B5 (JIS), the form the printer event added";
        std::vector<DcapPaperName> names(papers);
        ASSERT_EQ(capabilities(printer, device, DC_PAPERNAMES, names.data(), nullptr), papers);
        const std::vector<std::u16string> expected = {u"Letter", u"Letter Small", u"A4", u"Legal",
                                                      u"Executive", u"A3", u"B5 (JIS)"};
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(nameText(names[i].text, kDcapPaperNameChars), expected[i]) << i;
        std::vector<DcapPair> sizes(papers);
        ASSERT_EQ(capabilities(printer, device, DC_PAPERSIZE, sizes.data(), nullptr), papers);
        EXPECT_EQ(sizes[0].first, 2159);
        EXPECT_EQ(sizes[0].second, 2794);
        EXPECT_EQ(sizes[2].first, 2100);
        EXPECT_EQ(sizes[2].second, 2970);
        // The trays of item 13.
        const DWORD bins = capabilities(printer, device, DC_BINNAMES, nullptr, nullptr);
        ASSERT_EQ(bins, 4u);
        std::vector<DcapBinName> binNames(bins);
        std::vector<WORD> binCodes(bins);
        ASSERT_EQ(capabilities(printer, device, DC_BINNAMES, binNames.data(), nullptr), bins);
        ASSERT_EQ(capabilities(printer, device, DC_BINS, binCodes.data(), nullptr), bins);
        EXPECT_EQ(binCodes, (std::vector<WORD>{15, 1, 2, 4}));
        EXPECT_EQ(nameText(binNames[3].text, kDcapBinNameChars), u"Bypass tray");
        EXPECT_EQ(capabilities(printer, device, DC_SIZE, nullptr, nullptr), 220u);
        EXPECT_EQ(capabilities(printer, device, DC_EXTRA, nullptr, nullptr), 1576u - 220u);
        EXPECT_EQ(capabilities(printer, device, DC_ORIENTATION, nullptr, nullptr), 90u);
        EXPECT_EQ(capabilities(printer, device, 19, nullptr, nullptr), kNoAnswer) << "DC_BINADJUST has no row";
    }
    // The caller's DEVMODE is merged in: its paper size shows in the custom entry's size only, so
    // the lists stay the model's.
    std::vector<BYTE> mine = copyDevmode();
    EXPECT_EQ(capabilities(printer, nullptr, DC_PAPERS, nullptr, reinterpret_cast<DEVMODEW*>(mine.data())), 8u);
    EXPECT_EQ(capabilities(nullptr, nullptr, DC_PAPERS, nullptr, nullptr), kNoAnswer) << "no printer, no context";
}

// The advanced document properties: the size without a sheet, then the sheet (modes DM_COPY,
// DM_PROMPT and DM_ADVANCED) whose OK copies the user's settings out and answers TRUE; Cancel
// answers FALSE and writes nothing.
TEST_F(ExportsTest, AdvancedDocumentPropertiesShowTheSheetAndAnswerTrueOnOk)
{
    const auto advanced = entry<AdvancedDocumentProperties>("DrvAdvancedDocumentProperties");
    ASSERT_NE(advanced, nullptr);
    std::u16string name = u"Zeph Class 4";
    EXPECT_TRUE(advanced(nullptr, printer, name.data(), nullptr, nullptr)) << "the size, 1576, is positive";
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        std::vector<BYTE> out(1576, 0xA5);
        UiSession s;
        BOOL answer = -1;
        s.start([&] {
            answer = advanced(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr);
        });
        ASSERT_FALSE(s.finished()) << "the sheet is up";
        EXPECT_EQ(s.title(), u"Zeph Class 4 Properties");
        s.click(s.control(1011));  // the copies
        s.key(VK_END);
        s.type(u"2");
        if (ok)
            s.ok();
        else
            s.cancel();
        ASSERT_TRUE(s.finished()) << s.tree();
        EXPECT_EQ(answer, ok ? TRUE : FALSE);
        if (ok) {
            DEVMODEW dm;
            std::memcpy(&dm, out.data(), sizeof dm);
            EXPECT_EQ(dm.dmSize, 220);
            EXPECT_EQ(dm.dmCopies, 12);
            EXPECT_EQ(std::u16string(dm.dmDeviceName), u"Zeph Class 4");
        } else {
            EXPECT_EQ(out, std::vector<BYTE>(1576, 0xA5)) << "nothing written";
        }
    }
}

// The printer properties: the write probe leaves "Permission" 1 in the printer's data and the
// device sheet opens; OK stores the sheet's settings and answers TRUE, Cancel answers FALSE. When
// the probe cannot write, the sheet opens without permission: its settings cannot be changed and
// OK writes nothing.
TEST_F(ExportsTest, PrinterPropertiesProbeTheRightToWriteAndShowTheDeviceSheet)
{
    const auto properties = entry<PrinterPropertiesEntry>("PrinterProperties");
    ASSERT_NE(properties, nullptr);
    struct Case {
        const char* what;
        bool writable, ok;
        BOOL answer;
    };
    for (const Case& c : {Case{"OK", true, true, TRUE}, Case{"Cancel", true, false, FALSE},
                          Case{"OK without the right to write", false, true, TRUE}}) {
        SCOPED_TRACE(c.what);
        const auto data = [] { return PLT_PrinterData(u"Zeph Class 4"); };
        PLT_EditPrinter(printer, [](PltPrinter& p) {
            p.data.erase(u"permission");
            return ERROR_SUCCESS;
        });
        before = PLT_SnapshotSettings();
        if (!c.writable)
            PLT_FailPrinterDataWrite(1);
        UiSession s;
        BOOL answer = -1;
        s.start([&] { answer = properties(nullptr, printer); });
        ASSERT_FALSE(s.finished()) << "the sheet is up";
        EXPECT_EQ(s.title(), u"Zeph Class 4 Properties");
        if (c.ok)
            s.ok();
        else
            s.cancel();
        ASSERT_TRUE(s.finished()) << s.tree();
        PLT_FailPrinterDataWrite(0);
        EXPECT_EQ(answer, c.answer);
        const auto values = data();
        const auto permission = values.find(u"permission");
        if (c.writable) {
            ASSERT_NE(permission, values.end());
            EXPECT_EQ(permission->second.type, DWORD{REG_DWORD});
            EXPECT_EQ(permission->second.bytes, (std::vector<BYTE>{1, 0, 0, 0}));
        } else {
            EXPECT_EQ(permission, values.end());
        }
        const std::vector<std::string> written = writtenNames();
        const bool stored = std::any_of(written.begin(), written.end(), [](std::string line) {
            std::transform(line.begin(), line.end(), line.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
            return line != "printer data [zeph class 4] permission";
        });
        EXPECT_EQ(stored, c.writable && c.ok) << ::testing::PrintToString(written);
    }
}

// A driver upgrade initialises a printer as the printer event does, less the status monitor's key:
// the printer identifier when missing, the model's forms, the printer-wide block and the blocks
// around it. A user without the right to
// manage the printer upgrades it through the shell user's rights, one impersonation undone at
// once; without the shell to impersonate the upgrade fails with the first open's error.
TEST_F(ExportsTest, AnUpgradeInitialisesThePrinterAsTheInitialiseEventDoes)
{
    const auto upgrade = entry<UpgradePrinter>("DrvUpgradePrinter");
    ASSERT_NE(upgrade, nullptr);
    // The sample printer, which the event initialised, without its data and the forms the event added.
    PltPrinter reference;
    for (const PltPrinter& p : PLT_Printers())
        if (p.name == u"Zeph Class 4")
            reference = p;
    ASSERT_FALSE(reference.data.empty());
    PltPrinter fresh = reference;
    fresh.name = u"Zeph Upgrade";
    fresh.data.clear();
    fresh.forms.resize(9);
    const std::vector<std::u16string> eventForms = formNames(u"Zeph Class 4");
    ASSERT_GT(eventForms.size(), 9u) << "the event added the model's forms";

    std::u16string name = u"Zeph Upgrade";
    DRIVER_UPGRADE_INFO_1W info{name.data(), nullptr};
    const auto run = [&] { return upgrade(1, reinterpret_cast<BYTE*>(&info)); };
    // full: the upgrade had full access to the printer, as the event has; without it the forms and
    // the user-mode driver name (written through a handle of full access) stay unwritten.
    const auto sameAsTheEvent = [&](bool full) {
        const auto done = dataOf(u"Zeph Upgrade");
        const auto event = dataOf(u"Zeph Class 4");
        std::vector<std::u16string> missing;
        for (const auto& [key, value] : event) {
            const auto found = done.find(key);
            if (found == done.end()) {
                missing.push_back(key);
            } else if (key != u"prnid") {
                EXPECT_EQ(found->second.bytes, value.bytes) << PLT_WideToUtf8(key);
            }
        }
        std::sort(missing.begin(), missing.end());
        const std::vector<std::u16string> eventOnly =
            full ? std::vector<std::u16string>{u"statusmonitorkey"}
                 : std::vector<std::u16string>{u"splusermodeprinterdriver", u"statusmonitorkey"};
        EXPECT_EQ(missing, eventOnly);
        EXPECT_EQ(done.size() + missing.size(), event.size()) << "nothing the event does not write";
        ASSERT_NE(done.find(u"prnid"), done.end());
        EXPECT_NE(done.at(u"prnid").bytes, event.at(u"prnid").bytes) << "a printer identifier of its own";
        const std::vector<std::u16string> builtIn(eventForms.begin(), eventForms.begin() + 9);
        EXPECT_EQ(formNames(u"Zeph Upgrade"), full ? eventForms : builtIn);
    };

    // A user with the right to manage the printer.
    PLT_AddPrinter(fresh);
    const long impersonations = PLT_Impersonations();
    ASSERT_TRUE(run());
    sameAsTheEvent(true);
    const std::vector<BYTE> id = dataOf(u"Zeph Upgrade").at(u"prnid").bytes;
    ASSERT_TRUE(run());
    EXPECT_EQ(dataOf(u"Zeph Upgrade").at(u"prnid").bytes, id) << "an identifier present stays";
    EXPECT_EQ(PLT_Impersonations(), impersonations);

    // One without: no shell to take the rights of, then the shell.
    fresh.refuseAllAccess = true;
    PLT_AddPrinter(fresh);
    PLT_SetProcesses({{4, u""}, {880, u"notepad.exe"}});
    SetLastError(0);
    EXPECT_FALSE(run());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "the first open's error";
    EXPECT_TRUE(dataOf(u"Zeph Upgrade").empty());
    EXPECT_EQ(PLT_Impersonations(), impersonations);
    PLT_SetProcesses({{4, u""}, {880, u"notepad.exe"}, {1200, u"Explorer.EXE"}});
    EXPECT_TRUE(run());
    EXPECT_EQ(PLT_Impersonations(), impersonations + 1);
    EXPECT_FALSE(PLT_Impersonating()) << "the impersonation ended with the open";
    // The printer still refuses the form writes of a handle without full access; they do not
    // decide the answer.
    sameAsTheEvent(false);
    PLT_SetProcesses({});

    // Only level 1 with a printer name.
    for (const auto& [level, block] : {std::pair<DWORD, BYTE*>{2, reinterpret_cast<BYTE*>(&info)}, {1, nullptr}}) {
        SetLastError(0);
        EXPECT_FALSE(upgrade(level, block));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    DRIVER_UPGRADE_INFO_1W nameless{nullptr, nullptr};
    SetLastError(0);
    EXPECT_FALSE(upgrade(1, reinterpret_cast<BYTE*>(&nameless)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
