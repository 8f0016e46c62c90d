/*
 * Makes the recorded image and image mask commands, compares them, replays them into the next
 * filter and frees them. A Create function copies the caller's record, marks its data as owned and
 * fills the buffer fields by adopting the given pointers or by copying. The compare, replay and
 * destroy functions are handed to IMG_Command_NewKind along with the command's code and class. The
 * buffers carry no length of their own: compare, replay and copy take it from the record, so
 * record and buffers must stay in step.
 */
#include "IMG_CommandImage.h"

#include <cmath>

#include "IMG_CommandFilter.h"
#include "IMG_RopDataConversionLib.h"

namespace {

// Stops at the first pair that IMG_Command_SameFloat tells apart; a count of 0 is equal.
bool sameFloats(const float* a, const float* b, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!IMG_Command_SameFloat(a[i], b[i]))
            return false;
    }
    return true;
}

// A negative size becomes 0 instead of a huge unsigned length: -1 gives 0, not 4294967295.
uint32_t bytes(int32_t size)
{
    return size > 0 ? static_cast<uint32_t>(size) : 0u;
}

// Every field but the ownership flags, the collapse flag and the two-colour flag.
bool sameImageRecord(const IMG_ImageRecord& a, const IMG_ImageRecord& b)
{
    // The 8 floats are read as one run that starts at x, so the record must keep them next to each
    // other.
    return sameFloats(&a.x, &b.x, 8) && a.width == b.width && a.rowBytes == b.rowBytes && a.height == b.height &&
           a.colorSpace == b.colorSpace && a.interleaved == b.interleaved && a.depth == b.depth &&
           a.imageSize == b.imageSize && a.maskInverted == b.maskInverted && a.maskSize == b.maskSize &&
           a.paletteEntries == b.paletteEntries && a.paletteByteSize == b.paletteByteSize &&
           a.smoothReduce == b.smoothReduce && a.smoothEnlarge == b.smoothEnlarge &&
           a.smoothReduceParam == b.smoothReduceParam && a.smoothEnlargeParam == b.smoothEnlargeParam &&
           IMG_Command_SameFloat(a.xScale, b.xScale) && IMG_Command_SameFloat(a.yScale, b.yScale);
}

// A buffer this command holds must be matched byte for byte.
bool sameHeldBytes(const uint8_t* mine, const uint8_t* theirs, int32_t size)
{
    // The test is one-sided: a null pointer in mine passes whatever theirs holds.
    return mine == nullptr || IMG_Command_SameBytes(mine, theirs, bytes(size));
}

int32_t compareImage(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_DrawImage>(c, o, equal, [](const auto& a, const auto& b) {
        // The records go first, so both sides have equal sizes by the time the first one's sizes
        // are used for the bytes.
        return sameImageRecord(a.record, b.record) && sameHeldBytes(a.mask, b.mask, a.record.maskSize) &&
               sameHeldBytes(a.palette, b.palette, a.record.paletteByteSize) &&
               sameHeldBytes(a.image, b.image, a.record.imageSize);
    });
}

// Takes the three buffers one after the other and only then calls the filter, so that DrawImage
// gets all of them or is not called.
int32_t replayImage(IMG_Command* c, IMG_CommandFilter* next, uint8_t handOver)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_DrawImage>(c);
    uint8_t* mask = nullptr;
    uint8_t* palette = nullptr;
    uint8_t* image = nullptr;
    if (IMG_Command_TakeBuffer(c, &k->mask, &mask, bytes(k->record.maskSize), handOver) != 0)
        return -1;
    // A failure here or at the image undoes the earlier takes in reverse order, which leaves the
    // command with its data for a later replay or its destruction.
    if (IMG_Command_TakeBuffer(c, &k->palette, &palette, bytes(k->record.paletteByteSize), handOver) != 0) {
        IMG_Command_GiveBackBuffer(c, &k->mask, mask, handOver);
        return -1;
    }
    if (IMG_Command_TakeBuffer(c, &k->image, &image, bytes(k->record.imageSize), handOver) != 0) {
        IMG_Command_GiveBackBuffer(c, &k->palette, palette, handOver);
        IMG_Command_GiveBackBuffer(c, &k->mask, mask, handOver);
        return -1;
    }
    // The filter may adjust the record it is given; the command's stays as recorded.
    IMG_ImageRecord record = k->record;
    // From this call on nothing is given back here, whatever the slot returns.
    return next->DrawImage(next, &record, mask, palette, image, nullptr);
}

