// The recording double of the drawing translation: calls in order with their arguments, answers
// set by the test, and the few operations whose behaviour the core relies on.
#include <gtest/gtest.h>

#include "StandIns.h"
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
    // The double reads the PDEV's channel: a PDEV without one.
    static PdevState pdev{};
    return &pdev;
}

}

TEST_F(StandInsTest, CallsAreRecordedInOrderAndAnswerWhatTheTestSets)
{
    StandIns_SetAnswer("gsf_StartPage", -1);
    StandIns_SetAnswer("xlt_CopyBits", FALSE);
    GraphicsStateFilter* filter = gsf_Create(somePdev(), 1);
    ASSERT_NE(filter, nullptr);
    const LONG size[2] = {2100, 2970};
    EXPECT_EQ(gsf_StartJob(filter, 2, 1, 5, 2, 0), 0);
    EXPECT_EQ(gsf_StartPage(filter, size), -1);
    EXPECT_EQ(xlt_CopyBits(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), FALSE);
    EXPECT_EQ(xlt_BitBlt(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
              TRUE);
    gsf_Destroy(filter);
    const auto calls = StandIns_Calls();
    const std::vector<std::string> names = {"gsf_Create", "gsf_StartJob", "gsf_StartPage", "xlt_CopyBits",
                                            "xlt_BitBlt", "gsf_Destroy"};
    ASSERT_EQ(calls.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(calls[i].operation, names[i]);
    EXPECT_EQ(calls[1].arguments, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(filter), 2, 1, 5, 2, 0}));
    EXPECT_EQ(calls[2].arguments[1], 2100);
    EXPECT_EQ(calls[2].arguments[2], 2970);
}

TEST_F(StandInsTest, TheFilterKeepsItsModeAndAxisAsTheCoreExpects)
{
    EXPECT_EQ(gsf_Create(nullptr, 1), nullptr);
    EXPECT_EQ(gsf_Create(somePdev(), 0), nullptr);
    GraphicsStateFilter* filter = gsf_Create(somePdev(), 3);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(gsf_SwapStateMode(filter, 0), 3);
    EXPECT_EQ(gsf_SwapStateMode(filter, 2), 0);
    const float axis[6] = {1.5f, 0, 0, -1.5f, 10, 20};
    EXPECT_EQ(gsf_StoreAxis(filter, axis), 0);
    GsfState state{};
    EXPECT_EQ(gsf_GetState(filter, &state), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(state.axis[i], axis[i]);
    EXPECT_EQ(state.mode, 2);
    EXPECT_EQ(state.penKnown, 0);
    gsf_Destroy(filter);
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
