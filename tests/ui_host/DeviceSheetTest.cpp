// The device sheet's save: the printer-wide block and the directory-service values, and a block
// another process stored meanwhile with a higher update counter left in place.
#include "HostFixture.h"

#include "ddm_Value.h"

namespace {

constexpr WORD kUpdateCounter = 0x200C;

// Gives the single byte stored under that name. A value that is missing or not exactly one byte
// long gives 0xEE, which matches neither the 0 nor the 1 the cases expect.
BYTE dsValue(const char16_t* name)
{
    const auto data = PLT_PrinterData(u"Zeph Class 4");
    const auto found = data.find(std::u16string(u"dsdriver\\") + name);  // names as stored: lower case
    return found != data.end() && found->second.bytes.size() == 1 ? found->second.bytes[0] : 0xEE;
}

} // namespace

TEST_F(HostTest, TheDeviceSheetPublishesDuplexAndStapling)
{
    struct Case {
        LONG duplex, stapling, stapleA, stapleB, kind;
        BYTE duplexOut, staplingOut;
    };
    // Duplex is published as set. Stapling needs item 5134 to be exactly 1 and one of stapleA,
    // stapleB or kind 3 as well: the third row passes on kind 3 alone, the fourth has none of
    // them, and the last fails because 5134 is 2.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 1, 1}, {0, 1, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 3, 0, 1},
        {1, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 1, 3, 0, 0}, {0, 2, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<LONG>{c.duplex, c.stapling, c.stapleA, c.stapleB, c.kind}));
        editStoredBlock([&](BYTE* block) {
            BYTE devmode[DDM_DEVMODE_SIZE] = {};
            // Each row sets all five items, so nothing carries over from the row before.
            for (auto [id, value] : {std::pair<WORD, LONG>{4103, c.duplex}, {5134, c.stapling}, {4101, c.stapleA},
                                     {4116, c.stapleB}, {4359, c.kind}})
                EXPECT_EQ(ddm_SetItemNumber(id, devmode, block, value), 0) << id;
        });
        open(ZpSheet::Properties);
        session.ok();
        ASSERT_TRUE(session.finished()) << session.tree();
        EXPECT_EQ(result.answer, 1);
        EXPECT_EQ(dsValue(u"printduplexsupported"), c.duplexOut);
        EXPECT_EQ(dsValue(u"printstaplingsupported"), c.staplingOut);
    }
}

TEST_F(HostTest, ANewerStoredBlockStaysAndTheSheetWritesNothing)
{
    open(ZpSheet::Properties);
    LONG counter = 0;
    // The counter is raised while the sheet is open, so the stored block is newer than the one the
    // sheet opened with.
    editStoredBlock([&](BYTE* block) {
        ASSERT_TRUE(ddm_ReadItemNumber(kUpdateCounter, nullptr, block, &counter));
        ASSERT_EQ(ddm_SetItemNumber(kUpdateCounter, nullptr, block, counter + 1), 0);
    });
    // Taken again after the edit, so that the test's own write does not count as the sheet's.
    before = PLT_SnapshotSettings();
    session.ok();
    ASSERT_TRUE(session.finished()) << session.tree();
    // The skipped save still answers as an ordinary OK.
    EXPECT_EQ(result.answer, 1);
    EXPECT_EQ(result.sheetResult, 1u);
    EXPECT_TRUE(writtenNames().empty()) << ::testing::PrintToString(writtenNames());
}
