/*
 * Hatch, mask and raster brushes start as a small source cell and are turned into a device raster
 * under a matrix before being handed to the page manager. Each New function fills in its brush and
 * installs the destroy, realise and apply callbacks. Realising describes the cell to realizeCell,
 * which runs the image transfer into new memory, and install then swaps that raster in for the
 * cell. Applying only packs the brush's present fields into a descriptor for setPattern, so
 * realise has to come first for a device raster to be passed on. The owned flag decides whether a
 * replaced or destroyed brush's raster is freed.
 */
#include "IMG_PatternBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "IMG_Color.h"
#include "IMG_ImageTransfer.h"
#include "IMG_PageManagerInterface.h"
#include "MEM_Manager.h"

// Indexed by hatchIndex, which IMG_HatchBrush_New limits to 0..6. Each cell is eight rows of one
// byte, matching the width 8, rowBytes 1 and height 8 set there.
const uint8_t IMG_HatchCells[7][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // every pixel
    {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},  // horizontal
    {0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF},  // vertical
    {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE},  // top-left to bottom-right
    {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F},  // top-right to bottom-left
    {0xEF, 0xEF, 0xEF, 0x00, 0xEF, 0xEF, 0xEF, 0xEF},  // cross
    {0x7E, 0xBD, 0xDB, 0xE7, 0xE7, 0xDB, 0xBD, 0x7E},  // diagonal cross
};

