/*
 * Sorts the pixels of an image into black, white and other, and builds on that a black-and-white
 * test, a one-bit mask and a comparison of two images. A walker is set up first: it picks the
 * reader from a table and classifies the palette once, so that palette pixels need only a lookup.
 * The walk then classifies each row in runs and hands them to a visitor, which can stop it early.
 * Reading samples checks no bounds, so the data size must be verified before any walk. One-bit
 * palette images mostly take shortcuts that work on the palette and on whole bytes.
 */
#include "IMG_RopDataConversionLib.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <cstring>

#include "IMG_Command.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_RopDataConversionLib";

enum class Reader : uint8_t { Rgb, RgbPlanar, Gray, RgbPalette, InkPalette };

// The public classifier number is the index of the matching row, so reordering the table changes
// what callers receive. An 8-bit RGB palette image with 8-bit palette entries gets row 6, while a
// 4-bit one falls through to row 8; both use the same reader.
struct ClassifierRow {
    int32_t colorSpace;
    uint8_t bits;         // 0: any
    int32_t order;
    uint8_t paletteBits;  // 0: any
    Reader reader;
};

// The first row that fits an image reads it.
constexpr ClassifierRow kClassifiers[] = {
    {IMG_ROP_RGB, 8, 1, 0, Reader::Rgb},
    {IMG_ROP_RGB, 0, 1, 0, Reader::Rgb},
    {IMG_ROP_RGB, 8, 0, 0, Reader::RgbPlanar},
    {IMG_ROP_RGB, 0, 0, 0, Reader::RgbPlanar},
    {IMG_ROP_GRAY, 8, 1, 0, Reader::Gray},
    {IMG_ROP_GRAY, 0, 1, 0, Reader::Gray},
    {IMG_ROP_RGB_PALETTE, 8, 1, 8, Reader::RgbPalette},
    {IMG_ROP_RGB_PALETTE, 1, 1, 8, Reader::RgbPalette},
    {IMG_ROP_RGB_PALETTE, 0, 1, 0, Reader::RgbPalette},
    {IMG_ROP_INK_PALETTE, 8, 1, 8, Reader::InkPalette},
    {IMG_ROP_INK_PALETTE, 1, 1, 8, Reader::InkPalette},
    {IMG_ROP_INK_PALETTE, 0, 1, 0, Reader::InkPalette},
};

constexpr int32_t kRun = 256;       // pixels classified at a time
// Must differ from the three pixel classes, because the index check and the mask look for it by
// value. Being zero, it also adds nothing when classes are gathered with OR.
constexpr uint8_t kPastPalette = 0;  // the class of an index with no palette entry

bool isPalette(int32_t colorSpace)
{
    return colorSpace == IMG_ROP_RGB_PALETTE || colorSpace == IMG_ROP_INK_PALETTE;
}

// White needs all three samples at the maximum: at 4 bits 15, 15, 15 is white and 15, 15, 14 is
// other.
uint8_t rgbClass(uint32_t r, uint32_t g, uint32_t b, uint32_t maximum)
{
    if ((r | g | b) == 0)
        return IMG_PIXEL_BLACK;
    return r == maximum && g == maximum && b == maximum ? IMG_PIXEL_WHITE : IMG_PIXEL_OTHER;
}

// Ink runs the opposite way to RGB, and gray images are read this way too. At 2 bits, 0 is white,
// 3 is black, and 1 and 2 are other.
uint8_t inkClass(uint32_t ink, uint32_t maximum)
{
    if (ink == 0)
        return IMG_PIXEL_WHITE;
    return ink == maximum ? IMG_PIXEL_BLACK : IMG_PIXEL_OTHER;
}

// An image as a classifier reads it.
struct Walker {
    const IMG_RopImageDesc* image;
    Reader reader;
    uint32_t planeBytes;  // bytes of one row of samples
    uint32_t rowBytes;    // bytes of a whole row
    // Has a slot for every value an 8-bit sample can take, so a lookup needs no range check even
    // when the palette is shorter.
    uint8_t paletteClass[256];
    int32_t paletteCount;  // entries the palette really holds
};

