/*
 * Allocates the line nodes and plane buffers of a pool up front and then lends them out through
 * two free lists, so no Get or Put call touches the host allocator. Creation works out one row
 * width from the component spec, with margins on both sides of the body, and sizes every row by
 * it. Each object sits on two chains: poolLink holds it for the pool's life and serves the final
 * free, while freeLink is used while it waits to be lent. Get pops the head of a free list and Put
 * pushes it back. The reference count decides when everything is freed.
 */
#include "ES_LinePool.h"

#include "Imager/HBS_HostContext.h"

namespace {

// Rows wider than this, times four bytes and sixteen-byte runs, would overflow the 32-bit
// sizes the pool works in.
constexpr int64_t maxRowWidth = 1 << 24;

// Lets freeAll run on a half-built node or buffer whose row allocations partly failed.
void release(HB_HostContext* context, void* block)
{
    if (block != nullptr)
        HBS_Free(context, block);
}

// Walks the poolLink chains rather than the free lists, so nodes and buffers still lent out are
// freed too, and pointers to them die with the pool. The pool itself goes last because its lists
// and context are read from it.
void freeAll(EsLinePool* pool)
{
    HB_HostContext* context = pool->context;
    for (EsLineNode* node = pool->nodes; node != nullptr;) {
        // The link is read before the node that holds it is freed.
        EsLineNode* next = node->poolLink;
        release(context, node->runBase);
        release(context, node->pixelBase);
        HBS_Free(context, node);
        node = next;
    }
    for (EsPlaneBuffer* buffer = pool->buffers; buffer != nullptr;) {
        EsPlaneBuffer* next = buffer->poolLink;
        release(context, buffer->base);
        HBS_Free(context, buffer);
        buffer = next;
    }
    HBS_Free(context, pool);
}

// Alignments of at least 1 matter most here, as they are divisors in the width calculation. A
// height of zero passes, and so do zero lines or plane buffers, which give a pool whose Get calls
// return null.
bool sane(int32_t width, int32_t height, int32_t bytesPerPixel, const EsComponentSpec* spec)
{
    return spec != nullptr && width > 0 && height >= 0 && bytesPerPixel >= 1 && bytesPerPixel <= 4 &&
           spec->lines >= 0 && spec->planeBuffers >= 0 && spec->leftMargin >= 0 && spec->rightMargin >= 0 &&
           spec->marginAlign >= 1 && spec->widthAlign >= 1;
}

}

// Returns a pool with one reference, owned by the caller, or null after undoing all allocations
// made so far.
EsLinePool* ES_CreateLinePool(HB_HostContext* context, int32_t width, int32_t height, int32_t bytesPerPixel,
                              const EsComponentSpec* merged)
{
    if (!sane(width, height, bytesPerPixel, merged))
        return nullptr;
    // The alignments add (value mod unit); they do not round up to the next multiple.
    int64_t bodyWidth = width > merged->widthAlign ? int64_t(width) + width % merged->widthAlign : merged->widthAlign;
    // A margin no larger than its unit becomes the whole unit, so the left margin is at least
    // marginAlign even when the spec asks for 0. A margin of 10 with a unit of 4 becomes 10 + 2 =
    // 12.
    int64_t leftMargin = merged->leftMargin > merged->marginAlign
                             ? int64_t(merged->leftMargin) + merged->leftMargin % merged->marginAlign
                             : merged->marginAlign;
    // The remainder is taken over margin and body together: a right margin of 0, a body of 104 and
    // a unit of 16 give 0 + 104 % 16 = 8.
    int64_t rightMargin = merged->rightMargin + (merged->rightMargin + bodyWidth) % merged->marginAlign;
    int64_t rowWidth = leftMargin + bodyWidth + rightMargin;
    // The sum is 64-bit, so this test comes before the values are narrowed to the 32-bit fields.
    if (rowWidth > maxRowWidth)
        return nullptr;

    auto* pool = static_cast<EsLinePool*>(HBS_Alloc(context, sizeof(EsLinePool)));
    if (pool == nullptr)
        return nullptr;
    *pool = EsLinePool{};
    pool->context = context;
    pool->width = width;
    pool->height = height;
    pool->bytesPerPixel = bytesPerPixel;
    pool->bodyWidth = int32_t(bodyWidth);
    pool->leftMargin = int32_t(leftMargin);
    pool->rightMargin = int32_t(rightMargin);
    pool->rowWidth = int32_t(rowWidth);
    pool->refCount = 1;

    uint32_t runBytes = uint32_t(rowWidth) * sizeof(EsRun);
    uint32_t pixelBytes = uint32_t(rowWidth) * uint32_t(bytesPerPixel);
    for (int32_t i = 0; i < merged->lines; ++i) {
        auto* node = static_cast<EsLineNode*>(HBS_Alloc(context, sizeof(EsLineNode)));
        if (node == nullptr) {
            freeAll(pool);
            return nullptr;
        }
        *node = EsLineNode{};
        // Linked before its buffers so that a failure below frees the node with the rest.
        node->poolLink = pool->nodes;
        pool->nodes = node;
        node->runBase = static_cast<EsRun*>(HBS_Alloc(context, runBytes));
        node->pixelBase = static_cast<uint8_t*>(HBS_Alloc(context, pixelBytes));
        if (node->runBase == nullptr || node->pixelBase == nullptr) {
            freeAll(pool);
            return nullptr;
        }
        // Only a node with both its buffers reaches the free list, so a lent node can be used
        // without checking them.
        node->freeLink = pool->freeNodes;
        pool->freeNodes = node;
        ++pool->nodeCount;
        ++pool->freeNodeCount;
    }
    for (int32_t i = 0; i < merged->planeBuffers; ++i) {
        auto* buffer = static_cast<EsPlaneBuffer*>(HBS_Alloc(context, sizeof(EsPlaneBuffer)));
        if (buffer == nullptr) {
            freeAll(pool);
            return nullptr;
        }
        *buffer = EsPlaneBuffer{};
        buffer->poolLink = pool->buffers;
        pool->buffers = buffer;
        buffer->base = static_cast<uint8_t*>(HBS_Alloc(context, pixelBytes));
        if (buffer->base == nullptr) {
            freeAll(pool);
            return nullptr;
        }
        buffer->freeLink = pool->freeBuffers;
        pool->freeBuffers = buffer;
        ++pool->bufferCount;
        ++pool->freeBufferCount;
    }
    return pool;
}

