#include "PM_DLGenerator.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Imager/MEM_Manager.h"
#include "PM_BlockPool.h"
#include "PM_DLFallback.h"
#include "PM_DLRasterManager.h"
#include "PM_EdgeRows.h"
#include "PM_Generator.h"
#include "PM_Report.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_DLGenerator.cpp";

constexpr int32_t kPoolLimitBytes = 0x3E800000;
constexpr int32_t kLeastBlocksARenderBuys = 4;
constexpr int32_t kHeaderBytes = sizeof(PmDlObject);
// The room checked before a span: a new span-list record with its first span. Codes
// appended to an open record (six bytes at most) always fit in it.
constexpr int32_t kSpanRecordBytes = kHeaderBytes + 4;
constexpr uint32_t kLastObjectNumber = 0xFFFFFF00u;

enum : int32_t { kNoRecord = 0, kFirstSpan = 1, kCoded = 2 };
// The x step remembered after a long code: no span matches it, so long codes never repeat.
constexpr int32_t kNoRepeat = INT32_MIN;

static void ForgetRecord(PM_DLGenerator* g)
{
    g->open = nullptr;
    g->state = kNoRecord;
}

static void ClearPending(PM_DLGenerator* g)
{
    g->pendingHigh = -1;
    g->pendingLow = g->height;
    g->pendingCount = 0;
    g->pending = 0;
}

// Records written from now on carry the image, else the pattern, else the colour. A change
// closes the open record, which must keep one source.
static void SelectSource(PM_DLGenerator* g)
{
    uint8_t source[8] = {};
    uint32_t bit = 0;
    PmRaster* raster = g->image != nullptr ? g->image : g->pattern;
    if (raster != nullptr) {
        std::memcpy(source, &raster, sizeof raster);
        bit = PM_OBJECT_RASTER;
    } else {
        std::memcpy(source, g->colour, sizeof source);
    }
    if (bit != g->sourceBit || std::memcmp(source, g->source, sizeof source) != 0)
        ForgetRecord(g);
    std::memcpy(g->source, source, sizeof source);
    g->sourceBit = bit;
}

static void ClearAttribute(PM_DLGenerator* g)
{
    g->attributeFlags = 0;
    g->threeOperand = 0;
    g->code = 0;
    g->drawClass = 0;
    g->image = nullptr;
    g->pattern = nullptr;
    std::memset(g->colour, 0, sizeof g->colour);
    ForgetRecord(g);
    SelectSource(g);
}

static void ClearChain(PM_DLGenerator* g)
{
    g->firstBlock = nullptr;
    g->currentBlock = nullptr;
    g->write = nullptr;
    g->capacity = 0;
    g->fill = 0;
    ForgetRecord(g);
}

static int32_t NewBlock(PM_DLGenerator* g)
{
    void* element = PM_BlockPool_Get(g->blocks);
    // A render within this object that bought the list fewer blocks than this is not run again:
    // with the heap held elsewhere (a call's own path), each would render the page for a few spans.
    if (element == nullptr && g->renderedInObject &&
        PM_BlockPool_GetInUseCount(g->blocks) < kLeastBlocksARenderBuys) {
        PM_ERROR(g->memory);
        return 1;
    }
    if (element == nullptr) {
        MEM_Log(g->memory, "PM : Exec Fallback from [Lack of Heap Memory (DL)] \n");
        if (PM_DLGenerator_Fallback(g) != 0 || (element = PM_BlockPool_Get(g->blocks)) == nullptr) {
            PM_ERROR(g->memory);
            return 1;
        }
    }
    auto* block = static_cast<PmDlBlock*>(element);
    std::memset(block, 0, offsetof(PmDlBlock, data));
    if (g->currentBlock == nullptr) {
        g->firstBlock = block;
    } else {
        g->currentBlock->usedBytes = g->fill;
        g->currentBlock->next = block;
        block->previous = g->currentBlock;
    }
    g->currentBlock = block;
    g->write = block->data;
    g->capacity = PM_BLOCK_DATA_BYTES;
    g->fill = 0;
    ForgetRecord(g);
    return 0;
}

// A record of the given size must leave room in the block, or it goes into a new one.
static int32_t EnsureRoom(PM_DLGenerator* g, int32_t recordBytes)
{
    return g->fill + recordBytes >= g->capacity ? NewBlock(g) : 0;
}

