// The line nodes and plane buffers of one output chain, allocated once and recycled through
// free lists; shared by reference count among the stages that keep it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ES_ComponentSpec.h"
#include "ES_LineNode.h"

struct HB_HostContext;

// A row buffer for stages that work on packed (mode 0) or planar (mode 1) rows.
struct EsPlaneBuffer {
    uint8_t* planes[4]; // mode 0: plane 0 only; mode 1: one row per component
    int32_t mode;
    uint8_t* base;      // rowWidth * bytes per pixel
    EsPlaneBuffer* poolLink;
    EsPlaneBuffer* freeLink;
};
static_assert(sizeof(EsPlaneBuffer) == 64);
static_assert(offsetof(EsPlaneBuffer, mode) == 32 && offsetof(EsPlaneBuffer, base) == 40);

struct EsLinePool {
    EsLineNode* nodes;
    EsLineNode* freeNodes;
    EsPlaneBuffer* buffers;
    EsPlaneBuffer* freeBuffers;
    HB_HostContext* context;
    int32_t width;
    int32_t height;
    int32_t bytesPerPixel;
    int32_t bodyWidth;
    int32_t leftMargin;
    int32_t rightMargin;
    int32_t rowWidth;
    int32_t nodeCount;
    int32_t bufferCount;
    int32_t freeNodeCount;
    int32_t freeBufferCount;
    int32_t refCount;
};
static_assert(offsetof(EsLinePool, context) == 32 && offsetof(EsLinePool, width) == 40);
static_assert(offsetof(EsLinePool, refCount) == 84 && sizeof(EsLinePool) == 88);

[[nodiscard]] EsLinePool* ES_CreateLinePool(HB_HostContext* context, int32_t width, int32_t height,
                                            int32_t bytesPerPixel, const EsComponentSpec* merged);
EsLineNode* ES_GetLineNode(EsLinePool* pool);
void ES_PutLineNode(EsLinePool* pool, EsLineNode* node);
EsPlaneBuffer* ES_GetPlaneBuffer(EsLinePool* pool, int32_t mode);
void ES_PutPlaneBuffer(EsLinePool* pool, EsPlaneBuffer* buffer);
EsLinePool* ES_AddLinePoolRef(EsLinePool* pool);
// 1 while references remain, 0 when this call freed the pool.
int32_t ES_ReleaseLinePool(EsLinePool* pool);
