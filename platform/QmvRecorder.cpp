/*
 * Logs calls with a copy of their data and holds a set of preset answers, both behind one mutex.
 * Taking the log empties it; the answers stay until they are replaced as a whole.
 */
#include "QmvRecorder.h"

#include <mutex>

namespace {

std::mutex recorderMutex;
std::vector<PltQmvCall> calls;
PltQmvAnswers answers;

}  // namespace

void PLT_QmvRecord(const char* function, intptr_t handle, int mode, const void* data, size_t size)
{
    std::lock_guard<std::mutex> guard(recorderMutex);
    const auto* bytes = static_cast<const BYTE*>(data);
    // The bytes are copied so that the caller's buffer need not outlive the call; null data gives
    // an empty record whatever the size.
    calls.push_back({function, handle, mode, bytes != nullptr ? std::vector<BYTE>(bytes, bytes + size) : std::vector<BYTE>()});
}

std::vector<PltQmvCall> PLT_TakeQmvCalls()
{
    std::lock_guard<std::mutex> guard(recorderMutex);
    std::vector<PltQmvCall> taken;
    taken.swap(calls);
    return taken;
}

void PLT_SetQmvAnswers(const PltQmvAnswers& set)
{
    std::lock_guard<std::mutex> guard(recorderMutex);
    answers = set;
}

PltQmvAnswers PLT_QmvAnswers()
{
    std::lock_guard<std::mutex> guard(recorderMutex);
    return answers;
}