namespace {

constexpr uint32_t kDescriptorHatch = 0;
constexpr uint32_t kDescriptorMask = 1;
constexpr uint32_t kDescriptorRaster = 2;

// The pattern cell as the transfer reads it.
struct Cell {
    float x, y;
    uint16_t width, rowBytes, height;
    const uint8_t* bits;
    uint32_t colorKind;
    uint8_t depth;
    uint32_t interleaved;
    uint32_t bitSense;
    uint32_t destinationKind;
    uint32_t pixelBytes;  // 1, or 4 for RGB with a fourth byte
};

struct Realised {
    float x, y;
    uint16_t width, height;
    uint8_t* raster;
};

// Builds the device raster of a cell under the brush matrix. The raster starts zeroed, so
// bytes the transfer does not write (the fourth of an RGB pixel) are 0.
int32_t realizeCell(const IMG_BrushContext& context, const IMG_Matrix* matrix, const Cell& cell, Realised* out)
{
    if (matrix == nullptr)
        return -1;
    const IMG_Point corner1{cell.x, cell.y};
    const IMG_Point corner2{cell.x + cell.width, cell.y + cell.height};
    IMG_Point topLeft, bottomRight;
    if (IMG_Matrix_TransformCorners(matrix, &corner1, &corner2, &topLeft, &bottomRight) != 0)
        return -1;
    uint16_t width = 0, height = 0;
    (void)IMG_Point_PixelExtent(&topLeft, &bottomRight, &width, &height);
    // An empty cell cannot be tiled.
    if (width == 0 || height == 0)
        return -1;
    // The origin moves by one whole tile, which keeps the phase of the tiling. Only one step is
    // made: with a width of 8, -3 becomes 5 but -20 becomes -12, and descriptorCoordinate still
    // has to cope with the negative value.
    if (topLeft.x < 0)
        topLeft.x += width;
    if (topLeft.y < 0)
        topLeft.y += height;
    // A skewed cell has no upright raster to tile, so it is refused before anything is allocated.
    const int32_t orientation = IMG_Matrix_GetOrientation(matrix);
    if (orientation == IMG_ORIENT_SKEWED)
        return -1;
    // The transfer takes its row size in 16 bits, which limits a four-byte raster to 16383 pixels
    // across. The same limit keeps rowBytes * height within 32 bits, as 65535 * 65535 is below
    // 2^32.
    const uint32_t rowBytes = uint32_t{width} * cell.pixelBytes;
    if (rowBytes > UINT16_MAX)
        return -1;
    const uint32_t bytes = rowBytes * height;
    auto* raster = static_cast<uint8_t*>(MEM_Alloc(context.memoryManager, bytes));
    if (raster == nullptr)
        return -1;
    std::memset(raster, 0, bytes);

    IMG_ImageTransfer t{};
    t.context = &context;
    t.matrix = matrix;
    t.colorKind = cell.colorKind;
    t.sourceDepth = cell.depth;
    t.sourceWidth = cell.width;
    t.sourceRowBytes = cell.rowBytes;
    t.sourceHeight = cell.height;
    t.interleaved = cell.interleaved;
    t.bitSense = cell.bitSense;
    t.source = cell.bits;
    t.destinationKind = cell.destinationKind;
    t.destinationDepth = 8;
    t.orientation = static_cast<uint32_t>(orientation);
    t.destinationWidth = width;
    t.destinationRowBytes = static_cast<uint16_t>(rowBytes);
    t.destinationHeight = height;
    t.fourBytePixels = cell.pixelBytes == 4 ? 1 : 0;
    t.destination = raster;
    // On failure the new raster is released and out is left unset, so the brush keeps the raster
    // it had.
    if (IMG_ImageTransfer_Execute(&t) != 0) {
        MEM_Free(context.memoryManager, raster);
        return -1;
    }
    *out = Realised{topLeft.x, topLeft.y, width, height, raster};
    return 0;
}

// The device origin as the page manager takes it: the nearest pixel, its low 16 bits.
uint32_t descriptorCoordinate(float v)
{
    // Working in double keeps a float just below one half from being rounded up by the addition.
    // 2.5 gives 3, and -3.2 gives -3, which goes out as 65533. The clamp keeps huge values within
    // what int64_t can hold, since converting a value outside that range is undefined.
    const double nearest = std::floor(static_cast<double>(v) + 0.5);
    return static_cast<uint16_t>(static_cast<int64_t>(std::clamp(nearest, -0x1p40, 0x1p40)));
}

// Only an owned value of exactly 1 frees the raster. Such a raster must come from this brush's
// memory manager; the static hatch cells and rasters kept by the caller are left alone.
void freeOwned(IMG_Brush* brush, const uint8_t* raster, uint8_t owned)
{
    if (owned == 1 && raster != nullptr)
        MEM_Free(brush->context.memoryManager, const_cast<uint8_t*>(raster));
}

// The three brushes share their field names; these serve each of them.
template <typename Brush>
Brush* as(IMG_Brush* brush)
{
    // Works because the New functions return the address of the brush's head, which must stay the
    // first member. Nothing checks the type: each callback is installed only by the New function
    // of its own brush type.
    return reinterpret_cast<Brush*>(brush);
}

template <typename Brush>
int32_t destroyBrush(IMG_Brush* brush)
{
    // The raster goes first, because the memory manager is looked up through the brush.
    freeOwned(brush, as<Brush>(brush)->raster, as<Brush>(brush)->owned);
    MEM_Free(brush->context.memoryManager, brush);
    return 0;
}

// Installs a realised raster in place of the one the brush had.
template <typename Brush>
void install(IMG_Brush* brush, const Realised& r, uint16_t rowBytes)
{
    Brush* b = as<Brush>(brush);
    // The old raster may be the very source the transfer has just read, so it can be freed only
    // now that the new one is complete.
    freeOwned(brush, b->raster, b->owned);
    b->originX = r.x, b->originY = r.y;
    b->width = r.width, b->rowBytes = rowBytes, b->height = r.height;
    b->raster = r.raster;
    b->owned = 1;
}

// Fills what all three brushes have in common. The byte count, opacity and colours stay zero for
// the caller to set, and bits points at the brush's own raster without a copy.
template <typename Brush>
IMG_PatternDescriptor descriptorOf(const Brush* b, uint32_t kind)
{
    IMG_PatternDescriptor d{};
    d.x = descriptorCoordinate(b->originX);
    d.y = descriptorCoordinate(b->originY);
    d.width = b->width, d.height = b->height;
    d.bits = b->raster;
    d.kind = kind;
    d.patternId = b->patternId;
    return d;
}

// ---- Hatch and mask: one bit a cell pixel, drawn in two colours.

template <typename Brush>
int32_t realizeTwoLevel(IMG_Brush* brush, const IMG_Matrix* matrix, const uint8_t* bits, uint16_t cellRowBytes,
                        int32_t bitSense)
{
    Brush* b = as<Brush>(brush);
    (void)IMG_Color_ApplyColorMode(b->foregroundMode, b->foregroundColor);
    (void)IMG_Color_ApplyColorMode(b->backgroundMode, b->backgroundColor);
    // Records that both colours are now RGB. This happens before the cell is realised and is not
    // undone if that fails.
    b->foregroundMode = b->backgroundMode = IMG_COLOR_MODE_RGB;
    // The one-bit source becomes one byte per device pixel. Origin, width and height are read from
    // the brush and later overwritten by install with device values, so this expects a brush as
    // its New function left it.
    const Cell cell{b->originX, b->originY, b->width, cellRowBytes, b->height, bits, IMG_SOURCE_INDEXED, 1, 1,
                    static_cast<uint32_t>(bitSense), IMG_DEST_CHANNEL, 1};
    Realised r;
    if (realizeCell(brush->context, matrix, cell, &r) != 0)
        return -1;
    install<Brush>(brush, r, r.width);
    // One byte a pixel: a 32 x 32 raster counts 1024.
    b->byteCount = uint32_t{r.width} * r.height;
    return 0;
}

// Kind is a template argument so that each instance fits the plain apply callback, which has no
// parameter for it.
template <typename Brush, uint32_t Kind>
int32_t applyTwoLevel(IMG_Brush* brush, IMG_PageManagerInterface* pmi)
{
    const Brush* b = as<Brush>(brush);
    if (pmi == nullptr)
        return -1;
    IMG_PatternDescriptor d = descriptorOf(b, Kind);
    d.byteCount = b->byteCount;
    d.opaque = static_cast<uint32_t>(b->opaque);
    std::memcpy(d.foreground, b->foregroundColor, 3);
    std::memcpy(d.background, b->backgroundColor, 3);
    return pmi->setPattern(pmi, &d);
}

int32_t hatchRealize(IMG_Brush* brush, const IMG_Matrix* matrix)
{
    const IMG_HatchBrush* h = as<IMG_HatchBrush>(brush);
    // The bits come from the table rather than from the brush's raster, and inverted is passed on
    // directly as the bit sense. The mask brush passes natural, the opposite of its pattern's
    // flag.
    return realizeTwoLevel<IMG_HatchBrush>(brush, matrix, IMG_HatchCells[h->hatchIndex], 1, h->inverted);
}

int32_t maskRealize(IMG_Brush* brush, const IMG_Matrix* matrix)
{
    const IMG_MaskBrush* m = as<IMG_MaskBrush>(brush);
    return realizeTwoLevel<IMG_MaskBrush>(brush, matrix, m->raster, m->rowBytes, m->natural);
}

// ---- Raster

int32_t rasterRealize(IMG_Brush* brush, const IMG_Matrix* matrix)
{
    IMG_RasterBrush* p = as<IMG_RasterBrush>(brush);
    // Whatever the source colour mode, the output is RGB with four bytes a pixel, the fourth left
    // at 0.
    const Cell cell{p->originX, p->originY, p->width, p->rowBytes, p->height, p->raster,
                    static_cast<uint32_t>(p->colorSpaceMode), p->depth, static_cast<uint32_t>(p->interleaved), 1,
                    IMG_DEST_RGB, 4};
    Realised r;
    if (realizeCell(brush->context, matrix, cell, &r) != 0)
        return -1;
    // The cast loses nothing, since realizeCell has already refused rows longer than 65535 bytes.
    install<IMG_RasterBrush>(brush, r, static_cast<uint16_t>(4 * r.width));
    // The fields must now describe the new raster instead of the source: RGB, interleaved and four
    // bytes a pixel, so 100 x 50 pixels give a size of 20000.
    p->colorSpaceMode = IMG_COLOR_MODE_RGB;
    p->interleaved = 1;
    p->size = 4u * r.width * r.height;
    return 0;
}

int32_t rasterApply(IMG_Brush* brush, IMG_PageManagerInterface* pmi)
{
    const IMG_RasterBrush* p = as<IMG_RasterBrush>(brush);
    if (pmi == nullptr)
        return -1;
    IMG_PatternDescriptor d = descriptorOf(p, kDescriptorRaster);
    d.byteCount = p->size;
    d.opaque = 1;
    return pmi->setPattern(pmi, &d);
}

template <typename Brush>
Brush* allocate(const IMG_JobContext* context)
{
    return static_cast<Brush*>(MEM_Alloc(context->memoryManager, sizeof(Brush)));
}

}  // namespace

