/*
 * Holds back drawing commands while a group of matchers, the candidates, judges whether the steps
 * recorded so far can be replaced by less drawing. Create records step 0 and asks each factory for
 * candidates; after that SetRopMode opens further steps and AddCommand fills the open one. Both
 * calls prune the candidates that reject the run, then try to select one. A selected candidate is
 * emitted and the steps still held are replayed after it; when no candidate is left or the memory
 * share is used up, everything held is replayed. Steps, candidates and the working attribute are
 * shared through the reducer, and an empty slot means that the object is gone.
 */
#include "IMG_RopReducer.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "IMG_Command.h"
#include "IMG_CommandCheck.h"
#include "IMG_CommandSequence.h"
#include "IMG_DrawingAttribute.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "IMG_RopSequence.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_RopReducer";
constexpr char kSetRopModeLine[] = "%4d:%s No%d SetRopMode(%d %3d)\n";
constexpr char kDrawingLine[] = "%4d:%s No.%d DrawingCommand 0x%x step %d rop (%d %3d)\n";
constexpr char kNoMemory[] = "No Memory";
constexpr char kNoCandidate[] = "No Candidate";
// The state a replayed run starts from: brushes, attributes, clip and path.
constexpr int32_t kRestoreClasses = 79;
// Passed as the class set when a whole step is replayed, whereas the attribute sent ahead of a run
// is limited to kRestoreClasses.
constexpr int32_t kAllClasses = 255;
// One more than the number of candidate slots; makeCandidates destroys whatever does not fit.
constexpr int32_t kCreateAllRoom = 5;

using CreateAll = int32_t (*)(IMG_JobContext*, IMG_RopReducer*, IMG_CommandSequence*, IMG_RopSequence**, int32_t);
using IsStart = bool (*)(int32_t, int32_t);

// Longest idioms first: the order of the start tests and of the candidates.
constexpr IsStart kStarts[] = {IMG_RopSequence4Step_IsStart, IMG_RopSequence3Step_IsStart,
                               IMG_RopSequence2Step_IsStart, IMG_RopSequence1Step_IsStart,
                               IMG_RopSequence1StepNoDraw_IsStart};
// makeCandidates fills the lowest free slots in this order, so candidates of longer idioms get the
// lower slots. selectCandidate keeps the first of equals, which makes this order decide its ties.
constexpr CreateAll kCreateAll[] = {IMG_RopSequence4Step_CreateAll, IMG_RopSequence3Step_CreateAll,
                                    IMG_RopSequence2Step_CreateAll, IMG_RopSequence1Step_CreateAll,
                                    IMG_RopSequence1StepNoDraw_CreateAll};

// The range check on openStep protects the indexing done by the callers. It does not promise that
// the open step exists, since RemoveStep can empty that slot; functions that need the step test it
// separately.
bool isValid(const IMG_RopReducer* r)
{
    return r != nullptr && r->context != nullptr && r->context->memoryManager != nullptr && r->openStep >= 0 &&
           r->openStep < IMG_ROP_STEPS;
}

IMG_CommandSequence* openStep(const IMG_RopReducer* r)
{
    return r->steps[r->openStep];
}

// The slot is cleared before the destroy call, so a failing destroy cannot leave a pointer that
// would be destroyed a second time. An empty slot counts as success.
int32_t destroyCandidate(IMG_RopReducer* r, int32_t slot)
{
    IMG_RopSequence* c = r->candidates[slot];
    r->candidates[slot] = nullptr;
    return c != nullptr ? c->destroy(c) : 0;
}

// Goes on after a failure so that one bad candidate does not keep the others alive; the failure is
// still reported at the end.
int32_t destroyCandidates(IMG_RopReducer* r)
{
    int32_t result = 0;
    for (int32_t i = 0; i < IMG_ROP_CANDIDATES; ++i) {
        if (destroyCandidate(r, i) != 0)
            result = -1;
    }
    return result;
}

// Both pointers are nulled even on failure. cancel runs this and Destroy runs it again later, and
// the second pass must find nothing to do.
int32_t destroyAttributes(IMG_RopReducer* r)
{
    int32_t result = 0;
    for (IMG_DrawingAttribute** a : {&r->working, &r->start}) {
        if (*a != nullptr && IMG_DrawingAttribute_Destroy(*a) != 0)
            result = -1;
        *a = nullptr;
    }
    return result;
}

