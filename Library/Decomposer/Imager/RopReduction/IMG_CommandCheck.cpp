/*
 * Builds, runs, compares and frees the checks that judge the commands of a step. Evaluate moves
 * the check's own cursor, hands the command found there to the single or pair routine, and that
 * routine calls the kind's test only for graphics and image commands. The answer is stored in the
 * check, so everyone holding a reference to it sees the same cursor and the same cached answer.
 * Checks are created with one reference, and the Release that drops the last one finishes the
 * cursors and frees the memory.
 */
#include "IMG_CommandCheck.h"

#include <cstring>

#include "IMG_Command.h"
#include "IMG_CommandSequence.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_CommandCheck";
constexpr int32_t kAnyClass = 255;
// Must name the same classes as isDrawing: the own step is filtered by one and the reference step
// by the other, and the pairing holds only while both agree.
constexpr int32_t kDrawingClasses = IMG_CMD_GRAPHICS | IMG_CMD_IMAGE;

bool isDrawing(const IMG_Command* command)
{
    return command->commandClass == IMG_CMD_GRAPHICS || command->commandClass == IMG_CMD_IMAGE;
}

// Equal evaluators on either side; a cursor that has moved compares unequal.
bool sameCursor(const IMG_CommandEvaluator& a, const IMG_CommandEvaluator& b)
{
    bool equal = false;
    return IMG_CommandEvaluator_Equal(&a, &b, &equal) == 0 && equal;
}

// The type and compare function are tested first, so the short circuit keeps patternFlag from
// being read through a cast to the wrong struct. A difference is reported through equal with
// result 0; -1 means bad arguments.
int32_t compareSingle(const IMG_CommandCheck* check, const IMG_CommandCheck* other, bool* equal)
{
    if (!IMG_CommandCheck_IsValid(check) || !IMG_CommandCheck_IsValid(other) || equal == nullptr)
        return -1;
    const auto* a = reinterpret_cast<const IMG_CommandCheckSingle*>(check);
    const auto* b = reinterpret_cast<const IMG_CommandCheckSingle*>(other);
    *equal = check->type == other->type && check->compare == other->compare && a->patternFlag == b->patternFlag &&
             sameCursor(check->own, other->own);
    return 0;
}

int32_t comparePair(const IMG_CommandCheck* check, const IMG_CommandCheck* other, bool* equal)
{
    if (!IMG_CommandCheck_IsValid(check) || !IMG_CommandCheck_IsValid(other) || equal == nullptr)
        return -1;
    const auto* a = reinterpret_cast<const IMG_CommandCheckPair*>(check);
    const auto* b = reinterpret_cast<const IMG_CommandCheckPair*>(other);
    // Image shape checks with other pixel-class masks give other answers: never the same.
    *equal = check->type == other->type && check->compare == other->compare &&
             std::memcmp(a->masks, b->masks, sizeof a->masks) == 0 && sameCursor(check->own, other->own) &&
             sameCursor(a->reference, b->reference);
    return 0;
}

// State commands pass without reaching the test, which therefore only ever sees a drawing and gets
// null as its reference.
int32_t evaluateSingle(IMG_CommandCheck* check, IMG_Command* command, IMG_CheckResult* result)
{
    if (!isDrawing(command))
        return IMG_CommandCheck_Pass(command, result);
    return check->test(check, command, nullptr, result);
}

int32_t evaluatePair(IMG_CommandCheck* check, IMG_Command* command, IMG_CheckResult* result)
{
    auto* pair = reinterpret_cast<IMG_CommandCheckPair*>(check);
    IMG_Command* picked = nullptr;
    if (pair->pick(pair, command, &picked) != 0 || picked == nullptr)
        return -1;
    // Returns before the reference cursor moves. With matrix, image, clip, path in the own step,
    // the reference advances twice, so the path meets the reference's second drawing.
    if (!isDrawing(picked))
        return IMG_CommandCheck_Pass(picked, result);
    IMG_Command* reference = nullptr;
    if (IMG_CommandEvaluator_Advance(&pair->reference, kDrawingClasses) != 0 ||
        IMG_CommandEvaluator_Current(&pair->reference, &reference) != 0)
        return -1;
    return check->test(check, picked, reference, result);
}

int32_t destroyCheck(IMG_CommandCheck* check)
{
    int32_t result = IMG_CommandEvaluator_Finish(&check->own);
    // The evaluate pointer tells the two kinds apart; a single check has no reference cursor to
    // finish. A failed finish changes the result, but the memory is still freed.
    if (check->evaluate == evaluatePair &&
        IMG_CommandEvaluator_Finish(&reinterpret_cast<IMG_CommandCheckPair*>(check)->reference) != 0)
        result = -1;
    MEM_Free(check->context->memoryManager, check);
    return result;
}

// Sets up the part both kinds share; bytes is the size of the whole derived struct, whose head
// comes first. The compare and evaluate pointers stay null, so the check is not valid until the
// caller fills them in.
IMG_CommandCheck* newCheck(IMG_JobContext* context, IMG_CommandSequence* step, uint32_t bytes, const char* typeName,
                           int32_t type, int32_t (*test)(IMG_CommandCheck*, IMG_Command*, IMG_Command*,
                                                         IMG_CheckResult*))
{
    if (context == nullptr || context->memoryManager == nullptr || !IMG_CommandSequence_IsValid(step) ||
        test == nullptr)
        return nullptr;
    auto* check = static_cast<IMG_CommandCheck*>(MEM_Alloc(context->memoryManager, bytes));
    if (check == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, typeName, kUnit, __LINE__);
        return nullptr;
    }
    std::memset(static_cast<void*>(check), 0, bytes);
    if (IMG_CommandEvaluator_Init(&check->own, context, step) != 0) {
        MEM_Free(context->memoryManager, check);
        return nullptr;
    }
    check->destroy = destroyCheck;
    check->context = context;
    // A null command marks the cache as empty.
    check->cached = IMG_CheckResult{1, nullptr, nullptr};
    check->type = type;
    check->references = 1;
    check->test = test;
    return check;
}

}  // namespace

