// The graphics library's end of a job-monitor client.
#pragma once
#include "WinTypes.h"

// 1 when the client reports success, 3 when it reports failure, 6 without a handle.
int jmon_ReleaseClient(void* client);
