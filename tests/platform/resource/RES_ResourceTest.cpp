// The resource library as the session binds it: by path and name through the loader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Loader.h"
#include "RES_ColorTables.h"
#include "RES_FilterTables.h"
#include "RES_Resource.h"
#include "RES_Screens.h"

namespace {

class ResourceLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT_NE in SetUp keeps the test body from running, so no test calls through a null
        // pointer; TearDown still runs after such a failure. The casts take their types from the
        // declarations in RES_Resource.h, so a changed signature there reaches these calls too.
        module_ = LoadLibraryA(ZRES_PATH);
        ASSERT_NE(module_, nullptr);
        getBuffer_ = reinterpret_cast<decltype(&RES_GetBuffer)>(GetProcAddress(module_, "RES_GetBuffer"));
        getNumber_ = reinterpret_cast<decltype(&RES_GetNumber)>(GetProcAddress(module_, "RES_GetNumber"));
        ASSERT_NE(getBuffer_, nullptr);
        ASSERT_NE(getNumber_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }

    HMODULE module_ = nullptr;
    // Both pointers lead into the loaded module and are good only until TearDown frees it, as are
    // the tables they hand out.
    decltype(&RES_GetBuffer) getBuffer_ = nullptr;
    decltype(&RES_GetNumber) getNumber_ = nullptr;
};

}  // namespace

TEST_F(ResourceLibraryTest, TablesAreTheOnesTheirFormulasMake)
{
    struct Table {
        int32_t code, table;
        const uint8_t* expected;
        size_t size;
    };
    // Static, because the rows below keep bare pointers into these arrays. Each is built at
    // compile time by the formula that the library's bytes are compared with.
    static constexpr auto kCurves = res::outputCurves();
    static constexpr auto kGray0 = res::grayCurve(0);
    static constexpr auto kGray1 = res::grayCurve(20);
    static constexpr auto kGrid = res::gridTable();
    static constexpr auto kScreen0 = res::clusteredScreen();
    static constexpr auto kScreen1 = res::dispersedScreen();
    static constexpr auto kTrap1 = res::trapTable();
    static constexpr auto kEdge1 = res::edgeTable(true);
    static constexpr auto kEdge2 = res::edgeTable(false);
    static constexpr auto kDigital0 = res::digitalTable(4096, 0);
    static constexpr auto kDigital1 = res::digitalTable(5120, -512);
    const Table tables[] = {
        {103, 4000, kCurves.data(), kCurves.size()},
        {103, 4500, kGray0.data(), kGray0.size()},
        {103, 4501, kGray1.data(), kGray1.size()},
        {101, 0, kGrid.data(), kGrid.size()},
        {102, 3000, kScreen0.data(), kScreen0.size()},
        {102, 3001, kScreen1.data(), kScreen1.size()},
        {104, 1, kTrap1.data(), kTrap1.size()},
        {105, 1, kEdge1.data(), kEdge1.size()},
        {105, 2, kEdge2.data(), kEdge2.size()},
        {106, 0, kDigital0.data(), kDigital0.size()},
        {106, 1, kDigital1.data(), kDigital1.size()},
    };
    for (const Table& t : tables) {
        auto* bytes = static_cast<const uint8_t*>(getBuffer_(t.code, t.table, 0, nullptr));
        // A fatal check, since memcmp on the next line would read through a null answer. The
        // length compared is that of the expected table.
        ASSERT_NE(bytes, nullptr) << t.code << "/" << t.table;
        EXPECT_EQ(0, std::memcmp(bytes, t.expected, t.size)) << t.code << "/" << t.table;
    }
}

TEST_F(ResourceLibraryTest, TablesAndNumbersThatAreNotThereAnswerNullAndZero)
{
    // Near misses of pairs that do exist: the number after the last table of a code, as 3002 after
    // 3001, the number before the first, as 104/0, and 103/4000 with its two arguments swapped.
    EXPECT_EQ(getBuffer_(103, 4001, 0, nullptr), nullptr);
    EXPECT_EQ(getBuffer_(101, 1, 0, nullptr), nullptr);
    EXPECT_EQ(getBuffer_(102, 3002, 0, nullptr), nullptr);
    EXPECT_EQ(getBuffer_(4000, 103, 0, nullptr), nullptr);
    EXPECT_EQ(getBuffer_(104, 0, 0, nullptr), nullptr);
    EXPECT_EQ(getBuffer_(106, 2, 0, nullptr), nullptr);
    // Limits 0 and 5 lie just outside the known 1 to 4. Code 101 has a table but no number.
    EXPECT_EQ(getNumber_(100, 0), 0);
    EXPECT_EQ(getNumber_(100, 5), 0);
    EXPECT_EQ(getNumber_(101, 1), 0);
}

TEST_F(ResourceLibraryTest, PageSizeLimitsAreMebibytesByLimitNumber)
{
    // Each limit doubles the one before, 8 << (id - 1): id 3 gives 8 << 2 = 32.
    const struct {
        int32_t id, mebibytes;
    } limits[] = {{1, 8}, {2, 16}, {3, 32}, {4, 64}};
    for (const auto& l : limits)
        EXPECT_EQ(getNumber_(100, l.id), l.mebibytes) << l.id;
}
