#include "PM_DLRasterManager.h"

#include <algorithm>
#include <cstring>

#include "Imager/MEM_Manager.h"
#include "PM_Report.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_DLRasterManager.cpp";

constexpr int32_t kBandRows = 16;
constexpr int32_t kBandBytesPerColumn = 192;  // 48 rows of four-byte pixels
constexpr int32_t kMemoryLimit = 0x4000;
constexpr int32_t kFileLimit = 0x10000000;
constexpr int32_t kSlotDivisor = 10;

static void* TakeTop(PM_DLRasterManager* manager, int64_t bytes)
{
    if (bytes <= 0 || bytes > 0x7FFFFFF0)
        return nullptr;
    return MEM_AllocTop(manager->memory, static_cast<uint32_t>(bytes));
}

static void UnpackColour(uint32_t packed, uint8_t out[4])
{
    out[0] = static_cast<uint8_t>(packed >> 24);
    out[1] = static_cast<uint8_t>(packed >> 16);
    out[2] = static_cast<uint8_t>(packed >> 8);
    out[3] = 0;
}

static int64_t PatternPixelBytes(int32_t kind, int32_t width, int32_t height)
{
    int64_t bytes = static_cast<int64_t>(width) * height;
    return kind == PM_PATTERN_RGB32 ? bytes * 4 : bytes;
}

// Pixel and palette bytes of an image; false for an unknown kind. In 64 bits: a 32-bit product
// of sizes up to 0xFFFE wraps and would hand the caller a tiny buffer.
static bool ImageBytes(int32_t kind, int64_t width, int64_t height, int64_t* pixelBytes, int32_t* paletteBytes)
{
    switch (kind) {
    case PM_IMAGE_RGB24:
        *pixelBytes = width * height * 3;
        *paletteBytes = 0;
        return true;
    case PM_IMAGE_BILEVEL:
        *pixelBytes = (width + 7) / 8 * height;
        *paletteBytes = 6;
        return true;
    case PM_IMAGE_INDEXED8:
        *pixelBytes = width * height;
        *paletteBytes = 768;
        return true;
    case PM_IMAGE_RGB32:
        *pixelBytes = width * height * 4;
        *paletteBytes = 0;
        return true;
    default:
        return false;
    }
}

static void ClearSlots(PM_DLRasterManager* manager)
{
    for (int32_t i = 0; i < PM_PATTERN_SLOTS; ++i)
        manager->slots[i] = nullptr;
}

static void FreeRasters(PM_DLRasterManager* manager)
{
    for (PmImageEntry* entry = manager->images; entry != nullptr;) {
        PmImageEntry* next = entry->next;
        // Palette and in-memory pixels are one block, palette first.
        uint8_t* block = entry->raster.palette != nullptr ? entry->raster.palette : entry->raster.pixels;
        if (block != nullptr)
            MEM_FreeTop(manager->memory, block);
        MEM_FreeTop(manager->memory, entry);
        entry = next;
    }
    for (PmPatternEntry* entry = manager->patterns; entry != nullptr;) {
        PmPatternEntry* next = entry->next;
        MEM_FreeTop(manager->memory, entry->raster.pixels);
        MEM_FreeTop(manager->memory, entry);
        entry = next;
    }
    manager->images = nullptr;
    manager->patterns = nullptr;
    ClearSlots(manager);
}

static void CloseSpool(PM_DLRasterManager* manager)
{
    if (manager->spoolFile != nullptr)
        MEM_CloseFile(manager->memory, manager->spoolFile);
    manager->spoolFile = nullptr;
    manager->spoolSize = 0;
}

static void CloseSaved(PM_DLRasterManager* manager, FILE** file)
{
    if (*file != nullptr)
        MEM_CloseFile(manager->memory, *file);
    *file = nullptr;
}

