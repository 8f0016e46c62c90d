/*
 * Draws images through the decomposer, at once or by way of the page's queue. xlt_DrawImage builds
 * the header, reads the rows and tests them for page colour; then a 24-bit image without a mask is
 * queued in the deferred mode, and others are converted, turned, encoded and sent.
 * xlt_FlushImageQueue converts the queued images together and draws them in order, each under the
 * clip saved with it. Conversion, turning and encoding each change the header that the next step
 * reads, so their order is fixed and the header is sent after them.
 */
#include "xlt_Image.h"

#include <cstring>

#include "Memory.h"
#include "DdiClip.h"
#include "clr_Front.h"
#include "gsf_Filter.h"
#include "hbb_Placement.h"
#include "ienc_Colour.h"
#include "pdev_State.h"
#include "rot_Rotate.h"
#include "xlt_Blt.h"
#include "xlt_Clip.h"
#include "xlt_Pixels.h"
#include "xlt_Services.h"

namespace {

constexpr BYTE kPresent = 2;
constexpr BYTE kAbsent = 1;
constexpr BYTE kSpaceGrey = 3;
constexpr BYTE kSpaceRgb = 4;
constexpr BYTE kSpaceGreyPalette = 10;
constexpr BYTE kSpaceRgbPalette = 11;
// An image is left unturned when either side is 64 pixels or less.
constexpr LONG kTurnAbove = 64;
constexpr LONG kSourceCopy = 0xCC;
constexpr LONG kMaxPalette = 256;

// A locked movable block, unlocked and freed when it goes out of scope unless released.
struct Rows {
    BYTE* data = nullptr;
    HGLOBAL handle = nullptr;
    ~Rows() { drop(); }
    // A null handle means the rows are borrowed, as from the image record's store, or were passed
    // on to the queue; then nothing is freed.
    void drop()
    {
        if (handle != nullptr) {
            GlobalUnlock(handle);
            GlobalFree(handle);
        }
        data = nullptr;
        handle = nullptr;
    }
};

ColourRecord* recordOf(PdevState* pdev)
{
    return pdev->drawing.colourRecord;
}

bool deferred(PdevState* pdev)
{
    return clr_GetMode(recordOf(pdev)) == 4;
}

// The palette of an indexed source, 3 bytes an entry as the table holds them (blue, green, red).
LONG buildPalette(XLATEOBJ* xlate, LONG bits, BYTE* palette, bool* blackAndWhite)
{
    const bool table = xlate != nullptr && (xlate->flXlate & XO_TABLE) != 0 && xlate->pulXlate != nullptr;
    // Without a table the engine is asked for each index, 16 of them for a 4-bit source. Without
    // any translation the palette is empty and blackAndWhite comes out true.
    LONG entries = table ? static_cast<LONG>(xlate->cEntries) : (xlate != nullptr ? 1L << bits : 0);
    if (entries > kMaxPalette)
        entries = kMaxPalette;
    bool bw = true;
    for (LONG i = 0; i < entries; ++i) {
        const ULONG e = table ? xlate->pulXlate[i] : XLATEOBJ_iXlate(xlate, static_cast<ULONG>(i));
        palette[3 * i] = static_cast<BYTE>(e);
        palette[3 * i + 1] = static_cast<BYTE>(e >> 8);
        palette[3 * i + 2] = static_cast<BYTE>(e >> 16);
        // The top byte is ignored: 0x00FFFFFF counts as white, while a single 0x00808080 makes the
        // palette not black and white.
        const ULONG c = e & 0xFFFFFF;
        bw = bw && (c == 0 || c == 0xFFFFFF);
    }
    *blackAndWhite = bw;
    return entries;
}

bool rotating(const PdevState* pdev)
{
    return pdev->drawing.rotationBuffer != nullptr;
}

// Turns the rows into the rotation buffer when the job asks for it; the header follows. Images
// with a mask stay as they are: the mask rows are not turned with them.
const BYTE* maybeTurn(PdevState* pdev, HbImageHeader& h, const BYTE* rows, LONG bottom)
{
    if (!rotating(pdev) || h.maskKind == kPresent || h.width <= kTurnAbove || h.height <= kTurnAbove)
        return rows;
    // The depth follows the colour space after conversion: RGB rows of 100 pixels are 24 bits deep
    // and 300 bytes long, grey ones 8 bits and 100 bytes.
    const LONG bits = h.dataDepth * (h.colourSpace == kSpaceRgb ? 3 : 1);
    const LONG stride = (bits * h.width + 7) / 8;
    BYTE* turned = nullptr;
    // The header is turned only after the rows have been, so a failed turn still leaves the two in
    // agreement and the image goes out upright.
    if (rot_Rotate(pdev->drawing.rotationBuffer, h.width, h.height, stride, bits, rows, 1, &turned) != 0)
        return rows;
    xlt_TurnHeader(&h, bottom);
    return turned;
}

// The encoder gets pointers to the header's compression, colour space and image size and may
// change them. It therefore has to run after the turn, which swaps width and height, and before
// send, which passes the header on and uses imageSize as the length of the rows.
bool encode(PdevState* pdev, HbImageHeader& h, BYTE* rows, LONG bits)
{
    SHORT modeValue = 0;
    LONG rop = 0;
    gsf_GetRopMode(pdev->drawing.filter, &modeValue, &rop);
    const ImageRecord* record = pdev->drawing.imageRecord;
    IencParameters p{};
    p.imagePresent = h.imageKind == kPresent ? 1 : 0;
    p.bitsPerPixel = bits;
    p.width = h.width;
    p.height = h.height;
    p.compressionMethod = &h.compression;
    p.colourSpace = &h.colourSpace;
    p.imageSize = &h.imageSize;
    p.compressionKind = record != nullptr ? record->compressionKind : 1;
    p.imageRecord = pdev->drawing.imageRecord;
    p.ropModeValue = modeValue;
    p.rop = rop;
    p.palette = h.palette;
    p.paletteEntries = h.paletteEntries;
    p.paletteBytes = h.paletteBytes;
    return ienc_EncodeImage(&p, rows) != kIencEncodeFailed;
}

// Header, mask rows and image rows through the filter.
bool send(PdevState* pdev, const HbImageHeader& h, const BYTE* mask, const BYTE* rows)
{
    GraphicsStateFilter* filter = pdev->drawing.filter;
    if (gsf_DrawImage(filter, &h) != 0)
        return false;
    if (h.maskKind == kPresent && gsf_SendImageData(filter, mask, h.maskSize) != 0)
        return false;
    return h.imageKind != kPresent || gsf_SendImageData(filter, rows, h.imageSize) == 0;
}

// A complex clip's path as a flat copy the snapshot owns; the engine's path is given back.
bool copyClipPath(CLIPOBJ* clip, ImageClipSnapshot* s)
{
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    if (path == nullptr)
        return false;
    const int copied = xlt_CopyPath(path, &s->path);
    EngDeletePath(path);
    return copied == kPathCopied;
}

// The engine's clip object is good only during the drawing call, so a queued image needs its own
// copy. No clip is recorded as DC_TRIVIAL, and a complex clip whose path cannot be copied fails
// the snapshot.
bool snapshotClip(CLIPOBJ* clip, const RECTL* destination, ImageClipSnapshot* s)
{
    *s = ImageClipSnapshot{};
    s->destination = *destination;
    if (clip == nullptr) {
        s->complexity = DC_TRIVIAL;
        return true;
    }
    s->uniq = clip->iUniq;
    s->bounds = clip->rclBounds;
    s->complexity = clip->iDComplexity;
    s->options[0] = clip->iFComplexity;
    s->options[1] = clip->iMode;
    s->options[2] = clip->fjOptions;
    return clip->iDComplexity != DC_COMPLEX || copyClipPath(clip, s);
}

// The rows into a spare block of the queue's when it has one (grown when too small), else a new one.
BYTE* queuedRows(ImageQueue* queue, SURFOBJ* source, LONG width, LONG height, const POINTL* point, XLATEOBJ* xlate,
                 HGLOBAL* handle)
{
    // A spare block belongs to this function once taken. If it cannot be locked it is freed and
    // the read starts from an empty store. The handle then goes to the caller, which owns the
    // block from there on.
    XltRowStore store{};
    store.handle = iq_TakeSpareRows(queue, &store.capacity);
    store.data = store.handle != nullptr ? static_cast<BYTE*>(GlobalLock(store.handle)) : nullptr;
    if (store.data == nullptr) {
        if (store.handle != nullptr)
            GlobalFree(store.handle);
        store = XltRowStore{};
    }
    BYTE* rows = xlt_ReadSourceRows(source, width, height, point, xlate, 0, &store);
    *handle = store.handle;
    return rows;
}

// The snapshot's clip as the engine gave it.
CLIPOBJ clipOf(const ImageClipSnapshot& s)
{
    CLIPOBJ c{};
    c.iUniq = s.uniq;
    c.rclBounds = s.bounds;
    c.iDComplexity = s.complexity;
    c.iFComplexity = s.options[0];
    c.iMode = s.options[1];
    c.fjOptions = s.options[2];
    return c;
}

bool drawFirst(PdevState* pdev, ImageQueue* queue)
{
    QueuedImage* item = nullptr;
    ImageClipSnapshot clip{};
    HbImageHeader h{};
    BYTE* rows = nullptr;
    HGLOBAL handle = nullptr;
    if (iq_First(queue, true, &item) != 0 || iq_GetClip(item, &clip) != 0 || iq_GetRecord(item, &h) != 0 ||
        iq_LockRows(item, &rows, &handle) != 0)
        return false;
    GraphicsStateFilter* filter = pdev->drawing.filter;
    CLIPOBJ c = clipOf(clip);
    // The ROP mode in force at the flush may belong to a later drawing call, so source copy is set
    // again for each queued image.
    if (gsf_SetRopMode(filter, 2, kSourceCopy) != 0 ||
        xlt_ApplyClipEx(pdev, &c, nullptr, &clip.destination, clip.path.block != nullptr ? &clip.path : nullptr) != 1)
        return false;
    const BYTE* out = maybeTurn(pdev, h, rows, clip.destination.bottom);
    // Only 24-bit images without a mask are queued, which is why the depth is fixed and no mask
    // rows are passed.
    if (!encode(pdev, h, const_cast<BYTE*>(out), 24) || !send(pdev, h, nullptr, out))
        return false;
    // The image leaves the queue only after all of it was sent. After a failure it is still there,
    // and xlt_FlushImageQueue clears the whole queue.
    return iq_Remove(queue, item, true, true) == 0;
}

}

