// A recorded command of the RopReduction filter: the operands of one command-filter call kept
// so that it can be compared with another, replayed to the next filter and released. Commands
// are shared by reference count; the last release destroys them. Results are 0 or -1.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Matrix.h"

struct IMG_JobContext;
struct IMG_CommandFilter;

// Command classes; the class of a command is one of these.
constexpr uint8_t IMG_CMD_BRUSH = 2;
constexpr uint8_t IMG_CMD_ATTRIBUTE = 4;
constexpr uint8_t IMG_CMD_CLIP = 8;
constexpr uint8_t IMG_CMD_GRAPHICS = 16;
constexpr uint8_t IMG_CMD_IMAGE = 32;
constexpr uint8_t IMG_CMD_PATH = 64;

constexpr int8_t IMG_CMD_MAX_REFERENCES = 127;

// The two letters of a command, the first in the high byte.
constexpr uint16_t IMG_CommandCode(char first, char second)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(first) << 8 | static_cast<uint8_t>(second));
}

constexpr uint16_t IMG_CODE_DRAW_LINE = IMG_CommandCode('C', 'A');
constexpr uint16_t IMG_CODE_DRAW_SCANLINE = IMG_CommandCode('C', ',');
constexpr uint16_t IMG_CODE_DRAW_RECTANGLE = IMG_CommandCode('C', 'G');
constexpr uint16_t IMG_CODE_DRAW_RECTANGLE_SET = IMG_CommandCode('C', 'O');
constexpr uint16_t IMG_CODE_CIRCLE = IMG_CommandCode('C', 'b');
constexpr uint16_t IMG_CODE_ELLIPSE = IMG_CommandCode('C', 'c');
constexpr uint16_t IMG_CODE_BEZIER = IMG_CommandCode('C', 'f');
constexpr uint16_t IMG_CODE_ROUND_RECTANGLE = IMG_CommandCode('C', 'h');
constexpr uint16_t IMG_CODE_DRAW_IMAGE_MASK = IMG_CommandCode('C', 'p');
constexpr uint16_t IMG_CODE_DRAW_IMAGE = IMG_CommandCode('C', 'q');
constexpr uint16_t IMG_CODE_INIT_PATH = IMG_CommandCode('B', 'A');
constexpr uint16_t IMG_CODE_MOVE_POINT = IMG_CommandCode('B', 'b');
constexpr uint16_t IMG_CODE_ADD_RECTANGLE_PATH = IMG_CommandCode('B', 'v');
constexpr uint16_t IMG_CODE_ADD_LINE_PATH = IMG_CommandCode('B', 'p');
constexpr uint16_t IMG_CODE_CLOSE_PATH = IMG_CommandCode('B', 'C');
constexpr uint16_t IMG_CODE_DRAW_PATH = IMG_CommandCode('B', 'D');
constexpr uint16_t IMG_CODE_CLIP_PATH = IMG_CommandCode('A', 'C');
constexpr uint16_t IMG_CODE_INIT_CLIP = IMG_CommandCode('A', 'R');
constexpr uint16_t IMG_CODE_SET_RECTANGLE_CLIP = IMG_CommandCode('A', 'B');
constexpr uint16_t IMG_CODE_SET_FILL_RULE = IMG_CommandCode('A', 'J');
constexpr uint16_t IMG_CODE_SET_DRAW_MODE = IMG_CommandCode('A', 'K');
constexpr uint16_t IMG_CODE_SET_CAP_STYLE = IMG_CommandCode('A', 'E');
constexpr uint16_t IMG_CODE_SET_JOIN_STYLE = IMG_CommandCode('A', 'F');
constexpr uint16_t IMG_CODE_SET_MITER_LIMIT = IMG_CommandCode('A', 'G');
constexpr uint16_t IMG_CODE_SET_STROKE_WIDTH = IMG_CommandCode('A', 'D');
constexpr uint16_t IMG_CODE_SET_LINE_STYLE = IMG_CommandCode('A', 'h');
constexpr uint16_t IMG_CODE_SET_MATRIX = IMG_CommandCode('A', 'a');
constexpr uint16_t IMG_CODE_SET_SOLID_COLOR = IMG_CommandCode('A', 'M');
constexpr uint16_t IMG_CODE_SET_HATCH_PATTERN = IMG_CommandCode('A', 'N');
constexpr uint16_t IMG_CODE_SET_MASK_PATTERN = IMG_CommandCode('A', 'O');
constexpr uint16_t IMG_CODE_SET_RASTER_PATTERN = IMG_CommandCode('A', 'P');