// The buffers go before the command, because the fields that point to them lie inside it.
int32_t destroyImage(IMG_Command* c)
{
    auto* k = IMG_Command_As<IMG_Command_DrawImage>(c);
    IMG_Command_FreeBuffer(c, &k->mask);
    IMG_Command_FreeBuffer(c, &k->palette);
    IMG_Command_FreeBuffer(c, &k->image);
    return IMG_Command_DestroyPlain(c);
}

// Every field but the collapse, reduce and ownership flags.
bool sameMaskRecord(const IMG_ImageMaskRecord& a, const IMG_ImageMaskRecord& b)
{
    return sameFloats(&a.x, &b.x, 8) && a.width == b.width && a.height == b.height && a.dataSize == b.dataSize &&
           a.inverted == b.inverted && a.maskSmoothReduce == b.maskSmoothReduce &&
           a.maskSmoothEnlarge == b.maskSmoothEnlarge && a.maskSmoothReduceParam == b.maskSmoothReduceParam &&
           a.maskSmoothEnlargeParam == b.maskSmoothEnlargeParam;
}

int32_t compareImageMask(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_DrawImageMask>(c, o, equal, [](const auto& a, const auto& b) {
        // Unlike the buffers of compareImage, a null pointer gets no special pass here; both go
        // straight to the byte compare.
        return sameMaskRecord(a.record, b.record) && IMG_Command_SameBytes(a.data, b.data, bytes(a.record.dataSize));
    });
}

int32_t replayImageMask(IMG_Command* c, IMG_CommandFilter* next, uint8_t handOver)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_DrawImageMask>(c);
    uint8_t* data = nullptr;
    // With a single buffer, a failed take leaves nothing to give back.
    if (IMG_Command_TakeBuffer(c, &k->data, &data, bytes(k->record.dataSize), handOver) != 0)
        return -1;
    IMG_ImageMaskRecord record = k->record;
    return next->DrawImageMask(next, &record, data);
}

int32_t destroyImageMask(IMG_Command* c)
{
    IMG_Command_FreeBuffer(c, &IMG_Command_As<IMG_Command_DrawImageMask>(c)->data);
    return IMG_Command_DestroyPlain(c);
}

// Works on the reciprocal of the term and never goes below 1: 0.5 gives 2, 2 gives 0.5 and so 1,
// and -0.5 gives -2 and so 1.
double enlargement(float term)
{
    const double scale = 1.0 / static_cast<double>(term);
    return scale < 1.0 ? 1.0 : scale;  // NaN stays NaN
}

// Keeps the given buffer, or a copy of it; a null source or size 0 gives null.
int32_t keep(IMG_Command* c, uint8_t** field, const uint8_t* given, int32_t size, uint8_t adopt)
{
    // Adopting cannot fail. The const is dropped because the command's field is writable and its
    // buffer is freed through it later.
    if (adopt != 0) {
        *field = const_cast<uint8_t*>(given);
        return 0;
    }
    return IMG_Command_CopyBuffer(c, field, given, bytes(size));
}

}  // namespace

// With terms 0.5 and 0.25 the factors are 2 and 4, so a mask of 100 bytes, an image of 1000 and no
// palette count 168 + 800 + 8000 = 8968. The sum is made in double, so that large factors cannot
// overflow before the clamp.
int32_t IMG_Command_DrawImageSize(const IMG_ImageRecord* record)
{
    if (record == nullptr)
        return INT32_MAX;
    const double sx = enlargement(record->a);
    const double sy = enlargement(record->d);
    const double total = 168.0 + record->paletteByteSize + std::trunc(record->maskSize * sx * sy) +
                         std::trunc(record->imageSize * sx * sy);
    return IMG_Command_ClampSize(total);
}

