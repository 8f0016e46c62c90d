/*
 * Follows recorded ROP steps with candidates, where a candidate stands for one sequence of a
 * kind's step table. IMG_RopSequence_CreateAllOf makes those whose first row fits the first step,
 * AddStep moves a candidate along its rows, and Evaluate judges the drawings with the checks of
 * the last matched row. Once the kind's completion test succeeds, the stop command and a clone of
 * the reducer's working attribute are kept, and Emit can hand over to the kind's emitter. A
 * candidate registers with the steps it matches, so its spent flag and nulled step pointers decide
 * which steps it may still touch.
 */
#include "IMG_RopSequence.h"

#include <cstring>

#include "IMG_Command.h"
#include "IMG_CommandCheck.h"
#include "IMG_CommandConverter.h"
#include "IMG_CommandFilter.h"
#include "IMG_CommandSequence.h"
#include "IMG_DrawingAttribute.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "IMG_RopReducer.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_RopSequence";

bool samePair(const IMG_RopStepRow* row, int32_t kind, int32_t value)
{
    return row->ropKind == kind && row->ropValue == value;
}

// Goes on after a failed release and nulls both slots, so a second call finds nothing to release
// and makeChecks can fill the slots again.
int32_t releaseChecks(IMG_RopSequence* m)
{
    int32_t result = 0;
    for (IMG_CommandCheck*& check : m->checks) {
        if (check != nullptr && IMG_CommandCheck_Release(check) != 0)
            result = -1;
        check = nullptr;
    }
    return result;
}

// Also cleans up a candidate whose Init failed halfway, which is why it asks for no more than a
// context. A failed release or unregistration turns the result into -1, but the memory is freed
// all the same, so the pointer is dead after any call that passes the first test.
int32_t destroyMatcher(IMG_RopSequence* m)
{
    if (m == nullptr || m->context == nullptr)
        return -1;
    int32_t result = releaseChecks(m);
    // A spent candidate's steps may be gone already; it was unregistered when it was spent.
    if (m->spent == 0) {
        for (int32_t i = 0; i <= m->lastStep && i < IMG_ROPSEQ_MAX_STEPS; ++i) {
            if (m->matched[i].step != nullptr && IMG_CommandSequence_RemoveMatcher(m->matched[i].step, m) != 0)
                result = -1;
        }
    }
    if (m->snapshot != nullptr && IMG_DrawingAttribute_Destroy(m->snapshot) != 0)
        result = -1;
    MEM_Free(m->context->memoryManager, m);
    return result;
}

// Stands in when a kind has no shape masks, so makeCheck can call m->shapeMasks without testing
// the pointer.
const uint8_t* noShapeMasks(const IMG_RopSequence*, int32_t, int32_t)
{
    return nullptr;
}

// Builds the check in column index of the row. A null return means failure, and that includes an
// equality or shape check whose reference step cannot be resolved.
IMG_CommandCheck* makeCheck(IMG_RopSequence* m, const IMG_RopStepRow* row, int32_t index, IMG_CommandSequence* step)
{
    const IMG_RopRowCheck& spec = row->checks[index];
    IMG_CommandSequence* reference = nullptr;
    // The reference has to be an earlier step than the last one. With lastStep 1 only reference 0
    // qualifies; -1 means the check compares with nothing.
    if (spec.reference >= 0 && spec.reference < m->lastStep)
        reference = m->matched[spec.reference].step;
    switch (spec.type) {
    case IMG_ROW_CHECK_COLOR:
        return row->ropKind == 1 ? IMG_CommandCheckImageColor_Create(m->context, step, 0)
                                 : IMG_CommandCheckGraphicsColor_Create(m->context, step, 0);
    case IMG_ROW_CHECK_PATTERN:
        return IMG_CommandCheckGraphicsColor_Create(m->context, step, 1);
    case IMG_ROW_CHECK_EQUAL:
        return reference != nullptr ? IMG_CommandCheckEquality_Create(m->context, step, reference) : nullptr;
    case IMG_ROW_CHECK_SHAPE:
        if (reference == nullptr)
            return nullptr;
        return row->ropKind == 1 ? IMG_CommandCheckImageShapeEquality_Create(
                                       m->context, step, reference, m->shapeMasks(m, m->sequence, index))
                                 : IMG_CommandCheckGraphicsShapeEquality_Create(m->context, step, reference);
    case IMG_ROW_CHECK_NO_CLIP:
        return IMG_CommandCheckClipUsage_Create(m->context, step);
    default:
        return nullptr;
    }
}

