/*
 * Answers attribute-text calls from one locked State, built with the fixed texts on first use.
 * PLT_AnswerJobAttrCall records the call and then copies out the text of its entry point, while
 * the other functions change or read the same State from a test's side.
 */
#include "JobAttrLibrary.h"

#include <cstring>
#include <mutex>

namespace {

constexpr int kEntries = static_cast<int>(PltJobAttrEntry::Count);
// Indexed by PltJobAttrEntry, so the order must follow the enum.
const char* const kFixedTexts[kEntries] = {"@NUPP=2UP", "@HSTA=192.0.2.10", "@JOWN=OWNER01", "@JOWN=USERHOST01",
                                           "@HSTN=HOSTNAME01"};

struct State {
    std::mutex mutex;
    std::string texts[kEntries];
    bool failing[kEntries] = {};
    std::vector<PltJobAttrCall> calls;
    State() { reset(); }
    void reset()
    {
        for (int i = 0; i < kEntries; ++i) {
            texts[i] = kFixedTexts[i];
            failing[i] = false;
        }
        calls.clear();
    }
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void PLT_ResetJobAttrLibrary()
{
    std::lock_guard<std::mutex> guard(state().mutex);
    state().reset();
}

void PLT_SetJobAttrText(PltJobAttrEntry entry, const std::string& text)
{
    std::lock_guard<std::mutex> guard(state().mutex);
    state().texts[static_cast<int>(entry)] = text;
}

void PLT_FailJobAttrEntry(PltJobAttrEntry entry, bool fail)
{
    std::lock_guard<std::mutex> guard(state().mutex);
    state().failing[static_cast<int>(entry)] = fail;
}

std::vector<PltJobAttrCall> PLT_JobAttrCalls()
{
    std::lock_guard<std::mutex> guard(state().mutex);
    return state().calls;
}

int PLT_AnswerJobAttrCall(const PltJobAttrCall& call, char* out, int* size)
{
    std::lock_guard<std::mutex> guard(state().mutex);
    State& s = state();
    // Recorded before the checks, so a call that is refused is still in the list.
    s.calls.push_back(call);
    const int i = static_cast<int>(call.entry);
    if (s.failing[i] || out == nullptr || size == nullptr || *size <= 0)
        return 0;
    const std::string& text = s.texts[i];
    // Leaves room for the terminator: the 9 characters of "@NUPP=2UP" fit whole in 10 bytes, while
    // a size of 5 copies 4 and puts the zero at out[4].
    const size_t n = text.size() < static_cast<size_t>(*size) ? text.size() : static_cast<size_t>(*size) - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    *size = static_cast<int>(n);
    return 1;
}
