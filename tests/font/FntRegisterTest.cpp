// The font register: records kept in nodes of ten, handed out as one chain, truncated and held
// to the int32 range, and only while recording is on.
#include <gtest/gtest.h>

#include <vector>

#include "FNT_Register.h"
#include "FntTestKit.h"
#include "MEM_Manager.h"

namespace {

// Each test gets a new register on its own pool. Recording starts off, so a test must set it
// before add() returns 0. The pool is a member and so outlives the destroy in TearDown.
class FntRegisterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reg_ = FNT_Register_Create(pool_.memory());
        ASSERT_NE(reg_, nullptr);
    }
    void TearDown() override { FNT_Register_Destroy(reg_); }
    int32_t add(int32_t code, double x = 0.0)
    {
        // The corners of a 1 x 1 square as x,y pairs: x = 0 gives (0,1), (1,1), (1,2), (0,2).
        const double corners[8] = {x, 1, x + 1, 1, x + 1, 2, x, 2};
        return FNT_Register_Add(reg_, 1, code, corners);
    }
    std::vector<int32_t> chain()
    {
        FntRegisterEntry* first = nullptr;
        // Starts at -1, which no vector size can equal, so a Get that leaves the count unset fails
        // the comparison below.
        int32_t count = -1;
        EXPECT_EQ(FNT_Register_Get(reg_, &first, &count), 0);
        std::vector<int32_t> codes;
        // The limit of 1000 ends the walk if the links ever form a loop; the count check then
        // reports it.
        for (FntRegisterEntry* e = first; e != nullptr && codes.size() < 1000; e = e->next)
            codes.push_back(e->code);
        EXPECT_EQ(static_cast<int32_t>(codes.size()), count);
        return codes;
    }

    FntTestPool pool_;
    FntFontRegister* reg_ = nullptr;
};

TEST_F(FntRegisterTest, TwentyFiveRecordsFillNodesOfTenTenAndFiveInOneChain)
{
    reg_->recording = 1;
    for (int32_t i = 0; i < 25; ++i)
        ASSERT_EQ(add(100 + i), 0);
    std::vector<int32_t> counts;
    for (FntRegisterNode* n = reg_->first; n != nullptr; n = n->next)
        counts.push_back(n->used);
    EXPECT_EQ(counts, (std::vector<int32_t>{10, 10, 5}));
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 25; ++i)
        expected.push_back(100 + i);
    EXPECT_EQ(chain(), expected);
    // Fetching again gives the same chain; more records extend it.
    EXPECT_EQ(chain(), expected);
    // Added after the chain was already handed out twice, so the next fetch must link the new
    // record behind the old end.
    ASSERT_EQ(add(7), 0);
    expected.push_back(7);
    EXPECT_EQ(chain(), expected);
}

TEST_F(FntRegisterTest, NothingIsAddedOrHandedOutWhileRecordingIsOff)
{
    FntRegisterEntry* first = nullptr;
    int32_t count = 0;
    EXPECT_EQ(add(1), 1);
    EXPECT_EQ(FNT_Register_Get(reg_, &first, &count), 1);
    reg_->recording = 1;
    // An empty register with recording on is no error: chain() expects Get to return 0 with a
    // count of 0.
    EXPECT_EQ(chain(), std::vector<int32_t>{});
    ASSERT_EQ(add(1), 0);
    ASSERT_EQ(FNT_Register_Clear(reg_), 0);
    // Clear also switches recording off, so it must be set again before further records are taken.
    EXPECT_EQ(reg_->recording, 0);
    EXPECT_EQ(reg_->first, nullptr);
    EXPECT_EQ(FNT_Register_Get(reg_, &first, &count), 1);
}

TEST_F(FntRegisterTest, CornersTruncateTowardZeroAndSaturate)
{
    reg_->recording = 1;
    // -1.7 must give -1, where rounding down would give -2. 1e12 must be clamped before
    // conversion, since casting an out-of-range double to int32 is undefined in C++. 2147483647.9
    // already truncates to INT32_MAX.
    const double corners[8] = {-1.7, 2.9, 1e12, -1e12, 0.5, -0.5, 2147483647.9, -2147483648.9};
    ASSERT_EQ(FNT_Register_Add(reg_, 4, 0x8140, corners), 0);
    const FntRegisterEntry& e = reg_->first->entries[0];
    EXPECT_EQ(e.codeType, 4);
    EXPECT_EQ(e.code, 0x8140);
    const int32_t got[8] = {e.x0, e.y0, e.x1, e.y1, e.x2, e.y2, e.x3, e.y3};
    const int32_t want[8] = {-1, 2, INT32_MAX, INT32_MIN, 0, 0, INT32_MAX, INT32_MIN};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(got[i], want[i]) << i;
}

} // namespace
