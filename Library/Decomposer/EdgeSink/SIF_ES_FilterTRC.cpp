/*
 * Builds a 256-entry table once, when the filter is created, and then maps the component bytes of
 * a row through it instead of multiplying per byte. The start of a page installs the row encoder
 * when the input is run lists. That encoder copies the row into an empty node, scales the copy in
 * place and passes it to the next stage.
 */
#include "SIF_ES_FilterTRC.h"

namespace {

constexpr const char* modulePath = ".\\src\\SIF_ES_FilterTRC";

SIF_TrcFilter* asTrc(EsEncoder* e)
{
    return reinterpret_cast<SIF_TrcFilter*>(e);
}

void scaleBytes(uint8_t* p, int64_t count, const uint8_t* table)
{
    for (int64_t i = 0; i < count; ++i)
        p[i] = table[p[i]];
}

int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    SIF_TrcFilter* t = asTrc(e);
    SifRowFilter* f = &t->row;
    const int32_t b = SIF_RowComponents(f);
    int32_t result = -1;
    EsLineNode* out = SIF_RowRunsFit(node, f->width) ? SIF_RowEmptyNode(f) : nullptr;
    if (out != nullptr) {
        ES_CopyLineNode(node, out, b);
        for (int32_t i = 0; i < out->runCount; ++i) {
            EsRun& run = out->runs[i];
            // x1 is inclusive: an image run from 10 to 12 with four components scales 12 bytes. A
            // colour run stores one colour for its whole length, so b bytes are enough.
            if ((run.attr & ES_RUN_IMAGE) != 0)
                scaleBytes(run.image, (int64_t(run.x1) - run.x0 + 1) * b, t->scaled);
            else
                scaleBytes(run.colour, b, t->scaled);
        }
        result = f->next->EncodeLine(f->next, out);
    }
    // The input node is given up on both paths, also when its runs did not fit and -1 is returned.
    SIF_RowTakeNode(f, node);
    return result;
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat* format)
{
    SifRowFilter* f = SIF_AsRowFilter(e);
    if (SIF_RowStartPage(f, width, height) != 0)
        return -1;
    if (f->inputFormat == ES_FORMAT_RUNS)
        e->EncodeLine = encodeLine;
    return f->next->StartPage(f->next, width, height, format);
}

}

uint8_t SIF_TrcScale(uint8_t v, int32_t percentage)
{
    const float factor = float(percentage) / 100.0f;
    const float product = float(v) * factor;
    // Adding 0.5 and cutting rounds halves up: 255 at 50 percent is 127.5, becomes 128.0 and gives
    // 128.
    const double rounded = double(product) + 0.5;
    // A negative percentage ends here: 200 at -10 percent gives -19.5, hence 0.
    if (!(rounded >= 0.0))
        return 0;
    if (rounded >= 255.0)
        return 255;
    return uint8_t(int32_t(rounded));
}

EsEncoder* SIF_CreateTrcFilter(int32_t percentage, int32_t inputFormat, int32_t, const EsPixelFormat* format1,
                               int32_t, const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                               HB_HostContext* context)
{
    SifRowFilter* f = SIF_CreateRowFilter(sizeof(SIF_TrcFilter), modulePath, 91, percentage, inputFormat, format1,
                                          format2, next, pool, context);
    if (f == nullptr)
        return nullptr;
    SIF_TrcFilter* t = asTrc(&f->ops);
    for (int32_t v = 0; v < 256; ++v)
        t->scaled[v] = SIF_TrcScale(uint8_t(v), percentage);
    SIF_SetTrcOps(&f->ops);
    return &f->ops;
}

void SIF_SetTrcOps(EsEncoder* e)
{
    SIF_SetRowFilterOps(e);
    e->StartPage = startPage;
}