bool IMG_CommandCheck_IsValid(const IMG_CommandCheck* check)
{
    return check != nullptr && check->context != nullptr && check->compare != nullptr && check->destroy != nullptr &&
           check->evaluate != nullptr && check->test != nullptr && check->references > 0;
}

IMG_CommandCheckSingle* IMG_CommandCheck_NewSingle(IMG_JobContext* context, IMG_CommandSequence* step,
                                                   const char* typeName, int32_t type, int32_t patternFlag,
                                                   int32_t (*test)(IMG_CommandCheck*, IMG_Command*, IMG_Command*,
                                                                   IMG_CheckResult*))
{
    auto* check = reinterpret_cast<IMG_CommandCheckSingle*>(
        newCheck(context, step, sizeof(IMG_CommandCheckSingle), typeName, type, test));
    if (check == nullptr)
        return nullptr;
    check->head.compare = compareSingle;
    check->head.evaluate = evaluateSingle;
    check->patternFlag = patternFlag;
    return check;
}

IMG_CommandCheckPair* IMG_CommandCheck_NewPair(IMG_JobContext* context, IMG_CommandSequence* step,
                                               IMG_CommandSequence* referenceStep, const char* typeName, int32_t type,
                                               int32_t (*pick)(IMG_CommandCheckPair*, IMG_Command*, IMG_Command**),
                                               int32_t (*test)(IMG_CommandCheck*, IMG_Command*, IMG_Command*,
                                                               IMG_CheckResult*))
{
    if (!IMG_CommandSequence_IsValid(referenceStep) || pick == nullptr)
        return nullptr;
    auto* check = reinterpret_cast<IMG_CommandCheckPair*>(
        newCheck(context, step, sizeof(IMG_CommandCheckPair), typeName, type, test));
    if (check == nullptr)
        return nullptr;
    // The check is not yet valid here and Release would refuse it, so the own cursor and the
    // memory are given back by hand.
    if (IMG_CommandEvaluator_Init(&check->reference, context, referenceStep) != 0) {
        IMG_CommandEvaluator_Finish(&check->head.own);
        MEM_Free(context->memoryManager, check);
        return nullptr;
    }
    check->head.compare = comparePair;
    check->head.evaluate = evaluatePair;
    check->pick = pick;
    return check;
}

int32_t IMG_CommandCheck_PickNewest(IMG_CommandCheckPair*, IMG_Command* command, IMG_Command** picked)
{
    *picked = command;
    return 0;
}

int32_t IMG_CommandCheck_Pass(IMG_Command* command, IMG_CheckResult* result)
{
    *result = IMG_CheckResult{1, command, nullptr};
    return 0;
}

// A failed test still returns 0, so the answer gets cached. Only the message pointer is kept, so
// the text must live as long as the check, as a string literal does.
int32_t IMG_CommandCheck_Fail(IMG_Command* command, const char* message, IMG_CheckResult* result)
{
    *result = IMG_CheckResult{0, command, message};
    return 0;
}

int32_t IMG_CommandCheck_Evaluate(IMG_CommandCheck* check, IMG_CheckResult* result)
{
    if (!IMG_CommandCheck_IsValid(check) || result == nullptr)
        return -1;
    IMG_Command* last = nullptr;
    if (IMG_CommandEvaluator_Last(&check->own, &last) != 0)
        return -1;
    // The null test keeps a fresh cache, whose command is also null, from being taken for a passed
    // answer. A hit returns before any cursor moves, so a shared check does not advance its
    // reference twice for one command.
    if (last != nullptr && check->cached.command == last) {
        *result = check->cached;
        return 0;
    }
    IMG_Command* newest = nullptr;
    if (IMG_CommandEvaluator_Advance(&check->own, kAnyClass) != 0 ||
        IMG_CommandEvaluator_Current(&check->own, &newest) != 0 || newest == nullptr)
        return -1;
    // The test writes to a local, so a failure leaves both the cache and the caller's result
    // untouched.
    IMG_CheckResult answer{};
    if (check->evaluate(check, newest, &answer) != 0)
        return -1;
    check->cached = answer;
    *result = answer;
    return 0;
}

int32_t IMG_CommandCheck_Release(IMG_CommandCheck* check)
{
    if (!IMG_CommandCheck_IsValid(check))
        return -1;
    if (--check->references == 0)
        return check->destroy(check);
    return 0;
}

// The slot takes a reference of its own and the caller keeps the one it had: a new check goes from
// 1 to 2, and its creator must still release once. A null check just empties the slot.
int32_t IMG_CommandCheck_Assign(IMG_CommandCheck** slot, IMG_CommandCheck* check)
{
    if (slot == nullptr || (check != nullptr && !IMG_CommandCheck_IsValid(check)))
        return -1;
    if (*slot == check)
        return 0;
    if (check != nullptr)
        ++check->references;
    // The slot is overwritten before the old check is released, so it never points at freed
    // memory.
    IMG_CommandCheck* old = *slot;
    *slot = check;
    return old != nullptr ? IMG_CommandCheck_Release(old) : 0;
}