void xlt_TurnHeader(HbImageHeader* header, LONG bottom)
{
    HbImageHeader& h = *header;
    const WORD width = h.width;
    h.width = h.height;
    h.height = width;
    h.y = static_cast<float>(bottom);
    // The decomposer maps a device offset (u, v) from (x, y) to the image point
    // (a u + b v, c u + d v): a turned row runs up from the bottom, its pixels down the columns.
    const float a = h.a, b = h.b, c = h.c, d = h.d;
    // From a plain placement (a and d 1, b and c 0) this gives b = -1 and c = 1, with a and d
    // zero. A point 3 pixels right of the bottom left corner and 5 up, offset (3, -5), then falls
    // on column 5 of turned row 3.
    h.a = -c;
    h.b = -d;
    h.c = a;
    h.d = b;
    h.tx = h.ty = 0;
}

// Returns -1 for a missing argument and -2 when something could not be created. In the second case
// both results are null, so a later xlt_DestroyImageQueue finds no half-built record.
int xlt_CreateImageQueue(ImageRecord** record, ImageQueue** queue, const BYTE* devmode, HMODULE resourceModule)
{
    if (record == nullptr || queue == nullptr || devmode == nullptr)
        return -1;
    *record = static_cast<ImageRecord*>(GlobalAlloc(GPTR, sizeof(ImageRecord)));
    if (*record == nullptr) {
        *queue = nullptr;
        return -2;
    }
    // GPTR memory is zeroed, so both row stores start without a block.
    chn_InitTempFile(&(*record)->file, FALSE, resourceModule);
    (*record)->compressionKind = 1;
    if (iq_Create(queue) != 0) {
        GlobalFree(*record);
        *record = nullptr;
        *queue = nullptr;
        return -2;
    }
    return 0;
}

