/*
 * Plays the part of an external colour engine and records how it was used. A call takes the next
 * queued answer of its entry point, or else the standing default, and is logged with the answer
 * actually given. Calls other than Load also have their handle and, where pixels are involved,
 * their image checked, and a bad one turns the answer into -1. Answers, queues, log and live
 * handles form one state under one mutex, which is scripted before the calls and read out
 * afterwards.
 */
#include "ColourEngine.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <set>

const char* const PLT_RUQ_ENTRY_NAMES[static_cast<int>(PltRuqEntry::Count)] = {
    "RUQ_LoadRUQ32",         "RUQ_FreeRUQ32",     "RUQ_CreateParam_Begin32", "RUQ_CreateParam32",
    "RUQ_CreateParam_End32", "RUQ_DeleteParam32", "RUQ_ColorConvert32"};

namespace {

constexpr int kEntries = static_cast<int>(PltRuqEntry::Count);
// Images the stand-in takes: what the front end sends is at most 65535 pixels either way.
constexpr LONG kLargestSide = 65535;

struct State {
    std::mutex mutex;
    PltRuqAnswers answers;
    std::deque<int> queued[kEntries];
    std::vector<PltRuqCall> calls;
    // A multiset because Load gives the same handle again unless told otherwise: two loads of
    // 0x52A1 count as two live handles and need two frees.
    std::multiset<DWORD> live;
};

State& state()
{
    static State s;
    return s;
}

int defaultAnswer(const PltRuqAnswers& a, PltRuqEntry entry)
{
    switch (entry) {
    case PltRuqEntry::Load:
        return static_cast<int>(a.handle);
    case PltRuqEntry::Free:
        return a.free;
    case PltRuqEntry::Begin:
        return a.begin;
    case PltRuqEntry::CreateParam:
        return a.createParam;
    case PltRuqEntry::End:
        return a.end;
    case PltRuqEntry::DeleteParam:
        return a.deleteParam;
    default:
        return a.convert;
    }
}

// The scripted answer of the entry point's next call; the caller holds the lock.
int nextAnswer(State& s, PltRuqEntry entry)
{
    auto& queue = s.queued[static_cast<int>(entry)];
    if (queue.empty())
        return defaultAnswer(s.answers, entry);
    const int value = queue.front();
    queue.pop_front();
    return value;
}

bool takesPixels(PltRuqEntry entry)
{
    return entry == PltRuqEntry::CreateParam || entry == PltRuqEntry::Convert;
}

}  // namespace

void PLT_ResetColourEngine()
{
    std::lock_guard<std::mutex> guard(state().mutex);
    State& s = state();
    s.answers = PltRuqAnswers{};
    for (auto& queue : s.queued)
        queue.clear();
    s.calls.clear();
    s.live.clear();
}

void PLT_SetColourEngineAnswers(const PltRuqAnswers& answers)
{
    std::lock_guard<std::mutex> guard(state().mutex);
    state().answers = answers;
}

void PLT_QueueColourEngineAnswer(PltRuqEntry entry, int value)
{
    std::lock_guard<std::mutex> guard(state().mutex);
    state().queued[static_cast<int>(entry)].push_back(value);
}

std::vector<PltRuqCall> PLT_TakeColourEngineCalls()
{
    std::lock_guard<std::mutex> guard(state().mutex);
    std::vector<PltRuqCall> taken;
    // Moves the log out without copying and leaves it empty, so each call is handed out once.
    taken.swap(state().calls);
    return taken;
}

int PLT_ColourEngineLiveHandles()
{
    std::lock_guard<std::mutex> guard(state().mutex);
    return static_cast<int>(state().live.size());
}

DWORD PLT_RuqLoad(LPCWSTR dataPath)
{
    // Running out of memory becomes an ordinary refusal, so that failure does not reach the caller
    // as an exception.
    try {
        std::lock_guard<std::mutex> guard(state().mutex);
        State& s = state();
        const auto handle = static_cast<DWORD>(nextAnswer(s, PltRuqEntry::Load));
        PltRuqCall call{PltRuqEntry::Load, handle, dataPath != nullptr ? std::u16string(dataPath) : u"", 0, 0, 0, {},
                        static_cast<int>(handle)};
        s.calls.push_back(std::move(call));
        if (handle != 0)
            s.live.insert(handle);
        return handle;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int PLT_RuqCall(PltRuqEntry entry, DWORD handle, int mode, const BYTE* pixels, BYTE* output, LONG width, LONG height)
{
    try {
        std::lock_guard<std::mutex> guard(state().mutex);
        State& s = state();
        PltRuqCall call{entry, handle, u"", mode, width, height, {}, 0};
        const bool sized = width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide;
        // Three bytes a pixel without row padding: 2 x 2 gives 12. An image out of range counts as
        // 0 bytes and is never read.
        const size_t bytes = sized ? 3 * static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
        if (takesPixels(entry) && sized && pixels != nullptr)
            call.pixels.assign(pixels, pixels + bytes);
        // Taken before the checks, so a queued answer is used up even by a call that ends in -1.
        int answer = nextAnswer(s, entry);
        const bool known = s.live.count(handle) != 0;
        const bool badImage = takesPixels(entry) && (!sized || pixels == nullptr ||
                                                     (entry == PltRuqEntry::Convert && output == nullptr));
        if (!known || badImage)
            answer = -1;
        if (answer == 0 && entry == PltRuqEntry::Convert)
            for (size_t i = 0; i < bytes; ++i)
                output[i] = static_cast<BYTE>(pixels[i] ^ s.answers.convertXor);
        // Erasing by value would drop every equal handle; erasing the found position drops one.
        // The handle goes even when Free was told to answer an error.
        if (known && entry == PltRuqEntry::Free)
            s.live.erase(s.live.find(handle));
        call.answer = answer;
        s.calls.push_back(std::move(call));
        return answer;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