struct IMG_Command {
    int32_t size;  // bytes counted for the recording budget; never 0
    IMG_JobContext* context;
    uint16_t code;
    uint8_t commandClass;
    int8_t references;  // negative: dead
    int32_t (*compare)(const IMG_Command* command, const IMG_Command* other, bool* equal);
    // handOver set: the command's last use; its buffers move to the filter when nobody shares it
    int32_t (*replay)(IMG_Command* command, IMG_CommandFilter* next, uint8_t handOver);
    int32_t (*destroy)(IMG_Command* command);
};
static_assert(sizeof(IMG_Command) == 48 && offsetof(IMG_Command, context) == 8 && offsetof(IMG_Command, code) == 16 &&
              offsetof(IMG_Command, commandClass) == 18 && offsetof(IMG_Command, references) == 19 &&
              offsetof(IMG_Command, compare) == 24 && offsetof(IMG_Command, destroy) == 40);

// Budget sizes beyond 32 bits, or not finite, count as INT32_MAX.
int32_t IMG_Command_ClampSize(double bytes);

// Allocates a kind's record of the given bytes, cleared; reports typeName and answers null.
[[nodiscard]] void* IMG_Command_Allocate(IMG_JobContext* context, size_t bytes, const char* typeName);

// Allocates a kind's record and fills its header; null (reported) when the heap is short.
[[nodiscard]] IMG_Command* IMG_Command_New(IMG_JobContext* context, size_t bytes, const char* typeName, int32_t size,
                                           uint16_t code, uint8_t commandClass);

// Fills the header: one reference, the header compare and the plain destroy; replay unset.
int32_t IMG_Command_Init(IMG_Command* command, IMG_JobContext* context, int32_t size, uint16_t code,
                         uint8_t commandClass);
bool IMG_Command_IsValid(const IMG_Command* command);
// Equal: the same object, or the same class, code and size.
int32_t IMG_Command_CompareHeader(const IMG_Command* command, const IMG_Command* other, bool* equal);
// Frees the record; -1 when the count is not 0 (the record is freed all the same).
int32_t IMG_Command_DestroyPlain(IMG_Command* command);
int32_t IMG_Command_Release(IMG_Command* command);
// Destroys a command that creation gives up on, whatever its count.
void IMG_Command_Discard(IMG_Command* command);
// Stores the command in the slot with one more reference; null stores null.
int32_t IMG_Command_Retain(IMG_Command** slot, IMG_Command* command);
// Replaces the reference the slot holds; either may be null.
int32_t IMG_Command_Assign(IMG_Command** slot, IMG_Command* command);
// Replays a command made for one use, handing its buffers over, and releases it; -1 for null.
int32_t IMG_Command_SendOnce(IMG_Command* command, IMG_CommandFilter* next);

// Equal floats: ordered and equal, so a NaN never matches.
inline bool IMG_Command_SameFloat(float a, float b)
{
    return a == b;
}

inline bool IMG_Command_SamePoint(IMG_Point a, IMG_Point b)
{
    return IMG_Command_SameFloat(a.x, b.x) && IMG_Command_SameFloat(a.y, b.y);
}

// A replay needs a valid command and a filter to go to.
inline bool IMG_Command_CanReplay(const IMG_Command* command, const IMG_CommandFilter* next)
{
    return IMG_Command_IsValid(command) && next != nullptr;
}

// The record of a command's kind.
template <typename Kind>
Kind* IMG_Command_As(IMG_Command* command)
{
    return reinterpret_cast<Kind*>(command);
}

