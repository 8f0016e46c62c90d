/*
 * Keeps queued images in a doubly linked list with a second, singly linked list of spare items
 * beside it. iq_Append takes an item from the spares before it allocates one, and iq_Remove
 * empties an item and puts it back there, if asked with its rows block still attached.
 * iq_TakeSpareRows can then hand such a block to a caller for another image. Items therefore
 * return to the system only in iq_Destroy, which clears the queue first so that the spare list
 * holds them all.
 */
#include "iq_Queue.h"

#include "Memory.h"

namespace {

// Resetting the path also nulls its block, so a second call on the same clip frees nothing.
void freeClipCopy(ImageClipSnapshot& clip)
{
    if (clip.path.block != nullptr)
        xlt_FreePathCopy(&clip.path);
    clip.path = FlatPathCopy{};
}

// Undoes an outstanding lock before the block is freed, then nulls both members so that the item
// no longer refers to freed memory.
void freeRowsOf(QueuedImage* item)
{
    if (item->rows == nullptr)
        return;
    if (item->locked != nullptr)
        GlobalUnlock(item->rows);
    GlobalFree(item->rows);
    item->rows = nullptr;
    item->locked = nullptr;
}

}

int iq_Create(ImageQueue** slot)
{
    if (slot == nullptr)
        return -1;
    *slot = static_cast<ImageQueue*>(GlobalAlloc(GPTR, sizeof(ImageQueue)));
    return *slot != nullptr ? 0 : -2;
}

QueuedImage* iq_Append(ImageQueue* queue)
{
    if (queue == nullptr)
        return nullptr;
    QueuedImage* item = queue->spare;
    if (item != nullptr) {
        queue->spare = item->next;
        // Rows that iq_TakeSpareRows did not fetch go now: the reset on the next line would lose
        // their handle. A reused item thus starts as empty as one from GPTR.
        freeRowsOf(item);
        *item = QueuedImage{};
    } else {
        item = static_cast<QueuedImage*>(GlobalAlloc(GPTR, sizeof(QueuedImage)));
        if (item == nullptr)
            return nullptr;
    }
    item->previous = queue->last;
    if (queue->last != nullptr)
        queue->last->next = item;
    else
        queue->first = item;
    queue->last = item;
    ++queue->count;
    return item;
}

int iq_Remove(ImageQueue* queue, QueuedImage* item, bool dropRows, bool dropClip)
{
    // An item at neither end is refused, which also catches one that is not in this queue at all.
    if (queue == nullptr || item == nullptr || (item != queue->first && item != queue->last))
        return -1;
    if (item->previous != nullptr)
        item->previous->next = item->next;
    else
        queue->first = item->next;
    if (item->next != nullptr)
        item->next->previous = item->previous;
    else
        queue->last = item->previous;
    if (dropClip)
        freeClipCopy(item->clip);
    HGLOBAL rows = dropRows ? item->rows : nullptr;
    // The reset below clears the locked address, so the lock has to be undone here. Spares thus
    // hold unlocked blocks.
    if (rows != nullptr && item->locked != nullptr)
        GlobalUnlock(rows);
    *item = QueuedImage{};
    item->rows = rows;
    // Spares form a stack linked through next alone: the item removed last is the first one
    // iq_Append uses again.
    item->next = queue->spare;
    queue->spare = item;
    --queue->count;
    return 0;
}

HGLOBAL iq_TakeSpareRows(ImageQueue* queue, SIZE_T* bytes)
{
    if (queue == nullptr || bytes == nullptr)
        return nullptr;
    for (QueuedImage* item = queue->spare; item != nullptr; item = item->next)
        if (item->rows != nullptr) {
            HGLOBAL rows = item->rows;
            // Ownership passes to the caller; with the handle nulled, neither iq_Append nor
            // iq_Destroy frees the block.
            item->rows = nullptr;
            *bytes = GlobalSize(rows);
            return rows;
        }
    *bytes = 0;
    return nullptr;
}

int iq_First(const ImageQueue* queue, bool fromStart, QueuedImage** item)
{
    if (queue == nullptr || item == nullptr)
        return -1;
    *item = fromStart ? queue->first : queue->last;
    return *item != nullptr ? 0 : 1;
}

int iq_Next(QueuedImage* item, QueuedImage** next)
{
    if (item == nullptr || next == nullptr)
        return -1;
    *next = item->next;
    return *next != nullptr ? 0 : 1;
}

int iq_GetClip(const QueuedImage* item, ImageClipSnapshot* out)
{
    if (item == nullptr || out == nullptr)
        return -1;
    *out = item->clip;
    return 0;
}

int iq_SetClip(QueuedImage* item, const ImageClipSnapshot* clip)
{
    if (item == nullptr || clip == nullptr)
        return -1;
    // Overwrites the old clip without freeClipCopy, so a path copy the item already holds must be
    // released before.
    item->clip = *clip;
    return 0;
}

int iq_GetRecord(const QueuedImage* item, HbImageHeader* out)
{
    if (item == nullptr || out == nullptr)
        return -1;
    *out = item->header;
    return 0;
}

int iq_SetRecord(QueuedImage* item, const HbImageHeader* header)
{
    if (item == nullptr || header == nullptr)
        return -1;
    item->header = *header;
    return 0;
}

int iq_LockRows(QueuedImage* item, BYTE** address, HGLOBAL* handle)
{
    if (item == nullptr || address == nullptr || handle == nullptr || item->rows == nullptr)
        return -1;
    // A repeated call gives the same address without another GlobalLock, so a single unlock is
    // enough.
    if (item->locked == nullptr)
        item->locked = static_cast<BYTE*>(GlobalLock(item->rows));
    if (item->locked == nullptr)
        return -1;
    *address = item->locked;
    *handle = item->rows;
    return 0;
}

int iq_ReleaseRows(QueuedImage* item, BYTE* address, HGLOBAL handle)
{
    if (item == nullptr || handle == nullptr)
        return -1;
    // An unlocked item accepts any handle, which lets a caller give it a new block; the handle it
    // held before is overwritten, not freed.
    if (item->locked != nullptr && (address != item->locked || handle != item->rows))
        return -1;
    GlobalUnlock(handle);
    item->rows = handle;
    item->locked = nullptr;
    return 0;
}

void iq_Clear(ImageQueue* queue)
{
    if (queue == nullptr)
        return;
    while (queue->first != nullptr)
        iq_Remove(queue, queue->first, true, true);
}

void iq_Destroy(ImageQueue** slot)
{
    if (slot == nullptr || *slot == nullptr)
        return;
    iq_Clear(*slot);
    // iq_Clear has moved the queued items onto this list, so the loop frees those as well as the
    // older spares.
    while (QueuedImage* item = (*slot)->spare) {
        (*slot)->spare = item->next;
        freeRowsOf(item);
        GlobalFree(item);
    }
    GlobalFree(*slot);
    *slot = nullptr;
}

int iq_GetRunInfo(const ImageQueue* queue, ImageRunInfo* out)
{
    if (queue == nullptr || out == nullptr)
        return -1;
    *out = queue->run;
    return 0;
}

int iq_SetRunInfo(ImageQueue* queue, const ImageRunInfo* run)
{
    if (queue == nullptr || run == nullptr)
        return -1;
    queue->run = *run;
    return 0;
}