// The checks of the row just matched by the last step; an equal check another candidate
// already holds is shared instead.
int32_t makeChecks(IMG_RopSequence* m)
{
    const IMG_RopMatchedStep& last = m->matched[m->lastStep];
    for (int32_t i = 0; i < 2; ++i) {
        if (last.row->checks[i].type == IMG_ROW_CHECK_NONE)
            continue;
        IMG_CommandCheck* own = makeCheck(m, last.row, i, last.step);
        if (own == nullptr)
            return -1;
        IMG_CommandCheck* shared = nullptr;
        // The check has to be built first, because the reducer looks for an equal one by comparing
        // with it.
        if (IMG_RopReducer_FindSharedCheck(m->reducer, own, &shared) != 0) {
            (void)IMG_CommandCheck_Release(own);
            return -1;
        }
        if (shared != nullptr) {
            // The slot takes the shared check and the one just built is released, so the candidate
            // holds one check per slot either way.
            if (IMG_CommandCheck_Assign(&m->checks[i], shared) != 0 || IMG_CommandCheck_Release(own) != 0)
                return -1;
        } else {
            m->checks[i] = own;
        }
    }
    return 0;
}

// The row a step of (kind, value) would match after the last matched step, or null.
const IMG_RopStepRow* nextRow(const IMG_RopSequence* m, int32_t kind, int32_t value)
{
    const IMG_RopStepRow* end = m->firstRow + m->rows;
    // The search starts behind the last matched row, so rows match in table order and none matches
    // twice. That also keeps lastStep below rows, and with it inside matched.
    for (const IMG_RopStepRow* row = m->matched[m->lastStep].row + 1; row < end; ++row) {
        if (samePair(row, kind, value))
            return row;
        // Optional rows may be passed over, but a required row that does not fit ends the search.
        if (row->required != 0)
            return nullptr;
    }
    return nullptr;
}

}  // namespace

// Tests the state that the other operations rely on. A null step is accepted in a spent or
// complete candidate, since ConsumeStep nulls the slots while the emitter runs.
bool IMG_RopSequence_IsValid(const IMG_RopSequence* m)
{
    if (m == nullptr || m->context == nullptr || m->reducer == nullptr || m->destroy == nullptr ||
        m->emit == nullptr || m->completionTest == nullptr || m->shapeMasks == nullptr || m->firstRow == nullptr)
        return false;
    if (m->rows < 1 || m->rows > IMG_ROPSEQ_MAX_STEPS || m->lastStep < 0 || m->lastStep > m->rows - 1)
        return false;
    for (int32_t i = 0; i <= m->lastStep; ++i) {
        // Consumed steps are gone only once the candidate emits.
        if (m->matched[i].row == nullptr || (m->matched[i].step == nullptr && m->spent == 0 && m->complete == 0))
            return false;
    }
    return true;
}

// Looks at the first row of each sequence, found at s * rows. With 2 rows and 4 sequences these
// are rows 0, 2, 4 and 6, so a ROP that occurs only as a second step starts nothing.
bool IMG_RopSequence_KindStarts(const IMG_RopSequenceKind* kind, int32_t ropKind, int32_t ropValue)
{
    for (int32_t s = 0; s < kind->sequences; ++s) {
        if (samePair(&kind->table[s * kind->rows], ropKind, ropValue))
            return true;
    }
    return false;
}

// Returns the number of candidates written to out, and 0 for bad arguments too. A sequence that
// fails is skipped and leaves no gap in out. In the two-step table a first step with 0x88 fits
// sequences 0 and 1, so two candidates follow the same step side by side.
int32_t IMG_RopSequence_CreateAllOf(const IMG_RopSequenceKind* kind, IMG_JobContext* context,
                                    IMG_RopReducer* reducer, IMG_CommandSequence* first, IMG_RopSequence** out,
                                    int32_t capacity)
{
    if (kind == nullptr || context == nullptr || context->memoryManager == nullptr || out == nullptr)
        return 0;
    int32_t made = 0;
    for (int32_t s = 0; s < kind->sequences && made < capacity; ++s) {
        auto* m = static_cast<IMG_RopSequence*>(MEM_Alloc(context->memoryManager, sizeof(IMG_RopSequence)));
        if (m == nullptr) {
            IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, kind->name, kUnit, __LINE__);
            continue;
        }
        // Init also refuses a sequence that begins with another ROP, so a failure here is ordinary
        // and is not reported.
        if (IMG_RopSequence_Init(m, context, kind, reducer, s, first) != 0) {
            (void)destroyMatcher(m);
            continue;
        }
        out[made++] = m;
    }
    return made;
}

