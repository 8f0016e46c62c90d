// STAND-IN FILE. Every function here stands in for a part of the graphics library that is not
// built yet and is deleted by the issue that builds it (docs/architecture.md lists them).
#include "StandIns.h"

#include <cstring>
#include <map>
#include <mutex>

#include "LastError.h"
#include "Memory.h"
#include "chn_Channel.h"
#include "pdev_Entry.h"
#include "pdev_Job.h"
#include "pdev_JobSettings.h"
#include "hbb_Calls.h"
#include "pdev_Pdev.h"

namespace {

std::mutex standInMutex;
std::vector<StandInCall> calls;
std::map<std::string, intptr_t> answers;

// Every operation answers 0 unless a test sets otherwise.
intptr_t defaultAnswer(const std::string&)
{
    return 0;
}

template <typename... Args>
intptr_t record(const char* operation, Args... arguments)
{
    std::lock_guard<std::mutex> guard(standInMutex);
    calls.push_back({operation, {(intptr_t)(arguments)...}});
    const auto found = answers.find(operation);
    return found != answers.end() ? found->second : defaultAnswer(operation);
}

// The bodies not built yet fail the way an invalid PDEV does.
template <typename T>
T refuse()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return T{};
}

}

std::vector<StandInCall> StandIns_Calls()
{
    std::lock_guard<std::mutex> guard(standInMutex);
    return calls;
}

void StandIns_ClearCalls()
{
    std::lock_guard<std::mutex> guard(standInMutex);
    calls.clear();
}

void StandIns_SetAnswer(const std::string& operation, intptr_t answer)
{
    std::lock_guard<std::mutex> guard(standInMutex);
    answers[operation] = answer;
}

void StandIns_ResetAnswers()
{
    std::lock_guard<std::mutex> guard(standInMutex);
    answers.clear();
}

// Page data of the jobs the direct road does not carry yet is refused: held or stored sides, fax
// devices.
int pdev_RefuseIndirectJob(PdevState* pdev)
{
    const bool refused = pdev->fax.device != 0;
    return static_cast<int>(record("pdev_RefuseIndirectJob", pdev)) != 0 || refused ? -1 : 0;
}

// Fax destinations: recorded, nothing kept.
int fax_PrepareDestinations(PdevState* pdev, DWORD length, const BYTE* block)
{
    return static_cast<int>(record("fax_PrepareDestinations", pdev, length, block));
}
