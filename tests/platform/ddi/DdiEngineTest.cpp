// The engine services the graphics library calls, as the harness plays them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CodePage.h"
#include "DdiEngine.h"
#include "DdiHarness.h"
#include "Path.h"

namespace {

// Every (character, handle) pair of a set, run by run.
std::vector<std::pair<WCHAR, HGLYPH>> pairsOf(const FD_GLYPHSET* set)
{
    std::vector<std::pair<WCHAR, HGLYPH>> pairs;
    // Characters within a run are consecutive, so only the first is stored and the others are
    // wcLow + i. For wcLow 65, the glyph at i = 2 belongs to character 67. The handles are stored
    // one by one in phg.
    for (ULONG r = 0; r < set->cRuns; ++r)
        for (USHORT i = 0; i < set->awcrun[r].cGlyphs; ++i)
            pairs.emplace_back(WCHAR(set->awcrun[r].wcLow + i), set->awcrun[r].phg[i]);
    return pairs;
}

}

// The glyph set of a code page maps each byte's character to the byte itself, as runs of
// consecutive characters inside one block.
TEST(DdiEngineTest, AGlyphSetHoldsEveryCharacterOfItsBytesInRuns)
{
    // Empties the request log, so that the count of exactly two at the end covers only this test's
    // compute and free.
    DDI_ClearRequests();
    FD_GLYPHSET* set = EngComputeGlyphSet(1252, 0, 256);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->cGlyphsSupported, 256u);
    EXPECT_EQ(set->flAccel, GS_8BIT_HANDLES);
    const auto pairs = pairsOf(set);
    ASSERT_EQ(pairs.size(), 256u);
    for (size_t i = 1; i < pairs.size(); ++i)
        EXPECT_LT(pairs[i - 1].first, pairs[i].first) << "runs in character order";
    for (const auto& [character, handle] : pairs) {
        // The handle is the byte itself, so converting it through code page 1252 must give back
        // the character it is paired with.
        const char byte = char(handle);
        WCHAR expected = 0;
        ASSERT_EQ(MultiByteToWideChar(1252, 0, &byte, 1, &expected, 1), 1);
        EXPECT_EQ(character, expected) << handle;
    }
    // The euro sign of 0x80 is U+20AC.
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::make_pair(WCHAR(0x20AC), HGLYPH(0x80))), pairs.end());
    // Each run's handle array must lie within the cjThis bytes of the set, because the single
    // EngFreeMem below releases the set and its handles together.
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const auto* handles = reinterpret_cast<const BYTE*>(set->awcrun[r].phg);
        EXPECT_GE(handles, reinterpret_cast<const BYTE*>(set)) << "inside the block";
        EXPECT_LE(handles + set->awcrun[r].cGlyphs * sizeof(HGLYPH), reinterpret_cast<const BYTE*>(set) + set->cjThis);
    }
    const long live = DDI_LiveEngineBlocks();
    EngFreeMem(set);
    EXPECT_EQ(DDI_LiveEngineBlocks(), live - 1);
    const auto asked = DDI_Requests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].service, DdiService::ComputeGlyphSet);
    EXPECT_EQ(asked[0].arguments[0], 1252);
    EXPECT_EQ(asked[1].service, DdiService::FreeMem);
    EXPECT_EQ(asked[1].result, set);
}

TEST(DdiEngineTest, RangesOutsideTheBytesAndSwitchedFailuresGiveNoSet)
{
    // 200 + 57 is 257, one past the 256 byte values. A negative start and an empty range are
    // refused in the same way.
    EXPECT_EQ(EngComputeGlyphSet(0, 200, 57), nullptr);
    EXPECT_EQ(EngComputeGlyphSet(0, -1, 10), nullptr);
    EXPECT_EQ(EngComputeGlyphSet(0, 0, 0), nullptr);
    // Bytes 65 to 90 are the letters A to Z, which are consecutive characters and so make one run
    // of 26.
    FD_GLYPHSET* part = EngComputeGlyphSet(0, 65, 26);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->cRuns, 1u);
    EXPECT_EQ(part->awcrun[0].wcLow, u'A');
    EXPECT_EQ(part->awcrun[0].cGlyphs, 26);
    EngFreeMem(part);
    // The switch holds until it is turned off, so it has to be reset before any other test asks
    // for a glyph set.
    DDI_FailService(DdiService::ComputeGlyphSet, true);
    EXPECT_EQ(EngComputeGlyphSet(0, 0, 256), nullptr);
    DDI_FailService(DdiService::ComputeGlyphSet, false);
    FD_GLYPHSET* again = EngComputeGlyphSet(0, 0, 256);
    EXPECT_NE(again, nullptr);
    EngFreeMem(again);
}

TEST(DdiEngineTest, FreeingABlockTwiceOrAForeignOneIsCountedNotDone)
{
    const long stray = DDI_StrayFrees();
    FD_GLYPHSET* set = EngComputeGlyphSet(0, 48, 10);
    ASSERT_NE(set, nullptr);
    EngFreeMem(set);
    EngFreeMem(set);
    int foreign = 0;
    EngFreeMem(&foreign);
    EngFreeMem(nullptr);
    // The second free of the set and the free of a local variable count one each, while the null
    // pointer counts nothing, which makes 2.
    EXPECT_EQ(DDI_StrayFrees(), stray + 2);
}

TEST(DdiEngineTest, ALibraryWithoutTheDriverEntryIsNoDriver)
{
    DdiDriver driver;
    EXPECT_FALSE(DDI_LoadDriver(&driver, u"\\no\\such\\libdriver.so"));
    EXPECT_EQ(driver.module, nullptr);
    // This library does exist, so the refusal comes from the lacking driver entry and not from a
    // failed load as with the path above. Looking up an entry on the unloaded driver then gives
    // null.
    EXPECT_FALSE(DDI_LoadDriver(&driver, PLT_HostPathToWindows(ZEPHFIXTURE_PATH).c_str()));
    EXPECT_EQ(DDI_Entry(&driver, 0), nullptr);
}
