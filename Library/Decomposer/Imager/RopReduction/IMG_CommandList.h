// A singly linked list of recorded commands whose items come 128 at a time from pool blocks
// of the job's memory; items are never given back one by one, the blocks go with the list.
#pragma once
#include <cstdint>

struct IMG_JobContext;
struct IMG_Command;

struct IMG_CommandListItem {
    IMG_CommandListItem* next;
    IMG_Command* data;
};

constexpr int32_t IMG_COMMAND_LIST_POOL_ITEMS = 128;

struct IMG_CommandListItemPool {
    IMG_CommandListItemPool* next;  // older block
    IMG_CommandListItem items[IMG_COMMAND_LIST_POOL_ITEMS];
    int32_t used;
};

struct IMG_CommandList {
    IMG_JobContext* context;
    IMG_CommandListItem* head;
    IMG_CommandListItem* tail;
    IMG_CommandListItemPool* pool;  // newest block first
    int32_t count;
};

// A cursor on the caller's stack. Removing the current item leaves the cursor between items,
// so that Next visits each remaining item once.
struct IMG_CommandListIterator {
    IMG_JobContext* context;
    IMG_CommandList* list;
    IMG_CommandListItem* previous;
    IMG_CommandListItem* current;
    IMG_CommandListItem* nextOfRemoved;
};

[[nodiscard]] IMG_CommandList* IMG_CommandList_Create(IMG_JobContext* context);
// Frees the blocks and the list; the commands are the callers' to release first.
int32_t IMG_CommandList_Destroy(IMG_CommandList* list);
bool IMG_CommandList_IsValid(const IMG_CommandList* list);
// -1 for an invalid list, a null command or a pool block that cannot be had.
int32_t IMG_CommandList_PushBack(IMG_CommandList* list, IMG_Command* command);
int32_t IMG_CommandList_Back(const IMG_CommandList* list, IMG_Command** command);
// Unlinks and releases every command; -1 when a release fails (the rest are still let go).
int32_t IMG_CommandList_ReleaseAll(IMG_CommandList* list);
// Equal counts and, pairwise, the same command or equal by the first one's compare.
int32_t IMG_CommandList_Equal(const IMG_CommandList* a, const IMG_CommandList* b, bool* equal);

int32_t IMG_CommandListIterator_Init(IMG_CommandListIterator* it, IMG_JobContext* context, IMG_CommandList* list);
int32_t IMG_CommandListIterator_Begin(IMG_CommandListIterator* it);
int32_t IMG_CommandListIterator_Next(IMG_CommandListIterator* it);
bool IMG_CommandListIterator_AtEnd(const IMG_CommandListIterator* it);
// The current command, null between items or at the end.
IMG_Command* IMG_CommandListIterator_Get(const IMG_CommandListIterator* it);
// Unlinks the current item; -1 when there is none.
int32_t IMG_CommandListIterator_Remove(IMG_CommandListIterator* it);
