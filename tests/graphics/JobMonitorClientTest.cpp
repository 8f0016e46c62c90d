// The job monitor's client: releasing a client maps what the monitor library answers.
#include <gtest/gtest.h>

#include "jmon_Client.h"
#include "qmv_Client.h"
#include "support/QmvInstall.h"

TEST(JobMonitorClientTest, ReleasingAJobMonitorClientMapsTheClientsAnswer)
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