PM_DLRasterManager* PM_DLRasterManager_Create(MEM_Manager* memory, int32_t areaWidth, int32_t areaHeight)
{
    if (memory == nullptr || areaWidth < 0 || areaHeight < 0)
        return nullptr;
    auto* manager = static_cast<PM_DLRasterManager*>(MEM_AllocTop(memory, sizeof(PM_DLRasterManager)));
    if (manager == nullptr)
        return nullptr;
    std::memset(manager, 0, sizeof *manager);
    manager->memory = memory;
    manager->areaWidth = areaWidth;
    manager->areaHeight = areaHeight;
    manager->bandHeight = kBandRows;
    manager->bandBudget = areaWidth * kBandBytesPerColumn;
    manager->memoryLimit = kMemoryLimit;
    manager->fileLimit = kFileLimit;
    manager->slotDivisor = kSlotDivisor;
    manager->slots =
        static_cast<PmPatternEntry**>(MEM_AllocTop(memory, PM_PATTERN_SLOTS * sizeof(PmPatternEntry*)));
    manager->lineBufferSize = std::max(areaWidth, 1);
    manager->lineBuffer = static_cast<uint8_t*>(MEM_AllocTop(memory, static_cast<uint32_t>(manager->lineBufferSize)));
    if (manager->slots == nullptr || manager->lineBuffer == nullptr) {
        MEM_FreeTop(memory, manager->lineBuffer);
        MEM_FreeTop(memory, manager->slots);
        MEM_FreeTop(memory, manager);
        return nullptr;
    }
    ClearSlots(manager);
    return manager;
}

void PM_DLRasterManager_Destroy(PM_DLRasterManager* manager)
{
    if (manager == nullptr)
        return;
    PM_DLRasterManager_ClearPage(manager);
    MEM_FreeTop(manager->memory, manager->lineBuffer);
    MEM_FreeTop(manager->memory, manager->slots);
    MEM_FreeTop(manager->memory, manager);
}

int32_t PM_DLRasterManager_StartPage(PM_DLRasterManager* manager, int32_t pageWidth, int32_t pageHeight)
{
    if (manager == nullptr || pageWidth <= 0 || pageHeight <= 0) {
        PM_ERROR(manager != nullptr ? manager->memory : nullptr);
        return 1;
    }
    PM_DLRasterManager_ClearPage(manager);
    manager->pageWidth = pageWidth;
    manager->pageHeight = pageHeight;
    manager->spoolFile = MEM_CreateTempFile(manager->memory);
    if (manager->spoolFile == nullptr) {
        PM_ERROR(manager->memory);
        return 1;
    }
    manager->bandCount = (pageHeight + kBandRows - 1) / kBandRows + 1;
    manager->bands = static_cast<PmImageBand*>(TakeTop(manager, int64_t{manager->bandCount} * sizeof(PmImageBand)));
    if (manager->bands == nullptr) {
        CloseSpool(manager);
        PM_ERROR(manager->memory);
        return 1;
    }
    std::memset(manager->bands, 0, static_cast<size_t>(manager->bandCount) * sizeof(PmImageBand));
    return 0;
}

FILE* PM_DLRasterManager_GetImageFile(const PM_DLRasterManager* manager)
{
    return manager != nullptr ? manager->spoolFile : nullptr;
}

void PM_DLRasterManager_ClearPage(PM_DLRasterManager* manager)
{
    if (manager == nullptr)
        return;
    FreeRasters(manager);
    CloseSpool(manager);
    CloseSaved(manager, &manager->savedImageFile);
    CloseSaved(manager, &manager->savedPatternFile);
    MEM_FreeTop(manager->memory, manager->bands);
    manager->bands = nullptr;
    manager->bandCount = 0;
}

int32_t PM_DLRasterManager_ResetPage(PM_DLRasterManager* manager)
{
    FreeRasters(manager);
    CloseSpool(manager);
    manager->spoolFile = MEM_CreateTempFile(manager->memory);
    if (manager->spoolFile == nullptr) {
        PM_ERROR(manager->memory);
        return 1;
    }
    if (manager->bands != nullptr)
        std::memset(manager->bands, 0, static_cast<size_t>(manager->bandCount) * sizeof(PmImageBand));
    return 0;
}

// ---- Patterns

static PmPatternEntry* SlotFor(PM_DLRasterManager* manager, int32_t id, int32_t* slot)
{
    *slot = id == -1 ? PM_ANONYMOUS_SLOT : ((id % manager->slotDivisor) + manager->slotDivisor) % manager->slotDivisor;
    return manager->slots[*slot];
}

