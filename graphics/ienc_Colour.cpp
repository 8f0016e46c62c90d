/*
 * Decides whether an image is grey, nearly grey or coloured, from 24-bit pixels or from a palette
 * and its indices. ienc_CheckImageColour drives this for a page: it picks the exact or the
 * tolerant test from the page's state, stores the answer in the caller's cell, marks the page when
 * colour turns up and passes the rows on to an active usage set. ienc_GetColourClass reads such a
 * cell and, where it does not settle the matter, tests 24-bit pixels again.
 */
#include "ienc_Colour.h"

#include <cstring>

#include "Memory.h"
#include "cus_ColourUsage.h"
#include "pdev_Job.h"
#include "rot_Rotate.h"

namespace {

// Tolerance by brightness quarter, the mean of the three bytes over 64.
constexpr int kTolerance[4] = {5, 5, 5, 2};

// Pixels per block of the exact test: the bytes' differences are gathered branch-free and looked
// at once a block.
constexpr LONG kBlock = 64;

bool greyEntry(const BYTE* p)
{
    return p[0] == p[1] && p[1] == p[2];
}

LONG exactRgb(const BYTE* p, size_t pixels)
{
    while (pixels > 0) {
        const size_t n = pixels < kBlock ? pixels : kBlock;
        unsigned differs = 0;
        // The XOR of two bytes is zero only when they are equal, so one deviating pixel leaves a
        // bit set for the whole block: 10, 10, 12 gives 0 | 6. An image without pixels counts as
        // grey.
        for (size_t i = 0; i < n; ++i, p += 3)
            differs |= static_cast<unsigned>(p[0] ^ p[1]) | static_cast<unsigned>(p[1] ^ p[2]);
        if (differs != 0)
            return kIencColour;
        pixels -= n;
    }
    return kIencGrey;
}

LONG nearRgb(const BYTE* p, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, p += 3)
        if (ienc_IsNearGrey(p[0], p[1], p[2]) == 0)
            return kIencColour;
    return kIencNearGrey;
}

size_t pixelCount(LONG width, LONG height)
{
    // Both sides are widened before multiplying. Callers must rule out negative values first, as
    // these would turn into huge counts.
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

}

int ienc_CreateState(void** slot)
{
    if (slot == nullptr)
        return -1;
    *slot = GlobalAlloc(GPTR, sizeof(LONG));
    // When memory runs out the answer is -2 and the slot holds null, which ienc_FreeState accepts.
    return *slot != nullptr ? 0 : -2;
}

int ienc_FreeState(void** slot)
{
    if (slot == nullptr)
        return -1;
    if (*slot != nullptr)
        GlobalFree(*slot);
    *slot = nullptr;
    return 0;
}

void ienc_FreeRotationBuffer(RotationBuffer* buffer)
{
    rot_FreeBuffer(buffer);
}

int ienc_IsNearGrey(BYTE b0, BYTE b1, BYTE b2)
{
    if (b0 == b1 && b1 == b2)
        return 1;
    const int sum = b0 + b1 + b2;
    int low = b0 < b1 ? b0 : b1;
    low = low < b2 ? low : b2;
    int high = b0 > b1 ? b0 : b1;
    high = high > b2 ? high : b2;
    // |x - sum / 3| <= t in whole numbers: 3x against sum -+ 3t; the quarter is sum / 192.
    const int t3 = 3 * kTolerance[sum / 192];
    // For 100, 104, 108 the sum is 312, the quarter 1 and t3 15: 300 >= 297 and 324 <= 327, so it
    // passes. For 100, 100, 109 the sum is 309, and 327 exceeds 324, so it is colour. The largest
    // sum, 765, gives quarter 3, the last entry of the table.
    return 3 * low >= sum - t3 && 3 * high <= sum + t3 ? 1 : 0;
}

LONG ienc_ClassifyRgbRows(const BYTE* rows, LONG width, LONG height, LONG test)
{
    if (test != kIencExact && test != kIencNear)
        return kIencNotExamined;
    // Rows are read as one run of 3-byte pixels without padding. An empty image needs no rows and
    // passes the test.
    const size_t pixels = width > 0 && height > 0 ? pixelCount(width, height) : 0;
    if (pixels > 0 && rows == nullptr)
        return kIencNotExamined;
    return test == kIencExact ? exactRgb(rows, pixels) : nearRgb(rows, pixels);
}