int xlt_DestroyImageQueue(ImageRecord** record, ImageQueue** queue)
{
    if (record == nullptr || queue == nullptr)
        return -1;
    // The record and the queue are released independently, so this also works when the record is
    // already gone.
    if (*record != nullptr) {
        if (chn_TempFileWritable(&(*record)->file) == 1)
            chn_DeleteTempFile(&(*record)->file);
        xlt_FreeRows(&(*record)->rows);
        xlt_FreeRows(&(*record)->maskRows);
        GlobalFree(*record);
        *record = nullptr;
    }
    iq_Destroy(queue);
    return 0;
}

// Returns 0 when the queue is empty or fully drawn, -1 on failure. All images are converted before
// the first is drawn, and a failure in either step throws away what is still queued.
int xlt_FlushImageQueue(PdevState* pdev, LONG keepDeferred)
{
    if (pdev == nullptr)
        return -1;
    ImageQueue* queue = pdev->drawing.imageQueue;
    ColourRecord* record = recordOf(pdev);
    // This comes before the check for an empty queue, so the deferred step is ended even when
    // there is nothing to draw.
    if (keepDeferred == 0 && record != nullptr)
        record->imageSteps &= static_cast<WORD>(~kStepDeferred);
    if (queue == nullptr || queue->count == 0)
        return 0;
    if (clr_ConvertQueuedImages(record, queue, keepDeferred) != 0 || xlt_DrawQueuedImages(pdev) != 1) {
        iq_Clear(queue);
        return -1;
    }
    return 0;
}