static bool SameAnonymous(const PmPatternEntry* entry, const PM_Pattern* pattern, uint8_t code, int64_t bytes)
{
    const PmRaster& head = entry->raster.head;
    uint8_t fg[4];
    uint8_t bg[4];
    UnpackColour(pattern->foreground, fg);
    UnpackColour(pattern->background, bg);
    return head.pixelKind == pattern->kind && head.code == code && head.x == static_cast<int16_t>(pattern->originX) &&
           head.y == static_cast<int16_t>(pattern->originY) && head.width == pattern->width &&
           head.height == pattern->height && std::memcmp(entry->raster.foreground, fg, 4) == 0 &&
           std::memcmp(entry->raster.background, bg, 4) == 0 &&
           std::memcmp(entry->raster.pixels, pattern->pixels, static_cast<size_t>(bytes)) == 0;
}

// A four-byte pattern of at most two colours (compared on red, green, blue) as a byte mask:
// 0xFF for the first colour met, 0 for the other. False when a third colour turns up.
static bool TwoColours(const uint8_t* pixels, int64_t count, uint8_t first[3], uint8_t second[3])
{
    std::memcpy(first, pixels, 3);
    std::memcpy(second, pixels, 3);
    bool haveSecond = false;
    for (int64_t i = 1; i < count; ++i) {
        const uint8_t* p = pixels + i * 4;
        if (std::memcmp(p, first, 3) == 0 || (haveSecond && std::memcmp(p, second, 3) == 0))
            continue;
        if (haveSecond)
            return false;
        std::memcpy(second, p, 3);
        haveSecond = true;
    }
    return true;
}

int32_t PM_DLRasterManager_AddPattern(PM_DLRasterManager* manager, const PM_Pattern* pattern, PmRaster** raster,
                                      uint8_t code)
{
    if (manager == nullptr || raster == nullptr) {
        PM_ERROR(manager != nullptr ? manager->memory : nullptr);
        return 1;
    }
    *raster = nullptr;
    if (pattern == nullptr || pattern->width <= 0 || pattern->height <= 0 || pattern->originX < 0 ||
        pattern->originY < 0 || pattern->width > manager->pageWidth || pattern->height > manager->pageHeight ||
        pattern->pixels == nullptr || pattern->kind < PM_PATTERN_MASK || pattern->kind > PM_PATTERN_RGB32) {
        PM_ERROR(manager->memory);
        return 1;
    }
    const int64_t bytes = PatternPixelBytes(pattern->kind, pattern->width, pattern->height);
    int32_t slot = 0;
    PmPatternEntry* known = SlotFor(manager, pattern->id, &slot);
    if (known != nullptr) {
        bool same = pattern->id == -1 ? SameAnonymous(known, pattern, code, bytes)
                                      : known->id == pattern->id && known->raster.head.code == code;
        if (same) {
            *raster = &known->raster.head;
            return 0;
        }
    }

    auto* entry = static_cast<PmPatternEntry*>(TakeTop(manager, sizeof(PmPatternEntry)));
    if (entry == nullptr) {
        MEM_Log(manager->memory, "PM : DLRaster [Lack of Heap Memory (Pattern)] \n");
        return 0;
    }
    std::memset(entry, 0, sizeof *entry);
    PmPatternRaster& r = entry->raster;
    r.head.rasterKind = PM_RASTER_PATTERN;
    r.head.pixelKind = static_cast<uint8_t>(pattern->kind);
    r.head.code = code;
    r.head.x = static_cast<int16_t>(pattern->originX % pattern->width);
    r.head.y = static_cast<int16_t>(pattern->originY % pattern->height);
    r.head.width = static_cast<uint16_t>(pattern->width);
    r.head.height = static_cast<uint16_t>(pattern->height);
    UnpackColour(pattern->foreground, r.foreground);
    UnpackColour(pattern->background, r.background);

    const int64_t count = int64_t{pattern->width} * pattern->height;
    uint8_t first[3];
    uint8_t second[3];
    if (pattern->kind == PM_PATTERN_RGB32 && TwoColours(pattern->pixels, count, first, second)) {
        // Stored as a byte mask, a quarter of the size, which the Renderer paints as spans.
        r.pixels = static_cast<uint8_t*>(TakeTop(manager, count));
        if (r.pixels != nullptr) {
            for (int64_t i = 0; i < count; ++i)
                r.pixels[i] = std::memcmp(pattern->pixels + i * 4, first, 3) == 0 ? 0xFF : 0x00;
            r.head.pixelKind = PM_PATTERN_TWO_COLOUR;
            // Pixels come blue first, like image rows; pattern colours are kept red first.
            const uint8_t fg[4] = {first[2], first[1], first[0], 0};
            const uint8_t bg[4] = {second[2], second[1], second[0], 0};
            std::memcpy(r.foreground, fg, 4);
            std::memcpy(r.background, bg, 4);
        }
    } else {
        r.pixels = static_cast<uint8_t*>(TakeTop(manager, bytes));
        if (r.pixels != nullptr)
            std::memcpy(r.pixels, pattern->pixels, static_cast<size_t>(bytes));
    }
    if (r.pixels == nullptr) {
        MEM_FreeTop(manager->memory, entry);
        MEM_Log(manager->memory, "PM : DLRaster [Lack of Heap Memory (Pattern)] \n");
        return 0;
    }
    entry->id = pattern->id;
    entry->next = manager->patterns;
    manager->patterns = entry;
    manager->slots[slot] = entry;
    *raster = &r.head;
    return 0;
}