// Sets the fields in an order that lets destroyMatcher undo a failure at any point: context and
// destroy come first, and spent drops to 0 only after the first step has accepted the
// registration. If makeChecks then fails, destroyMatcher sees spent 0 and unregisters the
// candidate.
int32_t IMG_RopSequence_Init(IMG_RopSequence* m, IMG_JobContext* context, const IMG_RopSequenceKind* kind,
                             IMG_RopReducer* reducer, int32_t sequence, IMG_CommandSequence* first)
{
    if (m == nullptr)
        return -1;
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    m->context = context;
    m->destroy = destroyMatcher;
    m->spent = 1;  // nothing registered yet
    if (kind == nullptr || !IMG_CommandSequence_IsValid(first) || sequence < 0 || sequence >= kind->sequences)
        return -1;
    const IMG_RopStepRow* row = &kind->table[sequence * kind->rows];
    if (!samePair(row, first->ropKind, first->ropValue))
        return -1;
    m->emit = kind->emit;
    m->completionTest = kind->completionTest;
    m->shapeMasks = kind->shapeMasks != nullptr ? kind->shapeMasks : noShapeMasks;
    m->kind = kind->kind;
    m->firstRow = row;
    m->rows = kind->rows;
    m->sequence = sequence;
    m->reducer = reducer;
    m->matched[0] = IMG_RopMatchedStep{row, first};
    if (IMG_CommandSequence_AddMatcher(first, m) != 0)
        return -1;
    m->spent = 0;
    return makeChecks(m);
}

// Offers the next recorded step. The return value tells of errors only; whether the step was taken
// is in status. A candidate that is already complete reports so and does not take the step.
int32_t IMG_RopSequence_AddStep(IMG_RopSequence* m, IMG_CommandSequence* step, IMG_RopStatus* status)
{
    if (!IMG_RopSequence_IsValid(m) || !IMG_CommandSequence_IsValid(step) || status == nullptr)
        return -1;
    // These checks belong to the previous step, and makeChecks needs empty slots for the new row.
    if (releaseChecks(m) != 0)
        return -1;
    bool complete = false;
    if (IMG_RopSequence_IsComplete(m, &complete) != 0)
        return -1;
    if (complete) {
        *status = IMG_RopStatus{IMG_ROPSEQ_COMPLETE, nullptr, nullptr};
        return 0;
    }
    // Tested after completion, so this rejects only an unfinished candidate whose last step drew
    // nothing.
    if (m->matched[m->lastStep].step->drawingCount == 0) {
        *status = IMG_RopStatus{IMG_ROPSEQ_REJECTED, "No Drawing Command", nullptr};
        return 0;
    }
    const IMG_RopStepRow* row = nextRow(m, step->ropKind, step->ropValue);
    if (row == nullptr) {
        *status = IMG_RopStatus{IMG_ROPSEQ_REJECTED, "Unsupported", nullptr};
        return 0;
    }
    // Registration comes before lastStep moves. If it fails, the step is not among the matched
    // ones and destroyMatcher will not try to unregister from it; if makeChecks fails later, the
    // step is there and gets unregistered.
    if (IMG_CommandSequence_AddMatcher(step, m) != 0)
        return -1;
    ++m->lastStep;
    m->matched[m->lastStep] = IMG_RopMatchedStep{row, step};
    if (makeChecks(m) != 0)
        return -1;
    *status = IMG_RopStatus{IMG_ROPSEQ_MATCHING, nullptr, nullptr};
    return 0;
}

// Judges the newest command of the last matched step with up to two checks, and the first one that
// fails settles the status.
int32_t IMG_RopSequence_Evaluate(IMG_RopSequence* m, IMG_RopStatus* status)
{
    if (!IMG_RopSequence_IsValid(m) || status == nullptr)
        return -1;
    if (m->complete != 0) {
        *status = IMG_RopStatus{IMG_ROPSEQ_COMPLETE, nullptr, nullptr};
        return 0;
    }
    for (IMG_CommandCheck* check : m->checks) {
        if (check == nullptr)
            continue;
        IMG_CheckResult result{};
        IMG_Command* newest = nullptr;
        if (IMG_CommandSequence_GetLastCommand(m->matched[m->lastStep].step, &newest) != 0)
            return -1;
        // A command the check cannot judge (graphics where an image is asked for) ends the
        // candidate, not the drawing: the reduction replays it unchanged.
        if (IMG_CommandCheck_Evaluate(check, &result) != 0) {
            *status = IMG_RopStatus{IMG_ROPSEQ_REJECTED, "Unsupported", newest};
            return 0;
        }
        if (result.passed == 0) {
            *status = IMG_RopStatus{IMG_ROPSEQ_REJECTED, result.message, result.command};
            return 0;
        }
    }
    bool complete = false;
    // Called for its effect: it records the stop command and the snapshot at this very command.
    // The status remains MATCHING because the command belongs to the idiom, and the next call to
    // Evaluate, AddStep or CheckAtEnd reports COMPLETE.
    if (IMG_RopSequence_IsComplete(m, &complete) != 0)
        return -1;
    *status = IMG_RopStatus{IMG_ROPSEQ_MATCHING, nullptr, nullptr};
    return 0;
}

