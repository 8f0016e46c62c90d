// GetUpgradedPrinterData: the size protocol, the block it hands out, its trace lines and its
// hold on the resource module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DMA_ItemTable.h"
#include "PrinterDataModel.h"
#include "Path.h"
#include "System.h"
#include "log_Trace.h"
#include "reg_PrinterBlock.h"
#include "support/ScratchDir.h"
#include "ui_PrinterDataExport.h"
#include "util_Module.h"

// Two tests drive the call through a fixture printer. The first walks the size protocol with
// refused and accepted arguments, then compares the block with what reg_GetPrinterData yields
// directly. The second switches tracing on through zephdrv.cfg, makes one full call and one size
// question, and counts their lines in the trace file. It changes the drive root and the log
// settings, which belong to the whole process, so it puts them back before it judges the counts.
TEST(PrinterDataExportTest, TheSizeIsAskedWithANullBuffer)
{
    ASSERT_TRUE(printerDataModel());
    DataPrinter printer(u"Export Sizes");
    EXPECT_EQ(GetUpgradedPrinterData(printer.handle, nullptr, nullptr), 0);
    DWORD size = 0;
    EXPECT_EQ(GetUpgradedPrinterData(printer.handle, nullptr, &size), 1);
    EXPECT_EQ(size, 5432u);
    // A null buffer counts as a size question when the incoming size is 0; with 100 the call is
    // refused and the size stays as it was.
    size = 100;
    EXPECT_EQ(GetUpgradedPrinterData(printer.handle, nullptr, &size), 0);
    EXPECT_EQ(size, 100u);
    std::vector<BYTE> buffer(5432, 0xEE);
    // One byte short of 5432. The 0xEE fill shows that a refused call writes no part of the block.
    size = 5431;
    EXPECT_EQ(GetUpgradedPrinterData(printer.handle, buffer.data(), &size), 0);
    EXPECT_EQ(buffer, std::vector<BYTE>(5432, 0xEE));
    size = 5432;
    ASSERT_EQ(GetUpgradedPrinterData(printer.handle, buffer.data(), &size), 1);
    std::vector<BYTE> direct(5432);
    {
        Context c(printer.handle);
        ASSERT_EQ(reg_GetPrinterData(printer.handle, direct.data(), c.context), 1);
    }
    EXPECT_EQ(buffer, direct);
    // A printer whose model file cannot be opened.
    Printer broken(u"Export Broken", u"C:\\nowhere\\missing.ddd");
    EXPECT_EQ(GetUpgradedPrinterData(broken.handle, buffer.data(), &size), 0);
}

TEST(PrinterDataExportTest, TheCallIsTracedAndHoldsTheResourceModule)
{
    ASSERT_TRUE(printerDataModel());
    ScratchDir drive;
    ASSERT_TRUE(drive.ok());
    std::filesystem::create_directory(drive.path("c"));
    PLT_SetDriveRoot(drive.path("c"));
    // The unnamed stream closes at the end of this statement, so the settings are on disk before
    // log_Init runs.
    std::ofstream(DddModels::get().hostPath("zephdrv.cfg"), std::ios::binary) << "[LOG]\nLog=3\n";
    log_Init();
    DataPrinter printer(u"Export Traced");
    std::vector<BYTE> buffer(5432);
    DWORD size = 5432;

    // The resource file beside the driver. The call leaves the module as it found it: none
    // left loaded, and a reference held outside still held.
    std::error_code ignored;
    std::filesystem::copy_file(ZEPH_RESOURCE_FILE, DddModels::get().hostPath("zephres.zrs"),
                               std::filesystem::copy_options::skip_existing, ignored);
    const HMODULE before = util_ResourceModule();
    ASSERT_EQ(GetUpgradedPrinterData(printer.handle, buffer.data(), &size), 1);
    EXPECT_EQ(util_ResourceModule(), before);
    // The test's own reference: the next call must give back no more than it took, or this handle
    // would be gone.
    ASSERT_EQ(util_AcquireResourceModule(), 1);
    const HMODULE held = util_ResourceModule();
    ASSERT_NE(held, nullptr);
    size = 0;
    ASSERT_EQ(GetUpgradedPrinterData(printer.handle, nullptr, &size), 1);
    EXPECT_EQ(util_ResourceModule(), held);
    util_ReleaseResourceModule();

    std::ifstream in(drive.path("c/DEBUG_LOG/WIN2000/DDI_PRNUI_TRACE_LOG.txt"), std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Level 0 has to be written and taken in by log_Init before the settings file is removed
    // below.
    std::ofstream(DddModels::get().hostPath("zephdrv.cfg"), std::ios::binary) << "[LOG]\nLog=0\n";
    log_Init();
    PLT_SetDriveRoot(std::string());
    std::filesystem::remove(DddModels::get().hostPath("zephdrv.cfg"));
    size_t entries = 0, exits = 0;
    // Two matches are due: the full call and the later size question. The exit text includes its
    // return value, so only successful calls count there.
    for (size_t at = log.find("IN <<GetUpgradedPrinterData\r\n"); at != std::string::npos;
         at = log.find("IN <<GetUpgradedPrinterData\r\n", at + 1))
        ++entries;
    for (size_t at = log.find("OUT>>GetUpgradedPrinterData RetValue = 1\r\n"); at != std::string::npos;
         at = log.find("OUT>>GetUpgradedPrinterData RetValue = 1\r\n", at + 1))
        ++exits;
    EXPECT_EQ(entries, 2u) << log;
    EXPECT_EQ(exits, 2u) << log;
}