// ---- Images

// Works out the bytes each band concerned would hold with this image (into the bands'
// tentative fields); false when a band cannot take it. Nothing is committed here.
static bool PlanBands(PM_DLRasterManager* manager, const PmImage* image, int32_t* firstBand, int32_t* lastBand)
{
    *firstBand = 0;
    *lastBand = -1;
    const int32_t x = image->x;
    const int32_t y = image->y;
    const int32_t dstW = image->destinationWidth;
    const int32_t dstH = image->destinationHeight;
    const int32_t srcW = image->sourceWidth;
    const int32_t srcH = image->sourceHeight;
    const int32_t pageH = manager->pageHeight;
    if (x >= manager->pageWidth || x + dstW <= 0 || y >= pageH || y + dstH <= 0)
        return true;

    const int32_t step = static_cast<int32_t>(static_cast<double>(srcH) / dstH * 65536.0);
    auto sourceRow = [&](double offset) {
        return static_cast<int64_t>(static_cast<float>(offset * step / 65536.0));
    };
    const int32_t top = std::max(y, 0);
    const int32_t bottom = std::min(y + dstH, pageH - 1);
    *firstBand = top / kBandRows;
    *lastBand = bottom / kBandRows;
    const bool single = *firstBand == *lastBand;
    for (int32_t b = *firstBand; b <= *lastBand; ++b) {
        PmImageBand& band = manager->bands[b];
        if (band.imageCount + 1 >= manager->areaWidth)
            return false;
        int64_t first = 0;
        if (b == *firstBand)
            first = y >= 0 ? 0 : sourceRow(-y - 0.5);
        else
            first = sourceRow(b * kBandRows - y + 0.5);
        int64_t last = 0;
        if (b == *lastBand)
            last = y + dstH <= pageH ? srcH - 1 : sourceRow(pageH - 1 - y + 0.5);
        else
            last = sourceRow(std::min({b * kBandRows + kBandRows - 1, y + dstH - 1, pageH - 1}) - y + 0.5);
        first = std::min<int64_t>(first, srcH - 1);
        last = std::min<int64_t>(last, srcH - 1);
        const int64_t need = std::max<int64_t>(last - first + 1, 0) * srcW * 4;
        int64_t tentative = band.committed + need;
        // Over several bands, reaching the budget already counts as overrunning it.
        const bool over = single ? tentative > manager->bandBudget : tentative >= manager->bandBudget;
        if (over) {
            if (band.committed > 0) {
                MEM_Log(manager->memory, "PM : DLRaster [Lack of RND Memory (Image)] \n");
                return false;
            }
            tentative = manager->bandBudget;
        }
        band.tentative = static_cast<int32_t>(tentative);
    }
    return true;
}

