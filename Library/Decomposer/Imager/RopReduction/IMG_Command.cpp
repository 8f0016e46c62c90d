/*
 * Implements what the command kinds share: allocating and filling the header, checking it,
 * counting references, and moving or copying the buffers a command holds. A command starts with
 * one reference and is destroyed through its own destroy pointer when the last one is released. On
 * replay a buffer either moves to the next filter or is copied, depending on whether this is the
 * last use and whether anyone else holds the command. Memory comes from the memory manager of the
 * job context stored in the header.
 */
#include "IMG_Command.h"

#include <cmath>
#include <cstring>

#include "IMG_Job.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_Command";

// True when the command must keep its buffers. With handOver 1 and two references the answer is
// true, so the other holder still finds the data.
bool sharedOrKept(const IMG_Command* command, uint8_t handOver)
{
    return handOver == 0 || command->references != 1;
}

}  // namespace

// Callers can add sizes in double, where the sum does not wrap: 112.0 + 2147483600 gives
// 2147483712, which is past the limit and becomes INT32_MAX.
int32_t IMG_Command_ClampSize(double bytes)
{
    if (!std::isfinite(bytes) || bytes >= 2147483648.0)
        return INT32_MAX;
    return static_cast<int32_t>(bytes);
}

void* IMG_Command_Allocate(IMG_JobContext* context, size_t bytes, const char* typeName)
{
    if (context == nullptr || context->memoryManager == nullptr)
        return nullptr;
    void* record = MEM_Alloc(context->memoryManager, static_cast<uint32_t>(bytes));
    if (record == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, typeName, kUnit, __LINE__);
        return nullptr;
    }
    // Kinds rely on this: a buffer pointer not set yet is null, so destroying a half-built record
    // has no stray pointer to free.
    std::memset(record, 0, bytes);
    return record;
}

IMG_Command* IMG_Command_New(IMG_JobContext* context, size_t bytes, const char* typeName, int32_t size,
                             uint16_t code, uint8_t commandClass)
{
    auto* command = static_cast<IMG_Command*>(IMG_Command_Allocate(context, bytes, typeName));
    if (command != nullptr)
        IMG_Command_Init(command, context, size, code, commandClass);
    return command;
}

int32_t IMG_Command_Init(IMG_Command* command, IMG_JobContext* context, int32_t size, uint16_t code,
                         uint8_t commandClass)
{
    if (command == nullptr)
        return -1;
    command->size = size;
    command->context = context;
    command->code = code;
    command->commandClass = commandClass;
    command->references = 1;
    command->compare = IMG_Command_CompareHeader;
    // Until the kind sets its replay, the command fails IMG_Command_IsValid.
    command->replay = nullptr;
    command->destroy = IMG_Command_DestroyPlain;
    return 0;
}

bool IMG_Command_IsValid(const IMG_Command* command)
{
    if (command == nullptr || command->context == nullptr || command->code == 0 || command->size == 0 ||
        command->compare == nullptr || command->replay == nullptr || command->destroy == nullptr)
        return false;
    const uint8_t c = command->commandClass;
    const bool classKnown = c == IMG_CMD_CLIP || c == IMG_CMD_GRAPHICS || c == IMG_CMD_IMAGE || c == IMG_CMD_PATH ||
                            (c & (IMG_CMD_BRUSH | IMG_CMD_ATTRIBUTE)) != 0;
    return classKnown && command->references >= 0;
}

int32_t IMG_Command_CompareHeader(const IMG_Command* command, const IMG_Command* other, bool* equal)
{
    if (!IMG_Command_IsValid(command) || !IMG_Command_IsValid(other) || equal == nullptr)
        return -1;
    *equal = command == other || (command->commandClass == other->commandClass && command->code == other->code &&
                                  command->size == other->size);
    return 0;
}

int32_t IMG_Command_DestroyPlain(IMG_Command* command)
{
    if (command == nullptr || command->context == nullptr)
        return -1;
    // Worked out before the free, as the count lies in the record.
    const int32_t result = command->references == 0 ? 0 : -1;
    MEM_Free(command->context->memoryManager, command);
    return result;
}

// Only the step from 1 to 0 destroys. The count is lowered first because IMG_Command_DestroyPlain
// answers -1 unless it finds 0.
int32_t IMG_Command_Release(IMG_Command* command)
{
    if (!IMG_Command_IsValid(command))
        return -1;
    const int8_t before = command->references;
    command->references = static_cast<int8_t>(before - 1);
    if (before == 1)
        return command->destroy(command) == 0 ? 0 : -1;
    return 0;
}

