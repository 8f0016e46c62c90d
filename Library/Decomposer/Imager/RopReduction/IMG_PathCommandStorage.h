// The path being built, or the path last drawn, as an ordered list of recorded commands, each
// held with one reference.
#pragma once
#include <cstdint>

struct IMG_JobContext;
struct IMG_Command;
struct IMG_CommandFilter;
struct IMG_CommandList;

struct IMG_PathCommandStorage {
    IMG_JobContext* context;
    IMG_CommandList* list;
};

[[nodiscard]] IMG_PathCommandStorage* IMG_PathCommandStorage_Create(IMG_JobContext* context);
// A context, a list and nothing but valid commands in it; every other operation but Append
// asks first.
bool IMG_PathCommandStorage_IsValid(const IMG_PathCommandStorage* storage);
// Takes a reference and appends; asks the storage's context and list and the new command only.
int32_t IMG_PathCommandStorage_Append(IMG_PathCommandStorage* storage, IMG_Command* command);
// Moves every command, in order, to the end of the target; the source ends empty.
int32_t IMG_PathCommandStorage_MoveAll(IMG_PathCommandStorage* source, IMG_PathCommandStorage* target);
int32_t IMG_PathCommandStorage_Compare(const IMG_PathCommandStorage* a, const IMG_PathCommandStorage* b,
                                       bool* equal);
// Replays every command in order without handing anything over.
int32_t IMG_PathCommandStorage_Replay(const IMG_PathCommandStorage* storage, IMG_CommandFilter* next);
// Further references to the same commands in the same order.
[[nodiscard]] IMG_PathCommandStorage* IMG_PathCommandStorage_Duplicate(const IMG_PathCommandStorage* storage);
// Releases every command and keeps the storage.
int32_t IMG_PathCommandStorage_Clear(IMG_PathCommandStorage* storage);
int32_t IMG_PathCommandStorage_Destroy(IMG_PathCommandStorage* storage);
int32_t IMG_PathCommandStorage_Count(const IMG_PathCommandStorage* storage);
