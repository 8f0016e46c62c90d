// Images of the bit-block transfers: the source rows copied and translated, the DrawImage header,
// page colour, colour conversion, the quarter turn of large images on rotating jobs, and the
// header, mask rows and image rows sent through the graphics-state filter. While the colour front
// end runs deferred, images wait in the image queue with a snapshot of their clip and are
// converted and drawn when it is flushed.
#pragma once
#include "iq_Queue.h"
#include "chn_TempFile.h"
#include "xlt_Pixels.h"

struct PdevState;

// One per job: a temporary-file record the encoder would write to (never opened here) and the
// compression kind, 1 (none).
struct ImageRecord {
    SpoolTempFile file;
    BYTE compressionKind;
    XltRowStore rows;     // the rows of an image drawn at once, kept for the job's next one
    XltRowStore maskRows; // a masked image's mask rows and runs, likewise (its tiles use rows)
};

// The clipped source size of one call; colourOnly: the image only tells the page's colour (it
// would print nothing), nothing goes to the decomposer.
struct BltImageInfo {
    LONG width;
    LONG height;
    bool colourOnly = false;
};

// The image record and the empty queue into their slots: 0, -2 no memory (both slots empty), -1
// a missing slot or DEVMODE.
int xlt_CreateImageQueue(ImageRecord** record, ImageQueue** queue, const BYTE* devmode, HMODULE resourceModule);
// Deletes the record's file when open, frees the record and the queue with its items: 0, or -1
// for missing slots.
int xlt_DestroyImageQueue(ImageRecord** record, ImageQueue** queue);
// The queued images converted (deferred mode kept or switched off first) and drawn: 0, or -1
// with the queue emptied.
int xlt_FlushImageQueue(PdevState* pdev, LONG keepDeferred);
// The rows of an image drawn at once (xlt_ReadSourceRows' modes): into the job's kept block, or
// without an image record into a new block left in *own. Valid until the next image is drawn.
BYTE* xlt_ReadRowsNow(PdevState* pdev, SURFOBJ* source, LONG width, LONG height, const POINTL* point,
                      XLATEOBJ* xlate, LONG mode, HGLOBAL* own);
// 1 drawn or queued, 0 failed. matrix: a, b, c, d, tx, ty.
int xlt_DrawImage(PdevState* pdev, SURFOBJ* source, SURFOBJ* mask, const SIZEL* size, const POINTL* sourcePoint,
                  const POINTL* maskPoint, const RECTL* destination, XLATEOBJ* xlate, const float* matrix,
                  CLIPOBJ* clip, const BltImageInfo* info);
// 0 queued (the item owns the rows; *rows and *handle cleared), -2 no item, -1 otherwise (the
// caller keeps the rows).
int xlt_QueueImage(ImageQueue* queue, CLIPOBJ* clip, const RECTL* destination, const HbImageHeader* header,
                   BYTE** rows, HGLOBAL* handle);
// 1 when the queue ended empty, 0 at the first failure.
int xlt_DrawQueuedImages(PdevState* pdev);
// The header turned a quarter for rows turned by rot_Rotate: size swapped, anchored at the
// destination's bottom left, the matrix (a, b, c, d) becoming (-c, -d, a, b).
void xlt_TurnHeader(HbImageHeader* header, LONG bottom);