// An emptied slot is also how replayRuns knows that a step has been sent or removed.
int32_t destroyStep(IMG_RopReducer* r, int32_t slot)
{
    IMG_CommandSequence* step = r->steps[slot];
    r->steps[slot] = nullptr;
    return step != nullptr ? IMG_CommandSequence_Destroy(step) : 0;
}

bool anyCandidate(const IMG_RopReducer* r)
{
    for (const IMG_RopSequence* c : r->candidates) {
        if (c != nullptr)
            return true;
    }
    return false;
}

// One summary line: steps first to last with their ROPs, command counts and bytes.
void logSteps(const IMG_RopReducer* r, const IMG_StepStats* stats, int32_t count, const char* what, bool ok)
{
    // snprintf returns the length the text would have had, so used can pass the size of the
    // buffer. With used at 500, a text of 20 characters stores 11 and a terminator, used becomes
    // 520, and each later put does nothing. The line is cut short but stays terminated.
    char line[512];
    size_t used = 0;
    auto put = [&](const char* format, auto... values) {
        if (used < sizeof line) {
            int n;
            // Text without values is printed through "%s" rather than taken as a format itself.
            if constexpr (sizeof...(values) == 0)
                n = std::snprintf(line + used, sizeof line - used, "%s", format);
            else
                n = std::snprintf(line + used, sizeof line - used, format, values...);
            if (n > 0)
                used += static_cast<size_t>(n);
        }
    };
    put("%4d:%dStep %s ", r->filterNumber, count, what);
    put("(");
    for (int32_t i = 0; i < count; ++i)
        put("%s%s %3d", i != 0 ? " - " : "", stats[i].ropKind == 1 ? "R3" : "R2", stats[i].ropValue);
    put(") (");
    for (int32_t i = 0; i < count; ++i)
        put("%6d ", stats[i].commands);
    put(") (");
    for (int32_t i = 0; i < count; ++i)
        put("%8d ", stats[i].bytes);
    put(") -> %s\n", ok ? "OK" : "NG");
    IMG_ReportError(r->context, "%s", line);
}

// The ROP and drawing count come from the open step, not from the command; zeros are printed when
// that slot is empty.
void logDrawing(const IMG_RopReducer* r, const char* reason, uint16_t code)
{
    const IMG_CommandSequence* step = openStep(r);
    IMG_ReportError(r->context, kDrawingLine, r->filterNumber, reason, step != nullptr ? step->drawingCount : 0,
                    static_cast<unsigned>(code), r->openStep, step != nullptr ? step->ropKind : 0,
                    step != nullptr ? step->ropValue : 0);
}

// Sends steps first to last as one run and destroys each after sending it. A missing step or
// failed statistics give -1 before anything has been sent. After a later failure the loop stops,
// and the steps not reached stay in their slots until Destroy.
int32_t replaySteps(IMG_RopReducer* r, int32_t first, int32_t last, IMG_CommandFilter* next)
{
    // Statistics are collected up front because the steps no longer exist when the summary is
    // logged. They are stored from index 0: for steps 2 to 3 they go to entries 0 and 1.
    IMG_StepStats stats[IMG_ROP_STEPS]{};
    for (int32_t i = first; i <= last; ++i) {
        if (r->steps[i] == nullptr || IMG_CommandSequence_GetStats(r->steps[i], &stats[i - first]) != 0)
            return -1;
    }
    // The commands before this run may have been replaced or removed, so the state its first step
    // relies on must be sent before its commands.
    int32_t result = IMG_DrawingAttribute_Replay(&r->steps[first]->attribute, kRestoreClasses, next);
    const IMG_ReplayOptions options{kAllClasses, 0, nullptr, nullptr, nullptr};
    for (int32_t i = first; i <= last && result == 0; ++i) {
        result = IMG_CommandSequence_Replay(r->steps[i], next, &options);
        if (destroyStep(r, i) != 0)
            result = -1;
    }
    logSteps(r, stats, last - first + 1, "Cancelled", result == 0);
    return result;
}

