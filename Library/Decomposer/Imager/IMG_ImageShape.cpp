/*
 * Draws a sampled image by storing its pixels, and a palette where the format has one, in the
 * page's display list. New checks the record and takes over the data, the palette and the file;
 * draw places the shape and calls paint. paint first offers strongly enlarged images to enhance,
 * which stores them doubled, and otherwise lets plan choose target size and format before transfer
 * fills the room that startImage provides. Both ways pair a successful startImage with endImage.
 * The shape carries scales, mode and palette flag from plan to transfer, so their order matters.
 */
#include "IMG_ImageShape.h"

#include <cmath>
#include <cstring>

#include "IMG_ImageEnhancer.h"
#include "IMG_ImageRecords.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_TagFilter.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PixelRules.h"
#include "PageManager/PM_Requests.h"

namespace {

constexpr int32_t kTagImage = 3;
constexpr int32_t kSmallGrayArea = 512;

// The cast relies on head being the first member of IMG_ImageShape.
IMG_ImageShape* imageOf(IMG_BitmapShape* shape)
{
    return reinterpret_cast<IMG_ImageShape*>(shape);
}

MEM_Manager* memoryOf(const IMG_ImageShape* s)
{
    return s->head.context->memoryManager;
}

// How the pixels are stored in the display list.
struct StoredFormat {
    uint32_t destinationKind;  // IMG_DEST_RGB or IMG_DEST_CHANNEL
    uint8_t destinationDepth;  // 8, or 1
    int32_t pmKind;            // PM_IMAGE_*
    // 0 just for averaged ink levels; plan copies it into the shape, where transfer reads it.
    uint8_t paletteToRgb;
};

// An 8-bit image of direct colour or gray enlarged at least 4 times both ways; only pixels
// in memory can be analysed.
bool enhanceable(const IMG_ImageShape* s)
{
    const IMG_Matrix& m = s->place.matrix;
    // Upright images scale by a and d, quarter turns by b and c, so one of the two pairs must
    // reach 4 in both terms. Absolute values let mirrored images through as well. The matrix must
    // already be placed.
    const bool magnified = (std::fabs(m.a) >= 4 && std::fabs(m.d) >= 4) || (std::fabs(m.b) >= 4 && std::fabs(m.c) >= 4);
    return (s->colorKind == IMG_SOURCE_RGB || s->colorKind == IMG_SOURCE_GRAY) && s->depth == 8 && s->enhance == 1 &&
           magnified && s->data != nullptr;
}

// One device direction: reduced to the image resolution when the source has more pixels than
// that, else kept at one device pixel per source pixel. True when it is reduced.
bool reduce(uint16_t deviceSize, uint16_t sourceSize, float* scale, float* term, uint16_t* target)
{
    // A source of 600 pixels on 100 device pixels at scale 0.5 exceeds 50, so the target is 50.
    // The scale is then recomputed as target / device, so that it agrees with the whole number of
    // pixels kept. The device size must not be 0; paint returns before that can happen.
    if (static_cast<float>(sourceSize) > static_cast<float>(deviceSize) * *scale) {
        uint16_t t = static_cast<uint16_t>(PM_Truncate(static_cast<float>(deviceSize) * *scale));
        if (t < 1)
            t = 1;
        *target = t;
        *scale = static_cast<float>(t) / static_cast<float>(deviceSize);
        *term *= *scale;
        return true;
    }
    *target = sourceSize;
    *term = IMG_BitmapPlacement_Sign(*term);
    return false;
}

// Palettes of at most two entries, all gray, average to ink levels instead of colours.
bool grayPalette(const IMG_Palette& p)
{
    // A missing or empty palette counts as gray, whatever its kind; one of another kind that has
    // entries does not.
    if (p.kind != 1 || p.entries == nullptr || p.entryCount == 0)
        return p.entryCount == 0 || p.entries == nullptr;
    if (p.entryCount > 2)
        return false;
    for (uint16_t i = 0; i < p.entryCount; ++i) {
        const uint8_t* e = p.entries + 3 * i;
        if (e[0] != e[1] || e[1] != e[2])
            return false;
    }
    return true;
}

bool storedFormat(const IMG_ImageShape* s, StoredFormat* out)
{
    // The first match wins, so the order carries meaning: small gray and direct colour come before
    // the mode is looked at, and the later branches are reached with box averaging or an unusual
    // depth.
    const uint32_t mode = s->effectiveMode;
    const uint32_t kind = s->colorKind;
    const bool deep = s->depth == 8 || s->depth == 4;
    constexpr StoredFormat rgb{IMG_DEST_RGB, 8, PM_IMAGE_RGB24, 1};
    constexpr StoredFormat indexed{IMG_DEST_CHANNEL, 8, PM_IMAGE_INDEXED8, 1};
    constexpr StoredFormat inkLevels{IMG_DEST_CHANNEL, 8, PM_IMAGE_INDEXED8, 0};
    constexpr StoredFormat bilevel{IMG_DEST_CHANNEL, 1, PM_IMAGE_BILEVEL, 1};
    // Averaging palette colours gives colours the palette may not hold, hence RGB for averaged 8-
    // and 4-bit indexed images. Without averaging the samples stay palette indices.
    if (s->smallGray != 0 || kind == IMG_SOURCE_RGB)
        *out = rgb;
    else if (mode != IMG_AVERAGE_BOX && deep)
        *out = indexed;
    else if (mode != IMG_AVERAGE_BOX && s->depth == 1)
        *out = bilevel;
    else if (kind == IMG_SOURCE_INDEXED && deep)
        *out = rgb;
    else if (kind == IMG_SOURCE_INDEXED && s->depth == 1)
        *out = grayPalette(s->palette) ? inkLevels : rgb;
    else if ((kind == IMG_SOURCE_GRAY || kind == IMG_SOURCE_LOOKUP) && s->depth == 8)
        *out = inkLevels;
    else
        return false;
    return true;
}

// The two colours of a 1-bit palette image as RGB entries: an RGB palette's first two, a
// lookup palette's 255 - v, black where the palette has none.
bool twoColours(const IMG_ImageShape* s, uint8_t out[6])
{
    // Clearing first makes the absent entries black: a palette of one entry fills the first three
    // bytes and leaves the rest 0.
    std::memset(out, 0, 6);
    const IMG_Palette& p = s->palette;
    const int32_t count = p.entryCount < 2 ? p.entryCount : 2;
    if (count > 0 && p.entries == nullptr)
        return false;
    if (s->colorKind == IMG_SOURCE_INDEXED && p.kind == 1) {
        std::memcpy(out, p.entries, size_t(count) * 3);
        return true;
    }
    if (s->colorKind == IMG_SOURCE_LOOKUP && p.kind == 2) {
        // A lookup entry of 255 becomes black and one of 0 becomes white.
        for (int32_t i = 0; i < count; ++i)
            out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = static_cast<uint8_t>(255 - p.entries[i]);
        return true;
    }
    return false;
}

// The stored palette: 2 entries for 1-bit pixels, 256 for 8-bit ones; an entry the image's
// own palette lacks is black.
bool writePalette(const IMG_ImageShape* s, int32_t pmKind, uint8_t* out)
{
    const int32_t entries = pmKind == PM_IMAGE_BILEVEL ? 2 : 256;
    std::memset(out, 0, size_t(entries) * 3);
    auto gray = [out](int32_t i, uint8_t v) { out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = v; };
    const auto ramp = [&] {
        for (int32_t i = 0; i < entries; ++i)
            gray(i, static_cast<uint8_t>(255 - i));
    };
    // Averaged pixels are ink levels and no longer indices into the image's palette, so they get
    // the plain ramp: 0 is white, 255 is black.
    if (s->effectiveMode == IMG_AVERAGE_BOX) {
        ramp();
        return true;
    }
    const IMG_Palette& p = s->palette;
    // The same two colours that transfer hands to the 1-bit kernels, so the stored palette and the
    // transferred bits agree.
    if (pmKind == PM_IMAGE_BILEVEL && s->colorKind != IMG_SOURCE_GRAY)
        return twoColours(s, out);
    switch (s->colorKind) {
    case IMG_SOURCE_GRAY:
        if (pmKind == PM_IMAGE_BILEVEL) {
            gray(0, 255), gray(1, 0);
        } else {
            // The ramp fills 256 entries; for 4-bit samples the first 16 are then replaced, so
            // that sample 1 gives 238 and sample 15 gives 0.
            ramp();
            // Four-bit samples span the whole ink range in steps of 17.
            if (s->depth == 4)
                for (int32_t i = 0; i < 16; ++i)
                    gray(i, static_cast<uint8_t>(255 - 17 * i));
        }
        return true;
    case IMG_SOURCE_INDEXED:
        if (p.kind != 1 || (p.entryCount > 0 && p.entries == nullptr))
            return false;
        // Clipped at both ends: a longer palette is cut at the stored size, a shorter one leaves
        // the cleared entries black.
        std::memcpy(out, p.entries, size_t(p.entryCount < entries ? p.entryCount : entries) * 3);
        return true;
    case IMG_SOURCE_LOOKUP:
        if (p.kind != 2 || (p.entryCount > 0 && p.entries == nullptr))
            return false;
        for (int32_t i = 0; i < entries && i < p.entryCount; ++i)
            gray(i, static_cast<uint8_t>(255 - p.entries[i]));
        return true;
    default:
        return false;
    }
}

// Brings each device direction to its target size and settles how the pixels are stored.
bool plan(IMG_ImageShape* s, uint16_t* targetWidth, uint16_t* targetHeight, StoredFormat* format)
{
    IMG_BitmapPlacement& p = s->place;
    const bool quarter = IMG_BitmapPlacement_QuarterTurn(p.orientation);
    // A quarter turn lays the source height along the device width, and the scale of that
    // direction then sits in c; b takes the place of d in the same way.
    float* termX = quarter ? &p.matrix.c : &p.matrix.a;
    float* termY = quarter ? &p.matrix.b : &p.matrix.d;
    const bool reducedX = reduce(p.deviceWidth, quarter ? s->height : s->width, &s->xScale, termX, targetWidth);
    const bool reducedY = reduce(p.deviceHeight, quarter ? s->width : s->height, &s->yScale, termY, targetHeight);
    // Averaging makes sense where pixels are merged: if neither direction is reduced, the
    // requested mode is dropped.
    uint32_t mode = reducedX || reducedY ? s->averagingMode : IMG_AVERAGE_NONE;
    // Box averaging of 1- and 4-bit gray or lookup samples has no stored format: 4-bit ones
    // are sampled, 1-bit ones reduced as bits.
    if (mode == IMG_AVERAGE_BOX && (s->colorKind == IMG_SOURCE_GRAY || s->colorKind == IMG_SOURCE_LOOKUP)) {
        if (s->depth == 4)
            mode = IMG_AVERAGE_NONE;
        else if (s->depth == 1)
            mode = IMG_AVERAGE_REDUCE_BITS;
    }
    // Stored before storedFormat runs, which reads both the effective mode and the small gray flag
    // from the shape. For the flag, 20 x 25 = 500 device pixels is small and 32 x 16 = 512 is not.
    s->effectiveMode = mode;
    // Only 8-bit gray samples can be turned into RGB.
    s->smallGray = s->colorKind == IMG_SOURCE_GRAY && s->depth == 8 && mode != IMG_AVERAGE_BOX &&
                           int32_t{p.deviceWidth} * int32_t{p.deviceHeight} < kSmallGrayArea
                       ? 1
                       : 0;
    if (!storedFormat(s, format))
        return false;
    s->paletteToRgb = format->paletteToRgb;
    return true;
}

// Fills the stored image from memory or from the data file. Pixels go behind the palette in the
// page's buffer, or to the spool file by way of the row buffer. Returns nonzero on failure, which
// paint reports after ending the image.
int32_t transfer(IMG_ImageShape* s, const StoredFormat& format, uint16_t targetWidth, uint16_t targetHeight,
                 const IMG_ImageRequest& stored, int32_t paletteBytes, uint8_t* rowBuffer)
{
    const bool rgb = format.destinationKind == IMG_DEST_RGB;
    IMG_ImageTransfer t{};
    t.context = s->head.context;
    t.matrix = &s->place.matrix;
    t.colorKind = s->colorKind;
    t.sourceDepth = s->depth;
    t.sourceWidth = s->width;
    t.sourceRowBytes = s->rowBytes;
    t.sourceHeight = s->height;
    t.interleaved = s->interleaved;
    t.bitSense = 1;
    if (s->data != nullptr)
        t.source = s->data;
    else
        t.sourceOffset = 0;
    t.sourceFile = s->dataFile;
    t.destinationKind = format.destinationKind;
    t.destinationDepth = format.destinationDepth;
    t.orientation = static_cast<uint32_t>(s->place.orientation);
    t.destinationWidth = targetWidth;
    // A target width of 10 takes 30 bytes as RGB, 2 as bits and 10 as 8-bit samples.
    t.destinationRowBytes = static_cast<uint16_t>(rgb ? 3 * targetWidth
                                                  : format.destinationDepth == 1 ? (targetWidth + 7) / 8
                                                                                  : targetWidth);
    t.destinationHeight = targetHeight;
    // The palette occupies the front of the buffer, so the pixels start paletteBytes further on.
    if (stored.inMemory != 0) {
        t.destination = stored.buffer + paletteBytes;
    } else {
        t.outputFile = stored.spoolFile;
        t.rowBuffer = rowBuffer;
    }
    t.paletteToRgb = s->paletteToRgb;
    t.averagingMode = s->effectiveMode;
    t.maximumBox = s->maximumBox;
    t.palette = &s->palette;
    // The 1-bit kernels read two RGB entries, whatever palette the image came with.
    uint8_t colours[6];
    // The local arrays and palettes are declared at function level because t.palette points to
    // them until the transfer call at the end has returned.
    IMG_Palette pair{1, 2, 6, colours, 0};
    if (s->depth == 1 && s->colorKind != IMG_SOURCE_GRAY) {
        if (!twoColours(s, colours))
            return -1;
        t.palette = &pair;
    }
    // Averaging looks up every sample value: a short palette is filled up with black.
    uint8_t full[768];
    IMG_Palette padded{};
    // The depth must not exceed 8 here: 256 values of 3 bytes are just what the array holds.
    if (s->depth > 1 && s->effectiveMode == IMG_AVERAGE_BOX && s->palette.entries != nullptr &&
        (s->colorKind == IMG_SOURCE_INDEXED || s->colorKind == IMG_SOURCE_LOOKUP)) {
        const bool rgb = s->colorKind == IMG_SOURCE_INDEXED;
        const uint32_t width = rgb ? 3 : 1;
        const uint32_t values = 1u << s->depth;
        // Both the entry count and the byte size limit what is copied. A 4-bit RGB palette that
        // claims 10 entries in 24 bytes gives 24 / 3 = 8, and values 8 to 15 are filled in.
        uint32_t given = s->palette.entryCount < values ? s->palette.entryCount : values;
        if (given > s->palette.byteSize / width)
            given = s->palette.byteSize / width;
        // Black is 0 in an RGB palette but 255 in a lookup palette, whose entries are read as 255
        // - v.
        std::memset(full, rgb ? 0 : 255, size_t(values) * width);
        std::memcpy(full, s->palette.entries, size_t(given) * width);
        padded = IMG_Palette{s->palette.kind, static_cast<uint16_t>(values), values * width, full, 0};
        t.palette = &padded;
    }
    // Data in memory takes precedence over a file; with neither there is nothing to transfer.
    if (s->data != nullptr)
        return IMG_ImageTransfer_Execute(&t);
    if (s->dataFile != nullptr)
        return IMG_ImageTransfer_FromFile(&t);
    return -1;
}

// The pixels as the enhancer reads them: packed rows of interleaved samples that the shape
// owns, since smoothing rewrites them. The image's own data serves when it already is that.
uint8_t* packedCopy(const IMG_ImageShape* s, uint32_t channels, bool* copied)
{
    const uint32_t packedRow = uint32_t{s->width} * channels;
    const bool planar = channels == 3 && s->interleaved == 0;
    *copied = false;
    // Rows shorter than their pixels, or more rows than the data holds, would be read past their
    // end. Null makes enhance step back to the ordinary way.
    if (s->rowBytes < packedRow || int64_t{s->rowBytes} * s->height > int64_t{s->imageSize})
        return nullptr;
    // Without a copy, the smoothing pass rewrites the shape's own data. Borrowed data is copied
    // even when it is packed, since it belongs to someone else.
    if (s->dataOwned != 0 && !planar && s->rowBytes == packedRow)
        return const_cast<uint8_t*>(s->data);
    auto* copy = static_cast<uint8_t*>(MEM_Alloc(memoryOf(s), packedRow * s->height));
    if (copy == nullptr)
        return nullptr;
    *copied = true;
    for (uint32_t y = 0; y < s->height; ++y) {
        const uint8_t* in = s->data + size_t(y) * s->rowBytes;
        uint8_t* out = copy + size_t(y) * packedRow;
        if (!planar) {
            std::memcpy(out, in, packedRow);
            continue;
        }
        // A planar row holds its three channels one after the other. At a width of 2, source bytes
        // 0 to 5 are written in the order 0 2 4 1 3 5.
        for (uint32_t x = 0; x < s->width; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                out[3 * x + c] = in[size_t(c) * s->width + x];
    }
    return copy;
}

// Paints through the image enhancement at twice the image's size. False when the enhancement
// cannot take the image (sizes it cannot address, or no room for its buffers): the image is
// then stored the ordinary way, untouched by this attempt.
bool enhance(IMG_ImageShape* s, IMG_PageManagerInterface* pmi, int32_t* result)
{
    IMG_BitmapPlacement& p = s->place;
    MEM_Manager* memory = memoryOf(s);
    const bool quarter = IMG_BitmapPlacement_QuarterTurn(p.orientation);
    const bool rgb = s->colorKind == IMG_SOURCE_RGB;
    const uint32_t channels = rgb ? 3 : 1;
    const uint32_t targetWidth = 2u * (quarter ? s->height : s->width);
    const uint32_t targetHeight = 2u * (quarter ? s->width : s->height);
    // The row bytes and the height must fit the enhancer's 16-bit fields: three channels allow a
    // doubled width up to 21845, one channel up to 65535.
    if (targetWidth == 0 || targetHeight == 0 || targetWidth * channels > 0xFFFF || targetHeight > 0xFFFF)
        return false;
    // Run insists on a transfer buffer when it writes to a file, and whether the page wants a file
    // is not known until startImage.
    auto* rowBuffer = static_cast<uint8_t*>(MEM_Alloc(memory, channels * p.deviceWidth));
    if (rowBuffer == nullptr)
        return false;
    bool copied = false;
    uint8_t* pixels = packedCopy(s, channels, &copied);
    IMG_ImageEnhancer e{};
    e.memory = memory;
    e.kind = rgb ? 0 : 1;
    e.width = s->width;
    e.rowStride = static_cast<uint16_t>(s->width * channels);
    e.height = s->height;
    e.pixels = pixels;
    e.orientation = p.orientation;
    e.destinationWidth = static_cast<uint16_t>(targetWidth);
    e.destinationRowBytes = static_cast<uint16_t>(targetWidth * channels);
    e.destinationHeight = static_cast<uint16_t>(targetHeight);
    e.transferBuffer = rowBuffer;
    auto letGo = [&] {
        if (copied)
            MEM_Free(memory, pixels);
        MEM_Free(memory, rowBuffer);
    };
    // The checks run left to right, so Setup does not see a null image. A failed Setup has already
    // freed its own buffers, which leaves the copy and the row buffer to letGo.
    if (pixels == nullptr || IMG_ImageEnhance_Setup(&e) != 0) {
        letGo();
        return false;
    }
    // The page stores the doubled image while the set-up's buffers are held, and a fallback
    // cannot give their room back: without room for both the image is stored undoubled.
    const uint32_t storedBytes = targetWidth * targetHeight * channels + (rgb ? 0 : 768);
    void* room = MEM_Alloc(memory, storedBytes);
    if (room == nullptr) {
        IMG_ImageEnhance_Release(&e);
        letGo();
        return false;
    }
    // The block was a trial for the room; it goes back at once so that startImage can have it.
    MEM_Free(memory, room);

    // Taken: the shape now describes the doubled image.
    const auto along = [](uint16_t device, float* scale, float* term) {
        *scale = static_cast<float>(static_cast<uint16_t>(PM_Truncate(static_cast<float>(device) * *scale))) /
                 static_cast<float>(device);
        *term *= *scale;
    };
    // From here on the shape is changed and there is no way back to the ordinary path, so later
    // failures are reported through result and not by returning false.
    along(p.deviceWidth, &s->xScale, quarter ? &p.matrix.c : &p.matrix.a);
    along(p.deviceHeight, &s->yScale, quarter ? &p.matrix.b : &p.matrix.d);
    s->effectiveMode = IMG_AVERAGE_NONE;
    s->smallGray = 0;
    const int32_t pmKind = rgb ? PM_IMAGE_RGB24 : PM_IMAGE_INDEXED8;
    // The request names the device size and, apart from it, the doubled image size.
    IMG_ImageRequest stored{PM_Truncate(p.position.x), PM_Truncate(p.position.y), p.deviceWidth, p.deviceHeight,
                            static_cast<int32_t>(targetWidth), static_cast<int32_t>(targetHeight), pmKind, 0, 0,
                            nullptr, nullptr};
    // True with a result of -1 keeps paint from starting the same image a second time.
    if (pmi->startImage(pmi, &stored, p.offsetX, p.offsetY) != 0) {
        IMG_ImageEnhance_Release(&e);
        letGo();
        *result = -1;
        return true;
    }
    const int32_t paletteBytes = rgb ? 0 : 768;
    // inMemory tells which of the two destinations to look at; if that one is null the page keeps
    // nothing, and the enhancement is skipped without being a failure.
    const bool kept = stored.inMemory == 0 ? stored.spoolFile != nullptr : stored.buffer != nullptr;
    bool ok = true;
    if (kept) {
        if (paletteBytes != 0)
            ok = writePalette(s, pmKind, stored.buffer);
        if (stored.inMemory != 0)
            e.destinationMemory = stored.buffer + paletteBytes;
        else
            e.destinationFile = stored.spoolFile;
        // Run is left out when the palette failed. The Release below then frees the set-up's
        // buffers; after a Run it finds an empty list and does nothing.
        ok = ok && IMG_ImageEnhance_Run(&e) == 0;
    }
    IMG_ImageEnhance_Release(&e);
    // The image is ended even after a failure, since it was started; a failure still decides the
    // result.
    const int32_t ended = pmi->endImage(pmi);
    letGo();
    *result = ok ? ended : -1;
    return true;
}

// Stores the placed image, enhanced where that applies and otherwise in the format plan chooses.
// The placement must be current, since device size, orientation and matrix are read from it.
// Returns 0 when drawn or when there is nothing to draw.
int32_t paint(IMG_ImageShape* s, IMG_PageManagerInterface* pmi)
{
    IMG_BitmapPlacement& p = s->place;
    // An empty device extent draws nothing. The test also protects the divisions by the device
    // size in reduce and enhance.
    if (p.deviceWidth == 0 || p.deviceHeight == 0)
        return 0;
    int32_t enhanced = 0;
    // A false return from enhance means that it left the shape unchanged, and the ordinary path
    // below starts afresh.
    if (enhanceable(s) && enhance(s, pmi, &enhanced))
        return enhanced;
    // A data file is read three bytes a pixel, in rows of interleaved colour: anything else
    // fails before the page keeps an image it could not fill.
    if (s->data == nullptr && (s->dataFile == nullptr || s->colorKind != IMG_SOURCE_RGB || s->interleaved == 0))
        return -1;
    uint16_t targetWidth = 0, targetHeight = 0;
    StoredFormat format{};
    // The planning comes before startImage because the request needs the target sizes and the
    // pixel format.
    if (!plan(s, &targetWidth, &targetHeight, &format))
        return -1;
    // Sized by the device width, which covers a target row: scales are at most 1, so a row that is
    // kept has no more pixels than the device, and a reduced one is cut below it. 100 pixels take
    // 300 bytes as RGB and 13 as bits.
    const uint32_t bitsPerPixel = (format.destinationKind == IMG_DEST_RGB ? 3u : 1u) * format.destinationDepth;
    auto* rowBuffer = static_cast<uint8_t*>(MEM_Alloc(memoryOf(s), (bitsPerPixel * p.deviceWidth + 7) / 8));
    if (rowBuffer == nullptr)
        return -1;
    IMG_ImageRequest stored{PM_Truncate(p.position.x), PM_Truncate(p.position.y), p.deviceWidth, p.deviceHeight,
                            targetWidth, targetHeight, format.pmKind, 0, 0, nullptr, nullptr};
    if (pmi->startImage(pmi, &stored, p.offsetX, p.offsetY) != 0) {
        MEM_Free(memoryOf(s), rowBuffer);
        return -1;
    }
    // Three bytes for each entry that writePalette fills: 2 for bits, 256 for indexed pixels. RGB
    // has no palette, so its pixels start at the front.
    const int32_t paletteBytes = format.pmKind == PM_IMAGE_BILEVEL ? 6 : format.pmKind == PM_IMAGE_INDEXED8 ? 768 : 0;
    // Nothing is kept of an image the page does not show.
    const bool kept = stored.inMemory == 0 ? stored.spoolFile != nullptr : stored.buffer != nullptr;
    bool ok = true;
    if (kept) {
        // The palette is written first, and if that fails the pixels are not transferred.
        ok = (paletteBytes == 0 || writePalette(s, format.pmKind, stored.buffer)) &&
             transfer(s, format, targetWidth, targetHeight, stored, paletteBytes, rowBuffer) == 0;
    }
    // Reached with or without a failure above, so that a started image is also ended before the
    // row buffer goes.
    const int32_t ended = pmi->endImage(pmi);
    MEM_Free(memoryOf(s), rowBuffer);
    return ok ? ended : -1;
}

// Closes the data file, then frees the data and the palette as far as the shape owns them. The
// pointers are cleared in either case, so a repeated call finds nothing to do.
void release(IMG_ImageShape* s)
{
    MEM_Manager* memory = memoryOf(s);
    if (s->dataFile != nullptr)
        (void)MEM_CloseUntrackedFile(memory, s->dataFile);
    s->dataFile = nullptr;
    if (s->dataOwned != 0 && s->data != nullptr)
        MEM_Free(memory, const_cast<uint8_t*>(s->data));
    s->data = nullptr;
    if (s->palette.owned != 0 && s->palette.entries != nullptr)
        MEM_Free(memory, s->palette.entries);
    s->palette.entries = nullptr;
}

int32_t destroy(IMG_BitmapShape* shape)
{
    // The contents go first, since release reaches the memory manager through the shape.
    release(imageOf(shape));
    MEM_Free(shape->context->memoryManager, shape);
    return 0;
}

int32_t draw(IMG_BitmapShape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, const IMG_Matrix* ctm)
{
    if (pmi == nullptr || ctm == nullptr)
        return -1;
    IMG_ImageShape* s = imageOf(shape);
    const IMG_TagRequest request{kTagImage, 0, nullptr, nullptr};
    // The order is fixed: the object is begun, then the placement is computed, and paint relies on
    // it. A step that fails stops the rest, and unlike for an image mask the failure is reported.
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0 ||
        IMG_BitmapPlacement_Place(&s->place, s->width, s->height, ctm) != 0 || paint(s, pmi) != 0)
        return -1;
    return IMG_TagFilter_EndObject(tagFilter, pmi);
}

// The upper bound keeps a target from exceeding the device size, on which paint's row buffer
// depends. A NaN fails both comparisons and is refused.
bool scaleInRange(float scale)
{
    return scale > 0 && scale <= 1;
}

}  // namespace

