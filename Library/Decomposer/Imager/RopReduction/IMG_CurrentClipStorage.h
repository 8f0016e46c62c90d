// The clip in force as recorded commands: the clip commands since the clip was last reset,
// the path commands of clip paths and the matrices set in between, with the matrix in force
// at the reset. Replayed, it rebuilds the clip in another filter.
#pragma once
#include <cstdint>

struct IMG_JobContext;
struct IMG_Command;
struct IMG_CommandFilter;
struct IMG_PathCommandStorage;

struct IMG_CurrentClipStorage {
    IMG_JobContext* context;
    IMG_PathCommandStorage* clipList;
    IMG_Command* baseMatrix;     // in force at the last reset
    IMG_Command* currentMatrix;  // the last one told
};

[[nodiscard]] IMG_CurrentClipStorage* IMG_CurrentClipStorage_Create(IMG_JobContext* context, IMG_Command* matrix);
[[nodiscard]] IMG_CurrentClipStorage* IMG_CurrentClipStorage_Duplicate(const IMG_CurrentClipStorage* storage);
int32_t IMG_CurrentClipStorage_Destroy(IMG_CurrentClipStorage* storage);
bool IMG_CurrentClipStorage_IsValid(const IMG_CurrentClipStorage* storage);
// Mode 2 resets before the command is kept; mode 1 adds it.
int32_t IMG_CurrentClipStorage_SetRectangle(IMG_CurrentClipStorage* storage, IMG_Command* command);
// Moves the path's commands in, then the ClipPath; the storage takes the path (*path becomes
// null) once the command and the path are accepted, even when a later step fails.
int32_t IMG_CurrentClipStorage_ClipPath(IMG_CurrentClipStorage* storage, IMG_Command* command,
                                        IMG_PathCommandStorage** path);
// Always resets, then keeps the InitClip.
int32_t IMG_CurrentClipStorage_InitClip(IMG_CurrentClipStorage* storage, IMG_Command* command);
// Kept only when it differs from the current matrix.
int32_t IMG_CurrentClipStorage_SetMatrix(IMG_CurrentClipStorage* storage, IMG_Command* command);
// The base matrix, then the clip list.
int32_t IMG_CurrentClipStorage_Replay(const IMG_CurrentClipStorage* storage, IMG_CommandFilter* next);