IMG_Brush* IMG_HatchBrush_New(const IMG_JobContext* context, const IMG_HatchPattern* pattern)
{
    // The index is checked here once, because hatchRealize later uses it on the table without a
    // check.
    if (context == nullptr || pattern == nullptr || pattern->hatchIndex < 0 || pattern->hatchIndex > 6)
        return nullptr;
    auto* h = allocate<IMG_HatchBrush>(context);
    if (h == nullptr)
        return nullptr;
    // Clearing must come before IMG_Brush_Init, as the head it fills lies inside the cleared
    // memory.
    std::memset(h, 0, sizeof *h);
    IMG_Brush_Init(&h->head, IMG_BRUSH_HATCH, context, destroyBrush<IMG_HatchBrush>, hatchRealize,
                   applyTwoLevel<IMG_HatchBrush, kDescriptorHatch>);
    h->originX = pattern->startX;
    h->originY = pattern->startY;
    h->foregroundMode = pattern->foregroundMode;
    h->backgroundMode = pattern->backgroundMode;
    std::memcpy(h->foregroundColor, pattern->foregroundColor, 3);
    std::memcpy(h->backgroundColor, pattern->backgroundColor, 3);
    h->opaque = pattern->opaque;
    h->hatchIndex = pattern->hatchIndex;
    h->patternId = pattern->patternId;
    h->width = 8, h->rowBytes = 1, h->height = 8;
    h->byteCount = 8;
    h->raster = IMG_HatchCells[pattern->hatchIndex];
    // The static table must never reach MEM_Free; the flag becomes 1 only when install puts in a
    // realised raster.
    h->owned = 0;
    h->inverted = pattern->inverted;
    return &h->head;
}

