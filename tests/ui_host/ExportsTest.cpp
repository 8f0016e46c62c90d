// The user-interface library as its callers load it: exactly its fourteen exports at their
// ordinals, and the small exports' answers at their edges.
#include "HostFixture.h"

#include <cstring>
#include <map>
#include <set>

#include "CommonSheetUi.h"
#include "DMA_ValueCore.h"
#include "LastError.h"
#include "Loader.h"
#include "Memory.h"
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
