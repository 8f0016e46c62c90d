/*
 * Routes each formatter request by id to one of three places: the first-generation registry, the
 * local table, or the printer registry for whatever the table lacks. Creating, checking and
 * refilling slots all follow this order, so an id is handled by the same side throughout. No state
 * is kept here.
 */
#include "ES2_Front.h"

#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/SIF_Registry.h"
#include "Formatter2/ES_EdgeSink2LRLE.h"
#include "Formatter2/ES_EdgeSink2OVRA.h"

namespace {

struct FormatterRow {
    int32_t id;
    Es2FormatterFactory create;
    EsFormatterOps setOps;
};

// A new row needs an id of at least 0x6100, because lower ids are sent to the first generation
// before this table is searched.
const FormatterRow formatterRows[] = {
    {ES2_OVRA2_FORMATTER, ES2_CreateOVRA2Formatter, ES2_SetOVRA2FormatterOps},
    {ES2_DUZI2_FORMATTER, ES2_CreateDUZI2Formatter, ES2_SetDUZI2FormatterOps},
};

bool isFirstGeneration(int32_t id)
{
    return id < ES2_OVRA2_FORMATTER;
}

}

EsFormatter* ES2_CreateFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t resolutionX,
                                 int32_t resolutionY, const Es2PlaneParams* planeParams, HB_StreamArray* outputA,
                                 HB_StreamArray* inputA, HB_StreamArray* outputB, HB_StreamArray* inputB,
                                 HB_StreamArray* further, HB_OutputSink* sink, const uint8_t* levelTable,
                                 const uint8_t* levelTable2, HB_HostContext* context, HB_Session* session)
{
    if (spec == nullptr || sink == nullptr)
        return nullptr;
    // This path passes on neither plane parameters, streams, level tables nor session; the sink
    // serves only to supply its write function.
    if (isFirstGeneration(spec->formatterId))
        return ES_CreateFormatter(spec, pool, 1, sink->GetWriteFunction(sink), resolutionX, resolutionY, context);
    const FormatterRow* row = ES_FindRow(formatterRows, spec->formatterId);
    // An id without a row is not refused here: the printer registry's creator gets it with the
    // same arguments and decides.
    Es2FormatterFactory create = row != nullptr ? row->create : SIF_CreateFormatter;
    return create(spec, pool, resolutionX, resolutionY, planeParams, outputA, inputA, outputB, inputB, further, sink,
                  levelTable, levelTable2, context, session);
}

int32_t ES2_CheckFormatterSpec(const EdgeSinkSpec* spec, EsComponentSpec* merged)
{
    if (spec == nullptr)
        return 0;
    if (isFirstGeneration(spec->formatterId))
        return ES_CheckFormatterSpec(spec, merged);
    // For these ids merged is left unwritten, so a caller cannot count on finding a descriptor in
    // it.
    return ES2_IsEdgeSink2Formatter(spec);
}

int32_t ES2_IsEdgeSink2Formatter(const EdgeSinkSpec* spec)
{
    if (spec == nullptr)
        return 0;
    return ES_FindRow(formatterRows, spec->formatterId) != nullptr ? 1 : SIF_IsVarnelFormatter(spec);
}

int32_t ES2_SetFormatterOps(EsFormatter* formatter, int32_t id)
{
    if (isFirstGeneration(id))
        return ES_SetFormatterOps(formatter, id);
    const FormatterRow* row = ES_FindRow(formatterRows, id);
    // The lookup comes before the null test, so only ids in the table get the 0 for a null
    // formatter from here; the other registries receive the pointer as it is.
    if (row == nullptr)
        return SIF_SetVarnelFormatterOps(formatter, id);
    if (formatter == nullptr)
        return 0;
    row->setOps(formatter);
    return 1;
}

int32_t ES2_SetSecondGenFormatterOps(EsFormatter* formatter, int32_t id)
{
    if (id != 0)
        return SIF_SetVarnelFormatterOps(formatter, id);
    if (formatter == nullptr)
        return 0;
    // The result needs no null test as long as formatterRows keeps its OVRA2 row.
    ES_FindRow(formatterRows, ES2_OVRA2_FORMATTER)->setOps(formatter);
    return 1;
}