// The bits are kept by pointer, not copied, so they must stay valid until the brush is realised or
// destroyed. With owned equal to 1 the brush then frees them; if this function returns null they
// still belong to the caller.
IMG_Brush* IMG_MaskBrush_New(const IMG_JobContext* context, const IMG_MaskPattern* pattern, const uint8_t* bits)
{
    if (context == nullptr || pattern == nullptr || bits == nullptr)
        return nullptr;
    auto* m = allocate<IMG_MaskBrush>(context);
    if (m == nullptr)
        return nullptr;
    std::memset(m, 0, sizeof *m);
    IMG_Brush_Init(&m->head, IMG_BRUSH_MASK, context, destroyBrush<IMG_MaskBrush>, maskRealize,
                   applyTwoLevel<IMG_MaskBrush, kDescriptorMask>);
    m->originX = pattern->startX;
    m->originY = pattern->startY;
    m->foregroundMode = pattern->foregroundMode;
    m->backgroundMode = pattern->backgroundMode;
    std::memcpy(m->foregroundColor, pattern->foregroundColor, 3);
    std::memcpy(m->backgroundColor, pattern->backgroundColor, 3);
    m->opaque = pattern->opaque;
    m->patternId = pattern->patternId;
    m->width = pattern->width;
    // Rows are padded to whole bytes: a width of 10 takes 2.
    m->rowBytes = static_cast<uint16_t>((pattern->width + 7) / 8);
    m->height = pattern->height;
    m->natural = pattern->inverted != 0 ? 0 : 1;
    m->byteCount = static_cast<uint32_t>(pattern->byteCount);
    m->raster = bits;
    m->owned = pattern->owned;
    return &m->head;
}

IMG_Brush* IMG_RasterBrush_New(const IMG_JobContext* context, const IMG_RasterPattern* pattern, const uint8_t* bytes)
{
    if (context == nullptr || pattern == nullptr || bytes == nullptr)
        return nullptr;
    // Gray takes one byte a pixel, other modes three, so a width of 100 gives 100 or 300 bytes a
    // row. The widest three-byte row that fits 16 bits is 21845 pixels.
    const uint32_t rowBytes = pattern->colorSpaceMode == IMG_COLOR_MODE_GRAY ? pattern->width : 3u * pattern->width;
    // The transfer reads rowBytes x height bytes: a smaller raster would be read past its end.
    if (rowBytes > UINT16_MAX || uint64_t{rowBytes} * pattern->height > pattern->size)
        return nullptr;
    auto* p = allocate<IMG_RasterBrush>(context);
    if (p == nullptr)
        return nullptr;
    std::memset(p, 0, sizeof *p);
    IMG_Brush_Init(&p->head, IMG_BRUSH_RASTER, context, destroyBrush<IMG_RasterBrush>, rasterRealize, rasterApply);
    p->originX = pattern->startX;
    p->originY = pattern->startY;
    p->width = pattern->width;
    p->rowBytes = static_cast<uint16_t>(rowBytes);
    p->height = pattern->height;
    p->colorSpaceMode = pattern->colorSpaceMode;
    p->interleaved = pattern->interleaved;
    p->depth = pattern->depth;
    p->size = pattern->size;
    // As with the mask, the bytes are borrowed unless owned is 1, and a null result leaves them
    // with the caller.
    p->raster = bytes;
    p->owned = pattern->owned;
    p->patternId = pattern->patternId;
    return &p->head;
}
