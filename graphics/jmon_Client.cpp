/*
 * Passes a job-monitor client to qmv_Uninitialize, whose nonzero answer counts as success.
 */
#include "jmon_Client.h"

#include "qmv_Client.h"

int jmon_ReleaseClient(void* client)
{
    if (client == nullptr)
        return 6;
    return qmv_Uninitialize(client) != 0 ? 1 : 3;
}