// With no further step to come, a candidate that is still incomplete is rejected, even if
// everything so far matched.
int32_t IMG_RopSequence_CheckAtEnd(IMG_RopSequence* m, IMG_RopStatus* status)
{
    if (!IMG_RopSequence_IsValid(m) || status == nullptr)
        return -1;
    if (releaseChecks(m) != 0)
        return -1;
    bool complete = false;
    if (IMG_RopSequence_IsComplete(m, &complete) != 0)
        return -1;
    *status = complete ? IMG_RopStatus{IMG_ROPSEQ_COMPLETE, nullptr, nullptr}
                       : IMG_RopStatus{IMG_ROPSEQ_REJECTED, "Unsupported", nullptr};
    return 0;
}

// Completion latches: after the first success the kind's test is not asked again, so the stop
// command and snapshot stay those of that moment.
int32_t IMG_RopSequence_IsComplete(IMG_RopSequence* m, bool* complete)
{
    if (!IMG_RopSequence_IsValid(m) || complete == nullptr)
        return -1;
    if (m->complete != 0) {
        *complete = true;
        return 0;
    }
    bool done = false;
    if (m->completionTest(m, &done) != 0)
        return -1;
    if (done) {
        IMG_Command* stop = nullptr;
        if (IMG_CommandSequence_GetLastCommand(m->matched[m->lastStep].step, &stop) != 0)
            return -1;
        // The clone is taken before any field changes, so a failure here leaves the candidate
        // incomplete instead of complete without a snapshot. The candidate owns the clone until
        // Emit or destroyMatcher destroys it.
        IMG_DrawingAttribute* snapshot = IMG_DrawingAttribute_Clone(m->reducer->working);
        if (snapshot == nullptr)
            return -1;
        m->snapshot = snapshot;
        m->stopCommand = stop;
        m->complete = 1;
    }
    *complete = done;
    return 0;
}

// Works once per candidate, since the snapshot it demands is gone afterwards, whether the emitter
// succeeded or not.
int32_t IMG_RopSequence_Emit(IMG_RopSequence* m, IMG_CommandFilter* next)
{
    if (!IMG_RopSequence_IsValid(m) || next == nullptr || m->complete == 0 || m->spent != 0 ||
        m->snapshot == nullptr)
        return -1;
    // The checks were made on the matched steps, so they go before the emitter can consume one of
    // those.
    if (releaseChecks(m) != 0)
        return -1;
    int32_t result = m->emit(m, next);
    // Read after the emitter has run, because ConsumeStep may have nulled this slot. A surviving
    // last step gets the attribute of the completion point, from which its remaining commands go
    // on.
    IMG_CommandSequence* last = m->matched[m->lastStep].step;
    if (result == 0 && last != nullptr)
        result = IMG_CommandSequence_SetAttribute(last, m->snapshot);
    if (IMG_DrawingAttribute_Destroy(m->snapshot) != 0)
        result = -1;
    // Keeps destroyMatcher from destroying the snapshot a second time.
    m->snapshot = nullptr;
    return result;
}

// Lets each step still held mark its other candidates spent. A consumed step has a null slot and
// is passed over, so this call no longer reaches the candidates registered there.
int32_t IMG_RopSequence_MarkOthersSpent(IMG_RopSequence* m)
{
    if (!IMG_RopSequence_IsValid(m) || m->complete == 0)
        return -1;
    for (int32_t i = 0; i <= m->lastStep; ++i) {
        if (m->matched[i].step != nullptr && IMG_CommandSequence_MarkOthersSpent(m->matched[i].step, m) != 0)
            return -1;
    }
    return 0;
}

// Needs only a context, not a valid candidate. From here on destroyMatcher leaves the steps alone
// and Emit refuses.
int32_t IMG_RopSequence_MarkSpent(IMG_RopSequence* m)
{
    if (m == nullptr || m->context == nullptr)
        return -1;
    m->spent = 1;
    return 0;
}

int32_t IMG_RopSequence_IsSpent(const IMG_RopSequence* m, bool* spent)
{
    if (m == nullptr || m->context == nullptr || spent == nullptr)
        return -1;
    *spent = m->spent != 0;
    return 0;
}

