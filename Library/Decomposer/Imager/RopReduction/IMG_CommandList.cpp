/*
 * Keeps commands in recording order in a singly linked list and walks it with a cursor that can
 * unlink items on the way. Items are cut one after the other from blocks, and an unlinked item's
 * place is used again only once the whole list is empty. The list stores command pointers without
 * adding a reference, so they must be released, for example through IMG_CommandList_ReleaseAll,
 * before the list is destroyed. A cursor needs Init and then Begin before it stands on an item.
 */
#include "IMG_CommandList.h"

#include "IMG_Command.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_CommandList";

// Hands out the next place of the newest block, so items 1 to 128 share one block and the 129th
// starts another. A failed allocation leaves the chain and its count as they were.
IMG_CommandListItem* newItem(IMG_CommandList* list)
{
    IMG_CommandListItemPool* pool = list->pool;
    if (list->count == 0 && pool != nullptr) {
        // An emptied list has no items in use: start over in its newest block, so that a list
        // cleared again and again does not grow.
        for (IMG_CommandListItemPool* older = pool->next; older != nullptr;) {
            // The link is read before its block is freed.
            IMG_CommandListItemPool* after = older->next;
            MEM_Free(list->context->memoryManager, older);
            older = after;
        }
        // Item pointers from before the list was emptied are void from here on, because their
        // places are handed out again.
        pool->next = nullptr;
        pool->used = 0;
    }
    if (pool == nullptr || pool->used == IMG_COMMAND_LIST_POOL_ITEMS) {
        pool = static_cast<IMG_CommandListItemPool*>(
            MEM_Alloc(list->context->memoryManager, sizeof(IMG_CommandListItemPool)));
        if (pool == nullptr) {
            IMG_ReportError(list->context, IMG_NO_OBJECT_FORMAT, "IMG_CommandListItemPool", kUnit, __LINE__);
            return nullptr;
        }
        // The new block goes in front, as only the first block is checked for free places.
        pool->next = list->pool;
        pool->used = 0;
        list->pool = pool;
    }
    return &pool->items[pool->used++];
}

}  // namespace

// No block is allocated yet; the first PushBack does that.
IMG_CommandList* IMG_CommandList_Create(IMG_JobContext* context)
{
    if (context == nullptr || context->memoryManager == nullptr)
        return nullptr;
    auto* list = static_cast<IMG_CommandList*>(MEM_Alloc(context->memoryManager, sizeof(IMG_CommandList)));
    if (list == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_CommandList", kUnit, __LINE__);
        return nullptr;
    }
    *list = IMG_CommandList{context, nullptr, nullptr, nullptr, 0};
    return list;
}

// Checks the ends and the count without walking the items: head and tail are both null or both
// set, and a null head needs a count of 0.
bool IMG_CommandList_IsValid(const IMG_CommandList* list)
{
    if (list == nullptr || list->context == nullptr || list->count < 0)
        return false;
    if ((list->head == nullptr) != (list->tail == nullptr))
        return false;
    return list->head != nullptr || list->count == 0;
}

int32_t IMG_CommandList_Destroy(IMG_CommandList* list)
{
    if (list == nullptr || list->context == nullptr)
        return -1;
    // Fetched first, since the context is reached through the list that is freed last.
    MEM_Manager* memory = list->context->memoryManager;
    for (IMG_CommandListItemPool* pool = list->pool; pool != nullptr;) {
        IMG_CommandListItemPool* older = pool->next;
        MEM_Free(memory, pool);
        pool = older;
    }
    MEM_Free(memory, list);
    return 0;
}

int32_t IMG_CommandList_PushBack(IMG_CommandList* list, IMG_Command* command)
{
    if (!IMG_CommandList_IsValid(list) || command == nullptr)
        return -1;
    // The item is obtained before any link changes, so a failure leaves the list intact and the
    // command with the caller.
    IMG_CommandListItem* item = newItem(list);
    if (item == nullptr)
        return -1;
    item->next = nullptr;
    item->data = command;
    if (list->tail != nullptr)
        list->tail->next = item;
    else
        list->head = item;
    list->tail = item;
    ++list->count;
    return 0;
}