int32_t PM_DLRasterManager_AddImage(PM_DLRasterManager* manager, PmImage* image, PmRaster** raster, uint8_t code,
                                    PmRaster* pattern)
{
    if (manager == nullptr || raster == nullptr) {
        PM_ERROR(manager != nullptr ? manager->memory : nullptr);
        return 1;
    }
    *raster = nullptr;
    if (image == nullptr || image->sourceWidth <= 0 || image->sourceHeight <= 0 ||
        image->destinationWidth < image->sourceWidth || image->destinationHeight < image->sourceHeight ||
        image->destinationWidth >= 0xFFFF || image->destinationHeight >= 0xFFFF || image->x < -32766 ||
        image->x > 32766 || image->y < -32766 || image->y > 32766 || manager->spoolFile == nullptr ||
        manager->bands == nullptr) {
        PM_ERROR(manager->memory);
        return 1;
    }
    int64_t pixelBytes = 0;
    int32_t paletteBytes = 0;
    if (!ImageBytes(image->kind, image->sourceWidth, image->sourceHeight, &pixelBytes, &paletteBytes)) {
        PM_ERROR(manager->memory);
        return 1;
    }
    if (pixelBytes >= manager->fileLimit) {
        MEM_Log(manager->memory, "PM : DLRaster [Overflow Image File Size] \n");
        PM_ERROR(manager->memory);
        return 1;
    }
    int32_t firstBand = 0;
    int32_t lastBand = -1;
    if (!PlanBands(manager, image, &firstBand, &lastBand))
        return 0;

    uint8_t* block = nullptr;
    bool inMemory = false;
    if (pixelBytes < manager->memoryLimit) {
        block = static_cast<uint8_t*>(TakeTop(manager, paletteBytes + pixelBytes));
        inMemory = block != nullptr;
        if (!inMemory && paletteBytes > 0) {
            block = static_cast<uint8_t*>(TakeTop(manager, paletteBytes));
            if (block == nullptr) {
                MEM_Log(manager->memory, "PM : DLRaster [Lack of Heap Memory (Image)] \n");
                return 0;
            }
        }
    }
    if (!inMemory) {
        if (manager->spoolSize + pixelBytes >= manager->fileLimit) {
            MEM_FreeTop(manager->memory, block);
            MEM_Log(manager->memory, "PM : DLRaster [Overflow Image File Size] \n");
            return 0;
        }
        if (block == nullptr && paletteBytes > 0) {
            block = static_cast<uint8_t*>(TakeTop(manager, paletteBytes));
            if (block == nullptr) {
                MEM_Log(manager->memory, "PM : DLRaster [Lack of Heap Memory(Image)] \n");
                return 0;
            }
        }
    }
    auto* entry = static_cast<PmImageEntry*>(TakeTop(manager, sizeof(PmImageEntry)));
    if (entry == nullptr) {
        MEM_FreeTop(manager->memory, block);
        MEM_Log(manager->memory, "PM : DLRaster [Lack of Heap Memory (Image)] \n");
        return 0;
    }
    std::memset(entry, 0, sizeof *entry);
    PmImageRaster& r = entry->raster;
    r.head.rasterKind = PM_RASTER_IMAGE;
    r.head.pixelKind = static_cast<uint8_t>(image->kind);
    r.head.code = code;
    r.head.x = static_cast<int16_t>(image->x);
    r.head.y = static_cast<int16_t>(image->y);
    r.head.width = static_cast<uint16_t>(image->destinationWidth);
    r.head.height = static_cast<uint16_t>(image->destinationHeight);
    r.sourceWidth = static_cast<uint16_t>(image->sourceWidth);
    r.sourceHeight = static_cast<uint16_t>(image->sourceHeight);
    r.pattern = reinterpret_cast<PmPatternRaster*>(pattern);
    r.palette = paletteBytes > 0 ? block : nullptr;
    r.pixels = inMemory ? block + paletteBytes : nullptr;
    r.fileOffset = inMemory ? -1 : manager->spoolSize;
    entry->next = manager->images;
    manager->images = entry;

    for (int32_t b = firstBand; b <= lastBand; ++b) {
        manager->bands[b].committed = manager->bands[b].tentative;
        manager->bands[b].imageCount++;
    }
    if (!inMemory)
        manager->spoolSize += static_cast<int32_t>(pixelBytes);
    image->buffer = block;
    image->spoolFile = inMemory ? nullptr : manager->spoolFile;
    image->inFile = inMemory ? 0 : 1;
    *raster = &r.head;
    return 0;
}

