// Every export of zephren writes an entry and an exit line to the trace log (switched by
// zephdrv.cfg in its folder, re-read at every DrvEnablePDEV), with the time of the test clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "LastError.h"
#include "Path.h"
#include "System.h"
#include "ZephrenFolder.h"

namespace {

// Gives each test a freshly loaded library, a scratch folder as its drive and a fixed clock, so
// the whole log text can be predicted. Tests switch tracing by writing the configuration and then
// calling enablePdev(), which makes the library read it; log() returns what was written and
// lines() builds what is expected.
class DrvTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zephren_.ok);
        ASSERT_TRUE(drive_.ok());
        std::filesystem::create_directory(drive_.path("c"));
        PLT_SetDriveRoot(drive_.path("c"));
        // The third field of SYSTEMTIME is the day of the week, so 2 means Tuesday and the 15
        // after it is the day of the month. head() spells out the same moment and must change with
        // it.
        const SYSTEMTIME now = {2026, 12, 2, 15, 7, 30, 45, 0};
        PLT_SetLocalTime(&now);
    }
    void TearDown() override
    {
        // Writing the file alone does not stop the tracing; the enablePdev() call makes the
        // library take the new value. Both come before the drive root is reset, while the scratch
        // folder is still the place for any output.
        ZephrenFolder::get().configure("[LOG]\nLog=0\n");
        enablePdev();
        PLT_SetDriveRoot(std::string());
        PLT_SetLocalTime(nullptr);
    }
    // With nothing but nulls and zeros the call is refused and returns null, so there is no PDEV
    // to release. The switch is re-read all the same, which is why the tests use it as their
    // trigger.
    DHPDEV enablePdev()
    {
        return DDI_Call<PFN_DrvEnablePDEV>(&zephren_.driver, INDEX_DrvEnablePDEV, nullptr, nullptr, 0u, nullptr, 0u,
                                           nullptr, 0u, nullptr, nullptr, nullptr, nullptr);
    }
    // A cheap traced call with a known outcome: without a document name it returns FALSE and sets
    // ERROR_INVALID_PARAMETER.
    BOOL startDoc() { return DDI_Call<PFN_DrvStartDoc>(&zephren_.driver, INDEX_DrvStartDoc, &surface_, nullptr, 0u); }
    std::string log() const
    {
        // Binary mode keeps the \r\n pairs that lines() expects. If the file does not exist, the
        // stream yields nothing and the result is an empty string, so the log can be read before
        // the first write.
        std::ifstream in(drive_.path("c/DEBUG_LOG/WIN2000/DDI_UM_TRACE_LOG.txt"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string head()
    {
        char ids[64];
        // The ids are those of the test itself, since the library is called directly in its
        // process and on its thread. The text takes 24 characters and a terminator, well within
        // the buffer.
        std::snprintf(ids, sizeof ids, "P[%08x] T[%08x] ", GetCurrentProcessId(), GetCurrentThreadId());
        return std::string("12-15-2026 07:30:45 ") + ids;
    }
    // Expected text of one call: an entry line, an exit line and an empty line, with the stamp
    // repeated on both lines. The exit text is passed separately because it also carries the
    // return value, or just the name for functions that return nothing.
    static std::string lines(const std::string& name, const std::string& exit)
    {
        return head() + "IN <<" + name + "\r\n" + head() + "OUT>>" + exit + "\r\n\r\n";
    }

    LoadedZephren zephren_;
    ScratchDir drive_;
    // The null first argument leaves the surface without a PDEV, so document and page calls on it
    // answer 0.
    SURFOBJ surface_ = DDI_MakeSurface(nullptr, 100, 100);
};

}

// One call of each export with what its body answers (the path bodies refuse a call without a
// path), and its exit line.
TEST_F(DrvTraceTest, EveryExportWritesItsEntryAndItsExitFormat)
{
    ZephrenFolder::get().configure("[LOG]\nLog=3\n");
    const DdiDriver* d = &zephren_.driver;
    ASSERT_EQ(DDI_EnableDriver(&zephren_.driver), TRUE);
    SURFOBJ* s = &surface_;
    RECTL rect = {0, 0, 10, 10};
    DWORD needed = 0;
    DWORD buffer = 0;
    struct Case {
        std::function<void()> call;
        const char* name;
        const char* exit;
    };
    // The first case is DrvEnablePDEV, so the Log=3 setting is in force for all that follow, and
    // DrvDisableDriver comes last. Exit texts have three shapes: handles and pointers as 0x and
    // eight hex digits, numbers in signed decimal, and the bare name for void functions.
    const Case cases[] = {
        {[&] { enablePdev(); }, "DrvEnablePDEV", "DrvEnablePDEV RetValue = 0x00000000"},
        {[&] { DDI_Call<PFN_DrvEnableSurface>(d, INDEX_DrvEnableSurface, nullptr); }, "DrvEnableSurface",
         "DrvEnableSurface RetValue = 0x00000000"},
        {[&] { DDI_Call<PFN_DrvQueryFont>(d, INDEX_DrvQueryFont, nullptr, ULONG_PTR{0}, 0u, nullptr); },
         "DrvQueryFont", "DrvQueryFont RetValue = 0x00000000"},
        {[&] { DDI_Call<PFN_DrvQueryFontTree>(d, INDEX_DrvQueryFontTree, nullptr, ULONG_PTR{0}, 0u, 0u, nullptr); },
         "DrvQueryFontTree", "DrvQueryFontTree RetValue = 0x00000000"},
        {[&] { DDI_Call<PFN_DrvGetGlyphMode>(d, INDEX_DrvGetGlyphMode, nullptr, nullptr); }, "DrvGetGlyphMode",
         "DrvGetGlyphMode RetValue = 0"},
        {[&] { DDI_Call<PFN_DrvEscape>(d, INDEX_DrvEscape, s, 0x5002u, 0u, nullptr, 0u, nullptr); }, "DrvEscape",
         "DrvEscape RetValue = 0"},
        {[&] {
             // Failure is -1 here rather than 0, which also shows that the value is logged with
             // its sign.
             DDI_Call<PFN_DrvQueryFontData>(d, INDEX_DrvQueryFontData, nullptr, nullptr, 0u, HGLYPH{0}, nullptr,
                                            nullptr, 0u);
         },
         "DrvQueryFontData", "DrvQueryFontData RetValue = -1"},
        {[&] { DDI_Call<PFN_DrvCompletePDEV>(d, INDEX_DrvCompletePDEV, nullptr, nullptr); }, "DrvCompletePDEV",
         "DrvCompletePDEV"},
        {[&] { DDI_Call<PFN_DrvDisableSurface>(d, INDEX_DrvDisableSurface, nullptr); }, "DrvDisableSurface",
         "DrvDisableSurface"},
        {[&] { DDI_Call<PFN_DrvDisablePDEV>(d, INDEX_DrvDisablePDEV, nullptr); }, "DrvDisablePDEV",
         "DrvDisablePDEV"},
        {[&] { DDI_Call<PFN_DrvResetPDEV>(d, INDEX_DrvResetPDEV, nullptr, nullptr); }, "DrvResetPDEV",
         "DrvResetPDEV RetValue = 0"},
        {[&] { startDoc(); }, "DrvStartDoc", "DrvStartDoc RetValue = 0"},
        {[&] { DDI_Call<PFN_DrvStartPage>(d, INDEX_DrvStartPage, s); }, "DrvStartPage", "DrvStartPage RetValue = 0"},
        {[&] { DDI_Call<PFN_DrvSendPage>(d, INDEX_DrvSendPage, s); }, "DrvSendPage", "DrvSendPage RetValue = 0"},
        {[&] { DDI_Call<PFN_DrvEndDoc>(d, INDEX_DrvEndDoc, s, FLONG{0}); }, "DrvEndDoc", "DrvEndDoc RetValue = 0"},
        {[&] {
             DDI_Call<PFN_DrvTextOut>(d, INDEX_DrvTextOut, s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, MIX{0});
         },
         "DrvTextOut", "DrvTextOut RetValue = 0"},
        {[&] {
             DDI_Call<PFN_DrvRealizeBrush>(d, INDEX_DrvRealizeBrush, nullptr, s, nullptr, nullptr, nullptr, 0u);
         },
         "DrvRealizeBrush", "DrvRealizeBrush RetValue = 0"},
        {[&] {
             DDI_Call<PFN_DrvQueryAdvanceWidths>(d, INDEX_DrvQueryAdvanceWidths, nullptr, nullptr, 0u, nullptr,
                                                 nullptr, 0u);
         },
         "DrvQueryAdvanceWidths", "DrvQueryAdvanceWidths RetValue = 0"},
        // The drawing bodies' double answers TRUE.
        {[&] {
             // 0xCCCC is a plain source copy, but no source surface is passed; the logged answer
             // is 0.
             DDI_Call<PFN_DrvBitBlt>(d, INDEX_DrvBitBlt, s, nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                                     nullptr, nullptr, nullptr, ROP4{0xCCCC});
         },
         "DrvBitBlt", "DrvBitBlt RetValue = 0"},
        {[&] {
             DDI_Call<PFN_DrvStretchBlt>(d, INDEX_DrvStretchBlt, s, s, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         &rect, &rect, nullptr, 0u);
         },
         "DrvStretchBlt", "DrvStretchBlt RetValue = 0"},
        {[&] { DDI_Call<PFN_DrvCopyBits>(d, INDEX_DrvCopyBits, s, s, nullptr, nullptr, &rect, nullptr); },
         "DrvCopyBits", "DrvCopyBits RetValue = 1"},
        {[&] {
             DDI_Call<PFN_DrvStrokePath>(d, INDEX_DrvStrokePath, s, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, MIX{0});
         },
         "DrvStrokePath", "DrvStrokePath RetValue = 0"},
        {[&] {
             DDI_Call<PFN_DrvFillPath>(d, INDEX_DrvFillPath, s, nullptr, nullptr, nullptr, nullptr, MIX{0},
                                       FLONG{0});
         },
         "DrvFillPath", "DrvFillPath RetValue = 0"},
        {[&] {
             DDI_Call<PFN_DrvStrokeAndFillPath>(d, INDEX_DrvStrokeAndFillPath, s, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, MIX{0}, FLONG{0});
         },
         "DrvStrokeAndFillPath", "DrvStrokeAndFillPath RetValue = 0"},
        {[&] {
             DDI_Call<PFN_DrvStretchBltROP>(d, INDEX_DrvStretchBltROP, s, s, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, &rect, &rect, nullptr, 0u, nullptr, ROP4{0xCCCC});
         },
         "DrvStretchBltROP", "DrvStretchBltROP RetValue = 0"},
        {[&] {
             // The library-level functions have no index in the table, so they are reached by
             // export name. Mode 1 with a 4-byte buffer succeeds, hence the 1 in the exit line.
             reinterpret_cast<PFN_DrvQueryDriverInfo>(DDI_Export(d, "DrvQueryDriverInfo"))(1, &buffer, 4, &needed);
         },
         "DrvQueryDriverInfo", "DrvQueryDriverInfo RetValue = 1"},
        {[&] { DDI_EnableDriver(&zephren_.driver); }, "DrvEnableDriver", "DrvEnableDriver RetValue = 1"},
        {[&] { reinterpret_cast<PFN_DrvDisableDriver>(DDI_Export(d, "DrvDisableDriver"))(); }, "DrvDisableDriver",
         "DrvDisableDriver"},
    };
    // 25 table entries and 3 library-level functions; an export left out of the list above fails
    // here.
    ASSERT_EQ(std::size(cases), 28u);
    for (const Case& c : cases) {
        // The log grows from case to case, so its text before the call marks where this call's own
        // lines begin.
        const std::string before = log();
        c.call();
        // substr throws when the start lies past the end; the min turns a log that shrank into an
        // ordinary mismatch. Exact equality also rules out extra lines, such as those of a second
        // export called from inside the first.
        EXPECT_EQ(log().substr(std::min(before.size(), log().size())), lines(c.name, c.exit)) << c.name;
    }
}

TEST_F(DrvTraceTest, WithTracingOffNothingIsWrittenAndResultsAreTheBodies)
{
    ZephrenFolder::get().configure("[LOG]\nLog=0\n");
    ASSERT_EQ(DDI_EnableDriver(&zephren_.driver), TRUE);
    // Makes the library take Log=0, and at the same time checks that the body's null comes
    // through.
    EXPECT_EQ(enablePdev(), nullptr);
    SetLastError(0);
    EXPECT_EQ(startDoc(), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    RECTL rect = {0, 0, 10, 10};
    // A call that succeeds, so that results with tracing off are not checked on refusals alone.
    EXPECT_EQ(DDI_Call<PFN_DrvCopyBits>(&zephren_.driver, INDEX_DrvCopyBits, &surface_, &surface_, nullptr, nullptr,
                                        &rect, nullptr),
              TRUE);
    // The file must not even be created. Each test has its own scratch folder, so a log from
    // another test cannot be found here.
    EXPECT_FALSE(std::filesystem::exists(drive_.path("c/DEBUG_LOG/WIN2000/DDI_UM_TRACE_LOG.txt")));
}

TEST_F(DrvTraceTest, DrvEnablePdevRereadsTheSwitchBeforeItsEntryLine)
{
    // Enabled before Log=3 is written: the log expected below starts with DrvEnablePDEV, so this
    // call must leave no lines.
    ASSERT_EQ(DDI_EnableDriver(&zephren_.driver), TRUE);
    ZephrenFolder::get().configure("[LOG]\nLog=3\n");
    enablePdev();
    startDoc();
    // The PDEV call's own entry line is part of the expectation. Had the switch been read after
    // that line was due, the log would start with the OUT line.
    EXPECT_EQ(log(), lines("DrvEnablePDEV", "DrvEnablePDEV RetValue = 0x00000000") +
                         lines("DrvStartDoc", "DrvStartDoc RetValue = 0"));
    // Only the next PDEV takes the change.
    ZephrenFolder::get().configure("[LOG]\nLog=0\n");
    const std::string before = log();
    startDoc();
    // The file already says Log=0, yet this call is still traced, because DrvStartDoc does not
    // look at the file.
    EXPECT_EQ(log(), before + lines("DrvStartDoc", "DrvStartDoc RetValue = 0"));
    enablePdev();
    startDoc();
    // Same expectation as before the second enablePdev(): that call read the switch first and so
    // wrote neither of its own lines, and the DrvStartDoc after it is silent too.
    EXPECT_EQ(log(), before + lines("DrvStartDoc", "DrvStartDoc RetValue = 0"));
}