// Each run of steps still held, in order; onRun is told of each run before it is replayed.
template <typename OnRun>
int32_t replayRuns(IMG_RopReducer* r, IMG_CommandFilter* next, OnRun onRun)
{
    for (int32_t i = 0; i <= r->openStep; ++i) {
        if (r->steps[i] == nullptr)
            continue;
        // Extends the run to the last neighbour still held. With openStep 3 and slot 2 empty, the
        // runs are 0 to 1 and 3 to 3, and each gets its own restored state.
        int32_t j = i;
        while (j < r->openStep && r->steps[j + 1] != nullptr)
            ++j;
        onRun(i, j);
        if (replaySteps(r, i, j, next) != 0)
            return -1;
        i = j;
    }
    return 0;
}

// Candidates go before the steps, because their matched entries point at steps that the replay
// destroys. Every part is attempted even after a failure, so held drawing is still sent when a
// destroy fails.
int32_t cancel(IMG_RopReducer* r, IMG_CommandFilter* next)
{
    int32_t result = destroyAttributes(r);
    if (destroyCandidates(r) != 0)
        result = -1;
    if (replayRuns(r, next, [](int32_t, int32_t) {}) != 0)
        result = -1;
    return result;
}

// The outcome is written before the work, so it reads REPLAYED even when the result is -1.
int32_t replayAll(IMG_RopReducer* r, IMG_CommandFilter* next, int32_t* outcome)
{
    *outcome = IMG_ROP_REPLAYED;
    return cancel(r, next);
}

int32_t dropSpent(IMG_RopReducer* r)
{
    int32_t result = 0;
    for (int32_t i = 0; i < IMG_ROP_CANDIDATES; ++i) {
        bool spent = false;
        if (r->candidates[i] != nullptr && IMG_RopSequence_IsSpent(r->candidates[i], &spent) == 0 && spent &&
            destroyCandidate(r, i) != 0)
            result = -1;
    }
    return result;
}

// The candidate to emit: the complete one with the furthest step, when it is also the first
// with the most rows; otherwise a longer idiom may still come and none is chosen.
int32_t selectCandidate(IMG_RopReducer* r, IMG_RopSequence** chosen)
{
    *chosen = nullptr;
    IMG_RopSequence* longest = nullptr;
    IMG_RopSequence* furthest = nullptr;
    for (IMG_RopSequence* c : r->candidates) {
        if (c == nullptr)
            continue;
        // Rows are compared for every candidate, complete or not, because an unfinished longer one
        // must be able to hold back a shorter one. If a 4-row candidate is unfinished and a 2-row
        // one is complete, longest is the first and furthest the second, so none is chosen. Once
        // the 4-row candidate is destroyed, both point at the 2-row one and it is chosen.
        if (longest == nullptr || c->rows > longest->rows)
            longest = c;
        bool complete = false;
        if (IMG_RopSequence_IsComplete(c, &complete) != 0)
            return -1;
        if (complete && (furthest == nullptr || c->lastStep > furthest->lastStep))
            furthest = c;
    }
    if (furthest != nullptr && furthest == longest)
        *chosen = furthest;
    return 0;
}

// Sends the replacement, then the steps it did not use up. Spent marks do nothing by themselves:
// each marking call is followed by dropSpent, which destroys the marked candidates. chosen must
// not be used after the second dropSpent, as it may be gone.
int32_t emitReduced(IMG_RopReducer* r, IMG_RopSequence* chosen, IMG_CommandFilter* next)
{
    // Taken before any candidate is dropped or emitted, so the log line needs no step afterwards.
    // Entries without a step are skipped and the rest packed: matches at 0, 1 and 3 fill stats 0
    // to 2.
    IMG_StepStats stats[IMG_ROP_STEPS]{};
    int32_t count = 0;
    for (int32_t i = 0; i <= chosen->lastStep; ++i) {
        if (chosen->matched[i].step != nullptr &&
            IMG_CommandSequence_GetStats(chosen->matched[i].step, &stats[count++]) != 0)
            return -1;
    }
    if (IMG_RopSequence_MarkOthersSpent(chosen) != 0 || dropSpent(r) != 0)
        return -1;
    const int32_t emitted = IMG_RopSequence_Emit(chosen, next);
    logSteps(r, stats, count, "Reduced  ", emitted == 0);
    if (emitted != 0)
        return -1;
    if (IMG_RopSequence_MarkSpent(chosen) != 0 || dropSpent(r) != 0)
        return -1;
    // Remaining steps follow the replacement in their recorded order, and each run is logged by
    // its zero-based slots before it is sent.
    return replayRuns(r, next, [r](int32_t i, int32_t j) {
        IMG_ReportError(r->context, "%4d:Remained Steps %d - %d\n", r->filterNumber, i, j);
    });
}

