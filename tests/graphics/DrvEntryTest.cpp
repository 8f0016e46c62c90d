// zephren as GDI meets it: loaded through the engine harness, its exports, the driver-level calls
// and the table of DDI entry points it hands back.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "LastError.h"
#include "Loader.h"
#include "ZephrenFolder.h"
#include "support/DynamicSymbols.h"

namespace {

// Serves two checks: the names, joined by the three library-level functions, make the expected
// export list, and the order of the rows is the order in which the driver must hand back its
// table. Adding or moving a row changes both expectations.
struct Row {
    ULONG index;
    const char* name;
};

// The table in its specified order.
constexpr Row kTable[] = {
    {0, "DrvEnablePDEV"},       {7, "DrvResetPDEV"},      {1, "DrvCompletePDEV"},
    {2, "DrvDisablePDEV"},      {3, "DrvEnableSurface"},  {4, "DrvDisableSurface"},
    {18, "DrvBitBlt"},          {20, "DrvStretchBlt"},    {19, "DrvCopyBits"},
    {23, "DrvTextOut"},         {26, "DrvQueryFont"},     {27, "DrvQueryFontTree"},
    {28, "DrvQueryFontData"},   {53, "DrvQueryAdvanceWidths"}, {32, "DrvSendPage"},
    {14, "DrvStrokePath"},      {15, "DrvFillPath"},      {16, "DrvStrokeAndFillPath"},
    {12, "DrvRealizeBrush"},    {33, "DrvStartPage"},     {35, "DrvStartDoc"},
    {24, "DrvEscape"},          {34, "DrvEndDoc"},        {37, "DrvGetGlyphMode"},
    {69, "DrvStretchBltROP"},
};

// Counts the FreeMem requests in the engine's log whose block is the given one. It sees only what
// the log still holds, so the log must not be cleared between the allocation and this count.
long engineFrees(const void* block)
{
    long frees = 0;
    for (const DdiRequest& request : DDI_Requests())
        if (request.service == DdiService::FreeMem && request.result == block)
            ++frees;
    return frees;
}

}

TEST(DrvEntryTest, TheLibraryExportsExactlyTheDriverEntryPoints)
{
    std::set<std::string> expected = {"DrvEnableDriver", "DrvQueryDriverInfo", "DrvDisableDriver"};
    for (const Row& row : kTable)
        expected.insert(row.name);
    // 25 rows and 3 library-level names give 28. The set swallows duplicates, so a name entered
    // twice in kTable shows up here as a smaller size.
    ASSERT_EQ(expected.size(), 28u);
    // Comparing whole sets fails on a surplus export as well as on a missing one.
    EXPECT_EQ(exportedFunctionNames(ZEPHREN_PATH), expected);
}

// The library's own string table, found without any export of its own: the accessor it binds and
// the resource file.
TEST(DrvEntryTest, TheLibraryCarriesItsOwnStrings)
{
    LoadedZephren zephren;
    ASSERT_TRUE(zephren.ok);
    WCHAR text[64];
    // LoadStringW returns the number of characters copied, 0 when the id has no string. The
    // assertion comes first because text is uninitialised until a load succeeds.
    ASSERT_GT(LoadStringW(zephren.driver.module, 32766, text, 64), 0);
    EXPECT_EQ(std::u16string(text), u"libzephacc.so");
    ASSERT_GT(LoadStringW(zephren.driver.module, 32767, text, 64), 0);
    EXPECT_EQ(std::u16string(text), u"zephres.zrs");
    EXPECT_EQ(LoadStringW(zephren.driver.module, 1, text, 64), 0);
}

TEST(DrvEntryTest, EnablingHandsBackTheTwentyFiveRowsInTableOrder)
{
    LoadedZephren zephren;
    ASSERT_TRUE(zephren.ok);
    ASSERT_EQ(DDI_EnableDriver(&zephren.driver), TRUE);
    const DRVENABLEDATA& data = zephren.driver.enabled;
    EXPECT_EQ(data.iDriverVersion, 0x20000u);
    // Must stop the test on a mismatch: the loop below indexes kTable with the driver's own count,
    // and a count above 25 would read past the array.
    ASSERT_EQ(data.c, 25u);
    for (ULONG i = 0; i < data.c; ++i) {
        EXPECT_EQ(data.pdrvfn[i].iFunc, kTable[i].index) << "row " << i + 1;
        // Ties position, index and function together: for i = 1 the row must carry index 7 and the
        // very address exported as DrvResetPDEV.
        EXPECT_EQ(data.pdrvfn[i].pfn, DDI_Export(&zephren.driver, kTable[i].name)) << kTable[i].name;
    }
}