// On success the queue owns the rows, and the caller's pointer and handle are cleared so that its
// Rows object frees nothing. On failure they stay with the caller. The -2 for a failed append is
// kept apart from -1 because xlt_DrawImage can answer it by flushing and drawing at once.
int xlt_QueueImage(ImageQueue* queue, CLIPOBJ* clip, const RECTL* destination, const HbImageHeader* header,
                   BYTE** rows, HGLOBAL* handle)
{
    if (queue == nullptr || destination == nullptr || header == nullptr || rows == nullptr || handle == nullptr ||
        *handle == nullptr)
        return -1;
    ImageClipSnapshot snapshot;
    if (!snapshotClip(clip, destination, &snapshot))
        return -1;
    QueuedImage* item = iq_Append(queue);
    if (item == nullptr) {
        if (snapshot.path.block != nullptr)
            xlt_FreePathCopy(&snapshot.path);
        return -2;
    }
    if (iq_SetClip(item, &snapshot) != 0 || iq_SetRecord(item, header) != 0 ||
        iq_ReleaseRows(item, *rows, *handle) != 0) {
        // The rows still belong to the caller, so the item must forget them before it is removed,
        // or they would be freed twice.
        item->rows = nullptr;
        iq_Remove(queue, item, false, true);
        return -1;
    }
    *rows = nullptr;
    *handle = nullptr;
    return 0;
}

int xlt_DrawQueuedImages(PdevState* pdev)
{
    if (pdev == nullptr || pdev->drawing.imageQueue == nullptr)
        return 0;
    // Each success removes one image, so the loop ends. An existing but empty queue gives 1, a
    // missing one 0.
    while (pdev->drawing.imageQueue->count > 0)
        if (!drawFirst(pdev, pdev->drawing.imageQueue))
            return 0;
    return 1;
}

