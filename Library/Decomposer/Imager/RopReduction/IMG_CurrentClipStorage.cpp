/*
 * Records the clip in force as a list of commands that can be played into another filter. The list
 * is read together with two matrices: the base, under which it starts, and the current one,
 * against which a new matrix is compared. Clip commands that replace the clip first go through
 * reset, which empties the list and moves the base up; the others are appended. Matrix changes and
 * clip commands must be reported in the order they were recorded, since replay sends the base
 * matrix and then the list as it stands.
 */
#include "IMG_CurrentClipStorage.h"

#include "IMG_Command.h"
#include "IMG_CommandPath.h"
#include "IMG_Job.h"
#include "IMG_PathCommandStorage.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_CurrentClipStorage";

bool isMatrix(const IMG_Command* command)
{
    return IMG_Command_IsValid(command) && command->code == IMG_CODE_SET_MATRIX;
}

// Clearing the list also drops the matrices in it that led from the old base to the current one,
// so the base has to move up to the current matrix. With base M1 and list [InitClip, M2], a reset
// leaves base M2 and an empty list.
int32_t reset(IMG_CurrentClipStorage* storage)
{
    if (IMG_Command_Assign(&storage->baseMatrix, storage->currentMatrix) != 0)
        return -1;
    return IMG_PathCommandStorage_Clear(storage->clipList);
}

// Takes over clipList, which is destroyed when the storage cannot be built. A null list yields
// null, so both callers can pass the result of their create or duplicate call straight in.
IMG_CurrentClipStorage* make(IMG_JobContext* context, IMG_PathCommandStorage* clipList, IMG_Command* base,
                             IMG_Command* current)
{
    if (clipList == nullptr)
        return nullptr;
    auto* storage =
        static_cast<IMG_CurrentClipStorage*>(MEM_Alloc(context->memoryManager, sizeof(IMG_CurrentClipStorage)));
    if (storage == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_CurrentClipStorage", kUnit, __LINE__);
        IMG_PathCommandStorage_Destroy(clipList);
        return nullptr;
    }
    *storage = IMG_CurrentClipStorage{context, clipList, nullptr, nullptr};
    // The matrices start as null, so when a retain fails Destroy releases just what was taken so
    // far.
    if (IMG_Command_Retain(&storage->baseMatrix, base) != 0 ||
        IMG_Command_Retain(&storage->currentMatrix, current) != 0) {
        IMG_CurrentClipStorage_Destroy(storage);
        return nullptr;
    }
    return storage;
}

}  // namespace

bool IMG_CurrentClipStorage_IsValid(const IMG_CurrentClipStorage* storage)
{
    return storage != nullptr && storage->context != nullptr && isMatrix(storage->baseMatrix) &&
           isMatrix(storage->currentMatrix) && IMG_PathCommandStorage_IsValid(storage->clipList);
}

IMG_CurrentClipStorage* IMG_CurrentClipStorage_Create(IMG_JobContext* context, IMG_Command* matrix)
{
    if (context == nullptr || context->memoryManager == nullptr || !isMatrix(matrix))
        return nullptr;
    return make(context, IMG_PathCommandStorage_Create(context), matrix, matrix);
}

IMG_CurrentClipStorage* IMG_CurrentClipStorage_Duplicate(const IMG_CurrentClipStorage* storage)
{
    if (!IMG_CurrentClipStorage_IsValid(storage))
        return nullptr;
    return make(storage->context, IMG_PathCommandStorage_Duplicate(storage->clipList), storage->baseMatrix,
                storage->currentMatrix);
}