TEST(DrvEntryTest, DriverLevelAndQueryCasesAnswerAsSpecified)
{
    LoadedZephren zephren;
    ASSERT_TRUE(zephren.ok);
    struct EnableCase {
        ULONG version;
        ULONG size;
        BOOL result;
        DWORD error; // 0: not looked at
    };
    // The refused rows sit just under each limit: version 0x1FFFF against 0x20000, size 15 against
    // 16. Both kinds of refusal share one error code. The last row shows that a higher version and
    // a larger size are accepted.
    const EnableCase enables[] = {
        {0x10000, 16, FALSE, ERROR_BAD_DRIVER_LEVEL},
        {0x1FFFF, 16, FALSE, ERROR_BAD_DRIVER_LEVEL},
        {0x20000, 15, FALSE, ERROR_BAD_DRIVER_LEVEL},
        {0x20000, 16, TRUE, 0},
        {0x30000, 64, TRUE, 0},
    };
    for (const EnableCase& c : enables) {
        DRVENABLEDATA data;
        // A pattern over the whole structure, padding included, lets the memcmp below prove that a
        // refused call wrote no byte.
        std::memset(&data, 0xA5, sizeof data);
        SetLastError(0);
        const auto enable = reinterpret_cast<PFN_DrvEnableDriver>(DDI_Export(&zephren.driver, "DrvEnableDriver"));
        EXPECT_EQ(enable(c.version, c.size, &data), c.result) << std::hex << c.version << " " << c.size;
        if (c.result == FALSE) {
            EXPECT_EQ(GetLastError(), c.error);
            DRVENABLEDATA untouched;
            std::memset(&untouched, 0xA5, sizeof untouched);
            EXPECT_EQ(std::memcmp(&data, &untouched, sizeof data), 0) << "buffer written";
        } else {
            EXPECT_EQ(data.c, 25u);
        }
    }
    struct QueryCase {
        DWORD mode;
        DWORD size;
        BOOL result;
        DWORD error;
        DWORD needed; // 0xFFFFFFFF: left alone
        DWORD written;
    };
    const QueryCase queries[] = {
        {1, 3, FALSE, ERROR_INSUFFICIENT_BUFFER, 4, 0xEEEEEEEE},
        {1, 4, TRUE, 0, 4, 1},
        {1, 8, TRUE, 0, 4, 1},
        {2, 4, FALSE, ERROR_INVALID_PARAMETER, 0xFFFFFFFF, 0xEEEEEEEE},
        {0, 4, FALSE, ERROR_INVALID_PARAMETER, 0xFFFFFFFF, 0xEEEEEEEE},
    };
    // The answer is one DWORD, so 3 bytes are too few, yet the needed size of 4 is still reported.
    // An unknown mode leaves both the size and the buffer at their starting patterns.
    const auto query = reinterpret_cast<PFN_DrvQueryDriverInfo>(DDI_Export(&zephren.driver, "DrvQueryDriverInfo"));
    for (const QueryCase& c : queries) {
        DWORD buffer[2] = {0xEEEEEEEE, 0xEEEEEEEE};
        DWORD needed = 0xFFFFFFFF;
        SetLastError(0);
        EXPECT_EQ(query(c.mode, buffer, c.size, &needed), c.result) << c.mode << " " << c.size;
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error) << c.mode << " " << c.size;
        }
        EXPECT_EQ(needed, c.needed) << c.mode << " " << c.size;
        EXPECT_EQ(buffer[0], c.written) << c.mode << " " << c.size;
    }
}

TEST(DrvEntryTest, TheSharedGlyphSetIsTheAnsiPageAndAFailedOneStillFillsTheTable)
{
    LoadedZephren zephren;
    ASSERT_TRUE(zephren.ok);
    // Drops earlier requests so that the size check below counts just what this one enabling asks
    // of the engine.
    DDI_ClearRequests();
    ASSERT_EQ(DDI_EnableDriver(&zephren.driver), TRUE);
    const std::vector<DdiRequest> asked = DDI_Requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].service, DdiService::ComputeGlyphSet);
    EXPECT_EQ(asked[0].arguments[0], 0); // code page
    EXPECT_EQ(asked[0].arguments[1], 0); // first character
    // 256 characters starting at 0 cover the codes 0 to 255.
    EXPECT_EQ(asked[0].arguments[2], 256);

    DDI_FailService(DdiService::ComputeGlyphSet, true);
    // Wiped so that the version and count checked below can come only from the failing call, not
    // from the earlier successful one.
    zephren.driver.enabled = DRVENABLEDATA{};
    SetLastError(0);
    EXPECT_EQ(DDI_EnableDriver(&zephren.driver), FALSE);
    // The injected failure has to be lifted before later tests enable the driver. The check above
    // is an EXPECT, so this line is reached even when it fails.
    DDI_FailService(DdiService::ComputeGlyphSet, false);
    EXPECT_EQ(zephren.driver.enabled.iDriverVersion, 0x20000u);
    EXPECT_EQ(zephren.driver.enabled.c, 25u);
    EXPECT_NE(DDI_Entry(&zephren.driver, INDEX_DrvStretchBltROP), nullptr);
}

// GDI may still use a set an earlier DrvEnableDriver handed out: every set stays until the library
// detaches and is then freed exactly once.
TEST(DrvEntryTest, EveryGlyphSetLivesUntilDetachAndIsFreedOnce)
{
    const long before = DDI_LiveEngineBlocks();
    const long strayBefore = DDI_StrayFrees();
    std::vector<const void*> sets;
    {
        // The inner scope is the point of the test: its end destroys zephren and unloads the
        // library, and the checks after it look at what the detach released.
        LoadedZephren zephren;
        ASSERT_TRUE(zephren.ok);
        DDI_ClearRequests();
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(DDI_EnableDriver(&zephren.driver), TRUE);
        for (const DdiRequest& request : DDI_Requests())
            sets.push_back(request.result);
        // Three enablings must make three requests in all; a set reused from an earlier call would
        // leave fewer.
        ASSERT_EQ(sets.size(), 3u);
        EXPECT_EQ(DDI_LiveEngineBlocks(), before + 3);
        for (const void* set : sets)
            EXPECT_EQ(engineFrees(set), 0);
    }
    // The live count returning to its start shows nothing leaked, the stray count shows no foreign
    // block was freed, and the loop shows one free per set. The saved pointers are compared as
    // addresses only.
    EXPECT_EQ(DDI_LiveEngineBlocks(), before);
    EXPECT_EQ(DDI_StrayFrees(), strayBefore);
    for (const void* set : sets)
        EXPECT_EQ(engineFrees(set), 1);
}