LONG ienc_ClassifyIndexedRows(const BYTE* rows, LONG width, LONG height, const BYTE* palette, LONG entries,
                              LONG bits, LONG test)
{
    if (bits != 1 && bits != 4 && bits != 8)
        return kIencNotExamined;
    if (test != kIencExact && test != kIencNear)
        return kIencNotExamined;
    const LONG pass = test == kIencExact ? kIencGrey : kIencNearGrey;
    // Which entries pass, looked at once; an index past the count is colour.
    bool passes[256] = {};
    // The count is held to what the depth can address: 20 entries at 4 bits count as 16, a
    // negative count as 0.
    const LONG known = entries < 0 ? 0 : entries > (1 << bits) ? (1 << bits) : entries;
    if (known > 0 && palette == nullptr)
        return kIencNotExamined;
    // Can only stay true for a complete palette. With 10 entries at 4 bits, indices 10 to 15
    // remain possible, so the pixels have to be looked at.
    bool all = known == (1 << bits);
    for (LONG i = 0; i < known; ++i) {
        const BYTE* p = palette + 3 * i;
        passes[i] = test == kIencExact ? greyEntry(p) : ienc_IsNearGrey(p[0], p[1], p[2]) != 0;
        all = all && passes[i];
    }
    // When each possible index passes, the pixels cannot change the answer and are not read, so
    // rows may be null here.
    if (all || width <= 0 || height <= 0)
        return pass;
    if (rows == nullptr)
        return kIencNotExamined;
    // Each row is filled up to a whole byte: 5 pixels at 4 bits are 20 bits and take 3 bytes.
    const size_t rowBytes = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8;
    for (LONG y = 0; y < height; ++y) {
        const BYTE* row = rows + rowBytes * static_cast<size_t>(y);
        for (LONG x = 0; x < width; ++x) {
            unsigned index = 0;
            // The leftmost pixel sits in the highest bits: at 4 bits an even x takes the upper
            // half, and at 1 bit x = 10 is bit 5 of byte 1.
            if (bits == 8)
                index = row[x];
            else if (bits == 4)
                index = (x & 1) != 0 ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4;
            else
                index = (row[x >> 3] >> (7 - (x & 7))) & 1u;
            if (!passes[index])
                return kIencColour;
        }
    }
    return pass;
}

LONG ienc_GetColourClass(const LONG* cell, const BYTE* pixels, LONG width, LONG height, LONG space, LONG bits,
                         LONG useCache)
{
    const LONG held = cell != nullptr ? *cell : 0;
    // A held colour answer counts only when the caller allows the cache, while a held grey one is
    // taken regardless. Anything else, near grey included, is tested again with the exact test.
    if (useCache == 1 && held == kIencColour)
        return kIencColour;
    if (held == kIencGrey)
        return kIencGrey;
    if (space == kIencSpaceRgb && bits == 24 && pixels != nullptr)
        return ienc_ClassifyRgbRows(pixels, width, height, kIencExact);
    return -1;
}

int ienc_CheckImageColour(LONG* cell, ColourUsageSet* usage, PdevState* pdev, const BYTE* pixels, LONG width,
                          LONG height, const BYTE* palette, LONG entries, LONG space, LONG bits)
{
    if (cell == nullptr)
        return -1;
    *cell = kIencNotExamined;
    if (pdev == nullptr || usage == nullptr || pixels == nullptr)
        return -1;
    // Nothing is left to decide for such a page: the call succeeds and the cell keeps
    // kIencNotExamined.
    if (pdev_PageColourSettled(pdev))
        return 0;
    const LONG test = pdev_PageColourWanted(pdev) ? kIencExact : kIencNear;
    LONG answer = kIencNotExamined;
    const bool indexed = space == kIencSpaceIndexed && (bits == 1 || bits == 4 || bits == 8) && palette != nullptr;
    if (space == kIencSpaceRgb && bits == 24)
        answer = ienc_ClassifyRgbRows(pixels, width, height, test);
    else if (indexed)
        answer = ienc_ClassifyIndexedRows(pixels, width, height, palette, entries, bits, test);
    *cell = answer;
    if (answer == kIencNotExamined)
        return -1;
    // If the page cannot be marked the call fails before the usage set sees any rows, but the cell
    // already holds the answer.
    if (answer == kIencColour && pdev_MarkPageColour(pdev) != 0)
        return -1;
    if (usage->active != 1)
        return 0;
    // Only 24-bit RGB gets here unindexed, since other formats were left unexamined and returned
    // above.
    if (!indexed)
        return cus_AddRows(usage, pixels, width, height, bits, 1, palette) == 0 ? 0 : -1;
    // The usage set reads whole palettes: entries past the count are black there.
    BYTE whole[3 * 256] = {};
    // The same limit as in ienc_ClassifyIndexedRows; it also keeps the copy within the 768 bytes
    // of whole.
    const LONG known = entries < 0 ? 0 : entries > (1 << bits) ? (1 << bits) : entries;
    std::memcpy(whole, palette, 3 * static_cast<size_t>(known));
    return cus_AddRows(usage, pixels, width, height, bits, 1, whole) == 0 ? 0 : -1;
}

LONG ienc_EncodeImage(IencParameters* parameters, BYTE*)
{
    if (parameters == nullptr || parameters->compressionKind != 1)
        return kIencEncodeFailed;
    return 1;
}