// ---- Saving and restoring across a fallback

static bool WriteAll(PM_DLRasterManager* manager, const void* data, int64_t bytes, FILE* file)
{
    return bytes == 0 || MEM_WriteFile(manager->memory, data, 1, static_cast<size_t>(bytes), file) ==
                             static_cast<size_t>(bytes);
}

static bool ReadAll(PM_DLRasterManager* manager, void* data, int64_t bytes, FILE* file)
{
    return bytes == 0 ||
           MEM_ReadFile(manager->memory, data, 1, static_cast<size_t>(bytes), file) == static_cast<size_t>(bytes);
}

// Copies bytes from the current position of one file to the current position of another,
// a line buffer at a time.
static bool CopyBetweenFiles(PM_DLRasterManager* manager, FILE* from, FILE* to, int64_t bytes)
{
    while (bytes > 0) {
        const int64_t piece = std::min<int64_t>(bytes, manager->lineBufferSize);
        if (!ReadAll(manager, manager->lineBuffer, piece, from) || !WriteAll(manager, manager->lineBuffer, piece, to))
            return false;
        bytes -= piece;
    }
    return true;
}

int32_t PM_DLRasterManager_SavePattern(PM_DLRasterManager* manager, const PmRaster* pattern)
{
    if (manager == nullptr || pattern == nullptr || pattern->rasterKind != PM_RASTER_PATTERN) {
        PM_ERROR(manager != nullptr ? manager->memory : nullptr);
        return 1;
    }
    const auto* source = reinterpret_cast<const PmPatternRaster*>(pattern);
    CloseSaved(manager, &manager->savedPatternFile);
    manager->savedPattern = *source;
    manager->savedPatternFile = MEM_CreateTempFile(manager->memory);
    const int64_t bytes = PatternPixelBytes(pattern->pixelKind, pattern->width, pattern->height);
    if (manager->savedPatternFile == nullptr || !WriteAll(manager, source->pixels, bytes, manager->savedPatternFile)) {
        CloseSaved(manager, &manager->savedPatternFile);
        PM_ERROR(manager->memory);
        return 1;
    }
    MEM_Log(manager->memory, "PM : SavePattern is succeeded \n");
    return 0;
}

int32_t PM_DLRasterManager_RestorePattern(PM_DLRasterManager* manager, PmRaster** pattern)
{
    if (manager == nullptr || pattern == nullptr || manager->savedPatternFile == nullptr) {
        PM_ERROR(manager != nullptr ? manager->memory : nullptr);
        return 1;
    }
    *pattern = nullptr;
    const PmPatternRaster& saved = manager->savedPattern;
    const int64_t bytes = PatternPixelBytes(saved.head.pixelKind, saved.head.width, saved.head.height);
    auto* entry = static_cast<PmPatternEntry*>(TakeTop(manager, sizeof(PmPatternEntry)));
    uint8_t* pixels = static_cast<uint8_t*>(TakeTop(manager, bytes));
    if (entry == nullptr || pixels == nullptr ||
        MEM_SeekFile(manager->memory, manager->savedPatternFile, 0, SEEK_SET) != 0 ||
        !ReadAll(manager, pixels, bytes, manager->savedPatternFile)) {
        MEM_FreeTop(manager->memory, pixels);
        MEM_FreeTop(manager->memory, entry);
        PM_ERROR(manager->memory);
        return 1;
    }
    std::memset(entry, 0, sizeof *entry);
    entry->raster = saved;
    entry->raster.head.reserved = 0;
    entry->raster.pixels = pixels;
    entry->id = -1;
    entry->next = manager->patterns;
    manager->patterns = entry;
    CloseSaved(manager, &manager->savedPatternFile);
    MEM_Log(manager->memory, "PM : RestorePattern is succeeded \n");
    *pattern = &entry->raster.head;
    return 0;
}

