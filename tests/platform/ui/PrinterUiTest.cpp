// DocumentPropertiesW hands an application's call to the printer's user-interface library; here
// the sample sheet, driven by a user through UiSession.
#include <gtest/gtest.h>

#include <cstring>

#include "CommonSheetUi.h"
#include "LastError.h"
#include "Path.h"
#include "PrinterUi.h"
#include "Spooler.h"
#include "support/ui/UiSession.h"

namespace {

constexpr char16_t kPrinter[] = u"Document Printer";

void addPrinter(const std::string& library)
{
    PltPrinter p;
    p.name = kPrinter;
    p.configFile = PLT_HostPathToWindows(library);
    p.portName = u"LPT1:";
    PLT_AddPrinter(p);
}

} // namespace

TEST(PrinterUiTest, AnApplicationsDocumentPropertiesComeFromThePrintersLibrary)
{
    addPrinter(ZEPHUI_SAMPLE_PATH);
    UiSession s;
    s.documentProperties(kPrinter, DM_PROMPT | DM_COPY);
    ASSERT_FALSE(s.finished());
    EXPECT_EQ(s.title(), u"Document Printer Properties");
    s.click(s.control(1001));
    s.key(VK_END);
    s.type(u"2");
    s.click(s.control(1013));  // the web page
    s.ok();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(s.documentAnswer(), 1);
    const std::vector<BYTE> out = s.documentOut();
    ASSERT_EQ(out.size(), 1576u);
    DEVMODEW dm;
    std::memcpy(&dm, out.data(), sizeof dm);
    EXPECT_EQ(dm.dmCopies, 12);
    // The page opened through the shell; a document's settings go to the DEVMODE alone.
    const std::vector<PltLaunch> launched = s.launches();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].file, u"http://192.0.2.1/");
    EXPECT_EQ(launched[0].verb, u"open");
    EXPECT_TRUE(s.settingsWritten().empty());
    PLT_ClearPrinters();
}

TEST(PrinterUiTest, TheSizeComesWithoutASheetAndAMissingLibraryIsAnError)
{
    addPrinter(ZEPHUI_SAMPLE_PATH);
    std::u16string name = kPrinter;
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0), 1576);
    // The library another host names for every printer.
    PLT_SetPrinterUiLibrary("/no/such/libzephui.so");
    SetLastError(0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    PLT_SetPrinterUiLibrary("");
    ClosePrinter(printer);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    PLT_ClearPrinters();
}
