/*
 * Runs a seven-tap horizontal filter over rows that arrive as runs and passes them on as image
 * runs. Each page start fetches both weight sets from the host and lays out one block holding the
 * expanded row and its class map. Every line is then expanded into that block, filtered component
 * by component into an empty node and sent to the next stage. Sums read only the expanded copy, so
 * a filtered pixel never feeds into its neighbours.
 */
#include "SIF_ES_FilterDigitalFilter.h"

#include <cstring>

#include "SIF_FilterTable.h"

namespace {

constexpr const char* modulePath = ".\\src\\SIF_ES_FilterDigitalFilter";
constexpr int32_t filterId = 0x3004;
constexpr int32_t reach = 3;

SIF_DigitalFilter* asDigital(EsEncoder* e)
{
    return reinterpret_cast<SIF_DigitalFilter*>(e);
}

int16_t signedWord(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

bool readWeights(SIF_DigitalFilter* d)
{
    for (int32_t s = 0; s < SIF_DIGITAL_SETS; ++s) {
        const auto* table = static_cast<const uint8_t*>(
            SIF_GetFilterTable(SIF_DigitalTable(d->row.parameter, s), d->row.session, filterId));
        if (table == nullptr)
            return false;
        // Four signed little-endian words per component start at byte 4: weight 2 of component 1
        // is read at 4 + 8 + 4 = 16, and the last weight ends at byte 35.
        for (int32_t k = 0; k < SIF_DIGITAL_COMPONENTS; ++k)
            for (int32_t i = 0; i < 4; ++i)
                d->weights[s][k].c[i] = signedWord(table + 4 + 8 * k + 2 * i);
    }
    return true;
}

// Expands the runs into the row buffer and the class map.
void expand(SIF_DigitalFilter* d, const EsLineNode* node, int32_t b)
{
    for (int32_t i = 0; i < node->runCount; ++i) {
        const EsRun& run = node->runs[i];
        const int32_t length = run.x1 - run.x0 + 1;
        // The map entry is used directly as the index of the weight set, so it must stay 0 or 1.
        std::memset(d->classMap + run.x0, (run.attr & ES_RUN_CLASS_MASK) == 2 ? 1 : 0, size_t(length));
        uint8_t* to = d->rowBuffer + int64_t(run.x0) * b;
        if ((run.attr & ES_RUN_IMAGE) != 0)
            std::memcpy(to, run.image, size_t(length) * size_t(b));
        else
            ES_FillPixels(to, run.colour, b, length);
    }
}

int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    SIF_DigitalFilter* d = asDigital(e);
    SifRowFilter* f = &d->row;
    const int32_t b = SIF_RowComponents(f);
    int32_t result = -1;
    EsLineNode* out = nullptr;
    // expand writes at the runs' own offsets without checking them, so the fit test has to come
    // first.
    if (SIF_RowRunsFit(node, f->width)) {
        expand(d, node, b);
        out = SIF_RowEmptyNode(f);
    }
    if (out != nullptr) {
        // The filter leaves three pixels at each end unwritten, and components past the fourth are
        // not filtered; this copy supplies their values.
        std::memcpy(out->pixels, d->rowBuffer, size_t(f->width) * size_t(b));
        for (int32_t k = 0; k < b && k < SIF_DIGITAL_COMPONENTS; ++k)
            SIF_DigitalFilterComponent(d->rowBuffer + k, out->pixels + k, b, f->width, d->classMap,
                                       &d->weights[0][k], &d->weights[1][k]);
        for (int32_t i = 0; i < node->runCount; ++i) {
            const EsRun& run = node->runs[i];
            EsRun& o = out->runs[i];
            o = EsRun{};
            o.attr = (run.attr & ES_RUN_CLASS_MASK) | ES_RUN_IMAGE;
            o.x0 = run.x0;
            o.x1 = run.x1;
            o.image = out->pixels + int64_t(run.x0) * b;
        }
        out->runCount = node->runCount;
        out->imageKind = ES_IMAGE_FULL;
        result = f->next->EncodeLine(f->next, out);
    }
    // Reached on success and failure alike, and only after the last read of the node's runs.
    SIF_RowTakeNode(f, node);
    return result;
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat* format)
{
    SIF_DigitalFilter* d = asDigital(e);
    SifRowFilter* f = &d->row;
    if (SIF_RowStartPage(f, width, height) != 0)
        return -1;
    const int32_t b = SIF_RowComponents(f);
    // Each pixel needs b component bytes and one class byte; the extra byte keeps the size above
    // zero when the width is 0.
    auto* block = static_cast<uint8_t*>(SIF_RowAllocBlock(f, size_t(width) * size_t(b + 1) + 1));
    if (block == nullptr)
        return -1;
    if (!readWeights(d)) {
        SIF_RowFreeBlock(f);
        return -1;
    }
    d->rowBuffer = block;
    d->classMap = block + size_t(width) * size_t(b);
    if (f->inputFormat == ES_FORMAT_RUNS)
        e->EncodeLine = encodeLine;
    return f->next->StartPage(f->next, width, height, format);
}

}

void SIF_DigitalFilterComponent(const uint8_t* in, uint8_t* out, int32_t stride, int32_t width, const uint8_t* set,
                                const SifDigitalWeights* weights0, const SifDigitalWeights* weights1)
{
    // With six pixels or fewer none has three neighbours on both sides, so out stays as the caller
    // filled it.
    if (width <= 2 * reach)
        return;
    const SifDigitalWeights* weights[2] = {weights0, weights1};
    for (int32_t x = reach; x < width - reach; ++x) {
        const int32_t* c = weights[set[x]]->c;
        const uint8_t* p = in + int64_t(x) * stride;
        const int32_t sum = c[0] * p[0] + c[1] * (p[-stride] + p[stride]) + c[2] * (p[-2 * stride] + p[2 * stride]) +
                            c[3] * (p[-3 * stride] + p[3 * stride]);
        // Bit 11 is the half of the 1/4096 scale and rounds upward: a sum of 6144 (1.5) gives 1 +
        // 1 = 2, while 6143 gives 1.
        int32_t v = sum < 0 ? 0 : (sum >> 12) + ((sum >> 11) & 1);
        out[int64_t(x) * stride] = uint8_t(v > 255 ? 255 : v);
    }
}

EsEncoder* SIF_CreateDigitalFilter(int32_t parameter, int32_t inputFormat, int32_t, const EsPixelFormat* format1,
                                   int32_t, const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                   HB_HostContext* context)
{
    // Both numbers are packed in the parameter: 0x0305 means table 3 for set 0 and table 5 for set
    // 1.
    if (!SIF_FilterTableNumberOk(SIF_DigitalTable(parameter, 0), filterId) ||
        !SIF_FilterTableNumberOk(SIF_DigitalTable(parameter, 1), filterId))
        return nullptr;
    SifRowFilter* f = SIF_CreateRowFilter(sizeof(SIF_DigitalFilter), modulePath, 110, parameter, inputFormat,
                                          format1, format2, next, pool, context);
    if (f == nullptr)
        return nullptr;
    SIF_SetDigitalFilterOps(&f->ops);
    return &f->ops;
}

void SIF_SetDigitalFilterOps(EsEncoder* e)
{
    SIF_SetRowFilterOps(e);
    // EncodeLine is installed only by startPage, once the buffers and weights it depends on exist.
    e->StartPage = startPage;
}
