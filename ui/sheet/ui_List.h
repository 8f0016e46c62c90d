// The list behind the page engine's maps and the favourites: nodes keyed by two numbers, newest
// first, each holding a pointer the list does not own. A node's insertion-order index counts from
// the oldest (0) to the newest (count - 1).
#pragma once
#include <cstdint>

#include "WinTypes.h"

// A lookup with this sub-key matches any node's sub-key.
constexpr uint64_t kUiListAnySubKey = 0xFFFF;

struct UiListNode {
    uint64_t key;
    uint64_t subKey;
    UiListNode* next;
    void* data;
};

struct UiList {
    LONG count;
    UiListNode* head;
};

UiList* ui_CreateList();
// The node goes to the head. 1, or 0 without list or data (or memory).
int ui_ListAdd(UiList* list, uint64_t key, uint64_t subKey, void* data);
// The newest node with the key and a matching sub-key; *previous (when asked) the node before
// it, null at the head.
UiListNode* ui_ListFind(const UiList* list, uint64_t key, uint64_t subKey, UiListNode** previous);
// 1 when a node was unlinked and freed.
int ui_ListRemove(UiList* list, uint64_t key, uint64_t subKey);
// Frees every node and the list and clears *list; an empty pointer counts as done (1).
int ui_FreeList(UiList** list);
// The newest node's data and, in *cursor, the node after it; then the data of *cursor's node.
void* ui_ListFirst(const UiList* list, UiListNode** cursor);
void* ui_ListNext(UiListNode* node, UiListNode** cursor);
// By insertion-order index; null when the index is not below the count.
void* ui_ListGetAt(const UiList* list, LONG index);
// Unlinks and frees the node of that index (its data untouched). 1, or 0.
int ui_ListRemoveAt(UiList* list, LONG index);
// The new node takes that insertion-order index and the former one moves up; index below count.
int ui_ListInsertAt(UiList* list, LONG index, uint64_t key, uint64_t subKey, void* data);
