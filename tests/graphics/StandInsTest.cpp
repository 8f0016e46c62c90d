// The recording double of the drawing translation: calls in order with their arguments, answers
// set by the test, and the few operations whose behaviour the core relies on.
#include <gtest/gtest.h>

#include "StandIns.h"
#include "pdev_Pdev.h"
#include "pdev_State.h"
#include "jmon_Client.h"
#include "qmv_Client.h"
#include "support/QmvInstall.h"

namespace {

struct StandInsTest : ::testing::Test {
    void SetUp() override
    {
        StandIns_ClearCalls();
        StandIns_ResetAnswers();
    }
    void TearDown() override { StandIns_ResetAnswers(); }
};

PdevState* somePdev()
{
    static PdevState pdev{};
    return &pdev;
}

}

TEST_F(StandInsTest, CallsAreRecordedInOrderAndAnswerWhatTheTestSets)
{
    StandIns_SetAnswer("pdev_RefuseIndirectJob", 1);
    const BYTE block[4] = {1, 2, 3, 4};
    EXPECT_EQ(fax_PrepareDestinations(somePdev(), sizeof block, block), 0);
    EXPECT_EQ(pdev_RefuseIndirectJob(somePdev()), -1);
    StandIns_ResetAnswers();
    EXPECT_EQ(pdev_RefuseIndirectJob(somePdev()), 0);
    const auto calls = StandIns_Calls();
    const std::vector<std::string> names = {"fax_PrepareDestinations", "pdev_RefuseIndirectJob",
                                            "pdev_RefuseIndirectJob"};
    ASSERT_EQ(calls.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(calls[i].operation, names[i]);
    EXPECT_EQ(calls[1].arguments, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(somePdev())}));
}

TEST_F(StandInsTest, ReleasingAJobMonitorClientMapsTheClientsAnswer)
{
    EXPECT_EQ(jmon_ReleaseClient(nullptr), 6);
    installQmv(ZQMV_PATH);
    void* client = qmv_Initialize(0);
    ASSERT_NE(client, nullptr);
    void* second = qmv_Initialize(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(jmon_ReleaseClient(client), 1);
    PltQmvAnswers refusing;
    refusing.uninitialize = 0;
    PLT_SetQmvAnswers(refusing);
    EXPECT_EQ(jmon_ReleaseClient(second), 3);
    // The library is let go after the last client: a release then has no one to ask.
    EXPECT_EQ(jmon_ReleaseClient(second), 3);
    const auto calls = PLT_TakeQmvCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].function, "QmvUnInitializeMonvel");
    EXPECT_EQ(calls[2].handle, reinterpret_cast<intptr_t>(client));
    uninstallQmv();
}