// With an image record the rows land in its reusable store and own is left alone, so the caller
// has nothing to free and the next read may overwrite them. Otherwise the caller owns the block
// through own.
BYTE* xlt_ReadRowsNow(PdevState* pdev, SURFOBJ* source, LONG width, LONG height, const POINTL* point,
                      XLATEOBJ* xlate, LONG mode, HGLOBAL* own)
{
    if (pdev != nullptr && pdev->drawing.imageRecord != nullptr)
        return xlt_ReadSourceRows(source, width, height, point, xlate, mode, &pdev->drawing.imageRecord->rows);
    return xlt_CopySourceRows(source, width, height, point, xlate, mode, own);
}

int xlt_DrawImage(PdevState* pdev, SURFOBJ* source, SURFOBJ* mask, const SIZEL* size, const POINTL* sourcePoint,
                  const POINTL* maskPoint, const RECTL* destination, XLATEOBJ* xlate, const float* matrix,
                  CLIPOBJ* clip, const BltImageInfo* info)
{
    if (pdev == nullptr || destination == nullptr || matrix == nullptr || info == nullptr || size == nullptr)
        return 0;
    // Width and height go into WORD fields of the header, so anything larger is refused here.
    if (info->width <= 0 || info->height <= 0 || info->width > 0xFFFF || info->height > 0xFFFF)
        return 0;
    // In the deferred mode the clip was left for the queue; an image drawn at once sets it itself.
    bool clipPending = deferred(pdev);
    HbImageHeader h{};
    h.x = static_cast<float>(destination->left);
    h.y = static_cast<float>(destination->top);
    hbb_SetPlacement(h, matrix);
    h.width = static_cast<WORD>(info->width);
    h.height = static_cast<WORD>(info->height);
    h.maskKind = mask != nullptr ? kPresent : kAbsent;
    // Mask rows are packed to whole bytes: 10 pixels by 4 rows take 8 bytes.
    h.maskSize = mask != nullptr ? static_cast<DWORD>((info->width + 7) / 8 * info->height) : 0;
    h.imageKind = source != nullptr ? kPresent : kAbsent;
    LONG bits = 0;
    if (source != nullptr) {
        const LONG b = xlt_BitsPerPixel(source->iBitmapFormat);
        // Sources deeper than 8 bits are all handled as 24-bit rows, whatever their own depth. An
        // unknown format gives 0 and is refused.
        bits = b <= 8 ? b : 24;
        if (bits == 0)
            return 0;
        h.colourSpace = bits <= 8 ? kSpaceRgbPalette : kSpaceRgb;
        h.dataDepth = static_cast<BYTE>(bits <= 8 ? bits : 8);
        h.order = 1;
        h.compression = 1;
        // The product is formed in 64 bits because accepted sizes can exceed a DWORD: 65535 x
        // 65535 pixels of 24 bits need 12884508675 bytes. A row of 10 such pixels takes 30 bytes,
        // without padding.
        const ULONGLONG bytes = (ULONGLONG{static_cast<ULONG>(bits)} * static_cast<ULONG>(info->width) + 7) / 8 *
                                static_cast<ULONG>(info->height);
        if (bytes > 0xFFFFFFFFull)
            return 0;
        h.imageSize = static_cast<DWORD>(bytes);
    }
    const POINTL origin = sourcePoint != nullptr ? *sourcePoint : POINTL{0, 0};
    Rows rows;
    if (source != nullptr && clipPending) {
        // A queued image keeps its rows: a block of its own, one an image drawn from the queue left
        // where there is one.
        rows.data = queuedRows(pdev->drawing.imageQueue, source, info->width, info->height, &origin, xlate,
                               &rows.handle);
        if (rows.data == nullptr) {
            // No block could be had, so the queued images are drawn first to release theirs, and
            // the read is tried once more.
            if (xlt_FlushImageQueue(pdev, 0) != 0)
                return 0;
            rows.data = xlt_CopySourceRows(source, info->width, info->height, &origin, xlate, 0, &rows.handle);
        }
    } else if (source != nullptr) {
        rows.data = xlt_ReadRowsNow(pdev, source, info->width, info->height, &origin, xlate, 0, &rows.handle);
    }
    if (source != nullptr && rows.data == nullptr)
        return 0;
    Rows maskRows;
    if (mask != nullptr) {
        const POINTL at = maskPoint != nullptr ? *maskPoint : POINTL{0, 0};
        maskRows.data = xlt_CopyMaskRows(mask, info->width, info->height, &at, &maskRows.handle);
        if (maskRows.data == nullptr)
            return 0;
    }
    BYTE palette[3 * kMaxPalette];
    BYTE converted[3 * kMaxPalette];
    bool blackAndWhite = false;
    LONG entries = 0;
    if (h.colourSpace == kSpaceRgbPalette) {
        entries = buildPalette(xlate, bits, palette, &blackAndWhite);
        SHORT modeValue = 0;
        LONG rop = 0;
        gsf_GetRopMode(pdev->drawing.filter, &modeValue, &rop);
        // The black-and-white flag stays set only under a ROP other than plain source copy; it is
        // passed to the conversion below.
        blackAndWhite = blackAndWhite && !(modeValue == 2 && rop == kSourceCopy);
        h.colourDepth = 8;
        h.paletteEntries = static_cast<WORD>(entries);
        h.paletteBytes = static_cast<WORD>(3 * entries);
        h.palette = palette;
    }
    // The test sees the unconverted rows and runs before any queueing, so a queued image counts
    // for the page's colour now and not at the flush.
    if (source != nullptr &&
        ienc_CheckImageColour(static_cast<LONG*>(pdev->drawing.encoderState), &pdev->pageColours, pdev, rows.data,
                              info->width, info->height, entries != 0 ? palette : nullptr, entries, h.colourSpace,
                              bits) != 0)
        return 0;
    // The caller wanted only the page-colour test, so this is success with nothing drawn.
    if (info->colourOnly)
        return 1;
    // Indexed and masked images are not queued, even in the deferred mode. When the queue has no
    // room for another entry, its images are drawn first and this one follows at once, which keeps
    // their order.
    if (clipPending && h.colourSpace == kSpaceRgb && mask == nullptr) {
        const int queued = xlt_QueueImage(pdev->drawing.imageQueue, clip, destination, &h, &rows.data, &rows.handle);
        if (queued == 0)
            return 1;
        if (queued != -2 || xlt_FlushImageQueue(pdev, 0) != 0)
            return 0;
    }
    if (clipPending) {
        // The flush left its own images' clips in force.
        const RECTL r = *destination;
        if (xlt_ApplyClip(pdev, clip, &r) != 1)
            return 0;
    }
    if (source != nullptr) {
        // The rows are converted in place, while the palette goes to a second array and is copied
        // back below, because the header points at the first.
        const int answer = clr_ConvertImageRows(recordOf(pdev), rows.data, rows.data, info->width, info->height,
                                                palette, converted, entries, h.colourSpace, bits,
                                                blackAndWhite ? 1 : 0);
        // For an indexed image only the palette shrinks, to one byte an entry; the indices and
        // imageSize stay. A 24-bit image drops from three bytes a pixel to one, so 30 bytes become
        // 10.
        if (answer == 2 && h.colourSpace == kSpaceRgbPalette) {
            h.colourSpace = kSpaceGreyPalette;
            h.paletteBytes = static_cast<WORD>(entries);
        } else if (answer == 2) {
            h.colourSpace = kSpaceGrey;
            h.imageSize /= 3;
        } else if (answer != 1) {
            return 0;
        }
        if (h.colourSpace == kSpaceRgbPalette || h.colourSpace == kSpaceGreyPalette) {
            std::memcpy(palette, converted, h.paletteBytes);
        }
    }
    // The turn comes after the conversion because it takes the pixel depth from the final colour
    // space. An image with a mask and no source skips turn and encoding, and send then passes only
    // header and mask rows.
    const BYTE* out = source != nullptr ? maybeTurn(pdev, h, rows.data, destination->bottom) : nullptr;
    if (source != nullptr && !encode(pdev, h, const_cast<BYTE*>(out), bits))
        return 0;
    return send(pdev, h, maskRows.data, out) ? 1 : 0;
}
