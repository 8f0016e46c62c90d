// The converter object: creation in the HB pool, new settings, and the table build with the
// host tables it asks the session's resource library for.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "Imager/HBS_Session.h"
#include "Loader.h"
#include "RES_ColorTables.h"
#include "Renderer/CST_ColorConverter.h"
#include "Renderer/CST_HostTables.h"
#include "Renderer/CST_Pipeline.h"
#include "support/HostPool.h"

namespace {

// A session whose resource library is this fake: it serves tables from its own store, writes
// down every request and can be told to have none of a table.
struct FakeHost {
    // Moving this below another member would break the cast in getBuffer.
    HB_Session session{};
    // Each request is (code, table, kind) in the order asked; the missing list holds (code, table)
    // pairs.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> requests;
    std::vector<std::pair<int32_t, int32_t>> missing;
    std::vector<uint8_t> curves = std::vector<uint8_t>(CST_OUTPUT_CURVES_SIZE);
    std::vector<uint8_t> gray = std::vector<uint8_t>(CST_GRAY_CURVE_SIZE);
    std::vector<uint8_t> grid = std::vector<uint8_t>(CST_GRID_TABLE_SIZE);

    FakeHost()
    {
        // The byte cast wraps at 256, so each 256-byte channel is a ramp from 0 to 255. The gray
        // curve falls instead, from 255 by one every two entries, which tells the two tables
        // apart.
        for (size_t i = 0; i < curves.size(); ++i)
            curves[i] = static_cast<uint8_t>(i);
        for (size_t i = 0; i < gray.size(); ++i)
            gray[i] = static_cast<uint8_t>(255 - i / 2);
        session.getBuffer = &FakeHost::getBuffer;
    }

    static const void* getBuffer(int32_t code, int32_t table, int32_t kind, void* session)
    {
        // The session is the first member, so its address is the host's.
        auto* host = reinterpret_cast<FakeHost*>(session);
        // Logged before the missing list is looked at, so refused requests are recorded too.
        host->requests.emplace_back(code, table, kind);
        for (const auto& m : host->missing)
            if (m.first == code && m.second == table)
                return nullptr;
        if (code == CST_RESOURCE_CURVES && table == CST_OUTPUT_CURVES_TABLE)
            return host->curves.data();
        // All gray curve numbers are served from the same store; tests tell them apart by the
        // logged request.
        if (code == CST_RESOURCE_CURVES && table >= CST_GRAY_CURVE_TABLE)
            return host->gray.data();
        if (code == CST_RESOURCE_GRID)
            return host->grid.data();
        return nullptr;
    }
};

class CstColorConverterTest : public ::testing::Test {
protected:
    // Overwrites cv without destroying an earlier converter, so a test that creates several must
    // destroy each one first.
    CstColorConverter* create()
    {
        cv = CST_Create(block.get(), pool.context(), &host->session);
        EXPECT_NE(cv, nullptr);
        return cv;
    }

    void TearDown() override
    {
        // A test that destroys the converter itself must set cv to null, or it would be destroyed
        // a second time here.
        if (cv != nullptr)
            CST_Destroy(cv);
    }

    HostPool pool;
    std::unique_ptr<FakeHost> host = std::make_unique<FakeHost>();
    std::unique_ptr<HB_ColorBlock> block = std::make_unique<HB_ColorBlock>();
    CstColorConverter* cv = nullptr;
};

using Request = std::tuple<int32_t, int32_t, int32_t>;

}  // namespace

