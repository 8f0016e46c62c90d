/*
 * Draws a 1-bit image mask through the page manager, placed by its record and the ctm. New fills a
 * shape whose function pointers lead to draw and destroy. draw begins a tagged object, places the
 * mask, has transfer rebuild the bits when they must shrink or turn, and hands the result to
 * drawMask. After a transfer the shape describes the rebuilt mask, so a later draw starts from
 * that one.
 */
#include "IMG_ImageMaskShape.h"

#include "IMG_ImageRecords.h"
#include "IMG_ImageTransfer.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_TagFilter.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PixelRules.h"

namespace {

constexpr int32_t kTagImage = 3;

// The cast relies on head being the first member of IMG_ImageMaskShape.
IMG_ImageMaskShape* maskOf(IMG_BitmapShape* shape)
{
    return reinterpret_cast<IMG_ImageMaskShape*>(shape);
}

// Borrowed bits are not freed, but the pointer is dropped either way.
void freeBits(IMG_ImageMaskShape* m)
{
    if (m->owned != 0 && m->bits != nullptr)
        MEM_Free(m->head.context->memoryManager, const_cast<uint8_t*>(m->bits));
    m->bits = nullptr;
}

// The size along one device direction: the device size when that reduces, else the source
// size at one device pixel per source pixel (the display list enlarges it).
uint16_t targetOf(uint16_t deviceSize, uint16_t sourceSize, float* term)
{
    if (deviceSize < sourceSize)
        return deviceSize;
    *term = IMG_BitmapPlacement_Sign(*term);
    return sourceSize;
}

// Brings the mask to its device size and orientation in a buffer of its own.
int32_t transfer(IMG_ImageMaskShape* m)
{
    IMG_BitmapPlacement& p = m->place;
    uint16_t targetWidth = 0, targetHeight = 0;
    // After a quarter turn the device width runs along the source height. A 40 x 20 mask on 10 x
    // 80 device pixels gets a target of 10 x 40, and matrix.b is replaced by its sign.
    if (IMG_BitmapPlacement_QuarterTurn(p.orientation)) {
        targetWidth = targetOf(p.deviceWidth, m->height, &p.matrix.c);
        targetHeight = targetOf(p.deviceHeight, m->width, &p.matrix.b);
    } else {
        targetWidth = targetOf(p.deviceWidth, m->width, &p.matrix.a);
        targetHeight = targetOf(p.deviceHeight, m->height, &p.matrix.d);
    }
    const auto rowBytes = static_cast<uint16_t>((targetWidth + 7) / 8);
    const uint32_t bytes = uint32_t{rowBytes} * targetHeight;
    MEM_Manager* memory = m->head.context->memoryManager;
    auto* buffer = static_cast<uint8_t*>(MEM_Alloc(memory, bytes > 0 ? bytes : 1));
    if (buffer == nullptr)
        return -1;
    IMG_ImageTransfer t{};
    t.context = m->head.context;
    t.matrix = &p.matrix;
    t.colorKind = IMG_SOURCE_INDEXED;
    t.sourceDepth = 1;
    t.sourceWidth = m->width;
    t.sourceRowBytes = m->rowBytes;
    t.sourceHeight = m->height;
    t.interleaved = 1;
    t.bitSense = static_cast<uint32_t>(m->polarity);
    t.source = m->bits;
    t.destinationKind = IMG_DEST_CHANNEL;
    t.destinationDepth = 1;
    t.orientation = static_cast<uint32_t>(p.orientation);
    t.destinationWidth = targetWidth;
    t.destinationRowBytes = rowBytes;
    t.destinationHeight = targetHeight;
    t.destination = buffer;
    t.averagingMode = m->reduce == 1 ? IMG_AVERAGE_REDUCE_BITS : IMG_AVERAGE_NONE;
    if (IMG_ImageTransfer_Execute(&t) != 0) {
        MEM_Free(memory, buffer);
        return -1;
    }
    // The old bits go only after the transfer has succeeded; on failure the mask keeps its bits
    // and sizes. The polarity went in as bitSense, so from here on the set bits draw.
    freeBits(m);
    m->bits = buffer;
    m->owned = 1;
    m->width = targetWidth;
    m->rowBytes = rowBytes;
    m->height = targetHeight;
    m->polarity = 1;
    m->byteCount = bytes;
    return 0;
}

int32_t destroy(IMG_BitmapShape* shape)
{
    freeBits(maskOf(shape));
    MEM_Free(shape->context->memoryManager, shape);
    return 0;
}

// A mask that cannot be placed or stored draws nothing and is no failure.
int32_t draw(IMG_BitmapShape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, const IMG_Matrix* ctm)
{
    if (pmi == nullptr || ctm == nullptr)
        return -1;
    IMG_ImageMaskShape* m = maskOf(shape);
    const IMG_TagRequest request{kTagImage, 0, nullptr, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    IMG_BitmapPlacement& p = m->place;
    if (m->bits == nullptr || IMG_BitmapPlacement_Place(&p, m->width, m->height, ctm) != 0)
        return 0;
    // An upright mask that is not reduced goes out with the bits it has. The request below carries
    // both the mask's size and the device size, so the two may differ.
    if ((p.deviceWidth < m->width || p.deviceHeight < m->height || p.orientation != IMG_ORIENT_NONE) &&
        transfer(m) != 0)
        return 0;
    const IMG_MaskRequest request2{PM_Truncate(p.position.x), PM_Truncate(p.position.y), m->width, m->height,
                                   p.deviceWidth, p.deviceHeight, m->bits, m->byteCount,
                                   static_cast<uint8_t>(m->polarity)};
    if (pmi->drawMask(pmi, &request2, p.offsetX, p.offsetY) != 0)
        return 0;
    return IMG_TagFilter_EndObject(tagFilter, pmi);
}

}  // namespace

// Owned bits are taken over even when the shape cannot be allocated: they are freed here, and the
// caller must not free them again. With a null context or record they stay with the caller. The
// row size is derived from the width, so the bits must come in rows packed to whole bytes: 10
// pixels take 2 bytes.
IMG_BitmapShape* IMG_ImageMaskShape_New(IMG_JobContext* context, const IMG_ImageMaskRecord* record,
                                        const uint8_t* bits)
{
    if (context == nullptr || record == nullptr)
        return nullptr;
    auto* m = static_cast<IMG_ImageMaskShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_ImageMaskShape)));
    if (m == nullptr) {
        if (record->owned != 0 && bits != nullptr)
            MEM_Free(context->memoryManager, const_cast<uint8_t*>(bits));
        return nullptr;
    }
    const IMG_BitmapPlacement place = IMG_BitmapPlacement_Start(record->x, record->y, record->a, record->b, record->c,
                                                                record->d, record->collapse);
    *m = IMG_ImageMaskShape{{destroy, draw, context},
                            place,
                            record->width,
                            static_cast<uint16_t>((record->width + 7) / 8),
                            record->height,
                            record->inverted,
                            static_cast<uint32_t>(record->dataSize),
                            bits,
                            record->owned,
                            record->reduce};
    return &m->head;
}