// Buffers of a command. Size 0 or no source gives null.
int32_t IMG_Command_CopyBuffer(const IMG_Command* command, void** buffer, const void* source, uint32_t size);
// The buffer a replay passes on: the held one itself when handed over by its only holder,
// else a copy (null when none is held).
int32_t IMG_Command_TakeBuffer(const IMG_Command* command, void** held, void** out, uint32_t size, uint8_t handOver);
// Undoes a take after a later failure.
void IMG_Command_GiveBackBuffer(const IMG_Command* command, void** held, void* buffer, uint8_t handOver);
// Frees a buffer the command holds and clears the pointer.
void IMG_Command_FreeBuffer(const IMG_Command* command, void** buffer);
// The same size bytes in both, or both absent.
bool IMG_Command_SameBytes(const void* a, const void* b, size_t size);

constexpr const char IMG_NO_BUFFER_FORMAT[] = "Cannot allocate buffer %d bytes file = %s line = %d\n";

// The compare of a kind: the header first, then same() on the two records of that kind.
template <typename Kind, typename Same>
int32_t IMG_Command_CompareAs(const IMG_Command* command, const IMG_Command* other, bool* equal, Same same)
{
    if (IMG_Command_CompareHeader(command, other, equal) != 0)
        return -1;
    if (*equal && command != other)
        *equal = same(*reinterpret_cast<const Kind*>(command), *reinterpret_cast<const Kind*>(other));
    return 0;
}

// The buffer functions for typed pointers.
template <typename T>
int32_t IMG_Command_CopyBuffer(const IMG_Command* command, T** buffer, const void* source, uint32_t size)
{
    void* copy = nullptr;
    const int32_t result = IMG_Command_CopyBuffer(command, &copy, source, size);
    if (buffer != nullptr)
        *buffer = static_cast<T*>(copy);
    return result;
}

template <typename T>
int32_t IMG_Command_TakeBuffer(const IMG_Command* command, T** held, T** out, uint32_t size, uint8_t handOver)
{
    if (held == nullptr || out == nullptr)
        return -1;
    void* keep = *held;
    void* given = nullptr;
    const int32_t result = IMG_Command_TakeBuffer(command, &keep, &given, size, handOver);
    *held = static_cast<T*>(keep);
    *out = static_cast<T*>(given);
    return result;
}

template <typename T>
void IMG_Command_GiveBackBuffer(const IMG_Command* command, T** held, T* buffer, uint8_t handOver)
{
    if (held == nullptr)
        return;
    void* keep = *held;
    IMG_Command_GiveBackBuffer(command, &keep, static_cast<void*>(buffer), handOver);
    *held = static_cast<T*>(keep);
}

template <typename T>
void IMG_Command_FreeBuffer(const IMG_Command* command, T** buffer)
{
    if (buffer == nullptr)
        return;
    void* keep = *buffer;
    IMG_Command_FreeBuffer(command, &keep);
    *buffer = static_cast<T*>(keep);
}

using IMG_CommandCompareFn = int32_t (*)(const IMG_Command*, const IMG_Command*, bool*);
using IMG_CommandReplayFn = int32_t (*)(IMG_Command*, IMG_CommandFilter*, uint8_t);
using IMG_CommandDestroyFn = int32_t (*)(IMG_Command*);

// A kind's record with its header and operations; a null destroy keeps the plain one.
template <typename Kind>
Kind* IMG_Command_NewKind(IMG_JobContext* context, const char* typeName, int32_t size, uint16_t code,
                          uint8_t commandClass, IMG_CommandCompareFn compare, IMG_CommandReplayFn replay,
                          IMG_CommandDestroyFn destroy)
{
    static_assert(offsetof(Kind, header) == 0);
    IMG_Command* command = IMG_Command_New(context, sizeof(Kind), typeName, size, code, commandClass);
    if (command == nullptr)
        return nullptr;
    command->compare = compare;
    command->replay = replay;
    if (destroy != nullptr)
        command->destroy = destroy;
    return reinterpret_cast<Kind*>(command);
}