template <int Bits>
uint32_t sampleAt(const uint8_t* row, uint32_t i)
{
    if constexpr (Bits == 8) {
        return row[i];
    } else {
        constexpr uint32_t perByte = 8 / Bits;
        // The first sample sits in the highest bits of a byte. With 2 bits and i = 5, the sample
        // is in byte 1 and the shift is 8 - 2 * 2 = 4, which selects bits 5 and 4.
        const uint32_t shift = 8 - Bits * (i % perByte + 1);
        return (row[i / perByte] >> shift) & ((1u << Bits) - 1);
    }
}

template <int Bits>
void classifyRun(const Walker& w, int32_t y, int32_t x0, int32_t n, uint8_t* out)
{
    constexpr uint32_t maximum = (1u << Bits) - 1;
    const uint8_t* row = w.image->data + static_cast<size_t>(y) * w.rowBytes;
    const auto x = static_cast<uint32_t>(x0);
    switch (w.reader) {
    case Reader::Rgb:
        for (int32_t i = 0; i < n; ++i) {
            // Counts samples, not bytes, so a pixel may straddle bytes: at 4 bits, pixel 1 has
            // samples 3, 4 and 5, the low half of byte 1 and both halves of byte 2.
            const uint32_t s = 3 * (x + i);
            out[i] = rgbClass(sampleAt<Bits>(row, s), sampleAt<Bits>(row, s + 1), sampleAt<Bits>(row, s + 2), maximum);
        }
        break;
    case Reader::RgbPlanar:
        for (int32_t i = 0; i < n; ++i) {
            // The three planes are interleaved by row: a row's red, green and blue samples follow
            // one another, planeBytes apart, before the next row starts.
            out[i] = rgbClass(sampleAt<Bits>(row, x + i), sampleAt<Bits>(row + w.planeBytes, x + i),
                              sampleAt<Bits>(row + 2 * w.planeBytes, x + i), maximum);
        }
        break;
    case Reader::Gray:
        for (int32_t i = 0; i < n; ++i)
            out[i] = inkClass(sampleAt<Bits>(row, x + i), maximum);
        break;
    case Reader::RgbPalette:
    case Reader::InkPalette:
        for (int32_t i = 0; i < n; ++i)
            out[i] = w.paletteClass[sampleAt<Bits>(row, x + i)];
        break;
    }
}

void classify(const Walker& w, int32_t y, int32_t x0, int32_t n, uint8_t* out)
{
    switch (w.image->bits) {
    case 1:
        classifyRun<1>(w, y, x0, n, out);
        break;
    case 2:
        classifyRun<2>(w, y, x0, n, out);
        break;
    case 4:
        classifyRun<4>(w, y, x0, n, out);
        break;
    // Only 8 bits can arrive here, since no walker is made for depths other than 1, 2, 4 and 8.
    default:
        classifyRun<8>(w, y, x0, n, out);
        break;
    }
}

// Calls visit(y, x0, n, classes) for every run of every row until it answers false; false then.
template <typename Visit>
bool walk(const Walker& w, Visit&& visit)
{
    uint8_t classes[kRun];
    for (int32_t y = 0; y < w.image->height; ++y) {
        for (int32_t x0 = 0; x0 < w.image->width; x0 += kRun) {
            // The last run of a row may be short: a width of 600 gives runs of 256, 256 and 88. An
            // image without pixels is never visited and counts as fully walked.
            const int32_t n = std::min(kRun, w.image->width - x0);
            classify(w, y, x0, n, classes);
            if (!visit(y, x0, n, classes))
                return false;
        }
    }
    return true;
}

bool bitsKnown(uint8_t bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

int32_t findRow(const IMG_RopImageDesc* image)
{
    if (image == nullptr || !bitsKnown(image->bits))
        return -1;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kClassifiers)); ++i) {
        const ClassifierRow& row = kClassifiers[i];
        if (row.colorSpace == image->colorSpace && (row.bits == 0 || row.bits == image->bits) &&
            row.order == image->order && (row.paletteBits == 0 || row.paletteBits == image->paletteBits))
            return i;
    }
    return -1;
}

