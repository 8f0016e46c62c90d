// The shared library exports exactly the names of the ordinal table, with ordinals 1 to 62.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "Loader.h"
#include "support/DynamicSymbols.h"
#include "support/ExportTable.h"

namespace {

std::map<int, std::string> ordinalTable()
{
    return exportOrdinalTable();
}

std::set<std::string> exportedFunctions()
{
    return exportedFunctionNames(ZEPHDEC_PATH);
}

}  // namespace

TEST(HB_ExportsTest, OrdinalTableRunsFromOneToSixtyTwoWithUniqueNames)
{
    auto table = ordinalTable();
    // Stops here on a wrong size, since begin() and rbegin() may not be dereferenced on an empty
    // map. With 62 distinct integer keys, a first key of 1 and a last of 62 leave no gap.
    ASSERT_EQ(table.size(), 62u);
    EXPECT_EQ(table.begin()->first, 1);
    EXPECT_EQ(table.rbegin()->first, 62);
    std::set<std::string> names;
    for (auto& [ordinal, name] : table)
        names.insert(name);
    EXPECT_EQ(names.size(), 62u);
    // Indexing a map inserts an empty name for an absent ordinal, so these lookups come after the
    // size checks.
    EXPECT_EQ(table[2], "HB_Initialize");
    EXPECT_EQ(table[39], "HB_DrawImage");
    EXPECT_EQ(table[62], "HB_ErrorFinalize");
}

TEST(HB_ExportsTest, SharedLibraryExportsExactlyTheTableNames)
{
    std::set<std::string> expected;
    for (auto& [ordinal, name] : ordinalTable())
        expected.insert(name);
    // Comparing whole sets fails on a missing name as well as on an extra one.
    EXPECT_EQ(exportedFunctions(), expected);
}

TEST(HB_ExportsTest, EveryTableNameBindsThroughThePlatformLoader)
{
    HMODULE module = LoadLibraryA(ZEPHDEC_PATH);
    ASSERT_NE(module, nullptr);
    for (auto& [ordinal, name] : ordinalTable())
        EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << name;
    // A lookup that answered every name with some address would pass the loop above, so one name
    // must fail.
    EXPECT_EQ(GetProcAddress(module, "MEM_Alloc"), nullptr);
    FreeLibrary(module);
}