// Writes a record header at the next 4-byte position (4 bytes on when the fill is already
// aligned) and puts the record at the head of its row's list.
static PmDlObject* WriteRecord(PM_DLGenerator* g, int32_t row, uint32_t kind, uint16_t a, uint16_t b,
                               int32_t payloadBytes)
{
    const int32_t start = g->fill - g->fill % 4 + 4;
    auto* object = reinterpret_cast<PmDlObject*>(g->write + start);
    object->next = g->rows.rowHeads[row];
    std::memcpy(object->source, g->source, sizeof object->source);
    object->word = static_cast<uint32_t>(g->drawClass) | kind | g->sourceBit | g->objectNumber;
    object->a = a;
    object->b = b;
    g->rows.rowHeads[row] = object;
    g->fill = start + kHeaderBytes + payloadBytes;
    return object;
}

static uint8_t* Payload(PmDlObject* object)
{
    return reinterpret_cast<uint8_t*>(object) + kHeaderBytes;
}

static void MarkRows(PM_DLGenerator* g, int32_t row, int32_t rows)
{
    if (g->attributeFlags != 0)
        for (int32_t r = row; r < row + rows; ++r)
            g->rows.rowFlags[r] |= g->attributeFlags;
}

// The page takes drawing: started, and not lost by a failed fallback.
static bool Drawable(const PM_DLGenerator* g)
{
    return g->pageOpen && !g->pageFailed;
}

static bool RowsInPage(const PM_DLGenerator* g, int32_t row, int32_t rows)
{
    return Drawable(g) && rows >= 1 && row >= 0 && row <= g->page.height - rows;
}

// ---- Creation and the page

static void FreeTables(PM_DLGenerator* g)
{
    MEM_FreeTop(g->memory, g->pendingItems);
    MEM_FreeTop(g->memory, g->pendingHeads);
    MEM_FreeTop(g->memory, g->rows.rowHeads);
    MEM_FreeTop(g->memory, g->rows.rowFlags);
}

static void NeedMemory(void* userData, int32_t)
{
    PM_DLGenerator_FallbackFromIF(static_cast<PM_Generator*>(userData));
}

PM_Generator* PM_DLGenerator_Create(MEM_Manager* memory, RndRenderer* renderer, void* edgeSinkSet, int32_t width,
                                    int32_t height, int32_t mode)
{
    if (memory == nullptr || renderer == nullptr || width < 0 || height < 0)
        return nullptr;
    PM_Generator* handle = nullptr;
    PM_DLGenerator* g = nullptr;
    if (!PM_TakeGeneratorRecords(memory, &handle, &g))
        return nullptr;
    g->memory = memory;
    g->renderer = renderer;
    g->edgeSinkSet = edgeSinkSet;
    g->width = width;
    g->height = height;
    const auto rows = static_cast<size_t>(height);
    g->rows.rowFlags = static_cast<uint8_t*>(MEM_AllocTopSized(memory, rows));
    g->rows.rowHeads = static_cast<PmDlObject**>(MEM_AllocTopSized(memory, rows * sizeof(PmDlObject*)));
    g->pendingHeads = static_cast<PmPendingItem**>(MEM_AllocTopSized(memory, rows * sizeof(PmPendingItem*)));
    g->pendingItems = static_cast<PmPendingItem*>(MEM_AllocTopSized(memory, rows * sizeof(PmPendingItem)));
    if (g->rows.rowFlags != nullptr && g->rows.rowHeads != nullptr && g->pendingHeads != nullptr &&
        g->pendingItems != nullptr)
        g->blocks = PM_BlockPool_Create(memory, nullptr, 0, PM_BLOCK_BYTES, PM_BLOCK_BYTES, kPoolLimitBytes,
                                        PmPoolSide::Top);
    if (g->blocks != nullptr)
        g->rasters = PM_DLRasterManager_Create(memory, width, height);
    if (g->rasters == nullptr) {
        PM_BlockPool_Destroy(g->blocks);
        FreeTables(g);
        MEM_FreeTop(memory, g);
        MEM_FreeTop(memory, handle);
        return nullptr;
    }
    std::memset(g->rows.rowFlags, 0, rows);
    std::memset(g->rows.rowHeads, 0, rows * sizeof(PmDlObject*));
    std::memset(g->pendingHeads, 0, rows * sizeof(PmPendingItem*));
    std::memset(g->solidPixels, 0xFF, sizeof g->solidPixels);
    g->solidPattern = PM_Pattern{0, 0, 8, 8, PM_PATTERN_MASK, 0, 0, g->solidPixels, -1};
    ClearPending(g);
    ClearAttribute(g);
    handle->mode = mode;
    handle->record = g;
    MEM_SetNeedMemoryHandler(memory, kPoolLimitBytes, NeedMemory, handle);
    return handle;
}