TEST_F(CstColorConverterTest, CreateCopiesTheBlockAndKeepsItsOwnPointers)
{
    block->classFlags[2] = 0x1234;
    block->source[1].whitePoint = 9300;
    // The addresses 0x10 and 0x20 point at nothing real; they are non-null marks that would show
    // up in the converter if the caller's pointers were copied.
    block->profile1 = reinterpret_cast<CstIccProfile*>(uintptr_t{0x10});  // the caller's must be null
    block->grid[0] = reinterpret_cast<const uint8_t*>(uintptr_t{0x20});
    const int32_t before = pool.usedUnits();
    create();
    EXPECT_EQ(cv->classFlags[2], 0x1234u);
    EXPECT_EQ(cv->source[1].whitePoint, 9300);
    EXPECT_EQ(cv->profile1, nullptr);
    EXPECT_EQ(cv->grid[0], nullptr);
    EXPECT_EQ(cv->memoryContext, pool.context());
    EXPECT_EQ(cv->session, &host->session);
    EXPECT_EQ(cv->self, cv);
    EXPECT_GT(pool.usedUnits(), before);
    EXPECT_EQ(CST_Destroy(cv), 0);
    cv = nullptr;
    // The pool is back at its starting level, so the converter leaves nothing allocated behind.
    EXPECT_EQ(pool.usedUnits(), before);
}

TEST_F(CstColorConverterTest, CreateRefusesMissingArgumentsAndAnExhaustedPool)
{
    EXPECT_EQ(CST_Create(nullptr, pool.context(), nullptr), nullptr);
    EXPECT_EQ(CST_Create(block.get(), nullptr, nullptr), nullptr);
    std::vector<void*> taken;
    // Drains the pool until a request for 16384 fails. The test relies on a converter not fitting
    // into what is left.
    while (void* p = HBS_Alloc(pool.context(), 16384))
        taken.push_back(p);
    EXPECT_EQ(CST_Create(block.get(), pool.context(), nullptr), nullptr);
    for (void* p : taken)
        HBS_Free(pool.context(), p);
}

TEST_F(CstColorConverterTest, NewSettingsKeepTheGridsContextSessionAndSelf)
{
    // The simple-ink flag is left out on purpose, so that the build fetches a grid and there is a
    // real pointer to preserve.
    for (uint32_t& flags : block->classFlags)
        flags = CST_NO_CURVES;
    create();
    ASSERT_EQ(CST_BuildTables(cv), 0);
    const uint8_t* grid = cv->grid[1];
    ASSERT_EQ(grid, host->grid.data());

    auto next = std::make_unique<HB_ColorBlock>();
    next->outputMode = 5;
    // This grid address and the null context and self below are values that must not get through;
    // outputMode is the one that must.
    next->grid[1] = reinterpret_cast<const uint8_t*>(uintptr_t{0x30});
    next->memoryContext = nullptr;
    next->self = nullptr;
    // The expected result is -1 even though the new settings are taken over, as the checks below
    // show.
    EXPECT_EQ(CST_SetParameter(cv, next.get()), -1) << "callers do not look at the result";
    EXPECT_EQ(cv->outputMode, 5);
    EXPECT_EQ(cv->grid[1], grid);
    EXPECT_EQ(cv->memoryContext, pool.context());
    EXPECT_EQ(cv->session, &host->session);
    EXPECT_EQ(cv->self, cv);

    // A null on either side must leave the converter as it was.
    CST_SetParameter(cv, nullptr);
    CST_SetParameter(nullptr, next.get());
    EXPECT_EQ(cv->outputMode, 5);
}

