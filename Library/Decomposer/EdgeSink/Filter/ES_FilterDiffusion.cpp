/*
 * Turns rows of 8-bit samples into one-bit planes by error diffusion and hands them to the next
 * stage. Rows arrive as runs, interleaved pixels or planes; the first two are split into planes
 * before diffuse handles each plane with its own pair of error rows. A format has to be selected
 * before startPage, which clears the errors, and endPage accepts the page only after exactly
 * height rows. The encode functions take over their input and return it to the pool, on failure
 * too.
 */
#include "ES_FilterDiffusion.h"

#include <cstring>

#include "ES_FilterSet.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_Planes.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr int32_t threshold = 0x800000; // 128.0 with 16 fraction bits
constexpr int32_t full = 0xFF0000;

ES_DiffusionFilter* asDiffusion(EsEncoder* e)
{
    return reinterpret_cast<ES_DiffusionFilter*>(e);
}

// One guard value in front of each row, three behind, two rows.
int32_t storeValues(const EsLinePool* pool)
{
    return 2 * (pool->rowWidth + 4);
}

int32_t components(const ES_DiffusionFilter* d)
{
    return d->selectedFormat->components;
}

void freeStores(ES_DiffusionFilter* d)
{
    for (int32_t*& store : d->errors) {
        if (store != nullptr)
            HBS_Free(d->context, store);
        store = nullptr;
    }
}

int32_t diffuse(ES_DiffusionFilter* d, EsPlaneBuffer* in)
{
    EsPlaneBuffer* out = ES_GetPlaneBuffer(d->pool, 1);
    if (out == nullptr) {
        ES_PutPlaneBuffer(d->pool, in);
        return -1;
    }
    const int32_t planes = components(d);
    for (int32_t i = 0; i < planes; ++i) {
        ES_DiffusePlane(in->planes[i], out->planes[i], d->width, d->previous[i], d->current[i]);
        // The row just written becomes the row above for the next call, and the older one is free
        // to be overwritten.
        int32_t* swap = d->previous[i];
        d->previous[i] = d->current[i];
        d->current[i] = swap;
    }
    ES_PutPlaneBuffer(d->pool, in);
    ++d->rows;
    return d->next->EncodeBuffer(d->next, out);
}

int32_t encodePlanar(EsEncoder* e, EsPlaneBuffer* buffer)
{
    return diffuse(asDiffusion(e), buffer);
}

int32_t encodeInterleaved(EsEncoder* e, EsPlaneBuffer* buffer)
{
    ES_DiffusionFilter* d = asDiffusion(e);
    EsPlaneBuffer* planes = ES_GetPlaneBuffer(d->pool, 1);
    if (planes == nullptr) {
        ES_PutPlaneBuffer(d->pool, buffer);
        return -1;
    }
    // The input goes back before the result is looked at, so both outcomes release it once; on
    // success planes then belongs to diffuse.
    const int32_t result = ES_SplitPlanes(buffer->planes[0], planes->planes, d->width, components(d));
    ES_PutPlaneBuffer(d->pool, buffer);
    if (result != 0) {
        ES_PutPlaneBuffer(d->pool, planes);
        return -3;
    }
    return diffuse(d, planes);
}

int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    ES_DiffusionFilter* d = asDiffusion(e);
    EsPlaneBuffer* planes = ES_GetPlaneBuffer(d->pool, 1);
    if (planes == nullptr) {
        ES_PutLineNode(d->pool, node);
        return -1;
    }
    const int32_t result = ES_LineNodeToPlanes(node, planes, components(d));
    ES_PutLineNode(d->pool, node);
    if (result != 0) {
        ES_PutPlaneBuffer(d->pool, planes);
        return -3;
    }
    return diffuse(d, planes);
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat*)
{
    ES_DiffusionFilter* d = asDiffusion(e);
    if (d->selectedFormat == nullptr)
        return -1;
    // The error rows and the planes come from the pool's sizes: a page must fit them.
    const int32_t planes = components(d);
    if (width < 0 || width > d->pool->rowWidth - d->pool->leftMargin || planes < 1 || planes > d->pool->bytesPerPixel)
        return -1;
    d->width = width;
    d->height = height;
    d->rows = 0;
    for (int32_t i = 0; i < planes; ++i) {
        std::memset(d->errors[i], 0, sizeof(int32_t) * size_t(storeValues(d->pool)));
        // The pointers are set anew because an odd number of rows leaves them swapped. With width
        // 8 the first row takes values 1 to 8 and its trailing guards 9 to 11; value 12 is the
        // second front guard, and the second row starts at 13.
        d->previous[i] = d->errors[i] + 1;
        d->current[i] = d->previous[i] + width + 4;
    }
    return d->next->StartPage(d->next, width, height, d->selectedFormat);
}

