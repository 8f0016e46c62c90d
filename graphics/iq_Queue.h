// The image queue: while the outside colour engine converts runs of images together, each image
// of a run waits here with its rows in a movable global block and a snapshot of the clip it was
// drawn under, until the run is converted and drawn. Items are appended at the end and taken from
// either end; the queue keeps the run information of the colour front end.
#pragma once
#include "DdiFont.h"
#include "hbc_Emitters.h"
#include "xlt_PathCopy.h"

// What the colour front end tracks of the current run of images.
struct ImageRunInfo {
    WORD callerCode;
    WORD bitsPerPixel;
    LONG trackedWidth;  // 0 when no longer tracked
    LONG trackedHeight; // likewise
    LONG startWidth;
    LONG startHeight;
};
static_assert(sizeof(ImageRunInfo) == 20);

// The clip of a queued image: the clip object's first part as the engine gave it (or trivial),
// and for a complex clip a flat copy of its path.
struct ImageClipSnapshot {
    RECTL destination;
    ULONG uniq;
    RECTL bounds;
    BYTE complexity;
    BYTE options[3];
    FlatPathCopy path; // a complex clip's path (block null otherwise)
};

struct QueuedImage {
    QueuedImage* next;
    ImageClipSnapshot clip;
    HbImageHeader header;
    HGLOBAL rows;
    BYTE* locked; // the rows' address while locked
    QueuedImage* previous;
};

struct ImageQueue {
    ImageRunInfo run;
    LONG count;
    QueuedImage* first;
    QueuedImage* last;
    QueuedImage* spare; // items taken out, kept for the next ones with the rows blocks they held
};

// A zeroed queue into the slot: 0, -2 no memory, -1 no slot.
int iq_Create(ImageQueue** slot);
// A new zeroed item at the end (a spare one first); null without memory.
QueuedImage* iq_Append(ImageQueue* queue);
// Takes the first or the last item out (-1 for any other). Its rows are kept among the spares
// for later images when dropRows (else the caller has them); its clip copy is freed when dropClip.
int iq_Remove(ImageQueue* queue, QueuedImage* item, bool dropRows, bool dropClip);
// A rows block an image drawn from the queue left, unlocked, with its size; null when none is kept.
HGLOBAL iq_TakeSpareRows(ImageQueue* queue, SIZE_T* bytes);
// 0 found, 1 empty, -1 bad arguments.
int iq_First(const ImageQueue* queue, bool fromStart, QueuedImage** item);
// 0 found, 1 at the end.
int iq_Next(QueuedImage* item, QueuedImage** next);
int iq_GetClip(const QueuedImage* item, ImageClipSnapshot* out);
int iq_SetClip(QueuedImage* item, const ImageClipSnapshot* clip);
int iq_GetRecord(const QueuedImage* item, HbImageHeader* out);
int iq_SetRecord(QueuedImage* item, const HbImageHeader* header);
// Locks the rows once: their address and handle; -1 without rows or a failed lock.
int iq_LockRows(QueuedImage* item, BYTE** address, HGLOBAL* handle);
// Unlocks the block and makes it the item's rows; -1 when the item is locked on another block.
int iq_ReleaseRows(QueuedImage* item, BYTE* address, HGLOBAL handle);
void iq_Clear(ImageQueue* queue);
// Clears the queue, frees it with its spares and empties the slot.
void iq_Destroy(ImageQueue** slot);
int iq_GetRunInfo(const ImageQueue* queue, ImageRunInfo* out);
int iq_SetRunInfo(ImageQueue* queue, const ImageRunInfo* run);