TEST_F(CstColorConverterTest, TheBuildAsksOnlyForTheTablesTheClassesUse)
{
    // The flag words pair two bits: a class without 0x0800 needs curves, and one without 0x1000
    // needs a grid. The comparison also fixes the order of requests, with the output curves first
    // and then one gray curve per class.
    struct Case {
        const char* why;
        uint32_t flags[3];
        std::vector<Request> requests;
    } cases[] = {
        {"no curves, simple rule everywhere: nothing", {0x1800, 0x1800, 0x1800}, {}},
        {"one class with curves: curves for all three, no grid",
         {0x1800, 0x1000, 0x1800},
         {{103, 4000, 0}, {103, 4502, 1}, {103, 4503, 1}, {103, 4504, 1}}},
        {"grid for class 2 only", {0x1800, 0x1800, 0x0800}, {{101, 7, 0}}},
    };
    for (const Case& c : cases) {
        *block = HB_ColorBlock{};
        for (int t = 0; t < 3; ++t) {
            block->classFlags[t] = c.flags[t];
            // The first number picks the grid and the second the gray curve, counted from 4500.
            // Class 2 gets 7 and 4, hence the grid request {101, 7, 0} and the gray curve 4504.
            // Distinct numbers per class show which class a request came from.
            block->tables[t] = {static_cast<uint8_t>(5 + t), static_cast<uint8_t>(2 + t), 0};
        }
        host->requests.clear();
        create();
        EXPECT_EQ(CST_BuildTables(cv), 0) << c.why;
        EXPECT_EQ(host->requests, c.requests) << c.why;
        CST_Destroy(cv);
        cv = nullptr;
    }
}

TEST_F(CstColorConverterTest, AMissingHostTableFailsTheBuild)
{
    struct Case {
        const char* why;
        uint32_t flags;
        // The reset block has table numbers of 0, so the build asks for gray curve 4500 and grid
        // 0, the very pairs withheld here. Each flag word makes the build need the table its case
        // takes away.
        std::pair<int32_t, int32_t> missing;
    } cases[] = {
        {"output curves", 0x1000, {103, 4000}},
        {"gray curve", 0x1000, {103, 4500}},
        {"grid", 0x0800, {101, 0}},
    };
    for (const Case& c : cases) {
        *block = HB_ColorBlock{};
        for (uint32_t& flags : block->classFlags)
            flags = c.flags;
        host->missing = {c.missing};
        create();
        EXPECT_EQ(CST_BuildTables(cv), 1) << c.why;
        CST_Destroy(cv);
        cv = nullptr;
    }
    // With the missing list empty, the null session is the only reason left for the build to fail.
    host->missing.clear();
    cv = CST_Create(block.get(), pool.context(), nullptr);
    EXPECT_EQ(CST_BuildTables(cv), 1) << "no session, no tables";
}

TEST_F(CstColorConverterTest, BothControlBitsMakeTheBuildDoNothing)
{
    block->controlFlags = 3;
    // 7000 is a setting that a normal build corrects, so a build that did touch the block would
    // show in the byte comparison.
    block->source[1].whitePoint = 7000;
    create();
    auto before = std::make_unique<HB_ColorBlock>();
    std::memcpy(before.get(), cv, sizeof *before);
    EXPECT_EQ(CST_BuildTables(cv), 0);
    EXPECT_EQ(std::memcmp(before.get(), cv, sizeof *before), 0);
    EXPECT_TRUE(host->requests.empty());
}

TEST_F(CstColorConverterTest, TheBuildStoresCorrectedSettingsBack)
{
    // With both flags set the build needs no host table, so this shows that settings are corrected
    // even when nothing is fetched.
    for (uint32_t& flags : block->classFlags)
        flags = CST_NO_CURVES | CST_SIMPLE_INKS;
    block->source[1] = {7000, 20};
    // Brightness, contrast and saturation are each just outside the range of -100 to 100 and must
    // come back at its nearest end.
    block->adjustSettings[2] = {-128, 127, 101, 0};
    create();
    ASSERT_EQ(CST_BuildTables(cv), 0);
    EXPECT_EQ(cv->source[1].whitePoint, 6500);
    EXPECT_EQ(cv->source[1].gammaCode, 10);
    EXPECT_EQ(cv->adjustSettings[2].brightness, -100);
    EXPECT_EQ(cv->adjustSettings[2].contrast, 100);
    EXPECT_EQ(cv->adjustSettings[2].saturation, 100);
}