// Selects and emits; outcome REDUCED when something was sent, else CONTINUE.
int32_t selectAndEmit(IMG_RopReducer* r, IMG_CommandFilter* next, int32_t* outcome)
{
    IMG_RopSequence* chosen = nullptr;
    if (selectCandidate(r, &chosen) != 0)
        return -1;
    if (chosen == nullptr) {
        *outcome = IMG_ROP_CONTINUE;
        return 0;
    }
    *outcome = IMG_ROP_REDUCED;
    return emitReduced(r, chosen, next);
}

// End's close, prune and select: the reduction ends here either way.
int32_t finish(IMG_RopReducer* r, IMG_CommandFilter* next, int32_t* outcome)
{
    // The open step is closed before the candidates are asked for their verdict at the end, just
    // as SetRopMode closes a step before it adds the next.
    if (IMG_CommandSequence_Close(openStep(r)) != 0)
        return -1;
    for (int32_t i = 0; i < IMG_ROP_CANDIDATES; ++i) {
        IMG_RopStatus status{};
        if (r->candidates[i] == nullptr)
            continue;
        if (IMG_RopSequence_CheckAtEnd(r->candidates[i], &status) != 0)
            return -1;
        if (status.status == IMG_ROPSEQ_REJECTED && destroyCandidate(r, i) != 0)
            return -1;
    }
    IMG_RopSequence* chosen = nullptr;
    if (selectCandidate(r, &chosen) != 0)
        return -1;
    // No more commands will come, so waiting is no option here: where selectAndEmit would answer
    // CONTINUE, the held steps are replayed.
    if (chosen == nullptr)
        return replayAll(r, next, outcome);
    *outcome = IMG_ROP_REDUCED;
    return emitReduced(r, chosen, next);
}

// Needs steps[0] to exist, as every factory is given it. A count of zero or less adds nothing and
// the next factory is tried. If a factory returns two and one slot is free, the first is placed,
// the second destroyed and -1 returned; those already placed are left for Destroy. Ending with no
// candidate at all is also a failure, since nothing could follow the run.
int32_t makeCandidates(IMG_RopReducer* r)
{
    for (CreateAll createAll : kCreateAll) {
        IMG_RopSequence* made[kCreateAllRoom] = {};
        const int32_t count = createAll(r->context, r, r->steps[0], made, kCreateAllRoom);
        int32_t placed = 0;
        for (int32_t slot = 0; slot < IMG_ROP_CANDIDATES && placed < count; ++slot) {
            if (r->candidates[slot] == nullptr)
                r->candidates[slot] = made[placed++];
        }
        if (placed < count) {
            for (int32_t i = placed; i < count; ++i)
                (void)made[i]->destroy(made[i]);
            return -1;
        }
    }
    return anyCandidate(r) ? 0 : -1;
}

}  // namespace

// Tells whether a ROP can open a run: one matching idiom is enough.
bool IMG_RopReducer_IsSequenceStart(int32_t kind, int32_t value)
{
    for (IsStart starts : kStarts) {
        if (starts(kind, value))
            return true;
    }
    return false;
}