int32_t endPage(EsEncoder* e)
{
    ES_DiffusionFilter* d = asDiffusion(e);
    if (d->rows != d->height)
        return -1;
    return d->next->EndPage(d->next);
}

int32_t destroy(EsEncoder* e)
{
    ES_DiffusionFilter* d = asDiffusion(e);
    if (d->next != nullptr)
        d->next->Destroy(d->next);
    freeStores(d);
    ES_ReleaseLinePool(d->pool);
    HBS_Free(d->context, d);
    return 0;
}

}

// Each sample receives 1/2 of the error to its left and 1/4, 1/8, 1/16 and 1/16 of the four above,
// from its own column rightwards, 1 in all. Starting without errors, 200 gives bit 1 and error 200
// - 255 = -55; a following 100 becomes 100 - 27.5 = 72.5, gives bit 0 and passes on 72.5. The last
// sample reads three values past the row in previous, which is why zero guards follow it.
void ES_DiffusePlane(const uint8_t* in, uint8_t* out, int32_t width, const int32_t* previous, int32_t* current)
{
    int32_t left = 0;
    int32_t x = 0;
    for (; x < width; x += 8) {
        const int32_t end = width - x < 8 ? width - x : 8;
        uint32_t bits = 0;
        for (int32_t k = 0; k < end; ++k) {
            const int32_t* p = previous + x + k;
            int32_t a = int32_t(in[x + k]) * 65536 + (left >> 1) + (p[0] >> 2) + (p[1] >> 3) + (p[2] >> 4) + (p[3] >> 4);
            const uint32_t bit = a >= threshold ? 1u : 0u;
            a -= full & -int32_t(bit);
            current[x + k] = a;
            left = a;
            // The leftmost sample lands in the top bit; for width 10 the second byte keeps its low
            // six bits 0.
            bits |= bit << (7 - k);
        }
        out[x >> 3] = uint8_t(bits);
    }
}

// A null result leaves next undestroyed and the pool reference taken here given back.
EsEncoder* ES_CreateDiffusionFilter(int32_t, int32_t inputFormat, int32_t, const EsPixelFormat* format1, int32_t,
                                    const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                    HB_HostContext* context)
{
    if (format1 == nullptr || format2 == nullptr || next == nullptr || pool == nullptr)
        return nullptr;
    auto* d = static_cast<ES_DiffusionFilter*>(HBS_Alloc(context, sizeof(ES_DiffusionFilter)));
    if (d == nullptr)
        return nullptr;
    *d = ES_DiffusionFilter{};
    d->next = next;
    d->spec = ES_DIFFUSION_SPEC;
    d->context = context;
    d->inputFormat = inputFormat;
    if (pool->bytesPerPixel > ES_DIFFUSION_PLANES || (inputFormat & d->spec.inputFormats) == 0) {
        HBS_Free(context, d);
        return nullptr;
    }
    d->pool = ES_AddLinePoolRef(pool);
    d->format1 = *format1;
    d->format2 = *format2;
    d->selected = ES_NO_PLANE_SELECTED;
    for (int32_t i = 0; i < pool->bytesPerPixel; ++i) {
        const uint32_t bytes = uint32_t(sizeof(int32_t)) * uint32_t(storeValues(pool));
        d->errors[i] = static_cast<int32_t*>(HBS_Alloc(context, bytes));
        if (d->errors[i] == nullptr) {
            freeStores(d);
            ES_ReleaseLinePool(d->pool);
            HBS_Free(context, d);
            return nullptr;
        }
        std::memset(d->errors[i], 0, bytes);
    }
    ES_SetDiffusionOps(&d->ops);
    return &d->ops;
}

void ES_SetDiffusionOps(EsEncoder* e)
{
    ES_DiffusionFilter* d = asDiffusion(e);
    e->SelectPlane = ES_SelectFilterSet<ES_DiffusionFilter>;
    e->Reset = ES_ResetFilterSet<ES_DiffusionFilter>;
    e->StartPage = startPage;
    e->EndPage = endPage;
    e->GetLineNode = ES_ForwardGetLineNode;
    e->Reserved = ES_ForwardReserved;
    // Chosen by inputFormat, which must be set before this call; a slot that does not fit the
    // format gets the stub and answers -1.
    e->EncodeLine = d->inputFormat == ES_FORMAT_RUNS ? encodeLine : ES_StubEncodeLine;
    e->EncodeBuffer = d->inputFormat == ES_FORMAT_INTERLEAVED ? encodeInterleaved
                      : d->inputFormat == ES_FORMAT_PLANAR    ? encodePlanar
                                                              : ES_StubEncodeBuffer;
    e->Destroy = destroy;
}
