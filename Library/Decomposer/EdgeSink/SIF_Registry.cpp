/*
 * Maps numeric ids to the factories, component specs and ops setters of formatters, filters and
 * encoders through three constant tables. A request looks up its row by id and then calls the
 * row's function pointers or returns the address of its spec. Filters and encoders get their ops
 * as soon as their factory succeeds, while formatter creation leaves that step to a separate call.
 * The tables are the only shared data and never change, so lookups need no set-up or order of
 * calls.
 */
#include "SIF_Registry.h"

#include "SIF_ES_BostrelEncoder.h"
#include "SIF_ES_EdgeSink2KWM.h"
#include "SIF_ES_EdgeSink2Varnel.h"
#include "SIF_ES_FilterDigitalFilter.h"
#include "SIF_ES_FilterEdgeEnhance.h"
#include "SIF_ES_FilterHalftone.h"
#include "SIF_ES_FilterTRC.h"
#include "SIF_ES_FilterTrapping.h"
#include "SIF_ES_JBIGEncoder.h"

namespace {

struct FormatterRow {
    int32_t id;
    Es2FormatterFactory create;
    EsFormatterOps setOps; // null: the slots stay as creation set them
};

// Both create and setOps are called without a null check once a row is found, so a new row must
// fill in both.
struct FilterRow {
    int32_t id;
    EsComponentSpec spec;
    EsFilterFactory create;
    EsStageOps setOps;
};

// Only create may be null here; setOps is called unchecked.
struct EncoderRow {
    int32_t id;
    EsComponentSpec spec;
    SifEncoderFactory create; // null: created through the first-generation registry only
    EsStageOps setOps;
};

// The KWM formatter takes neither the plane parameters nor the second stream sets.
EsFormatter* createKwm(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t resolutionX, int32_t resolutionY,
                       const Es2PlaneParams*, HB_StreamArray* outputA, HB_StreamArray* inputA, HB_StreamArray*,
                       HB_StreamArray*, HB_StreamArray*, HB_OutputSink* sink, const uint8_t* levelTable,
                       const uint8_t* levelTable2, HB_HostContext* context, HB_Session*)
{
    // Adapts the shorter KWM factory to the common Es2FormatterFactory signature, so that both
    // formatters can share one table and one call site.
    return SIF_CreateKWMFormatter(spec, pool, resolutionX, resolutionY, outputA, inputA, sink, levelTable, levelTable2,
                                  context);
}

// The Varnel row must keep a non-null setOps, because SIF_SetVarnelFormatterOps calls it
// unchecked.
const FormatterRow formatterRows[] = {
    {SIF_VARNEL_FORMATTER, SIF_CreateVarnelFormatter, SIF_VarnelFormatterOps},
    {SIF_KWM_FORMATTER, createKwm, nullptr},
};

// The first four filters share one spec; the halftone filter carries its own.
const FilterRow filterRows[] = {
    {0x3001, SIF_ROW_FILTER_SPEC, SIF_CreateTrapFilter, SIF_SetTrapOps},
    {0x3002, SIF_ROW_FILTER_SPEC, SIF_CreateEdgeEnhanceFilter, SIF_SetEdgeEnhanceOps},
    {0x3003, SIF_ROW_FILTER_SPEC, SIF_CreateTrcFilter, SIF_SetTrcOps},
    {0x3004, SIF_ROW_FILTER_SPEC, SIF_CreateDigitalFilter, SIF_SetDigitalFilterOps},
    {0x3005, {1, 2, 0, 1, 0, 0, 1, 1}, SIF_CreateHalftoneFilter, SIF_SetHalftoneOps},
};

const EncoderRow encoderRows[] = {
    {0x2101, {2, 0, 0, 0, 0, 0, 1, 1}, SIF_CreateJbigEncoder, SIF_SetJbigEncoderOps},
    {SIF_BOSTREL_ENCODER_ID, SIF_BOSTREL_SPEC, nullptr, SIF_SetBostrelEncoderOps},
};

}

int32_t SIF_IsVarnelFormatter(const EdgeSinkSpec* spec)
{
    return spec != nullptr && spec->formatterId == SIF_VARNEL_FORMATTER ? 1 : 0;
}