TEST_F(CstColorConverterTest, ToneCurvesAreBuiltOnlyForClassesThatDoNotKeepTheHostCurves)
{
    for (int t = 0; t < 3; ++t) {
        block->classFlags[t] = CST_SIMPLE_INKS | (t == 1 ? CST_KEEP_HOST_CURVES : 0);
        // A reduction of 128 leaves 255 - 128 = 127 parts of 255. Class 1 has the same reduction
        // but keeps the host curves, so its values must come through unscaled.
        block->ink[t].inkReduction = 128;
    }
    create();
    ASSERT_EQ(CST_BuildTables(cv), 0);
    // Host curve entry 255 of channel 1 is 255; class 0 scales it by 127/255.
    EXPECT_EQ(cv->curves[0].outputCurves[1][255], 127);
    // Channel 1 starts at byte 256 of the host table, so its last entry is byte 511, which holds
    // 255.
    EXPECT_EQ(cv->curves[1].outputCurves[1][255], host->curves[256 + 255]);
    EXPECT_EQ(cv->curves[1].grayCurve[0], host->gray[0]);
    // The host gray curve starts at 255, so a 0 here shows that class 0 got a built curve, not a
    // copy.
    EXPECT_EQ(cv->curves[0].grayCurve[0], 0);
}

TEST(CstResourceTablesTest, AnOrdinaryJobTakesItsTablesFromOurResourceLibrary)
{
    HMODULE module = LoadLibraryA(ZRES_PATH);
    ASSERT_NE(module, nullptr);
    auto session = std::make_unique<HB_Session>();
    session->getBuffer = reinterpret_cast<RES_GetBufferFunction>(GetProcAddress(module, "RES_GetBuffer"));
    ASSERT_NE(session->getBuffer, nullptr);

    // As the graphics library fills the block with smoothing on: gray curve 1, grid 0, four inks,
    // host curves kept; here class 2 uses the grid.
    auto block = std::make_unique<HB_ColorBlock>();
    block->outputMode = 3;
    for (int t = 0; t < 3; ++t) {
        block->classFlags[t] = CST_INPUT_STEPS | CST_KEEP_HOST_CURVES | (t == 2 ? 0 : CST_SIMPLE_INKS);
        block->tables[t] = {0, 1, 0};
    }
    HostPool pool;
    CstColorConverter* cv = CST_Create(block.get(), pool.context(), session.get());
    ASSERT_NE(cv, nullptr);
    ASSERT_EQ(CST_BuildTables(cv), 0);
    constexpr auto kCurves = res::outputCurves();
    constexpr auto kGray1 = res::grayCurve(20);
    EXPECT_EQ(std::memcmp(cv->curves[0].outputCurves, kCurves.data(), kCurves.size()), 0);
    EXPECT_EQ(std::memcmp(cv->curves[1].grayCurve, kGray1.data(), kGray1.size()), 0);
    // Class 0 uses the simple rule and gets no grid, while class 2 must have one; the loop below
    // runs a pixel through each path.
    EXPECT_EQ(cv->grid[0], nullptr);
    ASSERT_NE(cv->grid[2], nullptr);

    // White stays inkless and black is full black ink, through the simple rule and the grid.
    for (int32_t objectClass : {0, 2}) {
        // The conversion works in place: three colour bytes and a spare go in, four ink bytes come
        // out, with black ink in byte 0.
        uint8_t white[4] = {255, 255, 255, 0};
        uint8_t black[4] = {0, 0, 0, 0};
        ASSERT_EQ(CST_ConvertPixel(cv, white, objectClass), 0);
        ASSERT_EQ(CST_ConvertPixel(cv, black, objectClass), 0);
        // The OR is 0 only if all four inks are 0.
        EXPECT_EQ(white[0] | white[1] | white[2] | white[3], 0) << "class " << objectClass;
        EXPECT_EQ(black[0], 255) << "class " << objectClass;
        EXPECT_EQ(black[1] | black[2] | black[3], 0) << "class " << objectClass;
    }
    // Destroyed before the library is unloaded, because the converter can hold grid pointers into
    // the library's own tables.
    CST_Destroy(cv);
    FreeLibrary(module);
}