int32_t PM_DLGenerator_Destroy(PM_Generator* generator)
{
    if (generator == nullptr || generator->record == nullptr)
        return 1;
    auto* g = static_cast<PM_DLGenerator*>(generator->record);
    MEM_Manager* memory = g->memory;
    // The heap must not call into a generator that is gone.
    MEM_SetNeedMemoryHandler(memory, -1, nullptr, nullptr);
    PM_DLGenerator_EndPage(g);
    PM_DLRasterManager_Destroy(g->rasters);
    PM_BlockPool_Destroy(g->blocks);
    FreeTables(g);
    MEM_FreeTop(memory, g);
    MEM_FreeTop(memory, generator);
    return 0;
}

int32_t PM_DLGenerator_StartPage(PM_DLGenerator* g, int32_t width, int32_t height, int32_t flag,
                                 const int32_t* colourKind)
{
    if (width <= 0 || height <= 0 || width > g->width || height > g->height || flag != 0 || colourKind == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    int32_t kind = 0;
    switch (*colourKind) {
    case 2:
    case 3:
        kind = 0;
        break;
    case 4:
        kind = 2;
        break;
    default:
        PM_ERROR(g->memory);
        return 1;
    }
    if (g->pageOpen)
        PM_DLGenerator_EndPage(g);
    std::memset(&g->page, 0, sizeof g->page);
    g->page.width = width;
    g->page.height = height;
    g->page.colourKind = kind;
    std::memset(g->pendingHeads, 0, static_cast<size_t>(height) * sizeof(PmPendingItem*));
    g->rows.imageFile = nullptr;
    PM_DLGenerator_ClearList(g);
    ClearPending(g);
    g->pageFailed = 0;
    g->listHandedOut = 0;
    g->pageCount++;
    g->objectNumber = 0;
    if (PM_DLRasterManager_StartPage(g->rasters, width, height) != 0) {
        PM_ERROR(g->memory);
        return 1;
    }
    ClearAttribute(g);
    g->pageOpen = 1;
    MEM_Log(g->memory, "PM : start page %2ld (w:%5ld x h:%5ld)\n", static_cast<long>(g->pageCount),
            static_cast<long>(width), static_cast<long>(height));
    return 0;
}

// Stores the pattern for the current object, running the fallback once when there is no room.
static int32_t StorePattern(PM_DLGenerator* g, const PM_Pattern* pattern)
{
    PmRaster* raster = nullptr;
    if (PM_DLRasterManager_AddPattern(g->rasters, pattern, &raster, g->code) != 0) {
        PM_ERROR(g->memory);
        return 1;
    }
    if (raster == nullptr) {
        MEM_Log(g->memory, "PM : Exec Fallback from [Lack of Heap Memory (Pattern)] \n");
        if (PM_DLGenerator_Fallback(g) != 0 ||
            PM_DLRasterManager_AddPattern(g->rasters, pattern, &raster, g->code) != 0 || raster == nullptr) {
            PM_ERROR(g->memory);
            return 1;
        }
    }
    g->pattern = raster;
    if (raster->pixelKind != PM_PATTERN_TWO_COLOUR) {
        g->attributeFlags |= PM_FLAG_COMPLEX_PATTERN;
        g->page.complexPattern = 1;
    }
    return 0;
}

int32_t PM_DLGenerator_SetAttribute(PM_DLGenerator* g, uint8_t drawClass, int32_t colour, const PM_Pattern* pattern,
                                    int32_t ropWord)
{
    ClearAttribute(g);
    g->renderedInObject = 0;
    g->strokeRowsSent = 0;
    g->strokeRowsMerged = 0;
    if (!Drawable(g) || drawClass > 2) {
        PM_ERROR(g->memory);
        return 1;
    }
    if (g->objectNumber + 256 == kLastObjectNumber) {
        MEM_Log(g->memory, "PM : Exec Fallback from [Overflow Number of DL Objects] \n");
        if (PM_DLGenerator_Fallback(g) != 0) {
            PM_ERROR(g->memory);
            return 1;
        }
        g->objectNumber = 0;
    }
    g->objectNumber += 256;

    uint8_t code = static_cast<uint8_t>(ropWord & 0xFF);
    bool threeOperand = (ropWord & PM_ROP_THREE_OPERAND) != 0;
    // A three-operand code whose halves agree does not read the pattern.
    if (threeOperand && (code >> 4) == (code & 0x0F)) {
        code &= 0x0F;
        threeOperand = false;
        pattern = nullptr;
    }
    g->code = code;
    g->threeOperand = threeOperand ? 1 : 0;
    g->drawClass = drawClass;
    const auto c = static_cast<uint32_t>(colour);
    g->colour[0] = static_cast<uint8_t>(c >> 24);
    g->colour[1] = static_cast<uint8_t>(c >> 16);
    g->colour[2] = static_cast<uint8_t>(c >> 8);
    g->colour[3] = g->page.colourKind == 2 ? static_cast<uint8_t>(c) : code;

    if (!threeOperand && pattern == nullptr) {
        if (g->page.colourKind == 2 && code != PM_ROP_COPY) {
            PM_ERROR(g->memory);
            return 1;
        }
        if (code == PM_ROP_COPY) {
            SelectSource(g);
            return 0;
        }
    } else {
        if (pattern == nullptr) {
            g->solidPattern.foreground = c;
            pattern = &g->solidPattern;
        }
        if (StorePattern(g, pattern) != 0)
            return 1;
        if (!threeOperand && code == PM_ROP_COPY) {
            SelectSource(g);
            return 0;
        }
    }
    g->attributeFlags |= PM_FLAG_NON_COPY;
    g->page.nonCopy = 1;
    SelectSource(g);
    return 0;
}

int32_t PM_DLGenerator_EndDrawing(PM_DLGenerator* g)
{
    const int32_t result = PM_DLGenerator_FlushPending(g);
    ClearAttribute(g);
    return result;
}

int32_t PM_DLGenerator_GetDisplayList(PM_DLGenerator* g, PmPageRecord** page)
{
    if (page == nullptr || !Drawable(g)) {
        PM_ERROR(g->memory);
        return 1;
    }
    if (PM_DLGenerator_FlushPending(g) != 0)
        return 1;
    ForgetRecord(g);
    if (g->currentBlock != nullptr)
        g->currentBlock->usedBytes = g->fill;
    g->rows.imageFile = PM_DLRasterManager_GetImageFile(g->rasters);
    g->page.rows = &g->rows;
    g->page.outputA = nullptr;
    g->page.outputB = nullptr;
    g->listHandedOut = 1;
    MEM_LockHeap(g->memory);
    *page = &g->page;
    return 0;
}

int32_t PM_DLGenerator_EndPage(PM_DLGenerator* g)
{
    MEM_UnlockHeap(g->memory);
    if (g->page.backgroundA != nullptr)
        MEM_CloseFile(g->memory, g->page.backgroundA);
    if (g->page.backgroundB != nullptr)
        MEM_CloseFile(g->memory, g->page.backgroundB);
    g->page.backgroundA = nullptr;
    g->page.backgroundB = nullptr;
    PM_DLRasterManager_ClearPage(g->rasters);
    PM_BlockPool_Reset(g->blocks);
    ClearChain(g);
    ClearPending(g);
    g->pageOpen = 0;
    g->pageFailed = 0;
    g->listHandedOut = 0;
    return 0;
}

void PM_DLGenerator_ClearList(PM_DLGenerator* g)
{
    const auto rows = static_cast<size_t>(g->page.height);
    std::memset(g->rows.rowFlags, 0, rows);
    std::memset(g->rows.rowHeads, 0, rows * sizeof(PmDlObject*));
    PM_BlockPool_Reset(g->blocks);
    ClearChain(g);
}

void PM_DLGenerator_DropPending(PM_DLGenerator* g)
{
    for (int32_t row = g->pendingLow; row <= g->pendingHigh; ++row)
        g->pendingHeads[row] = nullptr;
    ClearPending(g);
}

// ---- Spans

static void RememberSpan(PM_DLGenerator* g, int32_t row, int32_t x0, int32_t x1)
{
    g->lastRow = row;
    g->lastX0 = x0;
    g->lastX1 = x1;
}

static void Grow(PM_DLGenerator* g, PmDlObject* open, int32_t bytes)
{
    g->fill += bytes;
    open->a = static_cast<uint16_t>(open->a + bytes);
}

// The last code stands for one more span: a count byte 2..7, or 0 and a byte 8..255.
static void AppendRepeat(PM_DLGenerator* g, PmDlObject* open)
{
    const int32_t count = ++g->codeRepeat;
    uint8_t* end = g->write + g->fill;
    if (count == 2) {
        end[0] = 2;
        Grow(g, open, 1);
    } else if (count == 8) {
        end[-1] = 0;
        end[0] = 8;
        Grow(g, open, 1);
    } else {
        end[-1] = static_cast<uint8_t>(count);
    }
}

// Appends the shortest code for the span (with a row skip first when it lies 2..255 rows on);
// false when no code holds it and a new record must start.
static bool AppendCode(PM_DLGenerator* g, PmDlObject* open, int32_t rowStep, int32_t d, int32_t w)
{
    if (rowStep > 255)
        return false;
    uint8_t bytes[6];
    int32_t n = 0;
    int32_t g1 = rowStep;
    if (rowStep >= 2) {
        bytes[n++] = 0x80;
        bytes[n++] = static_cast<uint8_t>(rowStep - 1);
        g1 = 1;
    }
    int32_t remembered = d;
    if (w <= 7 && d >= -4 && d <= 3) {
        bytes[n++] = static_cast<uint8_t>(w * 16 + g1 * 8 + d + 4);
    } else if (w <= 63 && d >= -64 && d <= 63) {
        bytes[n++] = static_cast<uint8_t>(0x80 + w);
        bytes[n++] = static_cast<uint8_t>(g1 * 128 + d + 64);
    } else if (w <= 16383 && d >= -16384 && d <= 16383) {
        const int32_t e = d + 16384;
        bytes[n++] = static_cast<uint8_t>(0xC0 + (w >> 8));
        bytes[n++] = static_cast<uint8_t>(w & 0xFF);
        bytes[n++] = static_cast<uint8_t>(g1 * 128 + (e >> 8));
        bytes[n++] = static_cast<uint8_t>(e & 0xFF);
        remembered = kNoRepeat;
    } else {
        return false;
    }
    std::memcpy(g->write + g->fill, bytes, static_cast<size_t>(n));
    Grow(g, open, n);
    g->state = kCoded;
    g->codeRowStep = g1;  // after a row skip the code itself steps one row
    g->codeXStep = remembered;
    g->codeWidth = w;
    g->codeRepeat = 1;
    return true;
}

int32_t PM_DLGenerator_AddSpan(PM_DLGenerator* g, int32_t row, int32_t x0, int32_t x1)
{
    if (x1 < x0)
        return 0;
    if (EnsureRoom(g, kSpanRecordBytes) != 0)
        return 1;
    g->rows.rowFlags[row] |= g->attributeFlags;
    PmDlObject* open = g->open;
    if (open != nullptr) {
        const bool rectangle = (open->word & PM_OBJECT_KIND_MASK) == PM_KIND_RECTANGLE;
        if (g->state == kFirstSpan && row == g->lastRow + 1 && x0 == g->lastX0 && x1 == g->lastX1) {
            // A vertical stripe of equal spans is one rectangle record.
            if (rectangle) {
                open->b++;
            } else {
                open->word = (open->word & ~PM_OBJECT_KIND_MASK) | PM_KIND_RECTANGLE;
                open->a = 0;
                open->b = 2;
            }
            g->lastRow = row;
            return 0;
        }
        if (!rectangle) {
            const int32_t rowStep = row - g->lastRow;
            const int32_t d = x0 - g->lastX0;
            const int32_t w = x1 - x0 + 1;
            if (g->state == kCoded && rowStep == g->codeRowStep && d == g->codeXStep && w == g->codeWidth &&
                g->codeRepeat < 255) {
                AppendRepeat(g, open);
                RememberSpan(g, row, x0, x1);
                return 0;
            }
            if (rowStep < 0) {
                g->pending = 1;
                return PM_DLGenerator_AddPendingSpan(g, row, x0, x1);
            }
            if (AppendCode(g, open, rowStep, d, w)) {
                RememberSpan(g, row, x0, x1);
                return 0;
            }
        }
    }
    PmDlObject* object = WriteRecord(g, row, PM_KIND_SPAN_LIST, 4, 0, 4);
    const uint16_t xs[2] = {static_cast<uint16_t>(x0), static_cast<uint16_t>(x1)};
    std::memcpy(Payload(object), xs, sizeof xs);
    g->open = object;
    g->state = kFirstSpan;
    g->codeRepeat = 0;
    g->codeXStep = kNoRepeat;
    RememberSpan(g, row, x0, x1);
    return 0;
}

int32_t PM_DLGenerator_AddPendingSpan(PM_DLGenerator* g, int32_t row, int32_t x0, int32_t x1)
{
    if (x1 < x0)
        return 0;
    PmPendingItem* head = g->pendingHeads[row];
    if (!(g->attributeFlags & PM_FLAG_NON_COPY) && head != nullptr && x0 <= head->x1 + 1 && x1 >= head->x0 - 1) {
        head->x0 = static_cast<uint16_t>(std::min<int32_t>(x0, head->x0));
        head->x1 = static_cast<uint16_t>(std::max<int32_t>(x1, head->x1));
        return 0;
    }
    if (g->pendingCount == g->height) {
        if (PM_DLGenerator_FlushPending(g) != 0)
            return 1;
        g->pending = 1;
        head = nullptr;
    }
    PmPendingItem* item = &g->pendingItems[g->pendingCount++];
    item->next = head;
    item->x0 = static_cast<uint16_t>(x0);
    item->x1 = static_cast<uint16_t>(x1);
    g->pendingHeads[row] = item;
    g->rows.rowFlags[row] |= g->attributeFlags;
    g->pendingLow = std::min(g->pendingLow, row);
    g->pendingHigh = std::max(g->pendingHigh, row);
    return 0;
}

int32_t PM_DLGenerator_FlushPending(PM_DLGenerator* g)
{
    g->pending = 0;
    if (g->pendingCount == 0)
        return 0;
    int32_t result = 0;
    ForgetRecord(g);
    for (int32_t row = g->pendingLow; row <= g->pendingHigh; ++row) {
        for (PmPendingItem* item = g->pendingHeads[row]; item != nullptr && result == 0; item = item->next)
            result = PM_DLGenerator_AddSpan(g, row, item->x0, item->x1);
        g->pendingHeads[row] = nullptr;
    }
    ForgetRecord(g);
    ClearPending(g);
    return result;
}

int32_t PM_DLGenerator_PutSpan(PM_DLGenerator* g, int32_t row, int32_t x0, int32_t x1)
{
    if (x1 < x0)
        return 0;
    // The Renderer relies on every span lying inside the page.
    if (!Drawable(g) || row < 0 || row >= g->page.height || x0 < 0 || x1 >= g->page.width) {
        PM_ERROR(g->memory);
        return 1;
    }
    return g->pending ? PM_DLGenerator_AddPendingSpan(g, row, x0, x1) : PM_DLGenerator_AddSpan(g, row, x0, x1);
}

// ---- Rectangle and edge records

// A rectangle of the same source, rows and number (or the previous one) that overlaps or
// touches the new one, heading the first row's list.
static PmDlObject* WidenableNeighbour(PM_DLGenerator* g, int32_t row, int32_t x0, int32_t x1, int32_t rows)
{
    PmDlObject* head = g->rows.rowHeads[row];
    if (head == nullptr || (g->attributeFlags & PM_FLAG_NON_COPY))
        return nullptr;
    const uint32_t word = head->word;
    if ((word & PM_OBJECT_KIND_MASK) != PM_KIND_RECTANGLE || (word & PM_OBJECT_CLASS_MASK) != uint32_t(g->drawClass) ||
        (word & PM_OBJECT_RASTER) != g->sourceBit || std::memcmp(head->source, g->source, sizeof g->source) != 0 ||
        g->objectNumber - (word & PM_OBJECT_NUMBER_MASK) > 256 || head->b != rows)
        return nullptr;
    uint16_t xs[2];
    std::memcpy(xs, Payload(head), sizeof xs);
    return x0 <= xs[1] + 1 && x1 >= xs[0] - 1 ? head : nullptr;
}

int32_t PM_DLGenerator_AddRectangleRows(PM_DLGenerator* g, int32_t row, int32_t x0, int32_t x1, int32_t rows)
{
    if (x1 < x0)
        return 0;
    if (!RowsInPage(g, row, rows) || x0 < 0 || x1 >= g->page.width) {
        PM_ERROR(g->memory);
        return 1;
    }
    if (rows == 1)
        return PM_DLGenerator_PutSpan(g, row, x0, x1);
    ForgetRecord(g);
    if (PmDlObject* neighbour = WidenableNeighbour(g, row, x0, x1, rows)) {
        uint16_t xs[2];
        std::memcpy(xs, Payload(neighbour), sizeof xs);
        xs[0] = static_cast<uint16_t>(std::min<int32_t>(xs[0], x0));
        xs[1] = static_cast<uint16_t>(std::max<int32_t>(xs[1], x1));
        std::memcpy(Payload(neighbour), xs, sizeof xs);
        neighbour->word = (neighbour->word & ~PM_OBJECT_NUMBER_MASK) | g->objectNumber;
        return 0;
    }
    if (EnsureRoom(g, kHeaderBytes + PM_RECTANGLE_PAYLOAD) != 0)
        return 1;
    PmDlObject* object = WriteRecord(g, row, PM_KIND_RECTANGLE, 0, static_cast<uint16_t>(rows), PM_RECTANGLE_PAYLOAD);
    const uint16_t xs[2] = {static_cast<uint16_t>(x0), static_cast<uint16_t>(x1)};
    std::memcpy(Payload(object), xs, sizeof xs);
    MarkRows(g, row, rows);
    ForgetRecord(g);
    return 0;
}

static int32_t AddEdgeRecord(PM_DLGenerator* g, int32_t row, uint32_t kind, const int32_t* fixed, int32_t count,
                             int32_t rows)
{
    if (!RowsInPage(g, row, rows)) {
        PM_ERROR(g->memory);
        return 1;
    }
    const int32_t payload = count * 4;
    if (EnsureRoom(g, kHeaderBytes + payload) != 0)
        return 1;
    PmDlObject* object = WriteRecord(g, row, kind, 0, static_cast<uint16_t>(rows), payload);
    std::memcpy(Payload(object), fixed, static_cast<size_t>(payload));
    MarkRows(g, row, rows);
    ForgetRecord(g);
    return 0;
}

int32_t PM_DLGenerator_AddFixedLineEdge(PM_DLGenerator* g, int32_t row, int32_t x, int32_t dx, int32_t rows)
{
    const int32_t fixed[2] = {x, dx};
    return AddEdgeRecord(g, row, PM_KIND_EDGE, fixed, 2, rows);
}

int32_t PM_DLGenerator_AddLineEdge(PM_DLGenerator* g, int32_t row, float x, float dx, int32_t rows)
{
    return PM_DLGenerator_AddFixedLineEdge(g, row, PM_ToFixed(x), PM_ToFixed(dx), rows);
}

int32_t PM_DLGenerator_AddFixedTrapezoid(PM_DLGenerator* g, bool inclusive, int32_t row, int32_t x0, int32_t x1,
                                         int32_t dx0, int32_t dx1, int32_t rows)
{
    const int32_t fixed[4] = {x0, x1, dx0, dx1};
    return AddEdgeRecord(g, row, inclusive ? PM_KIND_TRAPEZOID_INCLUSIVE : PM_KIND_TRAPEZOID, fixed, 4, rows);
}

int32_t PM_DLGenerator_SetStrokeRows(PM_DLGenerator* g, int32_t on)
{
    g->strokeRows = on != 0 ? 1 : 0;
    return 0;
}

// Edges inside the page's columns at both ends, with no wrap of their 16.16 steps between, are
// inside on every row: no need to step them to see.
static bool EdgesInColumns(const PM_DLGenerator* g, int32_t x0, int32_t x1, int32_t dx0, int32_t dx1, int32_t rows)
{
    const int64_t limit = int64_t{g->page.width} << 16;
    const int64_t k = rows - 1;
    const int64_t ends[4] = {x0, x1, x0 + k * dx0, x1 + k * dx1};
    bool inside = true;
    for (const int64_t end : ends)
        inside = inside && end >= 0 && end < limit;
    return inside;
}

// A piece narrower than this at its middle row stays a record: its rows paint little, so merging
// them saves little, and a tall narrow piece (the cap of a stretched pen is a column of the page)
// is far cheaper as one record than as thousands of rows.
constexpr int64_t kStrokeRowsWidth = 16;

// Rows pay where they merge with the rows of the object's other pieces. Once an object has sent
// eight pending lists' worth of rows and fewer than half merged (pieces hundreds of rows tall
// that seldom meet within one list), its further pieces go as records: as rows they would only
// fill the display list, each piece a span a row instead of one record.
static bool RowsStillMerge(const PM_DLGenerator* g)
{
    return g->strokeRowsSent < 8 * int64_t{g->height} || 2 * g->strokeRowsMerged >= g->strokeRowsSent;
}

static bool WideEnoughForRows(int32_t x0, int32_t x1, int32_t dx0, int32_t dx1, int32_t rows)
{
    const int64_t half = rows / 2;
    const int64_t width = (int64_t{x1} + half * dx1) - (int64_t{x0} + half * dx0);
    return width >= (kStrokeRowsWidth << 16);
}

// Some row of the trapezoid paints outside the page, which the Renderer refuses.
static bool PaintsOffPage(const PM_DLGenerator* g, bool inclusive, const int32_t (&fixed)[4], int32_t rows)
{
    int32_t edges[4] = {fixed[0], fixed[1], fixed[2], fixed[3]};
    for (int32_t k = 0; k < rows; ++k) {
        int32_t first = 0;
        int32_t last = 0;
        PM_StepTrapezoid(!inclusive, edges, &first, &last);
        if (first <= last && last >= g->page.width)
            return true;
    }
    return false;
}

// The pieces of one stroke overlap many times over (a round cap every few pixels of a wide
// pen); as rows they merge in the pending lists, so the page holds their union. The rows are
// stepped as the Renderer steps the record, so the pixels are the record's; a trapezoid with a
// row the Renderer would refuse stays a record, and with it the Renderer's verdict.
int32_t PM_DLGenerator_AddStrokeTrapezoid(PM_DLGenerator* g, bool inclusive, int32_t row, int32_t x0, int32_t x1,
                                          int32_t dx0, int32_t dx1, int32_t rows)
{
    const int32_t fixed[4] = {x0, x1, dx0, dx1};
    if (g->strokeRows == 0 || (g->attributeFlags & PM_FLAG_NON_COPY) != 0 || !Drawable(g) ||
        !RowsInPage(g, row, rows) || !WideEnoughForRows(x0, x1, dx0, dx1, rows) || !RowsStillMerge(g))
        return PM_DLGenerator_AddFixedTrapezoid(g, inclusive, row, x0, x1, dx0, dx1, rows);
    if (!EdgesInColumns(g, x0, x1, dx0, dx1, rows) && PaintsOffPage(g, inclusive, fixed, rows))
        return PM_DLGenerator_AddFixedTrapezoid(g, inclusive, row, x0, x1, dx0, dx1, rows);
    MarkRows(g, row, rows);
    // Through the pending lists from the first piece on, so that the next pieces meet its rows.
    g->pending = 1;
    int32_t edges[4] = {x0, x1, dx0, dx1};
    for (int32_t y = row; y < row + rows; ++y) {
        int32_t first = 0;
        int32_t last = 0;
        PM_StepTrapezoid(!inclusive, edges, &first, &last);
        if (first > last)
            continue;
        const int32_t items = g->pendingCount;
        if (PM_DLGenerator_AddPendingSpan(g, y, first, last) != 0)
            return 1;
        ++g->strokeRowsSent;
        if (g->pendingCount == items)
            ++g->strokeRowsMerged;
    }
    return 0;
}

int32_t PM_DLGenerator_AddTrapezoidInclusive(PM_DLGenerator* g, int32_t row, float x0, float x1, float dx0, float dx1,
                                             int32_t rows)
{
    return PM_DLGenerator_AddFixedTrapezoid(g, true, row, PM_ToFixed(x0), PM_ToFixed(x1), PM_ToFixed(dx0),
                                            PM_ToFixed(dx1), rows);
}

int32_t PM_DLGenerator_AddTrapezoid(PM_DLGenerator* g, int32_t row, float x0, float x1, float dx0, float dx1,
                                    int32_t rows)
{
    return PM_DLGenerator_AddFixedTrapezoid(g, false, row, PM_ToFixed(x0), PM_ToFixed(x1), PM_ToFixed(dx0),
                                            PM_ToFixed(dx1), rows);
}

void PM_DLGenerator_SetImage(PM_DLGenerator* g, PmRaster* image)
{
    g->image = image;
    SelectSource(g);
}