// The walker of an image; false without a context or a classifier.
bool makeWalker(const IMG_RopImageDesc* image, Walker* w)
{
    const int32_t row = findRow(image);
    if (row < 0 || image->context == nullptr)
        return false;
    w->image = image;
    w->reader = kClassifiers[row].reader;
    // Rounds up to whole bytes: 10 samples of 4 bits take (40 + 7) / 8 = 5 bytes. The product is
    // formed in 64 bits so that a large width does not wrap.
    const uint64_t plane = image->width > 0 ? (static_cast<uint64_t>(image->width) * image->bits + 7) / 8 : 0;
    // Capping a plane at a third of the 32-bit range keeps the tripled RGB row below from
    // wrapping.
    w->planeBytes = static_cast<uint32_t>(std::min<uint64_t>(plane, UINT32_MAX / 3));
    w->rowBytes = image->colorSpace == IMG_ROP_RGB ? 3 * w->planeBytes : w->planeBytes;
    std::memset(w->paletteClass, kPastPalette, sizeof w->paletteClass);
    w->paletteCount = 0;
    if (isPalette(image->colorSpace) && image->palette != nullptr) {
        const int32_t entryBytes = image->colorSpace == IMG_ROP_RGB_PALETTE ? 3 : 1;
        const int32_t held = std::max(image->paletteByteSize, 0) / entryBytes;
        // Trusts neither the stated entry count nor the byte size alone: 100 bytes of RGB palette
        // hold 33 entries, even if 256 are stated. Slots past the count keep the class set above.
        w->paletteCount = std::clamp(std::min(image->paletteEntries, held), 0, 256);
        for (int32_t i = 0; i < w->paletteCount; ++i) {
            const uint8_t* e = image->palette + i * entryBytes;
            // Palette entries are whole bytes, so their maximum is 255 whatever the depth of the
            // image.
            w->paletteClass[i] = entryBytes == 3 ? rgbClass(e[0], e[1], e[2], 255) : inkClass(e[0], 255);
        }
    }
    return true;
}

// The data has the size the rows need.
bool layoutHolds(const IMG_RopImageDesc* image)
{
    // The size must match exactly, not just suffice. Invalid dimensions yield UINT64_MAX here and
    // so fail as well, and data may be null only when no bytes are needed.
    const uint64_t needed = IMG_RopDataConversionLib_DataBytes(image);
    return needed == image->dataSize && (image->data != nullptr || needed == 0);
}

bool indicesHold(const Walker& w)
{
    // A palette with an entry for every possible index, such as 16 at 4 bits, settles the question
    // without reading pixels. Otherwise the data is walked, so its layout must have been checked
    // before.
    if (!isPalette(w.image->colorSpace) || w.paletteCount >= (1 << w.image->bits))
        return true;
    return walk(w, [](int32_t, int32_t, int32_t n, const uint8_t* classes) {
        return std::find(classes, classes + n, kPastPalette) == classes + n;
    });
}

bool oneBitPalette(const IMG_RopImageDesc* image)
{
    return isPalette(image->colorSpace) && image->bits == 1;
}

bool blackOrWhite(uint8_t c)
{
    return c == IMG_PIXEL_BLACK || c == IMG_PIXEL_WHITE;
}

// An empty set is neither mixed nor exactly one class, so this is not the opposite of exactlyOne.
bool mixed(uint8_t set)
{
    return (set & IMG_PIXEL_OTHER) != 0 || (set & 3) == 3;
}

bool exactlyOne(uint8_t set)
{
    return set == IMG_PIXEL_BLACK || set == IMG_PIXEL_WHITE;
}