// Returns null when the pool has run dry; it never grows.
EsLineNode* ES_GetLineNode(EsLinePool* pool)
{
    if (pool == nullptr || pool->freeNodeCount == 0 || pool->freeNodes == nullptr)
        return nullptr;
    EsLineNode* node = pool->freeNodes;
    pool->freeNodes = node->freeLink;
    --pool->freeNodeCount;
    // The pointers are set past the left margin, so index 0 is the first body pixel and indexes
    // down to -leftMargin still fall inside the allocation.
    node->runs = node->runBase + pool->leftMargin;
    node->pixels = node->pixelBase + pool->leftMargin * pool->bytesPerPixel;
    // Rows are not cleared on reuse; a count of zero is what makes old runs invisible.
    node->runCount = 0;
    node->imageKind = ES_IMAGE_NONE;
    return node;
}

void ES_PutLineNode(EsLinePool* pool, EsLineNode* node)
{
    if (pool == nullptr || node == nullptr)
        return;
    node->freeLink = pool->freeNodes;
    pool->freeNodes = node;
    ++pool->freeNodeCount;
}

EsPlaneBuffer* ES_GetPlaneBuffer(EsLinePool* pool, int32_t mode)
{
    if (pool == nullptr || (mode != 0 && mode != 1) || pool->freeBufferCount == 0 || pool->freeBuffers == nullptr)
        return nullptr;
    EsPlaneBuffer* buffer = pool->freeBuffers;
    pool->freeBuffers = buffer->freeLink;
    --pool->freeBufferCount;
    buffer->mode = mode;
    for (uint8_t*& plane : buffer->planes)
        plane = nullptr;
    if (mode == 0) {
        buffer->planes[0] = buffer->base + pool->leftMargin * pool->bytesPerPixel;
    } else {
        // Planar rows share the one allocation, rowWidth bytes apart. With a left margin of 8, a
        // row width of 120 and 3 bytes per pixel, the planes start at 8, 128 and 248 of 360 bytes.
        buffer->planes[0] = buffer->base + pool->leftMargin;
        for (int32_t i = 1; i < pool->bytesPerPixel; ++i)
            buffer->planes[i] = buffer->planes[i - 1] + pool->rowWidth;
    }
    return buffer;
}

void ES_PutPlaneBuffer(EsLinePool* pool, EsPlaneBuffer* buffer)
{
    if (pool == nullptr || buffer == nullptr)
        return;
    buffer->freeLink = pool->freeBuffers;
    pool->freeBuffers = buffer;
    ++pool->freeBufferCount;
}

// Hands the same pointer back so that a stage can store it in one expression; null passes through.
EsLinePool* ES_AddLinePoolRef(EsLinePool* pool)
{
    if (pool != nullptr)
        ++pool->refCount;
    return pool;
}

int32_t ES_ReleaseLinePool(EsLinePool* pool)
{
    if (pool == nullptr)
        return 0;
    if (--pool->refCount > 0)
        return 1;
    freeAll(pool);
    return 0;
}