// An empty list is no error: it returns 0 and sets the command to null.
int32_t IMG_CommandList_Back(const IMG_CommandList* list, IMG_Command** command)
{
    if (!IMG_CommandList_IsValid(list) || command == nullptr)
        return -1;
    *command = list->tail != nullptr ? list->tail->data : nullptr;
    return 0;
}

// The answer is in equal, not in the return value: lists of 3 and 4 commands return 0 with equal
// false. On an error during the walk equal is false too.
int32_t IMG_CommandList_Equal(const IMG_CommandList* a, const IMG_CommandList* b, bool* equal)
{
    if (!IMG_CommandList_IsValid(a) || !IMG_CommandList_IsValid(b) || equal == nullptr)
        return -1;
    *equal = false;
    if (a->count != b->count)
        return 0;
    for (const IMG_CommandListItem *x = a->head, *y = b->head; x != nullptr && y != nullptr;
         x = x->next, y = y->next) {
        if (x->data == y->data)
            continue;
        bool same = false;
        if (!IMG_Command_IsValid(x->data) || x->data->compare(x->data, y->data, &same) != 0)
            return -1;
        if (!same)
            return 0;
    }
    *equal = true;
    return 0;
}

int32_t IMG_CommandList_ReleaseAll(IMG_CommandList* list)
{
    if (!IMG_CommandList_IsValid(list))
        return -1;
    int32_t result = 0;
    IMG_CommandListIterator it;
    IMG_CommandListIterator_Init(&it, list->context, list);
    for (IMG_CommandListIterator_Begin(&it); !IMG_CommandListIterator_AtEnd(&it); IMG_CommandListIterator_Next(&it)) {
        IMG_Command* command = IMG_CommandListIterator_Get(&it);
        // Unlinked before the release, so the list never points to a command that may be gone. The
        // pointer was fetched first because Remove leaves the cursor without a current item.
        IMG_CommandListIterator_Remove(&it);
        if (IMG_Command_Release(command) != 0)
            result = -1;
    }
    return result;
}

// The cursor has no current item yet, so AtEnd is true until Begin is called.
int32_t IMG_CommandListIterator_Init(IMG_CommandListIterator* it, IMG_JobContext* context, IMG_CommandList* list)
{
    if (it == nullptr || !IMG_CommandList_IsValid(list))
        return -1;
    *it = IMG_CommandListIterator{context, list, nullptr, nullptr, nullptr};
    return 0;
}

int32_t IMG_CommandListIterator_Begin(IMG_CommandListIterator* it)
{
    if (it == nullptr || it->list == nullptr)
        return -1;
    it->previous = nullptr;
    it->nextOfRemoved = nullptr;
    it->current = it->list->head;
    return 0;
}

int32_t IMG_CommandListIterator_Next(IMG_CommandListIterator* it)
{
    if (it == nullptr || it->list == nullptr)
        return -1;
    // After a removal previous stays where it is. In A, B, C with B removed, the cursor moves to C
    // and previous is still A, which now links to C.
    if (it->nextOfRemoved != nullptr) {
        it->current = it->nextOfRemoved;
        it->nextOfRemoved = nullptr;
    } else if (it->current != nullptr) {
        it->previous = it->current;
        it->current = it->current->next;
    }
    return 0;
}

bool IMG_CommandListIterator_AtEnd(const IMG_CommandListIterator* it)
{
    return it == nullptr || (it->current == nullptr && it->nextOfRemoved == nullptr);
}

IMG_Command* IMG_CommandListIterator_Get(const IMG_CommandListIterator* it)
{
    return it != nullptr && it->current != nullptr ? it->current->data : nullptr;
}

// Removing twice without a Next in between gives -1, as there is no current item any more.
int32_t IMG_CommandListIterator_Remove(IMG_CommandListIterator* it)
{
    if (it == nullptr || it->list == nullptr || it->current == nullptr)
        return -1;
    IMG_CommandList* list = it->list;
    IMG_CommandListItem* removed = it->current;
    if (it->previous != nullptr)
        it->previous->next = removed->next;
    else
        list->head = removed->next;
    // Removing the only item sets the tail to null, matching the head.
    if (list->tail == removed)
        list->tail = it->previous;
    --list->count;
    it->nextOfRemoved = removed->next;
    it->current = nullptr;
    removed->next = nullptr;
    return 0;
}