int32_t IMG_CurrentClipStorage_Destroy(IMG_CurrentClipStorage* storage)
{
    if (storage == nullptr || storage->context == nullptr)
        return -1;
    // A half-built storage with null matrices gets this far, which IsValid would refuse. A failed
    // release is remembered in the result, yet the remaining parts and the memory are still let
    // go.
    int32_t result = 0;
    if (storage->baseMatrix != nullptr && IMG_Command_Release(storage->baseMatrix) != 0)
        result = -1;
    if (storage->currentMatrix != nullptr && IMG_Command_Release(storage->currentMatrix) != 0)
        result = -1;
    if (IMG_PathCommandStorage_Destroy(storage->clipList) != 0)
        result = -1;
    MEM_Free(storage->context->memoryManager, storage);
    return result;
}

int32_t IMG_CurrentClipStorage_SetRectangle(IMG_CurrentClipStorage* storage, IMG_Command* command)
{
    if (!IMG_CurrentClipStorage_IsValid(storage) || !IMG_Command_IsValid(command) ||
        command->code != IMG_CODE_SET_RECTANGLE_CLIP)
        return -1;
    const int32_t mode = reinterpret_cast<const IMG_Command_SetRectangleClip*>(command)->mode;
    // Tested before reset, so a command with another mode leaves the recorded clip as it was.
    if (mode != 1 && mode != 2)
        return -1;
    if (mode == 2 && reset(storage) != 0)
        return -1;
    return IMG_PathCommandStorage_Append(storage->clipList, command);
}

int32_t IMG_CurrentClipStorage_ClipPath(IMG_CurrentClipStorage* storage, IMG_Command* command,
                                        IMG_PathCommandStorage** path)
{
    if (!IMG_CurrentClipStorage_IsValid(storage) || !IMG_Command_IsValid(command) ||
        command->code != IMG_CODE_CLIP_PATH || path == nullptr || !IMG_PathCommandStorage_IsValid(*path))
        return -1;
    const int32_t mode = reinterpret_cast<const IMG_Command_ClipPath*>(command)->mode;
    if (mode != 1 && mode != 2)
        return -1;
    // The caller's pointer is cleared before any step that can fail, so the path has one owner and
    // is destroyed once, below.
    IMG_PathCommandStorage* taken = *path;
    *path = nullptr;
    int32_t result = mode == 2 ? reset(storage) : 0;
    if (result == 0)
        result = IMG_PathCommandStorage_MoveAll(taken, storage->clipList);
    if (IMG_PathCommandStorage_Destroy(taken) != 0)
        result = -1;
    // The ClipPath goes in after the path's commands because on replay it acts on the path they
    // build.
    if (result == 0)
        result = IMG_PathCommandStorage_Append(storage->clipList, command);
    return result;
}

int32_t IMG_CurrentClipStorage_InitClip(IMG_CurrentClipStorage* storage, IMG_Command* command)
{
    if (!IMG_CurrentClipStorage_IsValid(storage) || !IMG_Command_IsValid(command) ||
        command->code != IMG_CODE_INIT_CLIP)
        return -1;
    if (reset(storage) != 0)
        return -1;
    return IMG_PathCommandStorage_Append(storage->clipList, command);
}

int32_t IMG_CurrentClipStorage_SetMatrix(IMG_CurrentClipStorage* storage, IMG_Command* command)
{
    if (!IMG_CurrentClipStorage_IsValid(storage) || !isMatrix(command))
        return -1;
    bool same = false;
    if (storage->currentMatrix->compare(storage->currentMatrix, command, &same) != 0)
        return -1;
    if (same)
        return 0;
    if (IMG_Command_Assign(&storage->currentMatrix, command) != 0)
        return -1;
    return IMG_PathCommandStorage_Append(storage->clipList, command);
}

int32_t IMG_CurrentClipStorage_Replay(const IMG_CurrentClipStorage* storage, IMG_CommandFilter* next)
{
    if (!IMG_CurrentClipStorage_IsValid(storage) || next == nullptr)
        return -1;
    // The base goes first because the list records changes from it: clip commands ahead of the
    // first SetMatrix in the list were recorded under the base.
    if (storage->baseMatrix->replay(storage->baseMatrix, next, 0) != 0)
        return -1;
    return IMG_PathCommandStorage_Replay(storage->clipList, next);
}
