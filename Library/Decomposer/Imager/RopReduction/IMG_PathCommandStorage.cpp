/*
 * Keeps recorded commands in order, with one reference per command that is taken on append and
 * given back when the storage is cleared or destroyed. Duplicating goes through the same append,
 * so a copy shares its commands with the original, while moving passes the references on. Apart
 * from appending, operations on an existing storage first walk the whole list to check its
 * commands, so even asking the count takes time linear in the path length.
 */
#include "IMG_PathCommandStorage.h"

#include "IMG_Command.h"
#include "IMG_CommandList.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_PathCommandStorage";

// The storage without its commands: what appending needs. The commands were each asked on
// their way in, and asking them all again at every append made building a path of n
// commands, and every copy of it, cost n squared.
bool isUsable(const IMG_PathCommandStorage* storage)
{
    return storage != nullptr && storage->context != nullptr && IMG_CommandList_IsValid(storage->list);
}

}  // namespace

IMG_PathCommandStorage* IMG_PathCommandStorage_Create(IMG_JobContext* context)
{
    if (context == nullptr || context->memoryManager == nullptr)
        return nullptr;
    auto* storage =
        static_cast<IMG_PathCommandStorage*>(MEM_Alloc(context->memoryManager, sizeof(IMG_PathCommandStorage)));
    if (storage == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_PathCommandStorage", kUnit, __LINE__);
        return nullptr;
    }
    storage->context = context;
    storage->list = IMG_CommandList_Create(context);
    if (storage->list == nullptr) {
        // A storage is not handed out without its list, since the later operations refuse one that
        // lacks it.
        MEM_Free(context->memoryManager, storage);
        return nullptr;
    }
    return storage;
}

bool IMG_PathCommandStorage_IsValid(const IMG_PathCommandStorage* storage)
{
    if (!isUsable(storage))
        return false;
    for (const IMG_CommandListItem* item = storage->list->head; item != nullptr; item = item->next) {
        if (!IMG_Command_IsValid(item->data))
            return false;
    }
    return true;
}

int32_t IMG_PathCommandStorage_Count(const IMG_PathCommandStorage* storage)
{
    // An empty but valid storage answers 0, so -1 is kept for one that fails the check.
    return IMG_PathCommandStorage_IsValid(storage) ? storage->list->count : -1;
}

int32_t IMG_PathCommandStorage_Append(IMG_PathCommandStorage* storage, IMG_Command* command)
{
    if (!isUsable(storage) || !IMG_Command_IsValid(command))
        return -1;
    IMG_Command* held = nullptr;
    if (IMG_Command_Retain(&held, command) != 0)
        return -1;
    if (IMG_CommandList_PushBack(storage->list, held) != 0) {
        // The reference was taken before the push, so a failed push has to give it back or it
        // would leak.
        IMG_Command_Release(held);
        return -1;
    }
    return 0;
}

int32_t IMG_PathCommandStorage_MoveAll(IMG_PathCommandStorage* source, IMG_PathCommandStorage* target)
{
    // Moving a storage onto itself is refused because each push would add an item behind the one
    // being removed, and the walk would never end.
    if (!IMG_PathCommandStorage_IsValid(source) || !IMG_PathCommandStorage_IsValid(target) || source == target)
        return -1;
    // The reference moves with the command: the target's is the one the source gives up.
    IMG_CommandListIterator it;
    IMG_CommandListIterator_Init(&it, source->context, source->list);
    for (IMG_CommandListIterator_Begin(&it); !IMG_CommandListIterator_AtEnd(&it); IMG_CommandListIterator_Next(&it)) {
        // Pushing comes before removing, so a failed push leaves its command in the source. Those
        // moved earlier stay in the target, and the path is then split between the two.
        if (IMG_CommandList_PushBack(target->list, IMG_CommandListIterator_Get(&it)) != 0)
            return -1;
        IMG_CommandListIterator_Remove(&it);
    }
    return 0;
}

int32_t IMG_PathCommandStorage_Compare(const IMG_PathCommandStorage* a, const IMG_PathCommandStorage* b, bool* equal)
{
    if (!IMG_PathCommandStorage_IsValid(a) || !IMG_PathCommandStorage_IsValid(b))
        return -1;
    return IMG_CommandList_Equal(a->list, b->list, equal);
}

int32_t IMG_PathCommandStorage_Replay(const IMG_PathCommandStorage* storage, IMG_CommandFilter* next)
{
    if (!IMG_PathCommandStorage_IsValid(storage) || next == nullptr)
        return -1;
    for (const IMG_CommandListItem* item = storage->list->head; item != nullptr; item = item->next) {
        // The first failure ends the replay, and the filter has by then received the commands
        // before it.
        if (item->data->replay(item->data, next, 0) != 0)
            return -1;
    }
    return 0;
}

IMG_PathCommandStorage* IMG_PathCommandStorage_Duplicate(const IMG_PathCommandStorage* storage)
{
    if (!IMG_PathCommandStorage_IsValid(storage))
        return nullptr;
    IMG_PathCommandStorage* copy = IMG_PathCommandStorage_Create(storage->context);
    if (copy == nullptr)
        return nullptr;
    for (const IMG_CommandListItem* item = storage->list->head; item != nullptr; item = item->next) {
        if (IMG_PathCommandStorage_Append(copy, item->data) != 0) {
            // Destroying the partial copy gives back the references taken so far; the original
            // keeps its own.
            IMG_PathCommandStorage_Destroy(copy);
            return nullptr;
        }
    }
    return copy;
}

int32_t IMG_PathCommandStorage_Clear(IMG_PathCommandStorage* storage)
{
    if (!IMG_PathCommandStorage_IsValid(storage))
        return -1;
    return IMG_CommandList_ReleaseAll(storage->list);
}

int32_t IMG_PathCommandStorage_Destroy(IMG_PathCommandStorage* storage)
{
    if (!IMG_PathCommandStorage_IsValid(storage))
        return -1;
    const int32_t released = IMG_CommandList_ReleaseAll(storage->list);
    IMG_CommandList_Destroy(storage->list);
    // The storage goes last because its list and context are read up to here. It is freed even
    // when releasing the commands failed, and that result is still returned.
    MEM_Free(storage->context->memoryManager, storage);
    return released;
}