void IMG_Command_Discard(IMG_Command* command)
{
    if (command == nullptr || command->destroy == nullptr)
        return;
    command->references = 0;
    command->destroy(command);
}

// Whatever the slot held before is overwritten without a release, so this is for empty slots;
// IMG_Command_Assign is for filled ones.
int32_t IMG_Command_Retain(IMG_Command** slot, IMG_Command* command)
{
    if (slot == nullptr)
        return -1;
    if (command == nullptr) {
        *slot = nullptr;
        return 0;
    }
    if (!IMG_Command_IsValid(command) || command->references >= IMG_CMD_MAX_REFERENCES)
        return -1;
    ++command->references;
    *slot = command;
    return 0;
}

// Both commands are checked before anything changes, so a refused call leaves the slot and the
// counts as they were. The new reference is taken and stored before the old one goes, so the slot
// does not point at a destroyed record. If that last release fails the answer is -1 although the
// slot already holds the new command.
int32_t IMG_Command_Assign(IMG_Command** slot, IMG_Command* command)
{
    if (slot == nullptr)
        return -1;
    IMG_Command* held = *slot;
    if (held != nullptr && !IMG_Command_IsValid(held))
        return -1;
    if (command != nullptr && (!IMG_Command_IsValid(command) || command->references >= IMG_CMD_MAX_REFERENCES))
        return -1;
    if (held == command)
        return 0;
    if (command != nullptr)
        ++command->references;
    *slot = command;
    if (held != nullptr && IMG_Command_Release(held) != 0)
        return -1;
    return 0;
}

// Uses up the caller's reference whether or not the replay succeeds, so the command must not be
// touched afterwards.
int32_t IMG_Command_SendOnce(IMG_Command* command, IMG_CommandFilter* next)
{
    if (!IMG_Command_CanReplay(command, next)) {
        if (command != nullptr)
            IMG_Command_Release(command);
        return -1;
    }
    const int32_t sent = command->replay(command, next, 1);
    const int32_t released = IMG_Command_Release(command);
    return sent == 0 && released == 0 ? 0 : -1;
}

// A null buffer with result 0 means there was nothing to copy; callers that need the data must
// check for that themselves.
int32_t IMG_Command_CopyBuffer(const IMG_Command* command, void** buffer, const void* source, uint32_t size)
{
    if (command == nullptr || command->context == nullptr || buffer == nullptr)
        return -1;
    *buffer = nullptr;
    if (size == 0 || source == nullptr)
        return 0;
    void* copy = MEM_Alloc(command->context->memoryManager, size);
    if (copy == nullptr) {
        IMG_ReportError(command->context, IMG_NO_BUFFER_FORMAT, static_cast<int>(size), kUnit, __LINE__);
        return -1;
    }
    std::memcpy(copy, source, size);
    *buffer = copy;
    return 0;
}

int32_t IMG_Command_TakeBuffer(const IMG_Command* command, void** held, void** out, uint32_t size, uint8_t handOver)
{
    if (command == nullptr || held == nullptr || out == nullptr)
        return -1;
    if (!sharedOrKept(command, handOver)) {
        *out = *held;
        *held = nullptr;
        return 0;
    }
    return IMG_Command_CopyBuffer(command, out, *held, size);
}

// Repeats the test made by the take, so handOver and the reference count must be the same as then:
// a moved buffer returns to the command, a copy is freed.
void IMG_Command_GiveBackBuffer(const IMG_Command* command, void** held, void* buffer, uint8_t handOver)
{
    if (command == nullptr || held == nullptr)
        return;
    if (!sharedOrKept(command, handOver)) {
        *held = buffer;
        return;
    }
    if (buffer != nullptr)
        MEM_Free(command->context->memoryManager, buffer);
}

void IMG_Command_FreeBuffer(const IMG_Command* command, void** buffer)
{
    if (command != nullptr && buffer != nullptr && *buffer != nullptr) {
        MEM_Free(command->context->memoryManager, *buffer);
        *buffer = nullptr;
    }
}

bool IMG_Command_SameBytes(const void* a, const void* b, size_t size)
{
    if (size == 0 || a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return std::memcmp(a, b, size) == 0;
}