EsFormatter* SIF_CreateFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t resolutionX,
                                 int32_t resolutionY, const Es2PlaneParams* planeParams, HB_StreamArray* outputA,
                                 HB_StreamArray* inputA, HB_StreamArray* outputB, HB_StreamArray* inputB,
                                 HB_StreamArray* further, HB_OutputSink* sink, const uint8_t* levelTable,
                                 const uint8_t* levelTable2, HB_HostContext* context, HB_Session* session)
{
    // A null spec and an unknown formatter id end the same way, with a null result.
    const FormatterRow* row = spec != nullptr ? ES_FindRow(formatterRows, spec->formatterId) : nullptr;
    if (row == nullptr)
        return nullptr;
    // The row's setOps isn't run here, unlike in SIF_CreateFilter and SIF_CreateEncoder.
    return row->create(spec, pool, resolutionX, resolutionY, planeParams, outputA, inputA, outputB, inputB, further,
                       sink, levelTable, levelTable2, context, session);
}

int32_t SIF_SetVarnelFormatterOps(EsFormatter* formatter, int32_t id)
{
    // This test also protects the chained call below: with the id fixed to the Varnel one, the
    // lookup finds a row and its setOps is set. Letting the KWM id through would call a null
    // pointer.
    if (formatter == nullptr || id != SIF_VARNEL_FORMATTER)
        return 0;
    ES_FindRow(formatterRows, id)->setOps(formatter);
    return 1;
}

EsEncoder* SIF_CreateFilter(int32_t id, int32_t parameter, int32_t inputFormat, int32_t planeBits1,
                            const EsPixelFormat* format1, int32_t planeBits2, const EsPixelFormat* format2,
                            EsEncoder* downstream, EsLinePool* pool, HB_HostContext* context)
{
    const FilterRow* row = ES_FindRow(filterRows, id);
    if (row == nullptr)
        return nullptr;
    EsEncoder* filter =
        row->create(parameter, inputFormat, planeBits1, format1, planeBits2, format2, downstream, pool, context);
    // A factory may return null; that null is passed on to the caller and no ops are set.
    if (filter != nullptr)
        row->setOps(filter);
    return filter;
}

const EsComponentSpec* SIF_GetFilterSpec(int32_t id)
{
    const FilterRow* row = ES_FindRow(filterRows, id);
    // The pointer leads into the constant table, so it stays valid for the whole run and must not
    // be freed.
    return row != nullptr ? &row->spec : nullptr;
}

// The row is chosen by id alone and the spec is ignored. A null filter or an unknown id changes
// nothing.
void SIF_SetFilterOps(EsEncoder* filter, const EdgeSinkSpec*, int32_t id)
{
    const FilterRow* row = ES_FindRow(filterRows, id);
    if (filter != nullptr && row != nullptr)
        row->setOps(filter);
}

EsEncoder* SIF_CreateEncoder(int32_t id, int32_t option, int32_t inputFormat, int32_t planeBits1,
                             int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                             int32_t attributeCode2, const EsPixelFormat* format2, EsLinePool* pool,
                             HB_StreamArray* output, void* second, const uint8_t* levelTable,
                             const uint8_t* levelTable2, HB_HostContext* context)
{
    const EncoderRow* row = ES_FindRow(encoderRows, id);
    // A known id can still fail: SIF_BOSTREL_ENCODER_ID has a row but no factory, so it yields
    // null here, though its spec and ops remain available through the two functions below.
    if (row == nullptr || row->create == nullptr)
        return nullptr;
    EsEncoder* encoder = row->create(option, inputFormat, planeBits1, attributeCode1, format1, planeBits2,
                                     attributeCode2, format2, pool, output, second, levelTable, levelTable2, context);
    if (encoder != nullptr)
        row->setOps(encoder);
    return encoder;
}

const EsComponentSpec* SIF_GetEncoderSpec(int32_t id)
{
    const EncoderRow* row = ES_FindRow(encoderRows, id);
    return row != nullptr ? &row->spec : nullptr;
}

void SIF_SetEncoderOps(EsEncoder* encoder, const EdgeSinkSpec* spec)
{
    // Here the id comes from the spec, unlike in SIF_SetFilterOps. The row's create isn't
    // consulted, so a Bostrel encoder made elsewhere gets its ops this way.
    const EncoderRow* row = spec != nullptr ? ES_FindRow(encoderRows, spec->encoderId) : nullptr;
    if (encoder != nullptr && row != nullptr)
        row->setOps(encoder);
}