IMG_RopReducer* IMG_RopReducer_Create(IMG_JobContext* context, IMG_DrawingAttribute* start, int32_t filterNumber,
                                      int32_t kind, int32_t value)
{
    if (context == nullptr || context->memoryManager == nullptr) {
        if (start != nullptr)
            (void)IMG_DrawingAttribute_Destroy(start);
        return nullptr;
    }
    auto* r = static_cast<IMG_RopReducer*>(MEM_Alloc(context->memoryManager, sizeof(IMG_RopReducer)));
    if (r == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_RopReducer", kUnit, __LINE__);
        if (start != nullptr)
            (void)IMG_DrawingAttribute_Destroy(start);
        return nullptr;
    }
    // Zeroing sets openStep to 0 and empties all slots, which lets Destroy work on a reducer that
    // is only partly built.
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    r->context = context;
    r->filterNumber = filterNumber;
    r->start = start;
    // start is stored before anything can fail, so the single Destroy below releases it too.
    // Recording changes the clone, while start keeps the state handed over.
    bool made = start != nullptr && (r->working = IMG_DrawingAttribute_Clone(start)) != nullptr;
    if (made)
        made = (r->steps[0] = IMG_CommandSequence_Create(context, kind, value, r->working)) != nullptr;
    if (made)
        made = makeCandidates(r) == 0;
    if (!made) {
        (void)IMG_RopReducer_Destroy(r);
        return nullptr;
    }
    return r;
}

// Closes the open step and opens the next from the working attribute, that is, the state after all
// recorded commands. The outcome may be unwritten when -1 is returned, so the caller should test
// the result first.
int32_t IMG_RopReducer_SetRopMode(IMG_RopReducer* r, int32_t kind, int32_t value, IMG_CommandFilter* next,
                                  int32_t* outcome)
{
    if (!isValid(r) || next == nullptr || outcome == nullptr || openStep(r) == nullptr)
        return -1;
    // No fifth step: the four recorded ones end the reduction, and the filter takes the new
    // ROP as from idle.
    if (r->openStep == IMG_ROP_STEPS - 1)
        return finish(r, next, outcome);
    if (IMG_CommandSequence_Close(openStep(r)) != 0)
        return -1;
    const int32_t index = r->openStep + 1;
    IMG_CommandSequence* step = IMG_CommandSequence_Create(r->context, kind, value, r->working);
    if (step == nullptr) {
        // Replay what is held without moving onto the empty slot; the filter sends the ROP.
        IMG_ReportError(r->context, kSetRopModeLine, r->filterNumber, kNoMemory, index + 1, kind, value);
        return replayAll(r, next, outcome);
    }
    // Advanced only once the step exists, because openStep is used as an index and an empty open
    // slot makes later calls fail.
    r->openStep = index;
    r->steps[index] = step;
    for (int32_t i = 0; i < IMG_ROP_CANDIDATES; ++i) {
        if (r->candidates[i] == nullptr)
            continue;
        // Each candidate judges the new ROP by itself, and one rejection removes only that
        // candidate. The log counts steps from 1, hence index + 1.
        IMG_RopStatus status{};
        if (IMG_RopSequence_AddStep(r->candidates[i], step, &status) != 0)
            return -1;
        if (status.status == IMG_ROPSEQ_REJECTED) {
            IMG_ReportError(r->context, kSetRopModeLine, r->filterNumber, status.message, index + 1, kind, value);
            if (destroyCandidate(r, i) != 0)
                return -1;
        }
    }
    if (!anyCandidate(r))
        return replayAll(r, next, outcome);
    return selectAndEmit(r, next, outcome);
}