// Builds the shape and takes over owned data and an owned palette, also when it returns null after
// the first check. With a null context or record they stay with the caller. The data file is
// opened here and closed by release.
IMG_BitmapShape* IMG_ImageShape_New(IMG_JobContext* context, const IMG_ImageRecord* record, const uint8_t* palette,
                                    const uint8_t* data, const char* dataFileName)
{
    if (context == nullptr || record == nullptr)
        return nullptr;
    MEM_Manager* memory = context->memoryManager;
    auto* s = static_cast<IMG_ImageShape*>(MEM_Alloc(memory, sizeof(IMG_ImageShape)));
    if (s == nullptr) {
        // What was handed over goes back all the same.
        if (record->dataOwned != 0 && data != nullptr)
            MEM_Free(memory, const_cast<uint8_t*>(data));
        if (record->paletteOwned != 0 && palette != nullptr)
            MEM_Free(memory, const_cast<uint8_t*>(palette));
        return nullptr;
    }
    const IMG_BitmapPlacement place = IMG_BitmapPlacement_Start(record->x, record->y, record->a, record->b, record->c,
                                                                record->d, record->collapse);
    // Two-colour 1-bit images are reduced as bits even when box averaging is requested as well.
    // This is the requested mode; plan settles the effective one.
    const uint32_t averaging = record->depth == 1 && record->twoColour == 1 ? IMG_AVERAGE_REDUCE_BITS
                               : record->smoothReduce == 1                 ? IMG_AVERAGE_BOX
                                                                            : IMG_AVERAGE_NONE;
    *s = IMG_ImageShape{{destroy, draw, context},
                        place,
                        {0, record->paletteEntries, static_cast<uint32_t>(record->paletteByteSize),
                         const_cast<uint8_t*>(palette), record->paletteOwned},
                        record->width,
                        record->rowBytes,
                        record->height,
                        static_cast<uint32_t>(record->colorSpace),
                        static_cast<uint8_t>(record->interleaved != 0 ? 1 : 0),
                        record->depth,
                        record->imageSize,
                        data,
                        record->dataOwned,
                        0,
                        1,
                        averaging,
                        IMG_AVERAGE_NONE,
                        static_cast<uint16_t>(averaging == IMG_AVERAGE_BOX ? record->smoothReduceParam : 0),
                        record->smoothEnlarge == 1 ? 1 : 0,
                        static_cast<uint16_t>(record->smoothEnlarge == 1 ? record->smoothEnlargeParam : 0),
                        record->xScale,
                        record->yScale,
                        nullptr};
    bool ok = true;
    // The palette kind follows from the colour kind: 2 for lookup values, 1 for RGB entries. A
    // palette with direct colour or gray is refused, and so is a 1-bit indexed image with more
    // than 2 entries. Without a palette the kind stays 0.
    if (palette != nullptr) {
        if (s->colorKind == IMG_SOURCE_LOOKUP)
            s->palette.kind = 2;
        else if (s->colorKind == IMG_SOURCE_INDEXED && !(s->depth == 1 && s->palette.entryCount > 2))
            s->palette.kind = 1;
        else
            ok = false;
    }
    ok = ok && scaleInRange(s->xScale) && scaleInRange(s->yScale);
    // Opened last, so that a record already refused does not touch the file.
    if (ok && dataFileName != nullptr) {
        s->dataFile = MEM_OpenUntrackedFile(memory, dataFileName, "rb");
        ok = s->dataFile != nullptr;
    }
    // destroy also frees what was handed over, so the caller has nothing left to clean up after
    // this null.
    if (!ok) {
        (void)destroy(&s->head);
        return nullptr;
    }
    return &s->head;
}