int32_t PM_DLRasterManager_SaveImage(PM_DLRasterManager* manager, const PmRaster* image)
{
    if (manager == nullptr || image == nullptr || image->rasterKind != PM_RASTER_IMAGE) {
        PM_ERROR(manager != nullptr ? manager->memory : nullptr);
        return 1;
    }
    const auto* source = reinterpret_cast<const PmImageRaster*>(image);
    int64_t pixelBytes = 0;
    int32_t paletteBytes = 0;
    if (!ImageBytes(image->pixelKind, source->sourceWidth, source->sourceHeight, &pixelBytes, &paletteBytes)) {
        PM_ERROR(manager->memory);
        return 1;
    }
    CloseSaved(manager, &manager->savedImageFile);
    manager->savedImage = *source;
    manager->savedImageFile = MEM_CreateTempFile(manager->memory);
    FILE* file = manager->savedImageFile;
    bool ok = file != nullptr;
    if (ok && source->pattern != nullptr)
        ok = PM_DLRasterManager_SavePattern(manager, &source->pattern->head) == 0;
    if (ok && paletteBytes > 0)
        ok = WriteAll(manager, source->palette, paletteBytes, file);
    if (ok && source->pixels != nullptr) {
        ok = WriteAll(manager, source->pixels, pixelBytes, file);
    } else if (ok) {
        ok = MEM_SeekFile(manager->memory, manager->spoolFile, source->fileOffset, SEEK_SET) == 0 &&
             CopyBetweenFiles(manager, manager->spoolFile, file, pixelBytes);
        // The caller may still append rows: the spool file's position goes back to its end.
        ok = MEM_SeekFile(manager->memory, manager->spoolFile, 0, SEEK_END) == 0 && ok;
    }
    if (!ok) {
        CloseSaved(manager, &manager->savedImageFile);
        PM_ERROR(manager->memory);
        return 1;
    }
    MEM_Log(manager->memory, "PM : SaveImage is succeeded \n");
    return 0;
}

int32_t PM_DLRasterManager_RestoreImage(PM_DLRasterManager* manager, PmRaster** image)
{
    if (manager == nullptr || image == nullptr || manager->savedImageFile == nullptr || manager->spoolFile == nullptr) {
        PM_ERROR(manager != nullptr ? manager->memory : nullptr);
        return 1;
    }
    *image = nullptr;
    const PmImageRaster& saved = manager->savedImage;
    int64_t pixelBytes = 0;
    int32_t paletteBytes = 0;
    ImageBytes(saved.head.pixelKind, saved.sourceWidth, saved.sourceHeight, &pixelBytes, &paletteBytes);
    PmRaster* pattern = nullptr;
    if (saved.pattern != nullptr && PM_DLRasterManager_RestorePattern(manager, &pattern) != 0)
        return 1;
    auto* entry = static_cast<PmImageEntry*>(TakeTop(manager, sizeof(PmImageEntry)));
    uint8_t* palette = paletteBytes > 0 ? static_cast<uint8_t*>(TakeTop(manager, paletteBytes)) : nullptr;
    FILE* file = manager->savedImageFile;
    bool ok = entry != nullptr && (paletteBytes == 0 || palette != nullptr) &&
              MEM_SeekFile(manager->memory, file, 0, SEEK_SET) == 0 && ReadAll(manager, palette, paletteBytes, file) &&
              MEM_SeekFile(manager->memory, manager->spoolFile, 0, SEEK_SET) == 0 &&
              CopyBetweenFiles(manager, file, manager->spoolFile, pixelBytes);
    if (!ok) {
        MEM_FreeTop(manager->memory, palette);
        MEM_FreeTop(manager->memory, entry);
        PM_ERROR(manager->memory);
        return 1;
    }
    std::memset(entry, 0, sizeof *entry);
    entry->raster = saved;
    entry->raster.head.reserved = 0;
    entry->raster.pattern = reinterpret_cast<PmPatternRaster*>(pattern);
    entry->raster.pixels = nullptr;
    entry->raster.fileOffset = 0;
    entry->raster.palette = palette;
    entry->raster.reserved = nullptr;
    entry->next = manager->images;
    manager->images = entry;
    manager->spoolSize = static_cast<int32_t>(pixelBytes);
    CloseSaved(manager, &manager->savedImageFile);
    MEM_Log(manager->memory, "PM : RestoreImage is succeeded \n");
    *image = &entry->raster.head;
    return 0;
}