// Tests whether two one-bit images have the same index pattern, directly or inverted, and then
// pairs their palette entries instead of their pixels. The caller has already cleared the results,
// so an early return of 0 means no agreement.
int32_t compareOneBitPalettes(const Walker& ref, const Walker& other, bool* agree, uint8_t classes[2])
{
    const IMG_RopImageDesc* a = ref.image;
    const IMG_RopImageDesc* b = other.image;
    for (const IMG_RopImageDesc* image : {a, b}) {
        if (image->paletteEntries != 1 && image->paletteEntries != 2)
            return -1;
    }
    // Entry 1 of a one-entry palette has no class.
    const uint8_t refEntry[2] = {ref.paletteClass[0], ref.paletteClass[1]};
    const uint8_t otherEntry[2] = {other.paletteClass[0], other.paletteClass[1]};
    // Serves for both images: equal dimensions and depth, with the layouts checked, give equal
    // sizes.
    const uint32_t size = a->dataSize;
    // The top bit of the first byte, the first pixel, decides whether the indices must be equal or
    // inverted throughout. For 0xA0 against 0x5F it differs, and ~0xA0 is 0x5F, so the byte
    // matches. Padding bits are compared too.
    const bool complement = size > 0 && ((a->data[0] ^ b->data[0]) & 0x80) != 0;
    for (uint32_t i = 0; i < size; ++i) {
        if ((complement ? static_cast<uint8_t>(~a->data[i]) : a->data[i]) != b->data[i])
            return 0;
    }
    for (int e = 0; e < 2; ++e) {
        if (refEntry[e] == kPastPalette)
            continue;
        // With inverted indices, entry 0 of the reference lies over entry 1 of the other image,
        // and the reverse.
        const uint8_t met = otherEntry[complement ? 1 - e : e];
        classes[refEntry[e] == IMG_PIXEL_BLACK ? 1 : 0] |= met;
    }
    *agree = exactlyOne(classes[0]) || exactlyOne(classes[1]);
    return 0;
}

}  // namespace

int32_t IMG_RopDataConversionLib_FindClassifier(const IMG_RopImageDesc* image)
{
    return findRow(image);
}

uint64_t IMG_RopDataConversionLib_DataBytes(const IMG_RopImageDesc* image)
{
    // UINT64_MAX stands for no valid size, since 0 is the proper answer for an empty image.
    if (image == nullptr || image->width < 0 || image->height < 0 || !bitsKnown(image->bits))
        return UINT64_MAX;
    const uint64_t plane = (static_cast<uint64_t>(image->width) * image->bits + 7) / 8;
    // RGB rows take three separately rounded planes in either sample order: 10 pixels at 1 bit
    // need 2 bytes a plane and 6 a row.
    const uint64_t row = image->colorSpace == IMG_ROP_RGB ? 3 * plane : plane;
    return row * static_cast<uint64_t>(image->height);
}

int32_t IMG_RopDataConversionLib_IsBlackWhite(const IMG_RopImageDesc* image, bool* blackWhite)
{
    Walker w;
    if (blackWhite == nullptr || !makeWalker(image, &w))
        return -1;
    *blackWhite = false;
    // A wrong data size is answered with false and success; -1 is left for a missing result
    // pointer, context or classifier.
    if (!layoutHolds(image))
        return 0;
    if (oneBitPalette(image)) {
        if (!indicesHold(w))
            return 0;
        // The palette decides here without checking which entries the pixels use. Two entries must
        // be one black and one white, in either order. With a single entry, the index check has
        // already shown that no pixel refers to a second one.
        const uint8_t first = w.paletteClass[0];
        const uint8_t second = w.paletteClass[1];
        *blackWhite = w.paletteCount < 2 ? blackOrWhite(first)
                                         : blackOrWhite(first) && blackOrWhite(second) && first != second;
        return 0;
    }
    *blackWhite = walk(w, [](int32_t, int32_t, int32_t n, const uint8_t* classes) {
        for (int32_t i = 0; i < n; ++i) {
            if (!blackOrWhite(classes[i]))
                return false;
        }
        return true;
    });
    return 0;
}