IMG_CommandSequence* IMG_RopSequence_FindStep(const IMG_RopSequence* m, int32_t roleMask, int32_t n)
{
    if (m == nullptr || n < 1)
        return nullptr;
    // The role test comes before the countdown, so only rows with a wanted role count. A consumed
    // step still counts, because its row stays, and is returned as null.
    for (int32_t i = 0; i <= m->lastStep && i < IMG_ROPSEQ_MAX_STEPS; ++i) {
        if (m->matched[i].row != nullptr && (m->matched[i].row->role & roleMask) != 0 && --n == 0)
            return m->matched[i].step;
    }
    return nullptr;
}

const IMG_RopStepRow* IMG_RopSequence_FindRow(const IMG_RopSequence* m, const IMG_CommandSequence* step)
{
    if (m == nullptr || step == nullptr)
        return nullptr;
    for (int32_t i = 0; i <= m->lastStep && i < IMG_ROPSEQ_MAX_STEPS; ++i) {
        if (m->matched[i].step == step)
            return m->matched[i].row;
    }
    return nullptr;
}

int32_t IMG_RopSequence_ConsumeStep(IMG_RopSequence* m, IMG_CommandSequence* step)
{
    if (m == nullptr || step == nullptr)
        return -1;
    for (int32_t i = 0; i <= m->lastStep && i < IMG_ROPSEQ_MAX_STEPS; ++i) {
        if (m->matched[i].step == step) {
            // Cleared before the reducer removes the step, so the slot never points to a destroyed
            // one. The row and lastStep stay as they are.
            m->matched[i].step = nullptr;
            return IMG_RopReducer_RemoveStep(m->reducer, step);
        }
    }
    return -1;
}

int32_t IMG_RopSequence_ReplayStep(IMG_CommandSequence* step, IMG_CommandFilter* next, int32_t classMask,
                                   IMG_CommandConverter* converter, IMG_Command* stop)
{
    if (!IMG_CommandSequence_IsValid(step))
        return -1;
    IMG_DrawingAttribute* clone = IMG_DrawingAttribute_Clone(&step->attribute);
    if (clone == nullptr)
        return -1;
    const IMG_ReplayOptions options{classMask, 0, clone, converter, stop};
    int32_t result = IMG_CommandSequence_Replay(step, next, &options);
    // The clone is destroyed on failure as well, and a failed destroy spoils an otherwise good
    // result.
    if (IMG_DrawingAttribute_Destroy(clone) != 0)
        result = -1;
    return result;
}

// Having no converter at all is a success with a null head, which ReplayStep takes as a replay
// without conversion. If the append fails, out stays null.
int32_t IMG_RopSequence_Chain(IMG_CommandConverter* first, IMG_CommandConverter* second, IMG_CommandConverter** out)
{
    if (out == nullptr)
        return -1;
    *out = nullptr;
    IMG_CommandConverter* head = first != nullptr ? first : second;
    if (head == nullptr)
        return 0;
    if (first != nullptr && second != nullptr && IMG_CommandConverter_Append(first, second) != 0)
        return -1;
    *out = head;
    return 0;
}

int32_t IMG_RopSequence_DrawClipped(IMG_RopSequence* m, IMG_CommandFilter* next, IMG_CommandSequence* mask,
                                    int32_t maskMode, IMG_CommandSequence* shape, int32_t classMask,
                                    IMG_CommandConverter* chain)
{
    if (m == nullptr || next == nullptr)
        return -1;
    const bool keepMask = IMG_CommandSequence_ReplacesClip(shape);
    // The shape's own clip is set before SaveClip, so RestoreClip returns to that clip without the
    // mask.
    int32_t result = IMG_CommandSequence_ReplayState(shape, next, IMG_CMD_CLIP);
    if (result == 0)
        result = next->SaveClip(next);
    // Nothing has been saved yet on this path, so it must leave without RestoreClip. Every later
    // failure has to run through to the restore below.
    if (result != 0)
        return -1;
    result = IMG_CommandSequence_ReplayAsClip(mask, next, maskMode, keepMask ? 0 : 1, nullptr);
    if (result == 0)
        result = IMG_CommandSequence_ReplayState(shape, next, IMG_CMD_BRUSH | IMG_CMD_ATTRIBUTE);
    if (result == 0)
        result = IMG_RopSequence_ReplayStep(shape, next, classMask, chain, m->stopCommand);
    // The mask goes last, since the chain may hold a converter that was made from it.
    if (result == 0)
        result = IMG_RopSequence_ConsumeStep(m, mask);
    if (next->RestoreClip(next) != 0)
        result = -1;
    return result;
}
