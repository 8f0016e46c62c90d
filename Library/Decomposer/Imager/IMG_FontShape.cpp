/*
 * Wraps one glyph record of the host as a bitmap shape and draws it through the page manager.
 * IMG_FontShape_New reads the header into the shape but only points at the rows, so the record
 * must stay valid until the last draw. Drawing adds the glyph's offsets to its position, maps that
 * point by the ctm and sends the rows as a bitmap between the tag filter's begin and end calls.
 */
#include "IMG_FontShape.h"

#include <cstring>

#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_TagFilter.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PixelRules.h"

namespace {

constexpr int32_t kTagGlyphs = 2;

template <class T>
T readAt(const uint8_t* record, size_t offset)
{
    // Copying the bytes lets the record start at any address; a cast pointer would need one
    // aligned for T.
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

int32_t destroy(IMG_BitmapShape* shape)
{
    // Frees the shape alone; the glyph rows remain the caller's.
    MEM_Free(shape->context->memoryManager, shape);
    return 0;
}

// A glyph under a ctm that is not axis-parallel draws nothing and is no failure.
int32_t draw(IMG_BitmapShape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, const IMG_Matrix* ctm)
{
    if (pmi == nullptr || ctm == nullptr)
        return -1;
    const auto* f = reinterpret_cast<IMG_FontShape*>(shape);
    const IMG_TagRequest request{kTagGlyphs, 0, nullptr, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    const IMG_Point origin{f->position.x + f->offset.x, f->position.y + f->offset.y};
    IMG_Point corner{};
    if (IMG_Matrix_TransformOrigin(ctm, &origin, f->width, f->height, &corner) != 0)
        return 0;
    // Adding a half before truncating rounds to the nearest pixel, 10.6 to 11. The width sent is
    // that of whole row bytes, so a 12-pixel glyph with 2 bytes a row goes out as 16 pixels,
    // padding included.
    const IMG_BitmapRequest bitmap{PM_Truncate(corner.x + 0.5), PM_Truncate(corner.y + 0.5), f->rowBytes * 8,
                                   f->height, f->bits, f->byteCount, 1};
    if (pmi->drawBitmap(pmi, &bitmap) != 0)
        return 0;
    return IMG_TagFilter_EndObject(tagFilter, pmi);
}

}  // namespace

IMG_BitmapShape* IMG_FontShape_New(IMG_JobContext* context, IMG_Point position, const void* glyph)
{
    if (context == nullptr || glyph == nullptr)
        return nullptr;
    auto* f = static_cast<IMG_FontShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_FontShape)));
    if (f == nullptr)
        return nullptr;
    // The row bytes are put together from two fields: a width of 2400 gives 300, whose high part
    // 256 plus a low byte of 44 makes 300.
    const auto* record = static_cast<const uint8_t*>(glyph);
    const auto width = readAt<uint16_t>(record, IMG_GLYPH_WIDTH);
    const auto height = readAt<uint16_t>(record, IMG_GLYPH_HEIGHT);
    // Glyphs wider than 255 bytes a row carry the high part of the row bytes in the width.
    const auto rowBytes = static_cast<uint16_t>(((width / 8) & 0x1F00) + record[IMG_GLYPH_ROW_BYTES]);
    *f = IMG_FontShape{{destroy, draw, context},
                       position,
                       {readAt<float>(record, IMG_GLYPH_X_OFFSET), readAt<float>(record, IMG_GLYPH_Y_OFFSET)},
                       width,
                       rowBytes,
                       height,
                       uint32_t{height} * rowBytes,
                       record + IMG_GLYPH_BITS};
    return &f->head;
}