IMG_Command* IMG_Command_DrawImage_Create(IMG_JobContext* context, const IMG_ImageRecord* record,
                                          const uint8_t* mask, const uint8_t* palette, const uint8_t* image,
                                          uint8_t adopt)
{
    // Negative sizes are refused here, since bytes() would quietly turn them into empty buffers.
    if (record == nullptr || record->maskSize < 0 || record->paletteByteSize < 0 || record->imageSize < 0)
        return nullptr;
    auto* k = IMG_Command_NewKind<IMG_Command_DrawImage>(context, "IMG_Command_DrawImage",
                                                         IMG_Command_DrawImageSize(record), IMG_CODE_DRAW_IMAGE,
                                                         IMG_CMD_IMAGE, compareImage, replayImage, destroyImage);
    if (k == nullptr)
        return nullptr;
    k->record = *record;
    // The flags are set to 1 whatever the caller's record says, as the command holds the buffers
    // in both the adopting and the copying case.
    k->record.dataOwned = 1;
    k->record.paletteOwned = 1;
    // Only a failed copy can lead into this branch, so adopted buffers never reach the discard;
    // when this function returns null they are still the caller's.
    if (keep(&k->header, &k->mask, mask, record->maskSize, adopt) != 0 ||
        keep(&k->header, &k->palette, palette, record->paletteByteSize, adopt) != 0 ||
        keep(&k->header, &k->image, image, record->imageSize, adopt) != 0) {
        IMG_Command_Discard(&k->header);
        return nullptr;
    }
    return &k->header;
}

IMG_Command* IMG_Command_DrawImageMask_Create(IMG_JobContext* context, const IMG_ImageMaskRecord* record,
                                              const uint8_t* data, uint8_t adopt)
{
    if (record == nullptr || record->dataSize < 0)
        return nullptr;
    // No enlargement is counted here, unlike for DrawImage: 1000 bytes of data count 1120.
    const int32_t size = IMG_Command_ClampSize(120.0 + record->dataSize);
    auto* k = IMG_Command_NewKind<IMG_Command_DrawImageMask>(context, "IMG_Command_DrawImageMask", size,
                                                             IMG_CODE_DRAW_IMAGE_MASK, IMG_CMD_GRAPHICS,
                                                             compareImageMask, replayImageMask, destroyImageMask);
    if (k == nullptr)
        return nullptr;
    k->record = *record;
    k->record.owned = 1;
    if (keep(&k->header, &k->data, data, record->dataSize, adopt) != 0) {
        IMG_Command_Discard(&k->header);
        return nullptr;
    }
    return &k->header;
}

int32_t IMG_Command_DescribeImage(const IMG_Command* command, IMG_RopImageDesc* image)
{
    // The check of the code is what makes the cast below valid.
    if (!IMG_Command_IsValid(command) || command->code != IMG_CODE_DRAW_IMAGE || image == nullptr)
        return -1;
    const auto* k = reinterpret_cast<const IMG_Command_DrawImage*>(command);
    const IMG_ImageRecord& r = k->record;
    *image = IMG_RopImageDesc{};
    image->context = command->context;
    image->colorSpace = r.colorSpace;
    image->order = r.interleaved;
    image->bits = r.depth;
    image->width = r.width;
    image->height = r.height;
    // The description borrows the command's image and palette pointers, so it must not be used
    // after the command is destroyed or its buffers are handed over.
    image->data = k->image;
    image->dataSize = bytes(r.imageSize);
    // For the other colour spaces the palette fields keep the defaults set above, even if the
    // record has a palette.
    if (r.colorSpace == IMG_ROP_RGB_PALETTE || r.colorSpace == IMG_ROP_INK_PALETTE) {
        image->paletteBits = 8;
        image->paletteEntries = r.paletteEntries;
        image->paletteByteSize = r.paletteByteSize;
        image->palette = k->palette;
    }
    return 0;
}
