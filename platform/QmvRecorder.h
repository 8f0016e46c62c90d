// What our stand-in of the outside job-monitor client library (platform/qmv) receives and
// answers. The record lives here, in the platform, so that it outlives the library, which its
// client loads and frees as its users come and go.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "WinTypes.h"

struct PltQmvCall {
    std::string function;
    intptr_t handle;
    int mode;
    // The records handed over, as the library read them: QmvSetQmvDataEx the 608-byte record
    // and the job records its pointer names (the pointer itself zeroed); QmvSetQmvData the
    // 536-byte header (its pointer replaced by its distance from the header) and the
    // destinations; the ids handed out.
    std::vector<BYTE> data;
};

struct PltQmvAnswers {
    intptr_t handle = 0x5A11;  // QmvInitializeMonvel; 0 fails
    int uninitialize = 1;
    int exec = 1;
    int setData = 1;
    int createIds = 1;  // QmvCreateClientId and QmvCreateJobId
    std::string clientId = "CL42";
    std::string jobId = "JOB7";
};

void PLT_QmvRecord(const char* function, intptr_t handle, int mode, const void* data, size_t size);
std::vector<PltQmvCall> PLT_TakeQmvCalls();
void PLT_SetQmvAnswers(const PltQmvAnswers& answers);
PltQmvAnswers PLT_QmvAnswers();
