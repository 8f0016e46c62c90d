/*
 * Keeps a process-wide list of phonebook calls under a mutex; taking swaps the list out, so a
 * record is handed over once.
 */
#include "PhonebookLog.h"

#include <mutex>

namespace {

std::mutex logMutex;
std::vector<PltPhonebookCall> calls;

} // namespace

void PLT_RecordPhonebookCall(const PltPhonebookCall& call)
{
    std::lock_guard<std::mutex> guard(logMutex);
    calls.push_back(call);
}

std::vector<PltPhonebookCall> PLT_TakePhonebookCalls()
{
    std::lock_guard<std::mutex> guard(logMutex);
    std::vector<PltPhonebookCall> taken;
    taken.swap(calls);
    return taken;
}
