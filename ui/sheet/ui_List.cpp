/*
 * A singly linked list of data pointers, found by a key pair or by index. New nodes go in at the
 * head while indices follow insertion order, so index 0 is the tail and count - 1 the head; count
 * must therefore change with every link or unlink. The list owns its nodes but not the data they
 * point to, which the caller has to free.
 */
#include "ui_List.h"

#include "Memory.h"

namespace {

bool matches(const UiListNode* node, uint64_t key, uint64_t subKey)
{
    return node->key == key && (subKey == kUiListAnySubKey || node->subKey == subKey);
}

// The link that points at the node of insertion-order index (the head is count - 1).
UiListNode** linkOfIndex(UiList* list, LONG index)
{
    UiListNode** link = &list->head;
    // With four nodes the head is index 3, so index 1 takes two steps. Returning the link rather
    // than the node lets a caller unlink the head like any other node.
    for (LONG steps = list->count - 1 - index; steps > 0 && *link != nullptr; --steps)
        link = &(*link)->next;
    return link;
}

UiListNode* newNode(uint64_t key, uint64_t subKey, void* data)
{
    auto* node = static_cast<UiListNode*>(GlobalAlloc(GPTR, sizeof(UiListNode)));
    if (node != nullptr)
        *node = UiListNode{key, subKey, nullptr, data};
    return node;
}

}  // namespace

UiList* ui_CreateList()
{
    // Zeroed memory is already a valid empty list: null head, count 0.
    return static_cast<UiList*>(GlobalAlloc(GPTR, sizeof(UiList)));
}

// Duplicate keys are accepted. Null data is refused, since the reading functions answer null for
// "nothing there".
int ui_ListAdd(UiList* list, uint64_t key, uint64_t subKey, void* data)
{
    if (list == nullptr || data == nullptr)
        return 0;
    UiListNode* node = newNode(key, subKey, data);
    if (node == nullptr)
        return 0;
    node->next = list->head;
    list->head = node;
    ++list->count;
    return 1;
}

UiListNode* ui_ListFind(const UiList* list, uint64_t key, uint64_t subKey, UiListNode** previous)
{
    if (previous != nullptr)
        *previous = nullptr;
    if (list == nullptr)
        return nullptr;
    UiListNode* before = nullptr;
    // The search starts at the head, so among equal keys the one added last is found.
    for (UiListNode* node = list->head; node != nullptr; before = node, node = node->next)
        if (matches(node, key, subKey)) {
            if (previous != nullptr)
                *previous = before;
            return node;
        }
    return nullptr;
}

int ui_ListRemove(UiList* list, uint64_t key, uint64_t subKey)
{
    UiListNode* before = nullptr;
    UiListNode* node = ui_ListFind(list, key, subKey, &before);
    // This also covers a null list, for which the find gives no node.
    if (node == nullptr)
        return 0;
    (before != nullptr ? before->next : list->head) = node->next;
    GlobalFree(node);
    --list->count;
    return 1;
}

int ui_FreeList(UiList** list)
{
    if (list == nullptr)
        return 0;
    if (*list == nullptr)
        return 1;
    for (UiListNode* node = (*list)->head; node != nullptr;) {
        // Read before the node is freed, as the link lies inside it.
        UiListNode* next = node->next;
        GlobalFree(node);
        node = next;
    }
    GlobalFree(*list);
    *list = nullptr;
    return 1;
}

void* ui_ListFirst(const UiList* list, UiListNode** cursor)
{
    if (cursor != nullptr)
        *cursor = nullptr;
    if (list == nullptr || list->head == nullptr)
        return nullptr;
    // The walk runs from the newest node to the oldest.
    return ui_ListNext(list->head, cursor);
}

// Answers the data of the node given and moves the cursor to the one after it. The node just
// answered may thus be removed before the next call, but the one in the cursor may not.
void* ui_ListNext(UiListNode* node, UiListNode** cursor)
{
    if (cursor != nullptr)
        *cursor = node != nullptr ? node->next : nullptr;
    return node != nullptr ? node->data : nullptr;
}

void* ui_ListGetAt(const UiList* list, LONG index)
{
    if (list == nullptr || index < 0 || index >= list->count)
        return nullptr;
    // The cast only lets the shared helper be used; nothing is changed through the link.
    UiListNode* node = *linkOfIndex(const_cast<UiList*>(list), index);
    return node != nullptr ? node->data : nullptr;
}

int ui_ListRemoveAt(UiList* list, LONG index)
{
    if (list == nullptr || index < 0 || index >= list->count)
        return 0;
    UiListNode** link = linkOfIndex(list, index);
    UiListNode* node = *link;
    if (node == nullptr)
        return 0;
    *link = node->next;
    GlobalFree(node);
    --list->count;
    return 1;
}

int ui_ListInsertAt(UiList* list, LONG index, uint64_t key, uint64_t subKey, void* data)
{
    // An index equal to count is refused, so an empty list takes no insert; ui_ListAdd is the way
    // to append.
    if (list == nullptr || data == nullptr || index < 0 || index >= list->count)
        return 0;
    // With A, B, C at 0, 1, 2, inserting X at 1 gives A, X, B, C.
    UiListNode** link = linkOfIndex(list, index);
    if (*link == nullptr)
        return 0;
    UiListNode* node = newNode(key, subKey, data);
    if (node == nullptr)
        return 0;
    // The former node of that index moves up by one: it stays nearer the head, the new node
    // goes right after it.
    UiListNode* former = *link;
    node->next = former->next;
    former->next = node;
    ++list->count;
    return 1;
}