// Sets a bit for each white pixel; black and other both leave it clear. The bits come from the
// memory manager of the image's context and pass to the caller. The mask is emptied first and
// filled only on success, so a failure leaves no buffer in it.
int32_t IMG_RopDataConversionLib_MakeMask(const IMG_RopImageDesc* image, IMG_RopMask* mask)
{
    if (mask == nullptr)
        return -1;
    *mask = IMG_RopMask{nullptr, 0, 0};
    Walker w;
    if (!makeWalker(image, &w) || !layoutHolds(image) || image->context->memoryManager == nullptr)
        return -1;
    const uint32_t rowBytes = (static_cast<uint32_t>(image->width) + 7) / 8;
    const uint64_t size = static_cast<uint64_t>(rowBytes) * static_cast<uint32_t>(image->height);
    if (size > UINT32_MAX - 64)
        return -1;
    if (oneBitPalette(image) && !indicesHold(w))
        return -1;
    // An empty image succeeds with null bits, so callers cannot take a null buffer as a failure.
    if (size == 0)
        return 0;
    auto* bits = static_cast<uint8_t*>(MEM_Alloc(image->context->memoryManager, static_cast<uint32_t>(size)));
    if (bits == nullptr) {
        IMG_ReportError(image->context, IMG_NO_BUFFER_FORMAT, static_cast<int>(size), kUnit, __LINE__);
        return -1;
    }
    if (oneBitPalette(image)) {
        // One-bit rows already have the mask's packing and row length, so the indices are copied
        // as they are. If entry 0 is white, clear bits mean white, the reverse of a walked mask,
        // and the inverted flag records that.
        std::memcpy(bits, image->data, static_cast<size_t>(size));
        const uint8_t inverted = w.paletteClass[0] == IMG_PIXEL_WHITE ? 1 : 0;
        *mask = IMG_RopMask{bits, static_cast<uint32_t>(size), inverted};
        return 0;
    }
    // The walk only ORs bits in, so the buffer has to start cleared.
    std::memset(bits, 0, static_cast<size_t>(size));
    const bool whole = walk(w, [&](int32_t y, int32_t x0, int32_t n, const uint8_t* classes) {
        uint8_t* row = bits + static_cast<size_t>(y) * rowBytes;
        for (int32_t i = 0; i < n; ++i) {
            if (classes[i] == kPastPalette)
                return false;
            // The leftmost pixel takes the highest bit: pixel 10 goes to byte 1 with 0x80 >> 2 =
            // 0x20.
            if (classes[i] == IMG_PIXEL_WHITE)
                row[(x0 + i) >> 3] |= static_cast<uint8_t>(0x80u >> ((x0 + i) & 7));
        }
        return true;
    });
    if (!whole) {
        MEM_Free(image->context->memoryManager, bits);
        return -1;
    }
    *mask = IMG_RopMask{bits, static_cast<uint32_t>(size), 0};
    return 0;
}

// Gathers in classes[0] what the other image shows where the reference is white, and in classes[1]
// where it is black. On the pixel path they agree unless both sets end up mixed, so one set that
// is uniform or empty is enough.
int32_t IMG_RopDataConversionLib_ComparePixelMaps(const IMG_RopImageDesc* reference, const IMG_RopImageDesc* other,
                                                  bool* agree, uint8_t classes[2])
{
    if (reference == nullptr || other == nullptr || agree == nullptr || classes == nullptr ||
        reference->context == nullptr)
        return -1;
    *agree = false;
    classes[0] = classes[1] = 0;
    if (reference->width != other->width || reference->height != other->height)
        return 0;
    const bool bothOneBit = reference->colorSpace == IMG_ROP_RGB_PALETTE && reference->bits == 1 &&
                            other->colorSpace == IMG_ROP_RGB_PALETTE && other->bits == 1;
    Walker ref;
    Walker oth;
    if (!makeWalker(reference, &ref) || !makeWalker(other, &oth))
        return -1;
    if (!layoutHolds(reference) || !layoutHolds(other) || !indicesHold(ref) || !indicesHold(oth))
        return 0;
    if (bothOneBit)
        return compareOneBitPalettes(ref, oth, agree, classes);

    uint8_t otherClasses[kRun];
    bool refNotBlackWhite = false;
    const bool walked = walk(ref, [&](int32_t y, int32_t x0, int32_t n, const uint8_t* refClasses) {
        // Both images have the same dimensions, so the same run of the other image lines up pixel
        // by pixel.
        classify(oth, y, x0, n, otherClasses);
        for (int32_t i = 0; i < n; ++i) {
            if (!blackOrWhite(refClasses[i])) {
                refNotBlackWhite = true;
                return false;
            }
            classes[refClasses[i] == IMG_PIXEL_WHITE ? 0 : 1] |= otherClasses[i];
        }
        // Sets only grow, so once both are mixed no later pixel can bring agreement back and the
        // walk stops.
        return !(mixed(classes[0]) && mixed(classes[1]));
    });
    // The walk answers false both for a mismatch and for a reference pixel that is neither black
    // nor white; the flag tells them apart, and the second is an error.
    if (refNotBlackWhite)
        return -1;
    *agree = walked;
    return 0;
}