int32_t IMG_RopReducer_AddCommand(IMG_RopReducer* r, IMG_Command* command, IMG_CommandFilter* next,
                                  int32_t* outcome)
{
    if (!isValid(r) || !IMG_Command_IsValid(command) || next == nullptr || outcome == nullptr ||
        openStep(r) == nullptr) {
        if (IMG_Command_IsValid(command))
            (void)IMG_Command_Release(command);
        return -1;
    }
    // Read now because the command belongs to the step after a successful add, and the log lines
    // below still need its code.
    const uint16_t code = command->code;
    if (IMG_CommandSequence_AddCommand(openStep(r), command, r->working) != 0) {
        logDrawing(r, kNoMemory, code);
        // The command did not get into the step, so replaying the held steps does not send it. It
        // is sent separately and last to keep the drawing order, then released here.
        int32_t result = replayAll(r, next, outcome);
        if (command->replay(command, next, 1) != 0)
            result = -1;
        if (IMG_Command_Release(command) != 0)
            result = -1;
        return result;
    }
    // Checked after the add, so the new command is already in the step and replayAll sends it with
    // the others.
    int64_t held = 0;
    for (int32_t i = 0; i <= r->openStep; ++i)
        held += IMG_CommandSequence_BudgetBytes(r->steps[i]);
    // The product is truncated: a heap size of 16777216 gives a limit of 6249512. Holding exactly
    // the limit already ends the recording.
    const auto limit = static_cast<int32_t>(static_cast<double>(MEM_GetListHeapSize(r->context->memoryManager)) *
                                            IMG_ROP_BUDGET_SHARE);
    const char* reason = kNoMemory;
    if (held < limit) {
        for (int32_t i = 0; i < IMG_ROP_CANDIDATES; ++i) {
            if (r->candidates[i] == nullptr)
                continue;
            IMG_RopStatus status{};
            if (IMG_RopSequence_Evaluate(r->candidates[i], &status) != 0)
                return -1;
            if (status.status == IMG_ROPSEQ_REJECTED) {
                // Logs the command the candidate objected to when it names one, which may be an
                // earlier command than the one just added.
                logDrawing(r, status.message, status.command != nullptr ? status.command->code : code);
                if (destroyCandidate(r, i) != 0)
                    return -1;
            }
        }
        // Selection is tried after each command, so a replacement can be sent without waiting for
        // the next SetRopMode or for End.
        if (anyCandidate(r))
            return selectAndEmit(r, next, outcome);
        reason = kNoCandidate;
    }
    logDrawing(r, reason, code);
    return replayAll(r, next, outcome);
}

// Sends everything still held, reduced or unchanged. Which of the two happened is not passed on;
// the caller sees only success or failure.
int32_t IMG_RopReducer_End(IMG_RopReducer* r, IMG_CommandFilter* next)
{
    if (!isValid(r) || next == nullptr || openStep(r) == nullptr)
        return -1;
    int32_t outcome = IMG_ROP_CONTINUE;
    return finish(r, next, &outcome);
}

// Does not ask for an open step, since the replay skips empty slots.
int32_t IMG_RopReducer_Cancel(IMG_RopReducer* r, IMG_CommandFilter* next)
{
    if (!isValid(r) || next == nullptr)
        return -1;
    return cancel(r, next);
}

// Discards steps that are still held without sending them, so End or Cancel must come first if
// their drawing is wanted. It checks only what it needs to free memory and visits all slots,
// whatever openStep says.
int32_t IMG_RopReducer_Destroy(IMG_RopReducer* r)
{
    if (r == nullptr || r->context == nullptr || r->context->memoryManager == nullptr)
        return -1;
    int32_t result = destroyAttributes(r);
    if (destroyCandidates(r) != 0)
        result = -1;
    for (int32_t i = 0; i < IMG_ROP_STEPS; ++i) {
        if (destroyStep(r, i) != 0)
            result = -1;
    }
    MEM_Free(r->context->memoryManager, r);
    return result;
}

// Finds the step by its address and destroys it, so the caller's pointer is dead afterwards; an
// unknown step gives -1. The gap splits later replays into separate runs. If the open step itself
// is removed, SetRopMode, AddCommand and End answer -1.
int32_t IMG_RopReducer_RemoveStep(IMG_RopReducer* r, IMG_CommandSequence* step)
{
    if (!isValid(r) || step == nullptr)
        return -1;
    for (int32_t i = 0; i <= r->openStep; ++i) {
        if (r->steps[i] == step)
            return destroyStep(r, i);
    }
    return -1;
}

// Looks for an equal check in another place, so finding none is a success with found null. Only
// candidates already in their slots are searched: while makeCandidates runs a factory, those of
// earlier factories are seen but not those the same call is making.
int32_t IMG_RopReducer_FindSharedCheck(const IMG_RopReducer* r, const IMG_CommandCheck* check,
                                       IMG_CommandCheck** found)
{
    if (!isValid(r) || check == nullptr || found == nullptr)
        return -1;
    *found = nullptr;
    for (const IMG_RopSequence* c : r->candidates) {
        if (c == nullptr)
            continue;
        for (IMG_CommandCheck* other : c->checks) {
            // The check asked about may itself be in a slot and would always match, so it is
            // skipped by address.
            if (other == nullptr || other == check)
                continue;
            bool equal = false;
            if (other->compare(other, check, &equal) != 0)
                return -1;
            if (equal) {
                *found = other;
                return 0;
            }
        }
    }
    return 0;
}
